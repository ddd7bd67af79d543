#pragma once
// The caret of a dialog only where the user can see it.

class QDialog;

// QDialog hands its focus widget a focus-in of its own whenever it is shown,
// also while the window is not the active one, and nothing ever answers it
// with a focus-out: a line edit's caret then blinks (a timer twice a second)
// in a window that never became active, on a page hidden since or in a
// window closed since, for as long as the program runs. Installed on a
// dialog, this keeps that focus-in from the focus widget; the real one
// comes when the window is activated.
void dropUnmatchedFocusIn(QDialog *dialog);

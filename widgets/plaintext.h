#pragma once
// Outside text (names from the cloud, hosts, prompts, messages) shown as what it
// is: never as markup, never with a keyboard mnemonic.

#include <QString>

// For button and menu texts: every "&" shows as itself instead of underlining
// the next letter.
QString mnemonicSafe(const QString &text);

// For tool tips, which Qt reads as rich text whenever the text looks like it:
// a tool tip that shows `text` itself, white space kept. Empty stays empty.
QString plainToolTip(const QString &text);

// A name from outside (a robot's, a workspace's) on one line, reading as
// what it is: line breaks and other control characters become blanks, and
// the controls that force a direction (embeddings, overrides, isolates) go, so
// "\u202Eevil txt.exe" reads "evil txt.exe". A name that shows nothing (empty,
// blanks, invisible characters) gives `fallback` instead, made the same way.
// For screen readers and what is measured or compared.
QString oneLineName(const QString &name, const QString &fallback = QString());

// The same for the screen, isolated (FSI ... PDI) when it holds right-to-left
// letters: its direction neither spills into nor takes from the text around it.
QString shownName(const QString &name, const QString &fallback = QString());

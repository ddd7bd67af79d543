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

#include "plaintext.h"

#include <QTextDocument>

QString mnemonicSafe(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('&'), QLatin1String("&&"));
    return out;
}

QString plainToolTip(const QString &text)
{
    // Qt shows a tool tip as plain text unless it looks like markup; only then
    // does it need escaping, as rich text that reads back as exactly the original.
    if (!Qt::mightBeRichText(text))
        return text;
    return QStringLiteral("<p style=\"white-space:pre-wrap\">%1</p>").arg(text.toHtmlEscaped());
}

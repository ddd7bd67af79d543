#include "widgets/plaintext.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <algorithm>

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

namespace {

bool breaksLine(char16_t c)
{
    return c == u'\n' || c == u'\r' || c == 0x0b || c == 0x0c || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// LRE, RLE, PDF, LRO, RLO and LRI, RLI, FSI, PDI.
bool forcesDirection(char16_t c)
{
    return (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

QString oneLineName(const QString &name, const QString &fallback)
{
    QString out;
    out.reserve(name.size());
    bool visible = false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const QChar c = name.at(i);
        if (forcesDirection(c.unicode()))
            continue;
        if (c == QLatin1Char('\r') && i + 1 < name.size() && name.at(i + 1) == QLatin1Char('\n'))
            continue;   // one line break, one blank
        if (breaksLine(c.unicode()) || c.category() == QChar::Other_Control) {
            out += QLatin1Char(' ');
            continue;
        }
        if (!c.isSpace() && c.category() != QChar::Other_Format)
            visible = true;
        out += c;
    }
    if (!visible && !fallback.isEmpty())
        return oneLineName(fallback);
    return out;
}

QString shownName(const QString &name, const QString &fallback)
{
    const QString line = oneLineName(name, fallback);
    // In a left-to-right layout only right-to-left letters can move the text
    // around them; other names stay as they are, for the notification servers
    // and screen readers that read them. In a right-to-left layout (Arabic)
    // every name keeps its own direction: "Robot 1!" never reads "!Robot 1".
    const bool rightToLeft = std::any_of(line.cbegin(), line.cend(), [](QChar c) {
        const QChar::Direction d = c.direction();
        return d == QChar::DirR || d == QChar::DirAL || d == QChar::DirAN;
    });
    if (!rightToLeft && QGuiApplication::layoutDirection() != Qt::RightToLeft)
        return line;
    return QChar(0x2068) + line + QChar(0x2069);
}

#include "autostartparse.h"

#include <QRegularExpression>
#include <QVariantList>
#include <QXmlStreamReader>

namespace cvtest {

namespace {

bool unescapeValue(const QString &raw, QString *out)
{
    out->clear();
    for (qsizetype i = 0; i < raw.size(); ++i) {
        const QChar c = raw.at(i);
        if (c != QLatin1Char('\\')) {
            *out += c;
            continue;
        }
        if (++i >= raw.size())
            return false;
        switch (raw.at(i).unicode()) {
        case 's': *out += QLatin1Char(' '); break;
        case 'n': *out += QLatin1Char('\n'); break;
        case 't': *out += QLatin1Char('\t'); break;
        case 'r': *out += QLatin1Char('\r'); break;
        case '\\': *out += QLatin1Char('\\'); break;
        case ';': *out += QLatin1String("\\;"); break;   // list separator escape, kept for list readers
        default: return false;
        }
    }
    return true;
}

QVariant readValue(QXmlStreamReader &r, QStringList *rootKeys, QString *error);

QVariant readDict(QXmlStreamReader &r, QStringList *keys, QString *error)
{
    QVariantMap map;
    while (r.readNextStartElement()) {
        if (r.name() != QLatin1String("key")) {
            *error = QStringLiteral("dict holds <%1> where a key belongs").arg(r.name());
            return {};
        }
        const QString key = r.readElementText();
        if (!r.readNextStartElement()) {
            *error = QStringLiteral("key %1 has no value").arg(key);
            return {};
        }
        if (map.contains(key)) {
            *error = QStringLiteral("key %1 appears twice").arg(key);
            return {};
        }
        if (keys)
            keys->append(key);
        map.insert(key, readValue(r, nullptr, error));
        if (!error->isEmpty())
            return {};
    }
    return map;
}

QVariant readValue(QXmlStreamReader &r, QStringList *rootKeys, QString *error)
{
    const QStringView name = r.name();
    if (name == QLatin1String("dict"))
        return readDict(r, rootKeys, error);
    if (name == QLatin1String("array")) {
        QVariantList list;
        while (r.readNextStartElement()) {
            list << readValue(r, nullptr, error);
            if (!error->isEmpty())
                return {};
        }
        return list;
    }
    if (name == QLatin1String("string"))
        return r.readElementText();
    if (name == QLatin1String("integer"))
        return r.readElementText().toLongLong();
    if (name == QLatin1String("true") || name == QLatin1String("false")) {
        const bool value = name == QLatin1String("true");
        r.skipCurrentElement();
        return value;
    }
    *error = QStringLiteral("unexpected element <%1>").arg(name);
    return {};
}

} // namespace

DesktopEntry parseDesktopEntry(const QString &text)
{
    static const QRegularExpression keyPattern(QStringLiteral("^[A-Za-z0-9-]+(\\[[^\\]=]+\\])?$"));
    DesktopEntry entry;
    if (text.contains(QLatin1Char('\r')))
        entry.errors << QStringLiteral("carriage return in the file");
    QString group;
    const QStringList lines = text.split(QLatin1Char('\n'));
    for (int n = 0; n < lines.size(); ++n) {
        const QString &line = lines.at(n);
        const QString where = QStringLiteral("line %1: ").arg(n + 1);
        if (line.trimmed().isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('['))) {
            if (!line.endsWith(QLatin1Char(']'))) {
                entry.errors << where + QStringLiteral("bad group header");
                continue;
            }
            group = line.mid(1, line.size() - 2);
            if (entry.groups.contains(group))
                entry.errors << where + QStringLiteral("group %1 twice").arg(group);
            if (entry.firstGroup.isEmpty())
                entry.firstGroup = group;
            entry.groups[group];
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            entry.errors << where + QStringLiteral("neither key nor group: %1").arg(line);
            continue;
        }
        if (group.isEmpty()) {
            entry.errors << where + QStringLiteral("key before any group");
            continue;
        }
        const QString key = line.left(eq).trimmed();
        if (!keyPattern.match(key).hasMatch())
            entry.errors << where + QStringLiteral("bad key %1").arg(key);
        QString value;
        if (!unescapeValue(line.mid(eq + 1).trimmed(), &value))
            entry.errors << where + QStringLiteral("bad escape in %1").arg(key);
        QStringList &values = entry.groups[group][key];
        if (!values.isEmpty())
            entry.errors << where + QStringLiteral("key %1 twice in %2").arg(key, group);
        values << value;
    }
    if (entry.firstGroup != QLatin1String("Desktop Entry"))
        entry.errors << QStringLiteral("the first group is not [Desktop Entry]");
    return entry;
}

QStringList splitExec(const QString &exec)
{
    static const QString reserved = QStringLiteral("\t\n\"'\\><~|&;$*?#()`");
    const auto fail = [](const QString &why) { return QStringList{QStringLiteral("<error: ") + why + QLatin1Char('>')}; };
    QStringList args;
    QString current;
    bool inArg = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        if (c == QLatin1Char('%')) {
            if (i + 1 < exec.size() && exec.at(i + 1) == QLatin1Char('%')) {
                current += c;
                inArg = true;
                ++i;
                continue;
            }
            return fail(QStringLiteral("field code"));
        }
        if (quoted) {
            if (c == QLatin1Char('"')) {
                quoted = false;
            } else if (c == QLatin1Char('\\')) {
                if (i + 1 >= exec.size())
                    return fail(QStringLiteral("backslash at the end"));
                const QChar next = exec.at(++i);
                if (next != QLatin1Char('"') && next != QLatin1Char('`') && next != QLatin1Char('$')
                    && next != QLatin1Char('\\'))
                    return fail(QStringLiteral("backslash before %1").arg(next));
                current += next;
            } else if (c == QLatin1Char('`') || c == QLatin1Char('$')) {
                return fail(QStringLiteral("unescaped %1 in quotes").arg(c));
            } else {
                current += c;
            }
            continue;
        }
        if (c == QLatin1Char(' ')) {
            if (inArg)
                args << current;
            current.clear();
            inArg = false;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            inArg = true;
        } else if (reserved.contains(c)) {
            return fail(QStringLiteral("unquoted %1").arg(c));
        } else {
            current += c;
            inArg = true;
        }
    }
    if (quoted)
        return fail(QStringLiteral("open quote"));
    if (inArg)
        args << current;
    return args;
}

Plist parsePlist(const QString &text)
{
    Plist plist;
    QXmlStreamReader r(text);
    while (!r.atEnd()) {
        r.readNext();
        if (r.tokenType() == QXmlStreamReader::DTD)
            plist.doctype = r.text().toString();
        if (r.tokenType() == QXmlStreamReader::StartElement)
            break;
    }
    if (r.hasError()) {
        plist.error = r.errorString();
        return plist;
    }
    if (r.name() != QLatin1String("plist")) {
        plist.error = QStringLiteral("root element is not plist");
        return plist;
    }
    plist.version = r.attributes().value(QStringLiteral("version")).toString();
    if (!r.readNextStartElement() || r.name() != QLatin1String("dict")) {
        plist.error = QStringLiteral("plist holds no dict");
        return plist;
    }
    plist.root = readValue(r, &plist.keys, &plist.error).toMap();
    if (!plist.error.isEmpty())
        return plist;
    if (r.readNextStartElement()) {
        plist.error = QStringLiteral("more than one value in plist");
        return plist;
    }
    while (!r.atEnd())
        r.readNext();
    if (r.hasError())
        plist.error = r.errorString();
    return plist;
}

} // namespace cvtest

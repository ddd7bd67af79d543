#include "platform/platform.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

namespace platform {

namespace {

constexpr QLatin1String autoStartArgument("--auto-start");

QString &autoStartDirOverride()
{
    static QString dir;
    return dir;
}

// ---- Desktop entries -------------------------------------------------------

// Escapes of the key-file format for a string value: the reader turns "\\"
// back into one backslash and "\n", "\t", "\r" into control characters.
QString keyFileEscape(const QString &value)
{
    QString out;
    out.reserve(value.size() + 8);
    for (const QChar c : value) {
        switch (c.unicode()) {
        case '\\': out += QLatin1String("\\\\"); break;
        case '\n': out += QLatin1String("\\n"); break;
        case '\t': out += QLatin1String("\\t"); break;
        case '\r': out += QLatin1String("\\r"); break;
        default: out += c;
        }
    }
    return out;
}

QString keyOf(const QString &line)
{
    if (line.startsWith(QLatin1Char('#')))
        return {};
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.left(eq).trimmed();
}

// ---- Launch-agent property lists ------------------------------------------

const char fallbackPlist[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
    "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\"><dict><key>RunAtLoad</key><true/></dict></plist>\n";

void writeValueFor(QXmlStreamWriter &w, const QString &key, const QString &label, const QString &path)
{
    if (key == QLatin1String("Label")) {
        w.writeTextElement(QStringLiteral("string"), label);
    } else if (key == QLatin1String("Program")) {
        w.writeTextElement(QStringLiteral("string"), path);
    } else if (key == QLatin1String("ProgramArguments")) {
        w.writeStartElement(QStringLiteral("array"));
        w.writeTextElement(QStringLiteral("string"), path);
        w.writeTextElement(QStringLiteral("string"), autoStartArgument);
        w.writeEndElement();
    } else if (key == QLatin1String("RunAtLoad")) {
        w.writeEmptyElement(QStringLiteral("true"));
    }
}

// Copies the template, putting our values after the keys we own in the root
// dictionary and adding those it lacks. Empty result when the template is not
// a well-formed property list.
QString fillLaunchAgent(const QString &templateText, const QString &label, const QString &path)
{
    static const QStringList ownKeys = {QStringLiteral("RunAtLoad"), QStringLiteral("Label"),
                                        QStringLiteral("Program"), QStringLiteral("ProgramArguments")};
    QXmlStreamReader r(templateText);
    QByteArray out;
    QXmlStreamWriter w(&out);
    w.setAutoFormatting(true);
    w.setAutoFormattingIndent(-1);

    QStringList stack;
    QStringList seenKeys;
    QString pendingKey;       // an own key whose value comes next
    bool sawRootDict = false;
    const auto inRootDict = [&stack] {
        return stack.size() == 2 && stack.at(0) == QLatin1String("plist") && stack.at(1) == QLatin1String("dict");
    };

    while (!r.atEnd()) {
        switch (r.readNext()) {
        case QXmlStreamReader::StartDocument:
            w.writeStartDocument(r.documentVersion().isEmpty() ? QStringLiteral("1.0")
                                                               : r.documentVersion().toString());
            break;
        case QXmlStreamReader::DTD:
            w.writeDTD(r.text().toString());
            break;
        case QXmlStreamReader::StartElement: {
            const QString name = r.name().toString();
            if (inRootDict() && name == QLatin1String("key")) {
                const QString key = r.readElementText();
                if (r.hasError())
                    break;
                w.writeTextElement(QStringLiteral("key"), key);
                pendingKey = ownKeys.contains(key) ? key : QString();
                seenKeys << key;
                break;
            }
            if (inRootDict() && !pendingKey.isEmpty()) {
                writeValueFor(w, pendingKey, label, path);
                pendingKey.clear();
                r.skipCurrentElement();
                break;
            }
            if (stack.size() == 1 && name == QLatin1String("dict"))
                sawRootDict = true;
            stack << name;
            w.writeStartElement(name);
            w.writeAttributes(r.attributes());
            break;
        }
        case QXmlStreamReader::EndElement:
            if (inRootDict()) {
                if (!pendingKey.isEmpty())   // an own key left without its value
                    writeValueFor(w, pendingKey, label, path);
                for (const QString &key : ownKeys) {
                    if (seenKeys.contains(key))
                        continue;
                    w.writeTextElement(QStringLiteral("key"), key);
                    writeValueFor(w, key, label, path);
                }
            }
            if (!stack.isEmpty())
                stack.removeLast();
            w.writeEndElement();
            break;
        case QXmlStreamReader::Characters:
            if (r.isCDATA())
                w.writeCDATA(r.text().toString());
            else if (!r.isWhitespace())
                w.writeCharacters(r.text().toString());
            break;
        case QXmlStreamReader::Comment:
            w.writeComment(r.text().toString());
            break;
        case QXmlStreamReader::ProcessingInstruction:
            w.writeProcessingInstruction(r.processingInstructionTarget().toString(),
                                         r.processingInstructionData().toString());
            break;
        case QXmlStreamReader::EndDocument:
            w.writeEndDocument();
            break;
        default:
            break;
        }
    }
    if (r.hasError() || !sawRootDict)
        return {};
    QString text = QString::fromUtf8(out);
    text.replace(QLatin1String("?>\n\n<!DOCTYPE"), QLatin1String("?>\n<!DOCTYPE"));
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    return text;
}

#ifndef Q_OS_WIN
bool writeTextFile(const QString &path, const QString &text)
{
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    const QByteArray bytes = text.toUtf8();
    if (file.write(bytes) != bytes.size())
        return false;
    return file.commit();
}
#endif

#ifdef Q_OS_WIN
QString runKey()
{
    return QStringLiteral("HKEY_CURRENT_USER\\SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run");
}
#endif

} // namespace

// ---- Pure helpers ------------------------------------------------------------

QString windowsRunValue(const QString &executablePath)
{
    // Quoted: an unquoted path with blanks would let Windows run "C:\Program.exe".
    QString path = executablePath;
    path.replace(QLatin1Char('/'), QLatin1Char('\\'));
    return QLatin1Char('"') + path + QLatin1String("\" ") + autoStartArgument;
}

QString desktopExecQuote(const QString &arg)
{
    static const QString reserved = QStringLiteral(" \t\n\"'\\><~|&;$*?#()`");
    bool needsQuotes = arg.isEmpty();
    for (const QChar c : arg) {
        if (reserved.contains(c)) {
            needsQuotes = true;
            break;
        }
    }
    QString out;
    if (needsQuotes) {
        out += QLatin1Char('"');
        for (const QChar c : arg) {
            if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\'))
                out += QLatin1Char('\\');
            out += c;
        }
        out += QLatin1Char('"');
    } else {
        out = arg;
    }
    // A lone "%" would start a field code.
    out.replace(QLatin1Char('%'), QLatin1String("%%"));
    return out;
}

QString desktopEntryText(const QString &templateText, const QString &entryName, const QString &executablePath)
{
    QStringList lines;
    for (QString line : templateText.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        lines << line;
    }
    while (!lines.isEmpty() && lines.constLast().trimmed().isEmpty())
        lines.removeLast();

    const QString header = QStringLiteral("[Desktop Entry]");
    qsizetype group = lines.indexOf(header);
    if (group < 0) {
        // Keys before any group header would be invalid; start the group first.
        lines.prepend(header);
        group = 0;
    }
    qsizetype groupEnd = group + 1;
    while (groupEnd < lines.size() && !lines.at(groupEnd).startsWith(QLatin1Char('[')))
        ++groupEnd;

    const QString exec = QStringLiteral("Exec=")
        + keyFileEscape(desktopExecQuote(executablePath) + QLatin1Char(' ') + autoStartArgument);
    bool execWritten = false;
    QStringList keys;
    for (qsizetype i = group + 1; i < groupEnd;) {
        const QString key = keyOf(lines.at(i));
        if (key == QLatin1String("Exec") || key == QLatin1String("TryExec")) {
            // One Exec, ours; a TryExec would hide the entry when installed elsewhere.
            if (key == QLatin1String("Exec") && !execWritten) {
                lines[i] = exec;
                execWritten = true;
                ++i;
            } else {
                lines.removeAt(i);
                --groupEnd;
            }
            continue;
        }
        if (!key.isEmpty())
            keys << key;
        ++i;
    }
    // Trim blank lines at the end of the group so the additions join its keys.
    while (groupEnd > group + 1 && lines.at(groupEnd - 1).trimmed().isEmpty()) {
        lines.removeAt(groupEnd - 1);
        --groupEnd;
    }
    QStringList additions;
    // The keys every entry must have.
    if (!keys.contains(QLatin1String("Type")))
        additions << QStringLiteral("Type=Application");
    if (!keys.contains(QLatin1String("Name")))
        additions << QStringLiteral("Name=") + keyFileEscape(entryName);
    if (!execWritten)
        additions << exec;
    // Sessions that know these start the program once the panel with its tray is up.
    const QList<QPair<QString, QString>> extras = {
        {QStringLiteral("X-GNOME-Autostart-Delay"), QStringLiteral("2")},
        {QStringLiteral("X-KDE-autostart-after"), QStringLiteral("panel")},
        {QStringLiteral("X-LXQt-Need-Tray"), QStringLiteral("true")},
    };
    for (const auto &extra : extras) {
        if (!keys.contains(extra.first))
            additions << extra.first + QLatin1Char('=') + extra.second;
    }
    for (qsizetype i = 0; i < additions.size(); ++i)
        lines.insert(groupEnd + i, additions.at(i));
    if (groupEnd + additions.size() < lines.size())
        lines.insert(groupEnd + additions.size(), QString());   // blank line before the next group

    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}

QString launchAgentText(const QString &templateText, const QString &label, const QString &executablePath)
{
    QString text = fillLaunchAgent(templateText, label, executablePath);
    if (text.isEmpty())
        text = fillLaunchAgent(QString::fromUtf8(fallbackPlist), label, executablePath);
    return text;
}

// ---- Entry locations -----------------------------------------------------------

QString autoStartDir()
{
    if (!autoStartDirOverride().isEmpty())
        return autoStartDirOverride();
#if defined(Q_OS_WIN)
    return {};
#elif defined(Q_OS_MACOS)
    return QDir::homePath() + QStringLiteral("/Library/LaunchAgents");
#else
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart");
#endif
}

void setAutoStartDirForTesting(const QString &dir)
{
    autoStartDirOverride() = dir;
}

QString autoStartFilePath(const QString &entryName)
{
#if defined(Q_OS_WIN)
    Q_UNUSED(entryName)
    return {};
#elif defined(Q_OS_MACOS)
    return autoStartDir() + QLatin1Char('/') + entryName + QStringLiteral(".plist");
#else
    return autoStartDir() + QLatin1Char('/') + entryName + QStringLiteral(".desktop");
#endif
}

// ---- Operations -------------------------------------------------------------------

bool isAutoStartEnabled(const QString &entryName)
{
    if (entryName.isEmpty())
        return false;
#ifdef Q_OS_WIN
    return QSettings(runKey(), QSettings::NativeFormat).contains(entryName);
#else
    return QFileInfo::exists(autoStartFilePath(entryName));
#endif
}

bool setAutoStart(const QString &entryName, const QString &executablePath, const QString &templateText)
{
    if (entryName.isEmpty())
        return false;
#if defined(Q_OS_WIN)
    Q_UNUSED(templateText)
    QSettings run(runKey(), QSettings::NativeFormat);
    run.setValue(entryName, windowsRunValue(executablePath));
    run.sync();
    return run.status() == QSettings::NoError;
#elif defined(Q_OS_MACOS)
    return writeTextFile(autoStartFilePath(entryName), launchAgentText(templateText, entryName, executablePath));
#else
    return writeTextFile(autoStartFilePath(entryName), desktopEntryText(templateText, entryName, executablePath));
#endif
}

bool unsetAutoStart(const QString &entryName)
{
    if (entryName.isEmpty())
        return false;
#ifdef Q_OS_WIN
    QSettings run(runKey(), QSettings::NativeFormat);
    run.remove(entryName);
    run.sync();
    return run.status() == QSettings::NoError;
#else
    const QString path = autoStartFilePath(entryName);
    return !QFileInfo::exists(path) || QFile::remove(path);
#endif
}

} // namespace platform

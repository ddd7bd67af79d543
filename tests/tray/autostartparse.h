#pragma once
// Readers for the auto-start entries, written from the file formats' rules
// rather than from the writer, so that the tests read them as a desktop would.

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace cvtest {

// A desktop entry (key-file format): groups of keys with their unescaped values.
struct DesktopEntry
{
    QString firstGroup;
    QMap<QString, QMap<QString, QStringList>> groups;   // group -> key -> every value given
    QStringList errors;                                 // anything the format forbids

    QStringList values(const QString &key) const { return groups.value(QStringLiteral("Desktop Entry")).value(key); }
    QString value(const QString &key) const { return values(key).value(0); }
};
DesktopEntry parseDesktopEntry(const QString &text);

// The argument vector an Exec value (already unescaped) stands for. A value
// the quoting rules forbid yields a single element starting with "<error".
QStringList splitExec(const QString &exec);

// A property list whose root is a dictionary.
struct Plist
{
    QString error;
    QString doctype;
    QString version;
    QStringList keys;       // the root dictionary's keys in document order
    QVariantMap root;
};
Plist parsePlist(const QString &text);

} // namespace cvtest

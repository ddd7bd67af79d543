#pragma once
// Helpers shared by the credential store tests: fixture files and the files
// of the throwaway HOME that the runner gives every test.

#include "store/credentialstore.h"
#include "testsupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QTest>

#include <sys/stat.h>

namespace storetest {

inline QString fixturePath(const QString &name)
{
    return cvtest::sourceDir() + QStringLiteral("/tests/store/fixtures/") + name;
}

inline QByteArray fixture(const QString &name)
{
    QFile file(fixturePath(name));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("missing fixture %s", qPrintable(name));
    return file.readAll();
}

// Empties HOME/AppData/Local/Carrowvane (and creates it) before each test.
inline void resetAppData()
{
    const QString dir = QDir::homePath() + QStringLiteral("/AppData/Local/Carrowvane");
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
}

inline QByteArray readYaml() { return cvtest::readFile(credentialsFilePath()); }
inline bool yamlExists() { return QFile::exists(credentialsFilePath()); }

inline void writeYaml(const QByteArray &bytes)
{
    QVERIFY(cvtest::writeFile(credentialsFilePath(), bytes));
}

inline void writeLegacy(const QByteArray &bytes)
{
    QVERIFY(cvtest::writeFile(legacyCredentialsFilePath(), bytes));
}

// The "connected_at" value replaced by a placeholder so that a layout can be
// compared byte for byte; count receives the number of replacements.
inline QByteArray maskTimestamps(QByteArray text, int *count = nullptr)
{
    static const QRegularExpression stamp(
        QStringLiteral("connected_at: \\d{4}-\\d{2}-\\d{2}T\\d{2}:\\d{2}:\\d{2}\\.\\d{3}Z"));
    QString s = QString::fromUtf8(text);
    int found = 0;
    for (auto it = stamp.globalMatch(s); it.hasNext(); it.next())
        ++found;
    s.replace(stamp, QStringLiteral("connected_at: @CONNECTED_AT@"));
    if (count)
        *count = found;
    return s.toUtf8();
}

inline int fileMode(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return -1;
    return int(st.st_mode & 07777);
}

// The emitted form of a node, to compare parts of documents.
inline QByteArray dump(const YAML::Node &node)
{
    YAML::Emitter out;
    out << node;
    return QByteArray(out.c_str());
}

} // namespace storetest

#pragma once
// Small helpers shared by the test executables. Every test runs with its own
// throwaway HOME (tests/run-test.sh), so these paths never reach real files.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantMap>

namespace cvtest {

// Folder holding the built executables (the program and the stand-ins).
QString binDir();
// Folder of the source tree (for fixtures).
QString sourceDir();
// HOME + "/AppData/Local/Carrowvane", created if missing.
QString appDataDir();

QByteArray readFile(const QString &path);
// Process ids of this process's living (not zombie) children whose program file is `name`.
QList<qint64> childProcesses(const QString &name);
bool writeFile(const QString &path, const QByteArray &bytes);
// Replaces the INI file at `path` by one holding these keys of [General].
bool writeIni(const QString &path, const QVariantMap &values);
// A device that reads zeros without end, for a link to stand for a hostile
// file. A save that follows such a link and renames a new file over its
// target must never reach the real /dev/zero: as root it is a node of this
// test's own in its HOME (empty when mknod is refused); as anybody else /dev
// is not writable and the real one is safe.
QString zeroDevice();

} // namespace cvtest

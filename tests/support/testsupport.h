#pragma once
// Small helpers shared by the test executables. Every test runs with its own
// throwaway HOME (tests/run-test.sh), so these paths never reach real files.

#include <QByteArray>
#include <QList>
#include <QString>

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

} // namespace cvtest

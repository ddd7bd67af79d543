// Arbitrary bytes as credentials.yaml (first byte even) or credentials.json
// (first byte odd), pushed through every store operation. Nothing may crash,
// throw, or leave a file that the store can no longer read back.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

#include "store/credentialstore.h"

namespace {

QString dataDir()
{
    static QTemporaryDir home;
    static bool ready = [] {
        qputenv("HOME", home.path().toUtf8());
        QDir().mkpath(home.path() + QStringLiteral("/AppData/Local/Carrowvane"));
        return true;
    }();
    Q_UNUSED(ready);
    return home.path() + QStringLiteral("/AppData/Local/Carrowvane");
}

void writeBytes(const QString &path, const uint8_t *data, size_t size)
{
    QFile f(path);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(reinterpret_cast<const char *>(data), static_cast<qint64>(size));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString dir = dataDir();
    QDir(dir).removeRecursively();
    QDir().mkpath(dir);
    if (size == 0)
        return 0;

    const bool asLegacy = data[0] & 1;
    writeBytes(asLegacy ? legacyCredentialsFilePath() : credentialsFilePath(), data + 1, size - 1);

    const QList<StoredWorkspace> before = readStoredWorkspaces();
    const QString name = before.isEmpty() ? QStringLiteral("w.carrowvane.cloud") : before.first().name;
    storeConnectedRobots(name, {QStringLiteral("r1"), QString()});
    const QList<StoredWorkspace> afterStore = readStoredWorkspaces();
    removeStoredWorkspace(name);
    const QList<StoredWorkspace> afterRemove = readStoredWorkspaces();

    // A stored login survives an update of its robots, and a removed name is gone
    // unless the file held it more than once (only the first is removed).
    int sameName = 0;
    for (const StoredWorkspace &w : before) {
        if (w.name != name)
            continue;
        ++sameName;
        bool kept = false;
        for (const StoredWorkspace &a : afterStore)
            kept = kept || (a.name == name && a.identity == w.identity && a.password == w.password);
        if (!kept)
            abort();
    }
    if (sameName <= 1) {
        for (const StoredWorkspace &w : afterRemove) {
            if (w.name == name)
                abort();
        }
    }
    return 0;
}

// A process killed while it saves the credentials must leave a whole file:
// every stored workspace, every password, parseable.

#include "store/credentialstore.h"
#include "store/peerwrites.h"
#include "storetest.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTest>
#include <QThread>

using namespace storetest;

// Runs one long test that kills a helper process while it saves, over and over.
class TestCredentialCrash : public QObject
{
    Q_OBJECT

private slots:
    void killedDuringSaves();
};

// Seeds 24 workspaces, each with a sign-in and one robot. Then, 250 times, it starts
// store_saveloop, kills it at a random moment after its first save, and checks that the file still
// parses and restores every workspace with its identity and password.
void TestCredentialCrash::killedDuringSaves()
{
    resetAppData();
    const int workspaces = 24;
    for (int w = 0; w < workspaces; ++w) {
        const QString name = QStringLiteral("ws-%1.carrowvane.cloud").arg(w);
        rememberSignIn(name, QStringLiteral("user%1@example.com").arg(w), QStringLiteral("password-%1").arg(w));
        storeConnectedRobots(name, {QStringLiteral("seed")});
    }
    // All 24 workspaces must be stored before the first kill, since every later check compares
    // against them.
    QCOMPARE(readStoredWorkspaces().size(), workspaces);
    const QString helper = cvtest::binDir() + QStringLiteral("/store_saveloop");
    QVERIFY2(QFileInfo(helper).isExecutable(), qPrintable(helper));

    const QDir folder(QFileInfo(credentialsFilePath()).absolutePath());
    QRandomGenerator random(QRandomGenerator::global()->generate());
    const int kills = 250;
    int changedOnDisk = 0;
    QByteArray previous = readYaml();
    for (int k = 0; k < kills; ++k) {
        QProcess process;
        // The arguments are the workspace count and a random start value, so that each run writes
        // different lists.
        process.start(helper, {QString::number(workspaces), QString::number(random.bounded(1u << 30))});
        QVERIFY(process.waitForStarted());
        // The first "saved" line means at least one save finished, so the file has changed from
        // the seeded state at least once before the kill.
        QVERIFY2(process.waitForReadyRead(30000), "the helper never finished a first save");
        // A save takes some milliseconds here; the kill lands anywhere
        // in the next ones: while reading, emitting, writing or renaming.
        QThread::usleep(random.bounded(20000));
        process.kill();
        QVERIFY(process.waitForFinished(30000));
        // CrashExit confirms that the kill ended the helper, not its own exit.
        QCOMPARE(process.exitStatus(), QProcess::CrashExit);

        const QByteArray bytes = readYaml();
        YAML::Node document;
        try {
            document = YAML::Load(bytes.toStdString());
        } catch (const std::exception &e) {
            QFAIL(qPrintable(QStringLiteral("kill %1 left an unparseable file: %2").arg(k).arg(e.what())));
        }
        QVERIFY2(document.IsMap(), qPrintable(QStringLiteral("kill %1 left no map").arg(k)));
        const QList<StoredWorkspace> restored = readStoredWorkspaces();
        QCOMPARE(restored.size(), workspaces);
        for (int w = 0; w < workspaces; ++w) {
            QCOMPARE(restored[w].name, QStringLiteral("ws-%1.carrowvane.cloud").arg(w));
            QCOMPARE(restored[w].identity, QStringLiteral("user%1@example.com").arg(w));
            QCOMPARE(restored[w].password, QStringLiteral("password-%1").arg(w));
            // Every entry's vaults stay empty, since neither the seeding nor the helper stores any
            // vaults.
            QCOMPARE(document["credentials"][restored[w].name]["vaults"].size(), size_t(0));
        }
        // Counts kills after which the file differs from the previous kill's copy.
        if (bytes != previous)
            ++changedOnDisk;
        previous = bytes;

        // Temporaries a kill left behind hold passwords too: owner only. The
        // lock a killed writer leaves holds no secret and is taken over.
        const QStringList leftovers = folder.entryList({QStringLiteral("credentials.yaml.*")}, QDir::Files);
        for (const QString &leftover : leftovers) {
            if (leftover == QLatin1String("credentials.yaml.lock"))
                continue;
            // Any leftover other than the lock must be readable and writable by the owner only,
            // with mode 0600 exactly.
            QCOMPARE(fileMode(folder.filePath(leftover)), 0600);
            // Removed, so a leftover is checked once and leftovers do not pile up across kills.
            QVERIFY(QFile::remove(folder.filePath(leftover)));
        }
    }
    qInfo("%d kills, the file changed between %d of them", kills, changedOnDisk);
    // More than 125 of the 250 kills must see a changed file; otherwise most kills would only be
    // checking an untouched file.
    QVERIFY(changedOnDisk > kills / 2);
}

QTEST_GUILESS_MAIN(TestCredentialCrash)
#include "tst_credentialcrash.moc"

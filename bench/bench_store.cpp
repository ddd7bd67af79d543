// The credentials file: what a change costs now that it takes the
// cross-process lock, flushes and syncs before the rename, against the plain
// load-emit-QSaveFile rewrite it replaced; and what one start (read) and one
// change (read and rewrite) cost for files at the size limit and for an
// alias bomb, each in a fresh process so that its peak memory is its own.
//
// bench_store [CHANGES]   (default 300; in a throwaway HOME)

#include "benchcommon.h"
#include "store/credentialstore.h"
#include "store/peerwrites.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>

#include <cstdio>

namespace {

QList<QString> robotsFor(int n)
{
    QList<QString> robots;
    for (int r = 0; r < 5; ++r)
        robots << QStringLiteral("robot-%1-%2").arg(n).arg(r);
    return robots;
}

// The change as it was made before: no lock, no flush or sync of its own.
void changeAsBefore(int n)
{
    YAML::Node document = loadCredentials();
    document["credentials"][QStringLiteral("ws-%1.carrowvane.cloud").arg(n % 20)]["robots"] = robotsFor(n);
    YAML::Emitter out;
    out << document;
    QSaveFile file(credentialsFilePath());
    if (file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        file.write(out.c_str(), qint64(out.size()));
        file.commit();
    }
}

void changeNow(int n)
{
    storeConnectedRobots(QStringLiteral("ws-%1.carrowvane.cloud").arg(n % 20), robotsFor(n));
}

void benchChanges(int changes)
{
    for (int w = 0; w < 20; ++w) {
        rememberSignIn(QStringLiteral("ws-%1.carrowvane.cloud").arg(w), QStringLiteral("user%1@example.com").arg(w),
                       QStringLiteral("password-%1").arg(w));
        changeNow(w);
    }
    std::printf("credentials.yaml: 20 workspaces, %lld bytes; %d changes each way, in alternating rounds\n",
                QFileInfo(credentialsFilePath()).size(), changes);
    std::vector<double> before, now;
    const int rounds = 10;
    for (int round = 0; round < rounds; ++round) {
        for (auto *sample : {&before, &now}) {
            QElapsedTimer clock;
            clock.start();
            for (int i = 0; i < changes / rounds; ++i)
                sample == &before ? changeAsBefore(i) : changeNow(i);
            sample->push_back(double(clock.nsecsElapsed()) / 1000.0 / double(changes / rounds));
        }
    }
    const double b = bench::median(before), n = bench::median(now);
    std::printf("  per change, median of %d rounds: as before %.0f us, now %.0f us (ratio %.2f)\n", rounds, b, n,
                n / b);
}

// One start and one change in a fresh process: "ms-read ms-change peak-KiB".
int readOnce()
{
    QElapsedTimer clock;
    clock.start();
    const qsizetype restored = readStoredWorkspaces().size();
    const double readMs = double(clock.nsecsElapsed()) / 1e6;
    clock.restart();
    const StoreResult result = removeStoredWorkspace(QStringLiteral("absent"));
    const double changeMs = double(clock.nsecsElapsed()) / 1e6;
    std::printf("%.1f %.1f %ld %lld %s\n", readMs, changeMs, bench::procStatusKb("VmHWM"), qlonglong(restored),
                result.ok() ? "saved" : qPrintable(QStringLiteral("refused (%1)").arg(result.error)));
    return 0;
}

QByteArray realisticFile(qsizetype size)
{
    QByteArray text = "credentials:\n";
    for (int w = 0; text.size() < size - 200; ++w)
        text += "  ws-" + QByteArray::number(w) + ".carrowvane.cloud:\n    identity: user" + QByteArray::number(w)
            + "@example.com\n    password: c2VjcmV0\n    robots: [r1, r2, r3]\n    vaults: {}\n";
    return text;
}

QByteArray denseFile(qsizetype size)
{
    QByteArray text = "credentials: {}\nx: [a";
    while (text.size() + 4 <= size)
        text += ",a";
    text += "]\n";
    return text + QByteArray(size - text.size(), ' ');
}

QByteArray aliasBomb()
{
    QByteArray text = "credentials:\n  acme.carrowvane.cloud:\n    identity: ann@example.com\n"
                      "    password: c2VjcmV0\n    robots: [r1]\n    vaults: {}\n"
                      "extra:\n  l0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (int level = 1; level < 10; ++level) {
        const QByteArray alias = "*a" + QByteArray::number(level - 1);
        text += "  l" + QByteArray::number(level) + ": &a" + QByteArray::number(level) + " [" + alias;
        for (int i = 1; i < 10; ++i)
            text += ", " + alias;
        text += "]\n";
    }
    return text;
}

void benchReads()
{
    std::printf("one start (read) and one change (read, rewrite) in a fresh process:\n");
    std::printf("  %-34s %9s %10s %10s %9s  %s\n", "file", "bytes", "read ms", "change ms", "peak MiB",
                "restored / change");
    const struct {
        const char *name;
        QByteArray content;
    } files[] = {
        {"2,000 workspaces, 256 KiB", realisticFile(256 * 1024)},
        {"256 KiB of one-letter nodes", denseFile(256 * 1024)},
        {"the same, 1 byte over the limit", denseFile(256 * 1024 + 1)},
        {"alias bomb (10^9 nodes)", aliasBomb()},
    };
    for (const auto &file : files) {
        QFile out(credentialsFilePath());
        if (!out.open(QIODevice::WriteOnly) || out.write(file.content) != file.content.size())
            return;
        out.close();
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--read")});
        child.waitForFinished(-1);
        const QList<QByteArray> fields = child.readAllStandardOutput().trimmed().split(' ');
        if (fields.size() < 5) {
            std::printf("  %-34s failed\n", file.name);
            continue;
        }
        std::printf("  %-34s %9lld %10s %10s %9.0f  %s / %s\n", file.name, qlonglong(file.content.size()),
                    fields[0].constData(), fields[1].constData(), fields[2].toDouble() / 1024.0,
                    fields[3].constData(), fields.mid(4).join(' ').constData());
    }
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--read") == 0)
        return readOnce();
    const int inHome = bench::rerunInThrowawayHome(argv, nullptr);
    if (inHome >= 0)
        return inHome;
    QCoreApplication app(argc, argv);
    const int changes = argc > 1 ? qMax(10, QByteArray(argv[1]).toInt()) : 300;
    benchChanges(changes);
    benchReads();
    return 0;
}

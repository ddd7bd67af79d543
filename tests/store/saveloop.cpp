// Changes the credentials file from a process of its own, as the program and
// the sibling programs do.
//
// store_saveloop WORKSPACES FIRST
//   Rewrites the robots over and over until killed; the crash test kills it at
//   random moments and then checks what is left on disk. FIRST varies what is
//   written from one run to the next. Prints "saved" after every save.
// store_saveloop --peer WORKSPACE PREFIX COUNT
//   What a runner does on every connection, COUNT times: remembers the
//   sign-in, then the robot PREFIX-n.
// store_saveloop --program WORKSPACE COUNT
//   What the program does: stores the robot list s-0 ... s-n, COUNT times.
// The last two print every failure and end with 1 when there was one.

#include "store/credentialstore.h"
#include "store/peerwrites.h"

#include <QRandomGenerator>
#include <QString>
#include <QThread>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

bool report(const StoreResult &result)
{
    if (!result.ok())
        std::printf("failed: %s\n", qPrintable(result.error));
    return result.ok();
}

// Real writers pause between changes; without a pause one process would
// take the lock again before any other could look.
void pause()
{
    QThread::usleep(QRandomGenerator::global()->bounded(500, 3000));
}

int peer(const QString &workspace, const QString &prefix, int count)
{
    bool ok = true;
    for (int n = 0; n < count; ++n) {
        ok &= report(rememberSignIn(workspace, QStringLiteral("ann@example.com"), QStringLiteral("secret")));
        pause();
        ok &= report(rememberConnectedRobot(workspace, QStringLiteral("%1-%2").arg(prefix).arg(n)));
        pause();
    }
    return ok ? 0 : 1;
}

int program(const QString &workspace, int count)
{
    bool ok = true;
    QList<QString> robots;
    for (int n = 0; n < count; ++n) {
        robots.append(QStringLiteral("s-%1").arg(n));
        ok &= report(storeConnectedRobots(workspace, robots));
        pause();
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char **argv)
{
    if (argc == 5 && std::strcmp(argv[1], "--peer") == 0)
        return peer(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), std::atoi(argv[4]));
    if (argc == 4 && std::strcmp(argv[1], "--program") == 0)
        return program(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));

    const int workspaces = argc > 1 ? std::atoi(argv[1]) : 0;
    const unsigned long first = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 0;
    if (workspaces <= 0)
        return 2;
    for (unsigned long i = first;; ++i) {
        // Lists of very different lengths, so that a partly written file
        // could not pass for a whole one.
        QList<QString> robots;
        const int count = int((i * 37) % 64);
        for (int r = 0; r < count; ++r)
            robots.append(QStringLiteral("robot-%1-%2").arg(i).arg(r));
        const StoreResult result =
            storeConnectedRobots(QStringLiteral("ws-%1.carrowvane.cloud").arg(i % workspaces), robots);
        std::puts(result.ok() ? "saved" : "failed");
        std::fflush(stdout);
    }
}

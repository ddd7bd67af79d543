// Rewrites the credentials file over and over until it is killed; the crash
// test kills it at random moments and then checks what is left on disk.
// Usage: store_saveloop WORKSPACES FIRST
// FIRST varies what is written from one run to the next. Prints one line
// after every save.

#include "credentialstore.h"

#include <QString>

#include <cstdio>
#include <cstdlib>

int main(int argc, char **argv)
{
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
        storeConnectedRobots(QStringLiteral("ws-%1.carrowvane.cloud").arg(i % workspaces), robots);
        std::puts("saved");
        std::fflush(stdout);
    }
}

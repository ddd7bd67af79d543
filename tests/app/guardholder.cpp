// Takes the guard for the key given as argument, says so on stdout, and waits.
#include <QCoreApplication>
#include <QTextStream>

#include "app/instanceguard.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    InstanceGuard guard(app.arguments().value(1));
    const bool running = guard.tryRun();
    QTextStream(stdout) << (running ? "running" : "refused") << Qt::endl;
    if (!running)
        return 0;
    return app.exec();
}

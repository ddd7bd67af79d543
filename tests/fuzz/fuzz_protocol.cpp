// Arbitrary child output, cut into chunks at 0xFF bytes, fed through the
// handler's line reading and dispatch with a stored password and robot id.
// Nothing may crash, and every record a signal hands out must be readable.
#include <QBuffer>
#include <QCoreApplication>
#include <cstdint>
#include <cstdlib>

#include "agent/prochandler.h"

namespace {

QCoreApplication *app()
{
    static int argc = 1;
    static char name[] = "fuzz_protocol";
    static char *argv[] = {name, nullptr};
    static QCoreApplication instance(argc, argv);
    return &instance;
}

size_t touch(const RobotInfo *robot)
{
    return robot ? size_t(robot->id.size() + robot->name.size()) : 0;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    app();
    ProcHandler handler(nullptr, ProcHandler::Runner);
    handler.SetPassword(QStringLiteral("s3cret-password"));
    handler.SetRobotId(QStringLiteral("r1"));
    size_t seen = 0;
    handler.setNoticeHandler([&seen](NoticeKind kind, const QString &title, const QString &text) {
        seen += size_t(kind) + size_t(title.size() + text.size());
    });
    handler.setPromptHandler([](const QString &, QString *answer) {
        *answer = QStringLiteral("answer");
        return true;
    });
    QObject::connect(&handler, &ProcHandler::receivedLog, [&seen](const QString &t, const QString &l, const QString &m) {
        seen += size_t(t.size() + l.size() + m.size());
    });
    QObject::connect(&handler, &ProcHandler::robotsListed, [&seen](const QList<RobotInfo *> &robots) {
        for (const RobotInfo *r : robots) {
            if (!r)
                abort();
            seen += touch(r);
        }
    });
    QObject::connect(&handler, &ProcHandler::robotSelected, [&seen](RobotInfo *r) {
        if (!r || r->id != QLatin1String("r1"))
            abort();
        seen += touch(r);
    });
    QObject::connect(&handler, &ProcHandler::robotConnected, [&seen](RobotInfo *r) { seen += touch(r); });
    QObject::connect(&handler, &ProcHandler::loggedIn, [&seen](const QString &ws) { seen += size_t(ws.size()); });

    QBuffer source;
    source.open(QIODevice::ReadOnly);
    size_t start = 0;
    for (size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == 0xFF) {
            source.buffer().append(reinterpret_cast<const char *>(data + start), qsizetype(i - start));
            handler.readFromForTesting(&source);
            QCoreApplication::processEvents();   // prompts are answered from the event loop
            start = i + 1;
        }
    }
    // What is left after the reading stopped (a sign-in failure, a robot choice)
    // is read on the next round, as when the child writes again.
    handler.readFromForTesting(&source);
    QCoreApplication::processEvents();
    return seen == size_t(-1) ? 1 : 0;
}

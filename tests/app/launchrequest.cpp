// A second start's side of the launch channel, for the tests.
//   launch_request KEY [ARGS...]      hands over as the program does with ARGS
//   launch_request --raw PATH BYTES   connects to PATH itself and sends BYTES
// Says "delivered" or "refused" on stdout.
#include <QCoreApplication>
#include <QLocalSocket>
#include <QTextStream>

#include "app/launchchannel.h"

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool delivered = false;
    if (args.value(1) == QLatin1String("--raw")) {
        QLocalSocket socket;
        socket.connectToServer(args.value(2));
        if (socket.waitForConnected(5000)) {
            socket.write(args.value(3).toUtf8());
            delivered = socket.waitForBytesWritten(5000);
            socket.disconnectFromServer();
        }
    } else {
        QStringList programArgs{QStringLiteral("carrowvane-tray")};
        programArgs << args.mid(2);
        delivered = LaunchChannel::handOver(args.value(1), programArgs, 5000);
    }
    QTextStream(stdout) << (delivered ? "delivered" : "refused") << Qt::endl;
    return 0;
}

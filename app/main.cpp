#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>

#include "instanceguard.h"
#include "launchchannel.h"
#include "tray.h"

namespace {

// A second copy asks the running one to show its console, then ends with 0.
int handOverToRunningCopy(int argc, char *argv[], const QString &userKey)
{
    QCoreApplication app(argc, argv);
    LaunchChannel::handOver(userKey, app.arguments());
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);

    InstanceGuard guard(InstanceGuard::defaultBaseKey());
    if (!guard.tryRun())
        return handOverToRunningCopy(argc, argv, guard.userBaseKey());

    Q_INIT_RESOURCE(carrowvane);

    int result = 0;
    {
        QApplication app(argc, argv);
        LaunchChannel launches(guard.userBaseKey());
        launches.listen();

        if (!waitForSystemTray(app.arguments())) {
            QMessageBox::critical(nullptr, QObject::tr("Carrowvane"),
                                  QObject::tr("Carrowvane couldn't detect any system tray on this system."),
                                  QMessageBox::Ok, QMessageBox::NoButton);
            return 1;
        }
        QGuiApplication::setQuitOnLastWindowClosed(false);

        {
            Tray tray;
            tray.hide();
            launches.setShowHandler([t = QPointer<Tray>(&tray)] {
                if (t)
                    t->open();
            });
            result = QApplication::exec();
        }
    }
    return result;
}

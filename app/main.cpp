#include <QApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include "instanceguard.h"
#include "tray.h"

int main(int argc, char *argv[])
{
    QGuiApplication::setHighDpiScaleFactorRoundingPolicy(Qt::HighDpiScaleFactorRoundingPolicy::Round);

    InstanceGuard guard(InstanceGuard::defaultBaseKey());
    if (!guard.tryRun())
        return 0;

    Q_INIT_RESOURCE(carrowvane);

    int result = 0;
    {
        QApplication app(argc, argv);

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
            result = QApplication::exec();
        }
    }
    return result;
}

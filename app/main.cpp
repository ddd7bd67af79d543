#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>

#include <cstdio>

#include "commandline.h"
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

    // Answered before the guard: "--version" works beside a running copy, and
    // a mistyped option never opens a window.
    {
        QStringList arguments;
        for (int i = 0; i < argc; ++i)
            arguments << QString::fromLocal8Bit(argv[i]);
        const CommandLine commandLine = parseCommandLine(arguments);
        if (commandLine.action != CommandLine::Action::Run) {
            std::FILE *out = commandLine.action == CommandLine::Action::Fail ? stderr : stdout;
            std::fputs(commandLine.text.toLocal8Bit().constData(), out);
            return commandLine.exitCode;
        }
    }

    InstanceGuard guard(InstanceGuard::defaultBaseKey());
    if (!guard.tryRun())
        return handOverToRunningCopy(argc, argv, guard.userBaseKey());

    Q_INIT_RESOURCE(carrowvane);

    // A Wayland session gets a native Wayland client where Qt's Wayland plugin
    // is installed and XWayland where it is not (Qt alone would give up); a
    // platform the user named stands.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qgetenv("XDG_SESSION_TYPE") == "wayland"
        && !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "wayland;xcb");

    int result = 0;
    {
        QApplication app(argc, argv);
        // Ties the windows to the installed desktop entry and icon.
        QGuiApplication::setDesktopFileName(QStringLiteral(CV_DESKTOP_ID));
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
            launches.setShowHandler([t = QPointer<Tray>(&tray), &launches] {
                // Qt's Wayland plugin raises the window with the token it finds here.
                const QString token = launches.activationToken();
                if (!token.isEmpty() && QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
                    qputenv("XDG_ACTIVATION_TOKEN", token.toLatin1());
                if (t)
                    t->open();
            });
            result = QApplication::exec();
        }
    }
    return result;
}

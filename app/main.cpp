#include <QApplication>
#include <QMessageBox>
#include <QSystemTrayIcon>

#include <cstdio>

#include "commandline.h"
#include "instanceguard.h"
#include "tray.h"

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
        return 0;

    Q_INIT_RESOURCE(carrowvane);

    int result = 0;
    {
        QApplication app(argc, argv);
        // Ties the windows to the installed desktop entry and icon.
        QGuiApplication::setDesktopFileName(QStringLiteral(CV_DESKTOP_ID));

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

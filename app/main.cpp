#include <QApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QSystemTrayIcon>

#include <cstdio>

#include "app/commandline.h"
#include "i18n/translations.h"
#include "app/instanceguard.h"
#include "app/launchchannel.h"
#include "tray/tray.h"

namespace {

Q_LOGGING_CATEGORY(lcStart, "carrowvane.start")

// True when this copy may run: it holds the guard, or what holds the guard
// does not answer on the launch channel as a running copy does (it then shows
// its console and this copy ends). A copy that took the guard over meanwhile
// answers on the next round.
bool mayRun(InstanceGuard &guard, int argc, char *argv[])
{
    if (guard.tryRun())
        return true;
    QCoreApplication app(argc, argv);
    for (int round = 0; round < 3; ++round) {
        if (LaunchChannel::handOver(guard.userBaseKey(), app.arguments()))
            return false;
        if (guard.takeOver()) {
            qCWarning(lcStart) << "No running copy answered; something else held the single-instance guard's"
                                  " key, so this copy took the guard under a key of its own";
            return true;
        }
    }
    qCWarning(lcStart) << "No running copy answered and the single-instance guard could not be had; running without it";
    return true;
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
        CommandLine commandLine = parseCommandLine(arguments);
        if (commandLine.action != CommandLine::Action::Run) {
            // Only an answer on the terminal pays for the translations: read
            // again with them, in the user's language.
            QCoreApplication core(argc, argv);
            translations::install(&core);
            commandLine = parseCommandLine(arguments);
            std::FILE *out = commandLine.action == CommandLine::Action::Fail ? stderr : stdout;
            std::fputs(commandLine.text.toLocal8Bit().constData(), out);
            return commandLine.exitCode;
        }
    }

    InstanceGuard guard(InstanceGuard::defaultBaseKey());
    if (!mayRun(guard, argc, argv))
        return 0;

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
        // Before the first window: every text is read in the user's language.
        translations::install(&app);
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

#include "globals.h"

#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>

namespace {

Q_LOGGING_CATEGORY(lcSettings, "carrowvane.settings")

// Window settings are a few lines; anything bigger is not ours.
constexpr qint64 kMaxSettingsBytes = 16 * 1024 * 1024;

QString trayIniPath()
{
    return QDir::homePath() + QStringLiteral("/AppData/Local/Carrowvane/tray.ini");
}

// QSettings opens, reads and replaces the file by its name: opening a FIFO
// blocks for ever, a device never ends, and a save renames a new file over
// whatever was there. So only a missing file or a regular one (a symlink to
// one included) of a sane size is handed to it.
bool fitForSettings(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return !info.isSymLink();   // a dangling link would be followed on save
    return info.isFile() && info.size() <= kMaxSettingsBytes;
}

// No name, no file: QSettings then reads nothing and, as nothing is ever
// saved without a name (below), writes nothing either.
QString usableTrayIni()
{
    const QString path = trayIniPath();
    return fitForSettings(path) ? path : QString();
}

// The window settings: a damaged tray.ini (see above) is left as it is, and
// the settings live in memory for this run.
class TraySettings final : public QSettings
{
public:
    TraySettings()
        : QSettings(usableTrayIni(), QSettings::IniFormat)
    {
        if (fileName().isEmpty())
            reportDamaged();
    }

protected:
    bool event(QEvent *event) override
    {
        // Qt saves on this event; the file may have been swapped since it was read.
        if (event->type() == QEvent::UpdateRequest && (fileName().isEmpty() || !fitForSettings(fileName()))) {
            reportDamaged();
            return true;   // kept in memory, never written
        }
        return QSettings::event(event);
    }

private:
    void reportDamaged()
    {
        if (m_reported)
            return;
        m_reported = true;
        qCWarning(lcSettings, "%s is not a regular file of at most %lld bytes; window settings are not saved",
                  qPrintable(trayIniPath()), kMaxSettingsBytes);
    }

    bool m_reported = false;
};

} // namespace

QSettings *const traySettings = new TraySettings();

const QString appVersion = QStringLiteral("v24.7.0");

const QString buttonStyleTemplate = QStringLiteral(
    "QPushButton{             background-color: %0;             font-weight: bold;             font-size: 1em;             outline: 0;             color: %4;             border-radius: %9;             margin: %13;             padding: %14;             min-width: %15;             min-height: %18;         }         QPushButton:disabled{             background-color: %1;             color: %5;             border-radius: %10;         }         QPushButton:hover{             background-color: %2;             color: %6;             border-radius: %11;         }         QPushButton:focus{             background-color: %3;             color: %7;             border: 1px solid %8;             border-radius: %12;         }         QPushButton:checked{             background-color: #8e9297         }         QToolTip {             background: #2f3136;             color: #ecf2f5;             padding: 2px;             border: 1px solid #202225;         } ");

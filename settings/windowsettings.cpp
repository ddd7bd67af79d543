#include "settings/windowsettings.h"

#include "settings/datafolder.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSettings>

namespace {

Q_LOGGING_CATEGORY(lcSettings, "carrowvane.settings")

constexpr char kX[] = "x";
constexpr char kY[] = "y";
constexpr char kWidth[] = "width";
constexpr char kHeight[] = "height";
constexpr char kFullscreen[] = "fullscreen";
constexpr char kNotifyDisconnects[] = "notifyDisconnects";

// Window settings are a few lines; anything bigger is not ours.
constexpr qint64 kMaxSettingsBytes = 16 * 1024 * 1024;

// QSettings opens, reads and replaces the file by its name: opening a FIFO
// blocks for ever, a device never ends, and a save renames a new file over
// whatever was there. So only a missing file or a regular one (a symlink to
// one included) of a sane size is handed to it, and asked again before each
// save: the file may have been swapped since it was read.
bool fitForSettings(const QString &path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return !info.isSymLink();   // a dangling link would be followed on save
    return info.isFile() && info.size() <= kMaxSettingsBytes;
}

std::optional<int> wholeNumber(const QVariant &value)
{
    bool ok = false;
    const int number = value.toInt(&ok);
    return value.isValid() && ok ? std::optional<int>(number) : std::nullopt;
}

} // namespace

WindowSettings::WindowSettings(QObject *parent)
    : QObject(parent)
    , m_fileName(defaultFileName())
{
    // Saved even when the program ends without unwinding to this object's end.
    if (QCoreApplication::instance())
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, this, &WindowSettings::sync);
    if (!fitForSettings(m_fileName)) {
        reportUnfit();
        return;
    }
    const QSettings file(m_fileName, QSettings::IniFormat);
    for (const char *key : {kX, kY, kWidth, kHeight, kFullscreen, kNotifyDisconnects}) {
        const QVariant value = file.value(QLatin1String(key));
        if (value.isValid())
            m_values.insert(QLatin1String(key), value);
    }
}

WindowSettings::~WindowSettings()
{
    sync();
}

QString WindowSettings::defaultFileName()
{
    return datapaths::inDataFolder(QStringLiteral("tray.ini"));
}

std::optional<QPoint> WindowSettings::position() const
{
    const auto x = wholeNumber(m_values.value(QLatin1String(kX)));
    const auto y = wholeNumber(m_values.value(QLatin1String(kY)));
    if (!x || !y)
        return std::nullopt;
    return QPoint(*x, *y);
}

void WindowSettings::setPosition(const QPoint &position)
{
    set(kX, position.x());
    set(kY, position.y());
}

std::optional<QSize> WindowSettings::size() const
{
    const auto width = wholeNumber(m_values.value(QLatin1String(kWidth)));
    const auto height = wholeNumber(m_values.value(QLatin1String(kHeight)));
    if (!width || !height)
        return std::nullopt;
    return QSize(*width, *height);
}

void WindowSettings::setSize(const QSize &size)
{
    set(kWidth, size.width());
    set(kHeight, size.height());
}

bool WindowSettings::maximized() const
{
    return m_values.value(QLatin1String(kFullscreen)).toBool();
}

void WindowSettings::setMaximized(bool maximized)
{
    set(kFullscreen, maximized);
}

bool WindowSettings::notifyDisconnects() const
{
    return m_values.value(QLatin1String(kNotifyDisconnects), true).toBool();
}

void WindowSettings::setNotifyDisconnects(bool on)
{
    set(kNotifyDisconnects, on);
}

void WindowSettings::set(const char *key, const QVariant &value)
{
    m_values.insert(QLatin1String(key), value);
    m_unsaved.insert(QLatin1String(key), value);
}

bool WindowSettings::sync()
{
    if (m_unsaved.isEmpty())
        return true;
    if (!fitForSettings(m_fileName)) {
        reportUnfit();
        return false;
    }
    QSettings file(m_fileName, QSettings::IniFormat);
    for (auto it = m_unsaved.cbegin(); it != m_unsaved.cend(); ++it)
        file.setValue(it.key(), it.value());
    file.sync();
    if (file.status() != QSettings::NoError) {
        qCWarning(lcSettings, "%s could not be written; window settings are kept for this run only",
                  qPrintable(m_fileName));
        return false;
    }
    m_unsaved.clear();
    return true;
}

void WindowSettings::reportUnfit()
{
    if (m_reported)
        return;
    m_reported = true;
    qCWarning(lcSettings, "%s is not a regular file of at most %lld bytes; window settings are not saved",
              qPrintable(m_fileName), kMaxSettingsBytes);
}

#pragma once
// The console window's place in tray.ini (section [General]): "x", "y",
// "width", "height" and "fullscreen" (maximised); and "notifyDisconnects",
// whether a robot that drops is told in a notification (on unless stored off). Made once the application
// exists and handed to the window parts that keep their place; held in memory
// and written on sync(): after a place settles and when the program ends.
//
// Only a missing file or a regular one (a link to one included) of a sane
// size is read or written: a FIFO, a device or a dangling link is left
// exactly as it is, and the settings then live in memory for this run.

#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantHash>

#include <optional>

class WindowSettings : public QObject
{
    Q_OBJECT
public:
    // Reads tray.ini in the data folder.
    explicit WindowSettings(QObject *parent = nullptr);
    // Writes what is not saved yet.
    ~WindowSettings() override;

    WindowSettings(const WindowSettings &) = delete;
    WindowSettings &operator=(const WindowSettings &) = delete;

    static QString defaultFileName();
    QString fileName() const { return m_fileName; }

    // Both coordinates, when both are stored as whole numbers.
    std::optional<QPoint> position() const;
    void setPosition(const QPoint &position);
    // Both dimensions, when both are stored as whole numbers (possibly empty).
    std::optional<QSize> size() const;
    void setSize(const QSize &size);
    bool maximized() const;
    void setMaximized(bool maximized);
    bool notifyDisconnects() const;
    void setNotifyDisconnects(bool on);

    // Writes the keys changed since the last save, leaving every other line of
    // the file as another program may have left it. False when the file is
    // unfit (the values stay in memory) or cannot be written.
    bool sync();

private:
    void set(const char *key, const QVariant &value);
    void reportUnfit();

    QString m_fileName;
    QVariantHash m_values;
    QVariantHash m_unsaved;
    bool m_reported = false;
};

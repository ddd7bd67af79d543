#pragma once
// What the tray tells at a glance, derived from the console's model: one look
// (nothing signed in, signed in, connecting, attention), a summary for the
// tool tip, and the robots that dropped, told together when they drop close
// together (the network went away) rather than one notification each. No widgets.

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>

class ConsoleModel;
class RobotConnection;
class WorkspaceSession;

class TrayGlance : public QObject
{
    Q_OBJECT
public:
    // Most urgent last: the look is the most urgent that holds.
    enum class Look { SignedOut, SignedIn, Connecting, Attention };
    Q_ENUM(Look)

    // A robot that dropped, as it was when it dropped.
    struct Drop
    {
        QPointer<WorkspaceSession> workspace;
        QString robotId;
        QString robotName;
        QString workspaceName;
        QString lastError;
    };

    // A notification: its title and text are plain text, names made safe to show.
    struct Notification
    {
        QString title;
        QString text;
    };

    // Drops that come less than this apart are told together...
    static constexpr std::chrono::milliseconds kQuietTime{1200};
    // ...but none waits longer than this to be told.
    static constexpr std::chrono::milliseconds kLongestWait{4000};

    explicit TrayGlance(ConsoleModel *model, QObject *parent = nullptr);
    ~TrayGlance() override;

    Look look() const { return m_look; }
    // "Carrowvane" and a line of counts; a line per workspace when more than
    // one is signed in. Names from the cloud as plain text on one line each.
    QString toolTip() const { return m_toolTip; }

    // Whether drops are told (a setting); attention is wanted either way.
    bool notifiesDrops() const { return m_notify; }
    void setNotifiesDrops(bool on);

    // The notification for drops told together (at least one).
    static Notification notification(const QList<Drop> &drops);

signals:
    // The look or the tool tip changed (once per pass of the event loop at most).
    void changed();
    // Robots dropped; `drops` in the order they dropped.
    void dropsToTell(const QList<TrayGlance::Drop> &drops);

private:
    void watch(WorkspaceSession *ws);
    void watchRobots(WorkspaceSession *ws, int first, int count);
    void watch(RobotConnection *robot);
    void robotDropped(RobotConnection *robot, const QString &lastError);
    void tellDrops();
    // Works the look and tool tip out again on the next pass of the event loop.
    void schedule();
    void update();

    ConsoleModel *m_model;
    Look m_look = Look::SignedOut;
    QString m_toolTip;
    bool m_scheduled = false;
    bool m_notify = true;
    QList<Drop> m_drops;
    QTimer m_quiet;
    QTimer m_longest;
};

Q_DECLARE_METATYPE(TrayGlance::Drop)

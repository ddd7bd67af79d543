#pragma once
// The console's records: a workspace in the sidebar, a session (one panel of a
// workspace), and the sign-in data a workspace last used.

#include <QList>
#include <QMap>
#include <QMetaType>
#include <QModelIndex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>
#include <memory>

#include "robotinfo.h"

class QAction;
class QCheckBox;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QTreeWidgetItem;
class QWidget;
class ProcHandler;
class QLoadingButton;
class TreeWidget;
class Workspace;

struct Credentials {
    QString workspace;
    QString identity;
    QString password;
};

// A page (or a widget of one) of a session panel, built the first time
// anything asks for it: most sessions never show most of their pages. Once
// built, or once the session is closed, it is never built again.
template <class T>
class LazyWidget
{
public:
    // The widget, built now if it has not been.
    T *data() const
    {
        if (!m_done && m_build) {
            m_done = true;
            m_build();
        }
        return m_widget.data();
    }
    operator T *() const { return data(); }
    T *operator->() const { return data(); }
    // The widget if it has been built, without building it.
    T *ifBuilt() const { return m_widget.data(); }

    void setBuilder(std::function<void()> build) { m_build = std::move(build); }
    void set(T *widget)
    {
        m_widget = widget;
        m_done = true;
    }
    // Nothing is built any more (the session is closing).
    void close()
    {
        m_done = true;
        m_build = nullptr;
    }

private:
    QPointer<T> m_widget;
    mutable bool m_done = false;
    std::function<void()> m_build;
};

// One panel of a workspace: the sign-in session (robot id "") or one robot.
// Retired sessions are released with deleteLater, so a report that is still
// being delivered never reaches freed memory.
class Session : public QObject
{
    Q_OBJECT
public:
    explicit Session(Workspace *owner);
    ~Session() override;

    // The pages built so far.
    QList<QWidget *> builtPages() const;
    // Builds no more pages and releases the built ones.
    void closePages();

    Workspace *workspace = nullptr;
    QPointer<ProcHandler> runner;
    QPointer<ProcHandler> agent;
    QPointer<QWidget> currentPage;
    QPointer<QWidget> signInPage;
    QPointer<QLineEdit> workspaceEdit;
    QPointer<QLineEdit> identityEdit;
    QPointer<QLineEdit> passwordEdit;
    QPointer<QLoadingButton> signInButton;
    // The log, "no robots" and offline pages are built when first shown or
    // written to; the sign-in page with the session.
    LazyWidget<QWidget> logPage;
    LazyWidget<QPlainTextEdit> logView;
    LazyWidget<QWidget> noRobotsPage;
    LazyWidget<QWidget> offlinePage;
    bool doNotAttach = false;
    bool sendCrashDump = true;
    std::unique_ptr<RobotInfo> robot;
    QPersistentModelIndex robotIndex;
    bool connected = false;
    bool caseSensitive = false;
    bool wordMatch = false;
    // True from a sign-in's start until its runner lists robots, reports
    // failure, or can go no further.
    bool signingIn = false;
};

// One workspace button in the sidebar with its robot tree and sessions.
class Workspace : public QObject
{
    Q_OBJECT
public:
    Workspace();
    ~Workspace() override;

    Session *session(const QString &robotId) const { return sessions.value(robotId, nullptr); }

    QString name = QStringLiteral("Workspace");
    QString selectedRobotId;
    QPointer<QWidget> buttonWidget;
    QPointer<QLabel> badge;
    QPointer<QHBoxLayout> buttonLayout;
    QPointer<TreeWidget> tree;
    QTreeWidgetItem *currentItem = nullptr;
    // Sessions by robot id, ordered by id; the workspace owns them.
    QMap<QString, Session *> sessions;
    QPersistentModelIndex headerIndex;
    QList<QString> robotIds;
    QPointer<QMenu> menu;
    QPointer<QAction> signOutAction;
    QPointer<QAction> removeAction;
    bool agentStarted = false;
    // The credentials entry this workspace stands for: the one it was restored
    // from, or the host it last signed in as. Removing the workspace forgets
    // this entry and no other.
    QString storedName;
    QString id;
    std::unique_ptr<Credentials> credentials;
};

Q_DECLARE_METATYPE(Workspace *)
Q_DECLARE_METATYPE(Session *)

// Registers "Workspace*", "Session*", "RobotInfo*" and "QList<RobotInfo*>" so the
// records can travel through queued signals; safe to call more than once.
void registerConsoleMetaTypes();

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

#include "model/logstore.h"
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
    // Lets the widget go (once the current event is done); the next one to
    // ask builds it again.
    void release()
    {
        if (m_widget)
            m_widget->deleteLater();
        m_widget = nullptr;
        if (m_build)
            m_done = false;
    }

private:
    QPointer<T> m_widget;
    mutable bool m_done = false;
    std::function<void()> m_build;
};

// The page a session shows when it is displayed: one of its pages, named
// without building it, so a page built when shown (and let go when hidden) can
// be current while it does not exist.
class CurrentPage
{
public:
    CurrentPage &operator=(QWidget *page)
    {
        m_page = page;
        m_lazy = nullptr;
        return *this;
    }
    CurrentPage &operator=(const LazyWidget<QWidget> &page)
    {
        m_page = nullptr;
        m_lazy = &page;
        return *this;
    }
    // The page, built now if it has to be.
    QWidget *data() const { return m_lazy ? m_lazy->data() : m_page.data(); }
    operator QWidget *() const { return data(); }

private:
    QPointer<QWidget> m_page;
    const LazyWidget<QWidget> *m_lazy = nullptr;
};

// How a log view was left when it was let go, to be taken up by the next one.
struct LogViewState
{
    bool saved = false;
    int anchor = 0;
    int position = 0;
    bool anchorAtEnd = false;
    bool positionAtEnd = false;
    int verticalScroll = 0;
    int horizontalScroll = 0;
    bool atBottom = false;
    bool cursorPending = false;   // lines came while hidden: the caret is brought into view when shown
    qint64 droppedLength = 0;     // the store's at that time
    quint64 appendedCount = 0;
    quint64 clearCount = 0;
    QString search;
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

    // What the session's runner signs in with: the sign-in page's fields, or
    // for a robot's session (which never shows a sign-in page and so has
    // none) a copy of its own.
    Credentials signInData() const;
    void setSignInData(const Credentials &credentials);
    // False once the session is closing.
    bool hasSignInData() const;

    Workspace *workspace = nullptr;
    QPointer<ProcHandler> runner;
    QPointer<ProcHandler> agent;
    CurrentPage currentPage;
    QPointer<QWidget> signInPage;
    QPointer<QLineEdit> workspaceEdit;
    QPointer<QLineEdit> identityEdit;
    QPointer<QLineEdit> passwordEdit;
    QPointer<QLoadingButton> signInButton;
    // The "no robots" and offline pages are built when first shown; the
    // sign-in page with the session. The log page exists only while shown (or
    // asked for): the lines live in the session's store, and the page is let
    // go when another page takes its place.
    LazyWidget<QWidget> logPage;
    LazyWidget<QPlainTextEdit> logView;
    LogStore log;
    LogViewState logViewState;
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

private:
    Credentials m_signIn;   // a robot's session only
    bool m_closed = false;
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

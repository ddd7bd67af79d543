#pragma once
// The page beside the robot list: the workspace's sign-in form, "no robots",
// a chosen robot's offline page or its log; each page built when first shown.

#include <QFont>
#include <QObject>
#include <QPointer>

class LogPage;
class LogPanel;
class NoRobotsPage;
class OfflinePage;
class QBoxLayout;
class QWidget;
class SignInPage;
class WorkspaceSession;

class PageArea : public QObject
{
    Q_OBJECT
public:
    enum class Page { None, SignIn, NoRobots, Offline, Log };
    Q_ENUM(Page)

    // Pages go into `layout` on `parent`.
    PageArea(const QFont &regular, const QFont &bold, QBoxLayout *layout, QWidget *parent);
    ~PageArea() override;

    // The page a workspace shows now, from its state and its chosen robot.
    static Page pageOf(const WorkspaceSession *ws);
    // Shows that page of `ws` (nothing for null).
    void show(WorkspaceSession *ws);
    Page shownKind() const { return m_kind; }
    QWidget *shownPage() const;

    // The pages built so far (null until first shown).
    SignInPage *signInPage() const;
    OfflinePage *offlinePage() const;
    NoRobotsPage *noRobotsPage() const;
    LogPage *logPage() const;
    LogPanel *logs() const { return m_logs; }

signals:
    // The page on display changed; `hadFocus`: the page that went held the keyboard focus.
    void pageChanged(QWidget *page, bool hadFocus);
    void notFound(const QString &text);

private:
    QWidget *build(Page kind, WorkspaceSession *ws);
    void add(QWidget *page);

    QFont m_regular;
    QFont m_bold;
    QBoxLayout *m_layout;
    QWidget *m_parent;
    Page m_kind = Page::None;
    QPointer<QWidget> m_shown;
    QPointer<SignInPage> m_signIn;
    QPointer<OfflinePage> m_offline;
    QPointer<NoRobotsPage> m_noRobots;
    LogPanel *m_logs;
};

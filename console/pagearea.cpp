#include "console/pagearea.h"

#include "console/logpage.h"
#include "console/pages.h"
#include "model/robotconnection.h"
#include "model/workspacesession.h"

#include <QBoxLayout>

PageArea::PageArea(const QFont &regular, const QFont &bold, QBoxLayout *layout, QWidget *parent)
    : QObject(parent)
    , m_regular(regular)
    , m_bold(bold)
    , m_layout(layout)
    , m_parent(parent)
    , m_logs(new LogPanel(regular, bold, parent))
{
    connect(m_logs, &LogPanel::pageBuilt, this, [this](LogPage *page) {
        add(page);
        connect(page, &LogPage::notFound, this, &PageArea::notFound);
    });
}

PageArea::~PageArea() = default;

PageArea::Page PageArea::pageOf(const WorkspaceSession *ws)
{
    if (!ws)
        return Page::None;
    if (const RobotConnection *robot = ws->selectedRobot())
        // A robot that dropped keeps showing its log: it tells what happened.
        return robot->isOffline() && !robot->hasDropped() ? Page::Offline : Page::Log;
    return ws->isSignedIn() ? Page::NoRobots : Page::SignIn;
}

LogPage *PageArea::logPage() const
{
    return m_logs->page();
}

void PageArea::add(QWidget *page)
{
    // Built inside the window they are shown in: a finished page moved into
    // the styled window has the style of every widget on it worked out again.
    page->hide();
    m_layout->addWidget(page);
}

QWidget *PageArea::build(Page kind, WorkspaceSession *ws)
{
    switch (kind) {
    case Page::None:
        return nullptr;
    case Page::SignIn:
        if (!m_signIn) {
            m_signIn = new SignInPage(m_regular, m_parent);
            add(m_signIn);
        }
        m_signIn->bind(ws);
        return m_signIn;
    case Page::NoRobots:
        if (!m_noRobots) {
            m_noRobots = new NoRobotsPage(m_regular, m_parent);
            add(m_noRobots);
        }
        return m_noRobots;
    case Page::Offline:
        if (!m_offline) {
            m_offline = new OfflinePage(m_regular, m_parent);
            add(m_offline);
        }
        m_offline->bind(ws->selectedRobot());
        return m_offline;
    case Page::Log:
        return m_logs->pageFor(ws->selectedRobot());
    }
    return nullptr;
}

void PageArea::show(WorkspaceSession *ws)
{
    const Page kind = pageOf(ws);
    QWidget *page = build(kind, ws);
    m_kind = kind;
    if (page == m_shown) {
        if (page && page->isHidden())
            page->show();
        return;
    }
    // The window's focus widget, also while the window is inactive or closed:
    // it takes the focus when the window is activated, and a field left with
    // it on a hidden page would blink its caret there.
    QWidget *focus = m_parent->window()->focusWidget();
    const bool hadFocus = m_shown && focus && m_shown->isAncestorOf(focus);
    QWidget *old = m_shown;
    m_shown = page;
    if (page)
        page->show();
    if (old) {
        old->hide();
        // Only the log on display has a page (and a text document).
        if (old == m_logs->page())
            m_logs->release();
    }
    emit pageChanged(page, hadFocus);
}

SignInPage *PageArea::signInPage() const
{
    return m_signIn;
}

OfflinePage *PageArea::offlinePage() const
{
    return m_offline;
}

NoRobotsPage *PageArea::noRobotsPage() const
{
    return m_noRobots;
}

QWidget *PageArea::shownPage() const
{
    return m_shown;
}

#include "console/consolekeyboard.h"

#include "console/connectdialog.h"
#include "console/logpage.h"
#include "console/pagearea.h"
#include "console/pages.h"
#include "console/robottree.h"
#include "console/workspacestrip.h"
#include "model/consolemodel.h"
#include "model/robotconnection.h"
#include "model/workspacesession.h"
#include "console/ui_connectdialog.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

bool showing(const QWidget *widget)
{
    return widget && widget->isVisible();
}

} // namespace

void openContextMenu(QWidget *widget)
{
    if (!widget)
        return;
    const QRect cursor = widget->inputMethodQuery(Qt::ImCursorRectangle).toRect();
    const QPoint at = cursor.isValid() && widget->rect().contains(cursor.center()) ? cursor.center()
                                                                                   : widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Keyboard, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &event);
}

ConsoleKeyboard::ConsoleKeyboard(ConnectDialog *console)
    : QObject(console)
    , m_console(console)
{
    Ui::ConnectDialog *ui = console->form();
    // Frames around the strip and the robots column are no stops of their own.
    ui->scrollArea->setFocusPolicy(Qt::NoFocus);
    ui->scrollArea_2->setFocusPolicy(Qt::NoFocus);
    // The heading only shows the workspace's name; it does nothing when pressed.
    ui->btn_workspace_name->setFocusPolicy(Qt::NoFocus);

    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), console);
    connect(find, &QShortcut::activated, this, &ConsoleKeyboard::focusSearch);
    auto *next = new QShortcut(QKeySequence(Qt::Key_F3), console);
    connect(next, &QShortcut::activated, this, [this] { findAgain(false); });
    auto *previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), console);
    connect(previous, &QShortcut::activated, this, [this] { findAgain(true); });
    // Shift+F10 is the other menu key; the focused widget gets the same
    // request as from the Menu key.
    auto *menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), console);
    connect(menuKey, &QShortcut::activated, this, [] { openContextMenu(QApplication::focusWidget()); });
    scheduleTabOrder();
}

ConsoleKeyboard::~ConsoleKeyboard() = default;

void ConsoleKeyboard::scheduleTabOrder()
{
    if (m_tabOrderPending)
        return;
    m_tabOrderPending = true;
    QTimer::singleShot(0, this, [this] {
        m_tabOrderPending = false;
        applyTabOrder();
    });
}

void ConsoleKeyboard::applyTabOrder()
{
    // Title bar, then the workspace strip top-down, then the robots column,
    // then the page: the order in which the window shows them.
    enum Area { Caption, Strip, Robots, Page };
    struct Stop {
        QWidget *widget;
        int area;
        int place;
        int chain;
    };
    Ui::ConnectDialog *ui = m_console->form();
    std::vector<Stop> stops;
    int chain = 0;
    for (QWidget *w = m_console->nextInFocusChain(); w && w != m_console; w = w->nextInFocusChain()) {
        ++chain;
        if (w->isWindow() || !(w->focusPolicy() & Qt::TabFocus) || w->window() != m_console)
            continue;
        int area = Page;
        int place = 0;
        if (m_console->titleBar() && m_console->titleBar()->isAncestorOf(w)) {
            area = Caption;
        } else if (ui->scrollAreaWidgetContents_2->isAncestorOf(w)) {
            area = Strip;
            // The strip entry holding it: its place in the strip's layout.
            QWidget *entry = w;
            while (entry->parentWidget() && entry->parentWidget() != ui->scrollAreaWidgetContents_2)
                entry = entry->parentWidget();
            place = ui->scroll_v_layout->indexOf(entry);
        } else if (ui->tabBarWidget->isAncestorOf(w)) {
            area = Robots;
        }
        stops.push_back({w, area, place, chain});
    }
    std::stable_sort(stops.begin(), stops.end(), [](const Stop &a, const Stop &b) {
        if (a.area != b.area)
            return a.area < b.area;
        if (a.place != b.place)
            return a.place < b.place;
        return a.chain < b.chain;
    });
    for (size_t i = 1; i < stops.size(); ++i)
        QWidget::setTabOrder(stops[i - 1].widget, stops[i].widget);
}

void ConsoleKeyboard::focusWorkspace(WorkspaceSession *ws)
{
    if (!ws || ws != m_console->model()->current())
        return;
    RobotTree *tree = m_console->shownTree();
    if (ws->hasCredentials() && showing(tree)) {
        tree->setFocus(Qt::OtherFocusReason);
        return;
    }
    focusSignIn(ws);
}

void ConsoleKeyboard::focusSignIn(WorkspaceSession *ws)
{
    if (!ws || ws != m_console->model()->current())
        return;
    SignInPage *page = m_console->pages()->signInPage();
    if (page && m_console->pages()->shownPage() == page && page->workspace() == ws)
        page->workspaceField()->setFocus(Qt::OtherFocusReason);
}

void ConsoleKeyboard::focusLog(RobotConnection *robot)
{
    LogPage *page = m_console->pages()->logPage();
    if (!robot || !page || page->robot() != robot || m_console->pages()->shownPage() != page)
        return;
    if (showing(page->view()))
        page->view()->setFocus(Qt::OtherFocusReason);
}

void ConsoleKeyboard::connectionStarted(RobotConnection *robot, QWidget *focusBefore)
{
    if (!robot || robot->workspace() != m_console->model()->current())
        return;
    RobotTree *tree = m_console->shownTree();
    QWidget *offline = m_console->pages()->offlinePage();
    const bool fromRobot = !focusBefore || (tree && (focusBefore == tree || tree->isAncestorOf(focusBefore)))
                           || (offline && offline->isAncestorOf(focusBefore));
    if (fromRobot)
        focusLog(robot);
}

void ConsoleKeyboard::pageChanged(QWidget *page, bool hadFocus)
{
    scheduleTabOrder();
    if (!hadFocus)
        return;
    // What would be on display with the window shown (it may be closed).
    const auto onDisplay = [this](const QWidget *w) { return w->isVisibleTo(m_console); };
    RobotTree *tree = m_console->shownTree();
    if (tree && onDisplay(m_console->form()->tabBarWidget) && onDisplay(tree)) {
        tree->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (page) {
        for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
            if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && onDisplay(w) && w->isEnabled()) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    // Nothing on display takes it: no field of a hidden page keeps it.
    if (QWidget *focus = m_console->focusWidget())
        focus->clearFocus();
}

QLineEdit *ConsoleKeyboard::searchField() const
{
    LogPage *page = m_console->pages()->logPage();
    return page && m_console->pages()->shownPage() == page ? page->searchField() : nullptr;
}

void ConsoleKeyboard::focusSearch()
{
    QLineEdit *field = searchField();
    if (!showing(field))
        return;
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
}

void ConsoleKeyboard::findAgain(bool backward)
{
    QLineEdit *field = searchField();
    if (!showing(field))
        return;
    if (field->text().isEmpty()) {
        focusSearch();
        return;
    }
    m_console->pages()->logPage()->find(backward);
}

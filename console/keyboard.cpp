// What a screen reader and a keyboard user get: accessible names beside the
// looks, the search and menu keys, a tab order in the order the window shows
// things, and the focus moved along with what the user just did.

#include "connectdialog.h"
#include "ui_connectdialog.h"

#include "plaintext.h"
#include "treewidgets.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

QAbstractButton *workspaceButton(const Workspace *ws)
{
    if (!ws || !ws->buttonLayout || ws->buttonLayout->count() < 2)
        return nullptr;
    return qobject_cast<QAbstractButton *>(ws->buttonLayout->itemAt(1)->widget());
}

// The keyboard's context-menu request (Menu key, Shift+F10) for a widget, as
// the mouse's right click would make it: at the widget's current item or cursor.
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

bool showing(const QWidget *widget)
{
    return widget && widget->isVisible();
}

} // namespace

void ConnectDialog::setupKeyboard()
{
    // Frames around the strip and the robots column are no stops of their own.
    ui->scrollArea->setFocusPolicy(Qt::NoFocus);
    ui->scrollArea_2->setFocusPolicy(Qt::NoFocus);
    // The heading only shows the workspace's name; it does nothing when pressed.
    ui->btn_workspace_name->setFocusPolicy(Qt::NoFocus);

    auto *find = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_F), this);
    connect(find, &QShortcut::activated, this, &ConnectDialog::focusSearch);
    auto *next = new QShortcut(QKeySequence(Qt::Key_F3), this);
    connect(next, &QShortcut::activated, this, [this] { findAgain(false); });
    auto *previous = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), this);
    connect(previous, &QShortcut::activated, this, [this] { findAgain(true); });
    // Shift+F10 is the other menu key; the focused widget gets the same
    // request as from the Menu key.
    auto *menuKey = new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this);
    connect(menuKey, &QShortcut::activated, this, [] { openContextMenu(QApplication::focusWidget()); });

    scheduleTabOrder();
}

void ConnectDialog::scheduleTabOrder()
{
    if (tabOrderPending)
        return;
    tabOrderPending = true;
    QTimer::singleShot(0, this, [this] {
        tabOrderPending = false;
        applyTabOrder();
    });
}

void ConnectDialog::applyTabOrder()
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
    std::vector<Stop> stops;
    int chain = 0;
    for (QWidget *w = nextInFocusChain(); w && w != this; w = w->nextInFocusChain()) {
        ++chain;
        if (w->isWindow() || !(w->focusPolicy() & Qt::TabFocus) || w->window() != this)
            continue;
        int area = Page;
        int place = 0;
        if (titlebar && titlebar->isAncestorOf(w)) {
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

void ConnectDialog::describeWorkspace(Workspace *ws)
{
    QAbstractButton *button = workspaceButton(ws);
    if (!button)
        return;
    // The button shows two letters; a screen reader says the whole name, as
    // plain text, and the unread count its badge shows.
    button->setAccessibleName(oneLineName(ws->name));
    const bool unread = ws->badge && !ws->badge->isHidden() && !ws->badge->text().isEmpty();
    // (Never empty: a reader would read the tool tip, the name again, instead.)
    button->setAccessibleDescription(unread ? QStringLiteral("%1 new messages").arg(ws->badge->text())
                                            : QStringLiteral("No new messages"));
}

QLineEdit *ConnectDialog::searchFieldOf(Session *s) const
{
    QWidget *page = s ? s->logPage.ifBuilt() : nullptr;
    return page ? page->findChild<QLineEdit *>(QStringLiteral("search_field")) : nullptr;
}

void ConnectDialog::focusSearch()
{
    Session *s = currentSession();
    QLineEdit *field = searchFieldOf(s);
    if (!showing(field))
        return;
    field->setFocus(Qt::ShortcutFocusReason);
    field->selectAll();
}

void ConnectDialog::findAgain(bool backward)
{
    Session *s = currentSession();
    QLineEdit *field = searchFieldOf(s);
    if (!showing(field))
        return;
    if (field->text().isEmpty()) {
        focusSearch();
        return;
    }
    findInLog(s, field, backward);
}

void ConnectDialog::focusWorkspace(Workspace *ws)
{
    if (!ws || ws != currentWorkspace)
        return;
    if (ws->credentials && showing(ws->tree)) {
        ws->tree->setFocus(Qt::OtherFocusReason);
        return;
    }
    focusSignIn(ws);
}

void ConnectDialog::focusSignIn(Workspace *ws)
{
    if (!ws || ws != currentWorkspace)
        return;
    Session *s = ws->session(QString());
    if (s && s->workspaceEdit && s->currentPage == s->signInPage)
        s->workspaceEdit->setFocus(Qt::OtherFocusReason);
}

void ConnectDialog::focusLog(Session *s)
{
    if (!s || !s->workspace || s->workspace != currentWorkspace)
        return;
    QPlainTextEdit *view = s->logView.ifBuilt();
    if (showing(view))
        view->setFocus(Qt::OtherFocusReason);
}

// The console for a screen reader and a keyboard user: the name every
// control is announced by, decorations kept silent and out of the tab chain,
// captions tied to their fields, outside names as plain text, the search and
// menu keys, the tab order, and where the focus lands after an action.

#include <QAccessible>
#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollArea>
#include <QSignalSpy>
#include <QToolButton>
#include <QtTest>

#include <algorithm>
#include <memory>

#include "consolefixture.h"
#include "widgets/plaintext.h"
#include "widgets/grip.h"
#include "widgets/titlebar.h"

namespace {

QString accessibleName(QObject *o)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(o);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
}

QString accessibleDescription(QObject *o)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(o);
    return iface ? iface->text(QAccessible::Description) : QStringLiteral("<none>");
}

QAccessible::Role accessibleRole(QObject *o)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(o);
    return iface ? iface->role() : QAccessible::NoRole;
}

// The visible stops of the window's tab chain, from `first` on.
QList<QWidget *> tabChain(QWidget *window, QWidget *first)
{
    QList<QWidget *> stops;
    QWidget *w = first;
    do {
        if (w != window && (w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled())
            stops << w;
        w = w->nextInFocusChain();
    } while (w && w != first);
    return stops;
}

// The stand-ins' cloud with one workspace of this name and these robots.
bool writeCloud(const QString &workspaceName, const QList<simcloud::Robot> &robots)
{
    QJsonArray list;
    for (const simcloud::Robot &r : robots)
        list.append(QJsonObject{{"id", r.id}, {"name", r.name}});
    const QJsonObject cloud{
        {"domain", "carrowvane.cloud"},
        {"accounts", QJsonArray{QJsonObject{{"identity", simcloud::kIdentity},
                                            {"password", simcloud::kPassword},
                                            {"workspaces", QJsonArray{simcloud::kHost}}}}},
        {"workspaces",
         QJsonArray{QJsonObject{{"host", simcloud::kHost}, {"name", workspaceName}, {"robots", list}}}}};
    const QString path = QDir::homePath() + QStringLiteral("/sim-cloud.json");
    qputenv("CARROWVANE_SIM_CLOUD", QFile::encodeName(path));
    return cvtest::writeFile(path, QJsonDocument(cloud).toJson());
}

// Runs lines through a robot's runner as one read of its output.
void feed(RobotConnection *robot, const QStringList &messages)
{
    QByteArray bytes;
    for (const QString &msg : messages) {
        const QJsonObject line{{"msg", msg}, {"level", "info"}, {"time", "12:00:01"}};
        bytes += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    }
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    robot->runner()->readFromForTesting(&source);
}

// A console with the workspace signed in to the stand-ins' cloud (robots r1
// and r2), r1 connected with an empty log, shown and active.
struct Board
{
    ct::Console c;
    WorkspaceSession *acme = nullptr;
    RobotTree *tree = nullptr;
    bool ready = false;

    explicit Board(const QString &workspaceName = QStringLiteral("Acme"),
                   const QString &robotName = QStringLiteral("Invoice Bot"))
    {
        if (!writeCloud(workspaceName, {{"r1", robotName}, {"r2", "Order Sync"}}))
            return;
        acme = c.current();
        tree = c.tree(acme);
        ready = ct::signIn(c, acme) && ct::choose(tree, QStringLiteral("r1"), QStringLiteral("Connect"))
             && ct::waitConnected(acme, QStringLiteral("r1"));
        if (ready)
            acme->clearRobotLog(QStringLiteral("r1"));
        c.window.activateWindow();
    }
    WorkspaceButton *button(WorkspaceSession *ws) const { return c.window.strip()->buttonOf(ws); }
    // Shows r1's log page with these lines in it.
    LogPage *showLog(const QStringList &lines)
    {
        c.model.setCurrent(acme);
        acme->selectRobot(QStringLiteral("r1"));
        if (!lines.isEmpty())
            feed(acme->robot(QStringLiteral("r1")), lines);
        LogPage *page = c.logPage();
        if (!page || c.shownPage() != page)
            return nullptr;
        page->flush();
        return page->view()->lineCount() >= lines.size() ? page : nullptr;
    }
    // Shows r2's offline page.
    OfflinePage *showOffline()
    {
        c.model.setCurrent(acme);
        acme->selectRobot(QStringLiteral("r2"));
        return c.shownKind() == PageArea::Page::Offline ? c.window.pages()->offlinePage() : nullptr;
    }
};

} // namespace

class TestConsoleA11y : public QObject
{
    Q_OBJECT

private slots:
    void init()
    {
        simcloud::quiet();
        ct::resetHome();
    }

    void cleanup() { ct::closeAllDialogs(); }

    void namesAndRoles_data()
    {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("role");
        QTest::newRow("minimise") << "minimize" << "Minimize" << int(QAccessible::Button);
        QTest::newRow("maximise") << "maximize" << "Maximize" << int(QAccessible::Button);
        QTest::newRow("close") << "close" << "Close" << int(QAccessible::Button);
        QTest::newRow("add workspace") << "add" << "Add Workspace" << int(QAccessible::Button);
        QTest::newRow("workspace button") << "workspace" << "Acme" << int(QAccessible::Button);
        QTest::newRow("workspace field") << "workspaceEdit" << "Workspace" << int(QAccessible::EditableText);
        QTest::newRow("username field") << "identityEdit" << "Username" << int(QAccessible::EditableText);
        QTest::newRow("password field") << "passwordEdit" << "Password" << int(QAccessible::EditableText);
        QTest::newRow("sign in") << "signIn" << "Sign In" << int(QAccessible::Button);
        QTest::newRow("robot tree") << "tree" << "Robots" << int(QAccessible::Tree);
        QTest::newRow("search field") << "search" << "Search" << int(QAccessible::EditableText);
        QTest::newRow("word match") << "Word match" << "Word match" << int(QAccessible::CheckBox);
        QTest::newRow("case sensitive") << "Case sensitive" << "Case sensitive" << int(QAccessible::CheckBox);
        QTest::newRow("clear logs") << "Clear Logs" << "Clear Logs" << int(QAccessible::Button);
        QTest::newRow("log view") << "log" << "Invoice Bot" << int(QAccessible::EditableText);
        QTest::newRow("offline connect") << "connect" << "Connect" << int(QAccessible::Button);
    }

    void namesAndRoles()
    {
        QFETCH(QString, control);
        QFETCH(QString, name);
        QFETCH(int, role);
        Board b;
        QVERIFY(b.ready);
        auto *titlebar = qobject_cast<Titlebar *>(b.c.window.titleBar());
        QVERIFY(titlebar);
        QWidget *w = nullptr;
        if (control == QLatin1String("minimize")) {
            w = titlebar->minimizeButton();
        } else if (control == QLatin1String("maximize")) {
            w = titlebar->maximizeButton();
        } else if (control == QLatin1String("close")) {
            w = titlebar->closeButton();
        } else if (control == QLatin1String("add")) {
            w = b.c.window.strip()->addButton();
        } else if (control == QLatin1String("workspace")) {
            w = b.button(b.acme);
        } else if (control.endsWith(QLatin1String("Edit")) || control == QLatin1String("signIn")) {
            // The form of a workspace not signed in.
            b.c.model.addWorkspace();
            SignInPage *page = b.c.signInPage();
            QVERIFY(page && b.c.shownPage() == page);
            const QMap<QString, QWidget *> fields{{"workspaceEdit", page->workspaceField()},
                                                  {"identityEdit", page->identityField()},
                                                  {"passwordEdit", page->passwordField()},
                                                  {"signIn", page->signInButton()}};
            w = fields.value(control);
        } else if (control == QLatin1String("tree")) {
            w = b.tree;
        } else if (control == QLatin1String("connect")) {
            OfflinePage *page = b.showOffline();
            QVERIFY(page);
            w = page->connectButton();
        } else {
            LogPage *page = b.showLog({QStringLiteral("started")});
            QVERIFY(page);
            const QMap<QString, QWidget *> parts{{"search", page->searchField()},
                                                 {"Word match", page->wordMatchButton()},
                                                 {"Case sensitive", page->caseSensitiveButton()},
                                                 {"Clear Logs", page->clearButton()},
                                                 {"log", page->view()}};
            w = parts.value(control);
        }
        QVERIFY2(w, qPrintable(control));
        QCOMPARE(accessibleName(w), name);
        QCOMPARE(int(accessibleRole(w)), role);
        // Every one of them can be reached with Tab.
        QVERIFY(w->focusPolicy() & Qt::TabFocus);
    }

    void signInNameStaysWhileSigningIn()
    {
        QVERIFY(simcloud::write(simcloud::defaultRobots()));
        ct::Console c;
        ct::fillForm(c, simcloud::kHost, simcloud::kIdentity, simcloud::kPassword);
        c.signInPage()->signInButton()->click();
        QVERIFY(ct::isSpinning(c.signInPage()));
        QVERIFY(c.signInPage()->signInButton()->text().isEmpty());
        QCOMPARE(accessibleName(c.signInPage()->signInButton()), QStringLiteral("Sign In"));
        QTRY_VERIFY_WITH_TIMEOUT(c.current()->isSignedIn(), 30000);
    }

    void captionsAreBuddies()
    {
        ct::Console c;
        SignInPage *page = c.signInPage();
        const QMap<QString, QLineEdit *> fields{{QStringLiteral("Workspace"), page->workspaceField()},
                                                {QStringLiteral("Username"), page->identityField()},
                                                {QStringLiteral("Password"), page->passwordField()}};
        int found = 0;
        for (QLabel *label : page->findChildren<QLabel *>()) {
            if (!fields.contains(label->text()))
                continue;
            ++found;
            QCOMPARE(label->buddy(), fields.value(label->text()));
            // The reader is told the caption labels the field.
            QAccessibleInterface *field = QAccessible::queryAccessibleInterface(label->buddy());
            const auto labelledBy = field->relations(QAccessible::Label);
            QVERIFY(std::any_of(labelledBy.begin(), labelledBy.end(), [&](const auto &relation) {
                return relation.first->object() == label;
            }));
        }
        QCOMPARE(found, 3);
    }

    void decorationsAreSilentAndSkipped()
    {
        Board b;
        QVERIFY(b.ready);
        LogPage *page = b.showLog({});
        QVERIFY(page);
        QList<QWidget *> decorations;
        for (Grip *grip : b.c.window.findChildren<Grip *>())
            decorations << grip;
        QCOMPARE(decorations.size(), 8);
        const auto icons = page->searchField()->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly);
        QVERIFY(!icons.isEmpty());
        for (QToolButton *icon : icons)
            decorations << icon;
        for (QWidget *w : std::as_const(decorations)) {
            QVERIFY2(w->focusPolicy() == Qt::NoFocus, w->metaObject()->className());
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
            QVERIFY(iface);
            QVERIFY(iface->state().invisible);
            QVERIFY(iface->text(QAccessible::Name).isEmpty());
            QVERIFY(iface->actionInterface() == nullptr || iface->actionInterface()->actionNames().isEmpty());
        }
        // Frames of the strip and the robot list are no stops either.
        for (QScrollArea *area : b.c.window.findChildren<QScrollArea *>())
            QCOMPARE(area->focusPolicy(), Qt::NoFocus);
    }

    void outsideNamesArePlainText_data()
    {
        QTest::addColumn<QString>("workspace");
        QTest::addColumn<QString>("robot");
        QTest::newRow("markup") << "<b>Evil</b> &amp; Co" << "<img src=x>Bot";
        QTest::newRow("mnemonic") << "&Sales && Ops" << "R&D bot";
        QTest::newRow("newline and tab") << "Line\none\tTab" << "two\nlines";
        QTest::newRow("long") << QString(300, QLatin1Char('W')) << QString(300, QLatin1Char('R'));
    }

    void outsideNamesArePlainText()
    {
        QFETCH(QString, workspace);
        QFETCH(QString, robot);
        Board b(workspace, robot);
        QVERIFY(b.ready);
        QCOMPARE(b.acme->name(), workspace);
        // Read as the text itself, on one line as the screen shows it.
        QCOMPARE(accessibleName(b.button(b.acme)), oneLineName(workspace));
        LogPage *page = b.showLog({});
        QVERIFY(page);
        QCOMPARE(accessibleName(page->view()), oneLineName(robot));
    }

    void unreadCountIsToldWithTheButton()
    {
        Board b;
        QVERIFY(b.ready);
        QVERIFY(ct::choose(b.tree, QStringLiteral("r2"), QStringLiteral("Connect")));
        QVERIFY(ct::waitConnected(b.acme, QStringLiteral("r2")));
        b.acme->selectRobot(QStringLiteral("r1"));
        WorkspaceSession *other = b.c.model.addWorkspace();
        QCOMPARE(b.c.current(), other);
        QCoreApplication::processEvents();
        QCOMPARE(accessibleDescription(b.button(b.acme)), QStringLiteral("No new messages"));
        feed(b.acme->robot(QStringLiteral("r2")), {"line", "line", "line"});
        QCOMPARE(accessibleName(b.button(b.acme)), QStringLiteral("Acme"));
        QTRY_COMPARE(accessibleDescription(b.button(b.acme)), QStringLiteral("3 new messages"));
        QTest::mouseClick(b.button(b.acme), Qt::LeftButton, Qt::NoModifier, WorkspaceButton::circleRect().center());
        QCOMPARE(b.c.current(), b.acme);
        QTRY_COMPARE(accessibleDescription(b.button(b.acme)), QStringLiteral("No new messages"));
    }

    void searchKeys()
    {
        Board b;
        QVERIFY(b.ready);
        QVERIFY(QTest::qWaitForWindowActive(&b.c.window));
        LogPage *page = b.showLog({QStringLiteral("alpha one"), QStringLiteral("beta"), QStringLiteral("alpha two"),
                                   QStringLiteral("alpha three")});
        QVERIFY(page);
        LogView *view = page->view();
        QLineEdit *search = page->searchField();
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());

        // Ctrl+F takes the focus to the search, its text selected for typing over.
        search->setText(QStringLiteral("old"));
        QTest::keyClick(&b.c.window, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(search->hasFocus());
        QCOMPARE(search->selectedText(), QStringLiteral("old"));
        QTest::keyClicks(search, QStringLiteral("alpha"));
        QCOMPARE(search->text(), QStringLiteral("alpha"));

        view->moveCaret(view->start());
        auto matchLine = [view] { return view->lineText(view->caretRow()); };
        QTest::keyClick(search, Qt::Key_F3);
        QCOMPARE(matchLine(), QStringLiteral("12:00:01 INFO alpha one"));
        QTest::keyClick(search, Qt::Key_Return);
        QCOMPARE(matchLine(), QStringLiteral("12:00:01 INFO alpha two"));
        QTest::keyClick(search, Qt::Key_F3);
        QCOMPARE(matchLine(), QStringLiteral("12:00:01 INFO alpha three"));
        QTest::keyClick(search, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(matchLine(), QStringLiteral("12:00:01 INFO alpha two"));
        QTest::keyClick(search, Qt::Key_Return, Qt::ShiftModifier);
        QCOMPARE(matchLine(), QStringLiteral("12:00:01 INFO alpha one"));
        // Going back from the first match wraps to the last.
        QTest::keyClick(search, Qt::Key_F3, Qt::ShiftModifier);
        QCOMPARE(matchLine(), QStringLiteral("12:00:01 INFO alpha three"));
        QCOMPARE(view->selectedText(), QStringLiteral("alpha"));
        // F3 works from the log itself too.
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_F3);
        QCOMPARE(matchLine(), QStringLiteral("12:00:01 INFO alpha one"));
        QVERIFY(ct::openDialogs().isEmpty());
    }

    void shiftF10OpensTheFocusedWidgetsMenu()
    {
        Board b;
        QVERIFY(b.ready);
        QVERIFY(QTest::qWaitForWindowActive(&b.c.window));
        WorkspaceButton *button = b.button(b.acme);
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        QSignalSpy requested(button, &QWidget::customContextMenuRequested);
        QTest::keyClick(&b.c.window, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(requested.count(), 1);
        QMenu *menu = b.c.window.strip()->menu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->actions().constFirst()->text(), QStringLiteral("Sign Out"));
        QVERIFY(menu->actions().constFirst()->isEnabled());
        menu->hide();
    }

    void focusAfterActions()
    {
        Board b;
        QVERIFY(b.ready);
        QVERIFY(QTest::qWaitForWindowActive(&b.c.window));
        QAbstractButton *add = b.c.window.strip()->addButton();
        auto fieldOf = [&b](WorkspaceSession *ws) -> QLineEdit * {
            SignInPage *page = b.c.signInPage();
            return page && page->workspace() == ws && b.c.shownPage() == page ? page->workspaceField() : nullptr;
        };
        auto focused = [](QWidget *w) { return w && w->hasFocus(); };

        // "+" by keyboard: the new workspace's first field.
        add->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(add->hasFocus());
        QTest::keyClick(add, Qt::Key_Space);
        WorkspaceSession *fresh = b.c.current();
        QVERIFY(fresh != b.acme);
        QTRY_VERIFY(focused(fieldOf(fresh)));

        // "+" by mouse: the same.
        QTest::mouseClick(add, Qt::LeftButton);
        WorkspaceSession *third = b.c.current();
        QVERIFY(third != fresh);
        QTRY_VERIFY(focused(fieldOf(third)));

        // Switching to a signed-in workspace: its robot list, on its chosen robot.
        b.acme->selectRobot(QStringLiteral("r2"));
        QTest::mouseClick(b.button(b.acme), Qt::LeftButton, Qt::NoModifier, WorkspaceButton::circleRect().center());
        QCOMPARE(b.c.current(), b.acme);
        QTRY_VERIFY(b.tree->hasFocus());
        QCOMPARE(b.tree->currentIndex(), ct::rowIndex(b.tree, QStringLiteral("r2")));

        // Switching by keyboard to one not signed in: its form.
        WorkspaceButton *freshButton = b.button(fresh);
        freshButton->setFocus(Qt::TabFocusReason);
        QTest::keyClick(freshButton, Qt::Key_Space);
        QCOMPARE(b.c.current(), fresh);
        QTRY_VERIFY(focused(fieldOf(fresh)));

        // Connect from the offline page: the robot's log.
        OfflinePage *offline = b.showOffline();
        QVERIFY(offline);
        QAbstractButton *connect = offline->connectButton();
        connect->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(connect->hasFocus());
        QTest::keyClick(connect, Qt::Key_Space);
        QVERIFY(!b.acme->robot(QStringLiteral("r2"))->isOffline());
        QCOMPARE(b.c.shownKind(), PageArea::Page::Log);
        QVERIFY(b.c.logPage());
        QTRY_VERIFY(b.c.logPage()->view()->hasFocus());

        // Signing out from the workspace's menu: its form.
        QMenu *menu = nullptr;
        b.c.window.strip()->openMenu(b.acme, b.button(b.acme)->mapToGlobal(QPoint(4, 4)));
        menu = b.c.window.strip()->menu();
        QAction *signOut = ct::entry(menu, QStringLiteral("Sign Out"));
        QVERIFY(signOut && signOut->isEnabled());
        menu->close();
        signOut->trigger();
        QCOMPARE(b.c.current(), b.acme);
        QVERIFY(!b.acme->isSignedIn());
        QTRY_VERIFY(focused(fieldOf(b.acme)));

        // Removing one: the workspace shown instead.
        b.c.window.strip()->openMenu(third, b.button(third)->mapToGlobal(QPoint(4, 4)));
        QAction *remove = ct::entry(b.c.window.strip()->menu(), QStringLiteral("Remove"));
        QVERIFY(remove && remove->isEnabled());
        b.c.window.strip()->menu()->close();
        remove->trigger();
        QVERIFY(ct::pressButton(QStringLiteral("Yes")));
        WorkspaceSession *shown = b.c.current();
        QVERIFY(shown && shown != third);
        QTRY_VERIFY(focused(fieldOf(shown)));
    }

    void pageGoingAwayHandsTheFocusOn()
    {
        QVERIFY(simcloud::write(simcloud::defaultRobots()));
        ct::Console c;
        QVERIFY(QTest::qWaitForWindowActive(&c.window));
        SignInPage *page = c.signInPage();
        // The window opens in the Workspace field.
        QTRY_VERIFY(page->workspaceField()->hasFocus());
        ct::fillForm(c, simcloud::kHost, simcloud::kIdentity, simcloud::kPassword);
        page->passwordField()->setFocus();
        QTRY_VERIFY(page->passwordField()->hasFocus());
        QTest::keyClick(page->passwordField(), Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(c.current()->isSignedIn(), 30000);
        // Signed in, the form is gone: the robot list has the focus.
        QVERIFY(c.window.shownTree());
        QTRY_VERIFY(c.window.shownTree()->hasFocus());
    }

    void tabOrderFollowsTheWindow()
    {
        Board b;
        QVERIFY(b.ready);
        WorkspaceSession *later = b.c.model.addWorkspace(-1);
        // A workspace put in first place is first in the strip, and in the tab order.
        WorkspaceSession *first = b.c.model.addWorkspace(0);
        QVERIFY(QTest::qWaitForWindowActive(&b.c.window));
        LogPage *page = b.showLog({QStringLiteral("line")});
        QVERIFY(page);
        auto *titlebar = qobject_cast<Titlebar *>(b.c.window.titleBar());
        const QList<QWidget *> expected{
            titlebar->minimizeButton(),
            titlebar->maximizeButton(),
            titlebar->closeButton(),
            b.c.window.strip()->addButton(),
            b.button(first),
            b.button(b.acme),
            b.button(later),
            b.tree,
            page->searchField(),
            page->wordMatchButton(),
            page->caseSensitiveButton(),
            page->clearButton(),
            page->view(),
        };
        // The order is set once the window has settled.
        QTRY_COMPARE(tabChain(&b.c.window, titlebar->minimizeButton()), expected);
    }

    void dialogsCarryTheirText()
    {
        ct::Console c;
        QDialog *notice =
            c.window.showNotice(NoticeKind::Error, QStringLiteral("Not Found"), QStringLiteral("Cannot find \"<b>x</b>\"."));
        QVERIFY(notice);
        QCOMPARE(accessibleName(notice), QStringLiteral("Not Found"));
        QCOMPARE(accessibleDescription(notice), QStringLiteral("Cannot find \"<b>x</b>\"."));
        QCOMPARE(int(accessibleRole(notice)), int(QAccessible::Dialog));
        c.window.askQuestion(NoticeKind::Warning, QStringLiteral("Remove Workspace"),
                             QStringLiteral("Do you want to continue?"), [](bool) {});
        QDialog *question = nullptr;
        for (QDialog *d : ct::openDialogs()) {
            if (d != notice)
                question = d;
        }
        QVERIFY(question);
        QCOMPARE(accessibleName(question), QStringLiteral("Remove Workspace"));
        QCOMPARE(accessibleDescription(question), QStringLiteral("Do you want to continue?"));
        // Its buttons are named by their texts.
        const auto buttons = question->findChildren<QAbstractButton *>();
        QVERIFY(!buttons.isEmpty());
        for (QAbstractButton *button : buttons)
            QCOMPARE(accessibleName(button), button->text());
    }
};

QTEST_MAIN(TestConsoleA11y)
#include "tst_console_a11y.moc"

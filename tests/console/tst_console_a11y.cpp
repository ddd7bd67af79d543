// The console for a screen reader and a keyboard user: the name every
// control is announced by, decorations kept silent and out of the tab chain,
// captions tied to their fields, outside names as plain text, the search and
// menu keys, the tab order, and where the focus lands after an action.

#include <QAccessible>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

#include "decoration.h"
#include "plaintext.h"
#include "qgrip.h"
#include "titlebar.h"
#include "workspacefixture.h"

namespace {

QString accessibleName(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Name) : QStringLiteral("<none>");
}

QString accessibleDescription(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->text(QAccessible::Description) : QStringLiteral("<none>");
}

QAccessible::Role accessibleRole(QWidget *w)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return iface ? iface->role() : QAccessible::NoRole;
}

QAbstractButton *workspaceButton(Workspace *ws)
{
    return ws->buttonWidget->findChild<QAbstractButton *>(QStringLiteral("workspace_button"));
}

QAbstractButton *byToolTip(QWidget *parent, const QString &tip)
{
    for (QAbstractButton *b : parent->findChildren<QAbstractButton *>()) {
        if (b->toolTip() == tip)
            return b;
    }
    return nullptr;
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

} // namespace

class TestConsoleA11y : public QObject
{
    Q_OBJECT

    // A console with Acme signed in (robots without child processes: the
    // list comes straight to the console) and shown, active.
    struct Board
    {
        ConnectDialog dlg;
        Workspace *acme = nullptr;
        std::vector<std::unique_ptr<RobotInfo>> records;

        explicit Board(const QString &workspaceName = QStringLiteral("Acme"),
                       const QString &robotName = QStringLiteral("Invoice Bot"))
        {
            acme = dlg.currentWs();
            wt::fill(wt::signInSession(acme), wt::kAcme);
            acme->credentials = std::make_unique<Credentials>(Credentials{wt::kAcme, wt::kIdentity, wt::kPassword});
            acme->name = workspaceName;
            records.push_back(std::make_unique<RobotInfo>(RobotInfo{QStringLiteral("r1"), robotName}));
            records.push_back(std::make_unique<RobotInfo>(RobotInfo{QStringLiteral("r2"), QStringLiteral("Order Sync")}));
            ConsoleTestAccess::robotsListed(dlg, wt::signInSession(acme), {records[0].get(), records[1].get()});
            dlg.activateWindow();
        }
        QTreeWidgetItem *item(const QString &id)
        {
            QTreeWidgetItem *header = acme->tree->topLevelItem(0);
            for (int i = 0; i < header->childCount(); ++i) {
                if (header->child(i)->data(0, Qt::UserRole).toString() == id)
                    return header->child(i);
            }
            return nullptr;
        }
        // Shows r1's log page, as a connected robot's, with these lines.
        Session *showLog(const QStringList &lines)
        {
            acme->tree->setCurrentItem(item(QStringLiteral("r1")));
            Session *s = acme->session(QStringLiteral("r1"));
            s->currentPage = s->logPage;
            acme->tree->setCurrentItem(item(QStringLiteral("r2")));
            acme->tree->setCurrentItem(item(QStringLiteral("r1")));
            for (const QString &line : lines)
                ConsoleTestAccess::receivedLog(dlg, s, line);
            QCoreApplication::processEvents();
            return s;
        }
        QLineEdit *search(Session *s) { return s->logPage->findChild<QLineEdit *>(QStringLiteral("search_field")); }
    };

private slots:
    void initTestCase()
    {
        wt::demoStandIns();
        wt::resetHome();
        ConsoleTestAccess::setArguments(QStringList{QStringLiteral("carrowvane-tray")});
    }

    void cleanup() { wt::closeAllDialogs(); }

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
        Session *signIn = wt::signInSession(b.acme);
        Session *robot = b.showLog({QStringLiteral("12:00:01 INFO started")});
        auto *titlebar = b.dlg.findChild<Titlebar *>();
        QVERIFY(titlebar);
        const QMap<QString, QWidget *> controls{
            {QStringLiteral("minimize"), titlebar->minimizeButton()},
            {QStringLiteral("maximize"), titlebar->maximizeButton()},
            {QStringLiteral("close"), titlebar->closeButton()},
            {QStringLiteral("add"), b.dlg.findChild<QWidget *>(QStringLiteral("add_workspace"))},
            {QStringLiteral("workspace"), workspaceButton(b.acme)},
            {QStringLiteral("workspaceEdit"), signIn->workspaceEdit},
            {QStringLiteral("identityEdit"), signIn->identityEdit},
            {QStringLiteral("passwordEdit"), signIn->passwordEdit},
            {QStringLiteral("signIn"), signIn->signInButton},
            {QStringLiteral("tree"), b.acme->tree},
            {QStringLiteral("search"), b.search(robot)},
            {QStringLiteral("Word match"), byToolTip(robot->logPage, QStringLiteral("Word match"))},
            {QStringLiteral("Case sensitive"), byToolTip(robot->logPage, QStringLiteral("Case sensitive"))},
            {QStringLiteral("Clear Logs"), byToolTip(robot->logPage, QStringLiteral("Clear Logs"))},
            {QStringLiteral("log"), robot->logView},
        };
        QWidget *w = controls.value(control);
        if (control == QLatin1String("connect")) {
            b.acme->tree->setCurrentItem(b.item(QStringLiteral("r2")));
            Session *offline = b.acme->session(QStringLiteral("r2"));
            QVERIFY(offline);
            for (QAbstractButton *button : offline->offlinePage->findChildren<QAbstractButton *>()) {
                if (button->text() == QLatin1String("Connect"))
                    w = button;
            }
        }
        QVERIFY2(w, qPrintable(control));
        QCOMPARE(accessibleName(w), name);
        QCOMPARE(int(accessibleRole(w)), role);
        // Every one of them can be reached with Tab.
        QVERIFY(w->focusPolicy() & Qt::TabFocus);
    }

    void signInNameStaysWhileSigningIn()
    {
        Board b;
        QLoadingButton *button = wt::signInSession(b.acme)->signInButton;
        button->setText(QString());   // as while a sign-in runs
        QCOMPARE(accessibleName(button), QStringLiteral("Sign In"));
    }

    void captionsAreBuddies()
    {
        ConnectDialog dlg;
        Session *s = wt::signInSession(dlg.currentWs());
        const QMap<QString, QLineEdit *> fields{{QStringLiteral("Workspace"), s->workspaceEdit},
                                                {QStringLiteral("Username"), s->identityEdit},
                                                {QStringLiteral("Password"), s->passwordEdit}};
        int found = 0;
        for (QLabel *label : s->signInPage->findChildren<QLabel *>()) {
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
        Session *robot = b.showLog({});
        QList<QWidget *> decorations;
        for (QGrip *grip : b.dlg.findChildren<QGrip *>())
            decorations << grip;
        QCOMPARE(decorations.size(), 8);
        decorations << b.dlg.findChildren<QWidget *>(QStringLiteral("selection_bar"));
        decorations << b.acme->badge;
        for (QToolButton *icon : b.search(robot)->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
            decorations << icon;
        QVERIFY(decorations.size() >= 11);
        for (QWidget *w : std::as_const(decorations)) {
            QVERIFY2(w->focusPolicy() == Qt::NoFocus, w->metaObject()->className());
            QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
            QVERIFY(iface);
            QVERIFY(iface->state().invisible);
            QVERIFY(iface->text(QAccessible::Name).isEmpty());
            QVERIFY(iface->actionInterface() == nullptr || iface->actionInterface()->actionNames().isEmpty());
        }
        // Frames of the strip and the robot list are no stops either.
        for (QScrollArea *area : b.dlg.findChildren<QScrollArea *>())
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
        Board b(QStringLiteral("Acme"), robot);
        b.acme->name = workspace;
        ConsoleTestAccess::handleWSClicked(b.dlg, b.acme->id);
        // Read as the text itself, on one line as the screen shows it.
        QCOMPARE(accessibleName(workspaceButton(b.acme)), oneLineName(workspace));
        Session *s = b.showLog({});
        QCOMPARE(accessibleName(s->logView), oneLineName(robot));
    }

    void unreadCountIsToldWithTheButton()
    {
        Board b;
        Session *r2 = b.acme->session(QStringLiteral("r2"));
        if (!r2) {
            b.acme->tree->setCurrentItem(b.item(QStringLiteral("r2")));
            r2 = b.acme->session(QStringLiteral("r2"));
        }
        b.acme->tree->setCurrentItem(b.item(QStringLiteral("r1")));
        Workspace *other = ConsoleTestAccess::addConnect(b.dlg);
        QCOMPARE(b.dlg.currentWs(), other);
        QCOMPARE(accessibleDescription(workspaceButton(b.acme)), QStringLiteral("No new messages"));
        for (int i = 0; i < 3; ++i)
            ConsoleTestAccess::receivedLog(b.dlg, r2, QStringLiteral("line"));
        QCOMPARE(accessibleName(workspaceButton(b.acme)), QStringLiteral("Acme"));
        QCOMPARE(accessibleDescription(workspaceButton(b.acme)), QStringLiteral("3 new messages"));
        ConsoleTestAccess::handleWSClicked(b.dlg, b.acme->id);
        QCOMPARE(accessibleDescription(workspaceButton(b.acme)), QStringLiteral("No new messages"));
    }

    void searchKeys()
    {
        Board b;
        b.dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&b.dlg));
        Session *s = b.showLog({QStringLiteral("alpha one"), QStringLiteral("beta"), QStringLiteral("alpha two"),
                                QStringLiteral("alpha three")});
        QPlainTextEdit *view = s->logView;
        QLineEdit *search = b.search(s);
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());

        // Ctrl+F takes the focus to the search, its text selected for typing over.
        search->setText(QStringLiteral("old"));
        QTest::keyClick(&b.dlg, Qt::Key_F, Qt::ControlModifier);
        QTRY_VERIFY(search->hasFocus());
        QCOMPARE(search->selectedText(), QStringLiteral("old"));
        QTest::keyClicks(search, QStringLiteral("alpha"));

        QTextCursor start(view->document());
        view->setTextCursor(start);
        auto matchLine = [view] { return view->textCursor().block().text(); };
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
        QCOMPARE(view->textCursor().selectedText(), QStringLiteral("alpha"));
        // F3 works from the log itself too.
        view->setFocus();
        QTRY_VERIFY(view->hasFocus());
        QTest::keyClick(view, Qt::Key_F3);
        QCOMPARE(matchLine(), QStringLiteral("12:00:01 INFO alpha one"));
        QVERIFY(wt::openDialogs().isEmpty());
    }

    void shiftF10OpensTheFocusedWidgetsMenu()
    {
        Board b;
        b.dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&b.dlg));
        QAbstractButton *button = workspaceButton(b.acme);
        button->setFocus();
        QTRY_VERIFY(button->hasFocus());
        QSignalSpy requested(button, &QWidget::customContextMenuRequested);
        QTest::keyClick(&b.dlg, Qt::Key_F10, Qt::ShiftModifier);
        QCOMPARE(requested.count(), 1);
        QTRY_VERIFY(b.acme->menu->isVisible());
        QCOMPARE(b.acme->menu->actions().first()->text(), QStringLiteral("Sign Out"));
        b.acme->menu->hide();
    }

    void focusAfterActions()
    {
        Board b;
        b.dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&b.dlg));
        auto *add = b.dlg.findChild<QAbstractButton *>(QStringLiteral("add_workspace"));

        // "+" by keyboard: the new workspace's first field.
        add->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(add->hasFocus());
        QTest::keyClick(add, Qt::Key_Space);
        Workspace *fresh = b.dlg.currentWs();
        QVERIFY(fresh != b.acme);
        QTRY_VERIFY(wt::signInSession(fresh)->workspaceEdit->hasFocus());

        // "+" by mouse: the same.
        QTest::mouseClick(add, Qt::LeftButton);
        Workspace *third = b.dlg.currentWs();
        QVERIFY(third != fresh);
        QTRY_VERIFY(wt::signInSession(third)->workspaceEdit->hasFocus());

        // Switching to a signed-in workspace: its robot list, on its selected robot.
        b.acme->tree->setCurrentItem(b.item(QStringLiteral("r2")));
        QTest::mouseClick(workspaceButton(b.acme), Qt::LeftButton);
        QCOMPARE(b.dlg.currentWs(), b.acme);
        QTRY_VERIFY(b.acme->tree->hasFocus());
        QCOMPARE(b.acme->tree->currentItem(), b.item(QStringLiteral("r2")));

        // Switching by keyboard to one not signed in: its form.
        QAbstractButton *freshButton = workspaceButton(fresh);
        freshButton->setFocus(Qt::TabFocusReason);
        QTest::keyClick(freshButton, Qt::Key_Space);
        QCOMPARE(b.dlg.currentWs(), fresh);
        QTRY_VERIFY(wt::signInSession(fresh)->workspaceEdit->hasFocus());

        // Connect from the offline page: the robot's log.
        ConsoleTestAccess::handleWSClicked(b.dlg, b.acme->id);
        b.acme->tree->setCurrentItem(b.item(QStringLiteral("r2")));
        Session *r2 = b.acme->session(QStringLiteral("r2"));
        QAbstractButton *connect = nullptr;
        for (QAbstractButton *button : r2->offlinePage->findChildren<QAbstractButton *>()) {
            if (button->text() == QLatin1String("Connect"))
                connect = button;
        }
        QVERIFY(connect);
        connect->setFocus(Qt::TabFocusReason);
        QTRY_VERIFY(connect->hasFocus());
        QTest::keyClick(connect, Qt::Key_Space);
        Session *connecting = b.acme->session(QStringLiteral("r2"));
        QVERIFY(connecting && connecting->logView.ifBuilt());
        QTRY_VERIFY(connecting->logView.ifBuilt()->hasFocus());

        // Signing out from the workspace's menu: the form that takes its place.
        b.acme->signOutAction->trigger();
        Workspace *signedOut = b.dlg.currentWs();
        QVERIFY(signedOut && signedOut != b.acme);
        QTRY_VERIFY(wt::signInSession(signedOut)->workspaceEdit->hasFocus());

        // Removing one: the workspace shown instead.
        third->removeAction->trigger();
        QVERIFY(wt::pressButton(QStringLiteral("Yes")));
        Workspace *shown = b.dlg.currentWs();
        QVERIFY(shown && shown != third);
        QTRY_VERIFY(wt::signInSession(shown)->workspaceEdit->hasFocus());
    }

    void pageGoingAwayHandsTheFocusOn()
    {
        ConnectDialog dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        Workspace *ws = dlg.currentWs();
        Session *s = wt::signInSession(ws);
        // The window opens in the Workspace field.
        QTRY_VERIFY(s->workspaceEdit->hasFocus());
        wt::fill(s, wt::kAcme);
        s->passwordEdit->setFocus();
        ws->credentials = std::make_unique<Credentials>(Credentials{wt::kAcme, wt::kIdentity, wt::kPassword});
        RobotInfo robot{QStringLiteral("r1"), QStringLiteral("Invoice Bot")};
        ConsoleTestAccess::robotsListed(dlg, s, {&robot});
        // Signed in, the form is gone: the robot list has the focus.
        QTRY_VERIFY(ws->tree->hasFocus());
    }

    void tabOrderFollowsTheWindow()
    {
        Board b;
        Workspace *later = ConsoleTestAccess::addConnect(b.dlg, -1);
        // A workspace put back in first place (as after a sign-out) is first in the strip.
        Workspace *first = ConsoleTestAccess::addConnect(b.dlg, 1);
        ConsoleTestAccess::handleWSClicked(b.dlg, b.acme->id);
        b.dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&b.dlg));
        Session *s = b.showLog({QStringLiteral("line")});
        QCoreApplication::processEvents();   // the order is set once the window has settled

        auto *titlebar = b.dlg.findChild<Titlebar *>();
        const QList<QWidget *> chain = tabChain(&b.dlg, titlebar->minimizeButton());
        const QList<QWidget *> expected{
            titlebar->minimizeButton(),
            titlebar->maximizeButton(),
            titlebar->closeButton(),
            b.dlg.findChild<QWidget *>(QStringLiteral("add_workspace")),
            workspaceButton(first),
            workspaceButton(b.acme),
            workspaceButton(later),
            b.acme->tree,
            b.search(s),
            byToolTip(s->logPage, QStringLiteral("Word match")),
            byToolTip(s->logPage, QStringLiteral("Case sensitive")),
            byToolTip(s->logPage, QStringLiteral("Clear Logs")),
            s->logView,
        };
        QStringList got;
        for (QWidget *w : chain)
            got << (w->accessibleName().isEmpty() ? QString::fromLatin1(w->metaObject()->className()) : w->accessibleName());
        QCOMPARE(chain.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i)
            QVERIFY2(chain.at(i) == expected.at(i), qPrintable(got.join(QStringLiteral(", "))));
    }

    void dialogsCarryTheirText()
    {
        ConnectDialog dlg;
        QDialog *notice = dlg.showNotice(0, QStringLiteral("Not Found"), QStringLiteral("Cannot find \"<b>x</b>\"."));
        QVERIFY(notice);
        QCOMPARE(accessibleName(notice), QStringLiteral("Not Found"));
        QCOMPARE(accessibleDescription(notice), QStringLiteral("Cannot find \"<b>x</b>\"."));
        QCOMPARE(int(accessibleRole(notice)), int(QAccessible::Dialog));
        dlg.askQuestion(2, QStringLiteral("Remove Workspace"), QStringLiteral("Do you want to continue?"), {});
        QDialog *question = nullptr;
        for (QDialog *d : wt::openDialogs()) {
            if (d != notice)
                question = d;
        }
        QVERIFY(question);
        QCOMPARE(accessibleName(question), QStringLiteral("Remove Workspace"));
        QCOMPARE(accessibleDescription(question), QStringLiteral("Do you want to continue?"));
        // Its buttons are named by their texts.
        for (QAbstractButton *button : question->findChildren<QAbstractButton *>())
            QVERIFY(!accessibleName(button).isEmpty());
    }
};

QTEST_MAIN(TestConsoleA11y)
#include "tst_console_a11y.moc"

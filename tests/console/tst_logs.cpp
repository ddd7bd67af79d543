// The robot log panel: line format and limit, unread counters on rows and
// workspace buttons, search with its options, clearing, and how a robot's log
// comes back after another was shown. Lines reach the robots' runners as if
// their children had written them.

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QScrollBar>
#include <QAccessible>
#include <QToolTip>
#include <QtTest>

#include <functional>

#include "consolefixture.h"

namespace {

struct Line
{
    QString msg;
    QString level = QStringLiteral("info");
    QString time = QStringLiteral("12:00:01");
};

// Runs lines through a robot's runner as one read of its output.
void feed(RobotConnection *robot, const QList<Line> &lines)
{
    QByteArray bytes;
    for (const Line &l : lines) {
        QJsonObject line{{QStringLiteral("msg"), l.msg}};
        if (!l.level.isNull())
            line.insert(QStringLiteral("level"), l.level);
        if (!l.time.isNull())
            line.insert(QStringLiteral("time"), l.time);
        bytes += QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n';
    }
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    robot->runner()->readFromForTesting(&source);
}

QList<Line> numbered(const QString &prefix, int from, int to)
{
    QList<Line> lines;
    for (int i = from; i <= to; ++i)
        lines.append({QStringLiteral("%1 %2").arg(prefix).arg(i)});
    return lines;
}

QString shown(const QString &msg)
{
    return QStringLiteral("12:00:01 INFO ") + msg;
}

// Two workspaces: "Acme" lists Alpha (r1), Beta (r2) and a robot whose name
// tries to climb out of the logs folder (r3); r2 and then r1 are connected
// (with empty logs), so r1 is Acme's chosen robot. A second, empty workspace
// was added after it and is on display.
struct Board
{
    ct::Console c;
    WorkspaceSession *acme = nullptr;
    WorkspaceSession *other = nullptr;
    RobotTree *tree = nullptr;
    bool ready = false;

    Board()
    {
        acme = c.current();
        tree = c.tree(acme);
        ready = ct::signIn(c, acme) && connect(QStringLiteral("r2")) && connect(QStringLiteral("r1"));
        if (ready) {
            acme->clearRobotLog(QStringLiteral("r1"));
            acme->clearRobotLog(QStringLiteral("r2"));
        }
        other = c.model.addWorkspace();
        ready = ready && acme->selectedRobotId() == QLatin1String("r1") && c.current() == other;
    }
    bool connect(const QString &id) { return ct::choose(tree, id, QStringLiteral("Connect")) && ct::waitConnected(acme, id); }

    RobotConnection *robot(const QString &id) const { return acme->robot(id); }
    void log(const QString &id, const QString &msg, const QString &level = QStringLiteral("info"))
    {
        feed(robot(id), {{msg, level}});
    }
    // Shows a workspace as a click on its button does.
    void display(WorkspaceSession *ws) { c.window.strip()->buttonOf(ws)->click(); }
    // Chooses a robot as a click on its row does.
    void select(const QString &id)
    {
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(ct::rowIndex(tree, id)).center());
    }
    int rowUnread(const QString &id) const { return ct::rowIndex(tree, id).data(TreeRole::Unread).toInt(); }
    WorkspaceButton *button(WorkspaceSession *ws) const { return c.window.strip()->buttonOf(ws); }
    LogView *view() const { return c.logPage() ? c.logPage()->view() : nullptr; }

    // Shows r1's log with the given lines in it.
    LogView *showLog(const QStringList &lines)
    {
        display(acme);
        QList<Line> fed;
        for (const QString &line : lines)
            fed.append({line});
        feed(robot(QStringLiteral("r1")), fed);
        LogView *v = view();
        if (!v || !QTest::qWaitFor([&] { return !v->hasPendingLines() && v->lineCount() == lines.size(); }))
            return nullptr;
        return v;
    }
    void search(const QString &text)
    {
        QLineEdit *field = c.logPage()->searchField();
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

int selectedBlock(LogView *view)
{
    return view->hasSelection() ? view->caretRow() : -1;
}

QString toolTipAt(QWidget *widget, const QPoint &at)
{
    QToolTip::hideText();
    QHelpEvent help(QEvent::ToolTip, at, widget->mapToGlobal(at));
    QCoreApplication::sendEvent(widget, &help);
    return QToolTip::text();
}

} // namespace

class TestLogs : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void lineFormat();
    void limitKeepsNewestLines_data();
    void limitKeepsNewestLines();
    void viewOnDisplayFollowsNewestLine();
    void caretStaysWhereTheReaderPutIt();
    void unreadCounting_data();
    void unreadCounting();
    void signInOfAWorkspaceNotShownCountsNothing();
    void tenthUnreadLineAndWorkspaceSum();
    void selectingAndDisplayingClearCounters();
    void searchWrapsAndContinues();
    void searchOptions();
    void emptySearchIgnoresEnter();
    void escapeClearsSearchBeforeHiding();
    void notFoundRestoresSelection();
    void clearingKeepsCountersAndDropsPendingLines();
    void switchingRobotsKeepsTheLogAsLeft();
    void onlyTheLogOnDisplayHasAView();
    void viewOutlivingItsRobotShowsNothing();
};

void TestLogs::init()
{
    ct::closeAllDialogs();
    simcloud::quiet();
    ct::resetHome();
    QVERIFY(simcloud::write({{"r1", "Alpha"}, {"r2", "Beta"}, {"r3", "../../x"}}));
}

void TestLogs::lineFormat()
{
    Board b;
    QVERIFY(b.ready);
    b.display(b.acme);
    feed(b.robot("r1"), {{"Disk almost full", "warning", "2024-05-06T07:08:09.010Z"}, {"bare", QString(), QString()}});
    const QStringList expected{"2024-05-06T07:08:09.010Z WARNING Disk almost full", "  bare"};
    QCOMPARE(b.robot("r1")->log().lines(), expected);
    QTRY_COMPARE(ct::blocks(b.view()), expected);
    QVERIFY(QAccessible::queryAccessibleInterface(b.view())->state().readOnly);
}

void TestLogs::limitKeepsNewestLines_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("settleEvery");   // 0: one burst, no event processing in between
    QTest::addColumn<bool>("onDisplay");

    QTest::newRow("8193 one at a time, workspace not shown") << 8193 << 1 << false;
    QTest::newRow("8193 in one burst, on display") << 8193 << 0 << true;
    QTest::newRow("20000 in one burst, on display") << 20000 << 0 << true;
    QTest::newRow("20000 in one burst, workspace not shown") << 20000 << 0 << false;
    QTest::newRow("10000 in bursts of 700, on display") << 10000 << 700 << true;
}

void TestLogs::limitKeepsNewestLines()
{
    QFETCH(int, lines);
    QFETCH(int, settleEvery);
    QFETCH(bool, onDisplay);
    Board b;
    QVERIFY(b.ready);
    if (onDisplay)
        b.display(b.acme);
    RobotConnection *r1 = b.robot("r1");
    const int step = settleEvery ? settleEvery : lines;
    for (int i = 1; i <= lines; i += step) {
        feed(r1, numbered("line", i, qMin(lines, i + step - 1)));
        if (settleEvery)
            QCoreApplication::processEvents();
    }
    auto checkKept = [lines](const QStringList &kept) {
        QCOMPARE(kept.size(), 8192);
        QCOMPARE(kept.first(), shown(QStringLiteral("line %1").arg(lines - 8191)));
        QCOMPARE(kept.last(), shown(QStringLiteral("line %1").arg(lines)));
        for (int i = 1; i < kept.size(); i += 997)   // order kept throughout
            QCOMPARE(kept.at(i), shown(QStringLiteral("line %1").arg(lines - 8191 + i)));
    };
    checkKept(r1->log().lines());
    if (QTest::currentTestFailed())
        return;

    if (onDisplay) {
        // Read as they came.
        QCOMPARE(b.rowUnread("r1"), 0);
        QCOMPARE(b.button(b.acme)->badgeCount(), 0);
    } else {
        // Every line counts, whether or not the log still holds it.
        QCOMPARE(b.rowUnread("r1"), lines);
        QTRY_COMPARE(b.button(b.acme)->badgeCount(), lines);
        QVERIFY(!b.view());
        b.display(b.acme);
    }
    LogView *view = b.view();
    QVERIFY(view);
    QTRY_COMPARE(ct::lastLine(view), shown(QStringLiteral("line %1").arg(lines)));
    checkKept(ct::blocks(view));
}

void TestLogs::viewOnDisplayFollowsNewestLine()
{
    Board b;
    QVERIFY(b.ready);
    LogView *view = b.showLog({"first", "second"});
    QVERIFY(view);
    for (int i = 1; i <= 12000; i += 1500) {
        feed(b.robot("r1"), numbered("line", i, i + 1499));
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(ct::lastLine(view), shown("line 12000"));
    QCOMPARE(view->lineCount(), 8192);
    QScrollBar *bar = view->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QCOMPARE(ct::lineAt(view, QPoint(10, view->viewport()->height() - 12)), shown("line 12000"));
}

// A reader who moved the caret (with the keyboard, to read or select a
// line) keeps it there and keeps the lines in view while new lines come.
void TestLogs::caretStaysWhereTheReaderPutIt()
{
    Board b;
    QVERIFY(b.ready);
    QStringList first;
    for (int i = 1; i <= 200; ++i)
        first << QStringLiteral("old %1").arg(i);
    LogView *view = b.showLog(first);
    QVERIFY(view);
    const quint64 eleventh = view->start().line + 10;
    view->setSelection({eleventh, 0}, {eleventh, int(view->lineText(10).size())});
    view->verticalScrollBar()->setValue(5);
    const LogView::Position position = view->caret();
    for (int i = 1; i <= 500; i += 100) {
        feed(b.robot("r1"), numbered("new", i, i + 99));
        QCoreApplication::processEvents();
    }
    QTRY_COMPARE(ct::lastLine(view), shown("new 500"));
    QCOMPARE(view->caret(), position);
    QCOMPARE(view->selectedText(), shown("old 11"));
    QCOMPARE(view->verticalScrollBar()->value(), 5);
}

void TestLogs::unreadCounting_data()
{
    QTest::addColumn<QString>("robot");
    QTest::addColumn<bool>("acmeDisplayed");
    QTest::addColumn<int>("rowUnread");
    QTest::addColumn<int>("badge");   // 0: no badge

    QTest::newRow("robot on display") << "r1" << true << 0 << 0;
    QTest::newRow("other robot of the displayed workspace") << "r2" << true << 1 << 0;
    QTest::newRow("chosen robot of a workspace not displayed") << "r1" << false << 1 << 1;
    QTest::newRow("other robot of a workspace not displayed") << "r2" << false << 1 << 1;
}

void TestLogs::unreadCounting()
{
    QFETCH(QString, robot);
    QFETCH(bool, acmeDisplayed);
    QFETCH(int, rowUnread);
    QFETCH(int, badge);
    Board b;
    QVERIFY(b.ready);
    if (acmeDisplayed)
        b.display(b.acme);

    b.log(robot, "hello");

    for (const QString id : {"r1", "r2"})
        QCOMPARE(b.rowUnread(id), id == robot ? rowUnread : 0);
    QCOMPARE(b.robot(robot)->log().lines(), QStringList{shown("hello")});
    WorkspaceButton *button = b.button(b.acme);
    QTRY_COMPARE(button->badgeCount(), badge);
    QCOMPARE(button->accessibleDescription(),
             badge ? QStringLiteral("%1 new messages").arg(badge) : QStringLiteral("No new messages"));
    if (badge)
        QCOMPARE(toolTipAt(button, WorkspaceButton::badgeRect().center()), QStringLiteral("%1 new messages").arg(badge));
    if (acmeDisplayed && robot == QLatin1String("r1"))
        QTRY_COMPARE(ct::blocks(b.view()), QStringList{shown("hello")});
}

// What a runner says while signing a workspace in (at login, say, with
// another workspace on display) is no robot's line: no badge.
void TestLogs::signInOfAWorkspaceNotShownCountsNothing()
{
    ct::storeWorkspace(simcloud::kHost, {});
    ct::storeWorkspace(simcloud::kOddHost, {});
    ct::Console c(true);
    WorkspaceSession *acme = c.model.workspaces().at(0);
    QVERIFY(c.current() != acme);
    QTRY_VERIFY_WITH_TIMEOUT(acme->isSignedIn() && c.current()->isSignedIn(), 20000);
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
    QCoreApplication::processEvents();
    QCOMPARE(c.window.strip()->buttonOf(acme)->badgeCount(), 0);
    QCOMPARE(acme->badgeCount(), 0);
}

void TestLogs::tenthUnreadLineAndWorkspaceSum()
{
    Board b;
    QVERIFY(b.ready);
    feed(b.robot("r2"), numbered("x", 1, 9));
    QCOMPARE(b.rowUnread("r2"), 9);
    b.log("r2", "x");
    const QModelIndex row = ct::rowIndex(b.tree, "r2");
    QCOMPARE(row.data(TreeRole::Unread).toInt(), 10);
    QCOMPARE(row.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Connected, 10 new messages"));
    QTRY_COMPARE(b.button(b.acme)->badgeCount(), 10);

    feed(b.robot("r1"), numbered("y", 1, 3));
    QTRY_COMPARE(b.button(b.acme)->badgeCount(), 13);   // the sum, not capped
    QCOMPARE(toolTipAt(b.button(b.acme), WorkspaceButton::badgeRect().center()), QStringLiteral("13 new messages"));
}

void TestLogs::selectingAndDisplayingClearCounters()
{
    Board b;
    QVERIFY(b.ready);
    b.log("r1", "a");
    b.log("r2", "b");
    b.log("r2", "c");
    QTRY_COMPARE(b.button(b.acme)->badgeCount(), 3);

    b.display(b.acme);
    QTRY_COMPARE(b.button(b.acme)->badgeCount(), 0);
    QCOMPARE(b.rowUnread("r1"), 0);   // the chosen robot: its log is on display
    QCOMPARE(b.rowUnread("r2"), 2);

    b.select("r2");
    QCOMPARE(b.acme->selectedRobotId(), QStringLiteral("r2"));
    QCOMPARE(b.rowUnread("r2"), 0);
    QCOMPARE(ct::blocks(b.view()), QStringList({shown("b"), shown("c")}));
}

void TestLogs::searchWrapsAndContinues()
{
    Board b;
    QVERIFY(b.ready);
    LogView *view = b.showLog({"first sat", "second", "third sat", "fourth"});
    QVERIFY(view);
    view->moveCaret(view->end());

    b.search("first");   // only above the caret: found after wrapping
    QCOMPARE(view->selectedText(), QStringLiteral("first"));
    QCOMPARE(selectedBlock(view), 0);
    QVERIFY(!b.c.window.isDialogOpen());

    b.search("sat");
    QCOMPARE(selectedBlock(view), 0);
    QLineEdit *field = b.c.logPage()->searchField();
    QTest::keyClick(field, Qt::Key_Return);   // Enter again: the next one
    QCOMPARE(selectedBlock(view), 2);
    QTest::keyClick(field, Qt::Key_Return);   // and round again
    QCOMPARE(selectedBlock(view), 0);
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);   // Shift+Enter: the previous one, round again
    QCOMPARE(selectedBlock(view), 2);
}

void TestLogs::searchOptions()
{
    Board b;
    QVERIFY(b.ready);
    LogView *view = b.showLog({"concatenate files", "the cat sat", "Dog barked"});
    QVERIFY(view);
    LogPage *page = b.c.logPage();

    b.search("cat");
    QCOMPARE(selectedBlock(view), 0);   // inside "concatenate"

    view->moveCaret(view->start());
    page->wordMatchButton()->click();
    b.search("cat");
    QCOMPARE(selectedBlock(view), 1);
    QCOMPARE(view->selectedText(), QStringLiteral("cat"));
    b.search("concat");   // a word match never matches inside a longer word
    QVERIFY(ct::pressButton("OK"));

    b.search("dog");
    QCOMPARE(selectedBlock(view), 2);   // case-insensitive by default
    view->moveCaret(view->start());
    page->caseSensitiveButton()->click();
    b.search("dog");
    QVERIFY(ct::openDialog("OK"));
    QVERIFY(ct::pressButton("OK"));
    b.search("Dog");
    QCOMPARE(selectedBlock(view), 2);

    // Both off again: "cat" inside "concatenate", "dog" in any case.
    page->caseSensitiveButton()->click();
    page->wordMatchButton()->click();
    view->moveCaret(view->start());
    b.search("CAT");
    QCOMPARE(selectedBlock(view), 0);
}

void TestLogs::emptySearchIgnoresEnter()
{
    Board b;
    QVERIFY(b.ready);
    LogView *view = b.showLog({"one", "two"});
    QVERIFY(view);
    b.search("two");
    const LogView::Position anchor = view->anchor();
    const LogView::Position caret = view->caret();
    b.search("");
    QCOMPARE(view->caret(), caret);
    QCOMPARE(view->anchor(), anchor);
    QVERIFY(!b.c.window.isDialogOpen());
    QVERIFY(ct::openDialogs().isEmpty());
}

void TestLogs::escapeClearsSearchBeforeHiding()
{
    Board b;
    QVERIFY(b.ready);
    QVERIFY(b.showLog({"one", "two"}));
    QVERIFY(b.c.window.isVisible());
    QLineEdit *field = b.c.logPage()->searchField();
    field->setText(QStringLiteral("two"));
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(field->text(), QString());
    QVERIFY(b.c.window.isVisible());
    // Nothing left to clear: Escape hides the console as before.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!b.c.window.isVisible());
}

void TestLogs::notFoundRestoresSelection()
{
    Board b;
    QVERIFY(b.ready);
    LogView *view = b.showLog({"alpha", "beta", "gamma"});
    QVERIFY(view);
    b.search("beta");
    const LogView::Position position = view->caret();
    const LogView::Position anchor = view->anchor();
    QVERIFY(position != anchor);

    b.search("delta");

    QDialog *notice = ct::openDialog("OK");
    QVERIFY(notice);
    QVERIFY(ct::dialogTexts(notice).contains("Not Found"));
    QVERIFY(ct::dialogTexts(notice).contains("Cannot find \"delta\"."));
    QVERIFY(b.c.window.isDialogOpen());
    QCOMPARE(view->caret(), position);
    QCOMPARE(view->anchor(), anchor);
    QVERIFY(ct::pressButton("OK"));
    QTRY_VERIFY(!b.c.window.isDialogOpen());
}

void TestLogs::clearingKeepsCountersAndDropsPendingLines()
{
    Board b;
    QVERIFY(b.ready);
    // A robot of a workspace not on display, cleared through its row's entry:
    // its lines go, what it counted stays.
    feed(b.robot("r1"), numbered("old", 1, 6));
    QTRY_COMPARE(b.button(b.acme)->badgeCount(), 6);
    QVERIFY(ct::choose(b.tree, "r1", "Clear"));
    QVERIFY(b.robot("r1")->log().isEmpty());
    QCOMPARE(b.rowUnread("r1"), 6);
    QCoreApplication::processEvents();
    QCOMPARE(b.button(b.acme)->badgeCount(), 6);

    // The log on display, cleared by its Clear Logs button with a line not
    // yet in the view: the view stays empty.
    b.display(b.acme);
    LogView *view = b.view();
    QVERIFY(view && ct::blocks(view).isEmpty());
    feed(b.robot("r1"), numbered("new", 1, 5));
    QTRY_COMPARE(ct::blocks(view).size(), 5);
    b.log("r1", "pending");
    b.c.logPage()->clearButton()->click();
    QVERIFY(ct::blocks(view).isEmpty());
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();   // a pending feed would run here
    QVERIFY(ct::blocks(view).isEmpty());
    QVERIFY(b.robot("r1")->log().isEmpty());

    b.log("r1", "after");
    QTRY_COMPARE(ct::blocks(view), QStringList{shown("after")});
}

// Another robot shown and this one again: the log comes back as it was left,
// caret, scroll position, search text and options, as if its view had stayed;
// lines that came meanwhile move it as they would have moved that view.
void TestLogs::switchingRobotsKeepsTheLogAsLeft()
{
    Board b;
    QVERIFY(b.ready);
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << QStringLiteral("line %1").arg(i);
    QVERIFY(b.showLog(lines));
    const auto view = [&b] { return b.view(); };
    const auto bar = [&] { return view()->verticalScrollBar(); };
    const auto away = [&b](const std::function<void()> &meanwhile = {}) {
        b.select(QStringLiteral("r2"));
        if (meanwhile)
            meanwhile();
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
        b.select(QStringLiteral("r1"));
        QCoreApplication::processEvents();
    };
    const auto logHidden = [&b](const QString &prefix, int count) {
        return [&b, prefix, count] { feed(b.robot(QStringLiteral("r1")), numbered(prefix, 1, count)); };
    };
    const auto end = [&] { return view()->end(); };

    // Following the newest line, nothing new: still at the bottom, caret at the end.
    QTRY_COMPARE(bar()->value(), bar()->maximum());
    QVERIFY(bar()->maximum() > 0);
    QCOMPARE(view()->caret(), end());
    away();
    QCOMPARE(view()->lineCount(), 300);
    QCOMPARE(bar()->value(), bar()->maximum());
    QCOMPARE(view()->caret(), end());

    // A search result, its scroll position, the search text and options.
    b.c.logPage()->wordMatchButton()->click();
    b.search(QStringLiteral("line 50"));
    QCOMPARE(view()->selectedText(), QStringLiteral("line 50"));
    const LogView::Position anchor = view()->anchor();
    const LogView::Position position = view()->caret();
    const int scrolled = bar()->value();
    QVERIFY(scrolled < bar()->maximum());
    away();
    QCOMPARE(view()->anchor(), anchor);
    QCOMPARE(view()->caret(), position);
    QCOMPARE(bar()->value(), scrolled);
    QCOMPARE(b.c.logPage()->searchField()->text(), QStringLiteral("line 50"));
    QVERIFY(b.c.logPage()->wordMatchButton()->isChecked());
    QVERIFY(!b.c.logPage()->caseSensitiveButton()->isChecked());
    QTest::keyClick(b.c.logPage()->searchField(), Qt::Key_Return);   // the search goes on from there
    QCOMPARE(view()->lineText(view()->caretRow()), shown("line 50"));

    // Lines while away, the caret in sight: nothing moves.
    away(logHidden(QStringLiteral("hidden"), 100));
    QCOMPARE(view()->lineCount(), 400);
    QCOMPARE(bar()->value(), scrolled);
    QCOMPARE(view()->caret(), position);

    // Lines while away, the caret out of sight: the view goes to the caret.
    bar()->setValue(bar()->maximum());
    away(logHidden(QStringLiteral("more"), 100));
    QCOMPARE(view()->caret(), position);
    QCOMPARE(bar()->value(), view()->caretRow());

    // A caret at the end moves on with the lines: the view shows the newest.
    view()->moveCaret(view()->end());
    bar()->setValue(bar()->maximum());
    away(logHidden(QStringLiteral("newest"), 100));
    QCOMPARE(ct::lastLine(view()), shown("newest 100"));
    QCOMPARE(view()->caret(), end());
    QCOMPARE(bar()->value(), bar()->maximum());

    // The caret's line dropped off the top while away: caret and view at the top.
    b.search(QStringLiteral("newest 5"));
    QVERIFY(view()->hasSelection());
    away(logHidden(QStringLiteral("flood"), 9000));
    QCOMPARE(view()->lineCount(), 8192);
    QCOMPARE(view()->lineText(0), shown("flood 809"));
    QCOMPARE(view()->caret(), view()->start());
    QCOMPARE(view()->anchor(), view()->start());
    QCOMPARE(bar()->value(), 0);

    // Scrolled by hand, nothing new: the same place.
    bar()->setValue(100);
    away();
    QCOMPARE(bar()->value(), 100);
    QCOMPARE(ct::lineAt(view(), QPoint(10, 10)), shown("flood 909"));

    // Cleared while away (the row's entry), then a line: the caret follows it from the start.
    away([&] {
        QVERIFY(ct::choose(b.tree, QStringLiteral("r1"), QStringLiteral("Clear")));
        b.log(QStringLiteral("r1"), QStringLiteral("after clearing"));
    });
    QCOMPARE(ct::blocks(view()), QStringList{shown("after clearing")});
    QCOMPARE(view()->caret(), end());
    QCOMPARE(bar()->value(), 0);
}

// The lines of a robot not on display are kept in its store; only the log on
// display has a page and a view.
void TestLogs::onlyTheLogOnDisplayHasAView()
{
    Board b;
    QVERIFY(b.ready);
    QCOMPARE(b.c.logPage(), nullptr);   // the other workspace is on display
    b.log(QStringLiteral("r1"), QStringLiteral("one"));
    b.display(b.acme);
    QVERIFY(b.c.logPage() && b.c.logPage()->robot() == b.robot("r1"));
    b.log(QStringLiteral("r2"), QStringLiteral("for r2"));
    b.log(QStringLiteral("r1"), QStringLiteral("two"));
    QTRY_COMPARE(ct::blocks(b.view()), QStringList({shown("one"), shown("two")}));
    QVERIFY(b.view()->isVisible());
    QCOMPARE(b.robot("r2")->log().lines(), QStringList{shown("for r2")});
    QCOMPARE(b.c.window.findChildren<LogView *>().size(), 1);

    // Showing r2's log builds its view from the store and lets r1's go.
    const QPointer<LogPage> r1Page(b.c.logPage());
    b.select(QStringLiteral("r2"));
    QVERIFY(b.c.logPage() && b.c.logPage()->robot() == b.robot("r2"));
    QVERIFY(b.view()->isVisible());
    QCOMPARE(ct::blocks(b.view()), QStringList{shown("for r2")});
    QTRY_VERIFY(!r1Page);
    QCOMPARE(b.c.window.findChildren<LogView *>().size(), 1);
    QCOMPARE(b.robot("r1")->log().lines(), QStringList({shown("one"), shown("two")}));

    // Another workspace on display: no log page at all.
    const QPointer<LogPage> r2Page(b.c.logPage());
    b.display(b.other);
    QTRY_VERIFY(!r2Page);
    QCOMPARE(b.c.window.findChildren<LogView *>().size(), 0);
}

// The view paints from its robot's store: a robot that goes (signed out)
// before its page does leaves the view empty, never reading what went.
void TestLogs::viewOutlivingItsRobotShowsNothing()
{
    Board b;
    QVERIFY(b.ready);
    QVERIFY(b.showLog({"one", "two"}));
    const QPointer<LogView> view(b.view());
    QPointer<RobotConnection> r1(b.robot("r1"));
    feed(r1, numbered("pending", 1, 3));
    QVERIFY(view->hasPendingLines());
    b.acme->signOut();
    QCoreApplication::sendPostedEvents(r1, QEvent::DeferredDelete);
    QVERIFY(!r1);
    QVERIFY(view);
    view->sync();
    QVERIFY(!view->grab().isNull());
    QCOMPARE(view->lineCount(), 0);
    QCOMPARE(QAccessible::queryAccessibleInterface(view)->textInterface()->characterCount(), 0);
    ct::flushDeletes();
}

QTEST_MAIN(TestLogs)
#include "tst_logs.moc"

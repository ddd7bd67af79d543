// The robot log panel: line format and limit, unread counters on rows and
// workspace buttons, search with its options, clearing and log folders.

#include <QDesktopServices>
#include <QPointer>
#include <QScrollBar>
#include <QUrl>
#include <QTextBlock>
#include <QtTest>

#include <functional>
#include <vector>

#include "robotsfixture.h"

namespace {

class UrlRecorder : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> opened;
public slots:
    void open(const QUrl &url) { opened << url; }
};

// Two workspaces without child processes: "Acme" lists Alpha (r1), Beta (r2)
// and a robot whose name tries to climb out of the logs folder (r3); r1 and r2
// have sessions and r1 is Acme's selected robot. The second workspace is empty.
struct Board
{
    ConnectDialog dlg;
    Workspace *acme = nullptr;
    Workspace *other = nullptr;
    std::vector<std::unique_ptr<RobotInfo>> records;

    Board()
    {
        acme = dlg.currentWs();
        acme->name = QStringLiteral("Acme");
        QList<RobotInfo *> robots;
        const std::pair<const char *, const char *> listed[] = {{"r1", "Alpha"}, {"r2", "Beta"}, {"r3", "../../x"}};
        for (const auto &[id, name] : listed) {
            records.push_back(std::make_unique<RobotInfo>(RobotInfo{id, name}));
            robots << records.back().get();
        }
        ConsoleTestAccess::robotsListed(dlg, rt::signInSession(acme), robots);
        select("r2");
        select("r1");
        other = ConsoleTestAccess::addConnect(dlg);
    }
    void select(const QString &id)
    {
        acme->tree->setCurrentItem(rt::itemFor(acme, id));
    }
    void display(Workspace *ws) { ConsoleTestAccess::handleWSClicked(dlg, ws->id); }
    void log(const QString &id, const QString &msg, const QString &level = QStringLiteral("info"))
    {
        ConsoleTestAccess::receivedLog(dlg, acme->session(id), QStringLiteral("12:00:01"), level, msg);
    }
    QPlainTextEdit *view(const QString &id) { return acme->session(id)->logView; }
    TreeItem *row(const QString &id) { return rt::rowFor(acme, id); }
    QLineEdit *searchField(const QString &id)
    {
        return acme->session(id)->logPage->findChild<QLineEdit *>(QStringLiteral("search_field"));
    }
    QAbstractButton *toolButton(const QString &id, const QString &toolTip)
    {
        for (QAbstractButton *b : acme->session(id)->logPage->findChildren<QAbstractButton *>()) {
            if (b->toolTip() == toolTip)
                return b;
        }
        return nullptr;
    }
    // Shows r1's log page (as a connection would) with the given lines in it.
    QPlainTextEdit *showLog(const QStringList &lines)
    {
        display(acme);
        Session *s = acme->session(QStringLiteral("r1"));
        s->currentPage = s->logPage;
        select(QStringLiteral("r2"));
        select(QStringLiteral("r1"));
        for (const QString &line : lines)
            log(QStringLiteral("r1"), line);
        QPlainTextEdit *v = view(QStringLiteral("r1"));
        if (!QTest::qWaitFor([&] { return v->blockCount() == lines.size() && !v->toPlainText().isEmpty(); }))
            return nullptr;
        return v;
    }
    void search(const QString &id, const QString &text)
    {
        QLineEdit *field = searchField(id);
        field->setText(text);
        QTest::keyClick(field, Qt::Key_Return);
    }
};

int selectedBlock(QPlainTextEdit *view)
{
    return view->textCursor().hasSelection() ? view->textCursor().block().blockNumber() : -1;
}

} // namespace

class TestLogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void lineFormat();
    void limitKeepsNewestLines_data();
    void limitKeepsNewestLines();
    void viewOnDisplayFollowsNewestLine();
    void caretStaysWhereTheReaderPutIt();
    void unreadCounting_data();
    void unreadCounting();
    void tenthUnreadLineAndWorkspaceSum();
    void selectingAndDisplayingClearCounters();
    void searchWrapsAndContinues();
    void searchOptions();
    void emptySearchIgnoresEnter();
    void escapeClearsSearchBeforeHiding();
    void notFoundRestoresSelection();
    void clearingKeepsBadgesAndDropsPendingLines();
    void logFolder_data();
    void logFolder();
    void openLogsOnlyInsideLogsFolder();
    void switchingRobotsKeepsTheLogAsLeft();
    void onlyTheLogOnDisplayHasAView();
};

void TestLogs::initTestCase()
{
    rt::resetHome();
}

void TestLogs::lineFormat()
{
    Board b;
    ConsoleTestAccess::receivedLog(b.dlg, b.acme->session("r1"), "2024-05-06T07:08:09.010Z", "warning",
                                   "Disk almost full");
    ConsoleTestAccess::receivedLog(b.dlg, b.acme->session("r1"), "", "", "bare");
    QTRY_COMPARE(rt::blocks(b.view("r1")),
                 QStringList({"2024-05-06T07:08:09.010Z WARNING Disk almost full", "  bare"}));
    QVERIFY(b.view("r1")->isReadOnly());
}

void TestLogs::limitKeepsNewestLines_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("settleEvery");   // 0: one burst, no event processing in between

    QTest::newRow("8193 one at a time") << 8193 << 1;
    QTest::newRow("8193 in one burst") << 8193 << 0;
    QTest::newRow("20000 in one burst") << 20000 << 0;
    QTest::newRow("10000 in bursts of 700") << 10000 << 700;
}

void TestLogs::limitKeepsNewestLines()
{
    QFETCH(int, lines);
    QFETCH(int, settleEvery);
    Board b;   // the other workspace is on display: every line counts
    for (int i = 1; i <= lines; ++i) {
        b.log("r1", QStringLiteral("line %1").arg(i));
        if (settleEvery && i % settleEvery == 0)
            QCoreApplication::processEvents();
    }
    QPlainTextEdit *view = b.view("r1");
    QTRY_COMPARE(view->blockCount(), 8192);
    QCoreApplication::processEvents();
    const QStringList kept = rt::blocks(view);
    QCOMPARE(kept.size(), 8192);
    QCOMPARE(kept.first(), QStringLiteral("12:00:01 INFO line %1").arg(lines - 8191));
    QCOMPARE(kept.last(), QStringLiteral("12:00:01 INFO line %1").arg(lines));
    for (int i = 1; i < kept.size(); i += 997)   // order kept throughout
        QCOMPARE(kept.at(i), QStringLiteral("12:00:01 INFO line %1").arg(lines - 8191 + i));
    // Every line counts, whether or not the view still holds it.
    QCOMPARE(b.row("r1")->unreadCount(), lines);
    QCOMPARE(b.acme->badge->text(), QString::number(lines));
}

void TestLogs::viewOnDisplayFollowsNewestLine()
{
    Board b;
    QPlainTextEdit *view = b.showLog({"first", "second"});
    QVERIFY(view);
    for (int i = 1; i <= 12000; ++i) {
        b.log("r1", QStringLiteral("line %1").arg(i));
        if (i % 1500 == 0)
            QCoreApplication::processEvents();
    }
    QTRY_COMPARE(view->document()->lastBlock().text(), QStringLiteral("12:00:01 INFO line 12000"));
    QCOMPARE(view->blockCount(), 8192);
    QScrollBar *bar = view->verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QTRY_COMPARE(bar->value(), bar->maximum());
    QCOMPARE(view->cursorForPosition(QPoint(10, view->viewport()->height() - 12)).block().text(),
             QStringLiteral("12:00:01 INFO line 12000"));
}

// A reader who moved the caret (with the keyboard, to read or select a
// line) keeps it there and keeps the lines in view while new lines come.
void TestLogs::caretStaysWhereTheReaderPutIt()
{
    Board b;
    QStringList first;
    for (int i = 1; i <= 200; ++i)
        first << QStringLiteral("old %1").arg(i);
    QPlainTextEdit *view = b.showLog(first);
    QVERIFY(view);
    QTextCursor caret(view->document()->findBlockByNumber(10));
    caret.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
    view->setTextCursor(caret);
    view->verticalScrollBar()->setValue(5);
    const int position = view->textCursor().position();
    for (int i = 1; i <= 500; ++i) {
        b.log("r1", QStringLiteral("new %1").arg(i));
        if (i % 100 == 0)
            QCoreApplication::processEvents();
    }
    QTRY_COMPARE(view->document()->lastBlock().text(), QStringLiteral("12:00:01 INFO new 500"));
    QCOMPARE(view->textCursor().position(), position);
    QCOMPARE(view->textCursor().selectedText(), QStringLiteral("12:00:01 INFO old 11"));
    QCOMPARE(view->verticalScrollBar()->value(), 5);
}

void TestLogs::unreadCounting_data()
{
    QTest::addColumn<QString>("robot");
    QTest::addColumn<bool>("acmeDisplayed");
    QTest::addColumn<int>("rowUnread");   // -1: the session has no row
    QTest::addColumn<QString>("badge");   // empty: badge hidden

    QTest::newRow("robot on display") << "r1" << true << 0 << "";
    QTest::newRow("other robot of the displayed workspace") << "r2" << true << 1 << "";
    QTest::newRow("selected robot of a workspace not displayed") << "r1" << false << 1 << "1";
    QTest::newRow("other robot of a workspace not displayed") << "r2" << false << 1 << "1";
    QTest::newRow("sign-in session of a workspace not displayed") << "" << false << -1 << "";
}

void TestLogs::unreadCounting()
{
    QFETCH(QString, robot);
    QFETCH(bool, acmeDisplayed);
    QFETCH(int, rowUnread);
    QFETCH(QString, badge);
    Board b;
    if (acmeDisplayed)
        b.display(b.acme);
    QCOMPARE(b.acme->selectedRobotId, QStringLiteral("r1"));

    b.log(robot, "hello");

    if (rowUnread >= 0)
        QCOMPARE(b.row(robot)->unreadCount(), rowUnread);
    for (const char *id : {"r1", "r2"}) {
        if (id != robot)
            QCOMPARE(b.row(id)->unreadCount(), 0);
    }
    QCOMPARE(b.acme->badge->isHidden(), badge.isEmpty());
    if (!badge.isEmpty()) {
        QCOMPARE(b.acme->badge->text(), badge);
        QCOMPARE(b.acme->badge->toolTip(), QStringLiteral("%1 new messages").arg(badge));
    }
    QTRY_COMPARE(rt::blocks(b.acme->session(robot)->logView), QStringList({"12:00:01 INFO hello"}));
}

void TestLogs::tenthUnreadLineAndWorkspaceSum()
{
    Board b;
    for (int i = 0; i < 9; ++i)
        b.log("r2", "x");
    QCOMPARE(b.row("r2")->badgeText(), QStringLiteral("9"));
    b.log("r2", "x");
    QCOMPARE(b.row("r2")->badgeText(), QStringLiteral("9+"));
    QCOMPARE(b.row("r2")->badgeToolTip(), QStringLiteral("10 new messages"));
    QVERIFY(b.row("r2")->isBadgeVisible());
    QCOMPARE(b.acme->badge->text(), QStringLiteral("10"));
    QCOMPARE(b.acme->badge->toolTip(), QStringLiteral("10 new messages"));

    for (int i = 0; i < 3; ++i)
        b.log("r1", "y");
    QCOMPARE(b.acme->badge->text(), QStringLiteral("13"));   // not capped
}

void TestLogs::selectingAndDisplayingClearCounters()
{
    Board b;
    b.log("r1", "a");
    b.log("r2", "b");
    b.log("r2", "c");
    QCOMPARE(b.acme->badge->text(), QStringLiteral("3"));

    b.display(b.acme);
    QVERIFY(b.acme->badge->isHidden());
    QCOMPARE(b.row("r1")->unreadCount(), 0);   // the selected robot
    QCOMPARE(b.row("r2")->unreadCount(), 2);

    QTest::mouseClick(b.acme->tree->viewport(), Qt::LeftButton, {},
                      b.acme->tree->visualItemRect(rt::itemFor(b.acme, "r2")).center());
    QCOMPARE(b.acme->selectedRobotId, QStringLiteral("r2"));
    QCOMPARE(b.row("r2")->unreadCount(), 0);
    QVERIFY(!b.row("r2")->isBadgeVisible());
}

void TestLogs::searchWrapsAndContinues()
{
    Board b;
    QPlainTextEdit *view = b.showLog({"first sat", "second", "third sat", "fourth"});
    QVERIFY(view);
    view->moveCursor(QTextCursor::End);

    b.search("r1", "first");   // only above the cursor: found after wrapping
    QCOMPARE(view->textCursor().selectedText(), QStringLiteral("first"));
    QCOMPARE(selectedBlock(view), 0);
    QVERIFY(!b.dlg.isDialogOpen());

    b.search("r1", "sat");
    QCOMPARE(selectedBlock(view), 0);
    QTest::keyClick(b.searchField("r1"), Qt::Key_Return);   // Enter again: the next one
    QCOMPARE(selectedBlock(view), 2);
    QTest::keyClick(b.searchField("r1"), Qt::Key_Return);   // and round again
    QCOMPARE(selectedBlock(view), 0);
}

void TestLogs::searchOptions()
{
    Board b;
    QPlainTextEdit *view = b.showLog({"concatenate files", "the cat sat", "Dog barked"});
    QVERIFY(view);
    Session *s = b.acme->session("r1");

    b.search("r1", "cat");
    QCOMPARE(selectedBlock(view), 0);   // inside "concatenate"

    view->moveCursor(QTextCursor::Start);
    b.toolButton("r1", "Word match")->click();
    QVERIFY(s->wordMatch);
    b.search("r1", "cat");
    QCOMPARE(selectedBlock(view), 1);
    QCOMPARE(view->textCursor().selectedText(), QStringLiteral("cat"));
    b.search("r1", "concat");   // a word match never matches inside a longer word
    QVERIFY(rt::pressDialogButton("OK"));

    b.search("r1", "dog");
    QCOMPARE(selectedBlock(view), 2);   // case-insensitive by default
    view->moveCursor(QTextCursor::Start);
    b.toolButton("r1", "Case sensitive")->click();
    QVERIFY(s->caseSensitive);
    b.search("r1", "dog");
    QVERIFY(rt::openDialog("OK"));
    QVERIFY(rt::pressDialogButton("OK"));
    b.search("r1", "Dog");
    QCOMPARE(selectedBlock(view), 2);

    b.toolButton("r1", "Case sensitive")->click();
    b.toolButton("r1", "Word match")->click();
    QVERIFY(!s->caseSensitive);
    QVERIFY(!s->wordMatch);
}

void TestLogs::emptySearchIgnoresEnter()
{
    Board b;
    QPlainTextEdit *view = b.showLog({"one", "two"});
    QVERIFY(view);
    b.search("r1", "two");
    const QTextCursor before = view->textCursor();
    b.search("r1", "");
    QCOMPARE(view->textCursor().position(), before.position());
    QCOMPARE(view->textCursor().anchor(), before.anchor());
    QVERIFY(!b.dlg.isDialogOpen());
    QVERIFY(!rt::openDialog("OK"));
}

void TestLogs::escapeClearsSearchBeforeHiding()
{
    Board b;
    QVERIFY(b.showLog({"one", "two"}));
    QVERIFY(b.dlg.isVisible());
    QLineEdit *field = b.searchField("r1");
    field->setText(QStringLiteral("two"));
    QTest::keyClick(field, Qt::Key_Escape);
    QCOMPARE(field->text(), QString());
    QVERIFY(b.dlg.isVisible());
    // Nothing left to clear: Escape hides the console as before.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!b.dlg.isVisible());
}

void TestLogs::notFoundRestoresSelection()
{
    Board b;
    QPlainTextEdit *view = b.showLog({"alpha", "beta", "gamma"});
    QVERIFY(view);
    b.search("r1", "beta");
    const int position = view->textCursor().position();
    const int anchor = view->textCursor().anchor();
    QVERIFY(position != anchor);

    b.search("r1", "delta");

    QDialog *notice = rt::openDialog("OK");
    QVERIFY(notice);
    QVERIFY(rt::dialogTexts(notice).contains("Not Found"));
    QVERIFY(rt::dialogTexts(notice).contains("Cannot find \"delta\"."));
    QVERIFY(b.dlg.isDialogOpen());
    QCOMPARE(view->textCursor().position(), position);
    QCOMPARE(view->textCursor().anchor(), anchor);
    QVERIFY(rt::pressDialogButton("OK"));
    QTRY_VERIFY(!b.dlg.isDialogOpen());
}

void TestLogs::clearingKeepsBadgesAndDropsPendingLines()
{
    Board b;
    for (int i = 0; i < 5; ++i)
        b.log("r1", QStringLiteral("old %1").arg(i));
    QTRY_COMPARE(b.view("r1")->blockCount(), 5);
    b.log("r1", "pending");   // not yet in the view
    QCOMPARE(b.row("r1")->unreadCount(), 6);

    b.toolButton("r1", "Clear Logs")->click();
    QCOMPARE(b.view("r1")->toPlainText(), QString());
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents();   // a pending flush would run here
    QCOMPARE(b.view("r1")->toPlainText(), QString());
    QCOMPARE(b.row("r1")->unreadCount(), 6);
    QCOMPARE(b.row("r1")->badgeText(), QStringLiteral("6"));
    QCOMPARE(b.acme->badge->text(), QStringLiteral("6"));

    // The row's "Clear" entry does the same.
    b.log("r2", "kept out");
    QTRY_COMPARE(rt::blocks(b.view("r2")), QStringList({"12:00:01 INFO kept out"}));
    emit b.row("r2")->clearAction();
    QCOMPARE(b.view("r2")->toPlainText(), QString());
    QCOMPARE(b.row("r2")->unreadCount(), 1);

    b.log("r1", "after");
    QTRY_COMPARE(rt::blocks(b.view("r1")), QStringList({"12:00:01 INFO after"}));
}

void TestLogs::logFolder_data()
{
    QTest::addColumn<QString>("workspace");
    QTest::addColumn<QString>("robot");
    QTest::addColumn<bool>("allowed");

    QTest::newRow("plain") << "Acme" << "Invoice Bot" << true;
    QTest::newRow("dots inside names") << "acme.cloud" << "v1.2 bot" << true;
    QTest::newRow("leading dots") << "Acme" << "..hidden" << true;
    QTest::newRow("unnamed robot") << "Acme" << "" << true;
    QTest::newRow("robot climbs") << "Acme" << "../../x" << false;
    QTest::newRow("workspace climbs") << "../../x" << "Bot" << false;
    QTest::newRow("robot is ..") << "Acme" << ".." << false;
    QTest::newRow("robot is .") << "Acme" << "." << false;
    QTest::newRow("workspace is ..") << ".." << "Bot" << false;
    QTest::newRow("only dots") << "Acme" << "..." << false;
    QTest::newRow("slash") << "Acme" << "a/b" << false;
    QTest::newRow("backslash") << "Acme" << "a\\..\\..\\b" << false;
    QTest::newRow("absolute") << "/etc" << "passwd" << false;
}

void TestLogs::logFolder()
{
    QFETCH(QString, workspace);
    QFETCH(QString, robot);
    QFETCH(bool, allowed);
    const QString folder = ConnectDialog::logFolder(workspace, robot);
    if (allowed) {
        QCOMPARE(folder, QDir::homePath() + "/AppData/Local/Carrowvane/logs/" + workspace + "/" + robot);
    } else {
        QCOMPARE(folder, QString());
    }
}

void TestLogs::openLogsOnlyInsideLogsFolder()
{
    UrlRecorder recorder;
    QDesktopServices::setUrlHandler("file", &recorder, "open");
    Board b;
    b.row("r1")->logsEntry()->trigger();
    QCOMPARE(recorder.opened,
             QList<QUrl>({QUrl::fromLocalFile(QDir::homePath() + "/AppData/Local/Carrowvane/logs/Acme/Alpha")}));

    recorder.opened.clear();
    b.select("r3");
    QVERIFY(b.acme->session("r3"));
    b.row("r3")->logsEntry()->trigger();   // named "../../x"
    QVERIFY(recorder.opened.isEmpty());

    b.acme->name = QStringLiteral("..");
    b.row("r1")->logsEntry()->trigger();
    QVERIFY(recorder.opened.isEmpty());
    QDesktopServices::unsetUrlHandler("file");
}

// Another robot shown and this one again: the log comes back as it was left,
// caret, scroll position, search text and options, as if its view had stayed;
// lines that came meanwhile move it as they would have moved that view.
void TestLogs::switchingRobotsKeepsTheLogAsLeft()
{
    Board b;
    QStringList lines;
    for (int i = 1; i <= 300; ++i)
        lines << QStringLiteral("line %1").arg(i);
    QVERIFY(b.showLog(lines));
    const auto view = [&b] { return b.view(QStringLiteral("r1")); };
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
        return [&b, prefix, count] {
            for (int i = 1; i <= count; ++i)
                b.log(QStringLiteral("r1"), QStringLiteral("%1 %2").arg(prefix).arg(i));
        };
    };
    const auto end = [&] { return view()->document()->characterCount() - 1; };

    // Following the newest line, nothing new: still at the bottom, caret at the end.
    QTRY_COMPARE(bar()->value(), bar()->maximum());
    QVERIFY(bar()->maximum() > 0);
    QCOMPARE(view()->textCursor().position(), end());
    away();
    QCOMPARE(view()->blockCount(), 300);
    QCOMPARE(bar()->value(), bar()->maximum());
    QCOMPARE(view()->textCursor().position(), end());

    // A search result, its scroll position, the search text and options.
    b.toolButton(QStringLiteral("r1"), QStringLiteral("Word match"))->click();
    b.search(QStringLiteral("r1"), QStringLiteral("line 50"));
    QCOMPARE(view()->textCursor().selectedText(), QStringLiteral("line 50"));
    const int anchor = view()->textCursor().anchor();
    const int position = view()->textCursor().position();
    const int scrolled = bar()->value();
    QVERIFY(scrolled < bar()->maximum());
    away();
    QCOMPARE(view()->textCursor().anchor(), anchor);
    QCOMPARE(view()->textCursor().position(), position);
    QCOMPARE(bar()->value(), scrolled);
    QCOMPARE(b.searchField(QStringLiteral("r1"))->text(), QStringLiteral("line 50"));
    QVERIFY(b.toolButton(QStringLiteral("r1"), QStringLiteral("Word match"))->isChecked());
    QVERIFY(!b.toolButton(QStringLiteral("r1"), QStringLiteral("Case sensitive"))->isChecked());
    QTest::keyClick(b.searchField(QStringLiteral("r1")), Qt::Key_Return);   // the search goes on from there
    QCOMPARE(view()->textCursor().block().text(), QStringLiteral("12:00:01 INFO line 50"));

    // Lines while away, the caret in sight: nothing moves.
    away(logHidden(QStringLiteral("hidden"), 100));
    QCOMPARE(view()->blockCount(), 400);
    QCOMPARE(bar()->value(), scrolled);
    QCOMPARE(view()->textCursor().position(), position);

    // Lines while away, the caret out of sight: the view goes to the caret.
    bar()->setValue(bar()->maximum());
    away(logHidden(QStringLiteral("more"), 100));
    QCOMPARE(view()->textCursor().position(), position);
    QCOMPARE(bar()->value(), view()->textCursor().block().blockNumber());

    // A caret at the end moves on with the lines: the view shows the newest.
    view()->moveCursor(QTextCursor::End);
    bar()->setValue(bar()->maximum());
    away(logHidden(QStringLiteral("newest"), 100));
    QCOMPARE(view()->document()->lastBlock().text(), QStringLiteral("12:00:01 INFO newest 100"));
    QCOMPARE(view()->textCursor().position(), end());
    QCOMPARE(bar()->value(), bar()->maximum());

    // The caret's line dropped off the top while away: caret and view at the top.
    b.search(QStringLiteral("r1"), QStringLiteral("newest 5"));
    QVERIFY(view()->textCursor().hasSelection());
    away(logHidden(QStringLiteral("flood"), 9000));
    QCOMPARE(view()->blockCount(), 8192);
    QCOMPARE(view()->document()->firstBlock().text(), QStringLiteral("12:00:01 INFO flood 809"));
    QCOMPARE(view()->textCursor().position(), 0);
    QCOMPARE(view()->textCursor().anchor(), 0);
    QCOMPARE(bar()->value(), 0);

    // Scrolled by hand, nothing new: the same place.
    bar()->setValue(100);
    away();
    QCOMPARE(bar()->value(), 100);
    QCOMPARE(view()->cursorForPosition(QPoint(10, 10)).block().text(), QStringLiteral("12:00:01 INFO flood 909"));

    // Cleared while away (the row's entry), then a line: the caret follows it from the start.
    away([&] {
        emit b.row(QStringLiteral("r1"))->clearAction();
        b.log(QStringLiteral("r1"), QStringLiteral("after clearing"));
    });
    QCOMPARE(rt::blocks(view()), QStringList{QStringLiteral("12:00:01 INFO after clearing")});
    QCOMPARE(view()->textCursor().position(), end());
    QCOMPARE(bar()->value(), 0);
}

// The lines of a robot not on display are kept in its store; only the log on
// display has a page and a view, and a robot's session has no sign-in page.
void TestLogs::onlyTheLogOnDisplayHasAView()
{
    Board b;
    QVERIFY(b.showLog({"one"}));
    b.log(QStringLiteral("r2"), QStringLiteral("for r2"));
    b.log(QStringLiteral("r1"), QStringLiteral("two"));
    QCoreApplication::processEvents();
    Session *r1 = b.acme->session(QStringLiteral("r1"));
    Session *r2 = b.acme->session(QStringLiteral("r2"));
    QVERIFY(r1->logView.ifBuilt() && r1->logView.ifBuilt()->isVisible());
    QVERIFY(!r2->logPage.ifBuilt());
    QVERIFY(!r2->logView.ifBuilt());
    QVERIFY(!r1->signInPage && !r2->signInPage);
    QCOMPARE(r2->log.lines(), QStringList{QStringLiteral("12:00:01 INFO for r2")});
    QCOMPARE(b.dlg.findChildren<QPlainTextEdit *>().size(), 1);

    // Showing r2's log (as its connection would) builds its view from the store and lets r1's go.
    r2->currentPage = r2->logPage;
    QVERIFY(!r2->logView.ifBuilt());
    b.select(QStringLiteral("r2"));
    QVERIFY(r2->logView.ifBuilt() && r2->logView.ifBuilt()->isVisible());
    QCOMPARE(rt::blocks(r2->logView.ifBuilt()), QStringList{QStringLiteral("12:00:01 INFO for r2")});
    QVERIFY(!r1->logView.ifBuilt());
    QTRY_COMPARE(b.dlg.findChildren<QPlainTextEdit *>().size(), 1);
    QCOMPARE(r1->log.lines(), QStringList({QStringLiteral("12:00:01 INFO one"), QStringLiteral("12:00:01 INFO two")}));
}

QTEST_MAIN(TestLogs)
#include "tst_logs.moc"

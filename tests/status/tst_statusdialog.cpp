/*
 * Drives StatusDialog through its public slots and buttons, then checks the label text, window
 * title, log view, the connected and disconnected signals and the isConnected flag. Each test
 * builds its own dialog, so no state carries from one test to the next. Data-driven tests pass raw
 * integers through StatusDialog::Status to cover values both inside and outside the enum. Log
 * tests read the QTextEdit document block by block to check line format, plain-text handling and
 * trimming at maxLogLines. The Logs test sends file URLs through QDesktopServices to a UrlCatcher
 * and changes HOME around the clicks, restoring it before any check can fail.
 */
#include <QDesktopServices>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>

#include "status/statusdialog.h"

// Receives the URLs the window asks the desktop to open, instead of a file manager.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    // URLs in the order they arrive; the Logs test expects exactly two and compares them.
    QList<QUrl> urls;
public slots:
    // QDesktopServices::setUrlHandler is given this slot's name as text, so it must stay a slot
    // taking a QUrl.
    void open(const QUrl &url) { urls << url; }
};

// QTest runs each private slot as a test, and each *_data slot supplies the rows for the test of
// the same name.
class TestStatusDialog : public QObject
{
    Q_OBJECT
private slots:
    void formAndInitialState();
    void statusTexts_data();
    void statusTexts();
    void connectedFlagMovesOnlyWithConnectAndDisconnect();
    void failedKeepsFlagAndReportsDisconnect();
    void outOfRangeStatusChangesNothing_data();
    void outOfRangeStatusChangesNothing();
    void titleGrowsWithEachName();
    void logLineFormat();
    void logKeepsNewest8192Lines();
    void buttons();
    void openLogsAsksForAFileUrl_data();
    void openLogsAsksForAFileUrl();
};

// Looks the button up by objectName. qFatal stops the whole run when no such button exists,
// instead of letting the caller dereference a null pointer.
static QPushButton *button(StatusDialog &d, const char *name)
{
    auto *b = d.findChild<QPushButton *>(QString::fromLatin1(name));
    if (!b)
        qFatal("button %s missing", name);
    return b;
}

// Checks the defaults a new dialog has before any slot is called: it is hidden, it already shows
// "Connecting" although isConnected is false, and the log view is read-only.
void TestStatusDialog::formAndInitialState()
{
    StatusDialog d;
    QCOMPARE(d.objectName(), QStringLiteral("StatusDialog"));
    QCOMPARE(d.size(), QSize(963, 537));
    QVERIFY(!d.isVisible());
    // This initial title is the prefix that titleGrowsWithEachName appends to.
    QCOMPARE(d.windowTitle(), QStringLiteral("Carrowvane Connect ( your_workspace.carrowvane.cloud )"));
    QCOMPARE(d.findChild<QLabel *>("label")->text(), QStringLiteral("Current State:"));
    QCOMPARE(d.stateLabel()->objectName(), QStringLiteral("statusLabel"));
    QCOMPARE(d.stateLabel()->text(), QStringLiteral("Connecting"));
    QCOMPARE(button(d, "disconnectButton")->text(), QStringLiteral("Disconnect"));
    QCOMPARE(button(d, "disconnectButton")->maximumWidth(), 128);
    QCOMPARE(button(d, "logsButton")->text(), QStringLiteral("Logs"));
    QCOMPARE(button(d, "clearButton")->text(), QStringLiteral("Clear"));
    QCOMPARE(button(d, "hideButton")->text(), QStringLiteral("Hide"));
    QCOMPARE(d.logView()->objectName(), QStringLiteral("logs"));
    QVERIFY(d.logView()->isReadOnly());
    QVERIFY(!d.isConnected());
}

// Maps a raw status number to the expected label and signal counts. Only 3 emits connected and
// sets the flag, and only 4 emits disconnected. Row 6 also reads "Connected" but emits nothing.
// Rows 7 and 8 run on a dialog that is not connected, so they show "Connecting".
void TestStatusDialog::statusTexts_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("connectedSignals");
    QTest::addColumn<int>("disconnectedSignals");
    QTest::newRow("1") << 1 << "Connecting" << 0 << 0;
    QTest::newRow("2") << 2 << "Disconnected" << 0 << 0;
    QTest::newRow("3") << 3 << "Connected" << 1 << 0;
    QTest::newRow("4") << 4 << "Failed" << 0 << 1;
    QTest::newRow("5") << 5 << "Running flow" << 0 << 0;
    QTest::newRow("6") << 6 << "Connected" << 0 << 0;
    QTest::newRow("7 unconnected") << 7 << "Connecting" << 0 << 0;
    QTest::newRow("8 unconnected") << 8 << "Connecting" << 0 << 0;
}

void TestStatusDialog::statusTexts()
{
    QFETCH(int, status);
    QFETCH(QString, text);
    QFETCH(int, connectedSignals);
    QFETCH(int, disconnectedSignals);

    StatusDialog d;
    // Overwrites the label first, so a row only passes if handleStatusChange writes the label
    // itself; otherwise rows expecting "Connecting" would pass on the default text.
    d.stateLabel()->setText(QStringLiteral("before"));
    // The spies are created before the single call, so they count only the signals caused by this
    // one status.
    QSignalSpy up(&d, &StatusDialog::connected);
    QSignalSpy down(&d, &StatusDialog::disconnected);
    d.handleStatusChange(StatusDialog::Status(status));
    QCOMPARE(d.stateLabel()->text(), text);
    QCOMPARE(up.count(), connectedSignals);
    QCOMPARE(down.count(), disconnectedSignals);
    // On a new dialog only status 3 sets the flag. Status 4 emits disconnected, but the flag was
    // never true.
    QCOMPARE(d.isConnected(), status == 3);
}

// Order matters here: the flag decides whether the waiting statuses show their own text or
// "Connecting".
void TestStatusDialog::connectedFlagMovesOnlyWithConnectAndDisconnect()
{
    StatusDialog d;
    // Before any Connected, WaitingInput still reads "Connecting".
    d.handleStatusChange(StatusDialog::WaitingInput);
    QCOMPARE(d.stateLabel()->text(), QStringLiteral("Connecting"));

    QSignalSpy up(&d, &StatusDialog::connected);
    d.handleStatusChange(StatusDialog::Connected);
    QCOMPARE(up.count(), 1);
    QVERIFY(d.isConnected());
    // Once connected, the waiting statuses show their own words.
    d.handleStatusChange(StatusDialog::WaitingInput);
    QCOMPARE(d.stateLabel()->text(), QStringLiteral("Waiting Input"));
    d.handleStatusChange(StatusDialog::WaitingSelection);
    QCOMPARE(d.stateLabel()->text(), QStringLiteral("Waiting Selection"));

    // Statuses other than 3 never move the flag.
    for (int s : {1, 2, 5, 6})
        d.handleStatusChange(StatusDialog::Status(s));
    // The list includes 2 ("Disconnected"), which still leaves the flag set.
    QVERIFY(d.isConnected());

    QSignalSpy down(&d, &StatusDialog::disconnected);
    // Clicking Disconnect emits disconnected once, clears the flag and blanks the label.
    QTest::mouseClick(button(d, "disconnectButton"), Qt::LeftButton);
    QCOMPARE(down.count(), 1);
    QVERIFY(!d.isConnected());
    // After Disconnect the label is empty, not "Disconnected".
    QCOMPARE(d.stateLabel()->text(), QString());
    // With the flag cleared, both waiting statuses fall back to "Connecting".
    d.handleStatusChange(StatusDialog::WaitingInput);
    QCOMPARE(d.stateLabel()->text(), QStringLiteral("Connecting"));
    d.handleStatusChange(StatusDialog::WaitingSelection);
    QCOMPARE(d.stateLabel()->text(), QStringLiteral("Connecting"));
}

// Failed emits disconnected but keeps the flag set, so a later WaitingSelection still shows its
// own text.
void TestStatusDialog::failedKeepsFlagAndReportsDisconnect()
{
    StatusDialog d;
    d.handleStatusChange(StatusDialog::Connected);
    QSignalSpy down(&d, &StatusDialog::disconnected);
    d.handleStatusChange(StatusDialog::Failed);
    QCOMPARE(d.stateLabel()->text(), QStringLiteral("Failed"));
    QCOMPARE(down.count(), 1);
    QVERIFY(d.isConnected());
    d.handleStatusChange(StatusDialog::WaitingSelection);
    QCOMPARE(d.stateLabel()->text(), QStringLiteral("Waiting Selection"));
}

// Values outside the enum, applied to both a not-connected and a connected dialog.
void TestStatusDialog::outOfRangeStatusChangesNothing_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<bool>("connectedBefore");
    QTest::newRow("0") << 0 << false;
    QTest::newRow("9") << 9 << false;
    QTest::newRow("0 connected") << 0 << true;
    QTest::newRow("9 connected") << 9 << true;
    QTest::newRow("-1") << -1 << false;
    QTest::newRow("1000") << 1000 << true;
}

void TestStatusDialog::outOfRangeStatusChangesNothing()
{
    QFETCH(int, status);
    QFETCH(bool, connectedBefore);
    StatusDialog d;
    if (connectedBefore)
        d.handleStatusChange(StatusDialog::Connected);
    // Sets a known label, "Running flow", so that any change caused by the bad value would show.
    d.handleStatusChange(StatusDialog::RunningFlow);
    // The spies start after the setup calls, so the Connected signal from setup is not counted.
    QSignalSpy up(&d, &StatusDialog::connected);
    QSignalSpy down(&d, &StatusDialog::disconnected);
    d.handleStatusChange(StatusDialog::Status(status));
    QCOMPARE(d.stateLabel()->text(), QStringLiteral("Running flow"));
    QCOMPARE(d.isConnected(), connectedBefore);
    QCOMPARE(up.count(), 0);
    QCOMPARE(down.count(), 0);

    // The slot is reachable by its signature too, as a peer would connect it.
    QVERIFY(QMetaObject::invokeMethod(&d, "handleStatusChange", Q_ARG(StatusDialog::Status, StatusDialog::Status(status))));
    QCOMPARE(d.stateLabel()->text(), QStringLiteral("Running flow"));
}

// Each call appends " Robot: <name>" and never replaces the previous name: A and then B give
// initial + " Robot: A Robot: B".
void TestStatusDialog::titleGrowsWithEachName()
{
    StatusDialog d;
    const QString initial = d.windowTitle();
    d.handleNameChange(QStringLiteral("A"));
    QCOMPARE(d.windowTitle(), initial + QStringLiteral(" Robot: A"));
    d.handleNameChange(QStringLiteral("B"));
    QCOMPARE(d.windowTitle(), initial + QStringLiteral(" Robot: A Robot: B"));
}

// Each entry is "time LEVEL message" with the level in upper case ("warn" becomes "WARN", "Info"
// becomes "INFO"), one block per call, so toPlainText joins entries with newlines.
void TestStatusDialog::logLineFormat()
{
    StatusDialog d;
    d.handleLog(QStringLiteral("12:00:01"), QStringLiteral("warn"), QStringLiteral("disk <almost> full"));
    d.handleLog(QStringLiteral("12:00:02"), QStringLiteral("Info"), QStringLiteral("done"));
    QCOMPARE(d.logView()->toPlainText(),
             QStringLiteral("12:00:01 WARN disk <almost> full\n12:00:02 INFO done"));

    // Messages are plain text, never markup, whatever they look like.
    const QStringList markup = {
        QStringLiteral("<b>bold</b> &amp; <i>it</i>"),
        QStringLiteral("<img src=\"file:///etc/passwd\"> <a href=\"x\">link</a>"),
        QStringLiteral("<!-- hidden --> text"),
        QStringLiteral("<table><tr><td>cell</td></tr></table>"),
        QStringLiteral("  two  blanks\tand a tab"),
    };
    // Each message must come back verbatim, including tags, entities, tabs and repeated blanks,
    // which rich-text insertion would strip, render or collapse.
    for (const QString &msg : markup) {
        d.handleLog(QStringLiteral("12:00:03"), QStringLiteral("info"), msg);
        QCOMPARE(d.logView()->document()->lastBlock().text(), QStringLiteral("12:00:03 INFO ") + msg);
    }
    // 2 earlier lines plus 5 markup lines make 7 blocks. A message parsed as a table or as markup
    // would change the count.
    QCOMPARE(d.logView()->document()->blockCount(), 2 + int(markup.size()));

    // After Clear the next entry must land in the first block, not after an empty one, so the
    // count is 1, not 2.
    QTest::mouseClick(button(d, "clearButton"), Qt::LeftButton);
    QCOMPARE(d.logView()->toPlainText(), QString());
    d.handleLog(QStringLiteral("t"), QStringLiteral("e"), QStringLiteral("again"));
    QCOMPARE(d.logView()->document()->blockCount(), 1);
}

void TestStatusDialog::logKeepsNewest8192Lines()
{
    StatusDialog d;
    const int total = StatusDialog::maxLogLines + 10;
    for (int i = 1; i <= total; ++i) {
        d.handleLog(QString::number(i), QStringLiteral("info"), QStringLiteral("line"));
        if (i == StatusDialog::maxLogLines) {
            QCOMPARE(d.logView()->document()->blockCount(), StatusDialog::maxLogLines);
            QCOMPARE(d.logView()->document()->firstBlock().text(), QStringLiteral("1 INFO line"));
        }
        if (i == StatusDialog::maxLogLines + 1) {
            QCOMPARE(d.logView()->document()->blockCount(), StatusDialog::maxLogLines);
            QCOMPARE(d.logView()->document()->firstBlock().text(), QStringLiteral("2 INFO line"));
        }
    }
    const QTextDocument *doc = d.logView()->document();
    QCOMPARE(doc->blockCount(), StatusDialog::maxLogLines);
    QCOMPARE(doc->firstBlock().text(), QStringLiteral("11 INFO line"));
    QCOMPARE(doc->lastBlock().text(), QStringLiteral("%1 INFO line").arg(total));
    // Every kept block is a whole line: no empty block left behind by a removed separator.
    QCOMPARE(doc->toPlainText().count(QLatin1Char('\n')), StatusDialog::maxLogLines - 1);
    // Appending and trimming leave no undo step behind, so removed lines are not kept by the undo
    // stack.
    QVERIFY(!doc->isUndoAvailable());
}

// The test waits until the window is exposed, so a false isVisible afterwards shows that Hide hid
// it.
void TestStatusDialog::buttons()
{
    StatusDialog d;
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QTest::mouseClick(button(d, "hideButton"), Qt::LeftButton);
    QVERIFY(!d.isVisible());
}

// Each row names a subfolder of the real HOME to use as HOME; the empty row keeps HOME unchanged.
void TestStatusDialog::openLogsAsksForAFileUrl_data()
{
    QTest::addColumn<QString>("homeName");
    QTest::newRow("plain") << QString();
    // Characters that a path read as URL text would turn into a fragment, a query or a scheme.
    QTest::newRow("blank and #") << QStringLiteral("my home #1");
    QTest::newRow("query and percent") << QStringLiteral("a?b=%41");
    QTest::newRow("colon") << QStringLiteral("c:x");
}

// The dialog must open the logs folder under the current home as a proper file URL. Both the
// button click and a direct handleOpenLogs call are checked. The URL handler and HOME are restored
// before the first check, because a failing QCOMPARE returns at once.
void TestStatusDialog::openLogsAsksForAFileUrl()
{
    QFETCH(QString, homeName);
    const QByteArray savedHome = qgetenv("HOME");
    if (!homeName.isEmpty()) {
        // Creates the folder, so HOME points at a path that exists.
        const QString home = QString::fromLocal8Bit(savedHome) + QLatin1Char('/') + homeName;
        QVERIFY(QDir().mkpath(home));
        qputenv("HOME", home.toLocal8Bit());
    }
    // Computed after HOME changes, so it holds the special characters of the row.
    const QString expected = QDir::homePath() + QStringLiteral("/AppData/Local/Carrowvane/logs");

    UrlCatcher catcher;
    // While this is set, each openUrl call with a file URL reaches catcher.open instead of the
    // desktop.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    StatusDialog d;
    QTest::mouseClick(button(d, "logsButton"), Qt::LeftButton);
    d.handleOpenLogs();
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
    qputenv("HOME", savedHome);

    // Exactly two URLs: one from the click and one from the direct call.
    QCOMPARE(catcher.urls.size(), 2);
    const QUrl url = catcher.urls.first();
    QVERIFY(url.isLocalFile());
    // If the URL were built by parsing the path as URL text, "#" would start a fragment and "?" a
    // query, and toLocalFile would lose the rest of the path.
    QCOMPARE(url.toLocalFile(), expected);
    QCOMPARE(url.fragment(), QString());
    QCOMPARE(url.query(), QString());
    // The click and the direct call produce the same URL.
    QCOMPARE(catcher.urls.at(1), url);
}

// QTEST_MAIN creates a full application object, which the dialog's widgets need.
QTEST_MAIN(TestStatusDialog)
#include "tst_statusdialog.moc"

// A robot's log store: the newest lines in order, the cut of long lines, text
// that comes back exactly as it went in, and the same lines a log view shows.

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QtTest>

#include "model/logstore.h"

namespace {

// Builds the reference lines by replaying the appends into a real plain-text view and reading back
// each block's text, so the store is checked against the view's own line splitting.
QStringList viewBlocks(const QStringList &appended)
{
    QPlainTextEdit view;
    for (const QString &line : appended)
        view.appendPlainText(line);
    QStringList blocks;
    for (QTextBlock b = view.document()->firstBlock(); b.isValid(); b = b.next())
        blocks << b.text();
    return blocks;
}

QString numbered(int i)
{
    // Lengths vary so lines end at every place of a chunk.
    return QStringLiteral("line %1 ").arg(i) + QString(i % 97, QLatin1Char('x'));
}

} // namespace

// Each _data slot feeds rows to the slot of the same name, and QTest runs that slot once per row.
class TestLogStore : public QObject
{
    Q_OBJECT
private slots:
    void keepsNewestLinesInOrder_data();
    void keepsNewestLinesInOrder();
    void cutsLongLines_data();
    void cutsLongLines();
    void textComesBackExactly_data();
    void textComesBackExactly();
    void linesAreTheViewsLines_data();
    void linesAreTheViewsLines();
    void droppedLengthFollowsTheView();
    void clear();
};

void TestLogStore::keepsNewestLinesInOrder_data()
{
    QTest::addColumn<int>("cap");
    QTest::addColumn<int>("lines");

    QTest::newRow("fewer than the cap") << LogStore::kMaxLines << 100;
    QTest::newRow("exactly the cap") << LogStore::kMaxLines << LogStore::kMaxLines;
    QTest::newRow("one more than the cap") << LogStore::kMaxLines << LogStore::kMaxLines + 1;
    // 20000 lines overwrite a full store more than twice, so the kept lines come from the middle
    // of the append sequence.
    QTest::newRow("wrapped more than twice") << LogStore::kMaxLines << 20000;
    QTest::newRow("small ring wrapped") << 4 << 10;
    // A cap of one keeps only the last line, so the first and last kept line are the same.
    QTest::newRow("ring of one") << 1 << 3;
}

void TestLogStore::keepsNewestLinesInOrder()
{
    QFETCH(int, cap);
    QFETCH(int, lines);
    LogStore store(cap);
    for (int i = 1; i <= lines; ++i)
        store.append(numbered(i));

    const int kept = std::min(cap, lines);
    QCOMPARE(store.size(), kept);
    // appendedCount counts every append, including lines that were later dropped, so it equals
    // lines rather than kept.
    QCOMPARE(store.appendedCount(), quint64(lines));
    const QStringList all = store.lines();
    QCOMPARE(all.size(), kept);
    for (int i = 0; i < kept; ++i) {
        if (all.at(i) != numbered(lines - kept + 1 + i))
            QFAIL(qPrintable(QStringLiteral("line %1 is \"%2\"").arg(i).arg(all.at(i))));
    }
    QCOMPARE(store.line(0), numbered(lines - kept + 1));
    QCOMPARE(store.line(kept - 1), numbered(lines));
    // Indexes past the end and negative indexes must return an empty string.
    QCOMPARE(store.line(kept), QString());
    QCOMPARE(store.line(-1), QString());
    QCOMPARE(store.text(), all.join(QLatin1Char('\n')));
}

void TestLogStore::cutsLongLines_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("kept");

    // A line of exactly kMaxLineLength characters is kept unchanged. Only longer lines get the
    // suffix that states how many UTF-16 units were removed.
    const QString limit(LogStore::kMaxLineLength, QLatin1Char('a'));
    QTest::newRow("at the limit") << limit << limit;
    QTest::newRow("one over") << limit + QLatin1Char('b')
                              << limit + QStringLiteral(" \u2026 [1 more characters]");
    // The removed count is written as (1 << 20) minus 8192, so this row assumes kMaxLineLength is
    // 8192.
    QTest::newRow("a megabyte") << QString(1 << 20, QLatin1Char('m'))
                                << QString(LogStore::kMaxLineLength, QLatin1Char('m'))
                                       + QStringLiteral(" \u2026 [%1 more characters]").arg((1 << 20) - 8192);
    // A surrogate pair across the limit is never split.
    const QString pair = QStringLiteral("\U0001F600");
    const QString head(LogStore::kMaxLineLength - 1, QLatin1Char('a'));
    // The head of limit - 1 characters is followed by a two-unit pair, so the pair would straddle
    // the limit. The cut stops before the pair, and the removed count is 4: two units of the pair
    // plus "zz".
    QTest::newRow("pair across the limit") << head + pair + QStringLiteral("zz")
                                           << head + QStringLiteral(" \u2026 [4 more characters]");
    // Here the pair's second unit lands exactly on the limit, so the whole pair is kept and only
    // the final "z" is counted as removed.
    QTest::newRow("pair ending at the limit") << QString(LogStore::kMaxLineLength - 2, QLatin1Char('a')) + pair + "z"
                                              << QString(LogStore::kMaxLineLength - 2, QLatin1Char('a')) + pair
                                                     + QStringLiteral(" \u2026 [1 more characters]");
}

void TestLogStore::cutsLongLines()
{
    QFETCH(QString, line);
    QFETCH(QString, kept);
    LogStore store;
    // append returns the stored form of the line, and the static cut must produce the same result
    // without a store.
    QCOMPARE(store.append(line), kept);
    QCOMPARE(store.lines(), QStringList{kept});
    QCOMPARE(LogStore::cut(line), kept);
}

void TestLogStore::textComesBackExactly_data()
{
    QTest::addColumn<QString>("line");

    QTest::newRow("ascii") << QStringLiteral("12:00:01 INFO plain text");
    QTest::newRow("latin") << QStringLiteral("Größe überschritten: café, naïve");
    QTest::newRow("cjk and cyrillic") << QStringLiteral("ロボット 已连接 робот");
    QTest::newRow("emoji pairs") << QStringLiteral("done \U0001F916\U0001F600 ok");
    QTest::newRow("markup and entities") << QStringLiteral("<b>bold</b> &amp; <img src=x onerror=alert(1)>");
    QTest::newRow("nul inside") << QString::fromUtf16(u"a\0b", 3);
    QTest::newRow("lone high surrogate") << QString::fromUtf16(u"x\xD800y", 3);
    QTest::newRow("lone low surrogate at the end") << QString::fromUtf16(u"x\xDC00", 2);
    QTest::newRow("swapped pair") << QString::fromUtf16(u"\xDE00\xD83D", 2);
    QTest::newRow("bidi override and bom") << QStringLiteral("\u202Egnp.exe\u202C \uFEFF\uFFFF\uFFFE");
    QTest::newRow("line separator stays in the line") << QStringLiteral("a\u2028b\tc\x1b[31m");
    QTest::newRow("empty") << QString();
}

void TestLogStore::textComesBackExactly()
{
    QFETCH(QString, line);
    // With a capacity of 3, the 15 appends wrap the store several times. The last three lines are
    // before 4, the tested line, and after 4.
    LogStore store(3);
    // Around other lines, and after a wrap, so the line is found in the middle of its chunk.
    for (int i = 0; i < 5; ++i) {
        store.append(QStringLiteral("before %1").arg(i));
        store.append(line);
        store.append(QStringLiteral("after %1").arg(i));
    }
    QCOMPARE(store.size(), 3);
    QCOMPARE(store.line(1), line);
    // The length is checked on its own, so a lost NUL or a dropped surrogate shows up as a size
    // mismatch.
    QCOMPARE(store.line(1).size(), line.size());
    QCOMPARE(store.lines(), QStringList({QStringLiteral("before 4"), line, QStringLiteral("after 4")}));
}

void TestLogStore::linesAreTheViewsLines_data()
{
    QTest::addColumn<QStringList>("appended");

    QTest::newRow("one per line") << QStringList{"a", "b", "c"};
    QTest::newRow("newline inside") << QStringList{"a\nb", "c"};
    // Lone carriage returns, CRLF pairs and LF-CR pairs are each split however the view splits
    // them, whatever that turns out to be.
    QTest::newRow("carriage return and crlf") << QStringList{"a\rb\r\nc", "d\n\re"};
    QTest::newRow("paragraph and frame marks")
        << QStringList{QStringLiteral("a\u2029b\uFDD0c\uFDD1d")};
    QTest::newRow("breaks at the ends") << QStringList{"\nfirst", "last\n", "\r\n", "x"};
    // U+2028 must stay inside its line, while U+2029 in the row above is one of the breaks under
    // test.
    QTest::newRow("line separator is no break") << QStringList{QStringLiteral("a\u2028b")};
}

void TestLogStore::linesAreTheViewsLines()
{
    QFETCH(QStringList, appended);
    LogStore store;
    for (const QString &line : appended)
        store.append(line);
    const QStringList blocks = viewBlocks(appended);
    // Lines containing breaks are split into several stored lines, matching the view's blocks one
    // for one.
    QCOMPARE(store.lines(), blocks);
    QCOMPARE(viewBlocks({store.text()}), blocks);   // one edit of the whole store gives the same view
}

void TestLogStore::droppedLengthFollowsTheView()
{
    // The store's dropped length is how far a document position moves when
    // the view drops the same lines.
    const QStringList lines{QStringLiteral("plain"), QStringLiteral("é\U0001F600"),
                            QString::fromUtf16(u"\xD800lone", 5), QStringLiteral("ロボ\nx"), QStringLiteral("tail")};
    // Both the store and the view are limited to two lines, so each drops its oldest lines at the
    // same moments.
    LogStore store(2);
    QPlainTextEdit view;
    qint64 expected = 0;
    for (const QString &line : lines) {
        store.append(line);
        view.appendPlainText(line);
        while (view.blockCount() > 2) {
            // A block's length counts its separator. So "plain" adds 6, and "é" plus the emoji
            // adds 4, since the emoji is two UTF-16 units.
            expected += view.document()->firstBlock().length();
            QTextCursor cursor(view.document());
            // From the document start, this selects the first block together with its separator,
            // so removing it leaves the next block first.
            cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
        // Checked after every append. The line "ロボ\nx" adds two blocks at once and forces two
        // drops in one step.
        QCOMPARE(store.droppedLength(), expected);
    }
    QVERIFY(expected > 0);
    // The embedded newline split "ロボ\nx" into separate lines, so "x" survives as its own line next
    // to "tail".
    QCOMPARE(store.lines(), QStringList({QStringLiteral("x"), QStringLiteral("tail")}));
}

void TestLogStore::clear()
{
    LogStore store(100);
    // 250 lines into a capacity of 100 drop 150 lines, which guarantees a nonzero dropped length
    // before the clear.
    for (int i = 0; i < 250; ++i)
        store.append(numbered(i));
    QVERIFY(store.droppedLength() > 0);
    const qsizetype full = store.memoryUsed();
    QVERIFY(full > 0);

    store.clear();
    QVERIFY(store.isEmpty());
    QCOMPARE(store.lines(), QStringList());
    QCOMPARE(store.text(), QString());
    QCOMPARE(store.droppedLength(), 0);
    // clear resets the content, the dropped length and the memory used, but it increments
    // clearCount.
    QCOMPARE(store.clearCount(), quint64(1));
    QCOMPARE(store.memoryUsed(), 0);   // the text is let go, not kept for later

    store.append(QStringLiteral("after"));
    QCOMPARE(store.lines(), QStringList{QStringLiteral("after")});
    // appendedCount survives the clear: 250 earlier appends plus this one make 251.
    QCOMPARE(store.appendedCount(), quint64(251));
}

QTEST_MAIN(TestLogStore)
#include "tst_logstore.moc"

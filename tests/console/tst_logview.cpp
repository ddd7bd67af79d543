// The log view on its own, over a store it paints from: selecting with the
// mouse, copying, what a screen reader reads, following the newest line and
// staying put, a line taller than the view, and texts that are no markup.
// With CV_SCREENSHOT_DIR set, saves logview.png there.

#include <QAccessible>
#include <QClipboard>
#include <QDir>
#include <QScrollBar>
#include <QtTest>

#include "console/logview.h"
#include "model/logstore.h"

namespace {

// A view of a store, shown at a fixed size.
struct Shown
{
    LogStore store;
    LogView view{&store};

    explicit Shown(const QStringList &lines, QSize size = {420, 200})
    {
        for (const QString &line : lines)
            store.append(line);
        view.resize(size);
        view.show();
        view.sync();
    }
    void add(const QString &line)
    {
        store.append(line);
        view.storeChanged();
    }
    // The middle of a row's first visual line, x from the viewport's left.
    QPoint rowPoint(int row, int x = 0) const
    {
        for (int y = 0; y < view.viewport()->height(); ++y)
            if (view.rowAt({x, y}) == row)
                return {x, y + view.fontMetrics().height() / 2};
        return {-1, -1};
    }
    // The row shown lowest in the view.
    int bottomRow() const
    {
        for (int y = view.viewport()->height() - 1; y >= 0; --y)
            if (view.rowAt({0, y}) >= 0)
                return view.rowAt({0, y});
        return -1;
    }
    QAccessibleTextInterface *text() const
    {
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(const_cast<LogView *>(&view));
        return iface ? iface->textInterface() : nullptr;
    }
};

QStringList numbered(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QStringLiteral("12:00:01 INFO line %1").arg(i);
    return lines;
}

} // namespace

class TestLogView : public QObject
{
    Q_OBJECT
private slots:
    void mouseSelectsAndCopies_data();
    void mouseSelectsAndCopies();
    void screenReaderReadsTextAndSelection();
    void followsNewestUntilScrolledAway();
    void tallLineIsScrolledThrough();
    void linesDroppedOffTheTopKeepTheViewOnItsText();
};

void TestLogView::mouseSelectsAndCopies_data()
{
    QTest::addColumn<QString>("second");
    QTest::newRow("plain") << QStringLiteral("12:00:02 INFO second line");
    QTest::newRow("markup") << QStringLiteral("<b>bold</b> <img src=x> &amp; <a href='file:///etc'>link</a>");
    QTest::newRow("direction overrides") << QStringLiteral("\u202Eevil\u202C \u2067rtl\u2069 \u05E9\u05DC\u05D5\u05DD tail");
    QTest::newRow("control characters and tabs") << QStringLiteral("a\tb\u0007c\u0000d\u001Be[31m");
    QTest::newRow("lone surrogate") << (QStringLiteral("x") + QChar(0xD800) + QStringLiteral("y"));
}

void TestLogView::mouseSelectsAndCopies()
{
    QFETCH(QString, second);
    Shown s({QStringLiteral("12:00:01 INFO first line"), second, QStringLiteral("12:00:03 INFO third line")});
    QVERIFY(QTest::qWaitForWindowExposed(&s.view));
    QCOMPARE(s.view.lineText(1), second);   // kept as it came: no markup, no stripping

    // Pressed at the start of the first line, dragged into the third.
    QWidget *viewport = s.view.viewport();
    const QPoint from = s.rowPoint(0);
    const QPoint to = s.rowPoint(2);
    QVERIFY(from.y() >= 0 && to.y() > from.y());
    QTest::mousePress(viewport, Qt::LeftButton, {}, from);
    QMouseEvent move(QEvent::MouseMove, to, viewport->mapToGlobal(to), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(viewport, &move);
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, to);
    QVERIFY(s.view.hasSelection());
    QCOMPARE(s.view.anchor(), s.view.start());
    QCOMPARE(s.view.caretRow(), 2);
    const QString selected = s.view.selectedText();
    QVERIFY(selected.startsWith(QStringLiteral("12:00:01 INFO first line\n") + second + QLatin1Char('\n')));

    QTest::keyClick(&s.view, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(QGuiApplication::clipboard()->text(), selected);

    // A double click takes a word; Shift+click extends from the anchor.
    QTest::mouseDClick(viewport, Qt::LeftButton, {}, s.rowPoint(2, s.view.fontMetrics().horizontalAdvance("12:00:03 INFO thi")));
    QCOMPARE(s.view.selectedText(), QStringLiteral("third"));
    QTest::mouseClick(viewport, Qt::LeftButton, Qt::ShiftModifier, s.rowPoint(0));
    QCOMPARE(s.view.anchor().line, s.view.start().line + 2);
    QCOMPARE(s.view.caret(), s.view.start());

    QTest::keyClick(&s.view, Qt::Key_A, Qt::ControlModifier);
    QCOMPARE(s.view.selectedText(), s.store.lines().join(QLatin1Char('\n')));

    const QString dir = qEnvironmentVariable("CV_SCREENSHOT_DIR");
    if (!dir.isEmpty() && QByteArray(QTest::currentDataTag()) == "markup") {
        s.view.setSelection({s.view.start().line + 1, 0}, {s.view.start().line + 1, 11});
        QDir().mkpath(dir);
        QVERIFY(s.view.grab().save(QDir(dir).filePath(QStringLiteral("logview.png"))));
    }
}

void TestLogView::screenReaderReadsTextAndSelection()
{
    Shown s({QStringLiteral("alpha"), QStringLiteral("beta gamma"), QStringLiteral("delta")});
    QAccessibleTextInterface *text = s.text();
    QVERIFY(text);
    const QString all = QStringLiteral("alpha\nbeta gamma\ndelta");
    QCOMPARE(text->characterCount(), int(all.size()));
    QCOMPARE(text->text(0, text->characterCount()), all);
    QCOMPARE(text->text(6, 10), QStringLiteral("beta"));
    QCOMPARE(text->selectionCount(), 0);
    QCOMPARE(text->cursorPosition(), int(all.size()));   // a new view's caret: the end

    QVERIFY(s.view.find(QStringLiteral("GAMMA"), true, Qt::CaseInsensitive, true));
    int start = -1;
    int end = -1;
    text->selection(0, &start, &end);
    QCOMPARE(all.mid(start, end - start), QStringLiteral("gamma"));

    // A screen reader that sets the selection moves the view's.
    text->setSelection(0, 0, 5);
    QCOMPARE(s.view.selectedText(), QStringLiteral("alpha"));
    text->setSelection(0, 12, 200);   // beyond the end: up to the end
    QCOMPARE(s.view.selectedText(), QStringLiteral("amma\ndelta"));
}

void TestLogView::followsNewestUntilScrolledAway()
{
    Shown s(numbered(200));
    QScrollBar *bar = s.view.verticalScrollBar();
    QVERIFY(bar->maximum() > 0);
    QCOMPARE(bar->value(), bar->maximum());
    QVERIFY(s.view.isAtBottom());

    s.add(QStringLiteral("12:00:01 INFO newest"));
    QTRY_VERIFY(!s.view.hasPendingLines());
    QCOMPARE(bar->value(), bar->maximum());
    QCOMPARE(s.view.lineText(s.bottomRow()), QStringLiteral("12:00:01 INFO newest"));

    // Shrunk while following: still the newest at the bottom.
    s.view.resize(420, 120);
    QCOMPARE(bar->value(), bar->maximum());

    // Scrolled up by the wheel: new lines leave the view where it is.
    QWheelEvent wheel(QPointF(20, 20), s.view.viewport()->mapToGlobal(QPointF(20, 20)), {}, QPoint(0, 240),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(s.view.viewport(), &wheel);
    const int scrolled = bar->value();
    QVERIFY(scrolled < bar->maximum());
    const QString top = s.view.lineText(s.view.rowAt(QPoint(0, 12)));
    for (int i = 0; i < 50; ++i)
        s.add(QStringLiteral("later %1").arg(i));
    QTRY_VERIFY(!s.view.hasPendingLines());
    QCOMPARE(bar->value(), scrolled);
    QCOMPARE(s.view.lineText(s.view.rowAt(QPoint(0, 12))), top);

    // Ctrl+End: following again.
    QTest::keyClick(&s.view, Qt::Key_End, Qt::ControlModifier);
    QVERIFY(s.view.isAtBottom());
    s.add(QStringLiteral("last"));
    s.view.sync();
    QCOMPARE(bar->value(), bar->maximum());
}

// A line longer than the view is tall (they are kept up to 8,192 characters)
// is read through in pixels, from its start to its end.
void TestLogView::tallLineIsScrolledThrough()
{
    QString tall;
    for (int i = 0; i < 400; ++i)
        tall += QStringLiteral("word%1 ").arg(i, 3, 10, QLatin1Char('0'));
    Shown s({QStringLiteral("before"), tall}, {260, 140});
    QAccessibleTextInterface *text = s.text();
    const auto offsetAtTop = [&] { return text->offsetAtPoint(s.view.viewport()->mapToGlobal(QPoint(0, 12))); };
    // Following: the end of the tall line shows.
    QVERIFY(offsetAtTop() > int(tall.size()) / 2);
    QTest::keyClick(&s.view, Qt::Key_Home, Qt::ControlModifier);
    QCOMPARE(offsetAtTop(), 0);
    int previous = offsetAtTop();
    int steps = 0;
    // Down a line at a time: every press shows more of it, until its end.
    while (!s.view.isAtBottom() && steps < 1000) {
        QTest::keyClick(&s.view, Qt::Key_Down);
        const int now = offsetAtTop();
        QVERIFY2(now > previous || s.view.isAtBottom(), qPrintable(QStringLiteral("step %1").arg(steps)));
        previous = now;
        ++steps;
    }
    QVERIFY(s.view.isAtBottom());
    QVERIFY(steps > 10);
}

// Lines dropping off the top (the store keeps the newest) keep the caret
// and the view on their text; a caret whose line went moves to the start.
void TestLogView::linesDroppedOffTheTopKeepTheViewOnItsText()
{
    LogStore store(100);
    for (const QString &line : numbered(100))
        store.append(line);
    LogView view(&store);
    view.resize(420, 200);
    view.show();
    view.verticalScrollBar()->setValue(50);
    const QString top = view.lineText(view.rowAt(QPoint(0, 12)));
    QCOMPARE(top, QStringLiteral("12:00:01 INFO line 51"));
    view.setSelection({view.start().line + 60, 0}, {view.start().line + 60, 5});
    const LogView::Position caret = view.caret();
    for (int i = 0; i < 30; ++i)
        store.append(QStringLiteral("new %1").arg(i));
    view.sync();
    QCOMPARE(view.lineText(view.rowAt(QPoint(0, 12))), top);
    QCOMPARE(view.verticalScrollBar()->value(), 20);
    QCOMPARE(view.caret(), caret);
    QCOMPARE(view.lineText(view.caretRow()), QStringLiteral("12:00:01 INFO line 61"));

    for (int i = 0; i < 70; ++i)
        store.append(QStringLiteral("more %1").arg(i));
    view.sync();
    QCOMPARE(view.caret(), view.start());
    QCOMPARE(view.verticalScrollBar()->value(), 0);
}

QTEST_MAIN(TestLogView)
#include "tst_logview.moc"

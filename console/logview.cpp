#include "console/logview.h"

#include "model/logstore.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// Space between the view's padding and the text, as a text document keeps.
constexpr int kMargin = 4;
constexpr QColor kBackground(0x36, 0x39, 0x3f);
constexpr QColor kText(0xff, 0xff, 0xff);
constexpr QColor kSelection(0xc0, 0xcd, 0xda);
// The frame shows where the focus is, without moving the text.
const char kFrameStyle[] = "LogView{background-color: #36393f; margin: 0px; padding: 7px; border: 1px solid #36393f;} "
                           "LogView:focus{border-color: #c0cdda;}";
// Layouts kept beyond those on screen (a page up or down without laying out again).
constexpr int kSpareLayouts = 256;

} // namespace

char *toString(const LogView::Position &p)
{
    return qstrdup(QByteArray("line " + QByteArray::number(p.line) + ", column " + QByteArray::number(p.column))
                       .constData());
}

// What a screen reader reads of the log: its text, caret and selection, as
// of a read-only multi-line text field. Offsets count the kept lines with a
// line break after each but the last.
class LogViewAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit LogViewAccessible(LogView *view) : QAccessibleWidget(view, QAccessible::EditableText) {}

    static QAccessibleInterface *factory(const QString &className, QObject *object)
    {
        if (className == QLatin1String("LogView") && object && object->isWidgetType())
            return new LogViewAccessible(static_cast<LogView *>(object));
        return nullptr;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.readOnly = true;
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return text(0, characterCount());
        return QAccessibleWidget::text(t);
    }

    void selection(int index, int *start, int *end) const override
    {
        *start = *end = 0;
        if (index != 0 || !view()->hasSelection())
            return;
        const int a = offsetOf(view()->anchor());
        const int c = offsetOf(view()->caret());
        *start = std::min(a, c);
        *end = std::max(a, c);
    }
    int selectionCount() const override { return view()->hasSelection() ? 1 : 0; }
    void addSelection(int start, int end) override { setSelection(0, start, end); }
    void removeSelection(int) override { view()->moveCaret(view()->caret()); }
    void setSelection(int, int start, int end) override
    {
        view()->setSelection(positionOf(start), positionOf(end));
    }
    int cursorPosition() const override { return offsetOf(view()->caret()); }
    void setCursorPosition(int position) override { view()->moveCaret(positionOf(position)); }
    QString text(int start, int end) const override
    {
        QString all;
        int offset = 0;
        for (int row = 0; row < view()->lineCount() && offset < end; ++row) {
            const QString line = view()->lineText(row) + (row + 1 < view()->lineCount() ? QStringLiteral("\n") : QString());
            const int from = std::max(0, start - offset);
            const int to = std::min(int(line.size()), end - offset);
            if (from < to)
                all += QStringView(line).mid(from, to - from);
            offset += int(line.size());
        }
        return all;
    }
    int characterCount() const override
    {
        const LogStore &store = *view()->m_store;
        int count = std::max(0, store.size() - 1);
        for (int row = 0; row < store.size(); ++row)
            count += store.lineLength(row);
        return count;
    }
    QRect characterRect(int) const override { return {}; }
    int offsetAtPoint(const QPoint &point) const override
    {
        return offsetOf(view()->positionAt(view()->viewport()->mapFromGlobal(point)));
    }
    void scrollToSubstring(int start, int) override
    {
        view()->moveCaret(positionOf(start));
        view()->ensureCaretVisible();
    }
    QString attributes(int offset, int *start, int *end) const override
    {
        *start = *end = offset;
        return {};
    }

private:
    LogView *view() const { return static_cast<LogView *>(widget()); }

    int offsetOf(LogView::Position p) const
    {
        const LogStore &store = *view()->m_store;
        const quint64 first = view()->firstLine();
        if (store.isEmpty() || p.line < first)
            return 0;
        const int row = int(std::min<quint64>(p.line - first, quint64(store.size())));
        int offset = 0;
        for (int i = 0; i < row; ++i)
            offset += store.lineLength(i) + 1;
        return row < store.size() ? offset + p.column : offset - 1;
    }
    LogView::Position positionOf(int offset) const
    {
        const LogStore &store = *view()->m_store;
        const quint64 first = view()->firstLine();
        for (int row = 0; row < store.size(); ++row) {
            const int length = store.lineLength(row);
            if (offset <= length)
                return {first + quint64(row), std::max(0, offset)};
            offset -= length + 1;
        }
        return view()->end();
    }
};

LogView::LogView(const LogStore *store, QWidget *parent)
    : QAbstractScrollArea(parent)
    , m_store(store)
{
    static const bool accessible = [] {
        QAccessible::installFactory(&LogViewAccessible::factory);
        return true;
    }();
    Q_UNUSED(accessible);
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setStyleSheet(QString::fromLatin1(kFrameStyle));
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    verticalScrollBar()->setSingleStep(1);
    m_clearCount = store->clearCount();
    m_anchor = m_caret = m_end = end();
    m_topLine = firstLine();
    scrollToBottom();
}

LogView::~LogView()
{
    dropLayouts();
}

quint64 LogView::firstLine() const
{
    return m_store->appendedCount() - quint64(m_store->size());
}

int LogView::lineCount() const
{
    return m_store->size();
}

QString LogView::lineText(int row) const
{
    return m_store->line(row);
}

QStringList LogView::lines() const
{
    return m_store->lines();
}

QString LogView::textOf(quint64 line) const
{
    const quint64 first = firstLine();
    return line < first ? QString() : m_store->line(int(line - first));
}

LogView::Position LogView::start() const
{
    return {firstLine(), 0};
}

LogView::Position LogView::end() const
{
    if (m_store->isEmpty())
        return {m_store->appendedCount(), 0};
    return {m_store->appendedCount() - 1, m_store->lineLength(m_store->size() - 1)};
}

LogView::Position LogView::clamp(Position p) const
{
    if (m_store->isEmpty() || p.line >= m_store->appendedCount())
        return end();
    if (p.line < firstLine())
        return start();
    p.column = std::clamp(p.column, 0, m_store->lineLength(int(p.line - firstLine())));
    return p;
}

int LogView::caretRow() const
{
    const Position c = clamp(m_caret);
    return m_store->isEmpty() ? 0 : int(c.line - firstLine());
}

QString LogView::selectedText() const
{
    if (!hasSelection())
        return {};
    const Position from = std::min(m_anchor, m_caret);
    const Position to = std::max(m_anchor, m_caret);
    QString text;
    for (quint64 line = from.line; line <= to.line; ++line) {
        const QString whole = textOf(line);
        const int a = line == from.line ? from.column : 0;
        const int b = line == to.line ? to.column : int(whole.size());
        if (line != from.line)
            text += QLatin1Char('\n');
        text += QStringView(whole).mid(a, std::max(0, b - a));
    }
    return text;
}

void LogView::setSelection(Position anchor, Position caret)
{
    const Position oldAnchor = m_anchor;
    const Position oldCaret = m_caret;
    m_anchor = clamp(anchor);
    m_caret = clamp(caret);
    notifySelection(oldAnchor, oldCaret);
}

void LogView::notifySelection(const Position &oldAnchor, const Position &oldCaret)
{
    if (oldAnchor == m_anchor && oldCaret == m_caret)
        return;
    viewport()->update();
    if (QAccessible::isActive()) {
        if (QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(this)) {
            int start = 0;
            int end = 0;
            iface->textInterface()->selection(0, &start, &end);
            QAccessibleTextSelectionEvent selection(this, start, end);
            selection.setCursorPosition(iface->textInterface()->cursorPosition());
            QAccessible::updateAccessibility(&selection);
        }
    }
}

void LogView::selectAll()
{
    setSelection(start(), end());
}

void LogView::copy() const
{
    if (hasSelection())
        QGuiApplication::clipboard()->setText(selectedText());
}

void LogView::storeChanged()
{
    if (m_syncQueued)
        return;
    m_syncQueued = true;
    // A zero timer rather than a queued call: a flooding robot got fewer lines
    // through and held the event loop longer with a queued call (bench_logflood).
    QTimer::singleShot(0, this, [this] {
        if (m_syncQueued)
            sync();
    });
}

void LogView::detach()
{
    if (!m_none)
        m_none = std::make_unique<LogStore>(1);
    m_store = m_none.get();
    m_syncQueued = false;
    dropLayouts();
    m_clearCount = m_store->clearCount();
    m_anchor = m_caret = m_end = end();
    m_topLine = firstLine();
    m_topOffset = 0;
    setTop(m_topLine, 0);
}

void LogView::sync()
{
    m_syncQueued = false;
    const Position oldAnchor = m_anchor;
    const Position oldCaret = m_caret;
    const bool wasAtBottom = m_atBottom;
    if (m_store->clearCount() != m_clearCount) {
        // Clearing leaves the caret at the start of an empty log, that is at its end.
        m_clearCount = m_store->clearCount();
        dropLayouts();
        m_anchor = m_caret = m_end = end();
        m_topLine = firstLine();
        m_topOffset = 0;
    } else {
        // A place at the log's end moves on with the lines added; one whose
        // line dropped off the top goes to the start.
        const Position newEnd = end();
        m_anchor = m_anchor == m_end ? newEnd : clamp(m_anchor);
        m_caret = m_caret == m_end ? newEnd : clamp(m_caret);
        m_end = newEnd;
        const quint64 first = firstLine();
        for (auto it = m_layouts.begin(); it != m_layouts.end();) {
            if (it.key() < first) {
                delete it.value();
                it = m_layouts.erase(it);
            } else {
                ++it;
            }
        }
        if (m_topLine < first) {
            m_topLine = first;
            m_topOffset = 0;
        }
    }
    if (wasAtBottom)
        scrollToBottom();
    else
        setTop(m_topLine, m_topOffset);
    notifySelection(oldAnchor, oldCaret);
    if (QAccessible::isActive()) {
        QAccessibleEvent changed(this, QAccessible::TextUpdated);
        QAccessible::updateAccessibility(&changed);
    }
    viewport()->update();
}

int LogView::textWidth() const
{
    return std::max(1, viewport()->width() - 2 * kMargin);
}

void LogView::dropLayouts()
{
    qDeleteAll(m_layouts);
    m_layouts.clear();
}

QTextLayout *LogView::layoutOf(quint64 line) const
{
    if (m_layoutWidth != textWidth()) {
        const_cast<LogView *>(this)->dropLayouts();
        m_layoutWidth = textWidth();
    }
    if (QTextLayout *known = m_layouts.value(line))
        return known;
    auto *layout = new QTextLayout(textOf(line), font());
    QTextOption option(Qt::AlignLeft);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(Qt::LeftToRight);
    layout->setTextOption(option);
    layout->setCacheEnabled(true);
    layout->beginLayout();
    qreal y = 0;
    for (QTextLine row = layout->createLine(); row.isValid(); row = layout->createLine()) {
        row.setLineWidth(m_layoutWidth);
        row.setLeadingIncluded(true);
        row.setPosition(QPointF(0, y));
        y += row.height();
    }
    layout->endLayout();
    m_layouts.insert(line, layout);
    return layout;
}

int LogView::heightOf(quint64 line) const
{
    QTextLayout *layout = layoutOf(line);
    return std::max(1, int(std::ceil(layout->boundingRect().height())));
}

void LogView::bottomPlace(quint64 *line, int *offset) const
{
    const quint64 first = firstLine();
    *line = first;
    *offset = 0;
    if (m_store->isEmpty())
        return;
    const int available = std::max(1, viewport()->height() - 2 * kMargin);
    quint64 top = 0;
    int topOffset = 0;
    lastLinesUpTo(m_store->appendedCount() - 1, available, &top, &topOffset);
    *line = top;
    *offset = topOffset;
}

void LogView::lastLinesUpTo(quint64 last, int available, quint64 *top, int *offset) const
{
    // Whole lines, as a text editor scrolls: the top one starts at the top,
    // unless the last one alone is taller than the view (then its end shows).
    const quint64 first = firstLine();
    *top = first;
    *offset = 0;
    int sum = 0;
    for (quint64 l = last + 1; l-- > first;) {
        sum += heightOf(l);
        if (sum > available) {
            if (l == last) {
                *top = l;
                *offset = sum - available;
            } else {
                *top = l + 1;
            }
            return;
        }
    }
}

void LogView::scrollToBottom()
{
    quint64 line = 0;
    int offset = 0;
    bottomPlace(&line, &offset);
    setTop(line, offset);
}

void LogView::setTop(quint64 line, int offset)
{
    quint64 bottomLine = 0;
    int bottomOffset = 0;
    bottomPlace(&bottomLine, &bottomOffset);
    line = std::max(line, firstLine());
    if (line > bottomLine || (line == bottomLine && offset > bottomOffset)) {
        line = bottomLine;
        offset = bottomOffset;
    }
    m_topLine = line;
    m_topOffset = std::max(0, offset);
    m_atBottom = line == bottomLine && m_topOffset == bottomOffset;
    updateScrollBar();
    viewport()->update();
}

void LogView::updateScrollBar()
{
    quint64 bottomLine = 0;
    int bottomOffset = 0;
    bottomPlace(&bottomLine, &bottomOffset);
    const quint64 first = firstLine();
    QScrollBar *bar = verticalScrollBar();
    m_settingBar = true;
    bar->setRange(0, int(bottomLine - first));
    bar->setPageStep(std::max(1, (viewport()->height() - 2 * kMargin) / std::max(1, fontMetrics().lineSpacing())));
    bar->setValue(int(m_topLine - first));
    m_settingBar = false;
}

void LogView::scrollContentsBy(int, int)
{
    if (m_settingBar)
        return;
    // Moved by the scroll bar itself: a line to the top, its start in view.
    const QScrollBar *bar = verticalScrollBar();
    if (bar->value() == bar->maximum())
        scrollToBottom();
    else
        setTop(firstLine() + quint64(bar->value()), 0);
}

void LogView::scrollByPixels(int dy)
{
    if (m_store->isEmpty())
        return;
    quint64 line = m_topLine;
    int offset = m_topOffset + dy;
    const quint64 first = firstLine();
    const quint64 last = m_store->appendedCount() - 1;
    while (offset < 0) {
        if (line == first) {
            offset = 0;
            break;
        }
        --line;
        offset += heightOf(line);
    }
    while (line < last && offset >= heightOf(line)) {
        offset -= heightOf(line);
        ++line;
    }
    setTop(line, offset);
}

void LogView::ensureCaretVisible()
{
    if (m_store->isEmpty())
        return;
    const quint64 line = clamp(m_caret).line;
    if (line < m_topLine || (line == m_topLine && m_topOffset > 0)) {
        setTop(line, 0);
        return;
    }
    // Below the view: the caret's line at the bottom.
    const int available = std::max(1, viewport()->height() - 2 * kMargin);
    int y = -m_topOffset;
    for (quint64 l = m_topLine; l <= line; ++l) {
        y += heightOf(l);
        if (y > available)
            break;
    }
    if (y <= available)
        return;
    quint64 top = 0;
    int offset = 0;
    lastLinesUpTo(line, available, &top, &offset);
    setTop(top, offset);
}

int LogView::rowAt(const QPoint &point) const
{
    if (m_store->isEmpty())
        return -1;
    int y = kMargin - m_topOffset;
    for (quint64 line = m_topLine; line < m_store->appendedCount() && y < viewport()->height(); ++line) {
        const int h = heightOf(line);
        if (point.y() >= y && point.y() < y + h)
            return int(line - firstLine());
        y += h;
    }
    return -1;
}

LogView::Position LogView::positionAt(const QPoint &point) const
{
    if (m_store->isEmpty())
        return end();
    int y = kMargin - m_topOffset;
    if (point.y() < y)
        return {m_topLine, 0};
    for (quint64 line = m_topLine; line < m_store->appendedCount(); ++line) {
        QTextLayout *layout = layoutOf(line);
        const int h = heightOf(line);
        if (point.y() < y + h) {
            for (int i = 0; i < layout->lineCount(); ++i) {
                const QTextLine row = layout->lineAt(i);
                if (point.y() - y < row.y() + row.height() || i + 1 == layout->lineCount())
                    return {line, row.xToCursor(point.x() - kMargin)};
            }
        }
        y += h;
        if (y >= viewport()->height())
            return {line, int(layout->text().size())};
    }
    return end();
}

void LogView::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    painter.fillRect(viewport()->rect(), kBackground);
    painter.setPen(kText);
    const Position from = std::min(m_anchor, m_caret);
    const Position to = std::max(m_anchor, m_caret);
    QTextLayout::FormatRange selected;
    selected.format.setBackground(kSelection);
    selected.format.setForeground(palette().color(QPalette::HighlightedText));
    int y = kMargin - m_topOffset;
    quint64 line = m_topLine;
    for (; line < m_store->appendedCount() && y < viewport()->height(); ++line) {
        QTextLayout *layout = layoutOf(line);
        QList<QTextLayout::FormatRange> selections;
        if (hasSelection() && line >= from.line && line <= to.line) {
            selected.start = line == from.line ? from.column : 0;
            const int stop = line == to.line ? to.column : int(layout->text().size()) + 1;
            selected.length = stop - selected.start;
            selections.append(selected);
        }
        layout->draw(&painter, QPointF(kMargin, y), selections);
        y += heightOf(line);
    }
    // Layouts far from the view go; those near it are laid out again cheaply enough.
    if (m_layouts.size() > kSpareLayouts + int(line - m_topLine)) {
        const quint64 keepFrom = m_topLine > quint64(kSpareLayouts / 2) ? m_topLine - kSpareLayouts / 2 : 0;
        const quint64 keepTo = line + kSpareLayouts / 2;
        for (auto it = m_layouts.begin(); it != m_layouts.end();) {
            if (it.key() < keepFrom || it.key() > keepTo) {
                delete it.value();
                it = m_layouts.erase(it);
            } else {
                ++it;
            }
        }
    }
}

void LogView::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    if (m_atBottom)
        scrollToBottom();
    else
        setTop(m_topLine, m_topOffset);
    if (m_revealCaret)
        ensureCaretVisible();
}

void LogView::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    if (!m_revealCaret)
        return;
    // Once now and once more when the geometry has settled (the page's
    // layout may still resize the view), in the view's final size.
    ensureCaretVisible();
    QTimer::singleShot(0, this, [this] {
        if (m_revealCaret)
            ensureCaretVisible();
        m_revealCaret = false;
    });
}

void LogView::changeEvent(QEvent *event)
{
    if (event->type() == QEvent::FontChange) {
        dropLayouts();
        setTop(m_topLine, 0);
    }
    QAbstractScrollArea::changeEvent(event);
}

void LogView::keyPressEvent(QKeyEvent *event)
{
    if (event == QKeySequence::Copy) {
        copy();
        return;
    }
    if (event == QKeySequence::SelectAll) {
        selectAll();
        return;
    }
    const int line = fontMetrics().lineSpacing();
    const int page = std::max(line, viewport()->height() - 2 * kMargin - line);
    const Qt::KeyboardModifiers modifiers = event->modifiers() & ~Qt::KeypadModifier;
    if (modifiers == Qt::NoModifier) {
        switch (event->key()) {
        case Qt::Key_Up: scrollByPixels(-line); return;
        case Qt::Key_Down: scrollByPixels(line); return;
        case Qt::Key_PageUp:
        case Qt::Key_Backspace: scrollByPixels(-page); return;
        case Qt::Key_PageDown:
        case Qt::Key_Space: scrollByPixels(page); return;
        default: break;
        }
    }
    if (event == QKeySequence::MoveToStartOfDocument) {
        setTop(firstLine(), 0);
        return;
    }
    if (event == QKeySequence::MoveToEndOfDocument) {
        scrollToBottom();
        return;
    }
    event->ignore();
}

void LogView::mousePressEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    const Position at = positionAt(event->position().toPoint());
    setSelection(event->modifiers() & Qt::ShiftModifier ? m_anchor : at, at);
    m_selecting = true;
}

void LogView::extendSelectionTo(const QPoint &point)
{
    // Dragging past the edge scrolls on.
    const int line = fontMetrics().lineSpacing();
    if (point.y() < 0)
        scrollByPixels(-line);
    else if (point.y() > viewport()->height())
        scrollByPixels(line);
    const QPoint inside(point.x(), std::clamp(point.y(), 0, viewport()->height() - 1));
    setSelection(m_anchor, positionAt(inside));
}

void LogView::mouseMoveEvent(QMouseEvent *event)
{
    if (m_selecting && (event->buttons() & Qt::LeftButton))
        extendSelectionTo(event->position().toPoint());
}

void LogView::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_selecting = false;
    QClipboard *clipboard = QGuiApplication::clipboard();
    if (hasSelection() && clipboard->supportsSelection())
        clipboard->setText(selectedText(), QClipboard::Selection);
}

void LogView::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (event->button() != Qt::LeftButton)
        return;
    selectWordAt(positionAt(event->position().toPoint()));
}

void LogView::selectWordAt(Position p)
{
    const QString text = textOf(p.line);
    if (text.isEmpty())
        return;
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(std::min<qsizetype>(p.column, text.size()));
    qsizetype from = words.isAtBoundary() && words.position() < text.size() ? words.position() : words.toPreviousBoundary();
    words.setPosition(std::max<qsizetype>(from, 0));
    qsizetype to = words.toNextBoundary();
    if (from < 0 || to < 0)
        return;
    setSelection({p.line, int(from)}, {p.line, int(to)});
}

void LogView::wheelEvent(QWheelEvent *event)
{
    const int steps = event->angleDelta().y();
    if (steps == 0) {
        event->ignore();
        return;
    }
    const int lines = QApplication::wheelScrollLines();
    scrollByPixels(-steps * lines * fontMetrics().lineSpacing() / 120);
}

void LogView::contextMenuEvent(QContextMenuEvent *event)
{
    QMenu menu(this);
    QAction *copyAction = menu.addAction(tr("Copy"), this, &LogView::copy);
    copyAction->setShortcut(QKeySequence::Copy);
    copyAction->setEnabled(hasSelection());
    QAction *all = menu.addAction(tr("Select All"), this, &LogView::selectAll);
    all->setShortcut(QKeySequence::SelectAll);
    all->setEnabled(!m_store->isEmpty());
    menu.exec(event->globalPos());
}

bool LogView::find(const QString &text, bool backward, Qt::CaseSensitivity sensitivity, bool wholeWords)
{
    if (text.isEmpty() || m_store->isEmpty())
        return false;
    const auto isWhole = [&](const QString &line, qsizetype at) {
        const qsizetype after = at + text.size();
        return (at == 0 || !line.at(at - 1).isLetterOrNumber())
               && (after >= line.size() || !line.at(after).isLetterOrNumber());
    };
    const quint64 first = firstLine();
    const quint64 last = m_store->appendedCount() - 1;
    if (!backward) {
        const Position from = std::max(clamp(m_anchor), clamp(m_caret));
        for (quint64 line = from.line; line <= last; ++line) {
            const QString whole = textOf(line);
            qsizetype at = whole.indexOf(text, line == from.line ? from.column : 0, sensitivity);
            while (at >= 0 && wholeWords && !isWhole(whole, at))
                at = whole.indexOf(text, at + 1, sensitivity);
            if (at >= 0) {
                setSelection({line, int(at)}, {line, int(at + text.size())});
                ensureCaretVisible();
                return true;
            }
        }
        return false;
    }
    const Position from = std::min(clamp(m_anchor), clamp(m_caret));
    for (quint64 line = from.line + 1; line-- > first;) {
        const QString whole = textOf(line);
        // A match starting before the selection (QString's -1 would mean "from the end").
        qsizetype start = line == from.line ? from.column - 1 : whole.size();
        if (start < 0)
            continue;
        qsizetype at = whole.lastIndexOf(text, start, sensitivity);
        while (at >= 0 && wholeWords && !isWhole(whole, at))
            at = at > 0 ? whole.lastIndexOf(text, at - 1, sensitivity) : -1;
        if (at >= 0) {
            setSelection({line, int(at)}, {line, int(at + text.size())});
            ensureCaretVisible();
            return true;
        }
    }
    return false;
}

LogView::State LogView::state() const
{
    State s;
    s.saved = true;
    s.anchor = m_anchor;
    s.caret = m_caret;
    s.end = m_end;
    s.topLine = m_topLine;
    s.topOffset = m_topOffset;
    s.atBottom = m_atBottom;
    s.clearCount = m_clearCount;
    return s;
}

void LogView::restore(const State &s)
{
    const Position oldAnchor = m_anchor;
    const Position oldCaret = m_caret;
    m_clearCount = m_store->clearCount();
    m_end = end();
    bool showCaret = s.caretPending;
    if (s.clearCount != m_store->clearCount()) {
        m_anchor = m_caret = end();
        m_topLine = firstLine();
        m_topOffset = 0;
        showCaret = true;
    } else {
        m_anchor = s.anchor == s.end ? end() : clamp(s.anchor);
        m_caret = s.caret == s.end ? end() : clamp(s.caret);
        if (s.end != end())
            showCaret = true;
        m_topLine = std::max(s.topLine, firstLine());
        m_topOffset = m_topLine == s.topLine ? s.topOffset : 0;
    }
    if (s.atBottom && !showCaret) {
        scrollToBottom();
    } else {
        setTop(m_topLine, m_topOffset);
        // Brought into view once the view has its size.
        m_revealCaret = showCaret;
        if (showCaret && isVisible())
            ensureCaretVisible();
    }
    notifySelection(oldAnchor, oldCaret);
}

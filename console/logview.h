#pragma once
// A robot's log as the console shows it: the lines of its store, painted
// straight from there. A text document would copy every line into blocks of
// its own and lay them out, several times the cost of everything else a log
// line does; this view lays out only the lines it paints.
//
// Lines wrap at the view's width. The vertical scroll bar counts lines, as
// a plain text editor's does; a line taller than the view is scrolled
// through in pixels. Read-only: the caret and the selection are set with the
// mouse and by searching; Ctrl+C copies, Ctrl+A selects all.

#include <QAbstractScrollArea>
#include <QHash>

#include <memory>

class LogStore;
class QTextLayout;

class LogView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // A place in the log: `line` counts every line the store ever took, so a
    // place stays on its text while older lines drop off the top.
    struct Position
    {
        quint64 line = 0;
        int column = 0;
        bool operator==(const Position &o) const { return line == o.line && column == o.column; }
        bool operator!=(const Position &o) const { return !(*this == o); }
        bool operator<(const Position &o) const { return line < o.line || (line == o.line && column < o.column); }
    };
    // How a view was left, to be taken up by the next view of the same log.
    struct State
    {
        bool saved = false;
        Position anchor;
        Position caret;
        Position end;             // the log's end then: a place there moves on with new lines
        quint64 topLine = 0;
        int topOffset = 0;
        bool atBottom = true;
        bool caretPending = false;   // lines came since: the caret is brought into view when shown
        quint64 clearCount = 0;
    };

    LogView(const LogStore *store, QWidget *parent = nullptr);
    ~LogView() override;

    // The store changed; the view catches up on its next pass of the event
    // loop (a flood is shown once per pass, not once per line).
    void storeChanged();
    // Catches up now.
    void sync();
    // The store is going (its robot is): the view shows an empty log from now on.
    void detach();
    // Lines came that the view has not caught up with yet.
    bool hasPendingLines() const { return m_syncQueued; }

    // The lines shown, oldest first (as the store keeps them).
    int lineCount() const;
    QString lineText(int row) const;
    QStringList lines() const;
    // The row of a point of the viewport (-1: none).
    int rowAt(const QPoint &point) const;

    Position anchor() const { return m_anchor; }
    Position caret() const { return m_caret; }
    Position start() const;
    Position end() const;
    // The row holding the caret.
    int caretRow() const;
    bool hasSelection() const { return m_anchor != m_caret; }
    QString selectedText() const;
    // Sets the selection (the caret where it ends); places outside the log
    // are taken to its nearest end. Scrolls nothing.
    void setSelection(Position anchor, Position caret);
    void moveCaret(Position to) { setSelection(to, to); }
    void selectAll();
    void copy() const;
    void ensureCaretVisible();
    // Following the newest line: the last line's end in view at the bottom.
    bool isAtBottom() const { return m_atBottom; }
    void scrollToBottom();

    // Looks for `text` from the selection on (backward: before it), without
    // wrapping around; selects the match and brings it into view.
    bool find(const QString &text, bool backward, Qt::CaseSensitivity sensitivity, bool wholeWords);

    State state() const;
    // Takes up a state saved from an earlier view of this log, moved on by
    // what the store took since.
    void restore(const State &state);

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    quint64 firstLine() const;   // the store's first line, counted as a Position does
    Position clamp(Position p) const;
    QString textOf(quint64 line) const;
    QTextLayout *layoutOf(quint64 line) const;
    int heightOf(quint64 line) const;
    int textWidth() const;
    void dropLayouts();
    // The top line (and pixels into it) that shows the last line at the bottom.
    void bottomPlace(quint64 *line, int *offset) const;
    // The top line (and pixels into it) that shows `last` at the bottom.
    void lastLinesUpTo(quint64 last, int available, quint64 *top, int *offset) const;
    void setTop(quint64 line, int offset);
    void scrollByPixels(int dy);
    void updateScrollBar();
    Position positionAt(const QPoint &viewportPoint) const;
    void selectWordAt(Position p);
    void extendSelectionTo(const QPoint &viewportPoint);
    void notifySelection(const Position &oldAnchor, const Position &oldCaret);

    const LogStore *m_store;
    std::unique_ptr<LogStore> m_none;   // shown once detached
    Position m_anchor;
    Position m_caret;
    Position m_end;            // the log's end at the last sync
    quint64 m_clearCount = 0;
    quint64 m_topLine = 0;     // counted as a Position's line
    int m_topOffset = 0;       // pixels of the top line above the view
    bool m_atBottom = true;
    bool m_revealCaret = false;   // a restored caret is brought into view when shown
    bool m_syncQueued = false;
    bool m_settingBar = false;
    bool m_selecting = false;
    mutable QHash<quint64, QTextLayout *> m_layouts;
    mutable int m_layoutWidth = -1;

    friend class LogViewAccessible;
};

// For test output.
char *toString(const LogView::Position &p);

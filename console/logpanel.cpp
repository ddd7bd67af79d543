// Robot log lines, unread badges, log search, clearing and log folders.

#include "connectdialog.h"

#include <QDesktopServices>
#include <QDir>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QLayout>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include "model/logstore.h"
#include "treewidgets.h"

namespace {

constexpr int kMaxLogLines = LogStore::kMaxLines;

// Lines of one log view waiting for the next edit. A chatty robot delivers
// hundreds of lines per read; one edit for all of them costs about as much as
// an edit for a single line, so the view is fed once per pass of the event
// loop instead of once per line. The feeder is a child of its view and goes
// with it, so a pending flush never reaches a destroyed view.
class LogFeeder : public QObject
{
public:
    static LogFeeder *of(QPlainTextEdit *view, bool create)
    {
        LogFeeder *feeder = registry().value(view, nullptr);
        if (!feeder && create)
            feeder = new LogFeeder(view);   // owned by the view
        return feeder;
    }

    void add(QString line)
    {
        m_lines.append(std::move(line));
        if (!m_timer.isActive())
            m_timer.start();
    }

    void flush()
    {
        m_timer.stop();
        if (m_lines.isEmpty())
            return;
        QStringList lines;
        lines.swap(m_lines);
        // Lines beyond the limit would be dropped by the view anyway.
        if (lines.size() > kMaxLogLines)
            lines.erase(lines.begin(), lines.end() - kMaxLogLines);
        // The lines are dropped here rather than by the document's own block
        // limit: that one walks a cursor over every dropped line and lays each
        // of them out first, which costs more than everything else a line does.
        // The limit stays off (and with it the undo history it turned off).
        QTextDocument *doc = m_view->document();
        if (doc->maximumBlockCount() != 0)
            doc->setMaximumBlockCount(0);
        m_view->appendPlainText(lines.join(QLatin1Char('\n')));
        dropOldest(doc);
    }

    // Keeps the newest kMaxLogLines lines. Positioning the cursor inside an
    // edit block lays nothing out.
    static void dropOldest(QTextDocument *doc)
    {
        const int excess = doc->blockCount() - kMaxLogLines;
        if (excess <= 0)
            return;
        QTextCursor cursor(doc);
        cursor.beginEditBlock();
        cursor.setPosition(doc->findBlockByNumber(excess).position(), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        cursor.endEditBlock();
    }

    bool hasLines() const { return !m_lines.isEmpty(); }

    void discard()
    {
        m_timer.stop();
        m_lines.clear();
    }

    ~LogFeeder() override { registry().remove(m_view); }

private:
    explicit LogFeeder(QPlainTextEdit *view) : QObject(view), m_view(view)
    {
        registry().insert(view, this);
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { flush(); });
    }

    static QHash<const QPlainTextEdit *, LogFeeder *> &registry()
    {
        static QHash<const QPlainTextEdit *, LogFeeder *> feeders;
        return feeders;
    }

    QPlainTextEdit *m_view;
    QStringList m_lines;
    QTimer m_timer;
};

// A folder name from the cloud must stay one plain component below the logs folder.
bool isPlainFolderName(const QString &name)
{
    if (name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\'))
        || name.contains(QChar(0)))
        return false;
    // ".", ".." and longer runs of dots all mean a folder above on some system.
    if (!name.isEmpty() && name.count(QLatin1Char('.')) == name.size())
        return false;
    return true;
}

} // namespace

QString ConnectDialog::logFolder(const QString &workspaceName, const QString &robotName)
{
    if (!isPlainFolderName(workspaceName) || !isPlainFolderName(robotName))
        return {};
    const QString base = QDir::cleanPath(QDir::homePath() + QStringLiteral("/AppData/Local/Carrowvane/logs"));
    const QString path = QDir::homePath() + QStringLiteral("/AppData/Local/Carrowvane/logs")
                         + QStringLiteral("/%1/%2").arg(workspaceName, robotName);
    if (!QDir::cleanPath(path).startsWith(base + QLatin1Char('/')))
        return {};
    return path;
}

void ConnectDialog::receivedLog(Session *s, QString time, QString level, QString msg)
{
    if (!s || !s->workspace)
        return;
    Workspace *w = s->workspace;
    const QString id = s->robot ? s->robot->id : QString();

    // The line of the robot whose log is on display is read as it comes.
    const bool onDisplay = w == currentWorkspace && w->selectedRobotId == id;
    if (!onDisplay) {
        if (TreeItem *row = rowOf(s)) {
            row->addUnread(1);
            if (w != currentWorkspace && w->badge) {
                int unread = 0;
                for (Session *other : std::as_const(w->sessions)) {
                    if (TreeItem *otherRow = rowOf(other))
                        unread += otherRow->unreadCount();
                }
                w->badge->setText(QString::number(unread));
                w->badge->setToolTip(QStringLiteral("%1 new messages").arg(unread));
                w->badge->show();
                describeWorkspace(w);
            }
        }
    }

    QString line;
    line.reserve(time.size() + level.size() + msg.size() + 2);
    line += time;
    line += QLatin1Char(' ');
    line += level.toUpper();
    line += QLatin1Char(' ');
    line += msg;
    line = s->log.append(std::move(line));
    // Only a log on display (or asked for) has a view; the others have their store.
    if (QPlainTextEdit *view = s->logView.ifBuilt())
        LogFeeder::of(view, true)->add(std::move(line));
}

void ConnectDialog::findInLog(Session *s, QLineEdit *searchField, bool backward)
{
    if (!s || !searchField || !s->logView)
        return;
    const QString text = searchField->text();
    if (text.isEmpty())
        return;
    QPlainTextEdit *view = s->logView;
    if (LogFeeder *feeder = LogFeeder::of(view, false))
        feeder->flush();

    QTextDocument::FindFlags flags;
    if (s->caseSensitive)
        flags |= QTextDocument::FindCaseSensitively;
    if (s->wordMatch)
        flags |= QTextDocument::FindWholeWords;
    if (backward)
        flags |= QTextDocument::FindBackward;

    const QTextCursor previous = view->textCursor();
    if (view->find(text, flags))
        return;

    // Wrap around: from the start going forward, from the end going back.
    QTextCursor start = view->textCursor();
    start.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    view->setTextCursor(start);
    if (view->find(text, flags))
        return;

    showNotice(0, QStringLiteral("Not Found"), QStringLiteral("Cannot find \"%1\".").arg(text));
    view->setTextCursor(previous);
}

void ConnectDialog::doOpenLogs(Session *s)
{
    if (!s || !s->workspace)
        return;
    const QString folder = logFolder(s->workspace->name, s->robot ? s->robot->name : QString());
    if (folder.isEmpty())
        return;
    QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

void ConnectDialog::doClearLogs(Session *s)
{
    if (!s)
        return;
    s->log.clear();
    QPlainTextEdit *view = s->logView.ifBuilt();
    if (!view)
        return;
    if (LogFeeder *feeder = LogFeeder::of(view, false))
        feeder->discard();
    view->clear();
}

void ConnectDialog::fillLogView(Session *s, QPlainTextEdit *view)
{
    // One edit for the whole store, as the feeder does for a batch. A caret at
    // the end (as in every view not yet touched) moves on with the text.
    if (!s->log.isEmpty())
        view->appendPlainText(s->log.text());
    LogViewState &state = s->logViewState;
    if (!state.saved)
        return;
    const int end = view->document()->characterCount() - 1;
    if (state.clearCount != s->log.clearCount()) {
        // Clearing left the caret at the start of an empty view, that is at its end.
        state.cursorPending = true;
        state.anchor = state.position = end;
        state.verticalScroll = state.horizontalScroll = 0;
        state.atBottom = false;
    } else {
        // As in the view the last one would have been: lines dropped off the
        // top move the caret up with the text, lines added at the end take a
        // caret at the end along, and the caret is brought into view on the
        // next show.
        const qint64 dropped = s->log.droppedLength() - state.droppedLength;
        const auto moved = [&](int at, bool atEnd) {
            return atEnd ? end : int(qBound<qint64>(0, at - dropped, qint64(end)));
        };
        state.anchor = moved(state.anchor, state.anchorAtEnd);
        state.position = moved(state.position, state.positionAtEnd);
        if (state.appendedCount != s->log.appendedCount())
            state.cursorPending = true;
    }
    QTextCursor cursor(view->document());
    cursor.setPosition(state.anchor);
    cursor.setPosition(state.position, QTextCursor::KeepAnchor);
    view->setTextCursor(cursor);
    view->verticalScrollBar()->setValue(state.verticalScroll);
    view->horizontalScrollBar()->setValue(state.horizontalScroll);
    // The scroll position is set again once the page is shown and laid out;
    // what the view takes until then counts as taken while hidden.
    state.appendedCount = s->log.appendedCount();
    state.clearCount = s->log.clearCount();
}

void ConnectDialog::logPageShown(Session *s)
{
    LogViewState &state = s->logViewState;
    QPlainTextEdit *view = s->logView.ifBuilt();
    if (!state.saved || !view || !view->isVisible())
        return;   // a console in the tray shows the view as it was filled
    state.saved = false;
    if (state.clearCount != s->log.clearCount()) {
        state.verticalScroll = state.horizontalScroll = 0;
        state.cursorPending = true;
    } else if (state.appendedCount != s->log.appendedCount()) {
        state.cursorPending = true;
    }
    // Once now and once more when the new view's geometry has settled (its
    // scroll bars come and go with the first layout passes), so the caret
    // is brought into view in the view's final size, as the old view would.
    const auto restore = [view, toBottom = state.atBottom && !state.cursorPending,
                          vertical = state.verticalScroll, horizontal = state.horizontalScroll,
                          showCaret = state.cursorPending] {
        QScrollBar *bar = view->verticalScrollBar();
        bar->setValue(toBottom ? bar->maximum() : vertical);
        view->horizontalScrollBar()->setValue(horizontal);
        if (showCaret)
            view->ensureCursorVisible();
    };
    restore();
    QTimer::singleShot(0, view, restore);
}

Session *ConnectDialog::logPageOwner(const QWidget *page) const
{
    if (!page)
        return nullptr;
    for (const auto &[id, ws] : workspacesById) {
        Q_UNUSED(id);
        for (Session *s : std::as_const(ws->sessions)) {
            if (s->logPage.ifBuilt() == page)
                return s;
        }
    }
    return nullptr;
}

void ConnectDialog::releaseLogPage(Session *s)
{
    if (QPlainTextEdit *view = s->logView.ifBuilt()) {
        LogViewState &state = s->logViewState;
        // Lines still queued reach the view after it was hidden (so its caret
        // comes into view when shown again), and the positions saved are
        // those of a view holding every line of the store.
        state.cursorPending = false;
        if (LogFeeder *feeder = LogFeeder::of(view, false)) {
            state.cursorPending = feeder->hasLines();
            feeder->flush();
        }
        const QTextCursor cursor = view->textCursor();
        const int end = view->document()->characterCount() - 1;
        state.anchor = cursor.anchor();
        state.position = cursor.position();
        state.anchorAtEnd = state.anchor == end;
        state.positionAtEnd = state.position == end;
        QScrollBar *bar = view->verticalScrollBar();
        state.verticalScroll = bar->value();
        state.atBottom = bar->value() == bar->maximum();
        state.horizontalScroll = view->horizontalScrollBar()->value();
        state.droppedLength = s->log.droppedLength();
        state.appendedCount = s->log.appendedCount();
        state.clearCount = s->log.clearCount();
        state.saved = true;
        if (QWidget *page = s->logPage.ifBuilt()) {
            if (auto *search = page->findChild<QLineEdit *>(QStringLiteral("search_field")))
                state.search = search->text();
        }
    }
    s->logView.release();
    s->logPage.release();
}

#include "console/logpage.h"

#include "widgets/decoration.h"
#include "model/logstore.h"
#include "model/robotconnection.h"
#include "model/workspacesession.h"
#include "widgets/plaintext.h"
#include "widgets/button.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSpacerItem>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <functional>

namespace {

constexpr int kMaxLogLines = LogStore::kMaxLines;

const char kSearchFieldStyle[] =
    "QLineEdit{color: #fff; background-color: #40444b; padding: 4px; border: 0; font-size: 1em; "
    "min-width: 120px; max-width: 180px;} QLineEdit[text=\"\"]{color: #c0cdda} "
    "QLineEdit:focus{border: 1px solid #c0cdda; padding: 3px;}";
const char kLogViewStyle[] =
    "QPlainTextEdit{font-size: 1.1em; background-color: #36393f; color: #fff; margin: 0px; padding: 8px; "
    "selection-background-color: #c0cdda; border: 0; } "
    "QPlainTextEdit:focus{border: 1px solid #c0cdda; padding: 7px;}";
ButtonPalette searchOptionPalette()
{
    return {{"transparent", "transparent", "#36393f", "transparent"}, {"#fff"},
            {"4px"}, "#c0cdda", "0px", "4px", "0px", "0px"};
}
ButtonPalette clearLogsPalette()
{
    return {{"transparent", "transparent", "#40444b", "#40444b"}, {"#fff"},
            {"4px"}, "#c0cdda", "0px", "4px", "0px", "0px"};
}

// Keys of a search field: Escape clears the search first (only with nothing
// to clear does it go on to the window, which hides); Shift+Return looks
// for the previous match (Return, the next, is the field's own).
class SearchFieldKeys : public QObject
{
public:
    SearchFieldKeys(QLineEdit *field, std::function<void()> findPrevious)
        : QObject(field), m_field(field), m_findPrevious(std::move(findPrevious))
    {
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == m_field && event->type() == QEvent::KeyPress) {
            const auto *key = static_cast<QKeyEvent *>(event);
            const Qt::KeyboardModifiers modifiers = key->modifiers() & ~Qt::KeypadModifier;
            if (key->key() == Qt::Key_Escape && key->modifiers() == Qt::NoModifier && !m_field->text().isEmpty()) {
                m_field->clear();
                return true;
            }
            if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && modifiers == Qt::ShiftModifier) {
                m_findPrevious();
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit *m_field;
    std::function<void()> m_findPrevious;
};

} // namespace

// Lines of the view waiting for the next edit. A chatty robot delivers
// hundreds of lines per read; one edit for all of them costs about as much as
// an edit for a single line, so the view is fed once per pass of the event
// loop instead of once per line. A zero timer rather than a queued call: with
// a queued call a flooding robot's log on display took fewer lines per second
// and held the event loop above 16 ms several times as often (bench_logflood).
class LogPage::Feeder : public QObject
{
public:
    explicit Feeder(QPlainTextEdit *view) : QObject(view), m_view(view)
    {
        m_timer.setSingleShot(true);
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] { flush(); });
    }

    void add(const QString &line)
    {
        m_lines.append(line);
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
        QTextDocument *doc = m_view->document();
        if (doc->maximumBlockCount() != 0)
            doc->setMaximumBlockCount(0);
        m_view->appendPlainText(lines.join(QLatin1Char('\n')));
        dropOldest(doc);
    }

    // Keeps the newest lines. Positioning the cursor inside an edit block lays nothing out.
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

private:
    QPlainTextEdit *m_view;
    QStringList m_lines;
    QTimer m_timer;
};

LogPage::LogPage(RobotConnection *robot, const QFont &regular, const QFont &bold,
                 std::shared_ptr<LogViewState> state, QWidget *parent)
    : QWidget(parent)
    , m_robot(robot)
    , m_state(std::move(state))
{
    setObjectName(QStringLiteral("log_page"));
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background-color: #36393f"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("toolbar_widget"));
    toolbar->setStyleSheet(QStringLiteral(
        "QWidget{background-color: #36393f;} QWidget#toolbar_widget{border-bottom: 1px solid #202225;}"));
    toolbar->setFixedHeight(48);
    auto *toolbarLayout = new QHBoxLayout(toolbar);
    toolbarLayout->setAlignment(Qt::AlignLeft);
    toolbarLayout->setSpacing(8);
    toolbarLayout->setContentsMargins(16, 8, 16, 8);
    auto *robotIcon = new QLabel(toolbar);
    robotIcon->setPixmap(QPixmap(QStringLiteral(":/images/robot_icon.png")));
    toolbarLayout->addWidget(robotIcon);
    auto *robotName = new QLabel(toolbar);
    robotName->setObjectName(QStringLiteral("robot_name"));
    robotName->setFont(bold);
    robotName->setStyleSheet(QStringLiteral("color: #fff; font-size: 1em;"));
    // Robot names come from the cloud: never interpret them as markup.
    robotName->setTextFormat(Qt::PlainText);
    robotName->setText(shownName(robot->name(), robot->id()));
    toolbarLayout->addWidget(robotName);
    toolbarLayout->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Fixed));

    m_search = new QLineEdit(toolbar);
    m_search->setObjectName(QStringLiteral("search_field"));
    m_search->setFont(regular);
    m_search->setPlaceholderText(tr("Search"));
    m_search->setStyleSheet(QString::fromLatin1(kSearchFieldStyle));
    m_search->setAccessibleName(tr("Search"));
    m_search->addAction(QIcon(QStringLiteral(":/images/search_icon.png")), QLineEdit::LeadingPosition);
    // The magnifier only says what the field is for; the field's name says it already.
    for (QToolButton *icon : m_search->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        markDecoration(icon);
    auto optionButton = [this](const QString &icon, const QString &tip) {
        auto *button = new Button(searchOptionPalette(), m_search);
        button->setIcon(QIcon(icon));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setCheckable(true);
        auto *action = new QWidgetAction(m_search);
        action->setDefaultWidget(button);
        m_search->addAction(action, QLineEdit::TrailingPosition);
        return button;
    };
    m_wordMatch = optionButton(QStringLiteral(":/images/match.png"), tr("Word match"));
    m_caseSensitive = optionButton(QStringLiteral(":/images/case.png"), tr("Case sensitive"));
    toolbarLayout->addWidget(m_search);
    auto *clearLogs = new Button(clearLogsPalette(), toolbar);
    clearLogs->setIcon(QIcon(QStringLiteral(":/images/trash_icon.png")));
    clearLogs->setToolTip(tr("Clear Logs"));
    clearLogs->setAccessibleName(tr("Clear Logs"));
    m_clear = clearLogs;
    toolbarLayout->addWidget(clearLogs);
    layout->addWidget(toolbar);

    m_view = new QPlainTextEdit(this);
    m_view->setReadOnly(true);
    m_view->setFont(regular);
    m_view->setStyleSheet(QString::fromLatin1(kLogViewStyle));
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_view->setMaximumBlockCount(kMaxLogLines);
    m_view->setObjectName(QStringLiteral("log_view"));
    // Named by its robot, as the toolbar shows it; a name is plain text to a screen reader.
    m_view->setAccessibleName(oneLineName(robot->name(), robot->id()));
    m_view->setAccessibleDescription(tr("Log"));
    layout->addWidget(m_view);
    m_feeder = new Feeder(m_view);

    m_search->setText(m_state->search);
    m_wordMatch->setChecked(m_state->wordMatch);
    m_caseSensitive->setChecked(m_state->caseSensitive);
    fill();

    connect(m_search, &QLineEdit::returnPressed, this, [this] { find(); });
    m_search->installEventFilter(new SearchFieldKeys(m_search, [this] { find(true); }));
    connect(m_wordMatch, &QAbstractButton::toggled, this, [this](bool on) { m_state->wordMatch = on; });
    connect(m_caseSensitive, &QAbstractButton::toggled, this, [this](bool on) { m_state->caseSensitive = on; });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_robot)
            m_robot->workspace()->clearRobotLog(m_robot->id());
    });
    connect(robot, &RobotConnection::lineAdded, m_feeder, [this](const QString &line) { m_feeder->add(line); });
    connect(robot, &RobotConnection::logCleared, this, [this] {
        m_feeder->discard();
        m_view->clear();
    });
}

LogPage::~LogPage() = default;

void LogPage::flush()
{
    m_feeder->flush();
}

void LogPage::fill()
{
    // One edit for the whole store, as the feeder does for a batch. A caret at
    // the end (as in every view not yet touched) moves on with the text.
    const LogStore &log = m_robot->log();
    if (!log.isEmpty())
        m_view->appendPlainText(log.text());
    LogViewState &state = *m_state;
    if (!state.saved)
        return;
    const int end = m_view->document()->characterCount() - 1;
    if (state.clearCount != log.clearCount()) {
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
        const qint64 dropped = log.droppedLength() - state.droppedLength;
        const auto moved = [&](int at, bool atEnd) {
            return atEnd ? end : int(qBound<qint64>(0, at - dropped, qint64(end)));
        };
        state.anchor = moved(state.anchor, state.anchorAtEnd);
        state.position = moved(state.position, state.positionAtEnd);
        if (state.appendedCount != log.appendedCount())
            state.cursorPending = true;
    }
    QTextCursor cursor(m_view->document());
    cursor.setPosition(state.anchor);
    cursor.setPosition(state.position, QTextCursor::KeepAnchor);
    m_view->setTextCursor(cursor);
    m_view->verticalScrollBar()->setValue(state.verticalScroll);
    m_view->horizontalScrollBar()->setValue(state.horizontalScroll);
    // The scroll position is set again once the page is shown and laid out;
    // what the view takes until then counts as taken while hidden.
    state.appendedCount = log.appendedCount();
    state.clearCount = log.clearCount();
}

void LogPage::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    restoreScroll();
}

void LogPage::restoreScroll()
{
    LogViewState &state = *m_state;
    if (!state.saved || !m_view->isVisible() || !m_robot)
        return;   // a console in the tray shows the view as it was filled
    state.saved = false;
    const LogStore &log = m_robot->log();
    if (state.clearCount != log.clearCount()) {
        state.verticalScroll = state.horizontalScroll = 0;
        state.cursorPending = true;
    } else if (state.appendedCount != log.appendedCount()) {
        state.cursorPending = true;
    }
    // Once now and once more when the new view's geometry has settled (its
    // scroll bars come and go with the first layout passes), so the caret
    // is brought into view in the view's final size, as the old view would.
    const auto restore = [view = m_view, toBottom = state.atBottom && !state.cursorPending,
                          vertical = state.verticalScroll, horizontal = state.horizontalScroll,
                          showCaret = state.cursorPending] {
        QScrollBar *bar = view->verticalScrollBar();
        bar->setValue(toBottom ? bar->maximum() : vertical);
        view->horizontalScrollBar()->setValue(horizontal);
        if (showCaret)
            view->ensureCursorVisible();
    };
    restore();
    QTimer::singleShot(0, m_view, restore);
}

void LogPage::saveState()
{
    LogViewState &state = *m_state;
    // Lines still queued reach the view after it was hidden (so its caret
    // comes into view when shown again), and the positions saved are those
    // of a view holding every line of the store.
    state.cursorPending = m_feeder->hasLines();
    m_feeder->flush();
    const QTextCursor cursor = m_view->textCursor();
    const int end = m_view->document()->characterCount() - 1;
    state.anchor = cursor.anchor();
    state.position = cursor.position();
    state.anchorAtEnd = state.anchor == end;
    state.positionAtEnd = state.position == end;
    QScrollBar *bar = m_view->verticalScrollBar();
    state.verticalScroll = bar->value();
    state.atBottom = bar->value() == bar->maximum();
    state.horizontalScroll = m_view->horizontalScrollBar()->value();
    if (m_robot) {
        state.droppedLength = m_robot->log().droppedLength();
        state.appendedCount = m_robot->log().appendedCount();
        state.clearCount = m_robot->log().clearCount();
    }
    state.search = m_search->text();
    state.saved = true;
}

bool LogPage::find(bool backward)
{
    const QString text = m_search->text();
    if (text.isEmpty())
        return false;
    m_feeder->flush();

    QTextDocument::FindFlags flags;
    if (m_state->caseSensitive)
        flags |= QTextDocument::FindCaseSensitively;
    if (m_state->wordMatch)
        flags |= QTextDocument::FindWholeWords;
    if (backward)
        flags |= QTextDocument::FindBackward;

    const QTextCursor previous = m_view->textCursor();
    if (m_view->find(text, flags))
        return true;

    // Wrap around: from the start going forward, from the end going back.
    QTextCursor start = m_view->textCursor();
    start.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    m_view->setTextCursor(start);
    if (m_view->find(text, flags))
        return true;

    m_view->setTextCursor(previous);
    emit notFound(text);
    return false;
}

// ---------------------------------------------------------------------------

LogPanel::LogPanel(const QFont &regular, const QFont &bold, QWidget *pageParent)
    : QObject(pageParent)
    , m_regular(regular)
    , m_bold(bold)
    , m_parent(pageParent)
{
}

LogPanel::~LogPanel() = default;

LogPage *LogPanel::pageFor(RobotConnection *robot)
{
    if (!robot)
        return nullptr;
    if (m_page && m_page->robot() == robot)
        return m_page;
    release();
    if (!m_watched.contains(robot)) {
        m_watched.insert(robot);
        // A robot's view state lasts as long as its session.
        // (The page on display goes when the console shows another in its place.)
        connect(robot, &RobotConnection::sessionEnded, this, [this, robot] { m_states.erase(robot); });
        connect(robot, &QObject::destroyed, this, [this, robot] {
            m_states.erase(robot);
            m_watched.remove(robot);
        });
    }
    std::shared_ptr<LogViewState> &state = m_states[robot];
    if (!state)
        state = std::make_shared<LogViewState>();
    m_page = new LogPage(robot, m_regular, m_bold, state, m_parent);
    m_page->hide();
    emit pageBuilt(m_page);
    return m_page;
}

void LogPanel::release()
{
    if (!m_page)
        return;
    if (m_page->robot())
        m_page->saveState();
    LogPage *page = m_page;
    m_page = nullptr;
    page->hide();
    page->deleteLater();
}

RobotConnection *LogPage::robot() const
{
    return m_robot;
}

LogPage *LogPanel::page() const
{
    return m_page;
}

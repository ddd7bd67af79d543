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
#include <QSpacerItem>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <functional>

namespace {

const char kSearchFieldStyle[] =
    "QLineEdit{color: #fff; background-color: #40444b; padding: 4px; border: 0; font-size: 1em; "
    "min-width: 120px; max-width: 180px;} QLineEdit[text=\"\"]{color: #c0cdda} "
    "QLineEdit:focus{border: 1px solid #c0cdda; padding: 3px;}";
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

    m_view = new LogView(&robot->log(), this);
    m_view->setFont(regular);
    m_view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_view->setObjectName(QStringLiteral("log_view"));
    // Named by its robot, as the toolbar shows it; a name is plain text to a screen reader.
    m_view->setAccessibleName(oneLineName(robot->name(), robot->id()));
    m_view->setAccessibleDescription(tr("Log"));
    layout->addWidget(m_view);
    if (m_state->view.saved)
        m_view->restore(m_state->view);

    m_search->setText(m_state->search);
    m_wordMatch->setChecked(m_state->wordMatch);
    m_caseSensitive->setChecked(m_state->caseSensitive);

    connect(m_search, &QLineEdit::returnPressed, this, [this] { find(); });
    m_search->installEventFilter(new SearchFieldKeys(m_search, [this] { find(true); }));
    connect(m_wordMatch, &QAbstractButton::toggled, this, [this](bool on) { m_state->wordMatch = on; });
    connect(m_caseSensitive, &QAbstractButton::toggled, this, [this](bool on) { m_state->caseSensitive = on; });
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        if (m_robot)
            m_robot->workspace()->clearRobotLog(m_robot->id());
    });
    connect(robot, &RobotConnection::lineAdded, m_view, &LogView::storeChanged);
    connect(robot, &RobotConnection::logCleared, m_view, &LogView::sync);
    // The view paints from the robot's store, which goes with the robot.
    connect(robot, &QObject::destroyed, m_view, &LogView::detach);
}

LogPage::~LogPage() = default;

void LogPage::flush()
{
    m_view->sync();
}

void LogPage::saveState()
{
    // Lines not yet shown are left out: the next view finds them new and
    // brings the caret into view, as this one would have.
    LogViewState &state = *m_state;
    state.view = m_view->state();
    state.search = m_search->text();
}

bool LogPage::find(bool backward)
{
    const QString text = m_search->text();
    if (text.isEmpty())
        return false;
    m_view->sync();
    const Qt::CaseSensitivity sensitivity = m_state->caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    if (m_view->find(text, backward, sensitivity, m_state->wordMatch))
        return true;

    // Wrap around: from the start going forward, from the end going back.
    const LogView::Position anchor = m_view->anchor();
    const LogView::Position caret = m_view->caret();
    m_view->moveCaret(backward ? m_view->end() : m_view->start());
    if (m_view->find(text, backward, sensitivity, m_state->wordMatch))
        return true;

    m_view->setSelection(anchor, caret);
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

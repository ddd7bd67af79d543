// The console's window form and the four pages of a session panel.

#include "connectdialog.h"
#include "ui_connectdialog.h"

#include "decoration.h"
#include "plaintext.h"
#include "prochandler.h"
#include "qbutton.h"
#include "treewidgets.h"

#include <QAction>
#include <QCheckBox>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSpacerItem>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <functional>

namespace {

QSpacerItem *spacer(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    return new QSpacerItem(1, 1, horizontal, vertical);
}

const char kWorkspaceFieldStyle[] =
    "QLineEdit{font-size: 1em; color: #fff; background-color: #40444b; padding: 4px; border: 1px solid "
    "#32353b; border-radius: 4px;  min-width: 180px;} QToolTip { background: #2f3136; color: #ecf2f5; "
    "padding: 2px; border: 1px solid #202225; } QLineEdit[text=\"\"]{color: #c0cdda } "
    "QLineEdit:focus{border: 1px solid #c0cdda;}";
const char kUsernameFieldStyle[] =
    "QLineEdit{ font-size: 1em; color: #fff; background-color: #40444b; padding: 4px; border: 1px solid "
    "#32353b; border-radius: 4px; min-width: 180px;} QLineEdit[text=\"\"]{color: #c0cdda} "
    "QLineEdit:focus{border: 1px solid #c0cdda;}";
const char kPasswordFieldStyle[] =
    "QLineEdit{font-size: 1em; color: #fff; background-color: #40444b; padding: 4px; border: 1px solid "
    "#32353b; border-radius: 4px;  min-width: 180px;} QLineEdit[text=\"\"]{color: #c0cdda} "
    "QLineEdit:focus{border: 1px solid #c0cdda;}";
const char kSearchFieldStyle[] =
    "QLineEdit{color: #fff; background-color: #40444b; padding: 4px; border: 0; font-size: 1em; "
    "min-width: 120px; max-width: 180px;} QLineEdit[text=\"\"]{color: #c0cdda} "
    "QLineEdit:focus{border: 1px solid #c0cdda; padding: 3px;}";
const char kLogViewStyle[] =
    "QPlainTextEdit{font-size: 1.1em; background-color: #36393f; color: #fff; margin: 0px; padding: 8px; "
    "selection-background-color: #c0cdda; border: 0; } "
    "QPlainTextEdit:focus{border: 1px solid #c0cdda; padding: 7px;}";

// The focus border (#c0cdda) marks the button reached by Tab.
const ButtonPalette kSignInPalette{{"#8e9297", "#3ba55d", "#328c4f", "#45bf6c"}, {"#36393f", "#ecf2f5"},
                                   {"6px"}, "#c0cdda", "0px", "8px 16px", "64px", "0px"};
const ButtonPalette kConnectPalette{{"#c0cdda", "#3ba55d", "#328c4f", "#45bf6c"}, {"#8e9297", "#ecf2f5"},
                                    {"6px"}, "#c0cdda", "0px", "8px 16px", "64px", "0px"};
const ButtonPalette kSearchOptionPalette{{"transparent", "transparent", "#36393f", "transparent"}, {"#fff"},
                                        {"4px"}, "#c0cdda", "0px", "4px", "0px", "0px"};
const ButtonPalette kClearLogsPalette{{"transparent", "transparent", "#40444b", "#40444b"}, {"#fff"},
                                      {"4px"}, "#c0cdda", "0px", "4px", "0px", "0px"};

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

// ---------------------------------------------------------------------------
// The window form
// ---------------------------------------------------------------------------

void Ui::ConnectDialog::setupUi(QDialog *dialog)
{
    if (dialog->objectName().isEmpty())
        dialog->setObjectName(QStringLiteral("ConnectDialog"));
    dialog->resize(993, 568);
    dialog->setStyleSheet(QStringLiteral("background-color: #202225"));

    gridLayout = new QGridLayout(dialog);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setContentsMargins(0, 0, 0, 0);

    top_h_layout = new QHBoxLayout();
    top_h_layout->setObjectName(QStringLiteral("top_h_layout"));
    gridLayout->addLayout(top_h_layout, 0, 0, 1, 3);

    left_v_layout = new QVBoxLayout();
    left_v_layout->setObjectName(QStringLiteral("left_v_layout"));
    gridLayout->addLayout(left_v_layout, 1, 0, 1, 1);

    right_v_layout = new QVBoxLayout();
    right_v_layout->setObjectName(QStringLiteral("right_v_layout"));
    gridLayout->addLayout(right_v_layout, 1, 2, 1, 1);

    bottom_h_layout = new QHBoxLayout();
    bottom_h_layout->setObjectName(QStringLiteral("bottom_h_layout"));
    gridLayout->addLayout(bottom_h_layout, 2, 0, 1, 3);

    v_layout = new QVBoxLayout();
    v_layout->setObjectName(QStringLiteral("v_layout"));
    v_layout->setSpacing(0);
    v_layout->setSizeConstraint(QLayout::SetMaximumSize);

    inner_h_layout_2 = new QHBoxLayout();
    inner_h_layout_2->setObjectName(QStringLiteral("inner_h_layout_2"));
    inner_h_layout_2->setSpacing(0);

    // 1. The workspace strip.
    scrollWidget = new QWidget(dialog);
    scrollWidget->setObjectName(QStringLiteral("scrollWidget"));
    scrollWidget->setMinimumSize(QSize(0, 0));
    scrollWidget->setMaximumSize(QSize(72, 16777215));
    QFont antialiased;
    antialiased.setStyleStrategy(QFont::PreferAntialias);
    scrollWidget->setFont(antialiased);
    scrollWidget->setStyleSheet(QStringLiteral("border: 0;"));
    gridLayout_6 = new QGridLayout(scrollWidget);
    gridLayout_6->setObjectName(QStringLiteral("gridLayout_6"));
    gridLayout_6->setContentsMargins(0, 0, 0, 0);

    scrollArea_2 = new QScrollArea(scrollWidget);
    scrollArea_2->setObjectName(QStringLiteral("scrollArea_2"));
    scrollArea_2->setStyleSheet(QStringLiteral("background-color: #202225;"));
    scrollArea_2->setLineWidth(0);
    scrollArea_2->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_2->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea_2->setWidgetResizable(true);
    scrollArea_2->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scrollAreaWidgetContents_2 = new QWidget();
    scrollAreaWidgetContents_2->setObjectName(QStringLiteral("scrollAreaWidgetContents_2"));
    scrollAreaWidgetContents_2->setGeometry(QRect(0, 0, 72, 548));
    scrollAreaWidgetContents_2->setMinimumSize(QSize(72, 0));
    scrollAreaWidgetContents_2->setStyleSheet(QString());
    gridLayout_7 = new QGridLayout(scrollAreaWidgetContents_2);
    gridLayout_7->setObjectName(QStringLiteral("gridLayout_7"));
    gridLayout_7->setSpacing(0);
    gridLayout_7->setContentsMargins(0, 8, 0, 8);
    scroll_v_layout = new QVBoxLayout();
    scroll_v_layout->setObjectName(QStringLiteral("scroll_v_layout"));
    scroll_v_layout->setSpacing(12);
    scroll_v_layout->setContentsMargins(0, -1, 0, -1);
    verticalSpacer = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    scroll_v_layout->addItem(verticalSpacer);
    versionText = new QLabel(scrollAreaWidgetContents_2);
    versionText->setObjectName(QStringLiteral("versionText"));
    QFont small;
    small.setPointSize(8);
    versionText->setFont(small);
    versionText->setTextFormat(Qt::AutoText);
    versionText->setAlignment(Qt::AlignCenter);
    versionText->setMargin(0);
    scroll_v_layout->addWidget(versionText);
    gridLayout_7->addLayout(scroll_v_layout, 0, 0, 1, 1);
    scrollArea_2->setWidget(scrollAreaWidgetContents_2);
    gridLayout_6->addWidget(scrollArea_2, 0, 0, 1, 1);
    inner_h_layout_2->addWidget(scrollWidget);

    // 2. The robots column.
    tabBarWidget = new QWidget(dialog);
    tabBarWidget->setObjectName(QStringLiteral("tabBarWidget"));
    tabBarWidget->setMinimumSize(QSize(240, 0));
    tabBarWidget->setMaximumSize(QSize(240, 16777215));
    tabBarWidget->setStyleSheet(QStringLiteral("background-color: #202225;"));
    gridLayout_2 = new QGridLayout(tabBarWidget);
    gridLayout_2->setObjectName(QStringLiteral("gridLayout_2"));
    gridLayout_2->setContentsMargins(0, 0, 0, 0);
    scrollArea = new QScrollArea(tabBarWidget);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setStyleSheet(QStringLiteral("background-color: #292b2f;\nborder-top-left-radius: 0px;"));
    scrollArea->setWidgetResizable(true);
    scrollArea->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    scrollAreaWidgetContents_4 = new QWidget();
    scrollAreaWidgetContents_4->setObjectName(QStringLiteral("scrollAreaWidgetContents_4"));
    scrollAreaWidgetContents_4->setGeometry(QRect(0, 0, 240, 548));
    gridLayout_3 = new QGridLayout(scrollAreaWidgetContents_4);
    gridLayout_3->setObjectName(QStringLiteral("gridLayout_3"));
    gridLayout_3->setContentsMargins(0, 0, 0, 0);
    ws_v_layout = new QVBoxLayout();
    ws_v_layout->setObjectName(QStringLiteral("ws_v_layout"));
    ws_v_layout->setSpacing(24);
    btn_workspace_name = new QPushButton(scrollAreaWidgetContents_4);
    btn_workspace_name->setObjectName(QStringLiteral("btn_workspace_name"));
    btn_workspace_name->setMinimumSize(QSize(0, 24));
    QFont bold;
    bold.setBold(true);
    btn_workspace_name->setFont(bold);
    btn_workspace_name->setStyleSheet(QStringLiteral(
        "color: #fff;\nfont-weight: bold;\nfont-size: 14px;\nborder-bottom: 1px solid #325170;\n"
        "text-align: left;\npadding: 12px 18px;\nborder: 0;\noutline: 0;"));
    ws_v_layout->addWidget(btn_workspace_name);
    gridLayout_3->addLayout(ws_v_layout, 0, 0, 1, 1);
    scrollArea->setWidget(scrollAreaWidgetContents_4);
    gridLayout_2->addWidget(scrollArea, 0, 0, 1, 1);
    inner_h_layout_2->addWidget(tabBarWidget);

    // 3. The page on display. A page's own size (its logo, its form) may be more
    // than a small or highly scaled screen has: then it scrolls, and the window
    // still fits on the screen and maximises to it.
    pageArea = new QScrollArea(dialog);
    pageArea->setObjectName(QStringLiteral("pageArea"));
    pageArea->setFrameShape(QFrame::NoFrame);
    pageArea->setFocusPolicy(Qt::NoFocus);
    pageArea->setWidgetResizable(true);
    pageHost = new QWidget();
    pageHost->setObjectName(QStringLiteral("pageHost"));
    page_h_layout = new QHBoxLayout(pageHost);
    page_h_layout->setObjectName(QStringLiteral("page_h_layout"));
    page_h_layout->setSpacing(0);
    page_h_layout->setContentsMargins(0, 0, 0, 0);
    pageArea->setWidget(pageHost);
    inner_h_layout_2->addWidget(pageArea);

    v_layout->addLayout(inner_h_layout_2);
    gridLayout->addLayout(v_layout, 1, 1, 1, 1);

    retranslateUi(dialog);
}

void Ui::ConnectDialog::retranslateUi(QDialog *dialog)
{
    dialog->setWindowTitle(QStringLiteral("Carrowvane Connect"));
    versionText->setText(QStringLiteral("v24.7.0"));
    btn_workspace_name->setText(QStringLiteral("Workspace"));
}

// ---------------------------------------------------------------------------
// Which page and which tree are on display
// ---------------------------------------------------------------------------

void ConnectDialog::showPage(QWidget *page)
{
    // A page that goes with the focus hands it on (to the robot list when it
    // shows, else to the new page), never to whatever follows in the chain.
    // That is the window's focus widget, also while the window is inactive or
    // closed: it takes the focus when the window is activated, and a field
    // left with it on a hidden page would blink its caret there.
    QWidget *focus = focusWidget();
    const bool hadFocus = shownPage && shownPage != page && focus && shownPage->isAncestorOf(focus);
    if (shownPage && shownPage != page) {
        shownPage->hide();
        // Only the log on display has a page (and a text document); the
        // others keep their lines in their stores.
        if (Session *owner = logPageOwner(shownPage))
            releaseLogPage(owner);
    }
    shownPage = page;
    if (page) {
        page->show();
        if (Session *owner = logPageOwner(page))
            logPageShown(owner);
    }
    if (!hadFocus)
        return;
    // What would be on display with the window shown.
    const auto onDisplay = [this](const QWidget *w) { return w->isVisibleTo(this); };
    if (shownTree && onDisplay(ui->tabBarWidget) && onDisplay(shownTree)) {
        shownTree->setFocus(Qt::OtherFocusReason);
        return;
    }
    if (page) {
        for (QWidget *w = page->nextInFocusChain(); w && w != page; w = w->nextInFocusChain()) {
            if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) && onDisplay(w) && w->isEnabled()) {
                w->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
    }
    focus->clearFocus();
}

void ConnectDialog::showTree(TreeWidget *tree)
{
    if (shownTree && shownTree != tree)
        shownTree->hide();
    shownTree = tree;
    if (tree)
        tree->show();
}

// ---------------------------------------------------------------------------
// A session panel: sign-in form, log view, "no robots" and "robot offline"
// ---------------------------------------------------------------------------

Session *ConnectDialog::buildSessionPanel(Workspace *workspace, std::unique_ptr<RobotInfo> robot,
                                          const QModelIndex &headerIndex, const QModelIndex &robotIndex)
{
    Q_UNUSED(headerIndex);
    auto *s = new Session(workspace);
    s->robot = robot ? std::move(robot) : std::make_unique<RobotInfo>();
    s->robotIndex = robotIndex;

    // A workspace's own session needs its sign-in page at once (it holds the
    // sign-in data); a robot's session never shows one and keeps the data
    // itself. The other pages are built when first shown, and the log page
    // lives only while shown. A stored workspace shows nothing but its
    // sign-in page until it signs in.
    if (s->robot->id.isEmpty())
        buildSignInPage(s);
    s->logPage.setBuilder([this, s] { buildLogPage(s); });
    s->logView.setBuilder([s] { s->logPage.data(); });
    s->noRobotsPage.setBuilder([this, s] { buildNoRobotsPage(s); });
    s->offlinePage.setBuilder([this, s] { buildOfflinePage(s); });
    s->currentPage = s->signInPage;

    // A panel replaces any session still registered under the same robot.
    if (Session *previous = workspace->sessions.value(s->robot->id, nullptr))
        retireSession(previous);
    workspace->sessions.insert(s->robot->id, s);
    return s;
}

// The pages are built inside the window they are shown in: a finished page
// moved into the styled window has the style of every widget on it worked out
// a second time. They join the page area hidden; the console shows one at a time.
QWidget *ConnectDialog::newPage()
{
    auto *page = new QWidget(ui->pageHost);
    page->hide();
    ui->page_h_layout->addWidget(page);
    return page;
}

void ConnectDialog::buildSignInPage(Session *s)
{
    QWidget *page = newPage();
    page->setProperty("class", QStringLiteral("connect_widget"));
    page->setStyleSheet(QStringLiteral("QWidget{background-color: #36393f; padding: 4px}"));
    auto *grid = new QGridLayout(page);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    grid->addLayout(column, 0, 0);
    column->addItem(spacer(QSizePolicy::Fixed, QSizePolicy::Expanding));
    auto *logo = new QLabel(page);
    logo->setPixmap(QPixmap(QStringLiteral(":/images/carrowvane-logo-alt.png")));
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(QStringLiteral("margin: 2px; margin-bottom: 32px;"));
    column->addWidget(logo);
    auto *formRow = new QHBoxLayout();
    formRow->addItem(spacer(QSizePolicy::Expanding, QSizePolicy::Fixed));
    auto *form = new QFormLayout();
    form->setVerticalSpacing(12);
    form->setHorizontalSpacing(24);
    formRow->addLayout(form);
    formRow->addItem(spacer(QSizePolicy::Expanding, QSizePolicy::Fixed));
    column->addLayout(formRow);
    column->addItem(spacer(QSizePolicy::Fixed, QSizePolicy::Expanding));

    auto addField = [&](const QString &labelText, const QString &labelStyle, const QString &placeholder,
                        const char *fieldStyle) {
        auto *label = new QLabel(labelText, page);
        label->setFont(regularFont);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setStyleSheet(labelStyle);
        auto *field = new QLineEdit(page);
        field->setFont(regularFont);
        field->setMaxLength(128);
        field->setPlaceholderText(placeholder);
        field->setStyleSheet(QString::fromLatin1(fieldStyle));
        form->addRow(label, field);
        // The caption names the field for a screen reader.
        label->setBuddy(field);
        field->setAccessibleName(labelText);
        return field;
    };
    const QString otherLabelStyle =
        QStringLiteral("color: #fff; font-size: 1.1em; min-width: 96px; margin-top: 0px");
    s->workspaceEdit = addField(
        QStringLiteral("Workspace"),
        QStringLiteral("color: #fff; font-size: 1.1em; min-width: 96px; margin-top: 0px;"),
        QStringLiteral("Enter your workspace"), kWorkspaceFieldStyle);
    s->workspaceEdit->setToolTip(QStringLiteral("your_workspace.") + cloudDomain());
    s->identityEdit = addField(QStringLiteral("Username"), otherLabelStyle,
                               QStringLiteral("Enter your email"), kUsernameFieldStyle);
    s->passwordEdit = addField(QStringLiteral("Password"), otherLabelStyle,
                               QStringLiteral("Enter your password"), kPasswordFieldStyle);
    s->passwordEdit->setEchoMode(QLineEdit::Password);

    auto *buttonRow = new QWidget(page);
    buttonRow->setMinimumHeight(64);
    auto *buttonRowLayout = new QHBoxLayout(buttonRow);
    buttonRowLayout->setSpacing(0);
    buttonRowLayout->setContentsMargins(0, 0, 0, 0);
    buttonRowLayout->addItem(spacer(QSizePolicy::Expanding, QSizePolicy::Fixed));
    auto *signInButton = new QLoadingButton(kSignInPalette, buttonRow);
    signInButton->setText(QStringLiteral("Sign In"));
    signInButton->setEnabled(false);
    signInButton->setGif(QStringLiteral(":/images/loading.gif"));
    // The text goes while a sign-in runs; the name stays.
    signInButton->setAccessibleName(QStringLiteral("Sign In"));
    buttonRowLayout->addWidget(signInButton);
    form->addRow(new QLabel(page), buttonRow);
    s->signInButton = signInButton;
    s->signInPage = page;

    for (QLineEdit *field : {s->workspaceEdit.data(), s->identityEdit.data(), s->passwordEdit.data()}) {
        connect(field, &QLineEdit::textChanged, s, [this, s, field] { validateField(s, field); });
        connect(field, &QLineEdit::returnPressed, s, [this] { completeWorkspace(); });
    }
    connect(signInButton, &QPushButton::clicked, s, [this, s] { handleConnect(s, QString()); });
    scheduleTabOrder();
}

void ConnectDialog::buildLogPage(Session *s)
{
    QWidget *page = newPage();
    page->setStyleSheet(QStringLiteral("background-color: #36393f"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *toolbar = new QWidget(page);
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
    robotName->setFont(boldFont);
    robotName->setStyleSheet(QStringLiteral("color: #fff; font-size: 1em;"));
    // Robot names come from the cloud: never interpret them as markup.
    robotName->setTextFormat(Qt::PlainText);
    robotName->setText(shownName(s->robot->name, s->robot->id));
    toolbarLayout->addWidget(robotName);
    toolbarLayout->addItem(spacer(QSizePolicy::Expanding, QSizePolicy::Fixed));

    auto *search = new QLineEdit(toolbar);
    search->setObjectName(QStringLiteral("search_field"));
    search->setFont(regularFont);
    search->setPlaceholderText(QStringLiteral("Search"));
    search->setStyleSheet(QString::fromLatin1(kSearchFieldStyle));
    search->setAccessibleName(QStringLiteral("Search"));
    search->addAction(QIcon(QStringLiteral(":/images/search_icon.png")), QLineEdit::LeadingPosition);
    // The magnifier only says what the field is for; the field's name says it already.
    for (QToolButton *icon : search->findChildren<QToolButton *>(Qt::FindDirectChildrenOnly))
        markDecoration(icon);
    auto optionButton = [&](const QString &icon, const QString &tip) {
        auto *button = new QButton(kSearchOptionPalette, search);
        button->setIcon(QIcon(icon));
        button->setToolTip(tip);
        button->setAccessibleName(tip);
        button->setCheckable(true);
        auto *action = new QWidgetAction(search);
        action->setDefaultWidget(button);
        search->addAction(action, QLineEdit::TrailingPosition);
        return button;
    };
    QButton *wordMatch = optionButton(QStringLiteral(":/images/match.png"), QStringLiteral("Word match"));
    QButton *caseSensitive = optionButton(QStringLiteral(":/images/case.png"), QStringLiteral("Case sensitive"));
    toolbarLayout->addWidget(search);
    auto *clearLogs = new QButton(kClearLogsPalette, toolbar);
    clearLogs->setIcon(QIcon(QStringLiteral(":/images/trash_icon.png")));
    clearLogs->setToolTip(QStringLiteral("Clear Logs"));
    clearLogs->setAccessibleName(QStringLiteral("Clear Logs"));
    toolbarLayout->addWidget(clearLogs);
    layout->addWidget(toolbar);

    auto *logView = new QPlainTextEdit(page);
    logView->setReadOnly(true);
    logView->setFont(regularFont);
    logView->setStyleSheet(QString::fromLatin1(kLogViewStyle));
    logView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    logView->setMaximumBlockCount(LogStore::kMaxLines);
    logView->setObjectName(QStringLiteral("log_view"));
    // Named by its robot, as the toolbar shows it; a name is plain text to a screen reader.
    logView->setAccessibleName(oneLineName(s->robot->name, s->robot->id));
    logView->setAccessibleDescription(QStringLiteral("Log"));
    layout->addWidget(logView);
    s->logPage.set(page);
    s->logView.set(logView);
    search->setText(s->logViewState.search);
    wordMatch->setChecked(s->wordMatch);
    caseSensitive->setChecked(s->caseSensitive);
    fillLogView(s, logView);

    connect(search, &QLineEdit::returnPressed, s, [this, s, search] { findInLog(s, search); });
    search->installEventFilter(new SearchFieldKeys(search, [this, s, search] { findInLog(s, search, true); }));
    connect(wordMatch, &QPushButton::toggled, s, [s](bool on) { s->wordMatch = on; });
    connect(caseSensitive, &QPushButton::toggled, s, [s](bool on) { s->caseSensitive = on; });
    connect(clearLogs, &QPushButton::clicked, s, [this, s] { doClearLogs(s); });
    scheduleTabOrder();
}

void ConnectDialog::buildNoRobotsPage(Session *s)
{
    QWidget *page = newPage();
    page->setStyleSheet(QStringLiteral("background-color: #36393f"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(spacer(QSizePolicy::Fixed, QSizePolicy::Expanding));
    auto *logo = new QLabel(page);
    logo->setPixmap(QPixmap(QStringLiteral(":/images/carrowvane-logo-alt.png")));
    logo->setAlignment(Qt::AlignCenter);
    logo->setStyleSheet(QStringLiteral("margin: 0; margin-bottom: 24px;"));
    layout->addWidget(logo);
    auto *text = new QLabel(QStringLiteral("There are no robots connected."), page);
    text->setFont(regularFont);
    text->setStyleSheet(QStringLiteral("color: #fff; font-size: 1em;"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addItem(spacer(QSizePolicy::Fixed, QSizePolicy::Expanding));
    s->noRobotsPage.set(page);
}

void ConnectDialog::buildOfflinePage(Session *s)
{
    QWidget *page = newPage();
    page->setStyleSheet(QStringLiteral("background-color: #36393f"));
    auto *layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(spacer(QSizePolicy::Fixed, QSizePolicy::Expanding));
    auto *picture = new QLabel(page);
    picture->setPixmap(QPixmap(QStringLiteral(":/images/robot_offline.png"))
                           .scaled(72, 121, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(QStringLiteral("margin: 0; margin-bottom: 36px;"));
    layout->addWidget(picture);
    auto *text = new QLabel(
        QStringLiteral("This robot is currently offline.\nPlease connect it or select another one."), page);
    text->setWordWrap(true);
    text->setFont(regularFont);
    text->setStyleSheet(QStringLiteral("color: #fff; font-size: 1em; margin-bottom: 12px;"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto *connectColumn = new QVBoxLayout();
    connectColumn->setAlignment(Qt::AlignHCenter);
    auto *connectButton = new QButton(kConnectPalette, page);
    connectButton->setText(QStringLiteral("Connect"));
    connectButton->setMaximumWidth(240);
    connectColumn->addWidget(connectButton, 0, Qt::AlignHCenter);
    layout->addLayout(connectColumn);
    layout->addItem(spacer(QSizePolicy::Fixed, QSizePolicy::Expanding));
    auto *crashDump = new QCheckBox(QStringLiteral("Send crash dump report"), page);
    crashDump->setToolTip(QStringLiteral("Help us resolve issues when robot crashes"));
    crashDump->setStyleSheet(
        QStringLiteral("color: #BEBEBE; font-size: 12px; margin-top: 64px; margin-left: 16px"));
    crashDump->setChecked(s->sendCrashDump);
    layout->addWidget(crashDump);
    auto *noAttach = new QCheckBox(QStringLiteral("Do not attach to designer"), page);
    noAttach->setToolTip(QStringLiteral("You won't see the debug messages and the node colorings in the Flow "
                                        "Designer but robot speed will not be throttled"));
    noAttach->setStyleSheet(QStringLiteral(
        "color: #BEBEBE; font-size: 12px; margin-bottom: 16px; margin-top: 8px; margin-left: 16px"));
    noAttach->setChecked(s->doNotAttach);
    layout->addWidget(noAttach);
    s->offlinePage.set(page);

    connect(connectButton, &QPushButton::clicked, s, [this, s] {
        if (TreeItem *row = rowOf(s))
            row->connectEntry()->trigger();
    });
    connect(crashDump, &QCheckBox::toggled, s, [s](bool on) { s->sendCrashDump = on; });
    connect(noAttach, &QCheckBox::toggled, s, [s](bool on) { s->doNotAttach = on; });
    scheduleTabOrder();
}

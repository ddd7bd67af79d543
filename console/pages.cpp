#include "console/pages.h"

#include "model/robotconnection.h"
#include "model/signinrules.h"
#include "model/workspacesession.h"
#include "widgets/button.h"
#include "widgets/resourceimage.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QStyle>
#include <QVBoxLayout>

namespace {

QSpacerItem *spacer(QSizePolicy::Policy horizontal, QSizePolicy::Policy vertical)
{
    return new QSpacerItem(1, 1, horizontal, vertical);
}

const char kFieldStyle[] =
    "QLineEdit{font-size: 1em; color: #fff; background-color: #40444b; padding: 4px; border: 1px solid "
    "#32353b; border-radius: 4px;  min-width: 180px;} QToolTip { background: #2f3136; color: #ecf2f5; "
    "padding: 2px; border: 1px solid #202225; } QLineEdit[text=\"\"]{color: #c0cdda } "
    "QLineEdit:focus{border: 1px solid #c0cdda;}";
const char kLabelStyle[] = "color: #fff; font-size: 1.1em; min-width: 96px; margin-top: 0px";

// The focus border (#c0cdda) marks the button reached by Tab.
ButtonPalette signInPalette()
{
    return {{"#8e9297", "#3ba55d", "#328c4f", "#45bf6c"}, {"#36393f", "#ecf2f5"},
            {"6px"}, "#c0cdda", "0px", "8px 16px", "64px", "0px"};
}
ButtonPalette connectPalette()
{
    return {{"#c0cdda", "#3ba55d", "#328c4f", "#45bf6c"}, {"#8e9297", "#ecf2f5"},
            {"6px"}, "#c0cdda", "0px", "8px 16px", "64px", "0px"};
}

QLabel *logo(QWidget *page, const char *style)
{
    auto *label = new QLabel(page);
    label->setPixmap(resourcePixmap(QStringLiteral(":/images/carrowvane-logo-alt.png")));
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QString::fromLatin1(style));
    return label;
}

} // namespace

// ---------------------------------------------------------------------------
// Sign-in form
// ---------------------------------------------------------------------------

SignInPage::SignInPage(const QFont &font, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("sign_in_page"));
    // A page paints the background its style sheet gives it.
    setAttribute(Qt::WA_StyledBackground);
    setProperty("class", QStringLiteral("connect_widget"));
    setStyleSheet(QStringLiteral("QWidget{background-color: #36393f; padding: 4px}"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    auto *column = new QVBoxLayout();
    column->setContentsMargins(0, 0, 0, 0);
    grid->addLayout(column, 0, 0);
    column->addItem(spacer(QSizePolicy::Fixed, QSizePolicy::Expanding));
    column->addWidget(logo(this, "margin: 2px; margin-bottom: 32px;"));
    auto *formRow = new QHBoxLayout();
    formRow->addItem(spacer(QSizePolicy::Expanding, QSizePolicy::Fixed));
    auto *form = new QFormLayout();
    form->setVerticalSpacing(12);
    form->setHorizontalSpacing(24);
    formRow->addLayout(form);
    formRow->addItem(spacer(QSizePolicy::Expanding, QSizePolicy::Fixed));
    column->addLayout(formRow);
    column->addItem(spacer(QSizePolicy::Fixed, QSizePolicy::Expanding));

    auto addField = [&](const QString &caption, const QString &placeholder) {
        auto *label = new QLabel(caption, this);
        label->setFont(font);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        label->setStyleSheet(QString::fromLatin1(kLabelStyle));
        auto *field = new QLineEdit(this);
        field->setFont(font);
        field->setMaxLength(128);
        field->setPlaceholderText(placeholder);
        field->setStyleSheet(QString::fromLatin1(kFieldStyle));
        form->addRow(label, field);
        // The caption names the field for a screen reader.
        label->setBuddy(field);
        field->setAccessibleName(caption);
        connect(field, &QLineEdit::textEdited, this, &SignInPage::edited);
        // Return is taken here: passed on, the window would press its
        // default button, Sign In, a second time.
        field->installEventFilter(this);
        return field;
    };
    m_workspace = addField(tr("Workspace"), tr("Enter your workspace"));
    //: An example of what goes in the field: a workspace's name, a dot and the cloud's domain (%1)
    m_workspace->setToolTip(tr("your_workspace.%1").arg(signin::cloudDomain()));
    m_identity = addField(tr("Username"), tr("Enter your email"));
    m_password = addField(tr("Password"), tr("Enter your password"));
    m_password->setEchoMode(QLineEdit::Password);

    auto *buttonRow = new QWidget(this);
    buttonRow->setMinimumHeight(64);
    auto *buttonRowLayout = new QHBoxLayout(buttonRow);
    buttonRowLayout->setSpacing(0);
    buttonRowLayout->setContentsMargins(0, 0, 0, 0);
    buttonRowLayout->addItem(spacer(QSizePolicy::Expanding, QSizePolicy::Fixed));
    m_signIn = new LoadingButton(signInPalette(), buttonRow);
    m_signIn->setText(tr("Sign In"));
    m_signIn->setEnabled(false);
    m_signIn->setGif(QStringLiteral(":/images/loading.gif"));
    // The text goes while a sign-in runs; the name stays.
    m_signIn->setAccessibleName(tr("Sign In"));
    buttonRowLayout->addWidget(m_signIn);
    form->addRow(new QLabel(this), buttonRow);
    connect(m_signIn, &QPushButton::clicked, this, [this] {
        if (m_ws)
            m_ws->signIn();
    });
}

SignInPage::~SignInPage() = default;

void SignInPage::bind(WorkspaceSession *ws)
{
    if (m_ws == ws)
        return;
    if (m_ws)
        disconnect(m_ws, nullptr, this, nullptr);
    m_ws = ws;
    if (ws) {
        connect(ws, &WorkspaceSession::formChanged, this, &SignInPage::showForm);
        connect(ws, &WorkspaceSession::stateChanged, this, &SignInPage::showState);
    }
    showForm();
}

void SignInPage::showForm()
{
    const SignInData form = m_ws ? m_ws->form() : SignInData();
    // Only what differs is set: the caret stays where the user typed.
    for (auto [field, text] : {std::pair{m_workspace, form.workspace}, std::pair{m_identity, form.identity},
                               std::pair{m_password, form.password}}) {
        if (field->text() != text)
            field->setText(text);
    }
    showValidity(m_workspace, signin::isValidHost(form.workspace));
    showValidity(m_identity, signin::isValidIdentity(form.identity));
    showState();
}

void SignInPage::showValidity(QLineEdit *field, bool valid)
{
    // The style sheet picks the placeholder colour from whether the field is
    // empty. A re-polish parses the field's sheet again (a thousand stored
    // workspaces spent most of their start-up here): only when that changed.
    const bool empty = field->text().isEmpty();
    const QVariant shownValid = field->property("valid");
    const QVariant shownEmpty = field->property("polishedEmpty");
    if (shownValid.isValid() && shownValid.toBool() == valid && shownEmpty.isValid() && shownEmpty.toBool() == empty)
        return;
    field->setProperty("valid", valid);
    field->setProperty("polishedEmpty", empty);
    // A field not yet polished reads both when it first is.
    if (!field->testAttribute(Qt::WA_WState_Polished))
        return;
    field->style()->unpolish(field);
    field->style()->polish(field);
}

void SignInPage::showState()
{
    const bool signingIn = m_ws && m_ws->state() == WorkspaceSession::State::SigningIn;
    if (signingIn) {
        m_signIn->setEnabled(false);
        m_signIn->setText(QString());
        // (It plays only while the button is on screen.)
        if (!m_signIn->isRunning())
            m_signIn->start();
        return;
    }
    m_signIn->stop();
    m_signIn->setText(tr("Sign In"));
    m_signIn->setEnabled(m_ws && m_ws->canSignIn());
}

void SignInPage::edited()
{
    if (m_ws)
        m_ws->setForm({m_workspace->text(), m_identity->text(), m_password->text()});
}

bool SignInPage::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && qobject_cast<QLineEdit *>(watched)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            complete();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void SignInPage::complete()
{
    if (!m_ws)
        return;
    const QString host = signin::completedHost(m_workspace->text());
    if (host != m_workspace->text()) {
        m_workspace->setText(host);
        edited();
    }
    if (m_ws->canSignIn())
        m_signIn->click();
}

// ---------------------------------------------------------------------------
// An offline robot
// ---------------------------------------------------------------------------

OfflinePage::OfflinePage(const QFont &font, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("offline_page"));
    // A page paints the background its style sheet gives it.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background-color: #36393f"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(spacer(QSizePolicy::Fixed, QSizePolicy::Expanding));
    auto *picture = new QLabel(this);
    picture->setPixmap(resourcePixmap(QStringLiteral(":/images/robot_offline.png"))
                           .scaled(72, 121, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    picture->setAlignment(Qt::AlignCenter);
    picture->setStyleSheet(QStringLiteral("margin: 0; margin-bottom: 36px;"));
    layout->addWidget(picture);
    auto *text = new QLabel(
        tr("This robot is currently offline.\nPlease connect it or select another one."), this);
    text->setWordWrap(true);
    text->setFont(font);
    text->setStyleSheet(QStringLiteral("color: #fff; font-size: 1em; margin-bottom: 12px;"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    auto *connectColumn = new QVBoxLayout();
    connectColumn->setAlignment(Qt::AlignHCenter);
    m_connect = new Button(connectPalette(), this);
    m_connect->setText(tr("Connect"));
    m_connect->setMaximumWidth(240);
    connectColumn->addWidget(m_connect, 0, Qt::AlignHCenter);
    layout->addLayout(connectColumn);
    layout->addItem(spacer(QSizePolicy::Fixed, QSizePolicy::Expanding));
    m_crashDump = new QCheckBox(tr("Send crash dump report"), this);
    m_crashDump->setToolTip(tr("Help us resolve issues when robot crashes"));
    m_crashDump->setStyleSheet(
        QStringLiteral("color: #BEBEBE; font-size: 12px; margin-top: 64px; margin-left: 16px"));
    layout->addWidget(m_crashDump);
    m_noAttach = new QCheckBox(tr("Do not attach to designer"), this);
    m_noAttach->setToolTip(tr("You won't see the debug messages and the node colorings in the Flow "
                              "Designer but robot speed will not be throttled"));
    m_noAttach->setStyleSheet(QStringLiteral(
        "color: #BEBEBE; font-size: 12px; margin-bottom: 16px; margin-top: 8px; margin-left: 16px"));
    layout->addWidget(m_noAttach);

    connect(m_connect, &QPushButton::clicked, this, [this] {
        if (m_robot)
            m_robot->workspace()->connectRobot(m_robot->id());
    });
    connect(m_crashDump, &QCheckBox::toggled, this, [this](bool on) {
        if (m_robot)
            m_robot->setSendCrashDump(on);
    });
    connect(m_noAttach, &QCheckBox::toggled, this, [this](bool on) {
        if (m_robot)
            m_robot->setDoNotAttach(on);
    });
}

OfflinePage::~OfflinePage() = default;

void OfflinePage::bind(RobotConnection *robot)
{
    m_robot = robot;
    const QSignalBlocker crashDump(m_crashDump);
    const QSignalBlocker noAttach(m_noAttach);
    m_crashDump->setChecked(robot ? robot->sendCrashDump() : true);
    m_noAttach->setChecked(robot ? robot->doNotAttach() : false);
}

// ---------------------------------------------------------------------------
// No robots
// ---------------------------------------------------------------------------

NoRobotsPage::NoRobotsPage(const QFont &font, QWidget *parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("no_robots_page"));
    // A page paints the background its style sheet gives it.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("background-color: #36393f"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addItem(spacer(QSizePolicy::Fixed, QSizePolicy::Expanding));
    layout->addWidget(logo(this, "margin: 0; margin-bottom: 24px;"));
    auto *text = new QLabel(tr("There are no robots connected."), this);
    text->setFont(font);
    text->setStyleSheet(QStringLiteral("color: #fff; font-size: 1em;"));
    text->setAlignment(Qt::AlignCenter);
    layout->addWidget(text);
    layout->addItem(spacer(QSizePolicy::Fixed, QSizePolicy::Expanding));
}

NoRobotsPage::~NoRobotsPage() = default;

WorkspaceSession *SignInPage::workspace() const
{
    return m_ws;
}

RobotConnection *OfflinePage::robot() const
{
    return m_robot;
}

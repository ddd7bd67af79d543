// Construction of the console, its look-ups, and its notices and questions.

#include "connectdialog.h"
#include "ui_connectdialog.h"

#include "credentialstore.h"
#include "dialogfocus.h"
#include "embeddedfont.h"
#include "globals.h"
#include "messagedialogs.h"
#include "prochandler.h"
#include "qbutton.h"
#include "qgrip.h"
#include "titlebar.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeView>
#include <QVBoxLayout>

namespace {

// The product's cloud; tests and the demo point the console at another one.
const char kDefaultCloudDomain[] = "carrowvane.cloud";

QFont embeddedFont(const QString &resource)
{
    const QString family = embeddedFontFamily(resource);
    return family.isEmpty() ? QFont() : QFont(family);
}

} // namespace

ConnectDialog::ConnectDialog(QWidget *parent)
    : QDialog(nullptr)
    , ui(std::make_unique<Ui::ConnectDialog>())
{
    registerConsoleMetaTypes();
    ui->setupUi(this);
    // Set while the window is still nearly empty: changing the flags
    // re-applies the style of every widget below, which with all the stored
    // workspaces built took a fifth of the start-up.
    setAttribute(Qt::WA_TranslucentBackground);
    setWindowFlags(Qt::FramelessWindowHint);

    // The tray passes itself only to hear about hiding; the window has no Qt parent.
    if (parent)
        connect(this, SIGNAL(minimizeToTray()), parent, SLOT(minimizedToTray()));

    boldFont = embeddedFont(QStringLiteral(":/fonts/Poppins-SemiBold.ttf"));
    boldFont.setStyleStrategy(QFont::PreferAntialias);
    regularFont = embeddedFont(QStringLiteral(":/fonts/Poppins-Regular.ttf"));
    ui->btn_workspace_name->setFont(boldFont);

    titlebar = new Titlebar(this);
    ui->v_layout->insertWidget(0, titlebar);

    auto *addButton = new QButton({QStringLiteral("#c0cdda"), QStringLiteral("#343a41"), QStringLiteral("#45bf6c"),
                                   QStringLiteral("#45bf6c")},
                                  {QStringLiteral("#fff")}, {QStringLiteral("22px")}, QStringLiteral("#c0cdda"),
                                  QStringLiteral("0px 14px"), QStringLiteral("4px"), QStringLiteral("36px"),
                                  QStringLiteral("36px"));
    addButton->setObjectName(QStringLiteral("add_workspace"));
    addButton->setIcon(QIcon(QStringLiteral(":/images/add_icon_24x24.png")));
    addButton->setToolTip(QStringLiteral("Add Workspace"));
    addButton->setAccessibleName(QStringLiteral("Add Workspace"));
    connect(addButton, &QButton::onClicked, this, [this] { focusSignIn(addConnect()); });
    ui->scroll_v_layout->insertWidget(0, addButton);
    addWorkspaceButton = addButton;

    const QStringList arguments = startArguments();
    const bool autoStart = arguments.size() >= 2 && arguments.at(1) == QLatin1String("--auto-start");
    restoreWorkspaces(autoStart);

    ui->tabBarWidget->setStyleSheet(QStringLiteral("background-color: #32353b;"));
    ui->tabBarWidget->hide();
    ui->scrollArea->setStyleSheet(QStringLiteral("QScrollArea{border: 0; background-color: #202225;}"));
    ui->gridLayout->setSpacing(0);

    const QString gripBackground = QStringLiteral("#40444b");
    const QString gripBorder = QStringLiteral("#202225");
    ui->top_h_layout->addWidget(new QGrip(2, 4, gripBackground, gripBorder));
    ui->top_h_layout->addWidget(new QGrip(0, 0, gripBackground, gripBorder));
    ui->top_h_layout->addWidget(new QGrip(2, 5, gripBackground, gripBorder));
    ui->left_v_layout->addWidget(new QGrip(1, 3, gripBackground, gripBorder));
    ui->right_v_layout->addWidget(new QGrip(1, 1, gripBackground, gripBorder));
    ui->bottom_h_layout->addWidget(new QGrip(2, 6, gripBackground, gripBorder));
    ui->bottom_h_layout->addWidget(new QGrip(0, 2, gripBackground, gripBorder));
    ui->bottom_h_layout->addWidget(new QGrip(2, 7, gripBackground, gripBorder));

    ui->versionText->setText(appVersion);
    ui->versionText->setStyleSheet(QStringLiteral("color: #777; padding: 0; margin: 0;"));
    setupKeyboard();
    // The window opens with the form of the workspace on display ready to type
    // in; its caret shows once the window is active.
    focusSignIn(currentWorkspace);
    dropUnmatchedFocusIn(this);

    show();
}

ConnectDialog::~ConnectDialog()
{
    // Children first lose every way of reaching the console, then end.
    const auto handlers = findChildren<ProcHandler *>(Qt::FindDirectChildrenOnly);
    for (ProcHandler *handler : handlers) {
        handler->disconnect();
        handler->process()->disconnect();
        handler->Kill();
        delete handler;
    }
    const auto workspaces = workspacesById;
    workspacesById.clear();
    workspacesByHost.clear();
    workspaceOrder.clear();
    currentWorkspace = nullptr;
    for (const auto &entry : workspaces)
        delete entry.second;
}

QStringList ConnectDialog::startArguments()
{
    if (argumentsForTesting)
        return *argumentsForTesting;
    return QCoreApplication::arguments();
}

QString ConnectDialog::cloudDomain()
{
    const QString fromEnvironment = qEnvironmentVariable("CARROWVANE_CLOUD_DOMAIN").trimmed();
    return fromEnvironment.isEmpty() ? QString::fromLatin1(kDefaultCloudDomain) : fromEnvironment;
}

Workspace *ConnectDialog::workspaceById(const QString &id) const
{
    const auto found = workspacesById.find(id);
    return found == workspacesById.end() ? nullptr : found->second;
}

Session *ConnectDialog::currentSession() const
{
    if (!currentWorkspace)
        return nullptr;
    return currentWorkspace->session(currentWorkspace->selectedRobotId);
}

void ConnectDialog::doHide()
{
    emit minimizeToTray();
    close();
}

QDialog *ConnectDialog::showNotice(int kind, const QString &title, const QString &text)
{
    dialogOpen = true;
    QPointer<ConnectDialog> self(this);
    return showNoticeDialog(boldFont, regularFont, kind, title, text, [self] {
        if (self)
            self->dialogOpen = false;
    });
}

void ConnectDialog::reportStoreFailure(const StoreResult &result)
{
    if (result.ok() || storeNotice)
        return;
    storeNotice = showNotice(0, QStringLiteral("Not Saved"),
                             QStringLiteral("Could not save the change to %1: %2. The file was left as it was.")
                                 .arg(QDir::toNativeSeparators(credentialsFilePath()), result.error));
}

void ConnectDialog::askQuestion(int kind, const QString &title, const QString &text,
                                std::function<void(bool)> callback)
{
    dialogOpen = true;
    QPointer<ConnectDialog> self(this);
    // An answered question is no longer open: later failures may show their notice.
    askQuestionDialog(boldFont, regularFont, kind, title, text, std::move(callback), [self] {
        if (self)
            self->dialogOpen = false;
    });
}

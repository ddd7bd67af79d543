// The console's records: creation with their initial values and release.

#include "records.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLayoutItem>
#include <QMenu>
#include <QUuid>
#include <QWidget>

#include "treewidgets.h"

Session::Session(Workspace *owner)
    : QObject(owner)
    , workspace(owner)
{
}

Session::~Session()
{
    // The pages live in the console's page area; they go with the session.
    closePages();
}

QList<QWidget *> Session::builtPages() const
{
    QList<QWidget *> pages;
    for (QWidget *page : {signInPage.data(), logPage.ifBuilt(), noRobotsPage.ifBuilt(), offlinePage.ifBuilt()}) {
        if (page)
            pages.append(page);
    }
    return pages;
}

void Session::closePages()
{
    m_closed = true;
    logPage.close();
    logView.close();
    noRobotsPage.close();
    offlinePage.close();
    for (QWidget *page : builtPages()) {
        page->hide();
        page->deleteLater();
    }
}

Credentials Session::signInData() const
{
    if (!signInPage)
        return m_closed ? Credentials() : m_signIn;
    Credentials data;
    if (workspaceEdit)
        data.workspace = workspaceEdit->text();
    if (identityEdit)
        data.identity = identityEdit->text();
    if (passwordEdit)
        data.password = passwordEdit->text();
    return data;
}

void Session::setSignInData(const Credentials &credentials)
{
    if (!signInPage) {
        m_signIn = credentials;
        return;
    }
    if (workspaceEdit)
        workspaceEdit->setText(credentials.workspace);
    if (identityEdit)
        identityEdit->setText(credentials.identity);
    if (passwordEdit)
        passwordEdit->setText(credentials.password);
}

bool Session::hasSignInData() const
{
    return signInPage ? bool(workspaceEdit) : !m_closed && robot && !robot->id.isEmpty();
}

Workspace::Workspace()
    : id(QUuid::createUuid().toString(QUuid::WithBraces))
{
}

Workspace::~Workspace()
{
    if (buttonLayout && buttonLayout->count() > 0) {
        if (QWidget *bar = buttonLayout->itemAt(0)->widget())
            bar->hide();
    }
    // Sessions are children of the workspace; deleting them here releases their
    // pages before the workspace's own widgets.
    const auto owned = sessions;
    sessions.clear();
    qDeleteAll(owned);
    // The menu has no parent widget; nothing of it runs while a workspace is destroyed.
    delete menu;
    if (tree) {
        tree->hide();
        tree->deleteLater();
    }
    if (buttonWidget) {
        buttonWidget->hide();
        buttonWidget->deleteLater();
    }
}

void registerConsoleMetaTypes()
{
    qRegisterMetaType<Workspace *>("Workspace*");
    qRegisterMetaType<Session *>("Session*");
    qRegisterMetaType<RobotInfo *>("RobotInfo*");
    qRegisterMetaType<QList<RobotInfo *>>("QList<RobotInfo*>");
}

// The console's records: creation with their initial values and release.

#include "records.h"

#include <QHBoxLayout>
#include <QLabel>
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
    for (QWidget *page : {signInPage.data(), logPage.data(), noRobotsPage.data(), offlinePage.data()}) {
        if (page) {
            page->hide();
            page->deleteLater();
        }
    }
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

#pragma once
// The console as the benchmarks drive it: the model and its window made as
// the tray makes them, and the few parts the benchmarks read, reached through
// the window's and model's own interfaces.


#include "console/connectdialog.h"
#include "console/consolekeyboard.h"
#include "console/logpage.h"
#include "console/pagearea.h"
#include "console/robotlistmodel.h"
#include "console/robottree.h"
#include "model/consolemodel.h"
#include "model/robotconnection.h"
#include "model/workspacesession.h"
#include "settings/windowsettings.h"

namespace bench {

struct Console
{
    // The stored workspaces restored (signed in at once with `autoStart`),
    // the form ready to type in, the window shown.
    explicit Console(bool autoStart = false)
    {
        model.restore(autoStart);
        window.keyboard()->focusSignIn(model.current());
        window.show();
    }
    Console(const Console &) = delete;
    Console &operator=(const Console &) = delete;

    // Signs a workspace in as its form's Sign In button does.
    static bool signIn(WorkspaceSession *ws, const QString &host, const QString &identity, const QString &password)
    {
        ws->setForm({host, identity, password});
        return ws->signIn();
    }

    // A workspace's robot tree (built if it was not yet shown).
    RobotTree *tree(WorkspaceSession *ws) { return window.treeOf(ws, true); }

    // The view of the robot's log when it is the log on display, else null.
    LogView *viewOf(const RobotConnection *robot) const
    {
        LogPage *page = window.pages()->logPage();
        return page && page->robot() == robot ? page->view() : nullptr;
    }

    WindowSettings settings;
    ConsoleModel model;
    ConnectDialog window{&model, &settings};
};

// The robot named so, or null.
inline RobotConnection *robotNamed(const WorkspaceSession *ws, const QString &name)
{
    for (RobotConnection *robot : ws->robots()) {
        if (robot->name() == name)
            return robot;
    }
    return nullptr;
}

// The last line of a robot's log store (read from the store: it builds no view).
inline QString lastLine(const RobotConnection *robot)
{
    const LogStore &log = robot->log();
    return log.isEmpty() ? QString() : log.line(log.size() - 1);
}

} // namespace bench

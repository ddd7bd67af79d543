#include "model/consolemodel.h"

#include "model/robotconnection.h"
#include "model/signinrules.h"
#include "model/workspacesession.h"

#include "store/credentialstore.h"

#include <QDir>

#include <memory>

ConsoleModel::ConsoleModel(QObject *parent)
    : QObject(parent)
{
    qRegisterMetaType<Notice>("Notice");
}

ConsoleModel::~ConsoleModel()
{
    endAll();
    // Handlers still waiting for their children go now, reaping them.
    const auto handlers = findChildren<ProcHandler *>(Qt::FindDirectChildrenOnly);
    for (ProcHandler *handler : handlers) {
        handler->disconnect();
        handler->process()->disconnect();
        handler->Kill();
        delete handler;
    }
    // The workspaces (removed ones waiting to go too) go while this is still
    // the model they hand their children to.
    m_workspaces.clear();
    qDeleteAll(findChildren<WorkspaceSession *>(Qt::FindDirectChildrenOnly));
}

void ConsoleModel::restore(bool autoStart)
{
    const QList<StoredWorkspace> stored = readStoredWorkspaces();
    // Only the last one is shown: views need not show every one on the way.
    for (const StoredWorkspace &entry : stored) {
        WorkspaceSession *ws = insertWorkspace(-1);
        ws->restoreFrom(entry.name, {entry.name, entry.identity, entry.password}, entry.robots);
        // Without a password the runner would wait for an answer forever.
        if (autoStart && !entry.password.isEmpty())
            ws->signIn();
    }
    if (m_workspaces.isEmpty())
        addWorkspace();
    else
        setCurrent(m_workspaces.constLast());
}

int ConsoleModel::indexOf(const WorkspaceSession *ws) const
{
    return m_workspaces.indexOf(const_cast<WorkspaceSession *>(ws));
}

WorkspaceSession *ConsoleModel::current() const
{
    return m_current;
}

void ConsoleModel::setCurrent(WorkspaceSession *ws)
{
    if (ws && !m_workspaces.contains(ws))
        return;
    const bool changed = m_current != ws;
    m_current = ws;
    if (ws)
        ws->becameCurrent();
    if (changed)
        emit currentChanged(ws);
}

void ConsoleModel::setOnScreen(bool onScreen)
{
    m_onScreen = onScreen;
    if (onScreen && m_current)
        m_current->seen();
}

WorkspaceSession *ConsoleModel::addWorkspace(int index)
{
    WorkspaceSession *ws = insertWorkspace(index);
    setCurrent(ws);
    return ws;
}

WorkspaceSession *ConsoleModel::insertWorkspace(int index)
{
    auto *ws = new WorkspaceSession(this);
    const int at = index < 0 || index > m_workspaces.size() ? int(m_workspaces.size()) : index;
    m_workspaces.insert(at, ws);
    emit workspaceAdded(ws, at);
    return ws;
}

void ConsoleModel::removeWorkspace(WorkspaceSession *ws)
{
    if (!ws || !m_workspaces.contains(ws))
        return;
    emit workspaceAboutToBeRemoved(ws);
    m_workspaces.removeAll(ws);
    unregisterHost(ws);
    const QList<ProcHandler *> children = ws->children();
    const QString storedName = ws->storedName();
    ws->releaseChildren();
    if (m_current == ws) {
        m_current = nullptr;
        if (!m_workspaces.isEmpty())
            setCurrent(m_workspaces.first());
    }
    ws->deleteLater();
    forgetWhenEnded(storedName, children);
    if (m_workspaces.isEmpty())
        addWorkspace();
}

WorkspaceSession *ConsoleModel::workspaceByHost(const QString &host) const
{
    return m_hosts.value(signin::hostKey(host), nullptr);
}

void ConsoleModel::reportStore(const StoreResult &result)
{
    if (result.ok())
        return;
    emit notice({NoticeKind::Error, tr("Not Saved"),
                 //: %1 is the credentials file, %2 says why
                 tr("Could not save the change to %1: %2. The file was left as it was.")
                     .arg(QDir::toNativeSeparators(credentialsFilePath()), result.error),
                 Notice::When::OneAtATime, QStringLiteral("store")});
}

void ConsoleModel::registerHost(WorkspaceSession *ws, const QString &hostKey)
{
    if (!hostKey.isEmpty())
        m_hosts.insert(hostKey, ws);
}

void ConsoleModel::unregisterHost(WorkspaceSession *ws)
{
    for (auto it = m_hosts.begin(); it != m_hosts.end();) {
        if (it.value() == ws)
            it = m_hosts.erase(it);
        else
            ++it;
    }
}

void ConsoleModel::endAll()
{
    for (WorkspaceSession *ws : std::as_const(m_workspaces))
        ws->endAll();
}

ProcHandler *ConsoleModel::newHandler(int kind)
{
    auto *handler = new ProcHandler(this, kind);
    const QPointer<ConsoleModel> self(this);
    handler->setNoticeHandler([self](NoticeKind kind, const QString &title, const QString &text) {
        if (self)
            emit self->notice({kind, title, text, Notice::When::OneAtATime, QStringLiteral("child")});
    });
    if (m_prompt)
        handler->setPromptHandler(m_prompt);
    return handler;
}

void ConsoleModel::releaseHandler(ProcHandler *handler)
{
    if (!handler)
        return;
    QProcess *process = handler->process();
    // Nobody hears from it any more, and it reads nothing more: a child on its
    // way out reaches no one.
    handler->disconnect();
    QObject::disconnect(process, &QProcess::errorOccurred, nullptr, nullptr);
    QObject::disconnect(process, &QProcess::readyReadStandardOutput, handler, nullptr);
    QObject::disconnect(process, &QProcess::readyReadStandardError, handler, nullptr);
    handler->Kill();
    if (process->state() == QProcess::NotRunning) {
        handler->deleteLater();
        return;
    }
    connect(process, &QProcess::stateChanged, handler, [handler](QProcess::ProcessState state) {
        if (state == QProcess::NotRunning)
            handler->deleteLater();
    });
}

void ConsoleModel::forgetWhenEnded(const QString &storedName, const QList<ProcHandler *> &children)
{
    if (storedName.isEmpty())
        return;
    const QPointer<ConsoleModel> self(this);
    auto forget = [self, storedName] {
        if (!self)
            return;
        for (const WorkspaceSession *ws : std::as_const(self->m_workspaces)) {
            if (ws->storedName() == storedName)
                return;
        }
        self->reportStore(removeStoredWorkspace(storedName));
    };
    // Released handlers are deleted once their child has ended.
    auto remaining = std::make_shared<int>(0);
    for (ProcHandler *child : children) {
        ++*remaining;
        connect(child, &QObject::destroyed, this, [remaining, forget] {
            if (--*remaining == 0)
                forget();
        });
    }
    if (*remaining == 0)
        forget();
}

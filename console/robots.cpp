// Robot lists, connecting and disconnecting robots, lock mode and quitting.

#include "connectdialog.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHash>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLayoutItem>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSet>
#include <QSignalBlocker>

#include <utility>
#include <vector>

#include "credentialstore.h"
#include "plaintext.h"
#include "platform.h"
#include "prochandler.h"
#include "qbutton.h"
#include "treewidgets.h"
#include "ui_connectdialog.h"

Q_LOGGING_CATEGORY(lcRobots, "carrowvane.console.robots")

namespace {

const QString kLockTitle = QStringLiteral("Lock Mode");
const QString kLockOnText = QStringLiteral(
    "The robot has to be restarted in order to enable lock mode. Do you want to restart now?");
const QString kLockOffText = QStringLiteral(
    "The robot has to be restarted in order to disable lock mode. Do you want to restart now?");

// Markers written before ids were encoded were named by the id itself, when
// that named a file inside the lock folder; they still count.
QString legacyLockMarkerPath(const QString &robotId)
{
    if (robotId.isEmpty() || robotId.contains(QLatin1Char('/'))
        || robotId.contains(QLatin1Char('\\')) || robotId.contains(QChar(0)))
        return {};
    const QString dir = QDir::cleanPath(ConnectDialog::lockDirectory());
    const QString path = QStringLiteral("%1/%2.lock").arg(dir, robotId);
    if (!QDir::cleanPath(path).startsWith(dir + QLatin1Char('/')))
        return {};
    return path;
}

// A marker counts only as a regular file (or a link to one): what else may
// sit under its name (a FIFO, a device, a folder) is never opened.
bool isMarker(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isFile();
}

// Removes a marker; anything else under its name is left alone.
bool removeMarker(const QString &path, QString *error)
{
    if (!isMarker(path))
        return true;
    QFile marker(path);
    if (marker.remove())
        return true;
    *error = marker.errorString();
    return false;
}

} // namespace

QString ConnectDialog::lockDirectory()
{
    return QDir::homePath() + QStringLiteral("/AppData/Local/Carrowvane/tray/robots");
}

QString ConnectDialog::lockMarkerPath(const QString &robotId)
{
    // Ids come from the cloud and may hold anything ("/", "..", a device
    // name). Encoded as the stand-ins name their lock files: ASCII letters,
    // digits, "-", "_" and "." stay, every other character is "%" and four hex
    // digits. A leading dot is encoded too (no hidden files, no "." or ".."),
    // so that no two ids share a name.
    QString name;
    for (const QChar c : robotId) {
        const bool plain = (c.unicode() < 128 && c.isLetterOrNumber()) || c == QLatin1Char('-')
                           || c == QLatin1Char('_') || (c == QLatin1Char('.') && !name.isEmpty());
        if (plain)
            name += c;
        else
            name += QStringLiteral("%%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    }
    // On Windows "CON", "NUL", "COM1"... name a device whatever extension follows.
    static const QRegularExpression device(QStringLiteral("^(con|prn|aux|nul|com\\d|lpt\\d)(\\.|$)"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (device.match(name).hasMatch())
        name = QStringLiteral("%%1").arg(name.at(0).unicode(), 4, 16, QLatin1Char('0')) + name.mid(1);
    // A file name holds at most 255 bytes: a long id keeps its start, and a
    // digest of all of it tells it apart ("~" never comes out of the encoding).
    constexpr qsizetype kMaxName = 200;
    if (name.isEmpty() || name.size() > kMaxName) {
        const QByteArray digest = QCryptographicHash::hash(robotId.toUtf8(), QCryptographicHash::Sha256).toHex();
        name = name.left(128) + QLatin1Char('~') + QString::fromLatin1(digest);
    }
    return QDir::cleanPath(lockDirectory()) + QLatin1Char('/') + name + QStringLiteral(".lock");
}

bool ConnectDialog::isRobotLocked(const QString &robotId)
{
    if (robotId.isEmpty())
        return false;
    return isMarker(lockMarkerPath(robotId)) || isMarker(legacyLockMarkerPath(robotId));
}

QTreeWidgetItem *ConnectDialog::headerItemOf(const Workspace *ws) const
{
    if (!ws || !ws->tree || !ws->headerIndex.isValid())
        return nullptr;
    return ws->tree->itemFromIndex(ws->headerIndex);
}

QTreeWidgetItem *ConnectDialog::itemOf(const Session *s) const
{
    if (!s || !s->workspace || !s->workspace->tree || !s->robotIndex.isValid())
        return nullptr;
    return s->workspace->tree->itemFromIndex(s->robotIndex);
}

TreeItem *ConnectDialog::rowOf(Workspace *ws, const QModelIndex &index) const
{
    if (!ws || !ws->tree || !index.isValid())
        return nullptr;
    return ws->tree->robotRowAt(ws->tree->itemFromIndex(index));
}

// The robot row of a session; the sign-in session's placeholder is no robot row.
TreeItem *ConnectDialog::rowOf(const Session *s) const
{
    if (!s || !s->robot || s->robot->id.isEmpty())
        return nullptr;
    return rowOf(s->workspace, s->robotIndex);
}

void ConnectDialog::selectOnly(Workspace *ws, QTreeWidgetItem *item)
{
    if (!ws || !ws->tree || !item)
        return;
    const QList<QTreeWidgetItem *> before = ws->tree->selectedItems();
    ws->tree->setCurrentItem(item, 0, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Selecting what is already the selection emits nothing, yet the caller
    // relies on the selection handler having run (it creates the session).
    if (before.size() == 1 && before.first() == item)
        robotSelectionChanged(ws);
}

void ConnectDialog::wireRobotRow(Workspace *ws, Session *listing, TreeItem *row, const QString &id)
{
    // Rows outlive sessions: every reaction looks its session up when it runs.
    const QPointer<Workspace> workspace(ws);
    const QPointer<Session> listingSession(listing);

    connect(row, &TreeItem::connectAction, row, [this, workspace, listingSession, row, id] {
        if (!workspace || !workspace->tree)
            return;
        Session *via = listingSession ? listingSession.data() : workspace->session(QString());
        if (!via)
            return;
        const QModelIndex index = row->item() ? workspace->tree->indexFromItem(row->item()) : QModelIndex();
        doConnectRobot(via, id, index);
    });
    connect(row, &TreeItem::disconnectAction, row, [this, workspace, id] {
        if (workspace)
            doDisconnect(workspace->session(id), false);
    });
    connect(row, &TreeItem::logsAction, row, [this, workspace, id] {
        if (workspace)
            doOpenLogs(workspace->session(id));
    });
    connect(row, &TreeItem::clearAction, row, [this, workspace, id] {
        if (workspace)
            doClearLogs(workspace->session(id));
    });
    connect(row, &TreeItem::lockAction, row, [this, workspace, row, id](bool locked) {
        if (!workspace)
            return;
        if (Session *s = workspace->session(id)) {
            doLockRobot(s, locked);
            return;
        }
        // A row not chosen yet (its menu opened from the keyboard) has no
        // session; its entry has changed all the same, so the marker must too.
        if (applyLock(id, locked, row))
            row->setLockVisible(locked);
    });
}

void ConnectDialog::robotsListed(Session *s, QList<RobotInfo *> robots)
{
    if (!s || !s->workspace)
        return;
    Workspace *ws = s->workspace;

    if (s->signInButton) {
        s->signInButton->stop();
        s->signInButton->setText(QStringLiteral("Sign In"));
        s->signInButton->setEnabled(true);
    }
    s->currentPage = s->noRobotsPage;

    if (ws->signOutAction)
        ws->signOutAction->setEnabled(true);
    if (ws->removeAction)
        ws->removeAction->setEnabled(false);
    if (ws->credentials)
        workspacesByHost.insert(hostKey(ws->credentials->workspace), ws);
    else if (s->workspaceEdit)
        workspacesByHost.insert(hostKey(s->workspaceEdit->text()), ws);

    showWorkspaceName(ws);
    if (ws == currentWorkspace) {
        ui->tabBarWidget->show();
        showPage(s->noRobotsPage);
    }

    QHash<QString, TreeItem *> created;
    QSet<QString> existing;
    if (QTreeWidgetItem *header = headerItemOf(ws)) {
        if (TreeRow *headerRow = ws->tree->rowAt(header))
            headerRow->setEnabled(true);

        // An empty id cannot be told from the sign-in session's key: such an
        // entry gets no row.
        QHash<QString, const RobotInfo *> incoming;
        for (const RobotInfo *robot : robots) {
            if (!robot || robot->id.isEmpty())
                continue;
            // One row per id, the first entry's: the row, its log and its
            // folder all name the same robot.
            if (const RobotInfo *first = incoming.value(robot->id)) {
                qCWarning(lcRobots).noquote()
                    << QStringLiteral("The robot list names the robot id \"%1\" more than once; "
                                      "shown is the first entry, \"%2\", not \"%3\"")
                           .arg(oneLineName(robot->id), oneLineName(first->name), oneLineName(robot->name));
                continue;
            }
            incoming.insert(robot->id, robot);
        }

        // A robot missing from this list is hidden; one that is back is shown again.
        for (int i = 0; i < header->childCount(); ++i) {
            QTreeWidgetItem *child = header->child(i);
            const QString id = child->data(0, Qt::UserRole).toString();
            const bool listed = incoming.contains(id);
            child->setHidden(!listed);
            if (listed)
                existing.insert(id);
        }

        // The new items join the tree in one insertion, each with its row
        // already bound: one by one, each insertion under the expanded header
        // lays the tree out again.
        QList<QTreeWidgetItem *> items;
        QSet<QString> freshIds;
        for (const RobotInfo *robot : robots) {
            if (!robot || robot->id.isEmpty() || existing.contains(robot->id) || freshIds.contains(robot->id))
                continue;
            freshIds.insert(robot->id);
            auto item = std::make_unique<QTreeWidgetItem>();
            item->setData(0, Qt::UserRole, robot->id);
            auto *row = new TreeItem(robot->name, ws->tree);   // owned by the tree
            row->setPlaceholder(robot->id);
            row->setConnectedLook(false);
            if (isRobotLocked(robot->id)) {
                row->setLockChecked(true);
                row->setLockVisible(true);
            }
            wireRobotRow(ws, s, row, robot->id);
            ws->tree->setRow(item.get(), row);
            created.insert(robot->id, row);
            items.append(item.release());
        }
        header->addChildren(items);   // owned by the header item from here on
        ws->tree->expandAll();

        // The keyboard starts on the first robot (the heading would take
        // the focus ring otherwise); nothing is selected by it.
        QTreeWidgetItem *current = ws->tree->currentItem();
        if (!current || current->isHidden() || !ws->tree->robotRowAt(current)
            || !ws->tree->robotRowAt(current)->isEnabled()) {
            for (int i = 0; i < header->childCount(); ++i) {
                QTreeWidgetItem *child = header->child(i);
                if (!child->isHidden() && !child->data(0, Qt::UserRole).toString().isEmpty()) {
                    ws->tree->selectionModel()->setCurrentIndex(ws->tree->indexFromItem(child),
                                                                QItemSelectionModel::NoUpdate);
                    break;
                }
            }
        }
    }

    // Remembered robots that just got their row are connected again (which
    // puts them back into robotIds). Robots already listed before this list
    // are the ones connected in this run: they stay remembered.
    const QList<QString> remembered = std::exchange(ws->robotIds, {});
    for (const QString &id : remembered) {
        if (TreeItem *row = created.value(id))
            row->connectEntry()->trigger();
        else if (existing.contains(id))
            ws->robotIds.append(id);
    }

    if (s->runner)
        s->runner->Kill();

    if (s->agent && ws->credentials) {
        s->agent->SetPassword(ws->credentials->password);
        const QStringList arguments{QStringLiteral("connect"), QStringLiteral("-i"),
                                    ws->credentials->identity, QStringLiteral("-w"),
                                    ws->credentials->workspace, QStringLiteral("--stdin")};
        if (!ws->agentStarted) {
            ws->agentStarted = true;
            const QString program = platform::findSibling(platform::Sibling::Agent);
            if (program.isEmpty())
                qCWarning(lcRobots) << "The agent program was not found beside this program or on PATH";
            else
                s->agent->Start(program, arguments);
        }
    }
}

void ConnectDialog::robotSelectionChanged(Workspace *ws)
{
    if (!ws || !ws->tree)
        return;
    const QList<QTreeWidgetItem *> selected = ws->tree->selectedItems();
    if (selected.isEmpty() || !(selected.first()->flags() & Qt::ItemIsSelectable)) {
        if (ws->currentItem && !(selected.size() == 1 && selected.first() == ws->currentItem))
            ws->tree->setCurrentItem(ws->currentItem, 0,
                                     QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        return;
    }

    QTreeWidgetItem *item = selected.first();
    ws->currentItem = item;
    const QString id = item->data(0, Qt::UserRole).toString();
    TreeItem *row = ws->tree->robotRowAt(item);
    if (!row || id.isEmpty())
        return;

    ws->selectedRobotId = id;
    Session *session = ws->session(id);
    if (!session) {
        session = buildSessionPanel(ws, std::make_unique<RobotInfo>(RobotInfo{id, row->name()}),
                                    ws->headerIndex, ws->tree->indexFromItem(item));
        session->currentPage = session->offlinePage;
    }
    row->clearUnread();
    if (ws == currentWorkspace)
        showPage(session->currentPage);
}

void ConnectDialog::doConnectRobot(Session *s, QString id, QModelIndex index)
{
    if (!s || !s->workspace || id.isEmpty())
        return;
    Workspace *ws = s->workspace;

    if (ws->tree && index.isValid()) {
        if (QTreeWidgetItem *item = ws->tree->itemFromIndex(index)) {
            ws->currentItem = item;
            selectOnly(ws, item);
        }
    }
    ws->selectedRobotId = id;

    Session *r = ws->session(id);
    if (!r) {
        QString name;
        if (TreeItem *row = rowOf(ws, index))
            name = row->name();
        r = buildSessionPanel(ws, std::make_unique<RobotInfo>(RobotInfo{id, name}), ws->headerIndex, index);
    }

    if (ws->credentials) {
        // Copies first: setting a field may replace the credentials record.
        const Credentials credentials = *ws->credentials;
        r->setSignInData(credentials);
    }

    if (!r->connected) {
        handleConnect(r, id);
        if (r->runner)
            r->runner->SetRobotId(id);
        if (r->agent)
            r->agent->SetRobotId(id);
        if (!ws->robotIds.contains(id))
            ws->robotIds.append(id);
    }

    r->currentPage = r->logPage;
    if (ws == currentWorkspace) {
        // Connected from its row or its page, the robot's log takes the focus.
        QWidget *focus = QApplication::focusWidget();
        QWidget *offline = r->offlinePage.ifBuilt();
        const bool fromRobot = !focus || (ws->tree && (focus == ws->tree || ws->tree->isAncestorOf(focus)))
                               || (offline && offline->isAncestorOf(focus));
        showPage(r->logPage);
        if (fromRobot)
            focusLog(r);
    }
}

void ConnectDialog::robotSelected(Session *s, RobotInfo *robot)
{
    if (!s || !s->workspace)
        return;
    Workspace *ws = s->workspace;

    ws->credentials = std::make_unique<Credentials>(s->signInData());

    if (ws == currentWorkspace)
        ui->btn_workspace_name->setText(mnemonicSafe(shownName(ws->name)));

    if (!robot)
        return;
    const QString id = robot->id;   // the record may go with its handler
    if (QTreeWidgetItem *header = headerItemOf(ws)) {
        for (int i = 0; i < header->childCount(); ++i) {
            QTreeWidgetItem *child = header->child(i);
            if (child->data(0, Qt::UserRole).toString() == id) {
                selectOnly(ws, child);
                break;
            }
        }
    }
}

void ConnectDialog::robotConnected(Session *s, RobotInfo *robot)
{
    Q_UNUSED(robot);   // the runner's handler never fills it; the session knows its robot
    if (!s || !s->workspace)
        return;
    TreeItem *row = rowOf(s);
    if (row)
        row->setConnectedLook(true);
    s->connected = true;
    if (row)
        row->setLockVisible(isRobotLocked(s->robot->id));
    emit connected(s->workspace->name);
}

void ConnectDialog::doDisconnect(Session *s, bool exiting)
{
    if (!s || !s->workspace)
        return;
    Workspace *ws = s->workspace;
    const QString id = s->robot ? s->robot->id : QString();
    // A session that has left its workspace is already disconnected.
    if (ws->session(id) != s)
        return;

    const bool wasConnected = s->connected;
    s->connected = false;
    if (s->runner)
        s->runner->Kill();

    const bool wasShown = [s] {
        for (QWidget *page : s->builtPages()) {
            if (!page->isHidden())
                return true;
        }
        return false;
    }();

    ws->sessions.remove(id);

    if (TreeItem *row = rowOf(s)) {
        row->setConnectedLook(false);
        row->setLockVisible(isRobotLocked(id));
    }

    // A robot the user disconnects is forgotten whether it had connected or
    // was still connecting; only quitting keeps it for the next start.
    if (!exiting && !id.isEmpty()) {
        const bool remembered = ws->robotIds.removeAll(id) > 0;
        if (remembered || wasConnected)
            reportStoreFailure(storeConnectedRobots(s->signInData().workspace, ws->robotIds));
    }

    // The session's pages go with it, so the selection and the page on
    // display move to a session that stays.
    if (!ws->sessions.contains(ws->selectedRobotId) && ws->sessions.contains(QString()))
        ws->selectedRobotId = QString();
    if (ws->sessions.size() == 1) {
        Session *left = ws->sessions.first();
        if (ws == currentWorkspace && left->noRobotsPage)
            showPage(left->noRobotsPage);
        // The row stays in the tree but nothing of it is on display; without
        // this a click on it would change no selection and show nothing.
        if (ws->tree) {
            const QSignalBlocker quiet(ws->tree);
            ws->tree->clearSelection();
        }
    } else if (ws->sessions.size() > 1) {
        if (QTreeWidgetItem *item = itemOf(ws->sessions.first()))
            selectOnly(ws, item);
        if (wasShown && ws == currentWorkspace) {
            Session *shown = ws->session(ws->selectedRobotId);
            if (shown && shown->currentPage)
                showPage(shown->currentPage);
        }
    }

    retireSession(s);
}

void ConnectDialog::robotExited(Session *s, int exitCode, QProcess::ExitStatus exitStatus)
{
    Q_UNUSED(exitCode);
    Q_UNUSED(exitStatus);
    if (!s || !s->workspace)
        return;
    Workspace *ws = s->workspace;
    const QString id = s->robot ? s->robot->id : QString();
    // The sign-in runner ends after every robot list. A robot's runner that
    // ends, connected or still connecting, leaves the robot offline.
    if (id.isEmpty() || ws->session(id) != s)
        return;

    TreeItem *row = rowOf(s);
    if (row && row->disconnectEntry()->isEnabled())
        row->disconnectEntry()->trigger();
    // Without a row in the connected state the menu cannot do it.
    if (ws->session(id) == s)
        doDisconnect(s, false);
}

void ConnectDialog::connectAll(Workspace *ws)
{
    QTreeWidgetItem *header = headerItemOf(ws);
    if (!header)
        return;
    // Hidden rows are robots the workspace no longer lists; the placeholder has no id.
    QList<QTreeWidgetItem *> items;
    for (int i = 0; i < header->childCount(); ++i) {
        QTreeWidgetItem *child = header->child(i);
        if (!child->isHidden() && !child->data(0, Qt::UserRole).toString().isEmpty())
            items.append(child);
    }
    for (QTreeWidgetItem *item : std::as_const(items))
        selectOnly(ws, item);

    QList<QPointer<TreeItem>> rows;
    for (QTreeWidgetItem *item : std::as_const(items))
        rows.append(ws->tree->robotRowAt(item));
    for (const QPointer<TreeItem> &row : std::as_const(rows)) {
        if (row && row->connectEntry()->isEnabled())
            row->connectEntry()->trigger();
    }
}

void ConnectDialog::disconnectAll(Workspace *ws)
{
    QTreeWidgetItem *header = headerItemOf(ws);
    if (!header)
        return;
    QList<QPointer<TreeItem>> rows;
    for (int i = 0; i < header->childCount(); ++i)
        rows.append(ws->tree->robotRowAt(header->child(i)));
    for (const QPointer<TreeItem> &row : std::as_const(rows)) {
        if (row && row->disconnectEntry()->isEnabled())
            row->disconnectEntry()->trigger();
    }
}

bool ConnectDialog::applyLock(const QString &id, bool locked, TreeItem *row)
{
    QString error;
    if (locked && !isRobotLocked(id)) {
        QDir().mkpath(lockDirectory());
        QFile marker(lockMarkerPath(id));
        // NewOnly: what may sit under the name already (a FIFO, a device) is
        // never opened.
        if (marker.open(QIODevice::WriteOnly | QIODevice::NewOnly))
            marker.close();
        else
            error = marker.errorString();
    } else if (!locked) {
        // A marker under either name keeps the robot locked.
        if (removeMarker(lockMarkerPath(id), &error))
            removeMarker(legacyLockMarkerPath(id), &error);
    }
    if (isRobotLocked(id) == locked)
        return true;

    qCWarning(lcRobots).noquote() << "Lock mode of robot" << id << "could not be changed:" << error;
    if (row)
        row->setLockChecked(!locked);
    showNotice(0, kLockTitle,
               (locked ? QStringLiteral("Lock mode could not be turned on: %1")
                       : QStringLiteral("Lock mode could not be turned off: %1"))
                   .arg(error.isEmpty() ? QStringLiteral("the lock folder holds something else under its name")
                                        : error));
    return false;
}

void ConnectDialog::doLockRobot(Session *s, bool locked)
{
    if (!s || !s->robot || s->robot->id.isEmpty())
        return;
    const QString id = s->robot->id;

    TreeItem *row = rowOf(s);
    if (!applyLock(id, locked, row))
        return;
    if (s->connected) {
        // The answer comes later; by then the session may be gone, so only
        // what is looked up again is trusted.
        const QPointer<ConnectDialog> self(this);
        const QPointer<TreeItem> restartRow(row);
        const QPointer<Workspace> workspace(s->workspace);
        askQuestion(1, kLockTitle, locked ? kLockOnText : kLockOffText,
                    [self, restartRow, workspace, id](bool yes) {
            if (!yes || !self || !restartRow || !restartRow->disconnectEntry()->isEnabled())
                return;
            restartRow->disconnectEntry()->trigger();
            if (restartRow)
                restartRow->connectEntry()->trigger();
            // The restart went through a disconnection, which forgot the robot
            // in the stored list; the user only restarted it.
            if (workspace && workspace->robotIds.contains(id)) {
                Session *restarted = workspace->session(id);
                if (restarted && restarted->hasSignInData())
                    self->reportStoreFailure(
                        storeConnectedRobots(restarted->signInData().workspace, workspace->robotIds));
            }
        });
        return;
    }
    if (row)
        row->setLockVisible(locked);
}

void ConnectDialog::exit()
{
    // Disconnecting changes the containers being walked: walk copies of the
    // keys and look every entry up again.
    std::vector<QString> workspaceKeys;
    workspaceKeys.reserve(workspacesById.size());
    for (const auto &entry : workspacesById)
        workspaceKeys.push_back(entry.first);

    for (const QString &wsKey : workspaceKeys) {
        const auto found = workspacesById.find(wsKey);
        if (found == workspacesById.end())
            continue;
        Workspace *ws = found->second;
        const QList<QString> sessionKeys = ws->sessions.keys();
        for (const QString &key : sessionKeys) {
            Session *s = ws->session(key);
            if (!s)
                continue;
            if (s->agent)
                s->agent->Kill();
            doDisconnect(s, true);
        }
    }
    QCoreApplication::exit(0);
}

#include "tray/glance.h"

#include "model/consolemodel.h"
#include "model/robotconnection.h"
#include "model/workspacesession.h"
#include "widgets/plaintext.h"

#include <QMetaObject>
#include <QStringList>

#include <algorithm>

namespace {

// Names longer than this are cut: a tool tip or a notification is no place for a page of text.
constexpr qsizetype kLongestName = 48;
constexpr qsizetype kLongestError = 200;
// Workspaces the tool tip names one by one; robots a notification names.
constexpr int kWorkspacesListed = 5;
constexpr int kRobotsNamed = 3;

const QChar kDot(0x00B7);

// Outside text on one line, cut to `longest`, isolated for the screen.
QString shown(const QString &name, const QString &fallback, qsizetype longest = kLongestName)
{
    QString line = oneLineName(name, fallback).trimmed();
    if (line.size() > longest) {
        qsizetype cut = longest - 1;
        if (line.at(cut - 1).isHighSurrogate())
            --cut;
        line = line.left(cut) + QChar(0x2026);
    }
    return shownName(line, fallback);
}

struct Counts
{
    int connected = 0;
    int connecting = 0;
    int dropped = 0;
    int signingIn = 0;
    int failed = 0;
    bool attention = false;

    void add(const Counts &o)
    {
        connected += o.connected;
        connecting += o.connecting;
        dropped += o.dropped;
        signingIn += o.signingIn;
        failed += o.failed;
        attention = attention || o.attention;
    }

    QString text(bool total) const
    {
        QStringList parts;
        if (connected > 0 || connecting > 0 || dropped > 0 || (signingIn == 0 && failed == 0))
            parts << (connected == 0   ? TrayGlance::tr("no robots connected")
                      : connected == 1 ? TrayGlance::tr("1 robot connected")
                                       : TrayGlance::tr("%n robots connected", nullptr, connected));
        //: Parts of the tray's tool tip, after "2 robots connected": robots on their way
        if (connecting > 0)
            parts << TrayGlance::tr("%n connecting", "robots", connecting);
        //: Robots that dropped
        if (dropped > 0)
            parts << TrayGlance::tr("%n disconnected", "robots", dropped);
        if (signingIn > 0)
            parts << (total && signingIn > 1 ? TrayGlance::tr("%n signing in", "workspaces", signingIn)
                                             : TrayGlance::tr("signing in"));
        if (failed > 0)
            parts << (total && failed > 1 ? TrayGlance::tr("%n sign-ins failed", nullptr, failed)
                                          : TrayGlance::tr("sign-in failed"));
        QString out = parts.join(QStringLiteral(" %1 ").arg(kDot));
        if (!out.isEmpty())
            out[0] = out.at(0).toUpper();
        return out;
    }
};

// A workspace the tray speaks of: signed in, on its way, or failed to sign in.
bool relevant(const WorkspaceSession *ws)
{
    return ws->state() != WorkspaceSession::State::SignedOut || ws->needsAttention();
}

Counts countsOf(const WorkspaceSession *ws)
{
    Counts c;
    if (ws->state() == WorkspaceSession::State::SigningIn)
        ++c.signingIn;
    if (ws->needsAttention()) {
        ++c.failed;
        c.attention = true;
    }
    if (!ws->isSignedIn())
        return c;
    for (const RobotConnection *r : ws->robots()) {
        switch (r->state()) {
        case RobotConnection::State::Connected:
            ++c.connected;
            break;
        case RobotConnection::State::Connecting:
            ++c.connecting;
            break;
        case RobotConnection::State::Offline:
            if (r->hasDropped())
                ++c.dropped;
            break;
        }
        c.attention = c.attention || r->needsAttention();
    }
    return c;
}

} // namespace

TrayGlance::TrayGlance(ConsoleModel *model, QObject *parent)
    : QObject(parent)
    , m_model(model)
{
    qRegisterMetaType<QList<TrayGlance::Drop>>();
    m_quiet.setSingleShot(true);
    m_quiet.setInterval(kQuietTime);
    m_longest.setSingleShot(true);
    m_longest.setInterval(kLongestWait);
    connect(&m_quiet, &QTimer::timeout, this, &TrayGlance::tellDrops);
    connect(&m_longest, &QTimer::timeout, this, &TrayGlance::tellDrops);

    connect(model, &ConsoleModel::workspaceAdded, this, [this](WorkspaceSession *ws) { watch(ws); });
    connect(model, &ConsoleModel::workspaceAboutToBeRemoved, this, &TrayGlance::schedule);
    for (WorkspaceSession *ws : model->workspaces())
        watch(ws);
    update();
}

TrayGlance::~TrayGlance() = default;

void TrayGlance::setNotifiesDrops(bool on)
{
    m_notify = on;
}

void TrayGlance::watch(WorkspaceSession *ws)
{
    connect(ws, &WorkspaceSession::stateChanged, this, &TrayGlance::schedule);
    connect(ws, &WorkspaceSession::nameChanged, this, &TrayGlance::schedule);
    connect(ws, &WorkspaceSession::attentionChanged, this, &TrayGlance::schedule);
    connect(ws, &WorkspaceSession::robotsReset, this, [this, ws] { watchRobots(ws, 0, int(ws->robots().size())); });
    connect(ws, &WorkspaceSession::robotsAdded, this,
            [this, ws](int first, int count) { watchRobots(ws, first, count); });
    connect(ws, &WorkspaceSession::robotDropped, this, &TrayGlance::robotDropped);
    watchRobots(ws, 0, int(ws->robots().size()));
}

void TrayGlance::watchRobots(WorkspaceSession *ws, int first, int count)
{
    const QList<RobotConnection *> &robots = ws->robots();
    for (int i = first; i < first + count && i < robots.size(); ++i)
        watch(robots.at(i));
    schedule();
}

void TrayGlance::watch(RobotConnection *robot)
{
    // A list that is shown again hands the same robots once more.
    connect(robot, &RobotConnection::stateChanged, this, &TrayGlance::schedule, Qt::UniqueConnection);
    connect(robot, &RobotConnection::attentionChanged, this, &TrayGlance::schedule, Qt::UniqueConnection);
}

void TrayGlance::robotDropped(RobotConnection *robot, const QString &lastError)
{
    WorkspaceSession *ws = robot->workspace();
    m_drops.append({ws, robot->id(), robot->name(), ws ? ws->name() : QString(), lastError});
    if (!m_longest.isActive())
        m_longest.start();
    m_quiet.start();
    schedule();
}

void TrayGlance::tellDrops()
{
    m_quiet.stop();
    m_longest.stop();
    const QList<Drop> drops = std::exchange(m_drops, {});
    if (!drops.isEmpty() && m_notify)
        emit dropsToTell(drops);
}

TrayGlance::Notification TrayGlance::notification(const QList<Drop> &drops)
{
    if (drops.isEmpty())
        return {};
    //: Stands for a robot without a name
    const QString robot = tr("Robot");
    //: Stands for a workspace without a name
    const QString workspace = tr("Workspace");
    if (drops.size() == 1) {
        const Drop &d = drops.first();
        //: A robot (%1) in its workspace (%2)
        QString text = tr("%1 in %2").arg(shown(d.robotName, robot), shown(d.workspaceName, workspace));
        if (!oneLineName(d.lastError).trimmed().isEmpty())
            text += QLatin1Char('\n') + shown(d.lastError, QString(), kLongestError);
        return {tr("Robot disconnected"), text};
    }
    QStringList names;
    bool oneWorkspace = true;
    for (const Drop &d : drops) {
        if (names.size() < kRobotsNamed)
            names << shown(d.robotName, robot);
        oneWorkspace = oneWorkspace && d.workspace == drops.first().workspace
                       && d.workspaceName == drops.first().workspaceName;
    }
    //: Separates the names of robots in a list
    QString robots = names.join(tr(", "));
    //: %1 names the first robots, %n counts the others
    if (drops.size() > kRobotsNamed)
        robots = tr("%1 and %n more", nullptr, int(drops.size() - kRobotsNamed)).arg(robots);
    QString text;
    if (oneWorkspace) {
        text = tr("%1 in %2").arg(robots, shown(drops.first().workspaceName, workspace));
    } else {
        QList<std::pair<const WorkspaceSession *, QString>> seen;
        for (const Drop &d : drops) {
            const std::pair<const WorkspaceSession *, QString> key(d.workspace.data(), d.workspaceName);
            if (!seen.contains(key))
                seen << key;
        }
        //: %1 names the robots
        text = tr("%1 in %n workspaces", nullptr, int(seen.size())).arg(robots);
    }
    return {tr("%n robots disconnected", nullptr, int(drops.size())), text};
}

void TrayGlance::schedule()
{
    if (m_scheduled)
        return;
    m_scheduled = true;
    QMetaObject::invokeMethod(this, &TrayGlance::update, Qt::QueuedConnection);
}

void TrayGlance::update()
{
    m_scheduled = false;
    Counts total;
    QList<const WorkspaceSession *> shownWorkspaces;
    QStringList lines;
    for (const WorkspaceSession *ws : m_model->workspaces()) {
        if (!relevant(ws))
            continue;
        const Counts c = countsOf(ws);
        total.add(c);
        shownWorkspaces << ws;
        if (lines.size() < kWorkspacesListed)
            //: A workspace's name (%1) and its robots' state (%2) in the tray's tool tip
            lines << tr("%1: %2").arg(shown(ws->name(), tr("Workspace")), c.text(false));
    }

    Look look = Look::SignedOut;
    if (total.attention)
        look = Look::Attention;
    else if (total.connecting > 0 || total.signingIn > 0)
        look = Look::Connecting;
    else if (std::any_of(shownWorkspaces.cbegin(), shownWorkspaces.cend(),
                         [](const WorkspaceSession *ws) { return ws->isSignedIn(); }))
        look = Look::SignedIn;

    QStringList tip{QStringLiteral("Carrowvane")};
    if (shownWorkspaces.isEmpty()) {
        tip << tr("Not signed in");
    } else {
        tip << total.text(true);
        if (shownWorkspaces.size() > 1) {
            tip << lines;
            if (shownWorkspaces.size() > kWorkspacesListed)
                tip << tr("and %n more workspaces", nullptr, int(shownWorkspaces.size() - kWorkspacesListed));
        }
    }
    const QString toolTip = tip.join(QLatin1Char('\n'));
    if (look == m_look && toolTip == m_toolTip)
        return;
    m_look = look;
    m_toolTip = toolTip;
    emit changed();
}

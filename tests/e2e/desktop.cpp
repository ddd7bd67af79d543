#include "desktop.h"

#include <algorithm>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

#include "testsupport.h"

namespace desktop {

QString run(const QString &program, const QStringList &args, int *exitCode)
{
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

QString xdotool(const QStringList &args)
{
    return run(QStringLiteral("xdotool"), args);
}

namespace {
// xdotool's search walks every window; when one goes away meanwhile (a menu
// closing, a balloon, a tooltip) it stops at the X error and prints nothing,
// exactly as when nothing matches. Only a search without an error is an answer.
QString searchWindows(const QStringList &criteria)
{
    QStringList args{QStringLiteral("search")};
    args << criteria;
    for (int attempt = 0;; ++attempt) {
        QProcess p;
        p.start(QStringLiteral("xdotool"), args);
        p.waitForFinished(30000);
        const bool xError = p.readAllStandardError().contains("X Error");
        if ((xError || p.exitStatus() != QProcess::NormalExit) && attempt < 50)
            continue;
        if (xError)
            qWarning("xdotool search kept failing with X errors");
        return QString::fromLocal8Bit(p.readAllStandardOutput());
    }
}
} // namespace

QList<qulonglong> visibleWindows(qint64 pid)
{
    QList<qulonglong> ids;
    const QString out = searchWindows({QStringLiteral("--onlyvisible"), QStringLiteral("--pid"), QString::number(pid)});
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        ids << line.trimmed().toULongLong();
    return ids;
}

bool newWindowOf(qint64 pid, const QList<qulonglong> &before)
{
    const QList<qulonglong> now = visibleWindows(pid);
    return std::any_of(now.cbegin(), now.cend(), [&](qulonglong w) { return !before.contains(w); });
}

qulonglong windowByName(const QString &name, qint64 pid)
{
    // xdotool matches any one criterion unless told to require all of them
    QStringList args{QStringLiteral("--all"), QStringLiteral("--onlyvisible")};
    if (pid > 0)
        args << QStringLiteral("--pid") << QString::number(pid);
    args << QStringLiteral("--name") << QStringLiteral("^%1$").arg(name);
    const QString out = searchWindows(args);
    const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return lines.isEmpty() ? 0 : lines.first().trimmed().toULongLong();
}

QRect geometry(qulonglong window)
{
    const QString out = xdotool({QStringLiteral("getwindowgeometry"), QStringLiteral("--shell"),
                                 QString::number(window)});
    int x = 0, y = 0, w = 0, h = 0;
    for (const QString &line : out.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QString k = line.section(QLatin1Char('='), 0, 0);
        const int v = line.section(QLatin1Char('='), 1).toInt();
        if (k == QLatin1String("X")) x = v;
        else if (k == QLatin1String("Y")) y = v;
        else if (k == QLatin1String("WIDTH")) w = v;
        else if (k == QLatin1String("HEIGHT")) h = v;
    }
    return QRect(x, y, w, h);
}

QPoint trayIconCenter()
{
    const qulonglong panel = windowByName(QStringLiteral("panel"));
    if (!panel)
        return {};
    const QRect r = geometry(panel);
    // an empty panel is a sliver a couple of pixels wide
    return r.width() >= 16 ? r.center() : QPoint();
}

QString wmState(qulonglong window)
{
    const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-id"), QString::number(window),
                                                      QStringLiteral("WM_STATE")});
    const int at = out.indexOf(QLatin1String("window state: "));
    return at < 0 ? QString() : out.mid(at + 14).section(QLatin1Char('\n'), 0, 0).trimmed();
}

namespace {
// The window ids of a root window property such as "_NET_ACTIVE_WINDOW(WINDOW): window id # 0x1, 0x2".
QList<qulonglong> rootWindows(const QString &property)
{
    QList<qulonglong> ids;
    const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-root"), property});
    const int hash = out.indexOf(QLatin1Char('#'));
    if (hash < 0)
        return ids;
    for (const QString &item : out.mid(hash + 1).split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        bool ok = false;
        const qulonglong id = item.trimmed().toULongLong(&ok, 16);
        if (ok)
            ids << id;
    }
    return ids;
}
} // namespace

qulonglong activeWindow()
{
    const QList<qulonglong> ids = rootWindows(QStringLiteral("_NET_ACTIVE_WINDOW"));
    return ids.isEmpty() ? 0 : ids.first();
}

bool windowManagerPresent()
{
    return run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
        .contains(QLatin1String("window id"));
}

QList<qulonglong> stackingOrder()
{
    return rootWindows(QStringLiteral("_NET_CLIENT_LIST_STACKING"));
}

QRect workArea()
{
    const QString out = run(QStringLiteral("xprop"), {QStringLiteral("-root"), QStringLiteral("_NET_WORKAREA")});
    const QStringList parts = out.section(QLatin1Char('='), 1).split(QLatin1Char(','), Qt::SkipEmptyParts);
    if (parts.size() < 4)
        return {};
    return QRect(parts.at(0).trimmed().toInt(), parts.at(1).trimmed().toInt(), parts.at(2).trimmed().toInt(),
                 parts.at(3).trimmed().toInt());
}

void drag(const QPoint &from, const QPoint &to)
{
    const QPoint nudge = from + QPoint((to.x() > from.x()) - (to.x() < from.x()), (to.y() > from.y()) - (to.y() < from.y()));
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(from.x()),
             QString::number(from.y()), QStringLiteral("mousedown"), QStringLiteral("1"),
             QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(nudge.x()),
             QString::number(nudge.y())});
    QTest::qWait(50);
    constexpr int steps = 5;
    for (int i = 1; i <= steps; ++i) {
        const QPoint p = from + (to - from) * i / steps;
        xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()),
                 QString::number(p.y())});
        QTest::qWait(50);
    }
    xdotool({QStringLiteral("mouseup"), QStringLiteral("1")});
}

void click(const QPoint &p, int button)
{
    xdotool({QStringLiteral("mousemove"), QStringLiteral("--sync"), QString::number(p.x()),
             QString::number(p.y()), QStringLiteral("click"), QString::number(button)});
}

void type(const QString &text)
{
    xdotool({QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("15"), text});
}

void key(const QString &keys)
{
    QStringList args{QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("40")};
    args << keys.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    xdotool(args);
}

bool screenshot(const QString &path)
{
    int code = -1;
    run(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), path}, &code);
    return code == 0;
}

RootMessages::RootMessages()
    : m_xev(new QProcess)
{
    m_xev->start(QStringLiteral("xev"), {QStringLiteral("-root"), QStringLiteral("-event"), QStringLiteral("substructure")});
    m_xev->waitForStarted();
}

RootMessages::~RootMessages()
{
    m_xev->kill();
    m_xev->waitForFinished();
    delete m_xev;
}

QString RootMessages::take()
{
    m_xev->waitForReadyRead(100);
    QString messages;
    const QStringList lines = QString::fromLocal8Bit(m_xev->readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("message_type")))
            messages += line.trimmed() + QLatin1Char('\n');
    }
    return messages;
}

QList<qint64> childrenOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    QList<qint64> pids;
    if (!file.open(QIODevice::ReadOnly))
        return pids;
    for (const QByteArray &id : file.readAll().split(' ')) {
        if (!id.trimmed().isEmpty())
            pids << id.trimmed().toLongLong();
    }
    return pids;
}

bool alive(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.readAll();
    const int close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) != "Z";
}

qint64 runnerHolding(qint64 appPid, const QString &runtimeDir, const QString &host, const QString &robotId)
{
    const QString lock = QFileInfo(runtimeDir + QStringLiteral("/%1_%2.lock").arg(host, robotId)).absoluteFilePath();
    for (qint64 pid : childrenOf(appPid)) {
        if (!QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget().endsWith(QLatin1String("-runner")))
            continue;
        const QDir fds(QStringLiteral("/proc/%1/fd").arg(pid));
        for (const QString &fd : fds.entryList(QDir::Files | QDir::Dirs | QDir::System | QDir::NoDotAndDotDot)) {
            if (QFileInfo(fds.filePath(fd)).symLinkTarget() == lock)
                return pid;
        }
    }
    return 0;
}

QImage grab(const QRect &area)
{
    QProcess p;
    p.start(QStringLiteral("import"),
            {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
             QStringLiteral("%1x%2+%3+%4").arg(area.width()).arg(area.height()).arg(area.x()).arg(area.y()),
             QStringLiteral("png:-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QImage::fromData(p.readAllStandardOutput(), "PNG").convertToFormat(QImage::Format_RGB32);
}

QJsonObject accessibilityTree(qint64 pid)
{
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"),
                 {cvtest::sourceDir() + QStringLiteral("/tests/support/atspi_dump.py"), QString::number(pid),
                  QStringLiteral("20")});
    if (!reader.waitForFinished(40000) || reader.exitCode() != 0) {
        qWarning("atspi_dump.py: %s", reader.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
}

QProcessEnvironment accessibilityEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    env.remove(QStringLiteral("NO_AT_BRIDGE"));
    return env;
}

QList<QJsonObject> accessibleNodes(const QJsonObject &root, const std::function<bool(const QJsonObject &)> &match)
{
    QList<QJsonObject> found;
    if (root.isEmpty())
        return found;
    if (match(root))
        found << root;
    for (const QJsonValue &child : root.value(QLatin1String("children")).toArray())
        found << accessibleNodes(child.toObject(), match);
    return found;
}

bool waitFor(const std::function<bool()> &condition, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > timeoutMs)
            return false;
        QTest::qWait(100);
    }
    return true;
}

bool signedInToDemo(qint64 pid, int timeoutMs)
{
    const QString credentials = QDir::homePath() + QStringLiteral("/AppData/Local/Carrowvane/credentials.yaml");
    return waitFor([&] {
        QFile file(credentials);
        return file.open(QIODevice::ReadOnly) && file.readAll().contains(kHost.toUtf8())
            && !run(QStringLiteral("pgrep"), {QStringLiteral("-f"), QStringLiteral("-P"), QString::number(pid),
                                              QStringLiteral("carrowvane-agent")}).isEmpty();
    }, timeoutMs);
}

void typeSignIn(const QRect &console)
{
    click(console.topLeft() + kWorkspaceField);
    typeSignInFields();
}

void typeSignInFields()
{
    type(QStringLiteral("acme"));
    key(QStringLiteral("Tab"));
    type(kIdentity);
    key(QStringLiteral("Tab"));
    type(kPassword);
    key(QStringLiteral("Return"));
}

bool connectFromRowMenu(const QPoint &row, const std::function<bool()> &connected, int timeoutMs)
{
    return waitFor([&] {
        click(row, 3);
        QTest::qWait(400);
        click(row + kMenuConnect);
        return waitFor(connected, 5000);
    }, timeoutMs);
}

QString accessibleRole(const QJsonObject &node)
{
    return node.value(QLatin1String("role")).toString();
}

QString accessibleName(const QJsonObject &node)
{
    return node.value(QLatin1String("name")).toString();
}

QString accessibleDescription(const QJsonObject &node)
{
    return node.value(QLatin1String("description")).toString();
}

bool accessibleShowing(const QJsonObject &node)
{
    return node.value(QLatin1String("states")).toArray().contains(QLatin1String("showing"));
}

TestPlaces prepareStandIns()
{
    TestPlaces places;
    places.runtimeDir = QDir::homePath() + QStringLiteral("/sim-runtime");
    qputenv("CARROWVANE_SIM_RUNTIME_DIR", places.runtimeDir.toUtf8());
    qputenv("CARROWVANE_SIM_LOG_INTERVAL_MS", "300");
    places.shots = qEnvironmentVariable("CV_SCREENSHOT_DIR", QDir::homePath() + QStringLiteral("/shots"));
    return places;
}

bool robotHeld(const QString &runtimeDir, const QString &host, const QString &robotId)
{
    const QString file = runtimeDir + QStringLiteral("/%1_%2.lock").arg(host, robotId);
    if (!QFile::exists(file))
        return false;
    int code = 0;
    run(QStringLiteral("flock"), {QStringLiteral("-n"), QStringLiteral("-E"), QStringLiteral("99"), file,
                                  QStringLiteral("true")},
        &code);
    return code == 99;
}

} // namespace desktop

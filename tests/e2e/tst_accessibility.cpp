// The whole program as a screen reader and a keyboard user meet it: in Xvfb
// under openbox with the XEmbed tray, on a private session bus whose
// accessibility bus (AT-SPI) starts on demand. The accessibility tree is read
// as Orca reads it (tests/support/atspi_dump.py) at the first start, signed
// in and with a robot connected; then a second start is driven by the keyboard
// alone. The slots run in order and share the running program.

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

#include <functional>

#include "desktop.h"
#include "testsupport.h"

using namespace desktop;

namespace {

bool hasState(const QJsonObject &node, const char *state)
{
    return node.value(QLatin1String("states")).toArray().contains(QLatin1String(state));
}

QString role(const QJsonObject &node)
{
    return node.value(QLatin1String("role")).toString();
}

QString name(const QJsonObject &node)
{
    return node.value(QLatin1String("name")).toString();
}

QString description(const QJsonObject &node)
{
    return node.value(QLatin1String("description")).toString();
}

bool isTree(const QJsonObject &node)
{
    const QString r = role(node);
    return r == QLatin1String("tree table") || r == QLatin1String("tree") || r == QLatin1String("table");
}

// Reachable: on screen, and the keyboard can get there or the reader can act on it.
bool isReachable(const QJsonObject &node)
{
    return hasState(node, "showing")
        && (hasState(node, "focusable") || !node.value(QLatin1String("actions")).toArray().isEmpty());
}

// Visits every node with its path of roles and names from the application down.
void walk(const QJsonObject &node, const QString &path,
          const std::function<void(const QJsonObject &, const QString &)> &visit)
{
    const QString here = path + QStringLiteral(" / %1 \"%2\"").arg(role(node), name(node));
    visit(node, here);
    for (const QJsonValue &child : node.value(QLatin1String("children")).toArray())
        walk(child.toObject(), here, visit);
}

QList<QJsonObject> findAll(const QJsonObject &root, const std::function<bool(const QJsonObject &)> &match)
{
    QList<QJsonObject> found;
    walk(root, QString(), [&](const QJsonObject &node, const QString &) {
        if (match(node))
            found << node;
    });
    return found;
}

QJsonObject findOne(const QJsonObject &root, const std::function<bool(const QJsonObject &)> &match)
{
    const QList<QJsonObject> found = findAll(root, match);
    return found.isEmpty() ? QJsonObject() : found.first();
}

std::function<bool(const QJsonObject &)> showingNamed(const QString &r, const QString &n)
{
    return [r, n](const QJsonObject &node) {
        return role(node) == r && name(node) == n && hasState(node, "showing");
    };
}

// Reachable controls without a name, with their paths. The rows of a robot
// tree are checked on their own (robotRows).
QStringList unnamedControls(const QJsonObject &root)
{
    QStringList unnamed;
    std::function<void(const QJsonObject &, const QString &)> visit = [&](const QJsonObject &node,
                                                                          const QString &path) {
        const QString here = path + QStringLiteral(" / %1 \"%2\"").arg(role(node), name(node));
        if (isReachable(node) && name(node).trimmed().isEmpty())
            unnamed << here;
        if (isTree(node))
            return;
        for (const QJsonValue &child : node.value(QLatin1String("children")).toArray())
            visit(child.toObject(), here);
    };
    visit(root, QString());
    return unnamed;
}

} // namespace

// What a screen reader hears while the keyboard moves the focus: every object
// of the program that takes the focus, menus included (they are met only so).
class FocusFollower
{
public:
    bool start(qint64 pid)
    {
        m_reader.setProcessChannelMode(QProcess::SeparateChannels);
        m_reader.start(QStringLiteral("/usr/bin/python3"),
                       {cvtest::sourceDir() + QStringLiteral("/tests/support/atspi_dump.py"), QStringLiteral("--focus"),
                        QString::number(pid), QStringLiteral("120")});
        return m_reader.waitForStarted() && waitFor([this] { return read(), m_ready; }, 20000);
    }
    ~FocusFollower()
    {
        m_reader.kill();
        m_reader.waitForFinished(5000);
    }
    // Whether a focused object with this role and name was heard since the last clear().
    bool heard(const QString &r, const QString &n)
    {
        read();
        for (const QJsonObject &o : std::as_const(m_heard)) {
            if (role(o) == r && name(o) == n)
                return true;
        }
        return false;
    }
    void clear()
    {
        read();
        m_heard.clear();
    }

private:
    void read()
    {
        while (m_reader.canReadLine()) {
            const QByteArray line = m_reader.readLine().trimmed();
            if (line == "ready")
                m_ready = true;
            else if (!line.isEmpty())
                m_heard << QJsonDocument::fromJson(line).object();
        }
    }
    QProcess m_reader;
    bool m_ready = false;
    QList<QJsonObject> m_heard;
};

class TestAccessibility : public QObject
{
    Q_OBJECT

    QProcess *m_app = nullptr;
    QString m_runtimeDir;
    QString m_shots;
    QJsonObject m_signedIn;
    QJsonObject m_connected;

    QString program() const { return cvtest::binDir() + QStringLiteral("/carrowvane-tray"); }

    // The tree as read, kept beside the screenshots for whoever reads the results.
    void keep(const QJsonObject &root, const QString &name)
    {
        QDir().mkpath(m_shots);
        cvtest::writeFile(m_shots + QLatin1Char('/') + name, QJsonDocument(root).toJson());
    }

    void shot(const QString &name)
    {
        QDir().mkpath(m_shots);
        QVERIFY(screenshot(m_shots + QLatin1Char('/') + name));
    }

    // Where the console is on the screen: the window manager's frame holds
    // it, so its place is asked of the X server in root coordinates.
    QRect console() const
    {
        const qulonglong w = windowByName(kConsoleTitle, m_app->processId());
        if (!w)
            return {};
        const QString info = run(QStringLiteral("xwininfo"), {QStringLiteral("-id"), QString::number(w)});
        auto value = [&](const char *label) {
            const int at = info.indexOf(QLatin1String(label));
            return at < 0 ? -1 : info.mid(at + int(qstrlen(label))).section(QLatin1Char('\n'), 0, 0).trimmed().toInt();
        };
        const QRect r(value("Absolute upper-left X:"), value("Absolute upper-left Y:"), value("Width:"),
                      value("Height:"));
        return r.width() > 0 ? r : QRect();
    }

    bool robotHeld(const QString &robotId) const { return desktop::robotHeld(m_runtimeDir, kHost, robotId); }

    // The program's accessibility tree as a screen reader reads it; empty when
    // it cannot be read.
    QJsonObject tree() const { return accessibilityTree(m_app->processId()); }

    // Reads the tree again until `condition` holds; the last tree read.
    QJsonObject treeWhen(const std::function<bool(const QJsonObject &)> &condition, int timeoutMs = 20000) const
    {
        QJsonObject last;
        waitFor([&] {
            last = tree();
            return !last.isEmpty() && condition(last);
        }, timeoutMs);
        return last;
    }

    // The widget with the keyboard focus. Items of a list say "focused" when
    // they are the list's current item, focus or not: the list itself stands
    // for them here.
    static QJsonObject focused(const QJsonObject &root)
    {
        QJsonObject found;
        std::function<void(const QJsonObject &)> visit = [&](const QJsonObject &node) {
            if (!found.isEmpty())
                return;
            if (hasState(node, "focused") && hasState(node, "showing")) {
                found = node;
                return;
            }
            if (isTree(node))
                return;
            for (const QJsonValue &child : node.value(QLatin1String("children")).toArray())
                visit(child.toObject());
        };
        visit(root);
        return found;
    }

    // Waits until the focused object is this one.
    bool focusOn(const QString &r, const QString &n, QJsonObject *last = nullptr) const
    {
        const QJsonObject t = treeWhen([&](const QJsonObject &root) {
            const QJsonObject f = focused(root);
            return role(f) == r && name(f) == n;
        }, 10000);
        if (last)
            *last = t;
        const QJsonObject f = focused(t);
        if (role(f) == r && name(f) == n)
            return true;
        qWarning("focus is on %s \"%s\", not %s \"%s\"", qPrintable(role(f)), qPrintable(name(f)), qPrintable(r),
                 qPrintable(n));
        return false;
    }

    void startProgram()
    {
        m_app = new QProcess(this);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
        env.remove(QStringLiteral("NO_AT_BRIDGE"));
        m_app->setProcessEnvironment(env);
        m_app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_app->start(program(), {});
        QVERIFY(m_app->waitForStarted());
        QVERIFY(waitFor([this] { return console().isValid(); }, 20000));
    }

    void stopProgram()
    {
        if (!m_app)
            return;
        m_app->terminate();
        if (!m_app->waitForFinished(10000)) {
            m_app->kill();
            m_app->waitForFinished(5000);
        }
        delete m_app;
        m_app = nullptr;
    }

    // Ctrl+F, then the next match (F3, Return) and the previous one
    // (Shift+F3, Shift+Return) of the robot's name in its log.
    void searchWithKeys()
    {
        key(QStringLiteral("ctrl+f"));
        QVERIFY(focusOn(QStringLiteral("text"), QStringLiteral("Search")));
        type(QStringLiteral("Invoice Bot"));
        auto selection = [this] {
            const QJsonObject log = findOne(tree(), showingNamed(QStringLiteral("text"), QStringLiteral("Invoice Bot")));
            const QJsonArray s = log.value(QLatin1String("selection")).toArray();
            return s.size() == 2 ? qMakePair(s.at(0).toInt(), s.at(1).toInt()) : qMakePair(-1, -1);
        };
        key(QStringLiteral("F3"));
        QPair<int, int> first(-1, -1);
        QVERIFY(waitFor([&] { first = selection(); return first.first >= 0; }, 5000));
        QCOMPARE(first.second - first.first, int(QStringLiteral("Invoice Bot").size()));
        key(QStringLiteral("F3"));
        QPair<int, int> second(-1, -1);
        QVERIFY(waitFor([&] { second = selection(); return second.first > first.first; }, 5000));
        key(QStringLiteral("shift+F3"));
        QVERIFY(waitFor([&] { return selection() == first; }, 5000));
        key(QStringLiteral("Return"));
        QVERIFY(waitFor([&] { return selection() == second; }, 5000));
        key(QStringLiteral("shift+Return"));
        QVERIFY(waitFor([&] { return selection() == first; }, 5000));
        shot(QStringLiteral("a11y-search.png"));
    }

private slots:
    void initTestCase()
    {
        const TestPlaces places = prepareStandIns();
        m_runtimeDir = places.runtimeDir;
        m_shots = places.shots;
        QVERIFY(QFile::exists(program()));
        QVERIFY(QFile::exists(QStringLiteral("/usr/bin/python3")));
        QVERIFY2(!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"), "needs a private session bus");
        QVERIFY2(waitFor([] {
                     return run(QStringLiteral("xprop"), {QStringLiteral("-root"),
                                                          QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                         .contains(QLatin1String("window id"));
                 }, 30000), "no EWMH window manager");
        startProgram();
    }

    void cleanupTestCase() { stopProgram(); }

    void firstStart()
    {
        const QJsonObject root = treeWhen([](const QJsonObject &t) {
            return !findOne(t, showingNamed(QStringLiteral("text"), QStringLiteral("Workspace"))).isEmpty();
        });
        QVERIFY2(!root.isEmpty(), "the program is not on the accessibility bus");
        keep(root, QStringLiteral("a11y-first-start.json"));
        const QStringList unnamed = unnamedControls(root);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));

        const QList<QPair<QString, QString>> expected{
            {QStringLiteral("push button"), QStringLiteral("Minimize")},
            {QStringLiteral("push button"), QStringLiteral("Maximize")},
            {QStringLiteral("push button"), QStringLiteral("Close")},
            {QStringLiteral("push button"), QStringLiteral("Add Workspace")},
            {QStringLiteral("push button"), QStringLiteral("Workspace")},
            {QStringLiteral("text"), QStringLiteral("Workspace")},
            {QStringLiteral("text"), QStringLiteral("Username")},
            {QStringLiteral("password text"), QStringLiteral("Password")},
            {QStringLiteral("push button"), QStringLiteral("Sign In")},
        };
        for (const auto &control : expected)
            QVERIFY2(!findOne(root, showingNamed(control.first, control.second)).isEmpty(),
                     qPrintable(control.first + QLatin1Char(' ') + control.second));

        // Each field is labelled by its caption.
        for (const QString &field : {QStringLiteral("Workspace"), QStringLiteral("Username"), QStringLiteral("Password")}) {
            const QJsonObject node = findOne(root, [&](const QJsonObject &n) {
                return role(n).endsWith(QLatin1String("text")) && name(n) == field && hasState(n, "showing");
            });
            bool labelled = false;
            for (const QJsonValue &r : node.value(QLatin1String("relations")).toArray()) {
                const QJsonObject relation = r.toObject();
                labelled = labelled
                    || (relation.value(QLatin1String("type")).toString() == QLatin1String("labelled by")
                        && relation.value(QLatin1String("targets")).toArray().contains(field));
            }
            QVERIFY2(labelled, qPrintable(field));
        }

        // Grips, selection bars and badges are not read out, nor stops of the keyboard.
        const QList<QJsonObject> decorations = findAll(root, [](const QJsonObject &n) {
            return role(n) == QLatin1String("image") && hasState(n, "showing") && hasState(n, "focusable");
        });
        QVERIFY(decorations.isEmpty());
        // The window opens ready to type the workspace.
        QCOMPARE(name(focused(root)), QStringLiteral("Workspace"));
        shot(QStringLiteral("a11y-first-start.png"));
    }

    void signedIn()
    {
        typeSignIn(console());
        m_signedIn = treeWhen([](const QJsonObject &t) {
            return !findOne(t, [](const QJsonObject &n) { return isTree(n) && hasState(n, "showing"); }).isEmpty();
        }, 30000);
        QVERIFY(!m_signedIn.isEmpty());
        keep(m_signedIn, QStringLiteral("a11y-signed-in.json"));
        const QStringList unnamed = unnamedControls(m_signedIn);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));

        // The robot list, named, with no column header of its own.
        const QJsonObject robots = findOne(m_signedIn, [](const QJsonObject &n) {
            return isTree(n) && hasState(n, "showing");
        });
        QCOMPARE(name(robots), QStringLiteral("Robots"));
        QVERIFY(findAll(robots, [](const QJsonObject &n) {
                    return role(n) == QLatin1String("column header") && hasState(n, "showing");
                }).isEmpty());
        // The workspace button says the workspace's name.
        QVERIFY(!findOne(m_signedIn, showingNamed(QStringLiteral("push button"), QStringLiteral("Acme"))).isEmpty());
        // Signing in hands the focus to the robot list.
        QCOMPARE(name(focused(m_signedIn)), QStringLiteral("Robots"));
    }

    void robotConnected()
    {
        // A click on the row shows its robot's page once the rows are in place.
        const QPoint row = console().topLeft() + kFirstRobotRow;
        click(row);
        QVERIFY(!treeWhen([](const QJsonObject &t) {
                     return !findOne(t, showingNamed(QStringLiteral("push button"), QStringLiteral("Connect"))).isEmpty();
                 }).isEmpty());
        FocusFollower reader;
        QVERIFY(reader.start(m_app->processId()));
        const QList<qulonglong> windowsBefore = visibleWindows(m_app->processId());
        click(row, 3);
        QVERIFY2(waitFor([&] { return newWindowOf(m_app->processId(), windowsBefore); }, 10000),
                 "the row's menu did not open");
        // The menu's entries are read as the keyboard reaches them.
        key(QStringLiteral("Down"));
        QVERIFY(waitFor([&] { return reader.heard(QStringLiteral("menu item"), QStringLiteral("Connect")); }, 5000));
        key(QStringLiteral("Down"));
        QVERIFY(waitFor([&] { return reader.heard(QStringLiteral("menu item"), QStringLiteral("Logs")); }, 5000));
        reader.clear();
        key(QStringLiteral("Up"));
        QVERIFY(waitFor([&] { return reader.heard(QStringLiteral("menu item"), QStringLiteral("Connect")); }, 5000));
        key(QStringLiteral("Return"));
        QVERIFY(waitFor([this] { return robotHeld(kInvoiceBot); }, 20000));

        // The tray's balloon says which workspace connected, its close button named.
        const QJsonObject withBalloon = treeWhen([](const QJsonObject &t) {
            return !findOne(t, [](const QJsonObject &n) {
                        return description(n) == QLatin1String("Robot connected to Acme");
                    }).isEmpty();
        }, 10000);
        const QJsonObject balloon = findOne(withBalloon, [](const QJsonObject &n) {
            return description(n) == QLatin1String("Robot connected to Acme");
        });
        keep(withBalloon, QStringLiteral("a11y-balloon.json"));
        QVERIFY2(!balloon.isEmpty(), "the connected balloon was not on the accessibility bus");
        QCOMPARE(name(balloon), QStringLiteral("Carrowvane"));
        const QStringList unnamedInBalloon = unnamedControls(balloon);
        QVERIFY2(unnamedInBalloon.isEmpty(), qPrintable(unnamedInBalloon.join(QLatin1Char('\n'))));

        // The log of the robot connected: named by the robot, with its toolbar.
        m_connected = treeWhen([](const QJsonObject &t) {
            const QJsonObject log = findOne(t, showingNamed(QStringLiteral("text"), QStringLiteral("Invoice Bot")));
            return !log.isEmpty() && hasState(log, "focused");
        });
        keep(m_connected, QStringLiteral("a11y-connected.json"));
        const QJsonObject log = findOne(m_connected, showingNamed(QStringLiteral("text"), QStringLiteral("Invoice Bot")));
        QVERIFY2(!log.isEmpty(), "no log view named by its robot");
        QCOMPARE(description(log), QStringLiteral("Log"));
        QVERIFY2(hasState(log, "focused"), "connecting did not move the focus to the log");
        const QStringList unnamed = unnamedControls(m_connected);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(QLatin1Char('\n'))));
        QVERIFY(!findOne(m_connected, showingNamed(QStringLiteral("text"), QStringLiteral("Search"))).isEmpty());
        for (const QString &option : {QStringLiteral("Word match"), QStringLiteral("Case sensitive")}) {
            const QJsonObject button = findOne(m_connected, [&](const QJsonObject &n) {
                return name(n) == option && hasState(n, "showing");
            });
            // A button that stays pressed reads as a check box.
            QVERIFY2(role(button) == QLatin1String("check box") || role(button) == QLatin1String("toggle button"),
                     qPrintable(option + QLatin1Char(' ') + role(button)));
        }
        QVERIFY(!findOne(m_connected, showingNamed(QStringLiteral("push button"), QStringLiteral("Clear Logs"))).isEmpty());
        shot(QStringLiteral("a11y-connected.png"));
    }

    void noticeReadWithItsText()
    {
        // A search that finds nothing says so in a notice; the reader gets its title and text.
        key(QStringLiteral("ctrl+f"));
        QVERIFY(focusOn(QStringLiteral("text"), QStringLiteral("Search")));
        type(QStringLiteral("no such line"));
        key(QStringLiteral("Return"));
        const QJsonObject root = treeWhen([](const QJsonObject &t) {
            return !findOne(t, showingNamed(QStringLiteral("dialog"), QStringLiteral("Not Found"))).isEmpty();
        });
        const QJsonObject notice = findOne(root, showingNamed(QStringLiteral("dialog"), QStringLiteral("Not Found")));
        QVERIFY2(!notice.isEmpty(), "no notice named by its title");
        QCOMPARE(description(notice), QStringLiteral("Cannot find \"no such line\"."));
        QVERIFY(!findOne(notice, showingNamed(QStringLiteral("label"), QStringLiteral("Cannot find \"no such line\"."))).isEmpty());
        QVERIFY(!findOne(notice, showingNamed(QStringLiteral("push button"), QStringLiteral("OK"))).isEmpty());
        QVERIFY(unnamedControls(notice).isEmpty());
        shot(QStringLiteral("a11y-notice.png"));
        key(QStringLiteral("Return"));
        QVERIFY(!treeWhen([](const QJsonObject &t) {
                     return findOne(t, showingNamed(QStringLiteral("dialog"), QStringLiteral("Not Found"))).isEmpty();
                 }).isEmpty());
        // Escape empties the search first.
        key(QStringLiteral("ctrl+f"));
        key(QStringLiteral("Escape"));
        QJsonObject after;
        QVERIFY(focusOn(QStringLiteral("text"), QStringLiteral("Search"), &after));
        QVERIFY(console().isValid());
    }

    void searchFromKeyboard()
    {
        searchWithKeys();
    }

    // Robot rows are items of the tree, named by their robots, their state in
    // the description: offline when signed in, connected after connecting.
    void robotRows()
    {
        auto row = [](const QJsonObject &root, const QString &robot) {
            const QJsonObject robots = findOne(root, [](const QJsonObject &n) {
                return isTree(n) && hasState(n, "showing");
            });
            return findOne(robots, [&](const QJsonObject &n) { return name(n) == robot && !isTree(n); });
        };
        for (const QString &robot : {QStringLiteral("Invoice Bot"), QStringLiteral("Order Sync"),
                                     QStringLiteral("Payroll Checker"), QStringLiteral("Report Mailer")}) {
            const QJsonObject before = row(m_signedIn, robot);
            QVERIFY2(!before.isEmpty(), qPrintable(robot));
            QVERIFY2(description(before).contains(QLatin1String("Offline")), qPrintable(description(before)));
        }
        const QJsonObject after = row(m_connected, QStringLiteral("Invoice Bot"));
        QVERIFY2(description(after).contains(QLatin1String("Connected")), qPrintable(description(after)));
        QVERIFY(description(row(m_connected, QStringLiteral("Order Sync"))).contains(QLatin1String("Offline")));
        // Every item of the list has a name (the heading too).
        const QJsonObject robots = findOne(m_connected, [](const QJsonObject &n) {
            return isTree(n) && hasState(n, "showing");
        });
        const QList<QJsonObject> unnamedItems = findAll(robots, [](const QJsonObject &n) {
            return !isTree(n) && isReachable(n) && name(n).trimmed().isEmpty();
        });
        QVERIFY(unnamedItems.isEmpty());
    }

    // A fresh start driven by the keyboard alone: sign in, add a workspace and
    // come back, then (with the robot rows' keyboard support) connect a robot
    // through its menu, search its log and disconnect it.
    void keyboardJourney()
    {
        stopProgram();
        QVERIFY(waitFor([this] { return !robotHeld(kInvoiceBot); }, 10000));
        QFile::remove(cvtest::appDataDir() + QStringLiteral("/credentials.yaml"));
        startProgram();
        QVERIFY(waitFor([this] { return activeWindow() == windowByName(kConsoleTitle, m_app->processId()); },
                        10000));
        // The console opens under the pointer. A menu opened from the keyboard
        // may open under it too, and the item the pointer rests on would then
        // become current at a moment of the X server's choosing, before or after
        // the arrow key this journey sends: keep the pointer off the console.
        const QRect console = geometry(windowByName(kConsoleTitle, m_app->processId()));
        const QRect screen = workArea();
        const QPoint away = console.right() < screen.right() - 2 ? QPoint(screen.right() - 1, screen.bottom() - 1)
                                                                 : QPoint(screen.left() + 1, screen.top() + 1);
        QVERIFY2(!console.contains(away), "no room beside the console for the pointer");
        xdotool({QStringLiteral("mousemove"), QString::number(away.x()), QString::number(away.y())});

        // Sign in: the window opens in the Workspace field.
        QVERIFY(focusOn(QStringLiteral("text"), QStringLiteral("Workspace")));
        type(QStringLiteral("acme"));
        key(QStringLiteral("Tab"));
        QVERIFY(focusOn(QStringLiteral("text"), QStringLiteral("Username")));
        type(kIdentity);
        key(QStringLiteral("Tab"));
        type(kPassword);
        key(QStringLiteral("Return"));
        QVERIFY2(focusOn(QStringLiteral("tree"), QStringLiteral("Robots")), "signed in, the robot list has the focus");

        // Add a workspace: back through the strip to "+".
        key(QStringLiteral("shift+Tab"));
        QVERIFY(focusOn(QStringLiteral("push button"), QStringLiteral("Acme")));
        key(QStringLiteral("shift+Tab"));
        QVERIFY(focusOn(QStringLiteral("push button"), QStringLiteral("Add Workspace")));
        shot(QStringLiteral("a11y-focus-add-workspace.png"));
        key(QStringLiteral("space"));
        QVERIFY2(focusOn(QStringLiteral("text"), QStringLiteral("Workspace")), "the new workspace's form has the focus");
        // The new workspace's button comes after Acme's, as on screen.
        key(QStringLiteral("shift+Tab"));
        QVERIFY(focusOn(QStringLiteral("push button"), QStringLiteral("Workspace")));
        key(QStringLiteral("shift+Tab"));
        QVERIFY(focusOn(QStringLiteral("push button"), QStringLiteral("Acme")));
        shot(QStringLiteral("a11y-focus-workspace.png"));
        // The workspace's own menu opens from the Menu key and from Shift+F10.
        {
            FocusFollower reader;
            QVERIFY(reader.start(m_app->processId()));
            for (const QString &menuKey : {QStringLiteral("Menu"), QStringLiteral("shift+F10")}) {
                reader.clear();
                key(menuKey);
                key(QStringLiteral("Down"));
                QVERIFY2(waitFor([&] { return reader.heard(QStringLiteral("menu item"), QStringLiteral("Sign Out")); },
                                 5000),
                         qPrintable(menuKey));
                key(QStringLiteral("Escape"));
                QVERIFY(focusOn(QStringLiteral("push button"), QStringLiteral("Acme")));
            }
        }
        key(QStringLiteral("space"));
        QVERIFY2(focusOn(QStringLiteral("tree"), QStringLiteral("Robots")), "switched back, the robot list has the focus");

        // The list starts on its first robot (read as such); the Menu key
        // opens that robot's menu, whose first entry is "Connect".
        FocusFollower reader;
        QVERIFY(reader.start(m_app->processId()));
        const QList<qulonglong> windowsBefore = visibleWindows(m_app->processId());
        key(QStringLiteral("Menu"));
        if (!waitFor([&] { return newWindowOf(m_app->processId(), windowsBefore); }, 5000))
            QFAIL("the Menu key opened no robot menu (robot rows' keyboard support)");
        key(QStringLiteral("Down"));
        QVERIFY2(waitFor([&] { return reader.heard(QStringLiteral("menu item"), QStringLiteral("Connect")); }, 5000),
                 "the menu's first entry is not read as Connect");
        key(QStringLiteral("Return"));
        QVERIFY(waitFor([this] { return robotHeld(kInvoiceBot); }, 20000));
        QVERIFY2(focusOn(QStringLiteral("text"), QStringLiteral("Invoice Bot")), "connected, the log has the focus");

        searchWithKeys();
        if (QTest::currentTestFailed())
            return;

        // Disconnect through the menu: back to the list, Shift+F10, and down
        // past the entries that are off while connected to "Disconnect".
        key(QStringLiteral("shift+Tab"));
        QVERIFY(focusOn(QStringLiteral("tree"), QStringLiteral("Robots")));
        reader.clear();
        const QList<qulonglong> windowsNow = visibleWindows(m_app->processId());
        key(QStringLiteral("shift+F10"));
        QVERIFY2(waitFor([&] { return newWindowOf(m_app->processId(), windowsNow); }, 5000),
                 "Shift+F10 opened no robot menu");
        key(QStringLiteral("Down"));
        QVERIFY(waitFor([&] { return reader.heard(QStringLiteral("menu item"), QStringLiteral("Logs")); }, 5000));
        key(QStringLiteral("Down Down"));
        QVERIFY(waitFor([&] { return reader.heard(QStringLiteral("menu item"), QStringLiteral("Disconnect")); }, 5000));
        key(QStringLiteral("Return"));
        QVERIFY(waitFor([this] { return !robotHeld(kInvoiceBot); }, 10000));
    }

    // Names from the cloud reach the reader as the text they are: no markup,
    // no mnemonic, whatever they hold.
    void outsideNamesReadAsText()
    {
        stopProgram();
        QFile::remove(cvtest::appDataDir() + QStringLiteral("/credentials.yaml"));
        const QString workspace = QStringLiteral("<b>Acme</b> & <i>Co</i>");
        const QString robot = QStringLiteral("<img src=x> R&D \"Bot\"");
        const QJsonObject cloud{
            {"domain", "carrowvane.cloud"},
            {"accounts", QJsonArray{QJsonObject{{"identity", kIdentity},
                                                {"password", kPassword},
                                                {"workspaces", QJsonArray{kHost}}}}},
            {"workspaces", QJsonArray{QJsonObject{
                               {"host", kHost},
                               {"name", workspace},
                               {"robots", QJsonArray{QJsonObject{{"id", "hostile-1"}, {"name", robot}}}}}}}};
        const QString path = QDir::homePath() + QStringLiteral("/sim-cloud.json");
        QVERIFY(cvtest::writeFile(path, QJsonDocument(cloud).toJson()));
        qputenv("CARROWVANE_SIM_CLOUD", QFile::encodeName(path));
        startProgram();

        QVERIFY(focusOn(QStringLiteral("text"), QStringLiteral("Workspace")));
        typeSignInFields();
        const QJsonObject signedIn = treeWhen([&](const QJsonObject &t) {
            return !findOne(t, showingNamed(QStringLiteral("push button"), workspace)).isEmpty();
        }, 30000);
        QVERIFY2(!findOne(signedIn, showingNamed(QStringLiteral("push button"), workspace)).isEmpty(),
                 "the workspace button does not say the workspace's name as it is");

        // The robot's page, then its log, both reached from its row.
        click(console().topLeft() + kFirstRobotRow);
        const QJsonObject offline = treeWhen([](const QJsonObject &t) {
            return !findOne(t, showingNamed(QStringLiteral("push button"), QStringLiteral("Connect"))).isEmpty();
        });
        const QJsonArray box =
            findOne(offline, showingNamed(QStringLiteral("push button"), QStringLiteral("Connect")))
                .value(QLatin1String("extents")).toArray();
        QVERIFY(box.size() == 4);
        click(QPoint(box.at(0).toInt() + box.at(2).toInt() / 2, box.at(1).toInt() + box.at(3).toInt() / 2));
        const QJsonObject connected = treeWhen([&](const QJsonObject &t) {
            return !findOne(t, showingNamed(QStringLiteral("text"), robot)).isEmpty();
        });
        keep(connected, QStringLiteral("a11y-outside-names.json"));
        const QJsonObject log = findOne(connected, showingNamed(QStringLiteral("text"), robot));
        QVERIFY2(!log.isEmpty(), "the log is not named by the robot's name as it is");
        QVERIFY(hasState(log, "focused"));
        qunsetenv("CARROWVANE_SIM_CLOUD");
    }
};

QTEST_GUILESS_MAIN(TestAccessibility)
#include "tst_accessibility.moc"

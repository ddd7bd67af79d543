// Workspaces in the strip: removing with its question, signing out in place,
// what reaches the credentials file, and what happens to the children of a
// workspace that goes away.

#include <QSignalSpy>
#include <QtTest>

#include <algorithm>

#include "consolefixture.h"
#include "fulldisk.h"

namespace {

const QString kRemoveTitle = QStringLiteral("Remove Workspace");
const QString kRemoveText = QStringLiteral(
    "Workspace credentials and vault secrets will be removed from your machine. Do you want to continue?");

QString line(const QString &status, const QString &msg, const QString &extra = QString())
{
    return QStringLiteral("{\"level\":\"info\",\"msg\":\"%1\",\"status\":\"%2\",\"time\":\"t\"%3}\\n")
        .arg(msg, status, extra);
}

struct Stored {
    QString identity;
    QString password;
    QList<QString> robots;
    bool operator==(const Stored &o) const
    {
        return identity == o.identity && password == o.password && robots == o.robots;
    }
};

QMap<QString, Stored> stored()
{
    QMap<QString, Stored> out;
    for (const StoredWorkspace &w : readStoredWorkspaces())
        out.insert(w.name, {w.identity, w.password, w.robots});
    return out;
}

// Opens the workspace's menu in the strip as a right click would.
QMenu *openWorkspaceMenu(ct::Console &c, WorkspaceSession *ws)
{
    WorkspaceButton *button = c.window.strip()->buttonOf(ws);
    if (!button)
        return nullptr;
    emit button->customContextMenuRequested(WorkspaceButton::circleRect().center());
    QMenu *menu = c.window.strip()->menu();
    return menu && menu->isVisible() ? menu : nullptr;
}

// The entry of the workspace's menu, when it is there and enabled now.
QAction *enabledEntry(ct::Console &c, WorkspaceSession *ws, const QString &text)
{
    QMenu *menu = openWorkspaceMenu(c, ws);
    QAction *action = ct::entry(menu, text);
    if (menu)
        menu->close();
    return action && action->isEnabled() ? action : nullptr;
}

bool workspaceOffers(ct::Console &c, WorkspaceSession *ws, const QString &text)
{
    return enabledEntry(c, ws, text) != nullptr;
}

// Chooses an entry of the workspace's menu; false when not there or not enabled.
bool chooseForWorkspace(ct::Console &c, WorkspaceSession *ws, const QString &text)
{
    QAction *action = enabledEntry(c, ws, text);
    if (action)
        action->trigger();
    return action != nullptr;
}

bool removeConfirmed(ct::Console &c, WorkspaceSession *ws)
{
    return chooseForWorkspace(c, ws, QStringLiteral("Remove")) && ct::pressButton(QStringLiteral("Yes"));
}

void clickWorkspace(ct::Console &c, WorkspaceSession *ws)
{
    QTest::mouseClick(c.window.strip()->buttonOf(ws), Qt::LeftButton, Qt::NoModifier,
                      WorkspaceButton::circleRect().center());
}

QList<ProcHandler *> handlers(ct::Console &c)
{
    return c.model.findChildren<ProcHandler *>();
}

int objectCount(ct::Console &c)
{
    return int(c.window.findChildren<QObject *>().size() + c.model.findChildren<QObject *>().size()
               + QApplication::allWidgets().size());
}

} // namespace

class TestWorkspaces : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void removingOnlyWorkspaceLeavesEmptyOne();
    void signOutKeepsPlaceAndForm();
    void removeForgetsOnlyItsEntry();
    void removeNeverForgetsAnotherWorkspacesEntry();
    void removeForgetsOwnEntryNotTheTypedOne();
    void removalForgetsOnlyAfterChildrenEnd();
    void removalDuringSignInStopsTheRunner();
    void reportsAfterRemovalReachNothing();
    void signInAndOutHundredTimesStaysFlat();
    void removeOnFullDiskKeepsFileAndTellsOnce();
};

void TestWorkspaces::init()
{
    ct::demoStandIns();
    ct::resetHome();
}

void TestWorkspaces::cleanup()
{
    ct::closeAllDialogs();
    QTRY_COMPARE(ct::childCount(), 0);
}

void TestWorkspaces::removingOnlyWorkspaceLeavesEmptyOne()
{
    ct::Console c;
    QCOMPARE(c.model.workspaces().size(), 1);
    QPointer<WorkspaceSession> only = c.current();
    ct::fillForm(c, ct::kAcme, ct::kIdentity, ct::kPassword);

    // "No" keeps it.
    QVERIFY(chooseForWorkspace(c, only, QStringLiteral("Remove")));
    QCOMPARE(ct::countDialogs(kRemoveTitle, kRemoveText), 1);
    QVERIFY(c.window.isDialogOpen());
    QVERIFY(ct::pressButton(QStringLiteral("No")));
    QVERIFY(!c.window.isDialogOpen());
    QCOMPARE(c.model.workspaces(), QList<WorkspaceSession *>{only.data()});
    QCOMPARE(c.signInPage()->workspaceField()->text(), ct::kAcme);

    // "Yes" replaces it by a new, empty, current one.
    QVERIFY(removeConfirmed(c, only));
    QVERIFY(!c.window.isDialogOpen());
    QCOMPARE(c.model.workspaces().size(), 1);
    WorkspaceSession *fresh = c.current();
    QVERIFY(fresh && fresh != only);
    QCOMPARE(c.model.workspaces().constFirst(), fresh);
    QCOMPARE(ct::stripButtons(c), QList<WorkspaceButton *>{c.window.strip()->buttonOf(fresh)});
    QVERIFY(c.window.strip()->buttonOf(fresh)->isSelected());
    QCOMPARE(c.shownKind(), PageArea::Page::SignIn);
    QCOMPARE(c.signInPage()->workspace(), fresh);
    QVERIFY(c.signInPage()->workspaceField()->text().isEmpty());
    QVERIFY(!c.signInPage()->isHidden());
    ct::flushDeletes();
    QVERIFY(only.isNull());
}

void TestWorkspaces::signOutKeepsPlaceAndForm()
{
    ct::storeEntries({{ct::kAcme, ct::kIdentity, ct::kPassword, {}},
                      {ct::kGlobex, ct::kIdentity, ct::kPassword, {}},
                      {ct::kInitech, ct::kIdentity, ct::kPassword, {}}});
    ct::Console c;
    QCOMPARE(c.model.workspaces().size(), 3);
    const QList<WorkspaceSession *> order = c.model.workspaces();
    WorkspaceSession *first = order.at(0);
    WorkspaceSession *third = order.at(2);
    QVERIFY(ct::signIn(c, first, ct::kAcme, ct::kIdentity, ct::kPassword));
    QVERIFY(ct::signIn(c, third, ct::kInitech, ct::kIdentity, ct::kPassword));
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 2);
    // A robot of the third workspace is connected when it signs out.
    QVERIFY(!third->robots().isEmpty());
    const QString robotId = third->robots().first()->id();
    QVERIFY(ct::choose(c.tree(third), robotId, QStringLiteral("Connect")));
    QVERIFY(ct::waitConnected(third, robotId));
    QCOMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 1);
    QPointer<RobotConnection> robot = third->robot(robotId);
    QVERIFY(stored().value(ct::kInitech).robots.contains(robotId));
    const QMap<QString, Stored> fileBefore = stored();

    // Sign Out while another workspace is on display.
    clickWorkspace(c, first);
    QCOMPARE(c.current(), first);
    QVERIFY(chooseForWorkspace(c, third, QStringLiteral("Sign Out")));

    // Same place in the strip, signed out, its form ready for one click, and on display.
    QCOMPARE(c.model.workspaces(), order);
    QCOMPARE(c.current(), third);
    QCOMPARE(third->state(), WorkspaceSession::State::SignedOut);
    QCOMPARE(third->name(), QStringLiteral("Workspace"));
    QCOMPARE(c.window.strip()->buttonOf(third)->letters(), QStringLiteral("WS"));
    for (WorkspaceSession *ws : order)
        QCOMPARE(c.window.strip()->buttonOf(ws)->isSelected(), ws == third);
    QCOMPARE(c.shownKind(), PageArea::Page::SignIn);
    SignInPage *page = c.signInPage();
    QCOMPARE(page->workspace(), third);
    QCOMPARE(page->workspaceField()->text(), ct::kInitech);
    QCOMPARE(page->identityField()->text(), ct::kIdentity);
    QCOMPARE(page->passwordField()->text(), ct::kPassword);
    QVERIFY(ct::isIdle(page));
    QVERIFY(page->signInButton()->isEnabled());
    QVERIFY(!workspaceOffers(c, third, QStringLiteral("Sign Out")));
    QVERIFY(workspaceOffers(c, third, QStringLiteral("Remove")));

    // Its host is free, the other sign-in untouched, its agent and robot stopped;
    // the signed-out robot is no longer remembered, nothing else on disk changed.
    QVERIFY(!c.model.workspaceByHost(ct::kInitech));
    QCOMPARE(c.model.workspaceByHost(ct::kAcme), first);
    QVERIFY(first->isSignedIn());
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 1);
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
    QMap<QString, Stored> expected = fileBefore;
    expected[ct::kInitech].robots.clear();
    QCOMPARE(stored(), expected);
    QTRY_VERIFY((ct::flushDeletes(), robot.isNull()));

    // One click signs it in again, in the same place.
    page->signInButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(third->isSignedIn(), 30000);
    QCOMPARE(third->name(), QStringLiteral("Initech"));
    QCOMPARE(ct::stripButtons(c).at(2), c.window.strip()->buttonOf(third));
    QCOMPARE(c.window.strip()->buttonOf(third)->letters(), QStringLiteral("IN"));
}

void TestWorkspaces::removeForgetsOnlyItsEntry()
{
    ct::storeEntries({{ct::kAcme, ct::kIdentity, ct::kPassword, {QStringLiteral("a1")}},
                      {ct::kGlobex, QStringLiteral("g@example.com"), QStringLiteral("globex-pass"),
                       {QStringLiteral("g1"), QStringLiteral("g2")}},
                      {ct::kInitech, QStringLiteral("i@example.com"), QStringLiteral("initech-pass"), {}}},
                     "other_key: kept\n");
    QMap<QString, Stored> expected = stored();
    QCOMPARE(expected.size(), 3);

    ct::Console c;
    const QList<WorkspaceSession *> order = c.model.workspaces();
    WorkspaceSession *first = order.at(0);
    WorkspaceSession *third = order.at(2);
    QPointer<WorkspaceSession> second = order.at(1);
    clickWorkspace(c, second);
    QVERIFY(removeConfirmed(c, second));

    expected.remove(ct::kGlobex);
    QCOMPARE(stored(), expected);
    QVERIFY(cvtest::readFile(credentialsFilePath()).contains("other_key: kept"));
    QCOMPARE(c.model.workspaces(), (QList<WorkspaceSession *>{first, third}));
    QCOMPARE(ct::stripButtons(c),
             (QList<WorkspaceButton *>{c.window.strip()->buttonOf(first), c.window.strip()->buttonOf(third)}));
    // The first workspace is shown after a removal; the others keep their forms.
    QCOMPARE(c.current(), first);
    QCOMPARE(c.signInPage()->workspaceField()->text(), ct::kAcme);
    QCOMPARE(first->rememberedRobots(), QList<QString>{QStringLiteral("a1")});
    c.model.setCurrent(third);
    QCOMPARE(c.signInPage()->identityField()->text(), QStringLiteral("i@example.com"));
    QCOMPARE(c.signInPage()->passwordField()->text(), QStringLiteral("initech-pass"));
    ct::flushDeletes();
    QVERIFY(second.isNull());

    // Removing a workspace that was never stored changes no entry.
    QTest::mouseClick(c.window.strip()->addButton(), Qt::LeftButton);
    WorkspaceSession *added = c.current();
    ct::fillForm(c, QStringLiteral("never.stored"), ct::kIdentity, ct::kPassword);
    QVERIFY(removeConfirmed(c, added));
    ct::flushDeletes();
    QCOMPARE(stored(), expected);
    QVERIFY(cvtest::readFile(credentialsFilePath()).contains("other_key: kept"));
}

void TestWorkspaces::removeNeverForgetsAnotherWorkspacesEntry()
{
    ct::Console c;
    WorkspaceSession *acme = c.current();
    QVERIFY(ct::signIn(c, acme, ct::kAcme, ct::kIdentity, ct::kPassword));
    QTRY_VERIFY(stored().contains(ct::kAcme));   // remembered by the runner
    const QMap<QString, Stored> before = stored();

    // A second workspace, "acme" typed and Return: completed, refused, told once.
    QTest::mouseClick(c.window.strip()->addButton(), Qt::LeftButton);
    WorkspaceSession *second = c.current();
    ct::fillForm(c, QStringLiteral("acme"), ct::kIdentity, ct::kPassword);
    QTest::keyClick(c.signInPage()->workspaceField(), Qt::Key_Return);
    QCOMPARE(c.signInPage()->workspaceField()->text(), ct::kAcme);
    QCOMPARE(ct::countDialogs(QStringLiteral("Already connected"), QStringLiteral("This workspace is already connected.")),
             1);
    QCOMPARE(ct::openDialogs().size(), 1);
    QCOMPARE(second->state(), WorkspaceSession::State::SignedOut);
    ct::closeAllDialogs();

    // Return on the question is the safe answer.
    QVERIFY(chooseForWorkspace(c, second, QStringLiteral("Remove")));
    QCOMPARE(ct::openDialogs().size(), 1);
    QTest::keyClick(ct::openDialogs().constFirst(), Qt::Key_Return);
    QTRY_VERIFY(ct::openDialogs().isEmpty());
    QCOMPARE(c.model.workspaces().size(), 2);

    QVERIFY(removeConfirmed(c, second));
    QCOMPARE(c.model.workspaces(), QList<WorkspaceSession *>{acme});
    ct::flushDeletes();
    QCOMPARE(stored(), before);
    QVERIFY(acme->isSignedIn());
    QCOMPARE(c.model.workspaceByHost(ct::kAcme), acme);
}

void TestWorkspaces::removeForgetsOwnEntryNotTheTypedOne()
{
    ct::storeEntries({{ct::kAcme, ct::kIdentity, ct::kPassword, {}},
                      {ct::kGlobex, QStringLiteral("g@example.com"), QStringLiteral("globex-pass"), {}}});
    QMap<QString, Stored> expected = stored();
    ct::Console c;
    WorkspaceSession *restoredAcme = c.model.workspaces().at(0);
    clickWorkspace(c, restoredAcme);
    // The field now names the other stored workspace; the entry this one stands for goes.
    ct::type(c.signInPage()->workspaceField(), ct::kGlobex);
    QCOMPARE(restoredAcme->form().workspace, ct::kGlobex);
    QVERIFY(removeConfirmed(c, restoredAcme));
    ct::flushDeletes();
    expected.remove(ct::kAcme);
    QCOMPARE(stored(), expected);
}

void TestWorkspaces::removalForgetsOnlyAfterChildrenEnd()
{
    ct::storeEntries({{ct::kAcme, ct::kIdentity, ct::kPassword, {}}});
    // A runner that takes the password and keeps the sign-in waiting.
    ct::Script script(("out " + line("connecting", "Connecting") + line("waiting_input", "Password") + "\n"
                       "expect carrowvane\n"
                       "hang\n")
                          .toUtf8());
    ct::Console c;
    c.signInPage()->signInButton()->click();
    QCOMPARE(c.current()->state(), WorkspaceSession::State::SigningIn);
    QTRY_COMPARE(ct::childCount(), 1);

    QVERIFY(removeConfirmed(c, c.current()));
    // The runner may still write the entry until it has ended: it stays until then.
    QVERIFY(stored().contains(ct::kAcme));
    QTRY_COMPARE(ct::childCount(), 0);
    QTRY_VERIFY((ct::flushDeletes(), !stored().contains(ct::kAcme)));
}

void TestWorkspaces::removalDuringSignInStopsTheRunner()
{
    // A runner that takes the password and then keeps the sign-in waiting.
    ct::Script script(("out " + line("connecting", "Connecting") + line("waiting_input", "Password") + "\n"
                       "expect carrowvane\n"
                       "out " + line("", "Still signing in") + "\n"
                       "hang\n")
                          .toUtf8());
    ct::Console c;
    QPointer<WorkspaceSession> ws = c.current();
    ct::fillForm(c, ct::kAcme, ct::kIdentity, ct::kPassword);
    c.signInPage()->signInButton()->click();
    QVERIFY(ct::isSpinning(c.signInPage()));
    QCOMPARE(handlers(c).size(), 1);
    QPointer<ProcHandler> runner = handlers(c).constFirst();
    QSignalSpy logged(runner.data(), &ProcHandler::receivedLog);
    // The password went in: the runner goes on past it.
    QTRY_VERIFY(std::any_of(logged.cbegin(), logged.cend(),
                            [](const QList<QVariant> &args) { return args.value(2) == "Still signing in"; }));
    QCOMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 1);

    // "Remove" stays available while signing in.
    QVERIFY(removeConfirmed(c, ws));

    QTRY_COMPARE(ct::childCount(), 0);
    QTRY_VERIFY((ct::flushDeletes(), ws.isNull() && runner.isNull()));
    // The runner's end is nobody's business any more: no "sign-in ended" notice.
    QVERIFY(ct::openDialogs().isEmpty());
    QCOMPARE(c.model.workspaces().size(), 1);
    QVERIFY(c.current());
    QCOMPARE(c.current()->state(), WorkspaceSession::State::SignedOut);
}

void TestWorkspaces::reportsAfterRemovalReachNothing()
{
    // After the password, one write holds a log line, the sign-in and the robot list.
    const QString items = QStringLiteral(",\"items\":[{\"id\":\"r1\",\"name\":\"Alpha\"}]");
    ct::Script script(("out " + line("connecting", "Connecting") + line("waiting_input", "Password") + "\n"
                       "expect carrowvane\n"
                       "out " + line("", "remove now") + line("logged_in", "Signed in", ",\"workspace\":\"Late\"")
                       + line("waiting_selection", "Select", items) + line("", "after the list") + "\n"
                       "hang\n")
                          .toUtf8());
    ct::Console c;
    QPointer<WorkspaceSession> ws = c.current();
    ct::fillForm(c, ct::kAcme, ct::kIdentity, ct::kPassword);
    c.signInPage()->signInButton()->click();
    QCOMPARE(handlers(c).size(), 1);
    ProcHandler *runner = handlers(c).constFirst();

    // The workspace goes while its runner is in the middle of one read. What
    // the rest of that read did is looked at right after the robot list,
    // while the removed workspace still exists.
    bool removed = false;
    struct {
        bool done = false;
        QString name;
        WorkspaceSession::State state = WorkspaceSession::State::SignedIn;
        bool hostHeld = true;
        int agents = -1;
    } seen;
    QMetaObject::Connection removal;
    removal = connect(runner, &ProcHandler::receivedLog, &c.window, [&](QString, QString, QString msg) {
        if (msg != QLatin1String("remove now"))
            return;
        QObject::disconnect(removal);
        c.model.removeWorkspace(ws);
        removed = true;
        connect(runner, &ProcHandler::robotsListed, &c.window, [&] {
            seen.done = true;
            seen.name = ws ? ws->name() : QStringLiteral("<gone>");
            seen.state = ws ? ws->state() : WorkspaceSession::State::SignedIn;
            seen.hostHeld = c.model.workspaceByHost(ct::kAcme) != nullptr;
            seen.agents = int(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size());
        });
    });
    QTRY_VERIFY(removed);
    // The handler went on with the same read, and none of it reached the workspace.
    QTRY_VERIFY(seen.done);
    QCOMPARE(seen.name, QStringLiteral("Workspace"));
    QVERIFY(seen.state != WorkspaceSession::State::SignedIn);
    QVERIFY(!seen.hostHeld);
    QCOMPARE(seen.agents, 0);

    // Nothing survives, and nothing more arrives (the sanitizer build watches).
    QTRY_COMPARE(ct::childCount(), 0);
    QTRY_VERIFY((ct::flushDeletes(), ws.isNull() && handlers(c).isEmpty()));
    QCOMPARE(c.model.workspaces().size(), 1);
    QVERIFY(!c.current()->isSignedIn());
    QCOMPARE(c.window.form()->btn_workspace_name->text(), QStringLiteral("Workspace"));
    QVERIFY(ct::openDialogs().isEmpty());
}

void TestWorkspaces::signInAndOutHundredTimesStaysFlat()
{
    ct::Console c;
    WorkspaceSession *ws = c.current();
    int baseline = -1;
    for (int round = 1; round <= 100; ++round) {
        QVERIFY2(ct::signIn(c, ws, ct::kAcme, ct::kIdentity, ct::kPassword),
                 qPrintable(QStringLiteral("round %1").arg(round)));
        QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
        QVERIFY(chooseForWorkspace(c, ws, QStringLiteral("Sign Out")));
        QTRY_COMPARE(ct::childCount(), 0);
        QTRY_VERIFY((ct::flushDeletes(), handlers(c).isEmpty()));
        const int count = objectCount(c);
        if (round == 2)
            baseline = count;
        else if (round > 2)
            QCOMPARE(count, baseline);
    }
    QCOMPARE(c.model.workspaces(), QList<WorkspaceSession *>{ws});
    QVERIFY(baseline > 0);
}

// Nothing may lose the stored workspaces on a full disk: the file stays as it
// was, and one notice says which file and why, however many changes fail.
void TestWorkspaces::removeOnFullDiskKeepsFileAndTellsOnce()
{
    cvtest::FullDisk disk(QFileInfo(credentialsFilePath()).absolutePath());
    ct::storeEntries({{ct::kAcme, ct::kIdentity, ct::kPassword, {QStringLiteral("a1")}},
                      {ct::kGlobex, QStringLiteral("g@example.com"), QStringLiteral("globex-pass"), {}}});
    const QByteArray content = cvtest::readFile(credentialsFilePath());
    ct::Console c;
    QCOMPARE(c.model.workspaces().size(), 2);
    QVERIFY(disk.fill());

    const QString title = QStringLiteral("Not Saved");
    const QString text = QStringLiteral("Could not save the change to %1: %2. The file was left as it was.")
                             .arg(credentialsFilePath(), disk.reason());
    const QList<WorkspaceSession *> order = c.model.workspaces();
    for (WorkspaceSession *ws : order) {
        QVERIFY(removeConfirmed(c, ws));
        QTRY_COMPARE(ct::countDialogs(title, text), 1);
        QCOMPARE(ct::openDialogs().size(), 1);
    }
    disk.free();
    QCOMPARE(cvtest::readFile(credentialsFilePath()), content);
    QVERIFY(ct::pressButton(QStringLiteral("OK")));
    QTRY_VERIFY(ct::openDialogs().isEmpty());
    QVERIFY(!c.window.isDialogOpen());
}

QTEST_MAIN(TestWorkspaces)
#include "tst_console_workspaces.moc"

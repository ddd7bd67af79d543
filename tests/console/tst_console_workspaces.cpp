// Workspaces in the sidebar: removing with its question, signing out in
// place, what reaches the credentials file, and what happens to children and
// records of a workspace that goes away.

#include <QSignalSpy>
#include <QtTest>

#include "fulldisk.h"
#include "workspacefixture.h"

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

bool signIn(Workspace *ws)
{
    Session *s = wt::signInSession(ws);
    if (!s || !s->signInButton->isEnabled())
        return false;
    s->signInButton->click();
    return wt::waitSignedIn(ws);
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
    wt::demoStandIns();
    wt::resetHome();
    ConsoleTestAccess::setArguments(std::nullopt);
}

void TestWorkspaces::cleanup()
{
    wt::closeAllDialogs();
}

void TestWorkspaces::removingOnlyWorkspaceLeavesEmptyOne()
{
    ConnectDialog dlg;
    QCOMPARE(dlg.workspaceIds().size(), 1);
    QPointer<Workspace> only = dlg.currentWs();
    wt::fill(wt::signInSession(only), wt::kAcme);

    // "No" keeps it.
    only->removeAction->trigger();
    QCOMPARE(wt::countDialogs(kRemoveTitle, kRemoveText), 1);
    QVERIFY(dlg.isDialogOpen());
    QVERIFY(wt::pressButton(QStringLiteral("No")));
    QVERIFY(!dlg.isDialogOpen());
    QCOMPARE(dlg.workspaceIds(), QList<QString>{only->id});

    // "Yes" replaces it by a new, empty, current one.
    only->removeAction->trigger();
    QVERIFY(wt::pressButton(QStringLiteral("Yes")));
    QVERIFY(!dlg.isDialogOpen());
    QCOMPARE(dlg.workspaceIds().size(), 1);
    Workspace *fresh = dlg.currentWs();
    QVERIFY(fresh && fresh != only);
    QCOMPARE(fresh->id, dlg.workspaceIds().first());
    QVERIFY(wt::signInSession(fresh)->workspaceEdit->text().isEmpty());
    QCOMPARE(wt::stripEntries(dlg), QList<QWidget *>{fresh->buttonWidget});
    QVERIFY(!fresh->buttonLayout->itemAt(0)->widget()->isHidden());
    QCOMPARE(ConsoleTestAccess::shownPage(dlg), wt::signInSession(fresh)->signInPage.data());
    QVERIFY(!wt::signInSession(fresh)->signInPage->isHidden());
    wt::flushDeletes();
    QVERIFY(only.isNull());
}

void TestWorkspaces::signOutKeepsPlaceAndForm()
{
    wt::storeEntries({{wt::kAcme, wt::kIdentity, wt::kPassword, {}},
                      {wt::kGlobex, wt::kIdentity, wt::kPassword, {}},
                      {wt::kInitech, wt::kIdentity, wt::kPassword, {}}});
    ConnectDialog dlg;
    QCOMPARE(dlg.workspaceIds().size(), 3);
    Workspace *first = dlg.workspaceById(dlg.workspaceIds().at(0));
    Workspace *second = dlg.workspaceById(dlg.workspaceIds().at(1));
    QPointer<Workspace> third = dlg.workspaceById(dlg.workspaceIds().at(2));
    QVERIFY(signIn(first));
    QVERIFY(signIn(third));
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 2);
    // A robot of the third workspace is connected when it signs out.
    const QString robotId = QStringLiteral("2d3e4f5a-6b7c-4d8e-9f0a-1b2c3d4e5f01");
    QTreeWidgetItem *header = third->tree->topLevelItem(0);
    TreeItem *row = nullptr;
    for (int i = 0; i < header->childCount(); ++i) {
        if (header->child(i)->data(0, Qt::UserRole).toString() == robotId)
            row = third->tree->robotRowAt(header->child(i));
    }
    QVERIFY(row);
    row->connectEntry()->trigger();
    QTRY_VERIFY(third->session(robotId) && third->session(robotId)->connected);
    QCOMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 1);
    QPointer<Session> robotSession = third->session(robotId);
    const QMap<QString, Stored> fileBefore = stored();

    // Sign Out while another workspace is on display.
    ConsoleTestAccess::handleWSClicked(dlg, first->id);
    third->signOutAction->trigger();

    QCOMPARE(dlg.workspaceIds().size(), 3);
    Workspace *fresh = dlg.currentWs();
    QVERIFY(fresh && fresh != third);
    QCOMPARE(wt::stripEntries(dlg), (QList<QWidget *>{first->buttonWidget, second->buttonWidget, fresh->buttonWidget}));
    Session *s = wt::signInSession(fresh);
    QCOMPARE(s->workspaceEdit->text(), wt::kInitech);
    QCOMPARE(s->identityEdit->text(), wt::kIdentity);
    QCOMPARE(s->passwordEdit->text(), wt::kPassword);
    QVERIFY(wt::isIdle(s));
    QCOMPARE(fresh->name, QStringLiteral("Workspace"));
    QVERIFY(!fresh->signOutAction->isEnabled());
    QVERIFY(fresh->removeAction->isEnabled());
    QCOMPARE(ConsoleTestAccess::shownPage(dlg), s->signInPage.data());
    // Only the fresh entry shows its selection bar.
    QVERIFY(first->buttonLayout->itemAt(0)->widget()->isHidden());
    QVERIFY(second->buttonLayout->itemAt(0)->widget()->isHidden());
    QVERIFY(!fresh->buttonLayout->itemAt(0)->widget()->isHidden());

    // Its host is free, the other sign-in untouched, its agent and robot stopped;
    // the signed-out robot is no longer remembered, nothing else on disk changed.
    QVERIFY(!ConsoleTestAccess::byHost(dlg, wt::kInitech));
    QCOMPARE(ConsoleTestAccess::byHost(dlg, wt::kAcme), first);
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 1);
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
    QMap<QString, Stored> expected = fileBefore;
    QVERIFY(expected.contains(wt::kInitech));
    expected[wt::kInitech].robots.clear();
    QCOMPARE(stored(), expected);
    QTRY_VERIFY((wt::flushDeletes(), third.isNull() && robotSession.isNull()));

    // One click signs it in again, in the same place.
    QVERIFY(signIn(fresh));
    QCOMPARE(fresh->name, QStringLiteral("Initech"));
    QCOMPARE(wt::stripEntries(dlg).at(2), fresh->buttonWidget.data());
}

void TestWorkspaces::removeForgetsOnlyItsEntry()
{
    wt::storeEntries({{wt::kAcme, wt::kIdentity, wt::kPassword, {QStringLiteral("a1")}},
                      {wt::kGlobex, QStringLiteral("g@example.com"), QStringLiteral("globex-pass"),
                       {QStringLiteral("g1"), QStringLiteral("g2")}},
                      {wt::kInitech, QStringLiteral("i@example.com"), QStringLiteral("initech-pass"), {}}},
                     "other_key: kept\n");
    QMap<QString, Stored> expected = stored();
    QCOMPARE(expected.size(), 3);

    ConnectDialog dlg;
    const QList<QString> ids = dlg.workspaceIds();
    Workspace *first = dlg.workspaceById(ids.at(0));
    Workspace *third = dlg.workspaceById(ids.at(2));
    QPointer<Workspace> second = dlg.workspaceById(ids.at(1));
    ConsoleTestAccess::handleWSClicked(dlg, second->id);

    second->removeAction->trigger();
    QVERIFY(wt::pressButton(QStringLiteral("Yes")));

    expected.remove(wt::kGlobex);
    QCOMPARE(stored(), expected);
    QVERIFY(cvtest::readFile(credentialsFilePath()).contains("other_key: kept"));
    QCOMPARE(dlg.workspaceIds(), (QList<QString>{ids.at(0), ids.at(2)}));
    QCOMPARE(wt::stripEntries(dlg), (QList<QWidget *>{first->buttonWidget, third->buttonWidget}));
    // The first workspace is shown after a removal; the others keep their forms.
    QCOMPARE(dlg.currentWs(), first);
    QCOMPARE(wt::signInSession(first)->workspaceEdit->text(), wt::kAcme);
    QCOMPARE(first->robotIds, QList<QString>{QStringLiteral("a1")});
    QCOMPARE(wt::signInSession(third)->identityEdit->text(), QStringLiteral("i@example.com"));
    QCOMPARE(wt::signInSession(third)->passwordEdit->text(), QStringLiteral("initech-pass"));
    wt::flushDeletes();
    QVERIFY(second.isNull());

    // Removing a workspace that was never stored changes no entry.
    Workspace *added = ConsoleTestAccess::addConnect(dlg);
    wt::fill(wt::signInSession(added), QStringLiteral("never.stored"));
    added->removeAction->trigger();
    QVERIFY(wt::pressButton(QStringLiteral("Yes")));
    QCOMPARE(stored(), expected);
    QVERIFY(cvtest::readFile(credentialsFilePath()).contains("other_key: kept"));
}

void TestWorkspaces::removeNeverForgetsAnotherWorkspacesEntry()
{
    ConnectDialog dlg;
    Workspace *acme = dlg.currentWs();
    wt::fill(wt::signInSession(acme), wt::kAcme);
    QVERIFY(signIn(acme));
    QTRY_VERIFY(stored().contains(wt::kAcme));   // remembered by the runner
    const QMap<QString, Stored> before = stored();

    // A second workspace, "acme" typed and Return: completed, refused.
    Workspace *second = ConsoleTestAccess::addConnect(dlg);
    wt::fill(wt::signInSession(second), QStringLiteral("acme"));
    ConsoleTestAccess::completeWorkspace(dlg);
    QCOMPARE(wt::signInSession(second)->workspaceEdit->text(), wt::kAcme);
    QCOMPARE(wt::countDialogs(QStringLiteral("Already connected"), QStringLiteral("This workspace is already connected.")),
             1);
    wt::closeAllDialogs();

    // Return on the question is the safe answer.
    second->removeAction->trigger();
    QCOMPARE(wt::openDialogs().size(), 1);
    QTest::keyClick(wt::openDialogs().first(), Qt::Key_Return);
    QTRY_VERIFY(wt::openDialogs().isEmpty());
    QCOMPARE(dlg.workspaceIds().size(), 2);

    second->removeAction->trigger();
    QVERIFY(wt::pressButton(QStringLiteral("Yes")));
    QCOMPARE(dlg.workspaceIds().size(), 1);
    wt::flushDeletes();
    QCOMPARE(stored(), before);
    QVERIFY(wt::isSignedIn(acme));
}

void TestWorkspaces::removeForgetsOwnEntryNotTheTypedOne()
{
    wt::storeEntries({{wt::kAcme, wt::kIdentity, wt::kPassword, {}},
                      {wt::kGlobex, QStringLiteral("g@example.com"), QStringLiteral("globex-pass"), {}}});
    QMap<QString, Stored> expected = stored();
    ConnectDialog dlg;
    Workspace *restoredAcme = dlg.workspaceById(dlg.workspaceIds().at(0));
    // The field now names the other stored workspace; the entry this one stands for goes.
    wt::signInSession(restoredAcme)->workspaceEdit->setText(wt::kGlobex);
    restoredAcme->removeAction->trigger();
    QVERIFY(wt::pressButton(QStringLiteral("Yes")));
    expected.remove(wt::kAcme);
    QCOMPARE(stored(), expected);
}

void TestWorkspaces::removalForgetsOnlyAfterChildrenEnd()
{
    wt::storeEntries({{wt::kAcme, wt::kIdentity, wt::kPassword, {}}});
    // A runner that takes the password and keeps the sign-in waiting.
    wt::Script script(("out " + line("connecting", "Connecting") + line("waiting_input", "Password") + "\n"
                       "expect carrowvane\n"
                       "hang\n")
                          .toUtf8());
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    Session *s = wt::signInSession(ws);
    s->signInButton->click();
    QTRY_COMPARE(wt::childCount(), 1);

    ws->removeAction->trigger();
    QVERIFY(wt::pressButton(QStringLiteral("Yes")));
    // The runner may still write the entry until it has ended: it stays until then.
    QVERIFY(stored().contains(wt::kAcme));
    QTRY_COMPARE(wt::childCount(), 0);
    QTRY_VERIFY((wt::flushDeletes(), !stored().contains(wt::kAcme)));
}

void TestWorkspaces::removalDuringSignInStopsTheRunner()
{
    // A runner that takes the password and then keeps the sign-in waiting.
    wt::Script script(("out " + line("connecting", "Connecting") + line("waiting_input", "Password") + "\n"
                       "expect carrowvane\n"
                       "out " + line("", "Still signing in") + "\n"
                       "hang\n")
                          .toUtf8());
    ConnectDialog dlg;
    QPointer<Workspace> ws = dlg.currentWs();
    QPointer<Session> s = wt::signInSession(ws);
    wt::fill(s, wt::kAcme);
    s->signInButton->click();
    QVERIFY(wt::isSpinning(s));
    QPointer<ProcHandler> runner = s->runner;
    QSignalSpy logged(runner.data(), &ProcHandler::receivedLog);
    QTRY_COMPARE(logged.count(), 2);
    QCOMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 1);

    // "Remove" stays available while signing in.
    QVERIFY(ws->removeAction->isEnabled());
    ws->removeAction->trigger();
    QVERIFY(wt::pressButton(QStringLiteral("Yes")));

    QTRY_COMPARE(wt::childCount(), 0);
    QTRY_VERIFY((wt::flushDeletes(), ws.isNull() && s.isNull() && runner.isNull()));
    // The runner's end is nobody's business any more: no "sign-in ended" notice.
    QVERIFY(wt::openDialogs().isEmpty());
    QCOMPARE(dlg.workspaceIds().size(), 1);
    QVERIFY(dlg.currentWs());
}

void TestWorkspaces::reportsAfterRemovalReachNothing()
{
    // After the password, one write holds a log line, the sign-in and the robot list.
    const QString items = QStringLiteral(",\"items\":[{\"id\":\"r1\",\"name\":\"Alpha\"}]");
    wt::Script script(("out " + line("connecting", "Connecting") + line("waiting_input", "Password") + "\n"
                       "expect carrowvane\n"
                       "out " + line("", "remove now") + line("logged_in", "Signed in", ",\"workspace\":\"Late\"")
                       + line("waiting_selection", "Select", items) + line("", "after the list") + "\n"
                       "hang\n")
                          .toUtf8());
    ConnectDialog dlg;
    QPointer<Workspace> ws = dlg.currentWs();
    QPointer<Session> s = wt::signInSession(ws);
    wt::fill(s, wt::kAcme);
    s->signInButton->click();
    ProcHandler *runner = s->runner;
    QSignalSpy loggedIn(runner, &ProcHandler::loggedIn);
    QSignalSpy listed(runner, &ProcHandler::robotsListed);
    QSignalSpy logs(runner, &ProcHandler::receivedLog);

    // The workspace goes while its runner is in the middle of one read. What
    // the rest of that read did to the records is looked at right after the
    // robot list, while they still exist.
    bool removed = false;
    struct {
        bool done = false;
        QString name;
        bool signOutEnabled = true;
        bool agentStarted = true;
        int hosts = -1;
        int agents = -1;
    } seen;
    QMetaObject::Connection trigger;
    trigger = connect(runner, &ProcHandler::receivedLog, &dlg, [&](QString, QString, QString msg) {
        if (msg != QLatin1String("remove now"))
            return;
        QObject::disconnect(trigger);
        ConsoleTestAccess::removeWorkspace(dlg, ws, false);
        removed = true;
        connect(runner, &ProcHandler::robotsListed, &dlg, [&] {
            seen.done = true;
            seen.name = ws->name;
            seen.signOutEnabled = ws->signOutAction->isEnabled();
            seen.agentStarted = ws->agentStarted;
            seen.hosts = ConsoleTestAccess::hostCount(dlg);
            seen.agents = int(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size());
        });
    });
    QTRY_VERIFY(removed);
    QTRY_VERIFY(seen.done);

    // The handler went on with the same read, and none of it reached the records.
    QCOMPARE(loggedIn.count(), 1);
    QCOMPARE(listed.count(), 1);
    QCOMPARE(logs.count(), 3);
    QCOMPARE(seen.name, QStringLiteral("Workspace"));
    QVERIFY(!seen.signOutEnabled);
    QVERIFY(!seen.agentStarted);
    QCOMPARE(seen.hosts, 0);
    QCOMPARE(seen.agents, 0);

    // Nothing survives, and nothing more arrives (the sanitizer build watches).
    QTRY_COMPARE(wt::childCount(), 0);
    QTRY_VERIFY((wt::flushDeletes(), ws.isNull() && s.isNull()));
    QVERIFY(dlg.workspaceIds().isEmpty());
    QVERIFY(wt::openDialogs().isEmpty());
}

void TestWorkspaces::signInAndOutHundredTimesStaysFlat()
{
    ConnectDialog dlg;
    wt::fill(wt::signInSession(dlg.currentWs()), wt::kAcme);
    int baseline = -1;
    for (int round = 1; round <= 100; ++round) {
        Workspace *ws = dlg.currentWs();
        QVERIFY2(signIn(ws), qPrintable(QStringLiteral("round %1").arg(round)));
        QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
        ws->signOutAction->trigger();
        QTRY_COMPARE(wt::childCount(), 0);
        wt::flushDeletes();
        QTRY_VERIFY((wt::flushDeletes(), dlg.findChildren<ProcHandler *>().size() == 0));
        const int count = wt::objectCount(dlg);
        if (round == 2)
            baseline = count;
        else if (round > 2)
            QCOMPARE(count, baseline);
    }
    QCOMPARE(dlg.workspaceIds().size(), 1);
    QVERIFY(baseline > 0);
}

// Nothing may lose the stored workspaces on a full disk: the file stays as it
// was, and one notice says which file and why, however many changes fail.
void TestWorkspaces::removeOnFullDiskKeepsFileAndTellsOnce()
{
    cvtest::FullDisk disk(QFileInfo(credentialsFilePath()).absolutePath());
    wt::storeEntries({{wt::kAcme, wt::kIdentity, wt::kPassword, {QStringLiteral("a1")}},
                      {wt::kGlobex, QStringLiteral("g@example.com"), QStringLiteral("globex-pass"), {}}});
    const QByteArray content = cvtest::readFile(credentialsFilePath());
    ConnectDialog dlg;
    QCOMPARE(dlg.workspaceIds().size(), 2);
    QVERIFY(disk.fill());

    const QString title = QStringLiteral("Not Saved");
    const QString text = QStringLiteral("Could not save the change to %1: %2. The file was left as it was.")
                             .arg(credentialsFilePath(), disk.reason());
    const QList<QString> ids = dlg.workspaceIds();
    for (const QString &id : ids) {
        dlg.workspaceById(id)->removeAction->trigger();
        QVERIFY(wt::pressButton(QStringLiteral("Yes")));
        QTRY_COMPARE(wt::countDialogs(title, text), 1);
        QCOMPARE(wt::openDialogs().size(), 1);
    }
    disk.free();
    QCOMPARE(cvtest::readFile(credentialsFilePath()), content);
    QVERIFY(wt::pressButton(QStringLiteral("OK")));
    QTRY_VERIFY(wt::openDialogs().isEmpty());
    QVERIFY(!dlg.isDialogOpen());
}

QTEST_MAIN(TestWorkspaces)
#include "tst_console_workspaces.moc"

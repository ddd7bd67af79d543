// Start-up of the console: the form it builds, the stored workspaces it
// restores, and the sign-ins it starts with "--auto-start".

#include <QSignalSpy>
#include <QtTest>

#include "globals.h"
#include "qgrip.h"
#include "titlebar.h"
#include "workspacefixture.h"

#include <QCheckBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScrollArea>

class TestRestore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void restoresStoredWorkspaces_data();
    void restoresStoredWorkspaces();
    void skipsEntriesWithoutPassword();
    void autoStartSignsEveryWorkspaceIn();
    void autoStartSkipsEmptyPassword();
    void autoStartKeepsStoredSpelling();
    void windowAndStripAsBuilt();
    void newWorkspaceRecords();
    void newPanelIsHiddenAndDefaulted();
    void pagesBuiltWhenFirstAskedFor();
    void hidingTellsTheTray();
    void recordsTravelThroughQueuedSignals();
};

namespace {

// Stands in for the tray: the console only connects its hide signal to it.
class FakeTray : public QWidget
{
    Q_OBJECT
public:
    int minimized = 0;
public slots:
    void minimizedToTray() { ++minimized; }
};

// Carries the console's records through queued connections.
class Relay : public QObject
{
    Q_OBJECT
signals:
    void workspace(Workspace *ws);
    void session(Session *s);
    void robot(RobotInfo *r);
    void robots(QList<RobotInfo *> list);
};

} // namespace

void TestRestore::init()
{
    wt::demoStandIns();
    wt::resetHome();
    ConsoleTestAccess::setArguments(std::nullopt);
}

void TestRestore::cleanup()
{
    ConsoleTestAccess::setArguments(std::nullopt);
    wt::closeAllDialogs();
}

void TestRestore::restoresStoredWorkspaces_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("starts");

    const QString program = QStringLiteral("carrowvane-tray");
    QTest::newRow("no arguments") << QStringList{program} << false;
    QTest::newRow("--auto-start first") << QStringList{program, QStringLiteral("--auto-start")} << true;
    QTest::newRow("--auto-start second")
        << QStringList{program, QStringLiteral("--verbose"), QStringLiteral("--auto-start")} << false;
    QTest::newRow("other first") << QStringList{program, QStringLiteral("--auto-startx")} << false;
    QTest::newRow("program path only counts as itself") << QStringList{QStringLiteral("--auto-start")} << false;
}

void TestRestore::restoresStoredWorkspaces()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, starts);

    wt::storeEntries({{wt::kGlobex, wt::kIdentity, wt::kPassword, {QStringLiteral("r-9"), QStringLiteral("r-3")}},
                      {wt::kAcme, QStringLiteral("other@example.com"), QStringLiteral("p\u00e4ss: w#rd"), {}}});
    ConsoleTestAccess::setArguments(arguments);
    ConnectDialog dlg;

    QCOMPARE(dlg.workspaceIds().size(), 2);
    Workspace *first = dlg.workspaceById(dlg.workspaceIds().at(0));
    Workspace *second = dlg.workspaceById(dlg.workspaceIds().at(1));
    QVERIFY(first && second);
    // File order, in the sidebar too.
    QCOMPARE(wt::stripEntries(dlg), (QList<QWidget *>{first->buttonWidget, second->buttonWidget}));

    Session *a = wt::signInSession(first);
    Session *b = wt::signInSession(second);
    QCOMPARE(a->workspaceEdit->text(), wt::kGlobex);
    QCOMPARE(a->identityEdit->text(), wt::kIdentity);
    QCOMPARE(a->passwordEdit->text(), wt::kPassword);
    QCOMPARE(first->robotIds, (QList<QString>{QStringLiteral("r-9"), QStringLiteral("r-3")}));
    QCOMPARE(b->workspaceEdit->text(), wt::kAcme);
    QCOMPARE(b->identityEdit->text(), QStringLiteral("other@example.com"));
    QCOMPARE(b->passwordEdit->text(), QStringLiteral("p\u00e4ss: w#rd"));
    QVERIFY(second->robotIds.isEmpty());
    QCOMPARE(dlg.currentWs(), second);

    for (Session *s : {a, b}) {
        QCOMPARE(bool(s->runner), starts);
        QCOMPARE(wt::isSpinning(s), starts);
        QCOMPARE(s->workspace->credentials != nullptr, starts);
        if (starts) {
            QVERIFY(s->runner->process()->state() != QProcess::NotRunning);
            QCOMPARE(s->runner->process()->arguments().mid(0, 7),
                     (QStringList{"connect", "-i", s->identityEdit->text(), "-w", s->workspaceEdit->text(),
                                  "--stdin", "--remember"}));
        } else {
            QVERIFY(wt::isIdle(s));
        }
    }
    QCOMPARE(wt::childCount(), starts ? 2 : 0);
}

void TestRestore::skipsEntriesWithoutPassword()
{
    // Only entry has no password: one empty workspace.
    wt::storeEntries({{wt::kAcme, wt::kIdentity, std::nullopt, {}}});
    {
        ConnectDialog dlg;
        QCOMPARE(dlg.workspaceIds().size(), 1);
        Session *s = wt::signInSession(dlg.currentWs());
        QVERIFY(s->workspaceEdit->text().isEmpty());
        QVERIFY(s->identityEdit->text().isEmpty());
        QVERIFY(s->passwordEdit->text().isEmpty());
        QVERIFY(!s->signInButton->isEnabled());
    }
    // Beside a complete one: only the complete one.
    wt::storeEntries({{wt::kAcme, wt::kIdentity, std::nullopt, {}},
                      {wt::kGlobex, wt::kIdentity, wt::kPassword, {}}});
    {
        ConnectDialog dlg;
        QCOMPARE(dlg.workspaceIds().size(), 1);
        Session *s = wt::signInSession(dlg.currentWs());
        QCOMPARE(s->workspaceEdit->text(), wt::kGlobex);
        QVERIFY(wt::isIdle(s));
    }
    // A legacy file that names no workspace restores none, not a nameless one.
    wt::resetHome();
    cvtest::writeFile(legacyCredentialsFilePath(), "workspace = W\n");
    {
        ConnectDialog dlg;
        QCOMPARE(dlg.workspaceIds().size(), 1);
        QVERIFY(dlg.currentWs()->robotIds.isEmpty());
        QVERIFY(dlg.currentWs()->storedName.isEmpty());
    }
    QCOMPARE(cvtest::readFile(legacyCredentialsFilePath()), QByteArray("workspace = W\n"));
    QVERIFY(!QFileInfo::exists(credentialsFilePath()));
    // Nothing stored at all, or a file that is not YAML: one empty workspace.
    for (const QByteArray &content : {QByteArray(), QByteArray("credentials: [unclosed\n  - {")}) {
        wt::resetHome();
        if (!content.isEmpty())
            cvtest::writeFile(credentialsFilePath(), content);
        ConnectDialog dlg;
        QCOMPARE(dlg.workspaceIds().size(), 1);
        QVERIFY(wt::signInSession(dlg.currentWs())->workspaceEdit->text().isEmpty());
    }
}

void TestRestore::autoStartSignsEveryWorkspaceIn()
{
    wt::storeEntries({{wt::kAcme, wt::kIdentity, wt::kPassword, {}},
                      {wt::kGlobex, wt::kIdentity, wt::kPassword, {}}});
    ConsoleTestAccess::setArguments(QStringList{QStringLiteral("tray"), QStringLiteral("--auto-start")});
    ConnectDialog dlg;
    Workspace *first = dlg.workspaceById(dlg.workspaceIds().at(0));
    Workspace *second = dlg.workspaceById(dlg.workspaceIds().at(1));
    QVERIFY(wt::waitSignedIn(first));
    QVERIFY(wt::waitSignedIn(second));
    QCOMPARE(first->name, QStringLiteral("Acme"));
    QCOMPARE(second->name, QStringLiteral("Globex"));
    QCOMPARE(dlg.currentWs(), second);
    QCOMPARE(ConsoleTestAccess::byHost(dlg, wt::kAcme), first);
    QCOMPARE(ConsoleTestAccess::byHost(dlg, wt::kGlobex), second);
    QCOMPARE(ConsoleTestAccess::ui(dlg)->btn_workspace_name->text(), QStringLiteral("Globex"));
    // One agent per workspace keeps running; the sign-in runners are done.
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 2);
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
}

void TestRestore::autoStartSkipsEmptyPassword()
{
    wt::storeEntries({{wt::kGlobex, wt::kIdentity, wt::kPassword, {}}});
    // An entry whose password is there but empty, first in the file.
    QByteArray yaml = cvtest::readFile(credentialsFilePath());
    yaml.replace("credentials:\n", "credentials:\n  " + wt::kAcme.toUtf8() + ":\n    identity: " + wt::kIdentity.toUtf8()
                                       + "\n    password: \"\"\n    robots: []\n");
    QVERIFY(cvtest::writeFile(credentialsFilePath(), yaml));
    ConsoleTestAccess::setArguments(QStringList{QStringLiteral("tray"), QStringLiteral("--auto-start")});
    ConnectDialog dlg;
    QCOMPARE(dlg.workspaceIds().size(), 2);
    Workspace *noPassword = dlg.workspaceById(dlg.workspaceIds().at(0));
    Workspace *complete = dlg.workspaceById(dlg.workspaceIds().at(1));
    QCOMPARE(wt::signInSession(noPassword)->workspaceEdit->text(), wt::kAcme);
    QVERIFY(wt::signInSession(noPassword)->passwordEdit->text().isEmpty());
    QVERIFY(wt::waitSignedIn(complete));
    // Never started: the form waits for the user, nothing spins.
    QVERIFY(!wt::signInSession(noPassword)->runner);
    QVERIFY(!wt::isSpinning(wt::signInSession(noPassword)));
    QVERIFY(!wt::isSignedIn(noPassword));
}

void TestRestore::autoStartKeepsStoredSpelling()
{
    // A stored entry keeps its letter case: signing it in adds no second entry.
    const QString stored = QStringLiteral("ACME.carrowvane.cloud");
    wt::storeEntries({{stored, wt::kIdentity, wt::kPassword, {}}});
    ConsoleTestAccess::setArguments(QStringList{QStringLiteral("tray"), QStringLiteral("--auto-start")});
    ConnectDialog dlg;
    QVERIFY(wt::waitSignedIn(dlg.currentWs()));
    QList<QString> names;
    for (const StoredWorkspace &w : readStoredWorkspaces())
        names << w.name;
    QCOMPARE(names, QList<QString>{stored});
    QCOMPARE(ConsoleTestAccess::byHost(dlg, wt::kAcme), dlg.currentWs());
}

void TestRestore::windowAndStripAsBuilt()
{
    ConnectDialog dlg;
    Ui::ConnectDialog *ui = ConsoleTestAccess::ui(dlg);
    QVERIFY(dlg.isVisible());
    QCOMPARE(dlg.windowTitle(), QStringLiteral("Carrowvane Connect"));
    QVERIFY(dlg.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(dlg.testAttribute(Qt::WA_TranslucentBackground));
    QCOMPARE(ui->gridLayout->spacing(), 0);
    QVERIFY(qobject_cast<Titlebar *>(ui->v_layout->itemAt(0)->widget()));
    QCOMPARE(ui->top_h_layout->count() + ui->bottom_h_layout->count() + ui->left_v_layout->count()
                 + ui->right_v_layout->count(),
             8);
    QCOMPARE(dlg.findChildren<QGrip *>().size(), 8);
    QCOMPARE(ui->versionText->text(), appVersion);
    QCOMPARE(ui->versionText->styleSheet(), QStringLiteral("color: #777; padding: 0; margin: 0;"));
    QVERIFY(ui->tabBarWidget->isHidden());
    QCOMPARE(ui->tabBarWidget->styleSheet(), QStringLiteral("background-color: #32353b;"));
    QCOMPARE(ui->scrollArea->styleSheet(), QStringLiteral("QScrollArea{border: 0; background-color: #202225;}"));
    // No placeholders: the page and tree on display are the first workspace's.
    QVERIFY(!dlg.findChild<QWidget *>(QStringLiteral("ws_widget")));
    QVERIFY(!dlg.findChild<QWidget *>(QStringLiteral("treeView")));
    QCOMPARE(dlg.findChildren<QTreeView *>().size(), 1);
    QCOMPARE(ConsoleTestAccess::shownTree(dlg), dlg.findChildren<QTreeView *>().constFirst());
    QCOMPARE(ConsoleTestAccess::shownPage(dlg), wt::signInSession(dlg.currentWs())->signInPage.data());

    // "Add Workspace" stays first and the version label last, however many there are.
    auto *add = qobject_cast<QButton *>(ui->scroll_v_layout->itemAt(0)->widget());
    QVERIFY(add);
    QCOMPARE(add->toolTip(), QStringLiteral("Add Workspace"));
    for (int i = 0; i < 3; ++i)
        emit add->onClicked();
    QCOMPARE(dlg.workspaceIds().size(), 4);
    QVBoxLayout *strip = ui->scroll_v_layout;
    QCOMPARE(strip->itemAt(0)->widget(), add);
    QCOMPARE(strip->itemAt(strip->count() - 1)->widget(), ui->versionText);
    QVERIFY(strip->itemAt(strip->count() - 2)->spacerItem());
    QList<QWidget *> expected;
    for (const QString &id : dlg.workspaceIds())
        expected << dlg.workspaceById(id)->buttonWidget;
    QCOMPARE(wt::stripEntries(dlg), expected);
    // Only the entry on display shows its selection bar.
    Workspace *current = dlg.currentWs();
    QCOMPARE(current->id, dlg.workspaceIds().last());
    for (const QString &id : dlg.workspaceIds()) {
        Workspace *ws = dlg.workspaceById(id);
        QCOMPARE(!ws->buttonLayout->itemAt(0)->widget()->isHidden(), ws == current);
        QCOMPARE(!ws->tree->isHidden(), ws == current);
    }
    // Selecting another one swaps bar, tree and page.
    Workspace *first = dlg.workspaceById(dlg.workspaceIds().first());
    qobject_cast<QPushButton *>(first->buttonLayout->itemAt(1)->widget())->click();
    QCOMPARE(dlg.currentWs(), first);
    QVERIFY(current->buttonLayout->itemAt(0)->widget()->isHidden());
    QVERIFY(current->tree->isHidden());
    QVERIFY(!first->tree->isHidden());
    QCOMPARE(ConsoleTestAccess::shownTree(dlg), static_cast<QTreeView *>(first->tree.data()));
    QCOMPARE(ConsoleTestAccess::shownPage(dlg), wt::signInSession(first)->signInPage.data());
    QVERIFY(wt::signInSession(current)->signInPage->isHidden());
}

void TestRestore::newWorkspaceRecords()
{
    ConnectDialog dlg;
    Workspace *a = dlg.currentWs();
    Workspace *b = ConsoleTestAccess::addConnect(dlg);
    static const QRegularExpression uuid(QStringLiteral(
        "^\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$"));
    for (Workspace *ws : {a, b}) {
        QCOMPARE(ws->name, QStringLiteral("Workspace"));
        QCOMPARE(ws->id.size(), 38);
        QVERIFY2(uuid.match(ws->id).hasMatch(), qPrintable(ws->id));
        QCOMPARE(ws->sessions.keys(), QList<QString>{QString()});
        QVERIFY(!ws->credentials);
        QVERIFY(!ws->signOutAction->isEnabled());
        QVERIFY(ws->removeAction->isEnabled());
        QCOMPARE(ws->menu->actions(), (QList<QAction *>{ws->signOutAction, ws->removeAction}));
        QCOMPARE(ws->signOutAction->text(), QStringLiteral("Sign Out"));
        QCOMPARE(ws->removeAction->text(), QStringLiteral("Remove"));
        auto *button = qobject_cast<QButton *>(ws->buttonLayout->itemAt(1)->widget());
        QVERIFY(button);
        QCOMPARE(button->text(), QStringLiteral("WS"));
        QCOMPARE(button->contextMenuPolicy(), Qt::CustomContextMenu);
        QVERIFY(ws->badge->isHidden());
        QCOMPARE(ws->badge->parentWidget(), ws->buttonWidget.data());
        QCOMPARE(ws->badge->pos(), QPoint(44, 24));
        // The tree: disabled "ROBOTS" header and the disabled "Connect" placeholder.
        QTreeWidgetItem *header = ws->tree->topLevelItem(0);
        QVERIFY(header);
        QCOMPARE(QModelIndex(ws->headerIndex), ws->tree->model()->index(0, 0));
        QVERIFY(!ws->tree->rowAt(header)->isEnabled());
        QCOMPARE(header->childCount(), 1);
        QVERIFY(header->child(0)->isSelected());
        QVERIFY(!ws->tree->rowAt(header->child(0))->isEnabled());
        QCOMPARE(QModelIndex(wt::signInSession(ws)->robotIndex), ws->tree->model()->index(0, 0, ws->headerIndex));
    }
    QVERIFY(a->id != b->id);
    // Looking up a robot without a session yields nothing and adds nothing.
    QVERIFY(!b->session(QStringLiteral("no-such-robot")));
    QCOMPARE(b->sessions.size(), 1);
}

void TestRestore::newPanelIsHiddenAndDefaulted()
{
    ConnectDialog dlg;
    Session *s = wt::signInSession(dlg.currentWs());
    QCOMPARE(s->workspace, dlg.currentWs());
    QVERIFY(s->robot && s->robot->id.isEmpty() && s->robot->name.isEmpty());
    QVERIFY(s->sendCrashDump);
    QVERIFY(!s->doNotAttach);
    QVERIFY(!s->connected);
    QVERIFY(!s->runner && !s->agent);
    for (QWidget *page : {s->logPage.data(), s->noRobotsPage.data(), s->offlinePage.data()})
        QVERIFY(page && page->isHidden());
    QCOMPARE(s->currentPage.data(), s->signInPage.data());
    QCOMPARE(s->signInPage->property("class").toString(), QStringLiteral("connect_widget"));

    // The option boxes show the session's flags and write them back.
    const auto boxes = s->offlinePage->findChildren<QCheckBox *>();
    QCOMPARE(boxes.size(), 2);
    QCOMPARE(boxes.at(0)->text(), QStringLiteral("Send crash dump report"));
    QVERIFY(boxes.at(0)->isChecked());
    QCOMPARE(boxes.at(1)->text(), QStringLiteral("Do not attach to designer"));
    QVERIFY(!boxes.at(1)->isChecked());
    boxes.at(0)->click();
    boxes.at(1)->click();
    QVERIFY(!s->sendCrashDump);
    QVERIFY(s->doNotAttach);

    // The sign-in fields.
    QCOMPARE(s->workspaceEdit->placeholderText(), QStringLiteral("Enter your workspace"));
    QCOMPARE(s->identityEdit->placeholderText(), QStringLiteral("Enter your email"));
    QCOMPARE(s->passwordEdit->placeholderText(), QStringLiteral("Enter your password"));
    QCOMPARE(s->passwordEdit->echoMode(), QLineEdit::Password);
    QCOMPARE(s->workspaceEdit->toolTip(), QStringLiteral("your_workspace.carrowvane.cloud"));
    for (QLineEdit *field : {s->workspaceEdit.data(), s->identityEdit.data(), s->passwordEdit.data()}) {
        field->setText(QString(200, QLatin1Char('a')));
        QCOMPARE(field->text().size(), 128);
    }
    QCOMPARE(s->signInButton->text(), QStringLiteral("Sign In"));
    QVERIFY(s->signInButton->movie());

    // The log view and its toolbar: no robot, so no name.
    QVERIFY(s->logView->isReadOnly());
    QCOMPARE(s->logView->maximumBlockCount(), 8192);
    auto *name = s->logPage->findChild<QLabel *>(QStringLiteral("robot_name"));
    QVERIFY(name);
    QVERIFY(name->text().isEmpty());
    auto *search = s->logPage->findChild<QLineEdit *>(QStringLiteral("search_field"));
    QVERIFY(search);
    QCOMPARE(search->placeholderText(), QStringLiteral("Search"));
    QStringList tips;
    for (QButton *b : s->logPage->findChildren<QButton *>())
        tips << b->toolTip();
    tips.sort();
    QCOMPARE(tips, (QStringList{"Case sensitive", "Clear Logs", "Word match"}));
}

// A stored workspace shows only its sign-in page until it signs in: its log,
// "no robots" and offline pages are built when first shown or written to,
// once, and never for a session that is closing.
void TestRestore::pagesBuiltWhenFirstAskedFor()
{
    wt::storeEntries({{wt::kAcme, wt::kIdentity, wt::kPassword, {QStringLiteral("r-1")}},
                      {wt::kGlobex, wt::kIdentity, wt::kPassword, {}},
                      {wt::kInitech, wt::kIdentity, wt::kPassword, {}}});
    ConnectDialog dlg;
    QCOMPARE(dlg.workspaceIds().size(), 3);
    const auto labelsSaying = [&dlg](const QString &text) {
        int n = 0;
        for (QLabel *label : dlg.findChildren<QLabel *>())
            n += label->text() == text;
        return n;
    };
    const QString noRobots = QStringLiteral("There are no robots connected.");
    QCOMPARE(dlg.findChildren<QLineEdit *>().size(), 3 * 3);   // the sign-in fields, nothing else
    QCOMPARE(dlg.findChildren<QPlainTextEdit *>().size(), 0);
    QCOMPARE(dlg.findChildren<QCheckBox *>().size(), 0);
    QCOMPARE(labelsSaying(noRobots), 0);

    Session *a = wt::signInSession(dlg.workspaceById(dlg.workspaceIds().at(0)));
    Session *b = wt::signInSession(dlg.workspaceById(dlg.workspaceIds().at(1)));
    QWidget *log = a->logPage;
    QVERIFY(log);
    QCOMPARE(log->window(), &dlg);
    QVERIFY(log->isHidden());
    QCOMPARE(a->logView->parentWidget(), log);
    QCOMPARE(a->logPage.data(), log);   // once
    QCOMPARE(dlg.findChildren<QPlainTextEdit *>().size(), 1);
    QVERIFY(a->noRobotsPage && a->noRobotsPage->isHidden());
    QCOMPARE(labelsSaying(noRobots), 1);
    QCOMPARE(dlg.findChildren<QCheckBox *>().size(), 0);

    // A closing session builds nothing more.
    b->closePages();
    QVERIFY(!b->offlinePage);
    QVERIFY(!b->logView);
    wt::flushDeletes();
    QCOMPARE(dlg.findChildren<QCheckBox *>().size(), 0);
    QCOMPARE(dlg.findChildren<QPlainTextEdit *>().size(), 1);
    QCOMPARE(dlg.findChildren<QLineEdit *>().size(), 2 * 3 + 1);   // b's sign-in page is gone; a's search field
}

void TestRestore::hidingTellsTheTray()
{
    FakeTray tray;
    ConnectDialog dlg(&tray);
    QVERIFY(dlg.isVisible());
    QVERIFY(!dlg.parent()); // a top-level window of its own
    QSignalSpy hidden(&dlg, &ConnectDialog::minimizeToTray);
    // The caption's close button hides to the tray.
    auto *titlebar = qobject_cast<Titlebar *>(ConsoleTestAccess::ui(dlg)->v_layout->itemAt(0)->widget());
    QVERIFY(titlebar);
    titlebar->closeButton()->click();
    QCOMPARE(hidden.count(), 1);
    QCOMPARE(tray.minimized, 1);
    QVERIFY(!dlg.isVisible());
    // Shown again, everything is as it was.
    dlg.show();
    QCOMPARE(dlg.workspaceIds().size(), 1);
    dlg.doHide();
    QCOMPARE(tray.minimized, 2);
    QVERIFY(!dlg.isVisible());
}

void TestRestore::recordsTravelThroughQueuedSignals()
{
    ConnectDialog dlg;
    for (const char *name : {"Workspace*", "Session*", "RobotInfo*", "QList<RobotInfo*>"})
        QVERIFY2(QMetaType::fromName(name).isValid(), name);

    Relay relay;
    Workspace *got = nullptr;
    Session *gotSession = nullptr;
    QList<RobotInfo *> gotList;
    connect(&relay, &Relay::workspace, this, [&](Workspace *ws) { got = ws; }, Qt::QueuedConnection);
    connect(&relay, &Relay::session, this, [&](Session *s) { gotSession = s; }, Qt::QueuedConnection);
    connect(&relay, &Relay::robots, this, [&](QList<RobotInfo *> l) { gotList = l; }, Qt::QueuedConnection);
    RobotInfo r{QStringLiteral("id"), QStringLiteral("name")};
    emit relay.workspace(dlg.currentWs());
    emit relay.session(wt::signInSession(dlg.currentWs()));
    emit relay.robots({&r});
    QTRY_COMPARE(got, dlg.currentWs());
    QTRY_COMPARE(gotSession, wt::signInSession(dlg.currentWs()));
    QTRY_COMPARE(gotList, QList<RobotInfo *>{&r});

    // The workspace button's right-click opens its menu.
    auto *button = qobject_cast<QButton *>(dlg.currentWs()->buttonLayout->itemAt(1)->widget());
    emit button->customContextMenuRequested(QPoint(4, 4));
    QTRY_VERIFY(dlg.currentWs()->menu->isVisible());
    dlg.currentWs()->menu->close();
}

QTEST_MAIN(TestRestore)
#include "tst_console_restore.moc"

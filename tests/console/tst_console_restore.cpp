// Start-up of the console: the window it builds, the stored workspaces it
// shows, the sign-ins it starts with "--auto-start", and the pages it builds
// only when first shown. (Which stored entries make a workspace, and which
// sign in at once, is tested on the model: tst_consolemodel.)

#include <QSignalSpy>
#include <QtTest>

#include "consolefixture.h"
#include "widgets/grip.h"
#include "widgets/titlebar.h"
#include "version.h"

#include <QCheckBox>
#include "console/logview.h"

namespace {

// The command line of a child process, as the system sees it.
QStringList commandLine(qint64 pid)
{
    const QByteArray raw = cvtest::readFile(QStringLiteral("/proc/%1/cmdline").arg(pid));
    QStringList out;
    for (const QByteArray &part : raw.split('\0'))
        out << QString::fromUtf8(part);
    if (!out.isEmpty() && out.constLast().isEmpty())
        out.removeLast();
    return out;
}

QStringList letters(ct::Console &c)
{
    QStringList out;
    for (WorkspaceButton *b : ct::stripButtons(c))
        out << b->letters();
    return out;
}

} // namespace

class TestRestore : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void restoresStoredWorkspaces_data();
    void restoresStoredWorkspaces();
    void autoStartSignsEveryWorkspaceIn();
    void emptyStartShowsAnEmptyForm();
    void windowAndStripAsBuilt();
    void newWorkspaceIsUnnamedWithItsMenu();
    void pageDefaults();
    void pagesBuiltWhenFirstAskedFor();
    void hidingTellsTheTray();
};

void TestRestore::init()
{
    ct::demoStandIns();
    ct::resetHome();
}

void TestRestore::cleanup()
{
    ct::closeAllDialogs();
}

void TestRestore::restoresStoredWorkspaces_data()
{
    QTest::addColumn<bool>("autoStart");
    QTest::newRow("plain start") << false;
    QTest::newRow("--auto-start") << true;
}

void TestRestore::restoresStoredWorkspaces()
{
    QFETCH(bool, autoStart);
    const QString otherPassword = QStringLiteral("p\u00e4ss: w#rd");
    ct::storeEntries({{ct::kGlobex, ct::kIdentity, ct::kPassword, {QStringLiteral("r-9"), QStringLiteral("r-3")}},
                      {ct::kAcme, QStringLiteral("other@example.com"), otherPassword, {}}});
    ct::Console c(autoStart);

    QCOMPARE(c.model.workspaces().size(), 2);
    WorkspaceSession *first = c.model.workspaces().at(0);
    WorkspaceSession *second = c.model.workspaces().at(1);
    // File order, in the strip too; the last one is on display.
    QCOMPARE(ct::stripButtons(c), (QList<WorkspaceButton *>{c.window.strip()->buttonOf(first),
                                                             c.window.strip()->buttonOf(second)}));
    QCOMPARE(c.current(), second);
    QVERIFY(c.window.strip()->buttonOf(second)->isSelected());
    QVERIFY(!c.window.strip()->buttonOf(first)->isSelected());
    QCOMPARE(first->rememberedRobots(), (QList<QString>{QStringLiteral("r-9"), QStringLiteral("r-3")}));
    QVERIFY(second->rememberedRobots().isEmpty());

    // Each form shows its stored entry (a single form, bound to what is on display).
    const QList<std::pair<WorkspaceSession *, SignInData>> forms{
        {second, {ct::kAcme, QStringLiteral("other@example.com"), otherPassword}},
        {first, {ct::kGlobex, ct::kIdentity, ct::kPassword}}};
    for (const auto &[ws, data] : forms) {
        c.model.setCurrent(ws);
        SignInPage *page = c.signInPage();
        QVERIFY(page && c.shownPage() == page);
        QCOMPARE(page->workspaceField()->text(), data.workspace);
        QCOMPARE(page->identityField()->text(), data.identity);
        QCOMPARE(page->passwordField()->text(), data.password);
        QCOMPARE(ct::isSpinning(page), autoStart);
        QCOMPARE(ct::isIdle(page), !autoStart);
        QCOMPARE(ws->state(), autoStart ? WorkspaceSession::State::SigningIn : WorkspaceSession::State::SignedOut);
    }

    QTRY_COMPARE(ct::childCount(), autoStart ? 2 : 0);
    if (autoStart) {
        const QList<qint64> runners = cvtest::childProcesses(QStringLiteral("carrowvane-runner"));
        // Each runner signs its own entry in, the password on its standard input only.
        QList<QStringList> got;
        for (qint64 pid : runners) {
            const QStringList args = commandLine(pid);
            QVERIFY(!args.contains(otherPassword) && !args.contains(ct::kPassword));
            got << args.mid(1, 7);
        }
        const QList<QStringList> expected{
            {"connect", "-i", ct::kIdentity, "-w", ct::kGlobex, "--stdin", "--remember"},
            {"connect", "-i", QStringLiteral("other@example.com"), "-w", ct::kAcme, "--stdin", "--remember"}};
        for (const QStringList &args : expected)
            QVERIFY2(got.contains(args), qPrintable(args.join(' ')));
    }
}

void TestRestore::autoStartSignsEveryWorkspaceIn()
{
    ct::storeEntries({{ct::kAcme, ct::kIdentity, ct::kPassword, {}}, {ct::kGlobex, ct::kIdentity, ct::kPassword, {}}});
    ct::Console c(true);
    WorkspaceSession *first = c.model.workspaces().at(0);
    WorkspaceSession *second = c.model.workspaces().at(1);
    const QPointer<WorkspaceSession> a(first);
    const QPointer<WorkspaceSession> b(second);
    QVERIFY(QTest::qWaitFor([&] { return a && b && a->isSignedIn() && b->isSignedIn(); }, 30000));
    QCOMPARE(first->name(), QStringLiteral("Acme"));
    QCOMPARE(second->name(), QStringLiteral("Globex"));
    QCOMPARE(c.current(), second);
    QCOMPARE(c.window.form()->btn_workspace_name->text(), QStringLiteral("Globex"));
    QCOMPARE(letters(c), (QStringList{"AC", "GL"}));
    // The one on display shows its robots; the other's tree waits until it is shown.
    QCOMPARE(c.shownKind(), PageArea::Page::NoRobots);
    QVERIFY(c.window.shownTree() && c.window.shownTree()->workspace() == second);
    QVERIFY(!c.window.treeOf(first));
    // One agent per workspace keeps running; the sign-in runners are done.
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 2);
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
}

void TestRestore::emptyStartShowsAnEmptyForm()
{
    // Nothing stored: one empty workspace, its form waiting for the user.
    ct::Console c(true);
    QCOMPARE(c.model.workspaces().size(), 1);
    SignInPage *page = c.signInPage();
    QVERIFY(page && c.shownPage() == page);
    for (QLineEdit *field : {page->workspaceField(), page->identityField(), page->passwordField()})
        QVERIFY(field->text().isEmpty());
    QVERIFY(!page->signInButton()->isEnabled());
    QCOMPARE(page->signInButton()->text(), QStringLiteral("Sign In"));
    QCOMPARE(ct::childCount(), 0);
    QVERIFY(!QFileInfo::exists(credentialsFilePath()));
}

void TestRestore::windowAndStripAsBuilt()
{
    ct::Console c;
    ConnectDialog &w = c.window;
    Ui::ConnectDialog *ui = w.form();
    QVERIFY(w.isVisible());
    QCOMPARE(w.windowTitle(), QStringLiteral("Carrowvane Connect"));
    QVERIFY(w.windowFlags().testFlag(Qt::FramelessWindowHint));
    QVERIFY(w.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(qobject_cast<Titlebar *>(ui->v_layout->itemAt(0)->widget()));
    QCOMPARE(ui->top_h_layout->count() + ui->bottom_h_layout->count() + ui->left_v_layout->count()
                 + ui->right_v_layout->count(),
             8);
    QCOMPARE(w.findChildren<Grip *>().size(), 8);
    QCOMPARE(ui->versionText->text(), QStringLiteral(CV_VERSION_TEXT));
    // Before any sign-in: no robots column, no tree, the form.
    QVERIFY(ui->tabBarWidget->isHidden());
    QVERIFY(w.findChildren<RobotTree *>().isEmpty());
    QCOMPARE(c.shownKind(), PageArea::Page::SignIn);

    // "Add Workspace" stays first and the version label last, however many there are.
    QAbstractButton *add = w.strip()->addButton();
    QCOMPARE(add->toolTip(), QStringLiteral("Add Workspace"));
    for (int i = 0; i < 3; ++i)
        QTest::mouseClick(add, Qt::LeftButton);
    QCOMPARE(c.model.workspaces().size(), 4);
    QVBoxLayout *strip = ui->scroll_v_layout;
    QCOMPARE(strip->itemAt(0)->widget(), add);
    QCOMPARE(strip->itemAt(strip->count() - 1)->widget(), ui->versionText);
    QVERIFY(strip->itemAt(strip->count() - 2)->spacerItem());
    QList<WorkspaceButton *> expected;
    for (WorkspaceSession *ws : c.model.workspaces())
        expected << w.strip()->buttonOf(ws);
    QCOMPARE(ct::stripButtons(c), expected);
    for (int i = 1; i <= 4; ++i)
        QCOMPARE(strip->itemAt(i)->widget(), expected.at(i - 1));

    // Only the entry on display shows its selection bar; the newest is on display.
    WorkspaceSession *current = c.current();
    QCOMPARE(current, c.model.workspaces().last());
    for (WorkspaceSession *ws : c.model.workspaces())
        QCOMPARE(w.strip()->buttonOf(ws)->isSelected(), ws == current);
    // Choosing another moves the bar, and the form shows that one's data.
    WorkspaceSession *first = c.model.workspaces().first();
    ct::fillForm(c, ct::kAcme, ct::kIdentity, ct::kPassword);
    QTest::mouseClick(w.strip()->buttonOf(first), Qt::LeftButton,
                      Qt::NoModifier, WorkspaceButton::circleRect().center());
    QCOMPARE(c.current(), first);
    QVERIFY(w.strip()->buttonOf(first)->isSelected());
    QVERIFY(!w.strip()->buttonOf(current)->isSelected());
    QCOMPARE(c.signInPage()->workspace(), first);
    QVERIFY(c.signInPage()->workspaceField()->text().isEmpty());
    c.model.setCurrent(current);
    QCOMPARE(c.signInPage()->workspaceField()->text(), ct::kAcme);
}

void TestRestore::newWorkspaceIsUnnamedWithItsMenu()
{
    ct::Console c;
    WorkspaceSession *a = c.current();
    QTest::mouseClick(c.window.strip()->addButton(), Qt::LeftButton);
    WorkspaceSession *b = c.current();
    QVERIFY(a && b && a != b);
    for (WorkspaceSession *ws : {a, b}) {
        QCOMPARE(ws->name(), QStringLiteral("Workspace"));
        QVERIFY(!ws->hasCredentials());
        QVERIFY(ws->storedName().isEmpty());
        WorkspaceButton *button = c.window.strip()->buttonOf(ws);
        QVERIFY(button);
        QCOMPARE(button->letters(), QStringLiteral("WS"));
        QCOMPARE(button->badgeCount(), 0);
        QCOMPARE(button->contextMenuPolicy(), Qt::CustomContextMenu);

        // A right click opens its menu: Sign Out (not yet), Remove.
        emit button->customContextMenuRequested(QPoint(4, 4));
        QMenu *menu = c.window.strip()->menu();
        QVERIFY(menu);
        QTRY_VERIFY(menu->isVisible());
        QCOMPARE(menu->actions().size(), 2);
        QCOMPARE(menu->actions().at(0), ct::entry(menu, QStringLiteral("Sign Out")));
        QCOMPARE(menu->actions().at(1), ct::entry(menu, QStringLiteral("Remove")));
        QVERIFY(!menu->actions().at(0)->isEnabled());
        QVERIFY(menu->actions().at(1)->isEnabled());
        menu->close();
    }
    // Looking up a robot of a workspace without robots finds nothing and adds nothing.
    QVERIFY(!b->robot(QStringLiteral("no-such-robot")));
    QVERIFY(b->robots().isEmpty());
}

void TestRestore::pageDefaults()
{
    ct::Console c;
    SignInPage *page = c.signInPage();
    QCOMPARE(page->property("class").toString(), QStringLiteral("connect_widget"));
    QCOMPARE(page->workspaceField()->placeholderText(), QStringLiteral("Enter your workspace"));
    QCOMPARE(page->identityField()->placeholderText(), QStringLiteral("Enter your email"));
    QCOMPARE(page->passwordField()->placeholderText(), QStringLiteral("Enter your password"));
    QCOMPARE(page->passwordField()->echoMode(), QLineEdit::Password);
    QCOMPARE(page->workspaceField()->toolTip(), QStringLiteral("your_workspace.carrowvane.cloud"));
    for (QLineEdit *field : {page->workspaceField(), page->identityField(), page->passwordField()}) {
        ct::type(field, QString(200, QLatin1Char('a')));
        QCOMPARE(field->text().size(), 128);
    }
    QCOMPARE(page->signInButton()->text(), QStringLiteral("Sign In"));
    QVERIFY(page->signInButton()->movie());

    // An offline robot's page: its option boxes show the robot's options and change them.
    QVERIFY(ct::signIn(c, c.current(), ct::kAcme, ct::kIdentity, ct::kPassword));
    WorkspaceSession *ws = c.current();
    QVERIFY(!ws->robots().isEmpty());
    RobotConnection *robot = ws->robots().first();
    ws->selectRobot(robot->id());
    QCOMPARE(c.shownKind(), PageArea::Page::Offline);
    OfflinePage *offline = c.window.pages()->offlinePage();
    QCOMPARE(offline->robot(), robot);
    QCOMPARE(offline->connectButton()->text(), QStringLiteral("Connect"));
    QCOMPARE(offline->crashDumpBox()->text(), QStringLiteral("Send crash dump report"));
    QCOMPARE(offline->noAttachBox()->text(), QStringLiteral("Do not attach to designer"));
    QVERIFY(offline->crashDumpBox()->isChecked() && robot->sendCrashDump());
    QVERIFY(!offline->noAttachBox()->isChecked() && !robot->doNotAttach());
    offline->crashDumpBox()->click();
    offline->noAttachBox()->click();
    QVERIFY(!robot->sendCrashDump());
    QVERIFY(robot->doNotAttach());
    // Another robot shows its own, untouched options.
    if (ws->robots().size() > 1) {
        ws->selectRobot(ws->robots().at(1)->id());
        QVERIFY(offline->crashDumpBox()->isChecked());
        QVERIFY(!offline->noAttachBox()->isChecked());
        QVERIFY(!robot->sendCrashDump());
    }
}

// Stored workspaces cost no pages: one sign-in form bound to the workspace
// on display, and the other pages built once, when first shown.
void TestRestore::pagesBuiltWhenFirstAskedFor()
{
    ct::storeEntries({{ct::kAcme, ct::kIdentity, ct::kPassword, {QStringLiteral("r-1")}},
                      {ct::kGlobex, ct::kIdentity, ct::kPassword, {}},
                      {ct::kInitech, ct::kIdentity, ct::kPassword, {}}});
    ct::Console c;
    QCOMPARE(c.model.workspaces().size(), 3);
    const auto labelsSaying = [&c](const QString &text) {
        int n = 0;
        for (QLabel *label : c.window.findChildren<QLabel *>())
            n += label->text() == text;
        return n;
    };
    const QString noRobots = QStringLiteral("There are no robots connected.");
    const auto nothingMoreBuilt = [&] {
        QCOMPARE(c.window.findChildren<SignInPage *>().size(), 1);
        QCOMPARE(c.window.findChildren<QLineEdit *>().size(), 3);   // the sign-in fields, nothing else
        QCOMPARE(c.window.findChildren<LogView *>().size(), 0);
        QCOMPARE(c.window.findChildren<QCheckBox *>().size(), 0);
        QCOMPARE(c.window.findChildren<RobotTree *>().size(), 0);
        QCOMPARE(labelsSaying(noRobots), 0);
        QVERIFY(!c.window.pages()->logPage() && !c.window.pages()->offlinePage()
                && !c.window.pages()->noRobotsPage());
    };
    nothingMoreBuilt();
    // Going through every workspace builds nothing more.
    for (WorkspaceSession *ws : c.model.workspaces()) {
        c.model.setCurrent(ws);
        QCOMPARE(c.signInPage()->workspace(), ws);
        nothingMoreBuilt();
    }

    // Signed in: the robots and "no robots", once, however often shown.
    WorkspaceSession *acme = c.model.workspaces().at(0);
    QVERIFY(ct::signIn(c, acme, ct::kAcme, ct::kIdentity, ct::kPassword));
    QCOMPARE(c.shownKind(), PageArea::Page::NoRobots);
    QWidget *page = c.shownPage();
    QCOMPARE(page->window(), &c.window);
    QCOMPARE(labelsSaying(noRobots), 1);
    c.model.setCurrent(c.model.workspaces().at(1));
    QCOMPARE(c.shownKind(), PageArea::Page::SignIn);
    QVERIFY(page->isHidden());
    c.model.setCurrent(acme);
    QCOMPARE(c.shownPage(), page);
    QCOMPARE(labelsSaying(noRobots), 1);
    QCOMPARE(c.window.findChildren<RobotTree *>().size(), 1);
    QCOMPARE(c.window.findChildren<QCheckBox *>().size(), 0);
    QCOMPARE(c.window.findChildren<LogView *>().size(), 0);
}

void TestRestore::hidingTellsTheTray()
{
    ct::Console c;
    QVERIFY(c.window.isVisible());
    QVERIFY(!c.window.parent());   // a top-level window of its own
    QSignalSpy hidden(&c.window, &ConnectDialog::minimizeToTray);
    // The caption's close button hides to the tray.
    auto *titlebar = qobject_cast<Titlebar *>(c.window.titleBar());
    QVERIFY(titlebar);
    titlebar->closeButton()->click();
    QCOMPARE(hidden.count(), 1);
    QVERIFY(!c.window.isVisible());
    // Shown again, everything is as it was.
    c.window.show();
    QCOMPARE(c.model.workspaces().size(), 1);
    QCOMPARE(c.shownKind(), PageArea::Page::SignIn);
    c.window.doHide();
    QCOMPARE(hidden.count(), 2);
    QVERIFY(!c.window.isVisible());
}

QTEST_MAIN(TestRestore)
#include "tst_console_restore.moc"

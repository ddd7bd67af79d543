// Signing a workspace in through the console's form: the form checks, the
// Sign In button through a successful and a failed sign-in, "Already
// connected", and sign-ins that cannot go on (runner missing, unstartable, or
// ending early).

#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

#include "consolefixture.h"

namespace {

// The failure notices are matched by this title together with one of the texts below, so changing
// either string breaks every count of them.
const QString kFailedTitle = QStringLiteral("Connection failed");
const QString kWrongCredentials = QStringLiteral("Please check your credentials and try again.");
// The data rows give this one text both when the runner file is absent and when it exists but
// cannot be executed.
const QString kRunnerMissing =
    QStringLiteral("The Carrowvane robot runner could not be started. Please reinstall Carrowvane.");
const QString kSignInEnded = QStringLiteral("The sign-in ended unexpectedly. Please try again.");
const QString kAlreadyTitle = QStringLiteral("Already connected");
const QString kAlreadyText = QStringLiteral("This workspace is already connected.");

// Scans the console's ProcHandler children for one of kind Runner whose process is still running
// and returns that process's arguments. If none is found it returns an empty list, so a lookup
// such as args.indexOf("-w") + 1 gives 0, value(0) gives an empty string, and the comparison fails
// instead of crashing.
QStringList signInArguments(WorkspaceSession *ws)
{
    // The sign-in runner is the only runner of a workspace without robots.
    for (ProcHandler *handler : ws->console()->findChildren<ProcHandler *>()) {
        // Finished runners are skipped, so a handler that is still around after its process ended
        // is not mistaken for the sign-in.
        if (handler->kind() == ProcHandler::Runner && handler->process()->state() != QProcess::NotRunning)
            return handler->process()->arguments();
    }
    return {};
}

} // namespace

class TestSignIn : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void formChecks_data();
    void formChecks();
    void returnCompletesBareName_data();
    void returnCompletesBareName();
    void successfulSignIn();
    void failedSignInNoticeOncePerDialog();
    void alreadyConnectedElsewhere();
    void runnerCannotGoOn_data();
    void runnerCannotGoOn();
    void answeredQuestionClosesDialogState();
};

// QtTest calls this before each test function and before each data row, so every row starts from
// the same setup.
void TestSignIn::init()
{
    ct::demoStandIns();
    ct::resetHome();
}

// Clears the sibling search directories that runnerCannotGoOn changes, so a runner path pointing
// at a temporary directory does not leak into later tests.
void TestSignIn::cleanup()
{
    ct::closeAllDialogs();
    platform::setSiblingSearchDirsForTesting({});
}

// Host rule as expected here: dotted names pass; a single label ("a"), a leading dot, a digit
// right after a dot, or a blank fail. Email needs an @ and a dot after it. Password has no
// validity column; only its length counts for the button.
void TestSignIn::formChecks_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("hostValid");
    QTest::addColumn<bool>("emailValid");

    // Seven characters is the shortest password that lets the button enable; the "6 characters"
    // row has a valid host and email but must keep the button off.
    const QString seven = QStringLiteral("1234567");
    const QString mail = QStringLiteral("a@b.c");
    QTest::newRow("a.b") << "a.b" << mail << seven << true << true;
    QTest::newRow("a") << "a" << mail << seven << false << true;
    QTest::newRow(".b") << ".b" << mail << seven << false << true;
    QTest::newRow("empty host") << "" << mail << seven << false << true;
    QTest::newRow("full host") << "acme.carrowvane.cloud" << mail << seven << true << true;
    QTest::newRow("dash and underscore") << "my-ws_1.eu-cloud.io" << mail << seven << true << true;
    QTest::newRow("digit after dot") << "a.1b" << mail << seven << false << true;
    QTest::newRow("blank inside") << "a b.c" << mail << seven << false << true;
    QTest::newRow("a@b") << "a.b" << "a@b" << seven << true << false;
    QTest::newRow("no at") << "a.b" << "ab.c" << seven << true << false;
    QTest::newRow("plus and dots") << "a.b" << "first.last+tag@mail-host.co.uk" << seven << true << true;
    QTest::newRow("empty email") << "a.b" << "" << seven << true << false;
    QTest::newRow("6 characters") << "a.b" << mail << "123456" << true << true;
    // Blanks count toward the length, so seven spaces enable the button.
    QTest::newRow("7 blanks") << "a.b" << mail << "       " << true << true;
}

void TestSignIn::formChecks()
{
    QFETCH(QString, host);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(bool, hostValid);
    QFETCH(bool, emailValid);

    // A new console for each row, so no state carries over from the previous row's typing.
    ct::Console c;
    SignInPage *page = c.signInPage();
    QVERIFY(!page->signInButton()->isEnabled());
    // Fields filled in every order end in the same state.
    for (int order = 0; order < 2; ++order) {
        // Every field is emptied first, so the second pass does not start from what the first one
        // left.
        for (QLineEdit *field : {page->workspaceField(), page->identityField(), page->passwordField()})
            ct::type(field, QString());
        if (order == 0) {
            ct::fillForm(c, host, email, password);
        } else {
            ct::type(page->passwordField(), password);
            ct::type(page->identityField(), email);
            ct::type(page->workspaceField(), host);
        }
        QCOMPARE(c.current()->form(), (SignInData{host, email, password}));
        QCOMPARE(page->workspaceField()->property("valid").toBool(), hostValid);
        QCOMPARE(page->identityField()->property("valid").toBool(), emailValid);
        QCOMPARE(page->signInButton()->isEnabled(), hostValid && emailValid && password.size() >= 7);
    }
    // Nothing starts from typing alone.
    QCOMPARE(c.current()->state(), WorkspaceSession::State::SignedOut);
    // A count of zero shows that typing never starts a child process.
    QCOMPARE(ct::childCount(), 0);
}

// A bare name is expected to become the full host on Return. A dotted host and the invalid
// "acme..x" must stay exactly as typed.
void TestSignIn::returnCompletesBareName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("starts");

    QTest::newRow("bare name, valid form") << "acme" << ct::kPassword << ct::kAcme << true;
    // The name is still completed when the password is too short, but no sign-in starts.
    QTest::newRow("bare name, 6-character password") << "acme" << "123456" << ct::kAcme << false;
    QTest::newRow("host kept") << "globex.carrowvane.cloud" << ct::kPassword << ct::kGlobex << true;
    QTest::newRow("invalid kept") << "acme..x" << ct::kPassword << "acme..x" << false;
}

void TestSignIn::returnCompletesBareName()
{
    QFETCH(QString, typed);
    QFETCH(QString, password);
    QFETCH(QString, host);
    QFETCH(bool, starts);

    ct::Console c;
    SignInPage *page = c.signInPage();
    ct::fillForm(c, typed, ct::kIdentity, password);
    // Return in the workspace field both completes the name and, when the whole form is valid,
    // starts the sign-in.
    QTest::keyClick(page->workspaceField(), Qt::Key_Return);
    QCOMPARE(page->workspaceField()->text(), host);
    QCOMPARE(c.current()->form().workspace, host);
    QCOMPARE(c.current()->state() == WorkspaceSession::State::SigningIn, starts);
    QCOMPARE(ct::isSpinning(page), starts);
    if (starts) {
        const QStringList args = signInArguments(c.current());
        // The runner's -w value must be the completed host, which shows the name was completed
        // before the process was started.
        QCOMPARE(args.value(args.indexOf(QStringLiteral("-w")) + 1), host);
        QTRY_VERIFY_WITH_TIMEOUT(c.current()->isSignedIn(), 30000);
        return;
    }
    // Return in another field of the same form does the same.
    QTest::keyClick(page->passwordField(), Qt::Key_Return);
    QCOMPARE(c.current()->state(), WorkspaceSession::State::SignedOut);
}

// Follows one workspace through signed out, signing in and signed in. At each stage it checks the
// form, the strip button and its menu, the robots column and the child processes.
void TestSignIn::successfulSignIn()
{
    ct::Console c;
    Ui::ConnectDialog *ui = c.window.form();
    WorkspaceSession *ws = c.current();
    SignInPage *page = c.signInPage();
    WorkspaceButton *button = c.window.strip()->buttonOf(ws);

    // Signed out: Sign Out is not offered, Remove is; no robots column yet.
    QVERIFY(!page->signInButton()->isEnabled());
    QCOMPARE(page->signInButton()->text(), QStringLiteral("Sign In"));
    // The menu is opened at a dummy point just to read its entries, and it is closed before the
    // test goes on.
    c.window.strip()->openMenu(ws, QPoint());
    QVERIFY(!ct::entry(c.window.strip()->menu(), "Sign Out")->isEnabled());
    QVERIFY(ct::entry(c.window.strip()->menu(), "Remove")->isEnabled());
    c.window.strip()->menu()->close();
    QCOMPARE(button->letters(), QStringLiteral("WS"));
    QVERIFY(button->toolTip().isEmpty());
    QVERIFY(ui->tabBarWidget->isHidden());

    ct::fillForm(c, ct::kAcme, ct::kIdentity, ct::kPassword);
    QVERIFY(ct::isIdle(page) && page->signInButton()->isEnabled());
    page->signInButton()->click();

    // Signing in: the runner has the sign-in data except the password; the
    // robots column shows the heading and the disabled placeholder.
    QVERIFY(ct::isSpinning(page));
    // The session keeps the full credentials, including the password, while the runner's arguments
    // must never contain the password.
    QCOMPARE(ws->credentials(), (SignInData{ct::kAcme, ct::kIdentity, ct::kPassword}));
    QVERIFY(!ui->tabBarWidget->isHidden());
    // A single row with an empty id is the disabled placeholder that appears before any robots are
    // listed.
    QCOMPARE(ct::rowIds(c.tree(ws)), QStringList({QString()}));
    const QStringList args = signInArguments(ws);
    // The comparison includes the order of the arguments, so reordering them in the launcher
    // breaks this check.
    QCOMPARE(args, (QStringList{"connect", "-i", ct::kIdentity, "-w", ct::kAcme, "--stdin", "--remember", "-s"}));
    QVERIFY(!args.contains(ct::kPassword));

    // Signed in.
    QTRY_VERIFY_WITH_TIMEOUT(ws->isSignedIn(), 30000);
    QVERIFY(ct::isIdle(page));
    QCOMPARE(button->letters(), QStringLiteral("AC"));
    QCOMPARE(button->toolTip(), QStringLiteral("Acme"));
    QCOMPARE(button->accessibleName(), QStringLiteral("Acme"));
    QCOMPARE(ui->btn_workspace_name->text(), QStringLiteral("Acme"));
    QCOMPARE(c.shownKind(), PageArea::Page::NoRobots);
    QVERIFY(page->isHidden());
    QVERIFY(ct::offers(c.tree(ws), QString(), "Connect All"));
    c.window.strip()->openMenu(ws, QPoint());
    QVERIFY(ct::entry(c.window.strip()->menu(), "Sign Out")->isEnabled());
    QVERIFY(!ct::entry(c.window.strip()->menu(), "Remove")->isEnabled());
    c.window.strip()->menu()->close();
    // The QTRY forms are needed because the runner exits and the agent appears asynchronously
    // after the sign-in is reported.
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 1);
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
    QVERIFY(ct::openDialogs().isEmpty());
    QVERIFY(!c.window.isDialogOpen());
}

void TestSignIn::failedSignInNoticeOncePerDialog()
{
    ct::Console c;
    WorkspaceSession *ws = c.current();
    SignInPage *page = c.signInPage();
    ct::fillForm(c, ct::kAcme, ct::kIdentity, QStringLiteral("wrong-password"));

    // Returns false when the click did not start the spinner. Otherwise it waits up to 30 seconds
    // for the page to go idle with no child process left.
    auto failOnce = [&] {
        page->signInButton()->click();
        if (!ct::isSpinning(page))
            return false;
        // Failure reported, then the runner ends: the button is idle again.
        return QTest::qWaitFor([&] { return ct::isIdle(page) && ct::childCount() == 0; }, 30000);
    };

    QVERIFY(failOnce());
    // Exactly one notice with this title and text must be open.
    QCOMPARE(ct::countDialogs(kFailedTitle, kWrongCredentials), 1);
    QVERIFY(c.window.isDialogOpen());
    QVERIFY(ws->canRemove() && !ws->canSignOut());
    // A failed sign-in leaves the host unregistered, so the model finds no workspace for it.
    QVERIFY(!c.model.workspaceByHost(ct::kAcme));
    // The form stays filled.
    QCOMPARE(page->passwordField()->text(), QStringLiteral("wrong-password"));

    // Not again while the notice is open.
    QVERIFY(failOnce());
    QCOMPARE(ct::countDialogs(kFailedTitle, kWrongCredentials), 1);

    // Again after "OK".
    QVERIFY(ct::pressButton(QStringLiteral("OK")));
    QTRY_VERIFY(ct::openDialogs().isEmpty());
    QVERIFY(!c.window.isDialogOpen());
    QVERIFY(failOnce());
    QCOMPARE(ct::countDialogs(kFailedTitle, kWrongCredentials), 1);

    // The right password signs the same workspace in.
    QVERIFY(ct::pressButton(QStringLiteral("OK")));
    ct::type(page->passwordField(), ct::kPassword);
    page->signInButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(ws->isSignedIn(), 30000);
}

// Hosts are compared without regard to case. The mixed-case sign-in is stored as kAcme, and a
// differently cased spelling in a second workspace is refused.
void TestSignIn::alreadyConnectedElsewhere()
{
    ct::Console c;
    WorkspaceSession *first = c.current();
    QVERIFY(ct::signIn(c, first, QStringLiteral("ACME.Carrowvane.Cloud"), ct::kIdentity, ct::kPassword));
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
    // Signed in, and remembered, as one host in one spelling.
    QList<QString> names;
    for (const StoredWorkspace &w : readStoredWorkspaces())
        names << w.name;
    // Exactly one stored entry, under the name kAcme rather than the spelling that was typed.
    QCOMPARE(names, QList<QString>{ct::kAcme});

    // The same host in any spelling is the first workspace's.
    c.window.strip()->addButton()->click();
    WorkspaceSession *second = c.current();
    QVERIFY(second != first);
    ct::fillForm(c, QStringLiteral("acme.CARROWVANE.cloud"), ct::kIdentity, ct::kPassword);
    c.signInPage()->signInButton()->click();
    QCOMPARE(ct::countDialogs(kAlreadyTitle, kAlreadyText), 1);
    QVERIFY(!ct::isSpinning(c.signInPage()));
    // The refusal comes before any credentials are set or any runner is started, so nothing needs
    // to be undone.
    QVERIFY(!second->hasCredentials());
    QCOMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
    QVERIFY(ct::pressButton(QStringLiteral("OK")));

    // Another host is fine for the second workspace.
    QVERIFY(ct::signIn(c, second, ct::kGlobex, ct::kIdentity, ct::kPassword));
    QCOMPARE(c.model.workspaceByHost(ct::kAcme), first);
    QCOMPARE(c.model.workspaceByHost(ct::kGlobex), second);
    // Two signed-in workspaces mean two agents running at the same time.
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 2);
}

void TestSignIn::runnerCannotGoOn_data()
{
    QTest::addColumn<QString>("runner");
    QTest::addColumn<QString>("text");
    QTest::newRow("missing") << "missing" << kRunnerMissing;
    QTest::newRow("cannot start") << "unstartable" << kRunnerMissing;
    QTest::newRow("ends before listing") << "ends" << kSignInEnded;
}

void TestSignIn::runnerCannotGoOn()
{
    QFETCH(QString, runner);
    QFETCH(QString, text);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // The script is optional so it can be reset further down, letting the real runner take over
    // for the second attempt.
    std::optional<ct::Script> script;
    if (runner == QLatin1String("unstartable")) {
        // Found and executable, but the system cannot run it.
        const QString fake = dir.filePath(platform::siblingFileName(platform::Sibling::Runner));
        QVERIFY(cvtest::writeFile(fake, "#!/nonexistent/interpreter\n"));
        QVERIFY(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    if (runner == QLatin1String("ends")) {
        // The "ends" runner prints two status lines, reads its input, then exits with code 7
        // before listing any robots, which must produce the sign-in-ended text.
        script.emplace("out {\"level\":\"info\",\"msg\":\"Connecting\",\"status\":\"connecting\",\"time\":\"t\"}\\n\n"
                       "out {\"level\":\"info\",\"msg\":\"Password\",\"status\":\"waiting_input\",\"time\":\"t\"}\\n\n"
                       "expect carrowvane\n"
                       "exit 7\n");
    } else {
        // For "missing" and "unstartable" the runner is looked up only in the temporary directory.
        // That directory is empty for "missing".
        platform::setSiblingSearchDirsForTesting({dir.path()});
    }

    ct::Console c;
    SignInPage *page = c.signInPage();
    ct::fillForm(c, ct::kAcme, ct::kIdentity, ct::kPassword);
    page->signInButton()->click();
    // The notice may appear after the spinner stops, so it has its own wait, and the child count
    // is also awaited.
    QTRY_VERIFY_WITH_TIMEOUT(ct::isIdle(page), 20000);
    QTRY_COMPARE(ct::countDialogs(kFailedTitle, text), 1);
    QVERIFY(!c.current()->isSignedIn());
    QVERIFY(c.current()->canRemove());
    QTRY_COMPARE(ct::childCount(), 0);

    // Once the runner is back, the same form signs in.
    QVERIFY(ct::pressButton(QStringLiteral("OK")));
    // Drops the script and points the search at the build's binary directory, so the next click
    // finds a working runner.
    script.reset();
    platform::setSiblingSearchDirsForTesting({cvtest::binDir()});
    page->signInButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(c.current()->isSignedIn(), 30000);
}

void TestSignIn::answeredQuestionClosesDialogState()
{
    ct::Console c;
    for (const QString &answer : {QStringLiteral("No"), QStringLiteral("Yes")}) {
        bool answered = false;
        // Starts as the opposite of the expected answer, so the comparison below proves the
        // callback actually wrote it.
        bool result = !(answer == QLatin1String("Yes"));
        // askQuestion returns before the answer comes, and the callback runs only when a button is
        // pressed.
        c.window.askQuestion(NoticeKind::Info, QStringLiteral("Question"), QStringLiteral("Go on?"), [&](bool yes) {
            answered = true;
            result = yes;
        });
        QVERIFY(c.window.isDialogOpen());
        QVERIFY(!answered);   // the call returns before the answer
        QVERIFY(ct::pressButton(answer));
        QVERIFY(answered);
        QCOMPARE(result, answer == QLatin1String("Yes"));
        QVERIFY(!c.window.isDialogOpen());
    }

    // So the next failed sign-in shows its notice.
    ct::fillForm(c, ct::kAcme, ct::kIdentity, QStringLiteral("wrong-password"));
    c.signInPage()->signInButton()->click();
    QTRY_COMPARE_WITH_TIMEOUT(ct::countDialogs(kFailedTitle, kWrongCredentials), 1, 20000);
}

QTEST_MAIN(TestSignIn)
#include "tst_console_signin.moc"

// Signing a workspace in: the form checks, the Sign In button through a
// successful and a failed sign-in, "Already connected", and sign-ins that
// cannot go on (runner missing, unstartable, or ending early).

#include <QtTest>

#include "platform.h"
#include "workspacefixture.h"

namespace {

const QString kFailedTitle = QStringLiteral("Connection failed");
const QString kWrongCredentials = QStringLiteral("Please check your credentials and try again.");
const QString kRunnerMissing =
    QStringLiteral("The Carrowvane robot runner could not be started. Please reinstall Carrowvane.");
const QString kSignInEnded = QStringLiteral("The sign-in ended unexpectedly. Please try again.");

TreeRow *headerRow(Workspace *ws)
{
    return ws->tree->rowAt(ws->tree->topLevelItem(0));
}

QButton *workspaceButton(Workspace *ws)
{
    return qobject_cast<QButton *>(ws->buttonLayout->itemAt(1)->widget());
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
    void hostIsOneWorkspaceWhateverItsCase();
    void runnerMissing();
    void runnerCannotStart();
    void runnerEndsBeforeListing();
    void answeredQuestionClosesDialogState();
};

void TestSignIn::init()
{
    wt::demoStandIns();
    wt::resetHome();
    ConsoleTestAccess::setArguments(std::nullopt);
    platform::setSiblingSearchDirsForTesting({});
}

void TestSignIn::cleanup()
{
    wt::closeAllDialogs();
    platform::setSiblingSearchDirsForTesting({});
}

void TestSignIn::formChecks_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("hostValid");
    QTest::addColumn<bool>("emailValid");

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
    QTest::newRow("trailing line feed") << "a.b\n" << mail << seven << false << true;
    QTest::newRow("a@b") << "a.b" << "a@b" << seven << true << false;
    QTest::newRow("no at") << "a.b" << "ab.c" << seven << true << false;
    QTest::newRow("plus and dots") << "a.b" << "first.last+tag@mail-host.co.uk" << seven << true << true;
    QTest::newRow("empty email") << "a.b" << "" << seven << true << false;
    QTest::newRow("6 characters") << "a.b" << mail << "123456" << true << true;
    QTest::newRow("7 blanks") << "a.b" << mail << "       " << true << true;
}

void TestSignIn::formChecks()
{
    QFETCH(QString, host);
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(bool, hostValid);
    QFETCH(bool, emailValid);

    ConnectDialog dlg;
    Session *s = wt::signInSession(dlg.currentWs());
    QVERIFY(!s->signInButton->isEnabled());
    // Fields filled in every order end in the same state.
    for (int order = 0; order < 2; ++order) {
        s->workspaceEdit->clear();
        s->identityEdit->clear();
        s->passwordEdit->clear();
        if (order == 0) {
            wt::fill(s, host, email, password);
        } else {
            s->passwordEdit->setText(password);
            s->identityEdit->setText(email);
            s->workspaceEdit->setText(host);
        }
        QCOMPARE(s->workspaceEdit->property("valid").toBool(), hostValid);
        QCOMPARE(s->identityEdit->property("valid").toBool(), emailValid);
        QCOMPARE(s->signInButton->isEnabled(), hostValid && emailValid && password.size() >= 7);
    }
    // Nothing starts from typing alone.
    QVERIFY(!s->runner);
}

void TestSignIn::returnCompletesBareName_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("host");
    QTest::addColumn<bool>("starts");

    QTest::newRow("bare name, valid form") << "acme" << wt::kPassword << wt::kAcme << true;
    QTest::newRow("bare name, 6-character password") << "acme" << "123456" << wt::kAcme << false;
    QTest::newRow("host kept") << "globex.carrowvane.cloud" << wt::kPassword << wt::kGlobex << true;
    QTest::newRow("invalid kept") << "acme..x" << wt::kPassword << "acme..x" << false;
}

void TestSignIn::returnCompletesBareName()
{
    QFETCH(QString, typed);
    QFETCH(QString, password);
    QFETCH(QString, host);
    QFETCH(bool, starts);

    ConnectDialog dlg;
    Session *s = wt::signInSession(dlg.currentWs());
    wt::fill(s, typed, wt::kIdentity, password);
    emit s->workspaceEdit->returnPressed();
    QCOMPARE(s->workspaceEdit->text(), host);
    QCOMPARE(bool(s->runner), starts);
    QCOMPARE(wt::isSpinning(s), starts);
    if (starts) {
        const QStringList args = s->runner->process()->arguments();
        QCOMPARE(args.value(args.indexOf(QStringLiteral("-w")) + 1), host);
        QVERIFY(wt::waitSignedIn(s->workspace));
    }
    // Return in another field of the same form does the same.
    if (!starts && password.size() >= 7) {
        emit s->passwordEdit->returnPressed();
        QVERIFY(!s->runner);
    }
}

void TestSignIn::successfulSignIn()
{
    ConnectDialog dlg;
    Ui::ConnectDialog *ui = ConsoleTestAccess::ui(dlg);
    Workspace *ws = dlg.currentWs();
    Session *s = wt::signInSession(ws);

    // Signed out.
    QVERIFY(!s->signInButton->isEnabled());
    QCOMPARE(s->signInButton->text(), QStringLiteral("Sign In"));
    QVERIFY(!ws->signOutAction->isEnabled());
    QVERIFY(ws->removeAction->isEnabled());
    QVERIFY(!headerRow(ws)->isEnabled());
    QCOMPARE(workspaceButton(ws)->text(), QStringLiteral("WS"));
    QVERIFY(workspaceButton(ws)->toolTip().isEmpty());
    QVERIFY(ui->tabBarWidget->isHidden());

    wt::fill(s, wt::kAcme);
    QVERIFY(wt::isIdle(s));
    s->signInButton->click();

    // Signing in.
    QVERIFY(wt::isSpinning(s));
    QVERIFY(ws->credentials);
    QCOMPARE(ws->credentials->workspace, wt::kAcme);
    QCOMPARE(ws->credentials->identity, wt::kIdentity);
    QCOMPARE(ws->credentials->password, wt::kPassword);
    QVERIFY(!ws->signOutAction->isEnabled());
    QVERIFY(ws->removeAction->isEnabled());
    QCOMPARE(s->runner->kind(), int(ProcHandler::Runner));
    QCOMPARE(s->agent->kind(), int(ProcHandler::Agent));
    const QStringList args = s->runner->process()->arguments();
    QCOMPARE(args, (QStringList{"connect", "-i", wt::kIdentity, "-w", wt::kAcme, "--stdin", "--remember", "-s"}));
    QVERIFY(!args.contains(wt::kPassword));
    QCOMPARE(QFileInfo(s->runner->process()->program()).fileName(), QStringLiteral("carrowvane-runner"));
    QVERIFY(QFileInfo(s->runner->process()->program()).isAbsolute());

    // Signed in.
    QVERIFY(wt::waitSignedIn(ws));
    QVERIFY(wt::isIdle(s));
    QVERIFY(!ws->removeAction->isEnabled());
    QVERIFY(headerRow(ws)->isEnabled());
    QCOMPARE(ws->name, QStringLiteral("Acme"));
    QCOMPARE(workspaceButton(ws)->text(), QStringLiteral("AC"));
    QCOMPARE(workspaceButton(ws)->toolTip(), QStringLiteral("Acme"));
    QCOMPARE(ConsoleTestAccess::byHost(dlg, wt::kAcme), ws);
    QVERIFY(!ui->tabBarWidget->isHidden());
    QCOMPARE(ui->btn_workspace_name->text(), QStringLiteral("Acme"));
    QCOMPARE(ConsoleTestAccess::shownPage(dlg), s->noRobotsPage.data());
    QCOMPARE(s->currentPage.data(), s->noRobotsPage.data());
    QVERIFY(s->signInPage->isHidden());
    QVERIFY(ws->agentStarted);
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")).size(), 1);
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
    QVERIFY(wt::openDialogs().isEmpty());
    QVERIFY(!dlg.isDialogOpen());
}

void TestSignIn::failedSignInNoticeOncePerDialog()
{
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    Session *s = wt::signInSession(ws);
    wt::fill(s, wt::kAcme, wt::kIdentity, QStringLiteral("wrong-password"));

    auto failOnce = [&] {
        s->signInButton->click();
        if (!wt::isSpinning(s))
            return false;
        // Failure reported, then the runner ends: the button is idle again.
        return QTest::qWaitFor([&] { return wt::isIdle(s) && wt::childCount() == 0; }, 30000);
    };

    QVERIFY(failOnce());
    QCOMPARE(wt::countDialogs(kFailedTitle, kWrongCredentials), 1);
    QVERIFY(dlg.isDialogOpen());
    QVERIFY(!ws->signOutAction->isEnabled());
    QVERIFY(ws->removeAction->isEnabled());
    QVERIFY(!ConsoleTestAccess::byHost(dlg, wt::kAcme));
    // The form stays filled.
    QCOMPARE(s->passwordEdit->text(), QStringLiteral("wrong-password"));

    // Not again while the notice is open.
    QVERIFY(failOnce());
    QCOMPARE(wt::countDialogs(kFailedTitle, kWrongCredentials), 1);

    // Again after "OK".
    QVERIFY(wt::pressButton(QStringLiteral("OK")));
    QTRY_VERIFY(wt::openDialogs().isEmpty());
    QVERIFY(!dlg.isDialogOpen());
    QVERIFY(failOnce());
    QCOMPARE(wt::countDialogs(kFailedTitle, kWrongCredentials), 1);

    // The right password signs the same workspace in.
    QVERIFY(wt::pressButton(QStringLiteral("OK")));
    s->passwordEdit->setText(wt::kPassword);
    s->signInButton->click();
    QVERIFY(wt::waitSignedIn(ws));
}

void TestSignIn::alreadyConnectedElsewhere()
{
    ConnectDialog dlg;
    Workspace *first = dlg.currentWs();
    QVERIFY(first);
    wt::fill(wt::signInSession(first), wt::kAcme);
    wt::signInSession(first)->signInButton->click();
    QVERIFY(wt::waitSignedIn(first));
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);

    Workspace *second = ConsoleTestAccess::addConnect(dlg);
    Session *s = wt::signInSession(second);
    wt::fill(s, wt::kAcme);
    s->signInButton->click();
    QCOMPARE(wt::countDialogs(QStringLiteral("Already connected"), QStringLiteral("This workspace is already connected.")),
             1);
    QVERIFY(!s->runner);
    QVERIFY(!wt::isSpinning(s));
    QVERIFY(!second->credentials);
    QCOMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
    QVERIFY(wt::pressButton(QStringLiteral("OK")));

    // Another host is fine for the second workspace.
    s->workspaceEdit->setText(wt::kGlobex);
    s->signInButton->click();
    QVERIFY(wt::waitSignedIn(second));

    // The first workspace may sign in to its own host again.
    Session *again = wt::signInSession(first);
    QPointer<ProcHandler> oldRunner = again->runner;
    QPointer<ProcHandler> agent = again->agent;
    const QList<qint64> agents = cvtest::childProcesses(QStringLiteral("carrowvane-agent"));
    QCOMPARE(agents.size(), 2);
    again->signInButton->click();
    QVERIFY(wt::isSpinning(again));
    QCOMPARE(wt::countDialogs(QStringLiteral("Already connected"), QStringLiteral("This workspace is already connected.")),
             0);
    QTRY_VERIFY(wt::isIdle(again));
    QCOMPARE(ConsoleTestAccess::byHost(dlg, wt::kAcme), first);
    QCOMPARE(ConsoleTestAccess::byHost(dlg, wt::kGlobex), second);
    // The replaced runner handler is released; the workspace keeps its one running agent.
    QTRY_VERIFY((wt::flushDeletes(), oldRunner.isNull()));
    QCOMPARE(again->agent.data(), agent.data());
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
    QCOMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-agent")), agents);
}

void TestSignIn::hostIsOneWorkspaceWhateverItsCase()
{
    ConnectDialog dlg;
    Workspace *first = dlg.currentWs();
    wt::fill(wt::signInSession(first), QStringLiteral("ACME.Carrowvane.Cloud"));
    wt::signInSession(first)->signInButton->click();
    QVERIFY(wt::waitSignedIn(first));
    // Signed in, and remembered, as one host in one spelling.
    QList<QString> names;
    for (const StoredWorkspace &w : readStoredWorkspaces())
        names << w.name;
    QCOMPARE(names, QList<QString>{wt::kAcme});

    Workspace *second = ConsoleTestAccess::addConnect(dlg);
    Session *s = wt::signInSession(second);
    wt::fill(s, QStringLiteral("acme.CARROWVANE.cloud"));
    s->signInButton->click();
    QCOMPARE(wt::countDialogs(QStringLiteral("Already connected"), QStringLiteral("This workspace is already connected.")),
             1);
    QVERIFY(!s->runner);
}

void TestSignIn::runnerMissing()
{
    QTemporaryDir empty;
    QVERIFY(empty.isValid());
    platform::setSiblingSearchDirsForTesting({empty.path()});

    ConnectDialog dlg;
    Session *s = wt::signInSession(dlg.currentWs());
    wt::fill(s, wt::kAcme);
    s->signInButton->click();
    QVERIFY(wt::isIdle(s));
    QCOMPARE(wt::countDialogs(kFailedTitle, kRunnerMissing), 1);
    QCOMPARE(wt::childCount(), 0);
    QVERIFY(!wt::isSignedIn(dlg.currentWs()));

    // Once the runner is back, the same form signs in.
    QVERIFY(wt::pressButton(QStringLiteral("OK")));
    platform::setSiblingSearchDirsForTesting({});
    s->signInButton->click();
    QVERIFY(wt::waitSignedIn(dlg.currentWs()));
}

void TestSignIn::runnerCannotStart()
{
    // Found and executable, but the system cannot run it.
    QTemporaryDir dir;
    const QString fake = dir.filePath(platform::siblingFileName(platform::Sibling::Runner));
    QVERIFY(cvtest::writeFile(fake, "#!/nonexistent/interpreter\n"));
    QVERIFY(QFile::setPermissions(fake, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    platform::setSiblingSearchDirsForTesting({dir.path()});

    ConnectDialog dlg;
    Session *s = wt::signInSession(dlg.currentWs());
    wt::fill(s, wt::kAcme);
    s->signInButton->click();
    QTRY_VERIFY(wt::isIdle(s));
    QTRY_COMPARE(wt::countDialogs(kFailedTitle, kRunnerMissing), 1);
}

void TestSignIn::runnerEndsBeforeListing()
{
    wt::Script script("out {\"level\":\"info\",\"msg\":\"Connecting\",\"status\":\"connecting\",\"time\":\"t\"}\\n\n"
                      "out {\"level\":\"info\",\"msg\":\"Password\",\"status\":\"waiting_input\",\"time\":\"t\"}\\n\n"
                      "expect carrowvane\n"
                      "exit 7\n");
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    Session *s = wt::signInSession(ws);
    wt::fill(s, wt::kAcme);
    s->signInButton->click();
    QVERIFY(wt::isSpinning(s));
    QTRY_VERIFY(wt::isIdle(s));
    QCOMPARE(wt::countDialogs(kFailedTitle, kSignInEnded), 1);
    QVERIFY(!wt::isSignedIn(ws));
    QVERIFY(ws->removeAction->isEnabled());
    // The runner's own lines were kept in the session's log.
    QTRY_VERIFY(s->logView->toPlainText().contains(QStringLiteral("Connecting")));
}

void TestSignIn::answeredQuestionClosesDialogState()
{
    ConnectDialog dlg;
    for (const QString &answer : {QStringLiteral("No"), QStringLiteral("Yes")}) {
        bool answered = false;
        bool result = !(answer == QLatin1String("Yes"));
        dlg.askQuestion(1, QStringLiteral("Question"), QStringLiteral("Go on?"), [&](bool yes) {
            answered = true;
            result = yes;
        });
        QVERIFY(dlg.isDialogOpen());
        QVERIFY(!answered); // the call returns before the answer
        QVERIFY(wt::pressButton(answer));
        QVERIFY(answered);
        QCOMPARE(result, answer == QLatin1String("Yes"));
        QVERIFY(!dlg.isDialogOpen());
    }

    // So the next failed sign-in shows its notice.
    Session *s = wt::signInSession(dlg.currentWs());
    wt::fill(s, wt::kAcme, wt::kIdentity, QStringLiteral("wrong-password"));
    s->signInButton->click();
    QTRY_COMPARE(wt::countDialogs(kFailedTitle, kWrongCredentials), 1);
}

QTEST_MAIN(TestSignIn)
#include "tst_console_signin.moc"

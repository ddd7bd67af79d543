// "--auto-start" is read from the application's own arguments: this program
// starts its QApplication as the Run entry starts the tray, and the tray's
// console signs the stored workspace in at once.

#include <QtTest>

#include "consolefixture.h"
#include "tray/tray.h"

class TestArgv : public QObject
{
    Q_OBJECT
private slots:
    void autoStartFromApplicationArguments();
    void onlyTheFirstArgumentCounts_data();
    void onlyTheFirstArgumentCounts();
};

void TestArgv::autoStartFromApplicationArguments()
{
    ct::demoStandIns();
    ct::resetHome();
    ct::storeEntries({{ct::kAcme, ct::kIdentity, ct::kPassword, {}}});
    QCOMPARE(QCoreApplication::arguments().mid(1), QStringList{QStringLiteral("--auto-start")});

    Tray tray;
    WorkspaceSession *ws = tray.consoleModel()->current();
    QVERIFY(ws);
    QCOMPARE(ws->state(), WorkspaceSession::State::SigningIn);
    QVERIFY(ct::isSpinning(tray.console()->pages()->signInPage()));
    QTRY_VERIFY_WITH_TIMEOUT(ws->isSignedIn(), 30000);
    QCOMPARE(ws->name(), QStringLiteral("Acme"));
}

void TestArgv::onlyTheFirstArgumentCounts_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("atLogin");
    QTest::newRow("first") << QStringList{"tray", "--auto-start"} << true;
    QTest::newRow("second") << QStringList{"tray", "-style", "--auto-start"} << false;
    QTest::newRow("none") << QStringList{"tray"} << false;
    QTest::newRow("other case") << QStringList{"tray", "--Auto-Start"} << false;
}

void TestArgv::onlyTheFirstArgumentCounts()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, atLogin);
    QCOMPARE(startedAtLogin(arguments), atLogin);
}

int main(int argc, char *argv[])
{
    char autoStart[] = "--auto-start";
    char *appArgv[] = {argv[0], autoStart, nullptr};
    int appArgc = 2;
    QApplication app(appArgc, appArgv);
    TestArgv test;
    // QtTest gets the real command line; the application keeps the crafted one.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_console_argv.moc"

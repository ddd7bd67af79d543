// The console reads "--auto-start" from the application's own arguments: this
// program starts its QApplication as the Run entry starts the tray.

#include <QtTest>

#include "workspacefixture.h"

class TestArgv : public QObject
{
    Q_OBJECT
private slots:
    void autoStartFromApplicationArguments();
};

void TestArgv::autoStartFromApplicationArguments()
{
    wt::demoStandIns();
    wt::resetHome();
    wt::storeEntries({{wt::kAcme, wt::kIdentity, wt::kPassword, {}}});
    QCOMPARE(QCoreApplication::arguments().mid(1), QStringList{QStringLiteral("--auto-start")});

    ConnectDialog dlg;
    Session *s = wt::signInSession(dlg.currentWs());
    QVERIFY(wt::isSpinning(s));
    QVERIFY(wt::waitSignedIn(dlg.currentWs()));
    QCOMPARE(dlg.currentWs()->name, QStringLiteral("Acme"));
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

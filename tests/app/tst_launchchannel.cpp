// The line from a second start to the running copy: what it carries, who may use it.
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QUuid>

#include "app/instanceguard.h"
#include "app/launchchannel.h"
#include "otheruser.h"
#include "testsupport.h"

class TestLaunchChannel : public QObject
{
    Q_OBJECT

    static QString uniqueKey()
    {
        return InstanceGuard::userKey(QUuid::createUuid().toString(QUuid::WithoutBraces));
    }

    static QString helper() { return cvtest::binDir() + QStringLiteral("/launch_request"); }

    // Runs the helper with the event loop turning (the channel answers in it); its answer.
    static QByteArray request(const QStringList &args, bool asOtherUser = false,
                              const QByteArray &activationToken = QByteArray())
    {
        QProcess p;
        if (asOtherUser)
            cvtest::runAsOtherUser(p);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        if (!activationToken.isEmpty())
            env.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QString::fromLatin1(activationToken));
        p.setProcessEnvironment(env);
        QSignalSpy done(&p, &QProcess::finished);
        p.start(helper(), args);
        if (!done.wait(20000))
            return "timeout";
        return p.readAllStandardOutput().trimmed();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(helper()));
    }

    void startsAskTheRunningCopy_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<bool>("shows");
        QTest::newRow("plain start") << QStringList() << true;
        QTest::newRow("other argument") << QStringList{QStringLiteral("--other")} << true;
        QTest::newRow("start at login") << QStringList{QStringLiteral("--auto-start")} << false;
        QTest::newRow("auto-start not first") << QStringList{QStringLiteral("-x"), QStringLiteral("--auto-start")}
                                              << true;
    }

    void startsAskTheRunningCopy()
    {
        QFETCH(QStringList, args);
        QFETCH(bool, shows);
        const QString key = uniqueKey();
        LaunchChannel channel(key);
        QVERIFY(channel.listen());
        int shown = 0;
        channel.setShowHandler([&shown] { ++shown; });
        // A start at login asks nothing, yet it too learns that a copy runs.
        QCOMPARE(request(QStringList{key} + args), QByteArray("delivered"));
        if (shows)
            QTRY_COMPARE(shown, 1);
        else
            QTest::qWait(200);   // give a wrongly sent request the chance to show up
        QCOMPARE(shown, shows ? 1 : 0);
    }

    // A start from a Wayland launcher carries the compositor's activation token,
    // with which the running copy's window may come to the front.
    void activationTokenIsPassedOn_data()
    {
        QTest::addColumn<QByteArray>("token");
        QTest::addColumn<QString>("passedOn");
        QTest::newRow("the compositor's token") << QByteArray("abc-123_XYZ:1") << QStringLiteral("abc-123_XYZ:1");
        QTest::newRow("none") << QByteArray() << QString();
        QTest::newRow("with a blank") << QByteArray("a b") << QString();
        QTest::newRow("longer than a token") << QByteArray(300, 'a') << QString();
    }

    void activationTokenIsPassedOn()
    {
        QFETCH(QByteArray, token);
        QFETCH(QString, passedOn);
        const QString key = uniqueKey();
        LaunchChannel channel(key);
        QVERIFY(channel.listen());
        int shown = 0;
        channel.setShowHandler([&shown] { ++shown; });
        QCOMPARE(request({key}, false, token), QByteArray("delivered"));
        QTRY_COMPARE(shown, 1);
        QCOMPARE(channel.activationToken(), passedOn);
    }

    void requestBeforeHandlerIsKept()
    {
        const QString key = uniqueKey();
        LaunchChannel channel(key);
        QVERIFY(channel.listen());
        QCOMPARE(request({key}), QByteArray("delivered"));
        QTest::qWait(200);   // the request is read while no handler exists
        int shown = 0;
        channel.setShowHandler([&shown] { ++shown; });
        QCOMPARE(shown, 1);
    }

    void anythingElseIsIgnored_data()
    {
        QTest::addColumn<QString>("bytes");
        QTest::newRow("other word") << QStringLiteral("quit\n");
        QTest::newRow("no line end") << QStringLiteral("show");
        QTest::newRow("longer") << QStringLiteral("shown\n");
        QTest::newRow("path") << QStringLiteral("/etc/passwd\n");
        QTest::newRow("token with a blank") << QStringLiteral("show a b\n");
        QTest::newRow("token with a tab") << QStringLiteral("show a\tb\n");
        QTest::newRow("no token after the blank") << QStringLiteral("show \n");
    }

    void anythingElseIsIgnored()
    {
        QFETCH(QString, bytes);
        const QString key = uniqueKey();
        LaunchChannel channel(key);
        QVERIFY(channel.listen());
        int shown = 0;
        channel.setShowHandler([&shown] { ++shown; });
        QCOMPARE(request({QStringLiteral("--raw"), LaunchChannel::serverName(key), bytes}), QByteArray("delivered"));
        QTest::qWait(300);
        QCOMPARE(shown, 0);
        // and the channel still serves a proper request
        QCOMPARE(request({key}), QByteArray("delivered"));
        QTRY_COMPARE(shown, 1);
    }

    void noRunningCopyIsNotAnError()
    {
        QCOMPARE(request({uniqueKey()}), QByteArray("refused"));
        QCOMPARE(request({uniqueKey(), QStringLiteral("--auto-start")}), QByteArray("refused"));
    }

    void socketLeftByACrashIsReplaced()
    {
        const QString key = uniqueKey();
        const QString name = LaunchChannel::serverName(key);
        QVERIFY(cvtest::writeFile(name, "stale"));
        LaunchChannel channel(key);
        QVERIFY(channel.listen());
        int shown = 0;
        channel.setShowHandler([&shown] { ++shown; });
        QCOMPARE(request({key}), QByteArray("delivered"));
        QTRY_COMPARE(shown, 1);
    }

    void belongsToTheUserAlone()
    {
        const QString key = uniqueKey();
        const QString name = LaunchChannel::serverName(key);
        // In the user's private runtime folder, and closed to everyone else itself.
        QCOMPARE(QFileInfo(name).absolutePath(), QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation));
        LaunchChannel channel(key);
        QVERIFY(channel.listen());
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup
                                        | QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        QCOMPARE(QFileInfo(name).permissions() & others, QFile::Permissions());
        // Names differ between users.
        QVERIFY(LaunchChannel::serverName(QStringLiteral("k_uid0")) != LaunchChannel::serverName(QStringLiteral("k_uid1000")));

        if (!cvtest::canActAsOtherUser())
            QSKIP("needs root to knock as another user");
        int shown = 0;
        channel.setShowHandler([&shown] { ++shown; });
        QCOMPARE(request({QStringLiteral("--raw"), name, QStringLiteral("show\n")}, true), QByteArray("refused"));
        QTest::qWait(300);
        QCOMPARE(shown, 0);
    }
};

QTEST_GUILESS_MAIN(TestLaunchChannel)
#include "tst_launchchannel.moc"

#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QUuid>

#include "foreignsegment.h"
#include "app/instanceguard.h"
#include "otheruser.h"
#include "testsupport.h"

class TestInstanceGuard : public QObject
{
    Q_OBJECT

    static QString uniqueKey() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    static QString holderPath() { return cvtest::binDir() + QStringLiteral("/guard_holder"); }

private slots:
    void derivedKeys()
    {
        const QString base = QStringLiteral("Q7vT2mXk9LpR4wYc8NbZ3hJd6FsA1eGu");
        const QString lock = InstanceGuard::key(base, QStringLiteral("_memLockKey"));
        const QString segment = InstanceGuard::key(base, QStringLiteral("_sharedmemKey"));
        const QRegularExpression hex40(QStringLiteral("^[0-9a-f]{40}$"));
        QVERIFY(hex40.match(lock).hasMatch());
        QVERIFY(hex40.match(segment).hasMatch());
        QVERIFY(lock != segment);
        QCOMPARE(InstanceGuard::key(base, QStringLiteral("_memLockKey")), lock);
        // SHA-1 of "abc" is a published test vector.
        QCOMPARE(InstanceGuard::key(QStringLiteral("a"), QStringLiteral("bc")),
                 QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    }

    void userKeyCarriesTheUser()
    {
        const QString base = uniqueKey();
        QCOMPARE(InstanceGuard::userKey(base), base + QStringLiteral("_uid") + QString::number(::getuid()));
        InstanceGuard guard(base);
        QCOMPARE(guard.userBaseKey(), InstanceGuard::userKey(base));
    }

    // One user's copy must not stop another user's, before or after it is killed;
    // each user still runs one copy only.
    void otherUserRunsBesideAndAfterFirst()
    {
        if (!cvtest::canActAsOtherUser())
            QSKIP("needs root to start a copy as another user");
        const QString key = uniqueKey();
        QProcess mine;
        mine.start(holderPath(), {key});
        QVERIFY(mine.waitForReadyRead(10000));
        QCOMPARE(mine.readLine().trimmed(), QByteArray("running"));

        QProcess theirs;
        cvtest::runAsOtherUser(theirs);
        theirs.start(holderPath(), {key});
        QVERIFY(theirs.waitForReadyRead(10000));
        QCOMPARE(theirs.readLine().trimmed(), QByteArray("running"));

        QProcess theirSecond;
        cvtest::runAsOtherUser(theirSecond);
        theirSecond.start(holderPath(), {key});
        QVERIFY(theirSecond.waitForFinished(10000));
        QCOMPARE(theirSecond.readAllStandardOutput().trimmed(), QByteArray("refused"));
        QCOMPARE(theirSecond.exitCode(), 0);

        // The first user's copy dies; the other user starts again and runs.
        mine.kill();
        mine.waitForFinished();
        theirs.kill();
        theirs.waitForFinished();
        QProcess again;
        cvtest::runAsOtherUser(again);
        again.start(holderPath(), {key});
        QVERIFY(again.waitForReadyRead(10000));
        QCOMPARE(again.readLine().trimmed(), QByteArray("running"));
        again.kill();
        again.waitForFinished();
    }

    void environmentReplacesBaseKey()
    {
        qputenv("CARROWVANE_INSTANCE_KEY", "private-key");
        QCOMPARE(InstanceGuard::defaultBaseKey(), QStringLiteral("private-key"));
        qunsetenv("CARROWVANE_INSTANCE_KEY");
        QCOMPARE(InstanceGuard::defaultBaseKey(), QStringLiteral("Q7vT2mXk9LpR4wYc8NbZ3hJd6FsA1eGu"));
    }

    void secondGuardIsRefusedUntilFirstReleases()
    {
        const QString key = uniqueKey();
        InstanceGuard first(key);
        QVERIFY(first.tryRun());
        {
            InstanceGuard second(key);
            QVERIFY(!second.tryRun());
        }
        // The refused guard must not have taken the running copy's segment away.
        InstanceGuard third(key);
        QVERIFY(!third.tryRun());
        first.release();
        QVERIFY(third.tryRun());
    }

    void otherProcessIsRefusedWhileHolderRuns()
    {
        const QString key = uniqueKey();
        QProcess holder;
        holder.start(holderPath(), {key});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("running"));

        InstanceGuard guard(key);
        QVERIFY(!guard.tryRun());

        holder.kill();
        holder.waitForFinished();
    }

    void killedHolderLeavesNoStaleLock()
    {
        const QString key = uniqueKey();
        QProcess holder;
        holder.start(holderPath(), {key});
        QVERIFY(holder.waitForReadyRead(10000));
        QCOMPARE(holder.readLine().trimmed(), QByteArray("running"));
        holder.kill();   // SIGKILL: no destructor runs, the segment stays behind
        QVERIFY(holder.waitForFinished(10000));

        InstanceGuard guard(key);
        QVERIFY(guard.tryRun());
    }

    // Another program's segment under the guard's key refuses the guard; once
    // nothing has answered for it, the guard moves to a key of its own and
    // holds it against later copies, and the stranger's segment is left alone.
    void foreignSegmentUnderTheKeyIsLeftBehind()
    {
        const QString key = uniqueKey();
        ForeignSegment foreign(key);
        QVERIFY(foreign.planted());

        InstanceGuard guard(key);
        QVERIFY(!guard.tryRun());
        QVERIFY(guard.takeOver());
        QVERIFY(foreign.untouched());

        InstanceGuard later(key);
        QVERIFY(!later.tryRun());
        guard.release();
        QVERIFY(later.tryRun());
        later.release();
        QVERIFY(foreign.untouched());
    }

    // Two copies that both found the stranger: the first to take over wins,
    // the other finds the guard held again (and asks the winner).
    void onlyOneCopyTakesOver()
    {
        const QString key = uniqueKey();
        ForeignSegment foreign(key);
        QVERIFY(foreign.planted());
        InstanceGuard first(key);
        InstanceGuard second(key);
        QVERIFY(!first.tryRun());
        QVERIFY(!second.tryRun());
        QVERIFY(first.takeOver());
        QVERIFY(!second.takeOver());
        QVERIFY(!second.tryRun());
        QVERIFY(foreign.untouched());
    }

    void simultaneousStartsLetExactlyOneRun()
    {
        const QString key = uniqueKey();
        constexpr int copies = 6;
        QList<QProcess *> procs;
        for (int i = 0; i < copies; ++i) {
            auto *p = new QProcess(this);
            procs << p;
        }
        for (QProcess *p : procs)
            p->start(holderPath(), {key});

        // Every copy answers before any is stopped, so all of them raced for one guard.
        QList<QByteArray> answers;
        for (QProcess *p : procs) {
            QVERIFY(p->waitForReadyRead(10000));
            answers << p->readLine().trimmed();
        }
        int running = 0;
        int refused = 0;
        for (int i = 0; i < copies; ++i) {
            QProcess *p = procs.at(i);
            if (answers.at(i) == "running") {
                ++running;
                p->kill();
                p->waitForFinished();
            } else if (answers.at(i) == "refused") {
                ++refused;
                QVERIFY(p->waitForFinished(10000));
                QCOMPARE(p->exitStatus(), QProcess::NormalExit);
                QCOMPARE(p->exitCode(), 0);
            }
        }
        QCOMPARE(running, 1);
        QCOMPARE(refused, copies - 1);
    }
};

QTEST_GUILESS_MAIN(TestInstanceGuard)
#include "tst_instanceguard.moc"

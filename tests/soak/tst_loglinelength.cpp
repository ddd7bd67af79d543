// Found by the soak: a robot that writes one huge log line froze the window.
// Laying out one paragraph costs far more than its length (a line of 256 KB
// took seconds, one of a megabyte most of a minute), so the log view shows
// such a line cut, saying how much was left out.

#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

#include "../console/consolefixture.h"

namespace {

constexpr int kLimit = 8192;   // characters of one line on display

// Writes one log line to the robot's runner as its child would.
void feed(RobotConnection *robot, const QString &time, const QString &msg)
{
    QByteArray line = QJsonDocument(QJsonObject{{QStringLiteral("time"), time},
                                                {QStringLiteral("level"), QStringLiteral("info")},
                                                {QStringLiteral("msg"), msg}})
                          .toJson(QJsonDocument::Compact)
                      + '\n';
    QBuffer source(&line);
    source.open(QIODevice::ReadOnly);
    robot->runner()->readFromForTesting(&source);
}

} // namespace

class TestLogLineLength : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        simcloud::quiet();
        ct::resetHome();
        QVERIFY(simcloud::write(simcloud::defaultRobots()));
    }

    void longLinesAreShownCut_data()
    {
        QTest::addColumn<QString>("time");
        QTest::addColumn<QString>("msg");
        QTest::addColumn<QString>("shown");

        const QString prefix = QStringLiteral("12:00:01 INFO ");
        const int room = kLimit - int(prefix.size());

        const QString fits(room, QLatin1Char('a'));
        QTest::newRow("exactly the limit") << "12:00:01" << fits << prefix + fits;

        const QString over = fits + QLatin1Char('b');
        QTest::newRow("one character over")
            << "12:00:01" << over << prefix + fits + QStringLiteral(" \u2026 [1 more characters]");

        const QString mega(1 << 20, QLatin1Char('y'));
        QTest::newRow("a megabyte")
            << "12:00:01" << mega
            << prefix + mega.left(room) + QStringLiteral(" \u2026 [%1 more characters]").arg((1 << 20) - room);

        // A character outside the basic plane straddling the limit stays whole: it goes.
        const QString face = QString::fromUtf8("\xF0\x9F\x98\x80");
        const QString straddling = QString(room - 1, QLatin1Char('c')) + face + QStringLiteral("tail");
        QTest::newRow("no half character")
            << "12:00:01" << straddling
            << prefix + QString(room - 1, QLatin1Char('c')) + QStringLiteral(" \u2026 [6 more characters]");

        // The time text comes from the robot as well.
        const QString longTime(20000, QLatin1Char('9'));
        QTest::newRow("a huge time text")
            << longTime << QStringLiteral("hello")
            << longTime.left(kLimit) + QStringLiteral(" \u2026 [%1 more characters]").arg(20000 + 11 - kLimit);
    }

    void longLinesAreShownCut()
    {
        QFETCH(QString, time);
        QFETCH(QString, msg);
        QFETCH(QString, shown);

        // A signed-in workspace whose robot r1 has its log on display, the
        // case where every line is laid out as it comes.
        ct::resetHome();
        ct::Console c;
        WorkspaceSession *ws = c.current();
        QVERIFY(ct::signIn(c, ws));
        QVERIFY(ct::choose(c.tree(ws), QStringLiteral("r1"), QStringLiteral("Connect")));
        QVERIFY(ct::waitConnected(ws, QStringLiteral("r1")));
        ws->clearRobotLog(QStringLiteral("r1"));
        QVERIFY(c.logPage() && c.logPage()->view()->isVisible());
        LogView *view = c.logPage()->view();

        feed(ws->robot(QStringLiteral("r1")), time, msg);
        feed(ws->robot(QStringLiteral("r1")), QStringLiteral("12:00:02"), QStringLiteral("next"));
        QTRY_COMPARE(ct::blocks(view).size(), 2);
        // Painted: the long line laid out as it shows.
        QVERIFY(!view->viewport()->grab().isNull());
        const QStringList lines = ct::blocks(view);
        QCOMPARE(lines.at(0).size(), shown.size());
        QCOMPARE(lines.at(0), shown);
        QCOMPARE(lines.at(1), QStringLiteral("12:00:02 INFO next"));
    }
};

QTEST_MAIN(TestLogLineLength)
#include "tst_loglinelength.moc"

// Found by the soak: a robot that writes one huge log line froze the window.
// Laying out one paragraph costs far more than its length (a line of 256 KB
// took seconds, one of a megabyte most of a minute), so the log view shows
// such a line cut, saying how much was left out.

#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTreeWidgetItem>
#include <QtTest>

#include <memory>
#include <vector>

#include "connectdialog.h"
#include "records.h"
#include "robotinfo.h"
#include "treewidgets.h"

class ConsoleTestAccess
{
public:
    static void receivedLog(ConnectDialog &d, Session *s, const QString &time, const QString &level,
                            const QString &msg)
    {
        d.receivedLog(s, time, level, msg);
    }
    static void robotsListed(ConnectDialog &d, Session *s, const QList<RobotInfo *> &robots)
    {
        d.robotsListed(s, robots);
    }
    static void handleWSClicked(ConnectDialog &d, const QString &id) { d.handleWSClicked(id); }
};

namespace {

constexpr int kLimit = 8192;   // characters of one line on display

// A signed-in workspace whose robot r1 has its log page on display, the case
// where every line is laid out as it comes.
struct Board
{
    ConnectDialog dlg;
    Workspace *ws = nullptr;
    Session *robot = nullptr;
    std::unique_ptr<RobotInfo> record = std::make_unique<RobotInfo>(RobotInfo{"r1", "Alpha"});

    Board()
    {
        ws = dlg.currentWs();
        ws->name = QStringLiteral("Acme");
        ConsoleTestAccess::robotsListed(dlg, ws->session(QString()), {record.get()});
        QTreeWidgetItem *header = ws->tree->topLevelItem(0);
        for (int i = 0; i < header->childCount(); ++i) {
            if (header->child(i)->data(0, Qt::UserRole).toString() == QLatin1String("r1"))
                ws->tree->setCurrentItem(header->child(i));
        }
        robot = ws->session(QStringLiteral("r1"));
        if (robot) {
            robot->currentPage = robot->logPage;
            ConsoleTestAccess::handleWSClicked(dlg, ws->id);
        }
    }

    QStringList lines() const
    {
        QStringList out;
        for (QTextBlock b = robot->logView->document()->firstBlock(); b.isValid(); b = b.next())
            out << b.text();
        return out;
    }
};

} // namespace

class TestLogLineLength : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Nothing here starts a child; the stand-ins stay quiet all the same.
        qputenv("CARROWVANE_SIM_LOG_INTERVAL_MS", "3600000");
        qputenv("CARROWVANE_SIM_HEARTBEAT_MS", "3600000");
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

        Board b;
        QVERIFY(b.robot && b.robot->logView);
        QVERIFY(b.robot->logView->isVisible());
        ConsoleTestAccess::receivedLog(b.dlg, b.robot, time, QStringLiteral("info"), msg);
        ConsoleTestAccess::receivedLog(b.dlg, b.robot, QStringLiteral("12:00:02"), QStringLiteral("info"),
                                       QStringLiteral("next"));
        QTRY_COMPARE(b.lines().size(), 2);
        QCOMPARE(b.lines().at(0).size(), shown.size());
        QCOMPARE(b.lines().at(0), shown);
        QCOMPARE(b.lines().at(1), QStringLiteral("12:00:02 INFO next"));
    }
};

QTEST_MAIN(TestLogLineLength)
#include "tst_loglinelength.moc"

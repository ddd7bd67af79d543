// The whole-program tests find the program's windows with xdotool. While
// other windows of the program come and go (menus closing, balloons,
// tooltips), a search must still see every window that stays: a soak once
// took a menu for closed because a search came back empty, and its next click
// went to closing that menu instead of to the button under it.

#include <QApplication>
#include <QLabel>
#include <QProcess>
#include <QTest>
#include <QTimer>

#include "desktop.h"

using namespace desktop;

namespace {

const QString kKeeperTitle = QStringLiteral("window search keeper");

// The other side: one window that stays, and short-lived tooltips beside it.
int churn(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QLabel keeper(QStringLiteral("stays"));
    keeper.setWindowTitle(kKeeperTitle);
    keeper.setGeometry(20, 20, 200, 60);
    keeper.show();
    QTimer tick;
    int n = 0;
    QObject::connect(&tick, &QTimer::timeout, &app, [&] {
        auto *tip = new QLabel(QStringLiteral("tip"), nullptr, Qt::ToolTip);
        tip->setGeometry(300 + n % 50, 300, 60, 20);
        tip->show();
        QTimer::singleShot(7, tip, [tip] { delete tip; });
        ++n;
    });
    tick.start(5);
    QTimer::singleShot(120000, &app, &QCoreApplication::quit);   // never outlives a lost test
    return app.exec();
}

} // namespace

class TestWindowSearch : public QObject
{
    Q_OBJECT

private slots:
    void windowThatStaysIsAlwaysFound()
    {
        QProcess other;
        other.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--churn")});
        QVERIFY(other.waitForStarted());
        qulonglong keeper = 0;
        QVERIFY(waitFor([&] { return (keeper = windowByName(kKeeperTitle, other.processId())) != 0; }, 20000));

        int missed = 0;
        int missedByName = 0;
        for (int i = 0; i < 150; ++i) {
            if (!visibleWindows(other.processId()).contains(keeper))
                ++missed;
            if (windowByName(kKeeperTitle, other.processId()) != keeper)
                ++missedByName;
        }
        other.kill();
        other.waitForFinished();
        QCOMPARE(missed, 0);
        QCOMPARE(missedByName, 0);
    }
};

int main(int argc, char *argv[])
{
    if (argc > 1 && qstrcmp(argv[1], "--churn") == 0)
        return churn(argc, argv);
    QCoreApplication app(argc, argv);
    TestWindowSearch test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_windowsearch.moc"

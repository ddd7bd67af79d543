// Under openbox, fresh starts of the whole program, first starts and starts
// at a stored place in turn: a workspace button's menu opens where the
// pointer is. (Qt must know where the window manager put the frameless console;
// when it did not, every menu of that run opened off by the window's offset.)

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include "desktop.h"
#include "testsupport.h"

using namespace desktop;

namespace {

// The first workspace's button in the strip, from the console's top-left corner.
const QPoint kWorkspaceButton(39, 137);
constexpr int kStarts = 12;

// A window of the program that was not there before: the menu just opened.
qulonglong newWindow(qint64 pid, const QList<qulonglong> &before)
{
    const QList<qulonglong> windows = visibleWindows(pid);
    for (qulonglong window : windows) {
        if (!before.contains(window))
            return window;
    }
    return 0;
}

} // namespace

class TestMenuPlace : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        QVERIFY(QFile::exists(cvtest::binDir() + QStringLiteral("/carrowvane-tray")));
        QVERIFY2(waitFor(windowManagerPresent, 30000), "no EWMH window manager");
    }

    void menusOpenAtThePointer_data()
    {
        QTest::addColumn<bool>("storedPlace");
        for (int i = 1; i <= kStarts; ++i)
            QTest::addRow("start %d, %s", i, i % 2 ? "first" : "stored place") << (i % 2 == 0);
    }

    void menusOpenAtThePointer()
    {
        QFETCH(bool, storedPlace);
        const QString ini = cvtest::appDataDir() + QStringLiteral("/tray.ini");
        QFile::remove(ini);
        if (storedPlace)
            QVERIFY(cvtest::writeFile(ini, "[General]\nx=300\ny=150\nwidth=800\nheight=500\n"));

        QProcess app;
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(cvtest::binDir() + QStringLiteral("/carrowvane-tray"), {});
        QVERIFY(app.waitForStarted());
        qulonglong console = 0;
        QVERIFY(waitFor([&] { return (console = windowByName(kConsoleTitle, app.processId())) != 0; }, 20000));
        QVERIFY(waitFor([&] { return activeWindow() == console; }, 10000));
        const QRect place = geometry(console);
        if (storedPlace)
            QCOMPARE(place.topLeft(), QPoint(300, 150));

        const QPoint pointer = place.topLeft() + kWorkspaceButton;
        const QList<qulonglong> before = visibleWindows(app.processId());
        click(pointer, 3);
        qulonglong menu = 0;
        QVERIFY(waitFor([&] { return (menu = newWindow(app.processId(), before)) != 0; }, 5000));
        const QPoint opened = geometry(menu).topLeft();
        key(QStringLiteral("Escape"));
        app.terminate();
        QVERIFY(app.waitForFinished(15000));
        QVERIFY2(opened == pointer, qPrintable(QStringLiteral("menu at %1,%2, pointer at %3,%4, console at %5,%6")
                                                   .arg(opened.x()).arg(opened.y()).arg(pointer.x())
                                                   .arg(pointer.y()).arg(place.x()).arg(place.y())));
    }
};

QTEST_GUILESS_MAIN(TestMenuPlace)
#include "tst_menuplace.moc"

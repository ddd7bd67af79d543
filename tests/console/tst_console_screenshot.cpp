// The console on a real X server after signing in to the demo cloud: checks
// the dark palette where it should be and, when CV_SCREENSHOT_DIR is set,
// saves the pictures there (console-sign-in.png, console-signed-in.png).

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QtTest>

#include "workspacefixture.h"

namespace {

// The colour at the middle of a widget, as the console's picture shows it.
QColor colourAt(const QImage &shot, QWidget *console, QWidget *widget, QPoint offset = {})
{
    const QPoint p = widget->mapTo(console, offset.isNull() ? widget->rect().center() : offset);
    const qreal dpr = shot.devicePixelRatio();
    return shot.pixelColor(int(p.x() * dpr), int(p.y() * dpr));
}

bool near(const QColor &a, const QColor &b)
{
    return qAbs(a.red() - b.red()) <= 6 && qAbs(a.green() - b.green()) <= 6 && qAbs(a.blue() - b.blue()) <= 6;
}

} // namespace

class TestScreenshot : public QObject
{
    Q_OBJECT
private slots:
    void signedInConsole();
};

void TestScreenshot::signedInConsole()
{
    wt::demoStandIns();
    wt::resetHome();
    ConnectDialog dlg;
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    Workspace *ws = dlg.currentWs();
    Session *s = wt::signInSession(ws);
    wt::fill(s, QStringLiteral("acme"));
    const QString dir = qEnvironmentVariable("CV_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QVERIFY(dlg.grab().save(QDir(dir).filePath(QStringLiteral("console-sign-in.png"))));
    }
    emit s->workspaceEdit->returnPressed();
    QVERIFY(wt::waitSignedIn(ws));
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
    // Let the layout settle on the signed-in page.
    QTRY_VERIFY(s->noRobotsPage->isVisible() && s->noRobotsPage->width() > 300);
    QCoreApplication::processEvents();

    const QImage shot = dlg.grab().toImage();
    QVERIFY(!shot.isNull());
    Ui::ConnectDialog *ui = ConsoleTestAccess::ui(dlg);
    if (!dir.isEmpty()) {
        QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("console-signed-in.png"))));
    }
    QVERIFY(near(colourAt(shot, &dlg, ui->versionText->parentWidget(), QPoint(4, 4)), QColor("#202225")));
    QVERIFY(near(colourAt(shot, &dlg, s->noRobotsPage, QPoint(8, 8)), QColor("#36393f")));
    // The robots column with its transparent tree.
    QVERIFY(!ui->tabBarWidget->isHidden());
    QVERIFY(near(colourAt(shot, &dlg, ws->tree, QPoint(ws->tree->width() - 4, ws->tree->height() - 4)),
                 QColor("#32353b")));
}

QTEST_MAIN(TestScreenshot)
#include "tst_console_screenshot.moc"

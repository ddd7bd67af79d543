// The console on a real X server after signing in to the demo cloud: checks
// the dark palette where it should be and, when CV_SCREENSHOT_DIR is set,
// saves the pictures there (console-sign-in.png, console-signed-in.png).

#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QtTest>

#include "consolefixture.h"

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
    ct::demoStandIns();
    ct::resetHome();
    ct::Console c;
    ConnectDialog &dlg = c.window;
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    WorkspaceSession *ws = c.current();
    ct::fillForm(c, QStringLiteral("acme"), ct::kIdentity, ct::kPassword);
    const QString dir = qEnvironmentVariable("CV_SCREENSHOT_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        QVERIFY(dlg.grab().save(QDir(dir).filePath(QStringLiteral("console-sign-in.png"))));
    }
    QTest::keyClick(c.signInPage()->workspaceField(), Qt::Key_Return);
    QTRY_VERIFY_WITH_TIMEOUT(ws->isSignedIn(), 30000);
    QTRY_COMPARE(cvtest::childProcesses(QStringLiteral("carrowvane-runner")).size(), 0);
    // Let the layout settle on the signed-in page.
    QWidget *page = c.window.pages()->noRobotsPage();
    QTRY_VERIFY(page && page->isVisible() && page->width() > 300);
    QCoreApplication::processEvents();

    const QImage shot = dlg.grab().toImage();
    QVERIFY(!shot.isNull());
    Ui::ConnectDialog *ui = dlg.form();
    if (!dir.isEmpty()) {
        QVERIFY(shot.save(QDir(dir).filePath(QStringLiteral("console-signed-in.png"))));
    }
    QVERIFY(near(colourAt(shot, &dlg, ui->versionText->parentWidget(), QPoint(4, 4)), QColor("#202225")));
    QVERIFY(near(colourAt(shot, &dlg, page, QPoint(8, 8)), QColor("#36393f")));
    // The robots column with its transparent tree.
    QVERIFY(!ui->tabBarWidget->isHidden());
    RobotTree *tree = c.tree(ws);
    QVERIFY(near(colourAt(shot, &dlg, tree, QPoint(tree->width() - 4, tree->height() - 4)), QColor("#32353b")));
}

QTEST_MAIN(TestScreenshot)
#include "tst_console_screenshot.moc"

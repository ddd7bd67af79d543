// The console's first frame with nothing stored: what it leaves for later.
// Its own pictures are read by the built-in PNG decoder and the sign-in
// button's busy GIF is opened on first need, so the window comes up without
// loading a single image-format plugin; the animation is still there once
// it is asked for. (Run alone in its own process: any image read before
// would have loaded the plugins already.)

#include <QDir>
#include <QLibraryInfo>
#include <QMovie>
#include <QtTest>

#include "consolefixture.h"

namespace {

// The image-format plugins mapped into this process.
QStringList imagePluginsLoaded()
{
    QStringList found;
    const QByteArray maps = cvtest::readFile(QStringLiteral("/proc/self/maps"));
    for (const QByteArray &line : maps.split('\n')) {
        const qsizetype path = line.indexOf('/');
        if (path >= 0 && line.contains("/imageformats/")) {
            const QString file = QFileInfo(QString::fromLocal8Bit(line.mid(path))).fileName();
            if (!found.contains(file))
                found << file;
        }
    }
    return found;
}

} // namespace

class TestFirstFrame : public QObject
{
    Q_OBJECT
private slots:
    void noImagePluginUntilOneIsNeeded();
};

void TestFirstFrame::noImagePluginUntilOneIsNeeded()
{
    if (!QFileInfo::exists(QStringLiteral("/proc/self/maps")))
        QSKIP("needs /proc/self/maps to see which libraries are loaded");
    const QDir pluginDir(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/imageformats"));
    if (pluginDir.entryList({QStringLiteral("*qgif*")}, QDir::Files).isEmpty())
        QSKIP("no GIF image-format plugin installed");
    ct::demoStandIns();
    ct::resetHome();
    QVERIFY(imagePluginsLoaded().isEmpty());

    ct::Console c;
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    SignInPage *page = c.signInPage();
    QVERIFY(page && c.shownPage() == page);
    QVERIFY(c.window.grab().width() > 0);   // every widget painted once
    QVERIFY2(imagePluginsLoaded().isEmpty(), qPrintable(imagePluginsLoaded().join(QStringLiteral(", "))));

    // The busy animation, asked for, is read (and its plugin loaded) then.
    QMovie *movie = page->signInButton()->movie();
    QVERIFY(movie);
    QVERIFY(movie->isValid());
    QVERIFY(movie->frameCount() > 1);
    QVERIFY(!imagePluginsLoaded().filter(QStringLiteral("qgif")).isEmpty());
}

QTEST_MAIN(TestFirstFrame)
#include "tst_console_firstframe.moc"

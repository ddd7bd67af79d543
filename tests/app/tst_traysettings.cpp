// tray.ini on a real file system as a damaged or hostile machine leaves it:
// only a regular file (or a link to one) of a sane size is read and saved;
// anything else is left exactly as it is, and the program neither blocks nor
// reads without end. Run through a small program, since the settings object
// opens its file before main.

#include "testsupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QtTest>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

enum class Kind { Regular, LinkToRegular, Fifo, LinkToDevZero, Oversized, DanglingLink };

QString iniPath()
{
    return cvtest::appDataDir() + QStringLiteral("/tray.ini");
}

QString elsewhere()
{
    return QDir::homePath() + QStringLiteral("/elsewhere/tray.ini");
}

// A save that follows the link and renames a new file over its target must
// never reach the real /dev/zero: as root the test links to a zero device of
// its own (as anybody else, /dev is not writable and the real one is safe).
QString zeroDevice()
{
    if (::geteuid() != 0)
        return QStringLiteral("/dev/zero");
    const QString node = QDir::homePath() + QStringLiteral("/zero");
    if (!QFileInfo::exists(node)
        && ::mknod(QFile::encodeName(node).constData(), S_IFCHR | 0666, makedev(1, 5)) != 0)
        return {};
    return node;
}

// Where a link made by make() points.
QString linkTarget(Kind kind)
{
    return kind == Kind::LinkToDevZero ? zeroDevice() : elsewhere();
}

void make(Kind kind)
{
    const QString path = iniPath();
    QFile::remove(path);
    QDir().mkpath(QFileInfo(elsewhere()).absolutePath());
    QFile::remove(elsewhere());
    switch (kind) {
    case Kind::Regular:
        QVERIFY(cvtest::writeFile(path, "[General]\nx=5\n"));
        break;
    case Kind::LinkToRegular:
        QVERIFY(cvtest::writeFile(elsewhere(), "[General]\nx=5\n"));
        QVERIFY(QFile::link(elsewhere(), path));
        break;
    case Kind::Fifo:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Kind::LinkToDevZero:
        QVERIFY(QFile::link(zeroDevice(), path));
        break;
    case Kind::Oversized: {
        QVERIFY(cvtest::writeFile(path, "[General]\nx=5\n"));
        QFile file(path);
        QVERIFY(file.resize(17 * 1024 * 1024));   // sparse: costs no disk
        break;
    }
    case Kind::DanglingLink:
        QVERIFY(QFile::link(elsewhere(), path));
        break;
    }
}

// What the file system says about a path, to see it was left alone.
QString fingerprint(const QString &path)
{
    struct stat st;
    if (::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("missing");
    QString print = QStringLiteral("mode %1 size %2 mtime %3.%4 target %5")
                        .arg(st.st_mode, 0, 8)
                        .arg(qint64(st.st_size))
                        .arg(qint64(st.st_mtim.tv_sec))
                        .arg(qint64(st.st_mtim.tv_nsec))
                        .arg(QFileInfo(path).symLinkTarget());
    if (S_ISREG(st.st_mode)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly)) {
            QCryptographicHash hash(QCryptographicHash::Sha1);
            hash.addData(&file);
            print += QStringLiteral(" sha1 ") + QString::fromLatin1(hash.result().toHex());
        }
    }
    return print;
}

qint64 residentKb(qint64 pid)
{
    const QByteArray status = cvtest::readFile(QStringLiteral("/proc/%1/status").arg(pid));
    const int at = status.indexOf("VmRSS:");
    return at < 0 ? 0 : status.mid(at + 6, status.indexOf('\n', at) - at - 6).trimmed().split(' ').first().toLongLong();
}

// Waits for the probe to print `marker`, or to end; a probe that blocks or
// grows past 300 MB is killed.
bool waitFor(QProcess &probe, const QByteArray &marker, QByteArray *out, QString *why)
{
    QElapsedTimer clock;
    clock.start();
    while (!out->contains(marker)) {
        if (probe.state() == QProcess::NotRunning && !probe.bytesAvailable()) {
            *why = QStringLiteral("ended without \"%1\"").arg(QString::fromLatin1(marker));
            return false;
        }
        if (clock.elapsed() > 20000) {
            *why = QStringLiteral("blocked");
            return false;
        }
        if (residentKb(probe.processId()) > 300 * 1024) {
            *why = QStringLiteral("read without end");
            return false;
        }
        probe.waitForReadyRead(50);
        *out += probe.readAllStandardOutput();
    }
    return true;
}

} // namespace

class TestTraySettings : public QObject
{
    Q_OBJECT
private slots:
    void storedFiles_data();
    void storedFiles();
    void swappedForAFifoBeforeASave();
};

void TestTraySettings::storedFiles_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QByteArray>("read");
    QTest::addColumn<bool>("saved");

    QTest::newRow("regular file") << Kind::Regular << QByteArray("x=5") << true;
    QTest::newRow("link to a regular file") << Kind::LinkToRegular << QByteArray("x=5") << true;
    QTest::newRow("fifo") << Kind::Fifo << QByteArray("x=\n") << false;
    QTest::newRow("link to /dev/zero") << Kind::LinkToDevZero << QByteArray("x=\n") << false;
    QTest::newRow("larger than 16 MiB") << Kind::Oversized << QByteArray("x=\n") << false;
    QTest::newRow("dangling link") << Kind::DanglingLink << QByteArray("x=\n") << false;
}

void TestTraySettings::storedFiles()
{
    QFETCH(Kind, kind);
    QFETCH(QByteArray, read);
    QFETCH(bool, saved);
    if (kind == Kind::LinkToDevZero && zeroDevice().isEmpty())
        QSKIP("no device node of the test's own (mknod refused)");
    make(kind);
    if (QTest::currentTestFailed())
        return;
    const QString before = fingerprint(iniPath());
    const QString targetBefore = fingerprint(linkTarget(kind));

    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(cvtest::binDir() + QStringLiteral("/traysettings_probe"), {});
    QVERIFY(probe.waitForStarted());
    QByteArray out;
    QString why;
    const bool started = waitFor(probe, "\n", &out, &why);
    if (!started)
        probe.kill();
    probe.waitForFinished(started ? 0 : 5000);
    QVERIFY2(started, qPrintable(why));
    QVERIFY2(out.startsWith(read), out.constData());
    probe.write("go\n");
    const bool ended = waitFor(probe, "saved", &out, &why);
    if (!ended)
        probe.kill();
    QVERIFY(probe.waitForFinished(5000));
    QVERIFY2(ended, qPrintable(why));
    QCOMPARE(probe.exitCode(), 0);
    // What the program holds in memory is the same either way.
    QVERIFY2(out.contains("x=77 saved"), out.constData());

    if (saved) {
        // Saved through a link, which stays a link.
        QCOMPARE(QFileInfo(iniPath()).isSymLink(), kind == Kind::LinkToRegular);
        QVERIFY2(cvtest::readFile(iniPath()).contains("x=77"), cvtest::readFile(iniPath()).constData());
    } else {
        QCOMPARE(fingerprint(iniPath()), before);
        QCOMPARE(fingerprint(linkTarget(kind)), targetBefore);
    }
    QFile::remove(iniPath());
}

void TestTraySettings::swappedForAFifoBeforeASave()
{
    make(Kind::Regular);
    QProcess probe;
    probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    probe.start(cvtest::binDir() + QStringLiteral("/traysettings_probe"), {});
    QVERIFY(probe.waitForStarted());
    QByteArray out;
    QString why;
    QVERIFY2(waitFor(probe, "x=5\n", &out, &why), qPrintable(why));

    // Another program puts a FIFO where the file was, while this one runs.
    QVERIFY(QFile::remove(iniPath()));
    QCOMPARE(::mkfifo(QFile::encodeName(iniPath()).constData(), 0600), 0);
    const QString before = fingerprint(iniPath());
    probe.write("go\n");
    const bool ended = waitFor(probe, "saved", &out, &why);
    if (!ended)
        probe.kill();
    QVERIFY(probe.waitForFinished(5000));
    QVERIFY2(ended, qPrintable(why));
    QCOMPARE(fingerprint(iniPath()), before);
    QFile::remove(iniPath());
}

QTEST_GUILESS_MAIN(TestTraySettings)
#include "tst_traysettings.moc"

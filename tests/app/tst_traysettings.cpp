// tray.ini on a real file system as a damaged or hostile machine leaves it:
// only a regular file (or a link to one) of a sane size is read and saved;
// anything else is left exactly as it is, and the program neither blocks nor
// reads without end. Run through a small program, so that a probe that
// blocks on its file can be killed.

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

// Where a link made by make() points.
QString linkTarget(Kind kind)
{
    return kind == Kind::LinkToDevZero ? cvtest::zeroDevice() : elsewhere();
}

void make(Kind kind)
{
    const QString path = iniPath();
    QFile::remove(path);
    QDir().mkpath(QFileInfo(elsewhere()).absolutePath());
    QFile::remove(elsewhere());
    switch (kind) {
    case Kind::Regular:
        QVERIFY(cvtest::writeFile(path, "[General]\nx=5\ny=6\n"));
        break;
    case Kind::LinkToRegular:
        QVERIFY(cvtest::writeFile(elsewhere(), "[General]\nx=5\ny=6\n"));
        QVERIFY(QFile::link(elsewhere(), path));
        break;
    case Kind::Fifo:
        QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        break;
    case Kind::LinkToDevZero:
        QVERIFY(QFile::link(cvtest::zeroDevice(), path));
        break;
    case Kind::Oversized: {
        QVERIFY(cvtest::writeFile(path, "[General]\nx=5\ny=6\n"));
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

// The probe program, started; until() waits for what it prints, and kills a
// probe that blocks or grows past 300 MB.
struct Probe
{
    QProcess process;
    QByteArray out;
    QString why;

    Probe()
    {
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(cvtest::binDir() + QStringLiteral("/traysettings_probe"), {});
    }

    bool until(const QByteArray &marker)
    {
        QElapsedTimer clock;
        clock.start();
        while (!out.contains(marker)) {
            if (process.state() == QProcess::NotRunning && !process.bytesAvailable())
                why = QStringLiteral("ended without \"%1\"").arg(QString::fromLatin1(marker));
            else if (clock.elapsed() > 20000)
                why = QStringLiteral("blocked");
            else if (residentKb(process.processId()) > 300 * 1024)
                why = QStringLiteral("read without end");
            if (!why.isEmpty()) {
                process.kill();
                process.waitForFinished(5000);
                return false;
            }
            process.waitForReadyRead(50);
            out += process.readAllStandardOutput();
        }
        return true;
    }

    // Sets "x" and lets the settings save; true once the probe has ended well.
    bool save()
    {
        process.write("go\n");
        return until("saved") && process.waitForFinished(5000) && process.exitCode() == 0;
    }
};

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
    if (kind == Kind::LinkToDevZero && cvtest::zeroDevice().isEmpty())
        QSKIP("no device node of the test's own (mknod refused)");
    make(kind);
    if (QTest::currentTestFailed())
        return;
    const QString before = fingerprint(iniPath());
    const QString targetBefore = fingerprint(linkTarget(kind));

    Probe probe;
    QVERIFY2(probe.until("\n"), qPrintable(probe.why));
    QVERIFY2(probe.out.startsWith(read), probe.out.constData());
    QVERIFY2(probe.save(), qPrintable(probe.why));
    // What the program holds in memory is the same either way.
    QVERIFY2(probe.out.contains("x=77 saved"), probe.out.constData());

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
    Probe probe;
    QVERIFY2(probe.until("x=5\n"), qPrintable(probe.why));

    // Another program puts a FIFO where the file was, while this one runs.
    QVERIFY(QFile::remove(iniPath()));
    QCOMPARE(::mkfifo(QFile::encodeName(iniPath()).constData(), 0600), 0);
    const QString before = fingerprint(iniPath());
    QVERIFY2(probe.save(), qPrintable(probe.why));
    QCOMPARE(fingerprint(iniPath()), before);
    QFile::remove(iniPath());
}

QTEST_GUILESS_MAIN(TestTraySettings)
#include "tst_traysettings.moc"

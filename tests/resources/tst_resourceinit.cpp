// main registers the bundle by name once more at start-up, on top of the
// registration its static initialiser made.

#include <QDirIterator>
#include <QFileInfo>
#include <QtTest>

#include "resourcebytes.h"

class TestResourceInit : public QObject
{
    Q_OBJECT

private slots:
    void secondRegistrationKeepsTheTree();
};

static QStringList treeListing()
{
    QStringList found;
    for (const char *root : {":/images", ":/fonts", ":/resources"}) {
        QDirIterator it(QString::fromLatin1(root), QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << it.next();
    }
    found.sort();
    return found;
}

void TestResourceInit::secondRegistrationKeepsTheTree()
{
    const QStringList before = treeListing();
    QVERIFY(before.contains(QStringLiteral(":/images/carrowvane.png")));
    const QByteArray icon = cvtest::readResource(QStringLiteral(":/images/carrowvane.png"));
    QVERIFY(!icon.isEmpty());

    Q_INIT_RESOURCE(carrowvane);
    QCOMPARE(treeListing(), before);
    QCOMPARE(cvtest::readResource(QStringLiteral(":/images/carrowvane.png")), icon);
    QVERIFY(QFileInfo::exists(QStringLiteral(":/resources/carrowvane.desktop")));
}

QTEST_GUILESS_MAIN(TestResourceInit)
#include "tst_resourceinit.moc"

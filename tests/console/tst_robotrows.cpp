// The robot tree's rows as a user meets them: the heading and the
// placeholder, menus from the mouse and the keyboard, Return on a row, what a
// screen reader reads, the selection's and the hover's colours, and a chatty
// robot or a long list costing the tree no more than it must.

#include <QAccessible>
#include <QBuffer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QtTest>

#include "consolefixture.h"

namespace {

QStringList entryTexts(const QMenu *menu)
{
    QStringList texts;
    for (const QAction *a : menu->actions())
        texts << a->text();
    return texts;
}

// Runs `count` lines through a robot's runner as one read of its output.
void feedLines(RobotConnection *robot, int count)
{
    QByteArray bytes;
    for (int i = 0; i < count; ++i) {
        bytes += QJsonDocument(QJsonObject{{"time", "T"}, {"level", "info"}, {"msg", QString::number(i)}})
                     .toJson(QJsonDocument::Compact)
                 + '\n';
    }
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    robot->runner()->readFromForTesting(&source);
}

int countColour(const QImage &image, const QRect &rect, const QColor &colour)
{
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            n += image.pixelColor(x, y) == colour ? 1 : 0;
    }
    return n;
}

QAccessibleInterface *cellNamed(QAccessibleInterface *tree, const QString &name)
{
    for (int i = 0; i < tree->childCount(); ++i) {
        QAccessibleInterface *child = tree->child(i);
        if (child && child->text(QAccessible::Name) == name)
            return child;
    }
    return nullptr;
}

} // namespace

class TestRobotRows : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void headingAndPlaceholder();
    void menusFromMouseAndKeyboard_data();
    void menusFromMouseAndKeyboard();
    void returnActivatesRobotRows();
    void screenReaderReadsRows();
    void selectionAndHoverColours();
    void chattyRobotChangesItsRowOncePerPass();
    void noWidgetPerRow();
};

void TestRobotRows::init()
{
    simcloud::quiet();
    ct::resetHome();
    QVERIFY(simcloud::write(simcloud::defaultRobots()));
}

void TestRobotRows::cleanup()
{
    ct::closeAllDialogs();
}

void TestRobotRows::headingAndPlaceholder()
{
    ct::Console c;
    RobotTree *tree = c.tree(c.current());
    RobotListModel *rows = tree->robots();
    QVERIFY(tree->isHeaderHidden());
    QCOMPARE(tree->accessibleName(), QStringLiteral("Robots"));

    const QModelIndex heading = rows->headingIndex();
    QCOMPARE(heading.data().toString(), QStringLiteral("ROBOTS"));
    QCOMPARE(heading.data(Qt::AccessibleTextRole).toString(), QStringLiteral("Robots"));
    QVERIFY(!(heading.flags() & Qt::ItemIsSelectable));
    QVERIFY(tree->isExpanded(heading));

    // Before the first list: a disabled "Connect" in the robots' place.
    QCOMPARE(rows->rowCount(heading), 1);
    const QModelIndex placeholder = rows->index(0, 0, heading);
    QCOMPARE(placeholder.data().toString(), QStringLiteral("Connect"));
    QCOMPARE(placeholder.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Unavailable"));
    QVERIFY(!(placeholder.flags() & Qt::ItemIsSelectable));
    QVERIFY(!rows->robotAt(placeholder));
    tree->setCurrentIndex(placeholder);
    QVERIFY(tree->selectionModel()->selectedIndexes().isEmpty());
}

void TestRobotRows::menusFromMouseAndKeyboard_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("which");
    QTest::addColumn<QStringList>("entries");

    const QStringList robot{"Connect", "Logs", "Clear", "Disconnect", "Lock"};
    const QStringList heading{"Connect All", "Disconnect All"};
    for (const char *how : {"right click", "menu key", "shift+f10"}) {
        QTest::addRow("%s on a robot", how) << how << "robot" << robot;
        QTest::addRow("%s on the heading", how) << how << "heading" << heading;
        QTest::addRow("%s on the placeholder", how) << how << "placeholder" << QStringList();
        QTest::addRow("%s on the heading before sign-in", how) << how << "heading before sign-in" << QStringList();
    }
}

void TestRobotRows::menusFromMouseAndKeyboard()
{
    QFETCH(QString, how);
    QFETCH(QString, which);
    QFETCH(QStringList, entries);

    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    QVERIFY(QTest::qWaitForWindowActive(&c.window));
    if (which == QLatin1String("robot") || which == QLatin1String("heading")) {
        QVERIFY(ct::signIn(c, ws));
        tree->setFocus();
        QTRY_VERIFY(tree->hasFocus());
    }

    RobotListModel *rows = tree->robots();
    QModelIndex index = rows->headingIndex();
    if (which == QLatin1String("robot"))
        index = ct::rowIndex(tree, QStringLiteral("r2"));
    else if (which == QLatin1String("placeholder"))
        index = rows->index(0, 0, rows->headingIndex());
    QVERIFY(index.isValid());
    tree->setCurrentIndex(index);

    const QPoint at = tree->visualRect(index).center();
    if (how == QLatin1String("right click")) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &event);
    } else if (how == QLatin1String("menu key")) {
        QTest::keyClick(tree, Qt::Key_Menu);
    } else {
        QTest::keyClick(tree, Qt::Key_F10, Qt::ShiftModifier);
    }

    if (entries.isEmpty()) {
        QCoreApplication::processEvents();   // a menu opens at once or not at all
        QVERIFY(!tree->rowMenu() || !tree->rowMenu()->isVisible());
        return;
    }
    QTRY_VERIFY(tree->rowMenu() && tree->rowMenu()->isVisible());
    QMenu *menu = tree->rowMenu();
    QCOMPARE(entryTexts(menu), entries);
    // Opened at the row, not somewhere else on the screen.
    const QRect rowOnScreen(tree->viewport()->mapToGlobal(tree->visualRect(index).topLeft()),
                            tree->visualRect(index).size());
    QVERIFY(qAbs(menu->pos().y() - rowOnScreen.center().y()) <= rowOnScreen.height());
    // Chosen from the keyboard, the first entry acts on that row.
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
    QTRY_VERIFY(!menu->isVisible());
    if (which == QLatin1String("robot")) {
        QVERIFY(ct::waitConnected(ws, QStringLiteral("r2")));
        QCOMPARE(ws->robot(QStringLiteral("r1"))->state(), RobotConnection::State::Offline);
    } else {
        for (const QString id : {"r1", "r2", "r3"})
            QVERIFY2(ct::waitConnected(ws, id), qPrintable(id));
    }
}

void TestRobotRows::returnActivatesRobotRows()
{
    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    QVERIFY(ct::signIn(c, ws));
    QSignalSpy activated(tree, &RobotTree::robotActivated);

    tree->setCurrentIndex(tree->robots()->headingIndex());
    QTest::keyClick(tree, Qt::Key_Return);
    QCOMPARE(activated.count(), 0);

    tree->setCurrentIndex(ct::rowIndex(tree, QStringLiteral("r2")));
    QTest::keyClick(tree, Qt::Key_Return);
    QTest::keyClick(tree, Qt::Key_Enter);
    QCOMPARE(activated.count(), 2);
    QCOMPARE(activated.at(0).at(0).toString(), QStringLiteral("r2"));

    // A click chooses the row and activates nothing.
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {},
                      tree->visualRect(ct::rowIndex(tree, QStringLiteral("r3"))).center());
    QCOMPARE(ws->selectedRobotId(), QStringLiteral("r3"));
    QCOMPARE(tree->selectionModel()->selectedIndexes(), QModelIndexList{ct::rowIndex(tree, QStringLiteral("r3"))});
    QCOMPARE(activated.count(), 2);
}

// A screen reader finds the tree by its name and each robot as a cell named
// by the robot, its state in the description, kept up to date.
void TestRobotRows::screenReaderReadsRows()
{
    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    QVERIFY(ct::signIn(c, ws));
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    QAccessibleInterface *view = QAccessible::queryAccessibleInterface(tree);
    QVERIFY(view);
    QCOMPARE(view->text(QAccessible::Name), QStringLiteral("Robots"));
    QVERIFY(cellNamed(view, QStringLiteral("Robots")));

    QAccessibleInterface *cell = cellNamed(view, QStringLiteral("Beta"));
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Description), QStringLiteral("Offline"));

    QVERIFY(ct::choose(tree, QStringLiteral("r2"), QStringLiteral("Connect")));
    QVERIFY(ct::waitConnected(ws, QStringLiteral("r2")));
    ws->selectRobot(QStringLiteral("r1"));   // r2's lines now go unread
    feedLines(ws->robot(QStringLiteral("r2")), 2);
    QTRY_VERIFY((cell = cellNamed(view, QStringLiteral("Beta")))
                && cell->text(QAccessible::Description) == QStringLiteral("Connected, 2 new messages"));
}

// The selected row and the row under the mouse are lit in the console's colours.
void TestRobotRows::selectionAndHoverColours()
{
    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    QVERIFY(ct::signIn(c, ws));
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    const QColor selected("#393c43"), hover("#34373c");

    ws->selectRobot(QStringLiteral("r1"));
    const QRect r1 = tree->visualRect(ct::rowIndex(tree, QStringLiteral("r1")));
    const QRect r3 = tree->visualRect(ct::rowIndex(tree, QStringLiteral("r3")));
    QImage image = tree->viewport()->grab().toImage();
    QVERIFY(countColour(image, r1, selected) > r1.width() * r1.height() / 2);
    QCOMPARE(countColour(image, r3, selected), 0);
    QCOMPARE(countColour(image, r3, hover), 0);

    QTest::mouseMove(tree->viewport(), r3.center());
    QHoverEvent move(QEvent::HoverMove, r3.center(), tree->viewport()->mapToGlobal(r3.center()), QPoint(-1, -1));
    QApplication::sendEvent(tree->viewport(), &move);
    image = tree->viewport()->grab().toImage();
    QVERIFY(countColour(image, r3, hover) > r3.width() * r3.height() / 2);
    QVERIFY(countColour(image, r1, selected) > r1.width() * r1.height() / 2);
}

// A robot writing thousands of lines between two passes of the event loop
// must not make the tree lay out and repaint its row for every one of them.
void TestRobotRows::chattyRobotChangesItsRowOncePerPass()
{
    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    QVERIFY(ct::signIn(c, ws));
    QVERIFY(ct::choose(tree, QStringLiteral("r2"), QStringLiteral("Connect")));
    QVERIFY(ct::waitConnected(ws, QStringLiteral("r2")));
    ws->selectRobot(QStringLiteral("r1"));
    QCoreApplication::processEvents();

    QSignalSpy changes(tree->robots(), &QAbstractItemModel::dataChanged);
    RobotConnection *robot = ws->robot(QStringLiteral("r2"));
    for (int i = 0; i < 50; ++i)
        feedLines(robot, 100);
    QCOMPARE(robot->unreadCount(), 5000);
    QCOMPARE(changes.count(), 0);
    const QModelIndex row = ct::rowIndex(tree, QStringLiteral("r2"));
    QTRY_COMPARE(row.data(TreeRole::Unread).toInt(), 5000);
    QTRY_COMPARE(changes.count(), 1);
    QCOMPARE(row.data(Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Connected, 5000 new messages"));
}

// Rows are painted, not widgets: a long list adds no widget to the tree.
void TestRobotRows::noWidgetPerRow()
{
    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));
    const auto before = tree->findChildren<QWidget *>().size();
    QList<simcloud::Robot> many;
    for (int i = 0; i < 200; ++i)
        many.append({QStringLiteral("r%1").arg(i), QStringLiteral("Robot %1").arg(i)});
    QVERIFY(simcloud::write(many));
    QVERIFY(ct::signIn(c, ws));
    QCOMPARE(ct::rowIds(tree).size(), 200);
    tree->viewport()->grab();
    QCOMPARE(tree->findChildren<QWidget *>().size(), before);
}

QTEST_MAIN(TestRobotRows)
#include "tst_robotrows.moc"

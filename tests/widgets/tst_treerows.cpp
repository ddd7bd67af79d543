// Workspace tree rows: what a new row shows, the menu's enabling rules, lock
// entry, connected look, unread badge, header menu and the built tree.

#include "treewidgets.h"

#include <QAction>
#include <QFontDatabase>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QSignalSpy>
#include <QStyle>
#include <QVBoxLayout>
#include <QtTest>

namespace {

struct MenuState
{
    bool connect, logs, clear, disconnect, lock;
};

void expectMenu(TreeItem &row, MenuState want)
{
    QCOMPARE(row.connectEntry()->isEnabled(), want.connect);
    QCOMPARE(row.logsEntry()->isEnabled(), want.logs);
    QCOMPARE(row.clearEntry()->isEnabled(), want.clear);
    QCOMPARE(row.disconnectEntry()->isEnabled(), want.disconnect);
    QCOMPARE(row.lockEntry()->isEnabled(), want.lock);
}

const MenuState disconnectedMenu{true, true, false, false, true};
const MenuState connectedMenu{false, true, true, true, true};

QStringList entryTexts(QMenu *menu)
{
    QStringList texts;
    const auto actions = menu->actions();
    for (const QAction *a : actions)
        texts << a->text();
    return texts;
}

// Counts the mouse presses and releases that reach a widget.
class MouseCounter : public QObject
{
public:
    int presses = 0;
    int releases = 0;
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            ++presses;
        else if (event->type() == QEvent::MouseButtonRelease)
            ++releases;
        return false;
    }
};

void sendMouse(QWidget *to, QEvent::Type type)
{
    const QPointF local(2, 2);
    QMouseEvent event(type, local, to->mapToGlobal(local), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton,
                      Qt::NoModifier);
    QApplication::sendEvent(to, &event);
}

// Counts moves of rows, headers and their labels to another parent once built.
// (A widget given its parent at construction is still a plain QWidget when
// it gets it, so it is not counted.)
class MoveCounter : public QObject
{
public:
    int moves = 0;
    QStringList moved;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::ParentChange) {
            const auto isRow = [](QObject *o) {
                return o && (qobject_cast<TreeItem *>(o) || qobject_cast<TreeHeader *>(o));
            };
            const bool beingBuilt = watched->metaObject() == &QWidget::staticMetaObject;
            if (!beingBuilt && (isRow(watched) || isRow(watched->parent()))) {
                ++moves;
                moved << QString::fromLatin1(watched->metaObject()->className());
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

class TestTreeRows : public QObject
{
    Q_OBJECT
private slots:
    void newRowShowsOnlyItsName();
    void connectDisconnectStateMachine();
    void slotsApplyTheSameRules();
    void lockEntryToggles();
    void connectedLook_data();
    void connectedLook();
    void badge_data();
    void badge();
    void headerMenu();
    void contextMenuOpens();
    void releasesStopAtTheRow();
    void workspaceTree();
    void builtInsideTheirParent();
};

void TestTreeRows::newRowShowsOnlyItsName()
{
    TreeItem row(QStringLiteral("Invoice bot"));
    QVERIFY(row.parent() == nullptr);
    QCOMPARE(row.nameLabel()->text(), QStringLiteral("Invoice bot"));
    QVERIFY(row.lockIcon()->isHidden());
    QVERIFY(row.badge()->isHidden());
    QCOMPARE(row.badge()->text(), QStringLiteral("0"));
    QCOMPARE(row.unreadCount(), 0);

    QCOMPARE(row.lockIcon()->toolTip(), QStringLiteral("Locked"));
    QCOMPARE(row.lockIcon()->width(), 16);
    QVERIFY(!row.lockIcon()->pixmap().isNull());
    QCOMPARE(row.lockIcon()->pixmap().size(), QSize(16, 16));

    QCOMPARE(entryTexts(row.menu()),
             (QStringList{"Connect", "Logs", "Clear", "Disconnect", "Lock"}));
    expectMenu(row, disconnectedMenu);
    QVERIFY(row.lockEntry()->isCheckable());
    QVERIFY(!row.lockEntry()->isChecked());
    const auto actions = row.menu()->actions();
    for (const QAction *a : actions)
        QVERIFY2(!a->isIconVisibleInMenu(), qPrintable(a->text()));

    // Font: the first family of the embedded semi-bold Poppins.
    const QStringList families = QFontDatabase::applicationFontFamilies(
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Poppins-SemiBold.ttf")));
    QVERIFY(!families.isEmpty());
    QCOMPARE(row.nameLabel()->font().family(), families.constFirst());

    row.setLockVisible(true);
    QVERIFY(!row.lockIcon()->isHidden());
    row.setLockVisible(false);
    QVERIFY(row.lockIcon()->isHidden());
}

void TestTreeRows::connectDisconnectStateMachine()
{
    TreeItem row(QStringLiteral("r"));
    QSignalSpy connects(&row, &TreeItem::connectAction);
    QSignalSpy disconnects(&row, &TreeItem::disconnectAction);
    QSignalSpy clears(&row, &TreeItem::clearAction);
    QSignalSpy logs(&row, &TreeItem::logsAction);

    // "Clear" and "Disconnect" are not offered before a connection.
    row.clearEntry()->trigger();
    row.disconnectEntry()->trigger();
    QCOMPARE(clears.count(), 0);
    QCOMPARE(disconnects.count(), 0);

    row.connectEntry()->trigger();
    QCOMPARE(connects.count(), 1);
    expectMenu(row, connectedMenu);

    row.connectEntry()->trigger(); // disabled now: no second connection
    QCOMPARE(connects.count(), 1);

    row.clearEntry()->trigger();
    row.logsEntry()->trigger();
    QCOMPARE(clears.count(), 1);
    QCOMPARE(logs.count(), 1);
    expectMenu(row, connectedMenu);

    row.disconnectEntry()->trigger();
    QCOMPARE(disconnects.count(), 1);
    expectMenu(row, disconnectedMenu);

    row.logsEntry()->trigger(); // "Logs" is always there
    QCOMPARE(logs.count(), 2);
    QCOMPARE(connects.count(), 1);
}

void TestTreeRows::slotsApplyTheSameRules()
{
    TreeItem row(QStringLiteral("r"));
    QSignalSpy connects(&row, &TreeItem::connectAction);
    // The console may also invoke the slots by name.
    QVERIFY(QMetaObject::invokeMethod(&row, "connectClicked"));
    QCOMPARE(connects.count(), 1);
    expectMenu(row, connectedMenu);
    QVERIFY(QMetaObject::invokeMethod(&row, "disconnectClicked"));
    expectMenu(row, disconnectedMenu);
}

void TestTreeRows::lockEntryToggles()
{
    TreeItem row(QStringLiteral("r"));
    QSignalSpy locks(&row, &TreeItem::lockAction);

    row.lockEntry()->trigger();
    QVERIFY(row.lockEntry()->isChecked());
    QCOMPARE(row.lockEntry()->text(), QStringLiteral("Unlock"));
    QCOMPARE(locks.count(), 1);
    QCOMPARE(locks.at(0).at(0).toBool(), true);

    row.connectEntry()->trigger(); // locking is independent of the connection
    QVERIFY(row.lockEntry()->isEnabled());

    row.lockEntry()->trigger();
    QVERIFY(!row.lockEntry()->isChecked());
    QCOMPARE(row.lockEntry()->text(), QStringLiteral("Lock"));
    QCOMPARE(locks.count(), 2);
    QCOMPARE(locks.at(1).at(0).toBool(), false);
}

void TestTreeRows::connectedLook_data()
{
    QTest::addColumn<QVariant>("connected");
    QTest::addColumn<QColor>("colour");
    QTest::newRow("unset") << QVariant() << QColor("#ffffff");
    QTest::newRow("connected") << QVariant(true) << QColor("#ffffff");
    QTest::newRow("disconnected") << QVariant(false) << QColor("#8e9297");
}

void TestTreeRows::connectedLook()
{
    QFETCH(QVariant, connected);
    QFETCH(QColor, colour);

    TreeItem row(QStringLiteral("r"));
    row.ensurePolished();
    QLabel *name = row.nameLabel();
    // Start from the opposite look so a missing re-polish shows.
    row.setConnectedLook(!(connected.isValid() && connected.toBool()));
    name->setProperty("connected", connected);
    row.style()->unpolish(name);
    row.style()->polish(name);
    QCOMPARE(name->palette().color(name->foregroundRole()), colour);

    if (connected.isValid()) {
        row.setConnectedLook(!connected.toBool());
        row.setConnectedLook(connected.toBool());
        QCOMPARE(name->palette().color(name->foregroundRole()), colour);
    }
}

void TestTreeRows::badge_data()
{
    QTest::addColumn<QList<int>>("adds");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("toolTip");

    QTest::newRow("one line") << QList<int>{1} << "1" << "1 new messages";
    QTest::newRow("nine lines") << QList<int>{1, 1, 1, 1, 1, 1, 1, 1, 1} << "9"
                                << "9 new messages";
    QTest::newRow("tenth line caps") << QList<int>{9, 1} << "9+" << "10 new messages";
    QTest::newRow("ten at once") << QList<int>{10} << "9+" << "10 new messages";
    QTest::newRow("tool tip not capped") << QList<int>{10, 137} << "9+" << "147 new messages";
}

void TestTreeRows::badge()
{
    QFETCH(QList<int>, adds);
    QFETCH(QString, text);
    QFETCH(QString, toolTip);

    TreeItem row(QStringLiteral("r"));
    int total = 0;
    for (int n : adds) {
        row.addUnread(n);
        total += n;
    }
    QCOMPARE(row.unreadCount(), total);
    QCOMPARE(row.badge()->text(), text);
    QCOMPARE(row.badge()->toolTip(), toolTip);
    QVERIFY(!row.badge()->isHidden());

    row.clearUnread();
    QCOMPARE(row.unreadCount(), 0);
    QCOMPARE(row.badge()->text(), QStringLiteral("0"));
    QCOMPARE(row.badge()->toolTip(), QString());
    QVERIFY(row.badge()->isHidden());

    row.addUnread(1); // counting starts again from zero
    QCOMPARE(row.badge()->text(), QStringLiteral("1"));
    QCOMPARE(row.unreadCount(), 1);
}

void TestTreeRows::headerMenu()
{
    TreeHeader header(QStringLiteral("ROBOTS"));
    QCOMPARE(header.label()->text(), QStringLiteral("ROBOTS"));
    QCOMPARE(entryTexts(header.menu()), (QStringList{"Connect All", "Disconnect All"}));
    QCOMPARE(header.menu()->actions().at(0), header.connectAllAction());
    QCOMPARE(header.menu()->actions().at(1), header.disconnectAllAction());

    QSignalSpy connects(&header, &TreeHeader::connectAction);
    QSignalSpy disconnects(&header, &TreeHeader::disconnectAction);
    header.connectAllAction()->trigger();
    QCOMPARE(connects.count(), 1);
    QCOMPARE(disconnects.count(), 0);
    header.disconnectAllAction()->trigger();
    header.disconnectAllAction()->trigger(); // the header keeps no state: always offered
    QCOMPARE(disconnects.count(), 2);
    QCOMPARE(connects.count(), 1);
}

void TestTreeRows::contextMenuOpens()
{
    TreeItem row(QStringLiteral("r"));
    row.show();
    QVERIFY(QTest::qWaitForWindowExposed(&row));
    emit row.customContextMenuRequested(QPoint(3, 3));
    QTRY_VERIFY(row.menu()->isVisible());
    row.menu()->close();

    TreeHeader header(QStringLiteral("ROBOTS"));
    header.show();
    QVERIFY(QTest::qWaitForWindowExposed(&header));
    emit header.customContextMenuRequested(QPoint(3, 3));
    QTRY_VERIFY(header.menu()->isVisible());
    header.menu()->close();
}

void TestTreeRows::releasesStopAtTheRow()
{
    QWidget holder;
    auto *layout = new QVBoxLayout(&holder);
    auto *row = new TreeItem(QStringLiteral("r"));
    auto *header = new TreeHeader(QStringLiteral("ROBOTS"));
    auto *plain = new QLabel(QStringLiteral("plain"));
    layout->addWidget(row);
    layout->addWidget(header);
    layout->addWidget(plain);
    MouseCounter counter;
    holder.installEventFilter(&counter);

    // Control: a plain label passes its release on.
    sendMouse(plain, QEvent::MouseButtonRelease);
    QCOMPARE(counter.releases, 1);

    sendMouse(row, QEvent::MouseButtonRelease);
    sendMouse(header, QEvent::MouseButtonRelease);
    QCOMPARE(counter.releases, 1);

    // Presses still reach the tree, so clicking a row selects its item.
    sendMouse(row, QEvent::MouseButtonPress);
    sendMouse(header, QEvent::MouseButtonPress);
    QCOMPARE(counter.presses, 2);
}

void TestTreeRows::workspaceTree()
{
    QFont bold(QStringLiteral("DejaVu Sans"));
    bold.setPointSize(13);
    WorkspaceTree built = buildWorkspaceTree(bold);
    TreeWidget *tree = built.tree.get();
    QVERIFY(tree);
    QVERIFY(tree->parent() == nullptr);
    QVERIFY(tree->isHidden());
    QVERIFY(tree->isHeaderHidden());
    QVERIFY(!tree->dragEnabled());
    QCOMPARE(tree->indentation(), 8);
    QCOMPARE(tree->font(), bold);
    QVERIFY(tree->styleSheet().startsWith(QStringLiteral(
        "QTreeWidget{padding: 0px 12px; font-size: 1em; color: #fff; border: 0; outline: 0; "
        "selection-background-color: transparent;  selection-color: transparent;")));
    QVERIFY(tree->styleSheet().endsWith(
        QStringLiteral("QTreeWidget::item::selected{background-color: #393c43;} ")));

    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *headerItem = tree->topLevelItem(0);
    QCOMPARE(built.headerItem, headerItem);
    QVERIFY(!(headerItem->flags() & Qt::ItemIsSelectable));
    QVERIFY(headerItem->flags() & Qt::ItemIsEnabled);
    QCOMPARE(headerItem->foreground(0).color(), QColor("#c0cdda"));
    QVERIFY(headerItem->isExpanded());
    QCOMPARE(tree->itemWidget(headerItem, 0), built.header);
    QCOMPARE(built.header->label()->text(), QStringLiteral("ROBOTS"));
    QVERIFY(!built.header->isEnabled());

    QCOMPARE(headerItem->childCount(), 1);
    QTreeWidgetItem *placeholderItem = headerItem->child(0);
    QCOMPARE(built.placeholderItem, placeholderItem);
    QCOMPARE(tree->itemWidget(placeholderItem, 0), built.placeholder);
    QCOMPARE(built.placeholder->nameLabel()->text(), QStringLiteral("Connect"));
    QVERIFY(!built.placeholder->isEnabled());
    QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem *>{placeholderItem});

    // The tree owns its row widgets.
    QPointer<TreeHeader> header = built.header;
    QPointer<TreeItem> placeholder = built.placeholder;
    built.tree.reset();
    QVERIFY(header.isNull());
    QVERIFY(placeholder.isNull());
}

// Rows and the tree are built inside their parents, never moved in after
// they have been styled (which styles them a second time).
void TestTreeRows::builtInsideTheirParent()
{
    QWidget holder;
    holder.setStyleSheet(QStringLiteral("background-color: #202225"));
    holder.show();
    MoveCounter counter;
    qApp->installEventFilter(&counter);
    WorkspaceTree built = buildWorkspaceTree(QFont(), &holder);
    TreeWidget *tree = built.tree.release();   // holder owns it
    auto *item = new QTreeWidgetItem(built.headerItem);
    auto *row = new TreeItem(QStringLiteral("r"), tree->viewport());
    tree->setItemWidget(item, 0, row);
    qApp->removeEventFilter(&counter);

    QCOMPARE(tree->parentWidget(), &holder);
    for (QWidget *w : {static_cast<QWidget *>(built.header), static_cast<QWidget *>(built.placeholder),
                       static_cast<QWidget *>(row)})
        QCOMPARE(w->parentWidget(), tree->viewport());
    QCOMPARE(row->nameLabel()->parentWidget(), row);
    QCOMPARE(row->badge()->parentWidget(), row);
    QCOMPARE(row->lockIcon()->parentWidget(), row);
    QCOMPARE(built.header->label()->parentWidget(), built.header);
    QVERIFY2(counter.moves == 0, qPrintable(counter.moved.join(QLatin1Char(' '))));
}

QTEST_MAIN(TestTreeRows)
#include "tst_treerows.moc"

// Workspace tree rows: what a new row holds, the menu's enabling rules, lock
// entry, the painted look of each state, unread badge, tool tips, menus from
// mouse and keyboard, what a screen reader reads, and the built tree.

#include "plaintext.h"
#include "treewidgets.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QFontDatabase>
#include <QHelpEvent>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QSignalSpy>
#include <QTextDocument>
#include <QToolTip>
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

QStringList entryTexts(const QList<QAction *> &actions)
{
    QStringList texts;
    for (const QAction *a : actions)
        texts << a->text();
    return texts;
}

// A shown workspace tree on a dark background, with robot rows added.
struct ShownTree
{
    QWidget holder;
    WorkspaceTree built;
    TreeWidget *tree = nullptr;

    ShownTree()
    {
        holder.setObjectName(QStringLiteral("holder"));
        holder.setStyleSheet(QStringLiteral("QWidget#holder{background-color: #2f3136}"));
        holder.resize(260, 320);
        built = buildWorkspaceTree(QFont(), &holder);
        tree = built.tree.release();   // the holder owns it
        tree->setGeometry(0, 0, 260, 320);
        built.header->setEnabled(true);
        tree->show();
        holder.show();
    }

    TreeItem *add(const QString &name)
    {
        auto *item = new QTreeWidgetItem(built.headerItem);
        auto *row = new TreeItem(name);
        tree->setRow(item, row);
        tree->expandAll();
        return row;
    }
};

bool near(QRgb a, const QColor &b)
{
    return qAbs(qRed(a) - b.red()) <= 24 && qAbs(qGreen(a) - b.green()) <= 24 && qAbs(qBlue(a) - b.blue()) <= 24;
}

int countNear(const QImage &image, const QRect &rect, const QColor &colour)
{
    int n = 0;
    const QRect r = rect.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x)
            n += near(image.pixel(x, y), colour) ? 1 : 0;
    }
    return n;
}

QStyleOptionViewItem optionFor(TreeWidget *tree, QTreeWidgetItem *item)
{
    QStyleOptionViewItem option;
    option.initFrom(tree->viewport());
    option.rect = tree->visualItemRect(item);
    option.widget = tree;
    return option;
}

} // namespace

class TestTreeRows : public QObject
{
    Q_OBJECT
private slots:
    void newRowHoldsOnlyItsName();
    void connectDisconnectStateMachine();
    void slotsApplyTheSameRules();
    void lockEntryToggles();
    void badge_data();
    void badge();
    void chattyRobotChangesItsItemOncePerPass();
    void description_data();
    void description();
    void paintedLook();
    void namesShowOnOneLineAsThemselves_data();
    void namesShowOnOneLineAsThemselves();
    void paintStaysInsideTheRow();
    void toolTips();
    void headerMenu();
    void menusFromMouseAndKeyboard_data();
    void menusFromMouseAndKeyboard();
    void returnActivatesRobotRows();
    void screenReaderReadsRows();
    void workspaceTree();
    void noWidgetPerRow();
};

void TestTreeRows::newRowHoldsOnlyItsName()
{
    TreeItem row(QStringLiteral("Invoice bot"));
    QVERIFY(row.parent() == nullptr);
    QCOMPARE(row.name(), QStringLiteral("Invoice bot"));
    QVERIFY(!row.isLockVisible());
    QVERIFY(!row.isBadgeVisible());
    QCOMPARE(row.unreadCount(), 0);
    QVERIFY(!row.connectedLook().isValid());

    QCOMPARE(entryTexts(row.menuEntries()), (QStringList{"Connect", "Logs", "Clear", "Disconnect", "Lock"}));
    expectMenu(row, disconnectedMenu);
    QVERIFY(row.lockEntry()->isCheckable());
    QVERIFY(!row.lockEntry()->isChecked());
    const auto actions = row.menuEntries();
    for (const QAction *a : actions)
        QVERIFY2(!a->isIconVisibleInMenu(), qPrintable(a->text()));

    // Font: the first family of the embedded semi-bold Poppins.
    const QStringList families = QFontDatabase::applicationFontFamilies(
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Poppins-SemiBold.ttf")));
    QVERIFY(!families.isEmpty());
    QCOMPARE(TreeRowDelegate::rowFont().family(), families.constFirst());

    row.setLockVisible(true);
    QVERIFY(row.isLockVisible());
    row.setLockVisible(false);
    QVERIFY(!row.isLockVisible());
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

    ShownTree shown;
    TreeItem *row = shown.add(QStringLiteral("r"));
    int total = 0;
    for (int n : adds) {
        row->addUnread(n);
        total += n;
    }
    QCOMPARE(row->unreadCount(), total);
    QCOMPARE(row->badgeText(), text);
    QCOMPARE(row->badgeToolTip(), toolTip);
    QVERIFY(row->isBadgeVisible());
    // The item (what is painted and read out) follows once the event loop runs.
    QTRY_COMPARE(row->item()->data(0, TreeRole::Unread).toInt(), total);

    row->clearUnread();
    QCOMPARE(row->unreadCount(), 0);
    QCOMPARE(row->badgeToolTip(), QString());
    QVERIFY(!row->isBadgeVisible());
    QCOMPARE(row->item()->data(0, TreeRole::Unread).toInt(), 0);

    row->addUnread(1); // counting starts again from zero
    QCOMPARE(row->badgeText(), QStringLiteral("1"));
    QCOMPARE(row->unreadCount(), 1);
}

// A robot writing thousands of lines between two passes of the event loop
// must not make the tree lay out and repaint its row for every one of them.
void TestTreeRows::chattyRobotChangesItsItemOncePerPass()
{
    ShownTree shown;
    TreeItem *row = shown.add(QStringLiteral("Chatty Bot"));
    QCoreApplication::processEvents();
    QSignalSpy changes(shown.tree->model(), &QAbstractItemModel::dataChanged);
    for (int i = 0; i < 5000; ++i)
        row->addUnread(1);
    QCOMPARE(changes.count(), 0);
    QTRY_COMPARE(row->item()->data(0, TreeRole::Unread).toInt(), 5000);
    QVERIFY2(changes.count() <= 2, qPrintable(QString::number(changes.count())));   // the count and the description
    QCOMPARE(row->item()->data(0, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Offline, 5000 new messages"));
}

void TestTreeRows::description_data()
{
    QTest::addColumn<QString>("steps");
    QTest::addColumn<QString>("description");

    // c: Connect chosen, C: connected, d: Disconnect, l: lock shown, u: one unread, U: 146 more
    QTest::newRow("new row") << "" << "Offline";
    QTest::newRow("connecting") << "c" << "Connecting";
    QTest::newRow("connected") << "cC" << "Connected";
    QTest::newRow("disconnected") << "cCd" << "Offline";
    QTest::newRow("locked") << "l" << "Offline, locked";
    QTest::newRow("one unread") << "cCu" << "Connected, 1 new message";
    QTest::newRow("many unread, locked") << "cClUu" << "Connected, locked, 147 new messages";
}

void TestTreeRows::description()
{
    QFETCH(QString, steps);
    QFETCH(QString, description);

    ShownTree shown;
    TreeItem *row = shown.add(QStringLiteral("Invoice Bot"));
    row->setConnectedLook(false);
    for (const QChar step : steps) {
        switch (step.toLatin1()) {
        case 'c': row->connectEntry()->trigger(); break;
        case 'C': row->setConnectedLook(true); break;
        case 'd': row->setConnectedLook(false); row->disconnectEntry()->trigger(); break;
        case 'l': row->setLockVisible(true); break;
        case 'u': row->addUnread(1); break;
        case 'U': row->addUnread(146); break;
        }
    }
    QCOMPARE(row->stateDescription(), description);
    // The item carries it for screen readers, with the name as the item's name.
    QTRY_COMPARE(row->item()->data(0, Qt::AccessibleDescriptionRole).toString(), description);
    QCOMPARE(row->item()->data(0, Qt::AccessibleTextRole).toString(), QStringLiteral("Invoice Bot"));
    QCOMPARE(row->item()->text(0), QStringLiteral("Invoice Bot"));
}

// What a user sees of each state: white or grey name, the lock, the state
// mark (filled when connected, a ring while connecting) and the red badge.
void TestTreeRows::paintedLook()
{
    ShownTree shown;
    TreeItem *connected = shown.add(QStringLiteral("Connected Bot"));
    connected->connectEntry()->trigger();
    connected->setConnectedLook(true);
    TreeItem *offline = shown.add(QStringLiteral("Offline Bot"));
    offline->setConnectedLook(false);
    TreeItem *locked = shown.add(QStringLiteral("Locked Bot"));
    locked->setConnectedLook(false);
    locked->setLockVisible(true);
    TreeItem *unread = shown.add(QStringLiteral("Busy Bot"));
    unread->setConnectedLook(false);
    unread->addUnread(12);
    TreeItem *connecting = shown.add(QStringLiteral("Waiting Bot"));
    connecting->setConnectedLook(false);
    connecting->connectEntry()->trigger();
    QVERIFY(QTest::qWaitForWindowExposed(&shown.holder));
    shown.tree->clearSelection();
    shown.tree->setCurrentItem(nullptr);

    // The tree's own background is transparent: the holder gives it the console's.
    const QImage image = shown.holder.grab(shown.tree->viewport()->geometry()).toImage();
    if (qEnvironmentVariableIsSet("CV_SAVE_ROWS")) image.save(qEnvironmentVariable("CV_SAVE_ROWS"));
    const auto rectOf = [&](TreeItem *row) { return shown.tree->visualItemRect(row->item()); };
    const auto layoutOf = [&](TreeItem *row) {
        return TreeRowDelegate::layoutFor(optionFor(shown.tree, row->item()),
                                          shown.tree->indexFromItem(row->item()));
    };
    const QColor white("#ffffff"), grey("#8e9297"), red("#ff5341"), green("#45bf6c"), ring("#c0cdda");

    // Anti-aliased edges of white text have some grey pixels; grey text has no white ones.
    QVERIFY(countNear(image, rectOf(connected), white) > 20);
    QVERIFY(countNear(image, rectOf(connected), white) > countNear(image, rectOf(connected), grey));
    QVERIFY(countNear(image, layoutOf(connected).mark, green) > 10);

    QVERIFY(countNear(image, rectOf(offline), grey) > 20);
    QCOMPARE(countNear(image, rectOf(offline), white), 0);
    QVERIFY(layoutOf(offline).mark.isNull());
    QVERIFY(layoutOf(offline).lock.isNull());

    const TreeRowDelegate::Layout lockedLayout = layoutOf(locked);
    QVERIFY(!lockedLayout.lock.isNull());
    QVERIFY(lockedLayout.name.left() > lockedLayout.lock.right());
    const QImage lockShown = image.copy(lockedLayout.lock);
    const QImage emptyBackground = image.copy(lockedLayout.lock.translated(0, -rectOf(locked).height() * 2));
    QVERIFY(lockShown != emptyBackground);

    const TreeRowDelegate::Layout unreadLayout = layoutOf(unread);
    QVERIFY(!unreadLayout.badge.isNull());
    QVERIFY(countNear(image, unreadLayout.badge, red) > unreadLayout.badge.width() * unreadLayout.badge.height() / 2);
    QCOMPARE(countNear(image, rectOf(offline), red), 0);

    // Connecting: a ring, hollow in the middle.
    const QRect mark = layoutOf(connecting).mark;
    QVERIFY(countNear(image, mark, ring) > 4);
    QVERIFY(!near(image.pixel(mark.center()), ring));
}

// Names from the cloud that would not show as what they are: each shows on
// one line, without forced directions, and an empty one as its robot's id.
void TestTreeRows::namesShowOnOneLineAsThemselves_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");   // as the row paints it, without isolation marks
    QTest::addColumn<bool>("isolated");
    QTest::newRow("line break") << "Invoice\nBot" << "Invoice Bot" << false;
    QTest::newRow("other breaks and controls") << "A\r\nB\tC\u2028D\u2029E\vF\u001bG" << "A B C D E F G" << false;
    QTest::newRow("right-to-left override") << "\u202eevil txt.exe" << "evil txt.exe" << false;
    QTest::newRow("embeddings and isolates") << "\u202bab\u2067cd\u2069\u202c" << "abcd" << false;
    QTest::newRow("empty") << QString() << "r-7" << false;
    QTest::newRow("nothing visible") << "  \u200b\u2060\t" << "r-7" << false;
    QTest::newRow("right-to-left letters") << "\u05d0\u05d1\u05d2 (2)" << "\u05d0\u05d1\u05d2 (2)" << true;
}

void TestTreeRows::namesShowOnOneLineAsThemselves()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(bool, isolated);

    ShownTree tree;
    TreeItem *hostile = tree.add(name);
    hostile->setPlaceholder(QStringLiteral("r-7"));
    TreeItem *plain = tree.add(shown);
    QVERIFY(QTest::qWaitForWindowExposed(&tree.holder));
    tree.tree->clearSelection();
    tree.tree->setCurrentItem(nullptr);

    QCOMPARE(hostile->name(), name);   // the record keeps what the cloud said
    const QString painted = isolated ? QChar(0x2068) + shown + QChar(0x2069) : shown;
    QCOMPARE(hostile->item()->text(0), painted);
    QCOMPARE(hostile->item()->data(0, Qt::AccessibleTextRole).toString(), shown);
    // The isolation marks take no room and draw nothing.
    const QFontMetrics metrics(TreeRowDelegate::rowFont(tree.tree->font()));
    QCOMPARE(metrics.horizontalAdvance(painted), metrics.horizontalAdvance(shown));

    // On screen it is the plain name's row, pixel for pixel, of one line's height.
    const QRect hostileRect = tree.tree->visualItemRect(hostile->item());
    const QRect plainRect = tree.tree->visualItemRect(plain->item());
    QCOMPARE(hostileRect.size(), plainRect.size());
    const QImage image = tree.tree->viewport()->grab().toImage();
    QCOMPARE(image.copy(hostileRect), image.copy(plainRect));
}

// A row's paint never reaches into the rows around it, whatever its name
// holds and however little room the row is given (here less than its icon).
void TestTreeRows::paintStaysInsideTheRow()
{
    ShownTree tree;
    QString pile = QStringLiteral("Z");
    for (int i = 0; i < 60; ++i)
        pile += QStringLiteral("\u0301\u0316\u030a\u0323");
    TreeItem *row = tree.add(pile + QStringLiteral("algo Bot"));
    row->setLockVisible(true);
    row->addUnread(3);
    QVERIFY(QTest::qWaitForWindowExposed(&tree.holder));

    QStyleOptionViewItem option = optionFor(tree.tree, row->item());
    const QSize rowSize(option.rect.width(), 12);
    constexpr int kAround = 200;
    option.rect = QRect(QPoint(0, kAround), rowSize);
    const QColor background(0x2f, 0x31, 0x36);
    QImage image(rowSize.width(), rowSize.height() + 2 * kAround, QImage::Format_RGB32);
    image.fill(background);
    {
        QPainter painter(&image);
        tree.tree->itemDelegate()->paint(&painter, option, tree.tree->indexFromItem(row->item()));
    }
    if (qEnvironmentVariableIsSet("CV_SAVE_ROWS"))
        image.save(qEnvironmentVariable("CV_SAVE_ROWS"));
    int white = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == background.rgb())
                continue;
            if (!option.rect.contains(x, y))
                ++outside;
            else if (near(pixel, Qt::white))
                ++white;
        }
    }
    QVERIFY(white > 20);   // the name is drawn
    QCOMPARE(outside, 0);
}

void TestTreeRows::toolTips()
{
    ShownTree shown;
    TreeItem *locked = shown.add(QStringLiteral("Locked Bot"));
    locked->setLockVisible(true);
    locked->addUnread(147);
    TreeItem *longName = shown.add(QStringLiteral("<b>Report</b> Mailer ") + QString(200, QLatin1Char('x')));
    TreeItem *shortName = shown.add(QStringLiteral("Short"));
    QVERIFY(QTest::qWaitForWindowExposed(&shown.holder));

    const auto tipAt = [&](TreeItem *row, auto part) -> QString {
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            return QStringLiteral("<tool tip stays>");
        const QStyleOptionViewItem option = optionFor(shown.tree, row->item());
        const QModelIndex index = shown.tree->indexFromItem(row->item());
        const QRect rect = part(TreeRowDelegate::layoutFor(option, index));
        if (rect.isNull())
            return QStringLiteral("<no such part>");
        const QPoint at = rect.center();
        QHelpEvent event(QEvent::ToolTip, at, shown.tree->viewport()->mapToGlobal(at));
        shown.tree->itemDelegate()->helpEvent(&event, shown.tree, option, index);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    QCOMPARE(tipAt(locked, [](const TreeRowDelegate::Layout &l) { return l.lock; }), QStringLiteral("Locked"));
    QCOMPARE(tipAt(locked, [](const TreeRowDelegate::Layout &l) { return l.badge; }),
             QStringLiteral("147 new messages"));
    QCOMPARE(tipAt(shortName, [](const TreeRowDelegate::Layout &l) { return l.name; }), QString());
    // A name cut short shows whole in its tool tip, as plain text.
    const QString tip = tipAt(longName, [](const TreeRowDelegate::Layout &l) { return l.name; });
    QVERIFY(!tip.isEmpty());
    QTextDocument shownTip;
    if (Qt::mightBeRichText(tip))
        shownTip.setHtml(tip);
    else
        shownTip.setPlainText(tip);
    QCOMPARE(shownTip.toPlainText(), longName->name());
    QToolTip::hideText();
}

void TestTreeRows::headerMenu()
{
    TreeHeader header(QStringLiteral("ROBOTS"));
    QCOMPARE(header.text(), QStringLiteral("ROBOTS"));
    QCOMPARE(entryTexts(header.menuEntries()), (QStringList{"Connect All", "Disconnect All"}));
    QCOMPARE(header.menuEntries().at(0), header.connectAllAction());
    QCOMPARE(header.menuEntries().at(1), header.disconnectAllAction());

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

void TestTreeRows::menusFromMouseAndKeyboard_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("which");
    QTest::addColumn<QStringList>("entries");

    const QStringList robot{"Connect", "Logs", "Clear", "Disconnect", "Lock"};
    const QStringList heading{"Connect All", "Disconnect All"};
    for (const char *how : {"right click", "menu key", "shift+f10"}) {
        QTest::addRow("%s on a robot", how) << how << "robot" << robot;
        QTest::addRow("%s on the heading", how) << how << "heading" << heading;
        QTest::addRow("%s on the disabled placeholder", how) << how << "placeholder" << QStringList();
        QTest::addRow("%s on the heading before sign-in", how) << how << "disabled heading" << QStringList();
    }
}

void TestTreeRows::menusFromMouseAndKeyboard()
{
    QFETCH(QString, how);
    QFETCH(QString, which);
    QFETCH(QStringList, entries);

    ShownTree shown;
    shown.add(QStringLiteral("First"));
    TreeItem *robot = shown.add(QStringLiteral("Invoice Bot"));
    shown.tree->activateWindow();
    shown.tree->setFocus();
    QVERIFY(QTest::qWaitForWindowActive(&shown.holder));

    QTreeWidgetItem *item = robot->item();
    if (which == QLatin1String("heading") || which == QLatin1String("disabled heading"))
        item = shown.built.headerItem;
    else if (which == QLatin1String("placeholder"))
        item = shown.built.placeholderItem;
    if (which == QLatin1String("disabled heading"))
        shown.built.header->setEnabled(false);
    shown.tree->setCurrentItem(item);

    const QPoint at = shown.tree->visualItemRect(item).center();
    if (how == QLatin1String("right click")) {
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, shown.tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(shown.tree->viewport(), &event);
    } else if (how == QLatin1String("menu key")) {
        QTest::keyClick(shown.tree, Qt::Key_Menu);
    } else {
        QTest::keyClick(shown.tree, Qt::Key_F10, Qt::ShiftModifier);
    }

    if (entries.isEmpty()) {
        QTest::qWait(50);   // a menu opens at once or not at all
        QVERIFY(!shown.tree->rowMenu() || !shown.tree->rowMenu()->isVisible());
        return;
    }
    QTRY_VERIFY(shown.tree->rowMenu() && shown.tree->rowMenu()->isVisible());
    QCOMPARE(entryTexts(shown.tree->rowMenu()->actions()), entries);
    // Opened at the row, not somewhere else on the screen.
    const QRect rowOnScreen(shown.tree->viewport()->mapToGlobal(shown.tree->visualItemRect(item).topLeft()),
                            shown.tree->visualItemRect(item).size());
    QVERIFY(qAbs(shown.tree->rowMenu()->pos().y() - rowOnScreen.center().y()) <= rowOnScreen.height());
    // Chosen from the keyboard, the first entry acts on that row.
    if (which == QLatin1String("robot")) {
        QSignalSpy connects(robot, &TreeItem::connectAction);
        QTest::keyClick(shown.tree->rowMenu(), Qt::Key_Down);
        QTest::keyClick(shown.tree->rowMenu(), Qt::Key_Return);
        QTRY_COMPARE(connects.count(), 1);
        QVERIFY(!shown.tree->rowMenu()->isVisible());
    } else {
        shown.tree->rowMenu()->close();
    }
}

void TestTreeRows::returnActivatesRobotRows()
{
    ShownTree shown;
    TreeItem *robot = shown.add(QStringLiteral("Invoice Bot"));
    QSignalSpy activated(shown.tree, &TreeWidget::rowActivated);

    for (QTreeWidgetItem *item : {shown.built.headerItem, shown.built.placeholderItem}) {
        shown.tree->setCurrentItem(item);
        QTest::keyClick(shown.tree, Qt::Key_Return);
    }
    QCOMPARE(activated.count(), 0);

    shown.tree->setCurrentItem(robot->item());
    QTest::keyClick(shown.tree, Qt::Key_Return);
    QTest::keyClick(shown.tree, Qt::Key_Enter);
    QCOMPARE(activated.count(), 2);
    QCOMPARE(activated.at(0).at(0).value<TreeItem *>(), robot);

    // A click selects the row and activates nothing.
    shown.tree->setCurrentItem(shown.built.placeholderItem);
    QTest::mouseClick(shown.tree->viewport(), Qt::LeftButton, {}, shown.tree->visualItemRect(robot->item()).center());
    QCOMPARE(shown.tree->selectedItems(), QList<QTreeWidgetItem *>{robot->item()});
    QCOMPARE(activated.count(), 2);
}

// A screen reader finds the tree by its name and each robot as a cell named
// by the robot, its state in the description, kept up to date.
void TestTreeRows::screenReaderReadsRows()
{
    ShownTree shown;
    TreeItem *robot = shown.add(QStringLiteral("Invoice Bot"));
    robot->setConnectedLook(false);
    QAccessibleInterface *tree = QAccessible::queryAccessibleInterface(shown.tree);
    QVERIFY(tree);
    QCOMPARE(tree->text(QAccessible::Name), QStringLiteral("Robots"));

    const auto cellNamed = [tree](const QString &name) -> QAccessibleInterface * {
        for (int i = 0; i < tree->childCount(); ++i) {
            QAccessibleInterface *child = tree->child(i);
            if (child && child->text(QAccessible::Name) == name)
                return child;
        }
        return nullptr;
    };
    QAccessibleInterface *cell = cellNamed(QStringLiteral("Invoice Bot"));
    QVERIFY(cell);
    QCOMPARE(cell->text(QAccessible::Description), QStringLiteral("Offline"));
    QVERIFY(cellNamed(QStringLiteral("Robots")));

    robot->connectEntry()->trigger();
    robot->setConnectedLook(true);
    robot->addUnread(2);
    QTRY_VERIFY((cell = cellNamed(QStringLiteral("Invoice Bot")))
                && cell->text(QAccessible::Description) == QStringLiteral("Connected, 2 new messages"));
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
    QVERIFY(tree->styleSheet().contains(QStringLiteral("QTreeWidget::item::selected{background-color: #393c43;} ")));

    QCOMPARE(tree->topLevelItemCount(), 1);
    QTreeWidgetItem *headerItem = tree->topLevelItem(0);
    QCOMPARE(built.headerItem, headerItem);
    QVERIFY(!(headerItem->flags() & Qt::ItemIsSelectable));
    QVERIFY(headerItem->flags() & Qt::ItemIsEnabled);
    QVERIFY(headerItem->isExpanded());
    QCOMPARE(tree->rowAt(headerItem), built.header);
    QCOMPARE(headerItem->text(0), QStringLiteral("ROBOTS"));
    QVERIFY(!built.header->isEnabled());

    QCOMPARE(headerItem->childCount(), 1);
    QTreeWidgetItem *placeholderItem = headerItem->child(0);
    QCOMPARE(built.placeholderItem, placeholderItem);
    QCOMPARE(tree->robotRowAt(placeholderItem), built.placeholder);
    QCOMPARE(placeholderItem->text(0), QStringLiteral("Connect"));
    QVERIFY(!built.placeholder->isEnabled());
    QCOMPARE(placeholderItem->data(0, Qt::AccessibleDescriptionRole).toString(), QStringLiteral("Unavailable"));
    QCOMPARE(tree->selectedItems(), QList<QTreeWidgetItem *>{placeholderItem});

    // The tree owns its rows.
    QPointer<TreeHeader> header = built.header;
    QPointer<TreeItem> placeholder = built.placeholder;
    built.tree.reset();
    QVERIFY(header.isNull());
    QVERIFY(placeholder.isNull());
}

// Rows are items, not widgets: a long list adds no widget to the tree.
void TestTreeRows::noWidgetPerRow()
{
    ShownTree shown;
    QVERIFY(QTest::qWaitForWindowExposed(&shown.holder));
    const int before = shown.tree->findChildren<QWidget *>().size();
    for (int i = 0; i < 200; ++i)
        shown.add(QStringLiteral("Robot %1").arg(i));
    QCoreApplication::processEvents();
    QCOMPARE(shown.tree->findChildren<QWidget *>().size(), before);
    QCOMPARE(shown.tree->findChildren<TreeItem *>().size(), 201);   // with the placeholder
}

QTEST_MAIN(TestTreeRows)
#include "tst_treerows.moc"

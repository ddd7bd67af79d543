// Robot rows as the row delegate paints them from their item's data: the
// font, the look of each state, the lock, the unread badge and its cap, names
// cut to the column, paint kept inside the row, tool tips and row heights.
// (What the console's robot list puts in the items is tested with it.)

#include "widgets/rowdelegate.h"

#include <QFontDatabase>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QStandardItemModel>
#include <QTextDocument>
#include <QToolTip>
#include <QTreeView>
#include <QtTest>

#include <functional>

namespace {

const QColor kBackground(0x2f, 0x31, 0x36);
const QColor kWhite("#ffffff"), kGrey("#8e9297"), kRed("#ff5341"), kGreen("#45bf6c"), kRing("#c0cdda");

struct RowData
{
    QString name;
    QVariant connected;   // unset, true or false
    bool connecting = false;
    bool locked = false;
    int unread = 0;
};

// A shown tree of robot rows under a heading, on the console's dark background.
struct Rows
{
    QWidget holder;
    QTreeView *tree = nullptr;
    QStandardItemModel model;
    QStandardItem *heading = nullptr;

    Rows()
    {
        holder.setObjectName(QStringLiteral("holder"));
        holder.setStyleSheet(QStringLiteral("QWidget#holder{background-color: #2f3136}"));
        holder.resize(260, 320);
        tree = new QTreeView(&holder);
        tree->setStyleSheet(QStringLiteral("QTreeView{background-color: transparent; border: 0}"));
        tree->setItemDelegate(new TreeRowDelegate(tree));
        tree->setModel(&model);
        tree->setHeaderHidden(true);
        tree->setGeometry(0, 0, 260, 320);
        heading = new QStandardItem(QStringLiteral("ROBOTS"));
        heading->setData(int(RowKind::Header), TreeRole::Kind);
        model.appendRow(heading);
        holder.show();
    }

    QStandardItem *add(const RowData &row)
    {
        auto *item = new QStandardItem(row.name);
        item->setData(int(RowKind::Robot), TreeRole::Kind);
        item->setData(row.connected, TreeRole::Connected);
        item->setData(row.connecting, TreeRole::Connecting);
        item->setData(row.locked, TreeRole::Locked);
        item->setData(row.unread, TreeRole::Unread);
        heading->appendRow(item);
        tree->expandAll();
        return item;
    }

    bool exposed()
    {
        if (!QTest::qWaitForWindowExposed(&holder))
            return false;
        tree->clearSelection();
        tree->setCurrentIndex(QModelIndex());
        return true;
    }

    QRect rectOf(const QStandardItem *item) const { return tree->visualRect(item->index()); }

    QStyleOptionViewItem optionFor(const QStandardItem *item) const
    {
        QStyleOptionViewItem option;
        option.initFrom(tree->viewport());
        option.rect = rectOf(item);
        option.widget = tree;
        option.font = tree->font();
        return option;
    }

    TreeRowDelegate::Layout layoutOf(const QStandardItem *item) const
    {
        return TreeRowDelegate::layoutFor(optionFor(item), item->index());
    }

    // The viewport as it is on screen (the holder gives it its background).
    QImage grab() { return holder.grab(tree->viewport()->geometry()).toImage(); }

    // The tool tip shown over one part of a row, "<no such part>" when the row has none.
    QString tipAt(const QStandardItem *item, const std::function<QRect(const TreeRowDelegate::Layout &)> &part)
    {
        QToolTip::hideText();
        if (!QTest::qWaitFor([] { return !QToolTip::isVisible(); }))
            return QStringLiteral("<tool tip stays>");
        const QRect rect = part(layoutOf(item));
        if (rect.isNull())
            return QStringLiteral("<no such part>");
        const QPoint at = rect.center();
        QHelpEvent event(QEvent::ToolTip, at, tree->viewport()->mapToGlobal(at));
        tree->itemDelegate()->helpEvent(&event, tree, optionFor(item), item->index());
        return QToolTip::isVisible() ? QToolTip::text() : QString();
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

// Paints one row alone into an image of its own size, on the background.
QImage paintRow(const Rows &rows, QStandardItem *item)
{
    QStyleOptionViewItem option = rows.optionFor(item);
    QImage image(option.rect.size(), QImage::Format_RGB32);
    image.fill(kBackground);
    option.rect.moveTopLeft(QPoint(0, 0));
    QPainter painter(&image);
    rows.tree->itemDelegate()->paint(&painter, option, item->index());
    return image;
}

QString plainTextOf(const QString &tip)
{
    QTextDocument shown;
    if (Qt::mightBeRichText(tip))
        shown.setHtml(tip);
    else
        shown.setPlainText(tip);
    return shown.toPlainText();
}

} // namespace

class TestTreeRows : public QObject
{
    Q_OBJECT
private slots:
    void rowsUseTheEmbeddedFont();
    void paintedLook();
    void badgeCapsAtNinePlus();
    void longNamesAreCutToTheirColumn();
    void paintStaysInsideTheRow();
    void toolTips();
    void rowHeights_data();
    void rowHeights();
};

void TestTreeRows::rowsUseTheEmbeddedFont()
{
    const QStringList families = QFontDatabase::applicationFontFamilies(
        QFontDatabase::addApplicationFont(QStringLiteral(":/fonts/Poppins-SemiBold.ttf")));
    QVERIFY(!families.isEmpty());
    QCOMPARE(TreeRowDelegate::rowFont().family(), families.constFirst());

    // In the tree's size, whichever way the tree's font is sized.
    QFont points(QStringLiteral("DejaVu Sans"));
    points.setPointSizeF(17.5);
    QCOMPARE(TreeRowDelegate::rowFont(points).family(), families.constFirst());
    QCOMPARE(TreeRowDelegate::rowFont(points).pointSizeF(), 17.5);
    QFont pixels(QStringLiteral("DejaVu Sans"));
    pixels.setPixelSize(23);
    QCOMPARE(TreeRowDelegate::rowFont(pixels).pixelSize(), 23);
}

// What a user sees of each state: white or grey name, the lock, the state
// mark (filled when connected, a ring while connecting) and the red badge.
void TestTreeRows::paintedLook()
{
    Rows rows;
    QStandardItem *connected = rows.add({QStringLiteral("Connected Bot"), true});
    QStandardItem *offline = rows.add({QStringLiteral("Offline Bot"), false});
    QStandardItem *locked = rows.add({QStringLiteral("Locked Bot"), false, false, true});
    QStandardItem *unread = rows.add({QStringLiteral("Busy Bot"), false, false, false, 12});
    QStandardItem *connecting = rows.add({QStringLiteral("Waiting Bot"), false, true});
    QVERIFY(rows.exposed());

    const QImage image = rows.grab();
    if (qEnvironmentVariableIsSet("CV_SAVE_ROWS"))
        image.save(qEnvironmentVariable("CV_SAVE_ROWS"));

    // The heading is white. Anti-aliased edges of white text have some grey
    // pixels; grey text has no white ones.
    QVERIFY(countNear(image, rows.rectOf(rows.heading), kWhite) > 20);
    QVERIFY(countNear(image, rows.rectOf(connected), kWhite) > 20);
    QVERIFY(countNear(image, rows.rectOf(connected), kWhite) > countNear(image, rows.rectOf(connected), kGrey));
    QVERIFY(countNear(image, rows.layoutOf(connected).mark, kGreen) > 10);

    QVERIFY(countNear(image, rows.rectOf(offline), kGrey) > 20);
    QCOMPARE(countNear(image, rows.rectOf(offline), kWhite), 0);
    QCOMPARE(countNear(image, rows.rectOf(offline), kGreen), 0);
    QVERIFY(rows.layoutOf(offline).mark.isNull());
    QVERIFY(rows.layoutOf(offline).lock.isNull());

    // The lock sits before the name and is drawn.
    const TreeRowDelegate::Layout lockedLayout = rows.layoutOf(locked);
    QVERIFY(!lockedLayout.lock.isNull());
    QVERIFY(lockedLayout.name.left() > lockedLayout.lock.right());
    QVERIFY(rows.rectOf(locked).contains(lockedLayout.lock));
    const QImage lockShown = image.copy(lockedLayout.lock);
    const QImage emptyBackground = image.copy(lockedLayout.lock.translated(0, -rows.rectOf(locked).height() * 2));
    QVERIFY(lockShown != emptyBackground);
    QVERIFY(countNear(image, lockedLayout.name, kGrey) > 20);

    const TreeRowDelegate::Layout unreadLayout = rows.layoutOf(unread);
    QVERIFY(!unreadLayout.badge.isNull());
    QVERIFY(unreadLayout.name.right() < unreadLayout.badge.left());
    QVERIFY(countNear(image, unreadLayout.badge, kRed) > unreadLayout.badge.width() * unreadLayout.badge.height() / 2);
    QCOMPARE(countNear(image, rows.rectOf(offline), kRed), 0);

    // Connecting: a ring, hollow in the middle.
    const QRect mark = rows.layoutOf(connecting).mark;
    QVERIFY(!mark.isNull());
    QVERIFY(countNear(image, mark, kRing) > 4);
    QVERIFY(!near(image.pixel(mark.center()), kRing));
    QCOMPARE(countNear(image, mark, kGreen), 0);
}

// The badge counts to nine, then reads "9+"; its tool tip keeps the count.
void TestTreeRows::badgeCapsAtNinePlus()
{
    Rows rows;
    const QList<int> counts{1, 2, 9, 10, 147};
    QList<QStandardItem *> items;
    for (int n : counts)
        items << rows.add({QStringLiteral("Bot"), true, false, false, n});
    QVERIFY(rows.exposed());

    QList<QImage> badges;
    for (QStandardItem *item : std::as_const(items))
        badges << paintRow(rows, item).copy(rows.layoutOf(item).badge.translated(-rows.rectOf(item).topLeft()));
    QCOMPARE(badges.at(3), badges.at(4));   // 10 and 147 both read "9+"
    for (int i = 0; i < 3; ++i) {
        for (int j = i + 1; j < badges.size(); ++j)
            QVERIFY2(badges.at(i) != badges.at(j), qPrintable(QStringLiteral("%1 and %2").arg(counts.at(i)).arg(counts.at(j))));
    }
    for (int i = 0; i < counts.size(); ++i) {
        QCOMPARE(rows.tipAt(items.at(i), [](const TreeRowDelegate::Layout &l) { return l.badge; }),
                 QStringLiteral("%1 new messages").arg(counts.at(i)));
    }
    QToolTip::hideText();

    // No unread lines: no badge at all.
    QStandardItem *read = rows.add({QStringLiteral("Bot"), true});
    QVERIFY(rows.layoutOf(read).badge.isNull());
    QCOMPARE(countNear(paintRow(rows, read), QRect(QPoint(0, 0), rows.rectOf(read).size()), kRed), 0);
}

// A name wider than its column is cut before the parts on its right;
// nothing of it is drawn over them.
void TestTreeRows::longNamesAreCutToTheirColumn()
{
    Rows rows;
    const QString longName = QStringLiteral("Quarterly Report Mailer ") + QString(200, QLatin1Char('W'));
    QStandardItem *cut = rows.add({longName, true, false, false, 3});
    QStandardItem *alone = rows.add({longName, true});
    QVERIFY(rows.exposed());
    const QImage image = rows.grab();

    for (QStandardItem *item : {cut, alone}) {
        const TreeRowDelegate::Layout l = rows.layoutOf(item);
        QVERIFY(countNear(image, l.name, kWhite) > 20);
        // Between the name's end and the mark lies only background.
        const QRect gap(l.name.right() + 1, l.content.top(), l.mark.left() - l.name.right() - 1, l.content.height());
        QVERIFY(!gap.isEmpty());
        QCOMPARE(countNear(image, gap, kWhite), 0);
    }
    const TreeRowDelegate::Layout l = rows.layoutOf(cut);
    QVERIFY(l.mark.right() < l.badge.left());
    QVERIFY(countNear(image, l.mark, kGreen) > 10);
    // Without a badge the name has more room.
    QVERIFY(rows.layoutOf(alone).name.width() > l.name.width());
}

// A row's paint never reaches into the rows around it, whatever its name
// holds and however little room the row is given (here less than its icon).
void TestTreeRows::paintStaysInsideTheRow()
{
    Rows rows;
    QString pile = QStringLiteral("Z");
    for (int i = 0; i < 60; ++i)
        pile += QStringLiteral("\u0301\u0316\u030a\u0323");
    QStandardItem *row = rows.add({pile + QStringLiteral("algo Bot"), true, false, true, 3});
    QVERIFY(rows.exposed());

    QStyleOptionViewItem option = rows.optionFor(row);
    const QSize rowSize(option.rect.width(), 12);
    constexpr int kAround = 200;
    option.rect = QRect(QPoint(0, kAround), rowSize);
    QImage image(rowSize.width(), rowSize.height() + 2 * kAround, QImage::Format_RGB32);
    image.fill(kBackground);
    {
        QPainter painter(&image);
        rows.tree->itemDelegate()->paint(&painter, option, row->index());
    }
    if (qEnvironmentVariableIsSet("CV_SAVE_ROWS"))
        image.save(qEnvironmentVariable("CV_SAVE_ROWS"));
    int white = 0, outside = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (pixel == kBackground.rgb())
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
    Rows rows;
    QStandardItem *locked = rows.add({QStringLiteral("Locked Bot"), false, false, true, 147});
    const QString longName = QStringLiteral("<b>Report</b> Mailer &amp; ") + QString(200, QLatin1Char('x'));
    QStandardItem *longRow = rows.add({longName, false});
    QStandardItem *shortRow = rows.add({QStringLiteral("<i>Short</i>"), false});
    QVERIFY(rows.exposed());

    const auto lock = [](const TreeRowDelegate::Layout &l) { return l.lock; };
    const auto badge = [](const TreeRowDelegate::Layout &l) { return l.badge; };
    const auto name = [](const TreeRowDelegate::Layout &l) { return l.name; };
    QCOMPARE(rows.tipAt(locked, lock), QStringLiteral("Locked"));
    QCOMPARE(rows.tipAt(locked, badge), QStringLiteral("147 new messages"));
    QCOMPARE(rows.tipAt(locked, name), QString());
    // A name shown whole has no tool tip; one cut short shows whole in its
    // tool tip, as plain text.
    QCOMPARE(rows.tipAt(shortRow, name), QString());
    const QString tip = rows.tipAt(longRow, name);
    QVERIFY(!tip.isEmpty());
    QCOMPARE(plainTextOf(tip), longName);
    QToolTip::hideText();
}

void TestTreeRows::rowHeights_data()
{
    QTest::addColumn<int>("pointSize");
    QTest::newRow("small font") << 7;
    QTest::newRow("console font") << 13;
    QTest::newRow("large font") << 28;
}

// Every row is as tall as one line of its font (and never shorter than the
// lock icon), whatever it shows and whatever its name holds.
void TestTreeRows::rowHeights()
{
    QFETCH(int, pointSize);
    Rows rows;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(pointSize);
    rows.tree->setFont(font);
    QString pile = QStringLiteral("Z");
    for (int i = 0; i < 30; ++i)
        pile += QStringLiteral("\u0301\u0316");
    const QList<QStandardItem *> items{
        rows.add({QStringLiteral("Plain"), false}),
        rows.add({QStringLiteral("Locked"), true, false, true, 12}),
        rows.add({pile, false}),
        rows.add({QString(), false}),
    };
    QVERIFY(rows.exposed());

    const QFontMetrics metrics(TreeRowDelegate::rowFont(font));
    const int height = rows.rectOf(items.first()).height();
    QVERIFY2(height >= metrics.height() && height >= 16, qPrintable(QString::number(height)));
    QVERIFY2(height <= qMax(metrics.height(), 16) * 2, qPrintable(QString::number(height)));
    QCOMPARE(rows.rectOf(rows.heading).height(), height);
    for (QStandardItem *item : items) {
        QCOMPARE(rows.rectOf(item).height(), height);
        const TreeRowDelegate::Layout l = rows.layoutOf(item);
        QVERIFY(l.name.height() >= metrics.height());
        QVERIFY(l.lock.isNull() || l.content.contains(l.lock));
        QVERIFY(l.badge.isNull() || l.content.contains(l.badge));
    }
}

QTEST_MAIN(TestTreeRows)
#include "tst_treerows.moc"

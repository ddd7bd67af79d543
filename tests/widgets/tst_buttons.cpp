// Styled buttons: the filled style sheet, what it renders, click and focus
// handling, and the busy animation of LoadingButton.

#include "widgets/button.h"
#include "testsupport.h"

#include <QMovie>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QtTest>

namespace {

using Rules = QMap<QString, QMap<QString, QString>>;

// Selector -> property -> value of a flat style sheet.
Rules parseSheet(const QString &sheet)
{
    Rules rules;
    static const QRegularExpression rule(QStringLiteral("([^{}]+)\\{([^}]*)\\}"));
    auto it = rule.globalMatch(sheet);
    while (it.hasNext()) {
        const auto m = it.next();
        QMap<QString, QString> props;
        const QStringList decls = m.captured(2).split(QLatin1Char(';'));
        for (const QString &decl : decls) {
            const int colon = decl.indexOf(QLatin1Char(':'));
            if (colon < 0)
                continue;
            props.insert(decl.left(colon).trimmed(), decl.mid(colon + 1).trimmed());
        }
        rules.insert(m.captured(1).trimmed(), props);
    }
    return rules;
}

// Fills the template by plain text replacement, highest number first so that
// "%1" never eats the start of "%13".
QString fillByHand(const QStringList &bySlot)
{
    QString sheet = Button::styleTemplate();
    static const int numbers[] = {18, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0};
    for (int slot : numbers) {
        const int index = slot == 18 ? 16 : slot;
        sheet.replace(QStringLiteral("%") + QString::number(slot), bySlot.at(index));
    }
    return sheet;
}

QColor centrePixel(QWidget *w)
{
    const QImage image = w->grab().toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

QString fixture(const QString &name)
{
    return cvtest::sourceDir() + QStringLiteral("/tests/widgets/fixtures/") + name;
}

} // namespace

class TestButtons : public QObject
{
    Q_OBJECT
private slots:
    void styleFill_data();
    void styleFill();
    void renderedStates();
    void clickEmitsOnceAndDropsFocus();
    void keyboardFocusShowsFocusColours();
    void finiteGifKeepsAnimating_data();
    void finiteGifKeepsAnimating();
    void startStopBeforeSetGifDoNothing();
    void secondSetGifKeepsFirstMovie();
    void animationRestsWhileHidden();
};

void TestButtons::styleFill_data()
{
    QTest::addColumn<QStringList>("backgrounds");
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<QStringList>("radii");
    QTest::addColumn<QString>("focusBorder");
    QTest::addColumn<QString>("margin");
    QTest::addColumn<QString>("padding");
    QTest::addColumn<QString>("minWidth");
    QTest::addColumn<QString>("minHeight");
    // Expected per state: disabled, normal, hover, focus.
    QTest::addColumn<QStringList>("wantBg");
    QTest::addColumn<QStringList>("wantText");
    QTest::addColumn<QStringList>("wantRadius");

    // A null list marks "use the constructor's default" for the default-button row.
    QTest::newRow("default button")
        << QStringList() << QStringList() << QStringList() << QString() << QString() << QString()
        << QString() << QString() << QStringList{"#fff", "#fff", "#fff", "#fff"}
        << QStringList{"#fff", "#fff", "#fff", "#fff"}
        << QStringList{"6px", "6px", "6px", "6px"};
    QTest::newRow("Sign In palette")
        << QStringList{"#8e9297", "#3ba55d", "#328c4f", "#45bf6c"}
        << QStringList{"#36393f", "#ecf2f5"} << QStringList{"6px"} << "transparent" << "0px"
        << "8px 16px" << "64px" << "0px" << QStringList{"#8e9297", "#3ba55d", "#328c4f", "#45bf6c"}
        << QStringList{"#36393f", "#ecf2f5", "#ecf2f5", "#ecf2f5"}
        << QStringList{"6px", "6px", "6px", "6px"};
    QTest::newRow("close button palette")
        << QStringList{"transparent", "transparent", "#c00", "#f00"} << QStringList{"#fff"}
        << QStringList{"2px"} << "transparent" << "0px" << "4px" << "0px" << "0px"
        << QStringList{"transparent", "transparent", "#c00", "#f00"}
        << QStringList{"#fff", "#fff", "#fff", "#fff"} << QStringList{"2px", "2px", "2px", "2px"};
    QTest::newRow("three entries and distinct minimums")
        << QStringList{"#010101", "#020202", "#030303"} << QStringList{"#a1a1a1", "#a2a2a2", "#a3a3a3"}
        << QStringList{"1px", "2px", "3px", "4px", "99px"} << "#0f0" << "0px 14px" << "4px"
        << "36px" << "37px" << QStringList{"#010101", "#020202", "#030303", "#030303"}
        << QStringList{"#a1a1a1", "#a2a2a2", "#a3a3a3", "#a3a3a3"}
        << QStringList{"1px", "2px", "3px", "4px"};
    QTest::newRow("empty list counts as one empty entry")
        << QStringList{} << QStringList{"#fff"} << QStringList{"6px"} << "transparent" << "0px"
        << "4px" << "0px" << "18px" << QStringList{"", "", "", ""}
        << QStringList{"#fff", "#fff", "#fff", "#fff"} << QStringList{"6px", "6px", "6px", "6px"};
}

void TestButtons::styleFill()
{
    QFETCH(QStringList, backgrounds);
    QFETCH(QStringList, texts);
    QFETCH(QStringList, radii);
    QFETCH(QString, focusBorder);
    QFETCH(QString, margin);
    QFETCH(QString, padding);
    QFETCH(QString, minWidth);
    QFETCH(QString, minHeight);
    QFETCH(QStringList, wantBg);
    QFETCH(QStringList, wantText);
    QFETCH(QStringList, wantRadius);

    std::unique_ptr<Button> button;
    if (QByteArray(QTest::currentDataTag()) == "default button") {
        button = std::make_unique<Button>();
        focusBorder = QStringLiteral("transparent");
        margin = QStringLiteral("0px");
        padding = QStringLiteral("4px");
        minWidth = QStringLiteral("0px");
        minHeight = QStringLiteral("0px");
    } else {
        button = std::make_unique<Button>(backgrounds, texts, radii, focusBorder, margin,
                                           padding, minWidth, minHeight);
    }
    const QString sheet = button->styleSheet();
    QCOMPARE(button->filledStyle(), sheet);

    QVERIFY2(!sheet.contains(QRegularExpression(QStringLiteral("%\\d"))), qPrintable(sheet));

    // The whole text, against an independent fill of the template.
    const QStringList bySlot{wantBg[1], wantBg[0], wantBg[2], wantBg[3],
                             wantText[1], wantText[0], wantText[2], wantText[3],
                             focusBorder, wantRadius[1], wantRadius[0], wantRadius[2],
                             wantRadius[3], margin, padding, minWidth, minHeight};
    QCOMPARE(sheet, fillByHand(bySlot));

    // The named palette gives the same look, the button built inside its parent.
    {
        const ButtonPalette palette = QByteArray(QTest::currentDataTag()) == "default button"
            ? ButtonPalette{}
            : ButtonPalette{backgrounds, texts, radii, focusBorder, margin, padding, minWidth, minHeight};
        QWidget parent;
        Button named(palette, &parent);
        LoadingButton loading(palette, &parent);
        for (Button *b : {&named, static_cast<Button *>(&loading)}) {
            QCOMPARE(b->parentWidget(), &parent);
            QCOMPARE(b->styleSheet(), sheet);
            QCOMPARE(b->filledStyle(), sheet);
        }
    }

    const Rules rules = parseSheet(sheet);
    const QStringList states{QStringLiteral("QPushButton:disabled"), QStringLiteral("QPushButton"),
                             QStringLiteral("QPushButton:hover"), QStringLiteral("QPushButton:focus")};
    for (int i = 0; i < states.size(); ++i) {
        const auto props = rules.value(states[i]);
        QCOMPARE(props.value("background-color"), wantBg[i]);
        QCOMPARE(props.value("color"), wantText[i]);
        QCOMPARE(props.value("border-radius"), wantRadius[i]);
    }
    const auto normal = rules.value(QStringLiteral("QPushButton"));
    QCOMPARE(normal.value("margin"), margin);
    QCOMPARE(normal.value("padding"), padding);
    QCOMPARE(normal.value("min-width"), minWidth);
    QCOMPARE(normal.value("min-height"), minHeight);
    QCOMPARE(rules.value(QStringLiteral("QPushButton:focus")).value("border"),
             QStringLiteral("1px solid ") + focusBorder);
    QCOMPARE(rules.value(QStringLiteral("QPushButton:checked")).value("background-color"),
             QStringLiteral("#8e9297"));

    QCOMPARE(button->objectName(), QStringLiteral("Button"));
    QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    QVERIFY(button->parent() == nullptr);
}

void TestButtons::renderedStates()
{
    Button button({"#111111", "#222222", "#333333", "#444444"}, {"#fff"}, {"0px"});
    button.setFixedSize(80, 40);
    QCOMPARE(centrePixel(&button), QColor("#222222"));

    button.setEnabled(false);
    QCOMPARE(centrePixel(&button), QColor("#111111"));
    button.setEnabled(true);

    // Checked wins over any palette.
    button.setCheckable(true);
    button.setChecked(true);
    QCOMPARE(centrePixel(&button), QColor("#8e9297"));
    button.setChecked(false);
    QCOMPARE(centrePixel(&button), QColor("#222222"));

    // Hover needs a real pointer over a shown button; keep focus (a later rule) out of it.
    button.setFocusPolicy(Qt::NoFocus);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QTest::mouseMove(&button, QPoint(40, 20));
    QTRY_VERIFY(button.underMouse());
    QCOMPARE(centrePixel(&button), QColor("#333333"));
}

void TestButtons::clickEmitsOnceAndDropsFocus()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *other = new Button();
    auto *button = new Button();
    button->setText(QStringLiteral("Press"));
    layout->addWidget(other);
    layout->addWidget(button);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    QSignalSpy onClicked(button, &Button::onClicked);
    QSignalSpy clicked(button, &QPushButton::clicked);

    QTest::mousePress(button, Qt::LeftButton);
    QVERIFY(button->hasFocus()); // the press focuses it like any push button...
    QTest::mouseRelease(button, Qt::LeftButton);
    QVERIFY(!button->hasFocus()); // ...the release drops it again
    QCOMPARE(onClicked.count(), 1);
    QCOMPARE(clicked.count(), 1);

    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(onClicked.count(), 2);
    QCOMPARE(clicked.count(), 2);
    QVERIFY(!button->hasFocus());

    // A renamed button still reports its clicks.
    button->setObjectName(QStringLiteral("signIn"));
    QTest::mouseClick(button, Qt::LeftButton);
    QCOMPARE(onClicked.count(), 3);
}

void TestButtons::keyboardFocusShowsFocusColours()
{
    QWidget window;
    auto *layout = new QVBoxLayout(&window);
    auto *first = new Button();
    auto *button = new Button({"#111111", "#222222", "#333333", "#444444"}, {"#fff"}, {"0px"},
                              QStringLiteral("#00ff00"));
    button->setFixedSize(80, 40);
    layout->addWidget(first);
    layout->addWidget(button);
    window.show();
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    first->setFocus(Qt::TabFocusReason);
    QTest::keyClick(&window, Qt::Key_Tab);
    QTRY_VERIFY(button->hasFocus());

    const QImage image = button->grab().toImage();
    QCOMPARE(image.pixelColor(image.width() / 2, image.height() / 2), QColor("#444444"));
    QCOMPARE(image.pixelColor(0, image.height() / 2), QColor("#00ff00"));
}

void TestButtons::finiteGifKeepsAnimating_data()
{
    QTest::addColumn<QString>("file");
    QTest::newRow("plays once") << fixture(QStringLiteral("once.gif"));
    QTest::newRow("loops twice") << fixture(QStringLiteral("twice.gif"));
}

void TestButtons::finiteGifKeepsAnimating()
{
    QFETCH(QString, file);
    QVERIFY2(QFile::exists(file), qPrintable(file));

    // The fixture really ends on its own.
    {
        QMovie plain(file);
        QVERIFY(plain.isValid());
        QVERIFY(plain.loopCount() != -1);
        QSignalSpy finished(&plain, &QMovie::finished);
        plain.start();
        QTRY_COMPARE(finished.count(), 1);
    }

    LoadingButton button;
    button.setGif(file);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QMovie *movie = button.movie();
    QVERIFY(movie);
    QVERIFY(button.icon().isNull());

    QSignalSpy frames(movie, &QMovie::frameChanged);
    QSignalSpy finished(movie, &QMovie::finished);
    button.start();
    // Far more frames than the file plays by itself.
    QTRY_VERIFY(frames.count() >= 20);
    QVERIFY(finished.count() >= 2);
    QVERIFY(!button.icon().isNull());

    button.stop();
    QCOMPARE(movie->state(), QMovie::NotRunning);
    QVERIFY(button.icon().isNull());
}

void TestButtons::startStopBeforeSetGifDoNothing()
{
    LoadingButton button;
    QPixmap pixmap(8, 8);
    pixmap.fill(Qt::red);
    button.setIcon(QIcon(pixmap));

    button.start();
    QVERIFY(!button.movie());
    button.stop();
    QVERIFY(!button.movie());
    QVERIFY(!button.icon().isNull()); // a caller's icon stays
}

void TestButtons::secondSetGifKeepsFirstMovie()
{
    LoadingButton button;
    button.setGif(fixture(QStringLiteral("forever.gif")));
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    QMovie *first = button.movie();
    QVERIFY(first);
    QCOMPARE(first->loopCount(), -1);
    button.start();
    QTRY_VERIFY(!button.icon().isNull());

    button.setGif(fixture(QStringLiteral("twice.gif")));
    QCOMPARE(button.movie(), first);
    QCOMPARE(first->fileName(), fixture(QStringLiteral("forever.gif")));
    QCOMPARE(first->state(), QMovie::NotRunning);
    QVERIFY(button.icon().isNull());
}

void TestButtons::animationRestsWhileHidden()
{
    // A busy button on a page that is not on display (or in a closed window)
    // keeps no frame timer running; it animates again once it is shown.
    QWidget page;
    auto *layout = new QVBoxLayout(&page);
    auto *button = new LoadingButton();
    layout->addWidget(button);
    button->setGif(fixture(QStringLiteral("forever.gif")));
    QMovie *movie = button->movie();

    button->start();   // while nothing is shown
    QVERIFY(button->isRunning());
    QCOMPARE(movie->state(), QMovie::NotRunning);

    page.show();
    QVERIFY(QTest::qWaitForWindowExposed(&page));
    QCOMPARE(movie->state(), QMovie::Running);
    QTRY_VERIFY(!button->icon().isNull());

    page.hide();   // the page goes, the button with it
    QVERIFY(button->isRunning());
    QCOMPARE(movie->state(), QMovie::Paused);
    QSignalSpy frames(movie, &QMovie::frameChanged);
    QTest::qWait(3 * qMax(movie->nextFrameDelay(), 20));
    QCOMPARE(frames.count(), 0);

    page.show();
    QCOMPARE(movie->state(), QMovie::Running);
    QTRY_VERIFY(frames.count() > 0);

    button->stop();
    QVERIFY(!button->isRunning());
    page.hide();
    page.show();   // stopped stays stopped
    QCOMPARE(movie->state(), QMovie::NotRunning);
    QVERIFY(button->icon().isNull());
}

QTEST_MAIN(TestButtons)
#include "tst_buttons.moc"

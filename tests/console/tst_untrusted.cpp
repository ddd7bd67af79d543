// Names and texts from outside (the cloud, the runner, what the user types)
// through every surface of the console that shows them: shown as the very
// text, never as markup, a mnemonic or a file to read.

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPushButton>
#include <QRegularExpression>
#include <QTextDocument>
#include <QTimer>
#include <QToolTip>
#include <QtTest>

#include <algorithm>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "consolefixture.h"
#include "model/datapaths.h"
#include "widgets/plaintext.h"

namespace {

const QString kProbeMark = QStringLiteral("PROBE");

// What a label puts on screen: its text, unless Qt reads the text as markup.
QString shownLabelText(const QLabel *label)
{
    if (label->textFormat() == Qt::PlainText
        || (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text())))
        return label->text();
    return QStringLiteral("<read as rich text>");
}

// What a button or menu shows for its text: "&&" is "&", a lone "&" underlines the next letter.
QString shownButtonText(const QString &text)
{
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('&') && i + 1 < text.size())
            ++i;
        shown += text.at(i);
    }
    return shown;
}

// What a tool tip shows: Qt decides between plain and rich text by looking.
QString shownToolTip(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// Watches one file for any opening or reading.
class ReadWatch
{
public:
    explicit ReadWatch(const QString &path)
    {
        m_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (m_fd >= 0)
            m_wd = inotify_add_watch(m_fd, QFile::encodeName(path).constData(), IN_OPEN | IN_ACCESS);
    }
    ~ReadWatch()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    ReadWatch(const ReadWatch &) = delete;
    ReadWatch &operator=(const ReadWatch &) = delete;

    bool isWatching() const { return m_fd >= 0 && m_wd >= 0; }
    bool wasRead() const
    {
        alignas(inotify_event) char buffer[4096];
        return ::read(m_fd, buffer, sizeof buffer) > 0;
    }

private:
    int m_fd = -1;
    int m_wd = -1;
};

QString probePath()
{
    return QDir::homePath() + QStringLiteral("/probe.png");
}

QString withProbe(QString text)
{
    return text.replace(kProbeMark, probePath());
}

// A cloud whose workspace is named `workspaceName` and lists r1 under
// `robotName` and r2 under `twinName`.
bool writeHostileCloud(const QString &workspaceName, const QString &robotName,
                       const QString &twinName = QStringLiteral("Twin"))
{
    const QJsonObject cloud{
        {"domain", "carrowvane.cloud"},
        {"accounts", QJsonArray{QJsonObject{{"identity", simcloud::kIdentity},
                                            {"password", simcloud::kPassword},
                                            {"workspaces", QJsonArray{simcloud::kHost}}}}},
        {"workspaces", QJsonArray{QJsonObject{{"host", simcloud::kHost},
                                              {"name", workspaceName},
                                              {"robots", QJsonArray{QJsonObject{{"id", "r1"}, {"name", robotName}},
                                                                    QJsonObject{{"id", "r2"}, {"name", twinName}}}}}}}};
    const QString path = QDir::homePath() + QStringLiteral("/sim-cloud.json");
    qputenv("CARROWVANE_SIM_CLOUD", QFile::encodeName(path));
    return cvtest::writeFile(path, QJsonDocument(cloud).toJson());
}

// Runs a line through a robot's runner as if its child had written it.
void feedLine(RobotConnection *robot, const QString &msg)
{
    QByteArray bytes = QJsonDocument(QJsonObject{{"time", "T"}, {"level", "info"}, {"msg", msg}})
                           .toJson(QJsonDocument::Compact)
                       + '\n';
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    robot->runner()->readFromForTesting(&source);
}

QDialog *openDialogWithLabel(const QString &text)
{
    for (QDialog *dialog : ct::openDialogs()) {
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->text() == text)
                return dialog;
        }
    }
    return nullptr;
}

} // namespace

class TestUntrusted : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void hostileNames_data();
    void hostileNames();
    void hostilePrompt_data();
    void hostilePrompt();
    void duplicateIdsGetOneRow();
};

void TestUntrusted::initTestCase()
{
    simcloud::quiet();
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::red);
    QVERIFY(pixel.save(probePath()));
}

void TestUntrusted::init()
{
    simcloud::quiet();
    ct::resetHome();
}

void TestUntrusted::cleanup()
{
    QToolTip::hideText();
    ct::closeAllDialogs();
}

void TestUntrusted::hostileNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("markup") << QStringLiteral("<b>Bold</b> <i>robot</i>");
    QTest::newRow("image of a local file") << QStringLiteral("<img src=\"%1\">").arg(kProbeMark);
    QTest::newRow("html page") << QStringLiteral("<html><body><h1>Big</h1><a href=\"x\">link</a></body></html>");
    QTest::newRow("entities") << QStringLiteral("&lt;not a tag&gt; &amp; &#65;");
    QTest::newRow("ampersand") << QStringLiteral("AT&T Ops");
    QTest::newRow("leading ampersand") << QStringLiteral("&Acme & Co && more");
    QTest::newRow("very long") << QString(3000, QLatin1Char('W'));
    QTest::newRow("right to left") << QStringLiteral("\u0645\u0631\u062d\u0628\u0627 \u202egnp.exe <b>x</b>");
    QTest::newRow("right-to-left letters") << QStringLiteral("\u05d0\u05d1\u05d2 (2)");
    QTest::newRow("blanks") << QStringLiteral("  two  blanks  ");
    QTest::newRow("empty") << QString();
    QTest::newRow("line breaks") << QStringLiteral("Invoice\nBot\r\nTwo\u2028Three");
    QTest::newRow("other breaks and controls") << QStringLiteral("A\r\nB\tC\u2029E\vF\u001bG");
    QTest::newRow("override") << QStringLiteral("\u202eevil txt.exe");
    QTest::newRow("embeddings and isolates") << QStringLiteral("\u202bab\u2067cd\u2069\u202c");
    QTest::newRow("nothing visible") << QStringLiteral(" \u200b\u2060\t ");
    QString pile = QStringLiteral("Z");
    for (int i = 0; i < 40; ++i)
        pile += QStringLiteral("\u0301\u0316");
    QTest::newRow("combining pile") << pile;
}

void TestUntrusted::hostileNames()
{
    QFETCH(QString, name);
    name = withProbe(name);
    // r2's name is r1's as it should read: one line, no forced direction, the
    // id for a name that shows nothing.
    const QString plain = oneLineName(name, QStringLiteral("r1"));
    QVERIFY(!plain.contains(QLatin1Char('\n')) && !plain.contains(QChar(0x202e)));
    QVERIFY(!plain.trimmed().isEmpty());
    QVERIFY(writeHostileCloud(name, name, plain));
    const ReadWatch watch(probePath());
    QVERIFY(watch.isWatching());

    ct::Console c;
    WorkspaceSession *ws = c.current();
    QVERIFY(ct::signIn(c, ws));
    QCOMPARE(ws->name(), name);
    RobotTree *tree = c.tree(ws);
    QVERIFY(QTest::qWaitForWindowExposed(&c.window));

    // The robot row: on screen it is its plain twin's row, pixel for pixel,
    // of one line's height, and a screen reader reads the plain name.
    const QModelIndex row = ct::rowIndex(tree, QStringLiteral("r1"));
    const QModelIndex twin = ct::rowIndex(tree, QStringLiteral("r2"));
    QVERIFY(row.isValid() && twin.isValid());
    QCOMPARE(ws->robot(QStringLiteral("r1"))->name(), name);   // the model keeps what the cloud said
    QCOMPARE(row.data(Qt::AccessibleTextRole).toString(), plain);
    QCOMPARE(tree->visualRect(row).size(), tree->visualRect(twin).size());
    QCOMPARE(tree->visualRect(row).height(), tree->visualRect(tree->robots()->headingIndex()).height());
    tree->setCurrentIndex(QModelIndex());
    const QImage rows = tree->viewport()->grab().toImage();
    QCOMPARE(rows.copy(tree->visualRect(row)), rows.copy(tree->visualRect(twin)));

    // The workspace button (two letters, drawn as they are), its tool tip and
    // the panel heading.
    const QString workspaceShown = shownName(name);
    WorkspaceButton *button = c.window.strip()->buttonOf(ws);
    QVERIFY(button);
    QCOMPARE(button->letters(), oneLineName(name).left(2).toUpper());
    QCOMPARE(shownToolTip(button->toolTip()), workspaceShown);
    QCOMPARE(button->accessibleName(), oneLineName(name));
    QCOMPARE(shownButtonText(c.window.form()->btn_workspace_name->text()), workspaceShown);

    // The robot's log page: its name in the toolbar and a log line.
    QVERIFY(ct::choose(tree, QStringLiteral("r1"), QStringLiteral("Connect")));
    QVERIFY(ct::waitConnected(ws, QStringLiteral("r1")));
    LogPage *page = c.logPage();
    QVERIFY(page && c.shownPage() == page);
    auto *robotName = page->findChild<QLabel *>(QStringLiteral("robot_name"));
    QVERIFY(robotName);
    QCOMPARE(shownLabelText(robotName), shownName(name, QStringLiteral("r1")));
    feedLine(ws->robot(QStringLiteral("r1")), name);
    // A log line is the robot's own text, line breaks and all.
    const QStringList pieces = (QStringLiteral("T INFO ") + name)
                                   .split(QRegularExpression(QStringLiteral(R"([\r\n\x{2028}\x{2029}])")),
                                          Qt::SkipEmptyParts);
    QTRY_VERIFY(std::all_of(pieces.cbegin(), pieces.cend(), [page](const QString &piece) {
        return ct::blocks(page->view()).join(QLatin1Char('\n')).contains(piece);
    }));

    // A search for the name that finds nothing: the notice repeats it as typed.
    if (!name.isEmpty()) {
        QLineEdit *search = page->searchField();
        search->setText(QStringLiteral("zz") + name);
        QTest::keyClick(search, Qt::Key_Return);
        QDialog *notice = nullptr;
        QTRY_VERIFY((notice = openDialogWithLabel(QStringLiteral("Not Found"))) != nullptr);
        auto *text = notice->findChild<QLabel *>(QStringLiteral("dialog_text"));
        QVERIFY(text);
        QCOMPARE(shownLabelText(text), QStringLiteral("Cannot find \"%1\".").arg(shownName(search->text())));
        notice->grab();
    }

    // Everything painted, the tool tip shown: still nothing read.
    c.window.grab();
    tree->viewport()->grab();   // the rows, drawn by the delegate
    QToolTip::showText(button->mapToGlobal(QPoint(4, 4)), button->toolTip(), button);
    QCoreApplication::processEvents();
    QToolTip::hideText();
    QVERIFY2(!watch.wasRead(), "a name made the console read a file");
}

void TestUntrusted::hostilePrompt_data()
{
    hostileNames_data();
}

void TestUntrusted::hostilePrompt()
{
    // A runner's own question: the input dialog's label shows it as it is.
    QFETCH(QString, name);
    name = withProbe(name);
    if (name.isEmpty())
        QSKIP("an empty question is the password's default prompt");
    QVERIFY(writeHostileCloud(QStringLiteral("Acme"), QStringLiteral("Alpha")));
    const ReadWatch watch(probePath());
    QVERIFY(watch.isWatching());

    QString outLine = QString::fromUtf8(
        QJsonDocument(QJsonObject{{"status", "waiting_input"}, {"msg", name}}).toJson(QJsonDocument::Compact));
    outLine.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    const ct::Script script(("out " + outLine + "\\n\nhang\n").toUtf8());

    QString shown;
    QString initial = QStringLiteral("<no field>");
    bool masked = false;
    bool painted = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        // The console's own masked question, in the look of its other dialogs.
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *field = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("dialog_field")) : nullptr;
        if (!field || painted)
            return;
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->text() == name)
                shown = shownLabelText(label);
        }
        initial = field->text();
        masked = field->echoMode() == QLineEdit::Password;
        dialog->grab();
        painted = true;
        dialog->reject();
    });
    poll.start(20);

    ct::Console c;
    ct::fillForm(c, simcloud::kHost, simcloud::kIdentity, simcloud::kPassword);
    c.signInPage()->signInButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(painted, 15000);
    QCOMPARE(shown, name);
    QCOMPARE(initial, QString());
    QVERIFY(masked);
    QVERIFY2(!watch.wasRead(), "a prompt made the console read a file");
}

// A list that names one id twice: one row, the first entry's, whose name the
// row, the log page and the log folder share; the duplicate is reported.
void TestUntrusted::duplicateIdsGetOneRow()
{
    QVERIFY(simcloud::write({{"d", "First"}, {"e", ""}, {"d", "Second"}}));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("robot id \"d\" more than once; shown is the first "
                                                           "entry, \"First\",? not \"Second\"")));
    ct::Console c;
    WorkspaceSession *ws = c.current();
    RobotTree *tree = c.tree(ws);
    QVERIFY(ct::signIn(c, ws));
    QCOMPARE(ct::rowIds(tree), QStringList({"d", "e"}));
    QCOMPARE(ct::rowIndex(tree, "d").data().toString(), QStringLiteral("First"));
    QCOMPARE(ct::rowIndex(tree, "e").data().toString(), QStringLiteral("e"));   // no name: its id

    QVERIFY(ct::choose(tree, "d", "Connect"));
    QVERIFY(ct::waitConnected(ws, "d"));
    RobotConnection *robot = ws->robot(QStringLiteral("d"));
    QCOMPARE(robot->name(), QStringLiteral("First"));
    QVERIFY(c.logPage());
    QCOMPARE(c.logPage()->findChild<QLabel *>(QStringLiteral("robot_name"))->text(), QStringLiteral("First"));
    QCOMPARE(datapaths::logFolder(ws->name(), robot->name()),
             QDir::homePath() + QStringLiteral("/AppData/Local/Carrowvane/logs/Acme/First"));
}

QTEST_MAIN(TestUntrusted)
#include "tst_untrusted.moc"

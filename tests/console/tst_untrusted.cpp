// Names and texts from outside (the cloud, the runner, what the user types)
// through every surface of the console that shows them: shown as the very
// text, never as markup, a mnemonic or a file to read.

#include "plaintext.h"
#include "robotsfixture.h"

#include <QHBoxLayout>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextDocument>
#include <QTimer>
#include <QRegularExpression>

#include <algorithm>
#include <QToolTip>

#include <fcntl.h>
#include <sys/inotify.h>
#include <unistd.h>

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

bool writeHostileCloud(const QString &workspaceName, const QString &robotName)
{
    const QJsonObject cloud{
        {"domain", "carrowvane.cloud"},
        {"accounts", QJsonArray{QJsonObject{{"identity", rt::kIdentity},
                                            {"password", rt::kPassword},
                                            {"workspaces", QJsonArray{rt::kHost}}}}},
        {"workspaces", QJsonArray{QJsonObject{
                           {"host", rt::kHost},
                           {"name", workspaceName},
                           {"robots", QJsonArray{QJsonObject{{"id", "r1"}, {"name", robotName}}}}}}}};
    const QString path = QDir::homePath() + QStringLiteral("/sim-cloud.json");
    qputenv("CARROWVANE_SIM_CLOUD", QFile::encodeName(path));
    return cvtest::writeFile(path, QJsonDocument(cloud).toJson());
}

QDialog *openDialogWithLabel(const QString &text)
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        auto *dialog = qobject_cast<QDialog *>(w);
        if (!dialog || !dialog->isVisible() || qobject_cast<ConnectDialog *>(dialog))
            continue;
        for (QLabel *label : dialog->findChildren<QLabel *>()) {
            if (label->text() == text)
                return dialog;
        }
    }
    return nullptr;
}

QLabel *labelWithName(QWidget *parent, const QString &objectName)
{
    return parent ? parent->findChild<QLabel *>(objectName) : nullptr;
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
    rt::quietStandIns();
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::red);
    QVERIFY(pixel.save(probePath()));
}

void TestUntrusted::init()
{
    rt::quietStandIns();
    rt::resetHome();
}

void TestUntrusted::cleanup()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (qobject_cast<QDialog *>(w) && !qobject_cast<ConnectDialog *>(w))
            w->close();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    QTest::newRow("blanks") << QStringLiteral("  two  blanks  ");
    QTest::newRow("empty") << QString();
    QTest::newRow("line breaks") << QStringLiteral("Invoice\nBot\r\nTwo\u2028Three");
    QTest::newRow("override") << QStringLiteral("\u202eevil txt.exe");
    QTest::newRow("nothing visible") << QStringLiteral(" \u200b\t ");
    QString pile = QStringLiteral("Z");
    for (int i = 0; i < 40; ++i)
        pile += QStringLiteral("\u0301\u0316");
    QTest::newRow("combining pile") << pile;
}

void TestUntrusted::hostileNames()
{
    QFETCH(QString, name);
    name = withProbe(name);
    QVERIFY(writeHostileCloud(name, name));
    const ReadWatch watch(probePath());
    QVERIFY(watch.isWatching());

    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(rt::signIn(ws));
    QCOMPARE(ws->name, name);

    // Every surface shows the name on one line, without forced directions,
    // isolated when it reads right to left; a robot's empty name as its id.
    const QString robotShown = shownName(name, QStringLiteral("r1"));
    const QString workspaceShown = shownName(name);
    QVERIFY(!robotShown.contains(QLatin1Char('\n')) && !robotShown.contains(QChar(0x202e)));
    QVERIFY(!robotShown.trimmed().isEmpty());

    // The robot row.
    TreeItem *row = rt::rowFor(ws, QStringLiteral("r1"));
    QVERIFY(row);
    // Painted by the tree's delegate as plain text, and what a screen reader reads.
    QCOMPARE(row->name(), name);
    QCOMPARE(row->item()->text(0), robotShown);
    QCOMPARE(row->item()->data(0, Qt::AccessibleTextRole).toString(), oneLineName(name, QStringLiteral("r1")));

    // The workspace button (two letters), its tool tip and the panel heading.
    auto *button = qobject_cast<QAbstractButton *>(ws->buttonLayout->itemAt(1)->widget());
    QVERIFY(button);
    QCOMPARE(shownButtonText(button->text()), oneLineName(name).left(2).toUpper());
    QCOMPARE(shownToolTip(button->toolTip()), workspaceShown);
    auto *heading = dlg.findChild<QPushButton *>(QStringLiteral("btn_workspace_name"));
    QVERIFY(heading);
    QCOMPARE(shownButtonText(heading->text()), workspaceShown);

    // The robot's log page: its name in the toolbar and a log line.
    ws->tree->setCurrentItem(rt::itemFor(ws, QStringLiteral("r1")), 0,
                             QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Session *s = ws->session(QStringLiteral("r1"));
    QVERIFY(s && s->logPage);
    QLabel *robotName = labelWithName(s->logPage, QStringLiteral("robot_name"));
    QVERIFY(robotName);
    QCOMPARE(shownLabelText(robotName), robotShown);
    ConsoleTestAccess::receivedLog(dlg, s, QStringLiteral("T"), QStringLiteral("info"), name);
    // A log line is the robot's own text, line breaks and all.
    const QStringList pieces = (QStringLiteral("T INFO ") + name)
                                   .split(QRegularExpression(QStringLiteral(R"([\r\n\x{2028}\x{2029}])")),
                                          Qt::SkipEmptyParts);
    QTRY_VERIFY(std::all_of(pieces.cbegin(), pieces.cend(), [s](const QString &piece) {
        return rt::blocks(s->logView).join(QLatin1Char('\n')).contains(piece);
    }));

    // A search for the name that finds nothing: the notice repeats it as typed.
    if (!name.isEmpty()) {
        auto *search = s->logPage->findChild<QLineEdit *>(QStringLiteral("search_field"));
        QVERIFY(search);
        search->setText(QStringLiteral("zz") + name);
        QTest::keyClick(search, Qt::Key_Return);
        QDialog *notice = nullptr;
        QTRY_VERIFY((notice = openDialogWithLabel(QStringLiteral("Not Found"))) != nullptr);
        QLabel *text = notice->findChild<QLabel *>(QStringLiteral("dialog_text"));
        QVERIFY(text);
        QCOMPARE(shownLabelText(text), QStringLiteral("Cannot find \"%1\".").arg(shownName(search->text())));
        notice->grab();
    }

    // Everything painted, the tool tip shown: still nothing read.
    dlg.grab();
    ws->tree->viewport()->grab();   // the rows, drawn by the delegate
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
    const rt::ScriptedRunner script(("out " + outLine + "\\n\nhang\n").toUtf8());

    QString shown;
    QString initial = QStringLiteral("<no field>");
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
        dialog->grab();
        painted = true;
        dialog->reject();
    });
    poll.start(20);

    ConnectDialog dlg;
    Session *s = rt::signInSession(dlg.currentWs());
    rt::fillSignIn(s);
    s->signInButton->click();
    QTRY_VERIFY_WITH_TIMEOUT(painted, 15000);
    QCOMPARE(shown, name);
    QCOMPARE(initial, QString());
    QVERIFY2(!watch.wasRead(), "a prompt made the console read a file");
}

// A list that names one id twice: one row, the first entry's, whose name the
// row, the log page and the log folder share; the duplicate is reported.
void TestUntrusted::duplicateIdsGetOneRow()
{
    QVERIFY(rt::writeCloud({{"d", "First"}, {"e", ""}, {"d", "Second"}}));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("robot id \"d\" more than once; shown is the first "
                                                           "entry, \"First\", not \"Second\"")));
    ConnectDialog dlg;
    Workspace *ws = dlg.currentWs();
    QVERIFY(rt::signIn(ws));
    QCOMPARE(rt::visibleRobotIds(ws), QStringList({"d", "e"}));
    QCOMPARE(rt::rowFor(ws, "d")->item()->text(0), QStringLiteral("First"));
    QCOMPARE(rt::rowFor(ws, "e")->item()->text(0), QStringLiteral("e"));   // no name: its id

    rt::rowFor(ws, "d")->connectEntry()->trigger();
    QVERIFY(rt::waitConnected(ws, "d"));
    Session *s = ws->session(QStringLiteral("d"));
    QCOMPARE(s->robot->name, QStringLiteral("First"));
    QCOMPARE(labelWithName(s->logPage, QStringLiteral("robot_name"))->text(), QStringLiteral("First"));
    QCOMPARE(ConnectDialog::logFolder(ws->name, s->robot->name),
             QDir::homePath() + QStringLiteral("/AppData/Local/Carrowvane/logs/Acme/First"));
}

QTEST_MAIN(TestUntrusted)
#include "tst_untrusted.moc"

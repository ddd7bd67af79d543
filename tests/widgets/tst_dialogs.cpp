// Notice and question dialogs: their look per kind, that they never block,
// how answers and closing reach the caller, and that closed dialogs go away.

#include "widgets/embeddedfont.h"
#include "widgets/messagedialogs.h"
#include "widgets/button.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QPointer>
#include <QtTest>

namespace {

// Returns the first Button in the dialog whose text matches exactly, or nullptr when none does;
// callers hand the result straight to a click, so a missing button shows up there.
Button *buttonText(QDialog *dialog, const QString &text)
{
    // findChildren searches recursively, so buttons placed inside the dialog's inner panel are
    // found too.
    const auto buttons = dialog->findChildren<Button *>();
    for (Button *b : buttons) {
        if (b->text() == text)
            return b;
    }
    return nullptr;
}

// Returns button texts in on-screen order rather than child-creation order, so a comparison checks
// where the buttons sit; for example, Yes at x 10 and No at x 80 give {"Yes", "No"}.
QStringList buttonTexts(QDialog *dialog)
{
    // In layout order (left to right).
    auto buttons = dialog->findChildren<Button *>();
    std::sort(buttons.begin(), buttons.end(),
              [](Button *a, Button *b) { return a->x() < b->x(); });
    QStringList texts;
    for (Button *b : buttons)
        texts << b->text();
    return texts;
}

// Counts top-level QDialogs. The dialogs have no parent, so they are top-level, and one drops out
// of this count only once it is deleted, not when it is merely hidden.
int openDialogs()
{
    int n = 0;
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (qobject_cast<QDialog *>(w))
            ++n;
    }
    return n;
}

// The part of the console that owns the dialog-open flag.
struct Console
{
    // Both fonts are passed unchanged to every dialog this Console opens.
    QFont bold;
    QFont regular;
    // Set before a dialog is shown and cleared only by that dialog's onClosed callback.
    bool dialogOpen = false;
    // Counts notices only; questions leave it unchanged.
    int notices = 0;

    QDialog *showNotice(NoticeKind kind, const QString &title, const QString &text)
    {
        dialogOpen = true;
        ++notices;
        // The onClosed lambda captures this, so closing the notice clears this Console's flag.
        return showNoticeDialog(bold, regular, kind, title, text, [this] { dialogOpen = false; });
    }
    QDialog *askQuestion(NoticeKind kind, const QString &title, const QString &text,
                         std::function<void(bool)> callback)
    {
        dialogOpen = true;
        // The question's onClosed clears the flag. answerThatOpensNoticeKeepsFlag therefore passes
        // only if this runs before the answer callback; otherwise it would clear the flag that a
        // notice opened by the answer has just set.
        return askQuestionDialog(bold, regular, kind, title, text, std::move(callback),
                                 [this] { dialogOpen = false; });
    }
    // The sign-in failure path: no stacked notices.
    void signInFailed()
    {
        // This guard keeps sign-in failures from stacking: while any dialog is up, a second
        // failure shows nothing and notices stays the same.
        if (!dialogOpen)
            showNotice(NoticeKind::Error, QStringLiteral("Connection failed"),
                       QStringLiteral("Please check your credentials and try again."));
    }
};

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void look_data();
    void look();
    void questionReturnsBeforeAnswer_data();
    void questionReturnsBeforeAnswer();
    void questionWithoutCallbackCloses();
    void okRunsOnClosedAndDestroys();
    void escapeClosesWithoutAnswer();
    void returnAnswersNo_data();
    void returnAnswersNo();
    void answeredQuestionClearsFlag();
    void answerThatOpensNoticeKeepsFlag();
    void repeatedQuestionsDoNotPileUp();
    void maskedQuestion_data();
    void maskedQuestion();

private:
    QFont m_bold;
    QFont m_regular;
};

void TestDialogs::initTestCase()
{
    // An empty family means the embedded font failed to load, and every family comparison in
    // look() would then be meaningless.
    const QString boldFamily = embeddedFontFamily(QStringLiteral(":/fonts/Poppins-SemiBold.ttf"));
    const QString regularFamily = embeddedFontFamily(QStringLiteral(":/fonts/Poppins-Regular.ttf"));
    QVERIFY(!boldFamily.isEmpty());
    QVERIFY(!regularFamily.isEmpty());
    // Kept as members so each test can build dialogs with these fonts and compare label families
    // against them.
    m_bold = QFont(boldFamily);
    m_bold.setStyleStrategy(QFont::PreferAntialias);
    m_regular = QFont(regularFamily);
}

void TestDialogs::cleanup()
{
    // Qt Test runs this after every test function, so leftover dialogs cannot leak into the next
    // test's counts.
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget *w : windows) {
        if (qobject_cast<QDialog *>(w))
            w->close();
    }
    // Deletion from WA_DeleteOnClose is deferred to the event loop, so this polls until every
    // dialog is really gone.
    QTRY_COMPARE(openDialogs(), 0);
}

void TestDialogs::look_data()
{
    QTest::addColumn<bool>("question");
    QTest::addColumn<NoticeKind>("kind");
    QTest::addColumn<QSize>("iconSize"); // empty: no icon

    // Each kind gets one row per dialog type, for example "notice error" and "question error".
    for (bool question : {false, true}) {
        const char *what = question ? "question" : "notice";
        QTest::addRow("%s error", what) << question << NoticeKind::Error << QSize(32, 32);
        QTest::addRow("%s info", what) << question << NoticeKind::Info << QSize(32, 32);
        QTest::addRow("%s warning is wider", what) << question << NoticeKind::Warning << QSize(37, 32);
        // Values outside the named kinds are cast in directly; both must give a label with a null
        // pixmap.
        QTest::addRow("%s kind 3 has no icon", what) << question << NoticeKind(3) << QSize();
        QTest::addRow("%s negative kind has no icon", what) << question << NoticeKind(-1) << QSize();
    }
}

void TestDialogs::look()
{
    QFETCH(bool, question);
    QFETCH(NoticeKind, kind);
    QFETCH(QSize, iconSize);

    const QString title = QStringLiteral("Robot Connection");
    const QString text = QStringLiteral(
        "The robot you're attempting to connect is already connected. Please disconnect it "
        "first, or use the Admin Console's 'Robots' screen to remotely force a disconnection "
        "before trying again.");
    // An empty {} callback is passed for the question, since only its look matters here.
    QPointer<QDialog> dialog = question
        ? askQuestionDialog(m_bold, m_regular, kind, title, text, {})
        : showNoticeDialog(m_bold, m_regular, kind, title, text);
    // The dialog is already visible and modal when the call returns, so showing it does not block
    // the caller.
    QVERIFY(dialog);
    QVERIFY(dialog->isVisible());
    QVERIFY(dialog->isModal());
    // With no parent the dialog is a top-level window, which is what openDialogs() relies on.
    QVERIFY(dialog->parent() == nullptr);
    QVERIFY(dialog->windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(dialog->testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(dialog->testAttribute(Qt::WA_DeleteOnClose));
    QCOMPARE(dialog->styleSheet(), QStringLiteral("QDialog{padding: 12px;}"));

    auto *panel = dialog->findChild<QWidget *>(QStringLiteral("dialog_widget"));
    QVERIFY(panel);
    QCOMPARE(panel->styleSheet(),
             QStringLiteral("QWidget#dialog_widget{background-color: #36393f; border-radius: 8px; "
                            "border: 1px solid #202225;}"));

    auto *titleLabel = dialog->findChild<QLabel *>(QStringLiteral("dialog_title"));
    auto *iconLabel = dialog->findChild<QLabel *>(QStringLiteral("dialog_icon"));
    auto *textLabel = dialog->findChild<QLabel *>(QStringLiteral("dialog_text"));
    QVERIFY(titleLabel && iconLabel && textLabel);
    QCOMPARE(titleLabel->text(), title);
    QCOMPARE(titleLabel->font().family(), m_bold.family());
    QVERIFY(titleLabel->wordWrap());
    QCOMPARE(textLabel->text(), text);
    QCOMPARE(textLabel->font().family(), m_regular.family());
    QVERIFY(textLabel->wordWrap());
    QCOMPARE(textLabel->sizePolicy().horizontalPolicy(), QSizePolicy::Expanding);
    QCOMPARE(textLabel->sizePolicy().verticalPolicy(), QSizePolicy::Fixed);

    // A default QSize is invalid (-1 by -1), so isEmpty() picks the no-icon rows.
    if (iconSize.isEmpty())
        QVERIFY(iconLabel->pixmap().isNull());
    else
        QCOMPARE(iconLabel->pixmap().size(), iconSize);

    // The long text wraps below the title band, inside the panel.
    QTRY_VERIFY(textLabel->height() > textLabel->fontMetrics().height());
    // Title and text must not overlap: the title's bottom edge lies above the text's top edge.
    QVERIFY(titleLabel->geometry().bottom() < textLabel->geometry().top());
    QVERIFY(panel->rect().contains(textLabel->geometry()));

    const QStringList expectedButtons =
        question ? QStringList{"Yes", "No"} : QStringList{"OK"};
    QCOMPARE(buttonTexts(dialog), expectedButtons);
    // Builds the expected stylesheet with the same fillStyle arguments the dialogs use; every
    // button, OK as well as Yes and No, must match it exactly.
    const QString palette = Button::fillStyle({"#c0cdda", "#202225", "#2f3136", "#292b2f"},
                                              {"#8e9297", "#ecf2f5"}, {"6px"}, "#c0cdda",
                                              "0px", "8px 16px", "64px", "18px");
    for (const QString &t : expectedButtons)
        QCOMPARE(buttonText(dialog, t)->styleSheet(), palette);
}

void TestDialogs::questionReturnsBeforeAnswer_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("answer");
    // Clicking Yes must report true and clicking No must report false.
    QTest::newRow("Yes") << "Yes" << true;
    QTest::newRow("No") << "No" << false;
}

void TestDialogs::questionReturnsBeforeAnswer()
{
    QFETCH(QString, button);
    QFETCH(bool, answer);

    QList<bool> answers;
    int closed = 0;
    QPointer<QDialog> dialog = askQuestionDialog(
        m_bold, m_regular, NoticeKind::Info, QStringLiteral("Lock Mode"),
        QStringLiteral("The robot has to be restarted in order to enable lock mode. Do you want "
                       "to restart now?"),
        [&answers](bool yes) { answers << yes; }, [&closed] { ++closed; });

    // Back before anyone answered.
    QVERIFY(dialog && dialog->isVisible());
    // An empty list here proves the call returned before any answer, with the dialog still up.
    QVERIFY(answers.isEmpty());
    QCOMPARE(closed, 0);

    QTest::mouseClick(buttonText(dialog, button), Qt::LeftButton);
    // The answer and the close callback both run synchronously within the click, before the dialog
    // is deleted.
    QCOMPARE(answers, QList<bool>{answer});
    QCOMPARE(closed, 1);
    QTRY_VERIFY(dialog.isNull());
    // Checked again after deletion so that destroying the dialog does not fire either callback a
    // second time.
    QCOMPARE(answers.size(), 1);
    QCOMPARE(closed, 1);
}

void TestDialogs::questionWithoutCallbackCloses()
{
    // With an empty callback, the dialog must skip calling it, because calling an empty
    // std::function throws; each button is tried in turn.
    for (const QString &button : {QStringLiteral("Yes"), QStringLiteral("No")}) {
        int closed = 0;
        QPointer<QDialog> dialog = askQuestionDialog(
            m_bold, m_regular, NoticeKind::Warning, QStringLiteral("Remove Workspace"),
            QStringLiteral("Workspace credentials and vault secrets will be removed from your "
                           "machine. Do you want to continue?"),
            {}, [&closed] { ++closed; });
        QTest::mouseClick(buttonText(dialog, button), Qt::LeftButton);
        // Either state is accepted, since the deferred delete may or may not have run yet.
        QVERIFY(!dialog || dialog->isHidden());
        QCOMPARE(closed, 1);
        QTRY_VERIFY(dialog.isNull());
    }
}

void TestDialogs::okRunsOnClosedAndDestroys()
{
    int closed = 0;
    QPointer<QDialog> dialog =
        showNoticeDialog(m_bold, m_regular, NoticeKind::Error, QStringLiteral("Not Found"),
                         QStringLiteral("Cannot find \"x\"."), [&closed] { ++closed; });
    QCOMPARE(closed, 0);
    // onClosed runs once, within the OK click.
    QTest::mouseClick(buttonText(dialog, QStringLiteral("OK")), Qt::LeftButton);
    QCOMPARE(closed, 1);
    QTRY_VERIFY(dialog.isNull());
    QCOMPARE(closed, 1);

    // Without an onClosed the notice still closes.
    dialog = showNoticeDialog(m_bold, m_regular, NoticeKind::Info, QStringLiteral("t"), QStringLiteral("x"));
    QTest::mouseClick(buttonText(dialog, QStringLiteral("OK")), Qt::LeftButton);
    QTRY_VERIFY(dialog.isNull());
}

void TestDialogs::escapeClosesWithoutAnswer()
{
    int answers = 0;
    int closed = 0;
    QPointer<QDialog> dialog =
        askQuestionDialog(m_bold, m_regular, NoticeKind::Info, QStringLiteral("t"), QStringLiteral("x"),
                          [&answers](bool) { ++answers; }, [&closed] { ++closed; });
    // Escape rejects the dialog: onClosed runs but no answer is given.
    QTest::keyClick(dialog, Qt::Key_Escape);
    QCOMPARE(closed, 1);
    QCOMPARE(answers, 0);
    QTRY_VERIFY(dialog.isNull());

    dialog = showNoticeDialog(m_bold, m_regular, NoticeKind::Error, QStringLiteral("t"), QStringLiteral("x"),
                              [&closed] { ++closed; });
    QTest::keyClick(dialog, Qt::Key_Escape);
    // The counter carries over from the question above, so 2 means the notice's Escape added
    // exactly one.
    QCOMPARE(closed, 2);
    QTRY_VERIFY(dialog.isNull());
}

void TestDialogs::returnAnswersNo_data()
{
    QTest::addColumn<QString>("pressedOn");
    // An empty string means Return is sent to the dialog itself rather than to a button.
    QTest::newRow("the dialog") << QString();
    QTest::newRow("Yes") << QStringLiteral("Yes");
    QTest::newRow("No") << QStringLiteral("No");
}

void TestDialogs::returnAnswersNo()
{
    // A question asks before something is done (removal, restart): Return
    // must never say Yes.
    QFETCH(QString, pressedOn);
    QList<bool> answers;
    QPointer<QDialog> dialog = askQuestionDialog(m_bold, m_regular, NoticeKind::Warning, QStringLiteral("Remove Workspace"),
                                                 QStringLiteral("x"), [&answers](bool yes) { answers << yes; });
    // No starts with focus, so a plain Return reaches No by default.
    QCOMPARE(dialog->focusWidget(), static_cast<QWidget *>(buttonText(dialog, QStringLiteral("No"))));
    QWidget *target = pressedOn.isEmpty() ? static_cast<QWidget *>(dialog.data()) : buttonText(dialog, pressedOn);
    QTest::keyClick(target, Qt::Key_Return);
    // Exactly one false answer, even when Return was pressed while Yes was the target.
    QCOMPARE(answers, QList<bool>({false}));
    QTRY_VERIFY(dialog.isNull());
}

void TestDialogs::answeredQuestionClearsFlag()
{
    // Aggregate initialisation fills bold and regular in declaration order; dialogOpen starts
    // false and notices at 0.
    Console console{m_bold, m_regular};

    console.signInFailed();
    QCOMPARE(console.notices, 1);
    console.signInFailed(); // a notice is up: not stacked
    QCOMPARE(console.notices, 1);
    // Called directly to close the open notice; the flag must drop once that notice's onClosed has
    // run.
    cleanup();
    QVERIFY(!console.dialogOpen);

    for (const QString &button : {QStringLiteral("Yes"), QStringLiteral("No")}) {
        QPointer<QDialog> q = console.askQuestion(NoticeKind::Info, QStringLiteral("Lock Mode"),
                                                  QStringLiteral("Restart?"), [](bool) {});
        QVERIFY(console.dialogOpen);
        QTest::mouseClick(buttonText(q, button), Qt::LeftButton);
        // Cleared within the click itself, before the deferred delete.
        QVERIFY(!console.dialogOpen);
        QTRY_VERIFY(q.isNull());
    }

    // So a later sign-in failure is reported again.
    const int before = console.notices;
    console.signInFailed();
    QCOMPARE(console.notices, before + 1);
    QVERIFY(console.dialogOpen);
}

void TestDialogs::answerThatOpensNoticeKeepsFlag()
{
    Console console{m_bold, m_regular};
    QPointer<QDialog> notice;
    // [&] lets the answer callback reach both console and notice in this scope.
    QPointer<QDialog> q = console.askQuestion(NoticeKind::Warning, QStringLiteral("Remove Workspace"),
                                              QStringLiteral("Continue?"), [&](bool yes) {
        if (yes)
            notice = console.showNotice(NoticeKind::Error, QStringLiteral("Already connected"),
                                        QStringLiteral("This workspace is already connected."));
    });
    QTest::mouseClick(buttonText(q, QStringLiteral("Yes")), Qt::LeftButton);
    QVERIFY(notice && notice->isVisible());
    // The notice opened from inside the answer must still hold the flag after the question closes.
    QVERIFY(console.dialogOpen); // the new notice is up
    QTRY_VERIFY(q.isNull());
    QVERIFY(console.dialogOpen);

    // Only closing the notice clears the flag.
    QTest::mouseClick(buttonText(notice, QStringLiteral("OK")), Qt::LeftButton);
    QVERIFY(!console.dialogOpen);
}

void TestDialogs::repeatedQuestionsDoNotPileUp()
{
    // Ten rounds, clicking No when i is even and Yes when it is odd, each followed by a notice; 20
    // dialogs in all must end up deleted.
    for (int i = 0; i < 10; ++i) {
        // Raw pointers are enough here because each is used only right after it is created, before
        // any deferred delete can run.
        QDialog *q = askQuestionDialog(m_bold, m_regular, NoticeKind::Info, QStringLiteral("Lock Mode"),
                                       QStringLiteral("Restart?"), [](bool) {});
        QTest::mouseClick(buttonText(q, i % 2 ? QStringLiteral("Yes") : QStringLiteral("No")),
                          Qt::LeftButton);
        QDialog *n = showNoticeDialog(m_bold, m_regular, NoticeKind::Error, QStringLiteral("t"), QStringLiteral("x"));
        QTest::mouseClick(buttonText(n, QStringLiteral("OK")), Qt::LeftButton);
    }
    QTRY_COMPARE(openDialogs(), 0);
}

// A child's question other than the password: masked, so it starts empty
// (nobody could check what it held), in the look of the other dialogs.
void TestDialogs::maskedQuestion_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("button");   // empty: Return in the field
    QTest::addColumn<bool>("answered");
    // An empty field still counts as answered, so answer becomes an empty string.
    QTest::newRow("OK") << "s3cret" << "OK" << true;
    QTest::newRow("Return") << "vault key" << QString() << true;
    QTest::newRow("nothing typed") << QString() << "OK" << true;
    // Cancel returns false and leaves answer unchanged.
    QTest::newRow("Cancel") << "s3cret" << "Cancel" << false;
}

// askMaskedText blocks until answered, so the test drives it from a timer whose slot runs inside
// the dialog's own modal event loop.
void TestDialogs::maskedQuestion()
{
    QFETCH(QString, typed);
    QFETCH(QString, button);
    QFETCH(bool, answered);

    // A sentinel, so a field that was never reached cannot pass as one that started empty.
    QString initial = QStringLiteral("<not seen>");
    QString title, text;
    QStringList buttons;
    QLineEdit::EchoMode echo = QLineEdit::Normal;
    // Starts true so the test fails unless the poll actually inspects a frameless dialog with its
    // panel.
    bool framed = true;
    bool fieldHasFocus = false;
    QTimer poll;
    connect(&poll, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget());
        auto *field = dialog ? dialog->findChild<QLineEdit *>(QStringLiteral("dialog_field")) : nullptr;
        // Waits for focus as well as the field, so the check also proves the field receives focus.
        if (!field || !field->hasFocus())
            return;
        // Stopped first so that the slot cannot run again while the typing and clicks below are
        // delivered.
        poll.stop();
        initial = field->text();
        echo = field->echoMode();
        fieldHasFocus = true;
        // Counts as framed if the window has a frame or lacks the dialog_widget panel.
        framed = !(dialog->windowFlags() & Qt::FramelessWindowHint)
                 || !dialog->findChild<QWidget *>(QStringLiteral("dialog_widget"));
        title = dialog->findChild<QLabel *>(QStringLiteral("dialog_title"))->text();
        auto *label = dialog->findChild<QLabel *>(QStringLiteral("dialog_text"));
        text = label->textFormat() == Qt::PlainText ? label->text() : QStringLiteral("<rich text>");
        buttons = buttonTexts(dialog);
        QTest::keyClicks(field, typed);
        if (button.isEmpty())
            QTest::keyClick(field, Qt::Key_Return);
        else
            buttonText(dialog, button)->click();
    });
    poll.start(10);

    // A sentinel showing that Cancel leaves the output string alone.
    QString answer = QStringLiteral("<untouched>");
    const bool result = askMaskedText(m_bold, m_regular, QStringLiteral("Carrowvane"),
                                      QStringLiteral("<b>Vault</b> secret"), &answer);
    QVERIFY(fieldHasFocus);
    QCOMPARE(initial, QString());
    QCOMPARE(echo, QLineEdit::Password);
    QVERIFY(!framed);
    QCOMPARE(title, QStringLiteral("Carrowvane"));
    QCOMPARE(text, QStringLiteral("<b>Vault</b> secret"));
    QCOMPARE(buttons, QStringList({"OK", "Cancel"}));
    QCOMPARE(result, answered);
    QCOMPARE(answer, answered ? typed : QStringLiteral("<untouched>"));
    // The modal dialog is deleted after it returns, like the non-blocking ones.
    QTRY_COMPARE(openDialogs(), 0);
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"

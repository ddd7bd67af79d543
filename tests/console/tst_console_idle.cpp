// An idle console wakes nobody: no caret blinks on a page that is not on
// display or in a window that is closed or was never activated, and no page
// that went away keeps the focus. On a real X server without a window
// manager, where a window is shown without being activated (as at a login
// with "--auto-start"). Nothing here is timed: a timer that fires twice while
// a reference timer of the caret's period ticks four times is a running one.

#include <QtTest>

#include <QStyleHints>
#include <QTimer>

#include "consolefixture.h"

namespace {

const QString kInvoiceBot = QStringLiteral("6f1c2a3e-4b5d-4e6f-8a7b-1c2d3e4f5a01");

// Every timer event of the program, by receiver.
class TimerWatch : public QObject
{
public:
    struct Seen
    {
        QPointer<QObject> receiver;
        QString what;   // class and, for a widget's helper, the widget's class and name
        int count = 0;
    };

    TimerWatch() { QCoreApplication::instance()->installEventFilter(this); }
    ~TimerWatch() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Runs the event loop while a timer of the caret's period ticks four
    // times; returns the receivers that got two timer events or more.
    QStringList repeating()
    {
        m_seen.clear();
        QTimer reference;
        int ticks = 0;
        connect(&reference, &QTimer::timeout, &reference, [&ticks] { ++ticks; });
        reference.start(qMax(QGuiApplication::styleHints()->cursorFlashTime() / 2, 100));
        m_reference = &reference;
        const bool ticked = QTest::qWaitFor([&ticks] { return ticks >= 4; }, 60000);
        m_reference = nullptr;
        QStringList found;
        if (!ticked)
            found << QStringLiteral("(the reference timer did not tick)");
        for (const Seen &seen : std::as_const(m_seen)) {
            if (seen.count >= 2)
                found << QStringLiteral("%1 x%2").arg(seen.what).arg(seen.count);
        }
        return found;
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::Timer || watched == m_reference)
            return false;
        Seen &seen = m_seen[watched];
        if (seen.receiver != watched) {
            seen = Seen{watched, describe(watched), 0};
        }
        ++seen.count;
        return false;
    }

private:
    static QString describe(QObject *object)
    {
        QString text = QString::fromLatin1(object->metaObject()->className());
        for (QObject *up = object; up; up = up->parent()) {
            if (auto *widget = qobject_cast<QWidget *>(up)) {
                const QString name = widget->objectName().isEmpty() ? widget->accessibleName() : widget->objectName();
                text += QStringLiteral(" of %1 \"%2\"%3")
                            .arg(QString::fromLatin1(widget->metaObject()->className()), name,
                                 widget->isVisible() ? QString() : QStringLiteral(" (hidden)"));
                break;
            }
        }
        return text;
    }

    QHash<QObject *, Seen> m_seen;
    QTimer *m_reference = nullptr;
};

// The window's focus widget (the one that takes the focus when the window is
// activated) is on display, if there is one.
bool focusOnDisplay(ConnectDialog &dlg)
{
    QWidget *focus = dlg.focusWidget();
    return !focus || focus->isVisibleTo(&dlg);
}

QString describeFocus(ConnectDialog &dlg)
{
    QWidget *focus = dlg.focusWidget();
    return focus ? QStringLiteral("%1 \"%2\"").arg(QString::fromLatin1(focus->metaObject()->className()),
                                                   focus->accessibleName())
                 : QStringLiteral("none");
}

} // namespace

class TestConsoleIdle : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        ct::demoStandIns();
        ct::resetHome();
    }
    void cleanup() { ct::closeAllDialogs(); }

    // The issue as users met it: signed in at login, with the console shown
    // and then closed, the sign-in form's caret blinked on for ever.
    void autoStartSignInLeavesNoCaretBehind();
    // First start: the caret of the form goes with the closed window, and is
    // back in its field when the window opens again.
    void closedConsoleIsQuiet();
    // Signed in while the window is closed: the form's field gives the focus
    // to what is on display when the window opens.
    void signInWhileClosedHandsTheFocusOn();
    // A sign-in under way in a closed window: its busy animation rests.
    void busyAnimationRestsWhileClosed();
};

void TestConsoleIdle::autoStartSignInLeavesNoCaretBehind()
{
    ct::storeEntries({{ct::kAcme, ct::kIdentity, ct::kPassword, {kInvoiceBot}}});
    ct::Console c(true);
    ConnectDialog &dlg = c.window;
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    WorkspaceSession *ws = c.current();
    QTRY_VERIFY_WITH_TIMEOUT(ws->isSignedIn(), 30000);
    QVERIFY(ct::waitConnected(ws, kInvoiceBot));
    QLineEdit *field = c.signInPage()->workspaceField();
    QVERIFY(!field->isVisible());

    TimerWatch watch;
    // Shown (the window manager's part: on this bare server it is never activated).
    QVERIFY2(focusOnDisplay(dlg), qPrintable(describeFocus(dlg)));
    QVERIFY(!field->hasFocus());
    QStringList repeating = watch.repeating();
    QVERIFY2(repeating.isEmpty(), qPrintable(repeating.join(QStringLiteral("; "))));

    // Closed.
    dlg.doHide();
    repeating = watch.repeating();
    QVERIFY2(repeating.isEmpty(), qPrintable(repeating.join(QStringLiteral("; "))));
    QVERIFY2(focusOnDisplay(dlg), qPrintable(describeFocus(dlg)));
}

void TestConsoleIdle::closedConsoleIsQuiet()
{
    ct::Console c;
    ConnectDialog &dlg = c.window;
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QLineEdit *field = c.signInPage()->workspaceField();
    QCOMPARE(dlg.focusWidget(), field);

    TimerWatch watch;
    QStringList repeating = watch.repeating();
    if (!dlg.isActiveWindow())
        QVERIFY2(repeating.isEmpty(), qPrintable(repeating.join(QStringLiteral("; "))));

    dlg.doHide();
    repeating = watch.repeating();
    QVERIFY2(repeating.isEmpty(), qPrintable(repeating.join(QStringLiteral("; "))));

    // Opened again, the form is ready to type in as before.
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    QCOMPARE(dlg.focusWidget(), field);
    dlg.activateWindow();
    if (!QTest::qWaitForWindowActive(&dlg))
        QSKIP("this X server activates no window");
    QTRY_VERIFY(field->hasFocus());
    // The caret of the active window's field blinks, as in any program.
    repeating = watch.repeating();
    QVERIFY2(repeating.size() == 1 && repeating.first().contains(QLatin1String("of QLineEdit \"Workspace\"")),
             qPrintable(repeating.join(QStringLiteral("; "))));
}

void TestConsoleIdle::signInWhileClosedHandsTheFocusOn()
{
    ct::storeEntries({{ct::kAcme, ct::kIdentity, ct::kPassword, {}}});
    ct::Console c(true);
    ConnectDialog &dlg = c.window;
    dlg.doHide();   // closed at once, as a user does at login
    WorkspaceSession *ws = c.current();
    QCOMPARE(dlg.focusWidget(), c.signInPage()->workspaceField());
    QTRY_VERIFY_WITH_TIMEOUT(ws->isSignedIn(), 30000);
    QVERIFY2(focusOnDisplay(dlg), qPrintable(describeFocus(dlg)));
    QCOMPARE(dlg.focusWidget(), static_cast<QWidget *>(c.tree(ws)));

    TimerWatch watch;
    const QStringList repeating = watch.repeating();
    QVERIFY2(repeating.isEmpty(), qPrintable(repeating.join(QStringLiteral("; "))));

    dlg.show();
    dlg.activateWindow();
    if (!QTest::qWaitForWindowActive(&dlg))
        QSKIP("this X server activates no window");
    QTRY_VERIFY(c.tree(ws)->hasFocus());
}

void TestConsoleIdle::busyAnimationRestsWhileClosed()
{
    // A runner that asks for the password and then says nothing more.
    ct::Script script(R"(out {"status":"waiting_input","level":"info","msg":"Password","time":"t"}\n)" "\n"
                      "expect carrowvane\nhang\n");
    ct::storeEntries({{ct::kAcme, ct::kIdentity, ct::kPassword, {}}});
    ct::Console c(true);
    ConnectDialog &dlg = c.window;
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    SignInPage *s = c.signInPage();
    QVERIFY(ct::isSpinning(s));
    QCOMPARE(s->signInButton()->movie()->state(), QMovie::Running);

    dlg.doHide();
    QVERIFY(ct::isSpinning(s));   // still signing in
    QSignalSpy frames(s->signInButton()->movie(), &QMovie::frameChanged);
    TimerWatch watch;
    const QStringList repeating = watch.repeating();
    QVERIFY2(repeating.isEmpty(), qPrintable(repeating.join(QStringLiteral("; "))));
    QCOMPARE(frames.count(), 0);

    dlg.show();
    QVERIFY(ct::isSpinning(s));
    QCOMPARE(s->signInButton()->movie()->state(), QMovie::Running);
    QTRY_VERIFY(frames.count() > 0);
}

QTEST_MAIN(TestConsoleIdle)
#include "tst_console_idle.moc"

// The running program's windows, menus and dialogs in other languages, on the
// offscreen platform against the stand-in siblings. One walk signs in, opens
// every page, menu and dialog and gathers what they show; then:
//  - German: no English source text among them, except names and the product;
//  - Arabic: the layout mirrors (sidebar right of the page, caption buttons on
//    the left) and the grips still resize the edge they sit on;
//  - a pseudo-language ~40% longer: no text is cut or overlaps another.

#include <QAbstractItemModel>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLibraryInfo>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSet>
#include <QStandardPaths>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextEdit>
#include <QTimer>
#include <QTranslator>
#include <QXmlStreamReader>

#include "app/commandline.h"
#include "consolefixture.h"
#include "i18n/translations.h"
#include "status/statusdialog.h"
#include "tray/tray.h"
#include "widgets/grip.h"
#include "widgets/messagedialogs.h"
#include "widgets/titlebar.h"

namespace {

// One thing a window shows: its text and where, for the failure message.
struct Shown {
    QString text;
    QString where;
};

QString describe(const QObject *o)
{
    QStringList path;
    for (; o; o = o->parent())
        path.prepend(QString::fromLatin1(o->metaObject()->className())
                     + (o->objectName().isEmpty() ? QString() : QLatin1Char('#') + o->objectName()));
    return path.join(QLatin1Char('/'));
}

QString withoutMnemonic(QString text)
{
    static const QRegularExpression single(QStringLiteral("&(?!&)"));
    text.remove(single);
    return text.replace(QStringLiteral("&&"), QStringLiteral("&"));
}

// Gathers what the windows show and, when asked, what of it does not fit.
class Walker
{
public:
    bool checkFit = false;
    QList<Shown> shown;
    QStringList faults;
    QStringList clashes;

    void add(const QString &text, const QString &where)
    {
        if (!text.trimmed().isEmpty())
            shown << Shown{withoutMnemonic(text), where};
    }

    void window(QWidget *top)
    {
        QVERIFY(top);
        QCoreApplication::processEvents();
        add(top->windowTitle(), describe(top) + QStringLiteral(" title"));
        visit(top);
        const auto children = top->findChildren<QWidget *>();
        for (QWidget *w : children) {
            if (w->isVisibleTo(top))
                visit(w);
        }
    }

    void menu(QMenu *menu)
    {
        QVERIFY(menu);
        // Two entries of one menu never share a mnemonic letter.
        static const QRegularExpression mnemonic(QStringLiteral("(?<!&)&([^&])"));
        QHash<QString, QString> letters;
        for (QAction *action : menu->actions()) {
            const QRegularExpressionMatch m = mnemonic.match(action->text());
            if (!m.hasMatch())
                continue;
            const QString letter = m.captured(1).toLower();
            if (letters.contains(letter))
                clashes << QStringLiteral("\"%1\" and \"%2\"").arg(letters.value(letter), action->text());
            letters.insert(letter, action->text());
        }
        for (QAction *action : menu->actions()) {
            if (action->isSeparator() || !action->isVisible())
                continue;
            const QString where = describe(menu) + QStringLiteral(" entry");
            add(action->text(), where);
            add(action->toolTip(), where);
            if (checkFit && menu->isVisible()) {
                const int needed = menu->fontMetrics().horizontalAdvance(withoutMnemonic(action->text()));
                if (needed > menu->actionGeometry(action).width())
                    faults << QStringLiteral("menu entry \"%1\" is cut").arg(action->text());
            }
            if (action->menu())
                this->menu(action->menu());
        }
    }

    void model(const QAbstractItemModel *model, const QModelIndex &parent = {})
    {
        for (int row = 0; row < model->rowCount(parent); ++row) {
            const QModelIndex index = model->index(row, 0, parent);
            for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole), int(Qt::AccessibleTextRole),
                             int(Qt::AccessibleDescriptionRole)})
                add(index.data(role).toString(), describe(model) + QStringLiteral(" row"));
            this->model(model, index);
        }
    }

private:
    void visit(QWidget *w)
    {
        const QString where = describe(w);
        add(w->toolTip(), where + QStringLiteral(" tool tip"));
        add(w->accessibleName(), where + QStringLiteral(" accessible name"));
        add(w->accessibleDescription(), where + QStringLiteral(" accessible description"));
        if (auto *label = qobject_cast<QLabel *>(w)) {
            add(label->text(), where);
            if (checkFit)
                fitLabel(label);
        } else if (auto *button = qobject_cast<QAbstractButton *>(w)) {
            add(button->text(), where);
            if (checkFit && !button->text().isEmpty() && button->sizeHint().width() > button->width())
                faults << QStringLiteral("%1 \"%2\" is cut: %3 of %4 pixels")
                              .arg(where, button->text())
                              .arg(button->width())
                              .arg(button->sizeHint().width());
        } else if (auto *field = qobject_cast<QLineEdit *>(w)) {
            add(field->placeholderText(), where + QStringLiteral(" placeholder"));
            if (checkFit)
                fitPlaceholder(field);
        } else if (auto *text = qobject_cast<QTextEdit *>(w)) {
            add(text->placeholderText(), where + QStringLiteral(" placeholder"));
        }
        if (checkFit)
            overlaps(w);
    }

    void fitLabel(QLabel *label)
    {
        if (label->text().isEmpty() || label->textFormat() == Qt::RichText)
            return;
        const QRect room = label->contentsRect();
        if (label->wordWrap()) {
            if (label->heightForWidth(label->width()) > label->height())
                faults << QStringLiteral("%1 \"%2\" is cut: %3 of %4 pixels high")
                              .arg(describe(label), label->text())
                              .arg(label->height())
                              .arg(label->heightForWidth(label->width()));
            return;
        }
        int needed = 0;
        for (const QString &line : label->text().split(QLatin1Char('\n')))
            needed = qMax(needed, label->fontMetrics().horizontalAdvance(line));
        if (needed > room.width())
            faults << QStringLiteral("%1 \"%2\" is cut: %3 of %4 pixels")
                          .arg(describe(label), label->text())
                          .arg(room.width())
                          .arg(needed);
    }

    // A placeholder has the field's text area less the icons inside the field.
    void fitPlaceholder(QLineEdit *field)
    {
        if (field->placeholderText().isEmpty())
            return;
        QStyleOptionFrame option;
        option.initFrom(field);
        option.rect = field->contentsRect();
        option.lineWidth = field->hasFrame() ? field->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, field)
                                             : 0;
        QRect room = field->style()->subElementRect(QStyle::SE_LineEditContents, &option, field);
        room = room.marginsRemoved(field->textMargins());
        int left = room.left(), right = room.right();
        for (QWidget *inside : field->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (!inside->isVisibleTo(field) || !inside->geometry().intersects(room))
                continue;
            if (inside->geometry().center().x() < room.center().x())
                left = qMax(left, inside->geometry().right() + 1);
            else
                right = qMin(right, inside->geometry().left() - 1);
        }
        const int needed = field->fontMetrics().horizontalAdvance(field->placeholderText());
        // QLineEdit keeps two pixels on either side of its text.
        if (needed > right - left + 1 - 4)
            faults << QStringLiteral("%1 placeholder \"%2\" is cut: %3 of %4 pixels")
                          .arg(describe(field), field->placeholderText())
                          .arg(right - left + 1 - 4)
                          .arg(needed);
    }

    // Texts side by side in one parent never cover each other, nor reach out of it.
    void overlaps(QWidget *w)
    {
        auto hasText = [](QWidget *c) {
            if (auto *label = qobject_cast<QLabel *>(c))
                return !label->text().isEmpty();
            if (auto *button = qobject_cast<QAbstractButton *>(c))
                return !button->text().isEmpty();
            return qobject_cast<QLineEdit *>(c) != nullptr;
        };
        if (!hasText(w) || !w->parentWidget() || w->isWindow())
            return;
        QWidget *parent = w->parentWidget();
        if (qobject_cast<QLineEdit *>(parent) || qobject_cast<QAbstractScrollArea *>(parent))
            return;
        if (!parent->rect().contains(w->geometry()) && !qobject_cast<QScrollArea *>(parent->parentWidget()))
            faults << QStringLiteral("%1 reaches out of its parent: %2 in %3")
                          .arg(describe(w))
                          .arg(QDebug::toString(w->geometry()), QDebug::toString(parent->rect()));
        for (QWidget *other : parent->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
            if (other == w || !other->isVisible() || !hasText(other) || other->isWindow())
                continue;
            // each pair once
            if (other < w && hasText(other))
                continue;
            if (w->geometry().intersects(other->geometry()))
                faults << QStringLiteral("%1 and %2 overlap").arg(describe(w), describe(other));
        }
    }
};

// The English source texts of a .ts file whose translation differs from them,
// as patterns that match the text with its placeholders filled.
struct Sources {
    QList<QRegularExpression> whole;   // the shown text is exactly one of them
    QStringList parts;                 // ... or holds one of these long ones
    QSet<QString> contexts;
    QHash<QString, QSet<QString>> translations;   // context -> its translations
};

Sources readSources(const QString &ts)
{
    Sources s;
    QFile file(ts);
    if (!file.open(QIODevice::ReadOnly))
        return s;
    QXmlStreamReader xml(&file);
    QString context, source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("name")) {
            context = xml.readElementText();
            s.contexts.insert(context);
        } else if (xml.name() == QLatin1String("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QLatin1String("translation")) {
            // One text, or one per plural form.
            QStringList forms;
            QString text;
            while (!(xml.isEndElement() && xml.name() == QLatin1String("translation")) && !xml.atEnd()) {
                xml.readNext();
                if (xml.isCharacters())
                    text += xml.text();
                if (xml.isStartElement() && xml.name() == QLatin1String("numerusform"))
                    forms << xml.readElementText();
            }
            if (forms.isEmpty())
                forms << text;
            for (const QString &form : std::as_const(forms))
                s.translations[context].insert(withoutMnemonic(form));
            if (forms.contains(source))
                continue;   // "OK", the product's name: the same in both languages
            const QString plain = withoutMnemonic(source);
            QString pattern = QRegularExpression::escape(plain);
            static const QRegularExpression marker(QStringLiteral("%L?(\\d+|n)"));
            pattern.replace(marker, QStringLiteral(".*"));
            s.whole << QRegularExpression(QLatin1Char('^') + pattern + QLatin1Char('$'));
            if (!marker.match(plain).hasMatch() && plain.size() >= 12)
                s.parts << plain;
        }
    }
    return s;
}

QString tsFile(const QString &language)
{
    return qEnvironmentVariable("CV_SOURCE_DIR") + QStringLiteral("/resources/translations/carrowvane_")
        + language + QStringLiteral(".ts");
}

QList<QDialog *> dialogsBut(const QList<QDialog *> &before)
{
    QList<QDialog *> found;
    for (QDialog *d : ct::openDialogs()) {
        if (!before.contains(d) && !qobject_cast<StatusDialog *>(d) && !qobject_cast<Tray *>(d))
            found << d;
    }
    return found;
}

// The dialog that opened since `before`, after it has been laid out.
QDialog *newDialog(const QList<QDialog *> &before)
{
    QDialog *dialog = nullptr;
    if (!QTest::qWaitFor([&] { return (dialog = dialogsBut(before).value(0, nullptr)) != nullptr; }, 10000))
        return nullptr;
    QCoreApplication::processEvents();
    return dialog;
}

// Presses the dialog's button that says this, in the language installed.
void answer(QDialog *dialog, const char *button)
{
    const QString text = QCoreApplication::translate("MessageDialogs", button);
    for (QAbstractButton *b : dialog->findChildren<QAbstractButton *>()) {
        if (b->text() == text) {
            b->click();
            QCoreApplication::processEvents();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no button \"%1\" in %2").arg(text, describe(dialog))));
}

// The console as it looks, into CV_SCREENSHOT_DIR when set (docs/screenshots).
void keepShot(QWidget *window, const QString &name)
{
    const QString dir = qEnvironmentVariable("CV_SCREENSHOT_DIR");
    if (dir.isEmpty())
        return;
    QDir().mkpath(dir);
    QVERIFY(window->grab().save(QDir(dir).filePath(name)));
}

} // namespace

class TestTranslations : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void cleanup();

    void germanShowsNoEnglish();
    void arabicMirrors();
    void longerTextsFit();
    void englishStaysTheSource();

private:
    // Signs in, connects a robot and opens every page, menu and dialog, in
    // whatever language is installed, handing each to the walker.
    void walk(Walker &walker, const std::function<void(Tray &)> &atSignedIn = {});
    void install(const QString &language);
    // Names the screenshots of the walk ("de", "ar"); none when empty.
    QString m_shots;
};

void TestTranslations::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(simcloud::write(simcloud::defaultRobots()));
    simcloud::quiet();
}

void TestTranslations::cleanup()
{
    m_shots.clear();
    for (QTranslator *t : QCoreApplication::instance()->findChildren<QTranslator *>()) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    QTRY_COMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);
    ct::closeAllDialogs();
}

void TestTranslations::install(const QString &language)
{
    if (language == QLatin1String("pseudo"))
        QVERIFY(translations::installFile(QCoreApplication::instance(), QStringLiteral(CV_PSEUDO_QM)));
    else
        QCOMPARE(translations::install(QCoreApplication::instance(), QLocale(language)).left(2), language);
    QCoreApplication::processEvents();
}

void TestTranslations::walk(Walker &walker, const std::function<void(Tray &)> &atSignedIn)
{
    ct::resetHome();
    Tray tray;
    ConnectDialog *console = tray.console();
    console->resize(960, 640);
    console->show();
    QVERIFY(QTest::qWaitForWindowExposed(console));
    walker.menu(tray.trayMenu());

    // A new workspace's form, then a sign-in the cloud refuses.
    WorkspaceSession *ws = tray.consoleModel()->current();
    QVERIFY(ws);
    SignInPage *form = console->pages()->signInPage();
    QVERIFY(form && form->isVisible());
    walker.window(console);
    if (!m_shots.isEmpty())
        keepShot(console, QStringLiteral("console-sign-in-%1.png").arg(m_shots));
    ct::type(form->workspaceField(), simcloud::kHost);
    ct::type(form->identityField(), simcloud::kIdentity);
    ct::type(form->passwordField(), QStringLiteral("wrong-password"));
    QList<QDialog *> before = ct::openDialogs();
    form->signInButton()->click();
    QDialog *refused = newDialog(before);
    QVERIFY(refused);
    walker.window(refused);
    answer(refused, "OK");

    // Signed in: the robots column and the page with no robot connected.
    ct::type(form->passwordField(), simcloud::kPassword);
    form->signInButton()->click();
    QTRY_VERIFY_WITH_TIMEOUT(ws->isSignedIn(), 30000);
    RobotTree *tree = console->treeOf(ws);
    QVERIFY(tree);
    QTRY_COMPARE(ct::rowIds(tree).size(), 3);
    QTRY_VERIFY(console->pages()->noRobotsPage() && console->pages()->noRobotsPage()->isVisible());
    walker.window(console);
    walker.menu(ct::openMenu(tree, QString()));
    tree->rowMenu()->close();

    // A robot offline, its menu, then connected with its log.
    ws->selectRobot(QStringLiteral("r1"));
    QTRY_VERIFY(console->pages()->offlinePage() && console->pages()->offlinePage()->isVisible());
    walker.window(console);
    walker.menu(ct::openMenu(tree, QStringLiteral("r1")));
    tree->rowMenu()->close();
    console->pages()->offlinePage()->connectButton()->click();
    QVERIFY(ct::waitConnected(ws, QStringLiteral("r1")));
    QTRY_VERIFY(console->pages()->logPage() && console->pages()->logPage()->isVisible());
    walker.window(console);
    walker.model(tree->model());
    // The tray's tool tip, and the notifications of robots that drop.
    QTRY_VERIFY(tray.glance()->toolTip().contains(QLatin1Char('\n')));
    walker.add(tray.glance()->toolTip(), QStringLiteral("the tray's tool tip"));
    const TrayGlance::Drop drop{ws, QStringLiteral("r1"), QStringLiteral("Alpha"), QStringLiteral("Acme"), QString()};
    const TrayGlance::Drop elsewhere{nullptr, QStringLiteral("r9"), QStringLiteral("Omega"), QStringLiteral("Other"),
                                     QString()};
    for (const QList<TrayGlance::Drop> &drops : {QList<TrayGlance::Drop>{drop}, QList<TrayGlance::Drop>(5, drop),
                                                 QList<TrayGlance::Drop>{drop, elsewhere}}) {
        const TrayGlance::Notification note = TrayGlance::notification(drops);
        walker.add(note.title, QStringLiteral("a notification's title"));
        walker.add(note.text, QStringLiteral("a notification's text"));
    }
    if (atSignedIn)
        atSignedIn(tray);

    // The lock question; the search that finds nothing.
    QMenu *rowMenu = ct::openMenu(tree, QStringLiteral("r1"));
    QVERIFY(rowMenu);
    walker.menu(rowMenu);
    before = ct::openDialogs();
    rowMenu->actions().constLast()->trigger();   // lock
    rowMenu->close();
    QDialog *question = newDialog(before);
    QVERIFY(question);
    walker.window(question);
    if (!m_shots.isEmpty())
        keepShot(question, QStringLiteral("question-%1.png").arg(m_shots));
    answer(question, "No");
    // The log's own menu.
    QWidget *log = console->pages()->logPage()->view();
    QTimer::singleShot(0, log, [&walker] {
        auto *popup = qobject_cast<QMenu *>(QApplication::activePopupWidget());
        QVERIFY(popup);
        walker.menu(popup);
        popup->close();
    });
    // (A scroll area takes the mouse's menu request on its viewport.)
    auto *area = qobject_cast<QAbstractScrollArea *>(log);
    QWidget *clicked = area ? area->viewport() : log;
    QContextMenuEvent context(QContextMenuEvent::Mouse, QPoint(20, 20), clicked->mapToGlobal(QPoint(20, 20)));
    QApplication::sendEvent(clicked, &context);
    QVERIFY(!QApplication::activePopupWidget());
    QLineEdit *search = console->pages()->logPage()->searchField();
    ct::type(search, QStringLiteral("zzz-nowhere"));
    before = ct::openDialogs();
    QTest::keyClick(search, Qt::Key_Return);
    QDialog *notFound = newDialog(before);
    QVERIFY(notFound);
    walker.window(notFound);
    answer(notFound, "OK");

    // A child's question, in the console's own look.
    QString typed;
    QTimer::singleShot(0, console, [&walker] {
        QWidget *modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        walker.window(modal);
        modal->close();
    });
    askMaskedText(console->boldFont(), console->regularFont(), QStringLiteral("Carrowvane"), QStringLiteral("Token"),
                  &typed);

    // The status window through its states.
    StatusDialog *status = tray.statusWindow();
    status->handleNameChange(QStringLiteral("Alpha"));
    status->show();
    QVERIFY(QTest::qWaitForWindowExposed(status));
    for (auto state : {StatusDialog::Connecting, StatusDialog::Connected, StatusDialog::RunningFlow,
                       StatusDialog::WaitingInput, StatusDialog::WaitingSelection, StatusDialog::Failed,
                       StatusDialog::Disconnected}) {
        status->handleStatusChange(state);
        walker.window(status);
    }
    status->hide();

    // One more workspace: its form again, beside the first in the strip.
    console->strip()->addButton()->click();
    QTRY_VERIFY(tray.consoleModel()->current() != ws);
    walker.window(console);

    // A workspace's menu (the one signed in offers to sign out, the new one to
    // be removed) and the removal question.
    console->strip()->openMenu(ws, console->mapToGlobal(QPoint(20, 80)));
    walker.menu(console->strip()->menu());
    console->strip()->menu()->close();
    console->strip()->openMenu(tray.consoleModel()->current(), console->mapToGlobal(QPoint(20, 120)));
    QMenu *stripMenu = console->strip()->menu();
    before = ct::openDialogs();
    QVERIFY(stripMenu->actions().constLast()->isEnabled());
    stripMenu->actions().constLast()->trigger();   // remove
    stripMenu->close();
    QDialog *remove = newDialog(before);
    QVERIFY(remove);
    walker.window(remove);
    answer(remove, "No");

    // The command line's answers.
    walker.add(parseCommandLine({QStringLiteral("carrowvane-tray"), QStringLiteral("--help")}).text,
               QStringLiteral("--help"));
    walker.add(parseCommandLine({QStringLiteral("carrowvane-tray"), QStringLiteral("extra")}).text,
               QStringLiteral("an unexpected argument"));

    tray.consoleModel()->endAll();
    console->hide();
}

void TestTranslations::germanShowsNoEnglish()
{
    install(QStringLiteral("de"));
    Walker walker;
    m_shots = QStringLiteral("de");
    walk(walker, [](Tray &tray) { keepShot(tray.console(), QStringLiteral("console-log-de.png")); });
    if (QTest::currentTestFailed())
        return;
    const Sources english = readSources(tsFile(QStringLiteral("de")));
    QVERIFY(!english.whole.isEmpty());

    // Names from the cloud and the stand-ins, and the product, are not English texts.
    QStringList found;
    QSet<QString> contextsSeen;
    for (const Shown &s : std::as_const(walker.shown)) {
        for (const QRegularExpression &source : english.whole) {
            if (source.match(s.text).hasMatch())
                found << QStringLiteral("%1: \"%2\"").arg(s.where, s.text);
        }
        for (const QString &part : english.parts) {
            if (s.text.contains(part))
                found << QStringLiteral("%1: \"%2\" holds \"%3\"").arg(s.where, s.text, part);
        }
        for (auto it = english.translations.cbegin(); it != english.translations.cend(); ++it) {
            for (const QString &translation : it.value()) {
                if (translation.size() > 3 && s.text.contains(translation))
                    contextsSeen.insert(it.key());
            }
        }
    }
    found.removeDuplicates();
    QVERIFY2(walker.clashes.isEmpty(), qPrintable(walker.clashes.join(QLatin1Char('\n'))));
    QVERIFY2(found.isEmpty(), qPrintable(QStringLiteral("English among the German texts:\n") + found.join('\n')));

    // The walk reached every part of the program that shows a text on a
    // path a user takes (the rest only on failures of the disk or a child).
    const QStringList reached{QStringLiteral("CommandLine"),  QStringLiteral("ConnectDialog"),
                              QStringLiteral("MessageDialogs"), QStringLiteral("NoRobotsPage"),
                              QStringLiteral("OfflinePage"),  QStringLiteral("LogPage"), QStringLiteral("LogView"),
                              QStringLiteral("RobotListModel"), QStringLiteral("RobotTree"),
                              QStringLiteral("SignInPage"),   QStringLiteral("StatusDialog"),
                              QStringLiteral("Titlebar"),     QStringLiteral("Tray"), QStringLiteral("TrayGlance"),
                              QStringLiteral("WorkspaceSession"), QStringLiteral("WorkspaceStrip")};
    for (const QString &context : reached)
        QVERIFY2(contextsSeen.contains(context), qPrintable(context + QStringLiteral(" was not seen in German")));
}

void TestTranslations::arabicMirrors()
{
    install(QStringLiteral("ar"));
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::RightToLeft);
    m_shots = QStringLiteral("ar");
    Walker walker;
    walk(walker, [](Tray &tray) {
        ConnectDialog *console = tray.console();
        Ui::ConnectDialog *ui = console->form();
        auto left = [console](QWidget *w) { return w->mapTo(console, QPoint(0, 0)).x(); };
        auto right = [console](QWidget *w) { return w->mapTo(console, QPoint(w->width(), 0)).x(); };
        // The strip and the robots column right of the page.
        QVERIFY(ui->tabBarWidget->isVisible());
        QVERIFY2(left(ui->scrollArea_2) >= right(ui->tabBarWidget) - 1,
                 "the workspace strip is not the rightmost column");
        QVERIFY2(left(ui->tabBarWidget) >= right(ui->pageHost) - 1, "the robots column is not right of the page");

        // The caption buttons left of the title.
        QWidget *titlebar = console->titleBar();
        QLabel *title = nullptr;
        for (QLabel *label : titlebar->findChildren<QLabel *>()) {
            if (label->text() == QLatin1String("Carrowvane RPA"))
                title = label;
        }
        QVERIFY(title);
        const QStringList captions{Titlebar::tr("Minimize"), Titlebar::tr("Maximize"), Titlebar::tr("Close")};
        int buttons = 0;
        for (QAbstractButton *button : titlebar->findChildren<QAbstractButton *>()) {
            if (!captions.contains(button->accessibleName()))
                continue;
            ++buttons;
            QVERIFY2(right(button) <= left(title), qPrintable(button->accessibleName()));
        }
        QCOMPARE(buttons, 3);
        // Names keep their own direction among the Arabic texts.
        const QString name = tray.consoleModel()->current()->robot(QStringLiteral("r1"))->name();
        RobotTree *tree = console->treeOf(tray.consoleModel()->current());
        const QString row = ct::rowIndex(tree, QStringLiteral("r1")).data().toString();
        QCOMPARE(row, QChar(0x2068) + name + QChar(0x2069));

        // Each side grip resizes the edge it sits on.
        const QRect start = console->geometry();
        int grips = 0;
        for (Grip *grip : console->findChildren<Grip *>()) {
            if (grip->gripType() != 1)
                continue;
            ++grips;
            const bool onLeft = right(grip) < console->width() / 2;
            QCOMPARE(grip->shownPosition(), onLeft ? 3 : 1);
            console->setGeometry(start);
            const QPointF at(grip->width() / 2.0, grip->height() / 2.0);
            QMouseEvent press(QEvent::MouseButtonPress, at, grip->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                              Qt::NoModifier);
            QApplication::sendEvent(grip, &press);
            const QPointF to = at - QPointF(30, 0);   // 30 pixels to the left
            QMouseEvent move(QEvent::MouseMove, to, grip->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                             Qt::NoModifier);
            QApplication::sendEvent(grip, &move);
            QMouseEvent release(QEvent::MouseButtonRelease, to, grip->mapToGlobal(to), Qt::LeftButton,
                                Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(grip, &release);
            const QRect now = console->geometry();
            if (onLeft) {
                // the left edge follows the mouse, the right one stays
                QCOMPARE(now.left(), start.left() - 30);
                QCOMPARE(now.right(), start.right());
            } else {
                QCOMPARE(now.right(), start.right() - 30);
                QCOMPARE(now.left(), start.left());
            }
        }
        QCOMPARE(grips, 2);
        console->setGeometry(start);
        keepShot(console, QStringLiteral("console-log-ar.png"));
    });
    if (QTest::currentTestFailed())
        return;
    // Arabic texts, not English ones, on the buttons of the dialogs.
    bool arabic = false;
    for (const Shown &s : std::as_const(walker.shown))
        arabic = arabic || s.text == QStringLiteral("تسجيل الدخول");
    QVERIFY(arabic);
    QVERIFY2(walker.clashes.isEmpty(), qPrintable(walker.clashes.join(QLatin1Char('\n'))));
}

void TestTranslations::longerTextsFit()
{
    install(QStringLiteral("pseudo"));
    Walker walker;
    walker.checkFit = true;
    walk(walker);
    if (QTest::currentTestFailed())
        return;
    // The walk saw the pseudo-language, not English.
    int pseudo = 0;
    for (const Shown &s : std::as_const(walker.shown))
        pseudo += s.text.startsWith(QLatin1Char('[')) && s.text.endsWith(QLatin1Char(']'));
    QVERIFY2(pseudo > 40, qPrintable(QString::number(pseudo)));
    walker.faults.removeDuplicates();
    QVERIFY2(walker.faults.isEmpty(), qPrintable(walker.faults.join(QLatin1Char('\n'))));
}

void TestTranslations::englishStaysTheSource()
{
    // No translator for English: the program's texts are the sources as they stand.
    QCOMPARE(translations::install(QCoreApplication::instance(), QLocale(QStringLiteral("en_GB"))), QString());
    QVERIFY(QCoreApplication::instance()->findChildren<QTranslator *>().isEmpty());
    const QStringList shipped = translations::shippedLanguages();
    QVERIFY2(shipped.contains(QStringLiteral("de")) && shipped.contains(QStringLiteral("ar")),
             qPrintable(shipped.join(QLatin1Char(' '))));
    QCOMPARE(translations::install(QCoreApplication::instance(), QLocale(QStringLiteral("fr_FR"))), QString());
    // A German of Austria gets German; Qt's own texts come in the same language.
    const QString language = translations::install(QCoreApplication::instance(), QLocale(QStringLiteral("de_AT")));
    QCOMPARE(language.left(2), QStringLiteral("de"));
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QStringLiteral("Abbrechen"));
}

QTEST_MAIN(TestTranslations)
#include "tst_translations.moc"

#include "widgets/messagedialogs.h"

#include "widgets/button.h"

#include <QCoreApplication>
#include <QDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace {

QPixmap kindIcon(NoticeKind kind)
{
    QString path;
    QSize size;
    switch (kind) {
    case NoticeKind::Error: path = QStringLiteral(":/images/error.png"); size = QSize(32, 32); break;
    case NoticeKind::Info: path = QStringLiteral(":/images/info.png"); size = QSize(32, 32); break;
    case NoticeKind::Warning: path = QStringLiteral(":/images/warning.png"); size = QSize(37, 32); break;
    }
    if (path.isEmpty())
        return QPixmap();
    const QPixmap source(path);
    if (source.isNull())
        return QPixmap();
    return source.scaled(size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

Button *dialogButton(const QString &text)
{
    auto *button = new Button(
        {QStringLiteral("#c0cdda"), QStringLiteral("#202225"), QStringLiteral("#2f3136"),
         QStringLiteral("#292b2f")},
        {QStringLiteral("#8e9297"), QStringLiteral("#ecf2f5")}, {QStringLiteral("6px")},
        QStringLiteral("#c0cdda"), QStringLiteral("0px"), QStringLiteral("8px 16px"),
        QStringLiteral("64px"), QStringLiteral("18px"));
    button->setText(text);
    return button;
}

// Builds the common dialog; `buttonRow` receives the buttons between two spacers.
QDialog *buildDialog(const QFont &bold, const QFont &regular, NoticeKind kind, const QString &title,
                     const QString &text, QHBoxLayout **buttonRow)
{
    auto *dialog = new QDialog(nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setStyleSheet(QStringLiteral("QDialog{padding: 12px;}"));
    dialog->setModal(true);
    dialog->setAttribute(Qt::WA_TranslucentBackground);
    dialog->setWindowFlags(Qt::FramelessWindowHint);

    // A screen reader announces the dialog by its title and reads its text
    // with it; both are plain strings here, whatever they hold.
    dialog->setAccessibleName(title);
    dialog->setAccessibleDescription(text);

    auto *outer = new QVBoxLayout(dialog);

    auto *panel = new QWidget(dialog);
    panel->setObjectName(QStringLiteral("dialog_widget"));
    panel->setStyleSheet(QStringLiteral(
        "QWidget#dialog_widget{background-color: #36393f; border-radius: 8px; "
        "border: 1px solid #202225;}"));
    auto *panelLayout = new QVBoxLayout(panel);
    panelLayout->setSpacing(6);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(panel);

    auto *titleLabel = new QLabel(panel);
    titleLabel->setObjectName(QStringLiteral("dialog_title"));
    titleLabel->setFont(bold);
    // Titles and texts carry outside text (names, search text): never markup.
    titleLabel->setTextFormat(Qt::PlainText);
    titleLabel->setText(title);
    titleLabel->setWordWrap(true);
    titleLabel->setAlignment(Qt::AlignLeft);
    titleLabel->setStyleSheet(QStringLiteral(
        "color: #ecf2f5; font-size: 1.2em; margin-bottom: 8px; padding: 4px 8px 0px 0px; "
        "background-color: #292b2f; padding: 8px; border-top-left-radius: 8px; "
        "border-top-right-radius: 8px;"));
    panelLayout->addWidget(titleLabel);

    auto *body = new QHBoxLayout();
    body->setContentsMargins(8, 8, 8, 8);
    auto *iconLabel = new QLabel(panel);
    iconLabel->setObjectName(QStringLiteral("dialog_icon"));
    iconLabel->setPixmap(kindIcon(kind));
    iconLabel->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    iconLabel->setStyleSheet(QStringLiteral("padding: 4px 0px 4px 4px"));
    body->addWidget(iconLabel);

    auto *textColumn = new QVBoxLayout();
    textColumn->setSpacing(0);
    auto *textLabel = new QLabel(panel);
    textLabel->setObjectName(QStringLiteral("dialog_text"));
    textLabel->setFont(regular);
    textLabel->setTextFormat(Qt::PlainText);
    textLabel->setText(text);
    textLabel->setStyleSheet(
        QStringLiteral("color: #ecf2f5; font-size: 1.2em; padding: 0px 8px 4px 2px;"));
    textLabel->setWordWrap(true);
    textLabel->setAlignment(Qt::AlignLeft);
    textLabel->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    textColumn->addWidget(textLabel);
    body->addLayout(textColumn);
    panelLayout->addLayout(body);

    auto *row = new QHBoxLayout();
    row->setContentsMargins(8, 0, 8, 8);
    row->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    panelLayout->addLayout(row);

    *buttonRow = row;
    return dialog;
}

void finishButtonRow(QHBoxLayout *row)
{
    row->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
}

// Two answers side by side, centred; only the default one takes Return.
std::pair<Button *, Button *> addAnswerButtons(QHBoxLayout *row, const QString &first,
                                                 const QString &second, bool firstIsDefault)
{
    Button *a = dialogButton(first);
    Button *b = dialogButton(second);
    row->addWidget(a);
    row->addWidget(b);
    finishButtonRow(row);
    a->setAutoDefault(false);
    b->setAutoDefault(false);
    (firstIsDefault ? a : b)->setDefault(true);
    return {a, b};
}

} // namespace

QDialog *showNoticeDialog(const QFont &bold, const QFont &regular, NoticeKind kind,
                          const QString &title, const QString &text,
                          std::function<void()> onClosed)
{
    QHBoxLayout *row = nullptr;
    QDialog *dialog = buildDialog(bold, regular, kind, title, text, &row);

    Button *ok = dialogButton(QCoreApplication::translate("MessageDialogs", "OK"));
    row->addWidget(ok);
    finishButtonRow(row);

    // finished() comes once from every way of closing, so the caller's flag
    // cannot be left set by an Escape key.
    if (onClosed)
        QObject::connect(dialog, &QDialog::finished, dialog, [onClosed] { onClosed(); });
    QObject::connect(ok, &QPushButton::clicked, dialog, [dialog] { dialog->close(); });

    dialog->show();
    return dialog;
}

QDialog *askQuestionDialog(const QFont &bold, const QFont &regular, NoticeKind kind,
                           const QString &title, const QString &text,
                           std::function<void(bool)> callback, std::function<void()> onClosed)
{
    QHBoxLayout *row = nullptr;
    QDialog *dialog = buildDialog(bold, regular, kind, title, text, &row);

    // Questions ask before doing something (removing, restarting): Return and
    // the first focus give the answer that does nothing.
    const auto [yes, no] = addAnswerButtons(row, QCoreApplication::translate("MessageDialogs", "Yes"), QCoreApplication::translate("MessageDialogs", "No"), false);

    if (onClosed)
        QObject::connect(dialog, &QDialog::finished, dialog, [onClosed] { onClosed(); });
    // The dialog closes (and the caller's flag clears) before the answer runs, so
    // an answer that opens another dialog keeps that dialog's flag set.
    QObject::connect(yes, &QPushButton::clicked, dialog, [dialog, callback] {
        const auto answer = callback; // the answer may outlast this dialog's connections
        dialog->close();
        if (answer)
            answer(true);
    });
    QObject::connect(no, &QPushButton::clicked, dialog, [dialog, callback] {
        const auto answer = callback; // the answer may outlast this dialog's connections
        dialog->close();
        if (answer)
            answer(false);
    });

    dialog->show();
    no->setFocus(Qt::OtherFocusReason);
    return dialog;
}

bool askMaskedText(const QFont &bold, const QFont &regular, const QString &title,
                   const QString &label, QString *answer)
{
    QHBoxLayout *row = nullptr;
    // Owned here: the answer is read after the dialog has closed.
    std::unique_ptr<QDialog> dialog(buildDialog(bold, regular, NoticeKind::Info, title, label, &row));
    dialog->setAttribute(Qt::WA_DeleteOnClose, false);
    dialog->setWindowTitle(title);

    auto *panel = dialog->findChild<QWidget *>(QStringLiteral("dialog_widget"));
    auto *field = new QLineEdit(panel);
    field->setObjectName(QStringLiteral("dialog_field"));
    field->setFont(regular);
    field->setEchoMode(QLineEdit::Password);
    field->setAccessibleName(label);
    field->setStyleSheet(QStringLiteral(
        "QLineEdit{font-size: 1em; color: #fff; background-color: #40444b; padding: 4px; "
        "border: 1px solid #32353b; border-radius: 4px; min-width: 180px;} "
        "QLineEdit:focus{border: 1px solid #c0cdda;}"));
    auto *fieldRow = new QHBoxLayout();
    fieldRow->setContentsMargins(8, 0, 8, 8);
    fieldRow->addWidget(field);
    // Between the text and the buttons, which come last.
    auto *panelLayout = qobject_cast<QBoxLayout *>(panel->layout());
    panelLayout->insertLayout(panelLayout->count() - 1, fieldRow);

    // Return in the field answers.
    const auto [ok, cancel] = addAnswerButtons(row, QCoreApplication::translate("MessageDialogs", "OK"),
                                                QCoreApplication::translate("MessageDialogs", "Cancel"), true);
    QObject::connect(ok, &QPushButton::clicked, dialog.get(), &QDialog::accept);
    QObject::connect(cancel, &QPushButton::clicked, dialog.get(), &QDialog::reject);

    field->setFocus(Qt::OtherFocusReason);
    if (dialog->exec() != QDialog::Accepted)
        return false;
    *answer = field->text();
    return true;
}

#include "status/statusdialog.h"

#include "settings/datafolder.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QFont>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QSpacerItem>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QUrl>
#include <QVBoxLayout>

namespace Ui {

// The window's form, built in code; object names are the ones style sheets and
// tests look for.
class StatusDialog
{
public:
    QGridLayout *gridLayout = nullptr;
    QVBoxLayout *verticalLayout = nullptr;
    QHBoxLayout *horizontalLayout = nullptr;
    QLabel *label = nullptr;
    QLabel *statusLabel = nullptr;
    QHBoxLayout *horizontalLayout_2 = nullptr;
    QPushButton *disconnectButton = nullptr;
    QPushButton *logsButton = nullptr;
    QSpacerItem *horizontalSpacer = nullptr;
    QPushButton *clearButton = nullptr;
    QPushButton *hideButton = nullptr;
    QTextEdit *logs = nullptr;

    void setupUi(QDialog *dialog)
    {
        if (dialog->objectName().isEmpty())
            dialog->setObjectName(QStringLiteral("StatusDialog"));
        dialog->resize(963, 537);

        QFont font;
        font.setStyleStrategy(QFont::PreferAntialias);

        gridLayout = new QGridLayout(dialog);
        gridLayout->setObjectName(QStringLiteral("gridLayout"));

        verticalLayout = new QVBoxLayout();
        verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setSpacing(12);

        label = new QLabel(dialog);
        label->setObjectName(QStringLiteral("label"));
        QSizePolicy captionPolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
        captionPolicy.setHorizontalStretch(0);
        captionPolicy.setVerticalStretch(0);
        label->setSizePolicy(captionPolicy);
        label->setFont(font);
        horizontalLayout->addWidget(label);

        statusLabel = new QLabel(dialog);
        statusLabel->setObjectName(QStringLiteral("statusLabel"));
        QSizePolicy statePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Preferred);
        statePolicy.setHorizontalStretch(0);
        statePolicy.setVerticalStretch(0);
        statusLabel->setSizePolicy(statePolicy);
        statusLabel->setFont(font);
        horizontalLayout->addWidget(statusLabel);

        verticalLayout->addLayout(horizontalLayout);
        gridLayout->addLayout(verticalLayout, 0, 0, 1, 1);

        horizontalLayout_2 = new QHBoxLayout();
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        disconnectButton = new QPushButton(dialog);
        disconnectButton->setObjectName(QStringLiteral("disconnectButton"));
        disconnectButton->setMaximumWidth(128);
        disconnectButton->setFont(font);
        horizontalLayout_2->addWidget(disconnectButton);
        logsButton = new QPushButton(dialog);
        logsButton->setObjectName(QStringLiteral("logsButton"));
        logsButton->setFont(font);
        horizontalLayout_2->addWidget(logsButton);
        horizontalSpacer = new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
        horizontalLayout_2->addItem(horizontalSpacer);
        clearButton = new QPushButton(dialog);
        clearButton->setObjectName(QStringLiteral("clearButton"));
        clearButton->setFont(font);
        horizontalLayout_2->addWidget(clearButton);
        hideButton = new QPushButton(dialog);
        hideButton->setObjectName(QStringLiteral("hideButton"));
        hideButton->setFont(font);
        horizontalLayout_2->addWidget(hideButton);

        logs = new QTextEdit(dialog);
        logs->setObjectName(QStringLiteral("logs"));
        logs->setFont(font);
        logs->setReadOnly(true);
        // Trimming removes text; an undo history would keep it all alive.
        logs->setUndoRedoEnabled(false);

        gridLayout->addWidget(logs, 1, 0, 1, 1);
        gridLayout->addLayout(horizontalLayout_2, 2, 0, 1, 1);

        retranslateUi(dialog);
    }

    void retranslateUi(QDialog *dialog)
    {
        dialog->setWindowTitle(QCoreApplication::translate(
            "StatusDialog", "Carrowvane Connect ( your_workspace.carrowvane.cloud )"));
        label->setText(QCoreApplication::translate("StatusDialog", "Current State:"));
        statusLabel->setText(QCoreApplication::translate("StatusDialog", "Connecting"));
        disconnectButton->setText(QCoreApplication::translate("StatusDialog", "Disconnect"));
        logsButton->setText(QCoreApplication::translate("StatusDialog", "Logs"));
        clearButton->setText(QCoreApplication::translate("StatusDialog", "Clear"));
        hideButton->setText(QCoreApplication::translate("StatusDialog", "Hide"));
    }
};

} // namespace Ui

StatusDialog::StatusDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::StatusDialog>())
{
    ui->setupUi(this);

    connect(ui->disconnectButton, &QPushButton::clicked, this, &StatusDialog::handleDisconnect);
    connect(ui->hideButton, &QPushButton::clicked, this, &StatusDialog::handleHide);
    connect(ui->logsButton, &QPushButton::clicked, this, &StatusDialog::handleOpenLogs);
    connect(ui->clearButton, &QPushButton::clicked, this, &StatusDialog::handleClear);
}

StatusDialog::~StatusDialog() = default;

QString StatusDialog::logsFolder()
{
    return datapaths::logsFolder();
}

QLabel *StatusDialog::stateLabel() const
{
    return ui->statusLabel;
}

QTextEdit *StatusDialog::logView() const
{
    return ui->logs;
}

void StatusDialog::handleLog(QString time, QString level, QString msg)
{
    const QString line = time + QLatin1Char(' ') + level.toUpper() + QLatin1Char(' ') + msg;

    // QTextEdit::append would read a line that looks like markup as HTML; a
    // robot's log line is plain text, always.
    QTextDocument *doc = ui->logs->document();
    QScrollBar *bar = ui->logs->verticalScrollBar();
    const bool atBottom = bar->value() >= bar->maximum();
    QTextCursor end(doc);
    end.movePosition(QTextCursor::End);
    if (!doc->isEmpty())
        end.insertBlock();
    end.insertText(line);

    const int excess = doc->blockCount() - maxLogLines;
    if (excess > 0) {
        // The oldest lines go together with their paragraph separators.
        QTextCursor cursor(doc);
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::NextBlock, QTextCursor::KeepAnchor, excess);
        cursor.removeSelectedText();
    }
    // Follow new lines only while the reader is at the end of the log.
    if (atBottom)
        bar->setValue(bar->maximum());
}

void StatusDialog::handleStatusChange(StatusDialog::Status status)
{
    switch (status) {
    case Connecting:
        ui->statusLabel->setText(tr("Connecting"));
        break;
    case Disconnected:
        ui->statusLabel->setText(tr("Disconnected"));
        break;
    case Connected:
        ui->statusLabel->setText(tr("Connected"));
        emit connected();
        connectedFlag = true;
        break;
    case Failed:
        ui->statusLabel->setText(tr("Failed"));
        emit disconnected();
        break;
    case RunningFlow:
        ui->statusLabel->setText(tr("Running flow"));
        break;
    case Ready:
        ui->statusLabel->setText(tr("Connected"));
        break;
    case WaitingInput:
        ui->statusLabel->setText(connectedFlag ? tr("Waiting Input") : tr("Connecting"));
        break;
    case WaitingSelection:
        ui->statusLabel->setText(connectedFlag ? tr("Waiting Selection") : tr("Connecting"));
        break;
    }
}

void StatusDialog::handleNameChange(QString name)
{
    //: %1 is the window's title so far, %2 the robot's name
    setWindowTitle(tr("%1 Robot: %2").arg(windowTitle(), name));
}

void StatusDialog::handleOpenLogs()
{
    // A file URL, so that the opener never reads the path as some other scheme.
    QDesktopServices::openUrl(QUrl::fromLocalFile(logsFolder()));
}

void StatusDialog::handleDisconnect()
{
    connectedFlag = false;
    ui->statusLabel->setText(QString());
    emit disconnected();
}

void StatusDialog::handleHide()
{
    hide();
}

void StatusDialog::handleClear()
{
    ui->logs->clear();
}

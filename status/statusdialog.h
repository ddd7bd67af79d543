#pragma once
// A small window with one robot connection's state, its log lines and buttons
// to disconnect, open the logs folder, clear the log and hide the window.

#include <QDialog>
#include <QString>
#include <memory>

class QLabel;
class QPushButton;
class QTextEdit;

namespace Ui { class StatusDialog; }

class StatusDialog : public QDialog
{
    Q_OBJECT
public:
    // Values 1 to 8; anything else leaves the window as it is.
    enum Status : int {
        Connecting = 1,
        Disconnected = 2,
        Connected = 3,
        Failed = 4,
        RunningFlow = 5,
        Ready = 6,              // connected again after a flow; shown as "Connected"
        WaitingInput = 7,
        WaitingSelection = 8,
    };
    Q_ENUM(Status)

    // A log view keeps at most this many lines.
    static constexpr int maxLogLines = 8192;

    explicit StatusDialog(QWidget *parent = nullptr);
    ~StatusDialog() override;

    // The logs folder that handleOpenLogs() opens.
    static QString logsFolder();

    // Read access for the tests.
    bool isConnected() const { return connectedFlag; }
    QLabel *stateLabel() const;
    QTextEdit *logView() const;

signals:
    void disconnected();
    void connected();

public slots:
    void handleLog(QString time, QString level, QString msg);
    void handleStatusChange(StatusDialog::Status status);
    void handleNameChange(QString name);
    void handleOpenLogs();

private slots:
    void handleDisconnect();
    void handleHide();
    void handleClear();

private:
    std::unique_ptr<Ui::StatusDialog> ui;
    bool connectedFlag = false;
};

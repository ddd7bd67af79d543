#pragma once
// One child process (the agent or the robot runner): starts and force-ends it,
// answers its prompts from the stored password and robot id, and turns its
// JSON-lines output into signals.
//
// Receivers may end the child (Kill) from any slot, but must destroy the
// handler only with deleteLater(): a direct delete inside one of its signals
// would free the QProcess while it is still delivering.

#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "agent/robotinfo.h"
#include "settings/noticekind.h"

class ProcHandler : public QObject
{
    Q_OBJECT
public:
    enum Kind { Agent = 1, Runner = 2 };
    // How the handler shows a notice (kind, title, text) through its owner.
    using NoticeFn = std::function<void(NoticeKind, const QString &, const QString &)>;
    // How the handler asks the user for a prompt other than the password;
    // returns false when the user cancels. Without one, such a question goes
    // unanswered, as if cancelled: the window that asks belongs to the console.
    using PromptFn = std::function<bool(const QString &label, QString *answer)>;

    ProcHandler(QObject *parent, int kind);
    ~ProcHandler() override;

    // `program` is an absolute path (see platform::findSibling). An empty or
    // relative one starts nothing: the process object reports FailedToStart,
    // and no working directory or PATH search ever picks a file.
    void Start(const QString &program, const QStringList &arguments);
    void Kill();
    void SetPassword(const QString &password);
    void SetRobotId(const QString &robotId);

    void setNoticeHandler(NoticeFn fn);
    void setPromptHandler(PromptFn fn);

    // Runs the output protocol over lines from another device, as if the child
    // had written them; for the fuzzer and tests. Answers still go to the child.
    void readFromForTesting(QIODevice *source);

    // The longest line of output the handler keeps. A longer one is handled as
    // its first kMaxLineLength bytes; the rest of it is dropped as it comes,
    // so a child that never ends its line cannot fill the memory. Robot lists
    // of many thousand robots stay far below it.
    static constexpr qsizetype kMaxLineLength = 8 * 1024 * 1024;

    int kind() const { return m_kind; }
    QProcess *process() const { return m_process; }
    QString robotId() const { return m_robotId; }
    // Bytes the line reader keeps between lines, the start of an unfinished
    // line included; for tests.
    qsizetype lineBufferSizeForTesting() const { return m_lineBuffer.capacity() + m_partial.capacity(); }

signals:
    void receivedLog(QString time, QString level, QString msg);
    void loggedIn(QString wsName);
    void robotsListed(QList<RobotInfo *> robots);
    void robotSelected(RobotInfo *robot);
    void robotConnected(RobotInfo *robot);
    void authFailed();
    void onExit(int exitCode, QProcess::ExitStatus exitStatus);

private slots:
    void onStdoutAvailable();
    void onFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void onStarted();
    void onReadyReadStandardError();
    void onErrorOccurred(QProcess::ProcessError error);
    void onStateChanged(QProcess::ProcessState newState);
    void SetParameters(QStringList params);

private:
    void readLines();
    // The next complete line, cut to kMaxLineLength, as the UTF-8 bytes of its
    // decoded text; valid until the next call. `cut` tells whether this call
    // cut the line.
    QByteArray readOneLine(bool *cut);
    // Moves the start of an unfinished line out of the device, keeping at
    // most kMaxLineLength bytes of it; true when this call cut the line.
    bool takePartialLine();
    void dropRestOfLine();
    void noteCutLine();
    void askPrompt(quint64 generation);
    void writeAnswer(const QString &answer);

    int m_kind;
    QProcess *m_process;
    QIODevice *m_source;   // where protocol lines are read: the child's output
    QStringList m_parameters;
    QString m_password;
    QString m_robotId;
    RobotInfo *m_robot = nullptr;   // the robot selected, carried by robotConnected
    NoticeFn m_notice;
    PromptFn m_prompt;
    // Records handed out by robotsListed/robotSelected stay owned by the handler
    // for its whole life; receivers copy what they keep.
    std::vector<std::unique_ptr<RobotInfo>> m_records;
    static constexpr qsizetype kKeptLineBufferSize = 64 * 1024;
    QByteArray m_lineBuffer;
    QByteArray m_partial;    // the start of a line whose line feed has not come
    bool m_cutting = false;  // the line being read passed the cap: its rest goes
    // A prompt other than the password is asked from the event loop rather
    // than from inside QProcess's signal; until it is answered no further
    // line is read.
    QString m_promptLabel;
    bool m_promptPending = false;
    quint64 m_childGeneration = 0;   // bumped by Start and Kill: whose prompt is pending
};

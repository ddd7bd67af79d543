#pragma once
// Helpers of the child-process tests: a recorder that turns every signal,
// notice, prompt and diagnostic of a ProcHandler into one ordered list of
// texts, and paths of the stand-in siblings.

#include <QDir>
#include <QFile>
#include <QObject>
#include <QStringList>
#include <QTemporaryDir>
#include <QtGlobal>

#include "agent/prochandler.h"
#include "testsupport.h"

namespace agenttest {

inline QString runnerPath()
{
    return QDir(cvtest::binDir()).filePath(QStringLiteral("carrowvane-runner"));
}

inline QString agentPath()
{
    return QDir(cvtest::binDir()).filePath(QStringLiteral("carrowvane-agent"));
}

inline QString exitEvent(int code, QProcess::ExitStatus status)
{
    return QStringLiteral("exit:%1,%2")
        .arg(code)
        .arg(status == QProcess::NormalExit ? QStringLiteral("normal") : QStringLiteral("crash"));
}

// Every debug message of the process, for assertions on the diagnostics and
// on what must never appear in them.
class MessageLog
{
public:
    MessageLog()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&MessageLog::handler);
    }
    ~MessageLog()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    QStringList messages;

private:
    static void handler(QtMsgType type, const QMessageLogContext &ctx, const QString &text)
    {
        if (s_current)
            s_current->messages.append(text);
        if (s_current && s_current->m_previous && type != QtDebugMsg)
            s_current->m_previous(type, ctx, text);
    }
    static inline MessageLog *s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
};

class Recorder : public QObject
{
public:
    QStringList events;
    QString promptAnswer;        // what the prompt callback answers
    bool promptCancels = false;  // or it cancels

    void attach(ProcHandler *h)
    {
        connect(h, &ProcHandler::receivedLog, this, [this](QString time, QString level, QString msg) {
            events << QStringLiteral("log:%1|%2|%3").arg(time, level, msg);
        });
        connect(h, &ProcHandler::loggedIn, this,
                [this](QString ws) { events << QStringLiteral("loggedIn:") + ws; });
        connect(h, &ProcHandler::robotsListed, this, [this](QList<RobotInfo *> robots) {
            QStringList parts;
            for (RobotInfo *r : robots)
                parts << r->id + QLatin1Char('=') + r->name;
            events << QStringLiteral("listed:") + parts.join(QLatin1Char(','));
            lastList = robots;
        });
        connect(h, &ProcHandler::robotSelected, this, [this](RobotInfo *r) {
            events << QStringLiteral("selected:") + r->id + QLatin1Char('=') + r->name;
            lastSelected = r;
        });
        connect(h, &ProcHandler::robotConnected, this, [this](RobotInfo *r) {
            events << (r ? QStringLiteral("connected:%1").arg(r->id) : QStringLiteral("connected:null"));
        });
        connect(h, &ProcHandler::authFailed, this, [this] { events << QStringLiteral("authFailed"); });
        connect(h, &ProcHandler::onExit, this, [this](int code, QProcess::ExitStatus status) {
            events << exitEvent(code, status);
        });
        h->setNoticeHandler([this](NoticeKind kind, const QString &title, const QString &text) {
            events << QStringLiteral("notice:%1|%2|%3").arg(int(kind)).arg(title, text);
        });
        h->setPromptHandler([this](const QString &label, QString *answer) {
            events << QStringLiteral("prompt:") + label;
            if (promptCancels)
                return false;
            *answer = promptAnswer;
            return true;
        });
    }

    bool hasExited() const
    {
        for (const QString &e : events) {
            if (e.startsWith(QLatin1String("exit:")))
                return true;
        }
        return false;
    }

    QList<RobotInfo *> lastList;
    RobotInfo *lastSelected = nullptr;
};

// A script for the scripted stand-in, written into `dir`, and the environment
// setting that makes the next started stand-in play it.
inline void useScript(const QTemporaryDir &dir, const QString &steps)
{
    const QString path = dir.filePath(QStringLiteral("script.txt"));
    cvtest::writeFile(path, steps.toUtf8());
    qputenv("CARROWVANE_SIM_SCRIPT", QFile::encodeName(path));
}

inline void clearScript()
{
    qunsetenv("CARROWVANE_SIM_SCRIPT");
}

} // namespace agenttest

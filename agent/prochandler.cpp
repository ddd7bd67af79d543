#include "agent/prochandler.h"

#include <QDateTime>
#include <QDebug>
#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QPointer>
#include <QScopeGuard>

#include "platform/platform.h"

namespace {

const char *const kAlreadyConnectedTitle = QT_TRANSLATE_NOOP("ProcHandler", "Robot Connection");
const char *const kAlreadyConnectedText = QT_TRANSLATE_NOOP(
    "ProcHandler",
    "The robot you're attempting to connect is already connected. Please disconnect it first, "
    "or use the Admin Console's 'Robots' screen to remotely force a disconnection before "
    "trying again.");

// The time of a note of the handler's own, in the children's format.
QString nowText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

} // namespace

ProcHandler::ProcHandler(QObject *parent, int kind)
    : QObject(parent), m_kind(kind), m_process(new QProcess(this)), m_source(m_process)
{
    static const bool registered = [] {
        qRegisterMetaType<RobotInfo *>("RobotInfo*");
        qRegisterMetaType<QList<RobotInfo *>>("QList<RobotInfo*>");
        return true;
    }();
    Q_UNUSED(registered);

    connect(m_process, &QProcess::readyReadStandardOutput, this, &ProcHandler::onStdoutAvailable);
    connect(m_process, &QProcess::readyReadStandardError, this,
            &ProcHandler::onReadyReadStandardError);
    connect(m_process, &QProcess::finished, this, &ProcHandler::onFinished);
    connect(m_process, &QProcess::started, this, &ProcHandler::onStarted);
    connect(m_process, &QProcess::stateChanged, this, &ProcHandler::onStateChanged);
    connect(m_process, &QProcess::errorOccurred, this, &ProcHandler::onErrorOccurred);
}

ProcHandler::~ProcHandler()
{
    // Nothing the dying child still reports may reach this half-destroyed
    // handler; end the child and reap it so no zombie or orphan is left.
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        // Nobody reads any more: what a flooding child writes until it is
        // reaped must not pile up meanwhile.
        m_process->closeReadChannel(QProcess::StandardOutput);
        m_process->closeReadChannel(QProcess::StandardError);
        m_process->kill();
        m_process->waitForFinished(10000);
    }
}

void ProcHandler::Start(const QString &program, const QStringList &arguments)
{
    if (m_process->state() == QProcess::NotRunning)
        ++m_childGeneration;   // QProcess ignores a start while a child runs
    if (program.isEmpty() || !QFileInfo(program).isAbsolute()) {
        // QProcess would look a bare name up in PATH and then, failing that,
        // execute it relative to the working directory. An empty program makes
        // it report FailedToStart without touching the file system.
        m_process->setProgram(QString());
        m_process->setArguments(arguments);
        m_process->start(QIODevice::ReadWrite);
        return;
    }
    m_process->start(program, arguments, QIODevice::ReadWrite);
}

void ProcHandler::Kill()
{
    // A question of the child that has not been shown yet dies with it.
    ++m_childGeneration;
    platform::forceKill(m_process);
}

void ProcHandler::SetPassword(const QString &password)
{
    m_password = password;
}

void ProcHandler::SetRobotId(const QString &robotId)
{
    m_robotId = robotId;
}

void ProcHandler::SetParameters(QStringList params)
{
    m_parameters = params;
}

void ProcHandler::setNoticeHandler(NoticeFn fn)
{
    m_notice = std::move(fn);
}

void ProcHandler::setPromptHandler(PromptFn fn)
{
    m_prompt = std::move(fn);
}

void ProcHandler::onStdoutAvailable()
{
    readLines();
}

void ProcHandler::readFromForTesting(QIODevice *source)
{
    m_source = source;
    readLines();
    m_source = m_process;
}

void ProcHandler::readLines()
{
    if (m_promptPending) {
        // The lines wait in the process buffer until the prompt is answered. A
        // child that asked a question has nothing to say meanwhile; one that
        // floods anyway loses what it wrote rather than filling the memory.
        if (m_source->bytesAvailable() > kMaxLineLength) {
            char chunk[16 * 1024];
            char last = '\n';
            for (qint64 n; (n = m_source->read(chunk, sizeof chunk)) > 0;)
                last = chunk[n - 1];
            // What comes next of a line dropped halfway goes too.
            m_cutting = last != '\n';
            qDebug("Output dropped while waiting for an answer");
            emit receivedLog(nowText(), QStringLiteral("warning"),
                             tr("Output dropped while waiting for an answer: more than %1 MiB")
                                 .arg(kMaxLineLength / (1024 * 1024)));
        }
        return;
    }

    // A receiver may destroy the handler (through a nested event loop) while a
    // signal is out; after every emit, stop if it is gone.
    const QPointer<ProcHandler> self(this);
    // The kept buffers grow to the longest line; one huge line must not hold
    // its size for the rest of the child's life.
    const auto shrink = qScopeGuard([this, self] {
        if (!self)
            return;
        if (m_lineBuffer.size() > kKeptLineBufferSize)
            m_lineBuffer = QByteArray();
        if (m_partial.isEmpty() && m_partial.capacity() > kKeptLineBufferSize)
            m_partial = QByteArray();
    });

    while (m_source->canReadLine()) {
        bool cut = false;
        QByteArray json = readOneLine(&cut);
        if (cut) {
            // The line is still handled from what was kept.
            json = QByteArray(json.constData(), json.size());
            noteCutLine();
            if (!self)
                return;
        }

        QJsonParseError parseError;
        const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
        QJsonObject obj;
        if (parseError.error == QJsonParseError::NoError) {
            if (doc.isObject())
                obj = doc.object();
            else
                qDebug("Document is not an object");
        }
        if (obj.isEmpty())
            continue;

        const QString level = obj.value(QLatin1String("level")).toString();
        const QString msg = obj.value(QLatin1String("msg")).toString();
        const QString status = obj.value(QLatin1String("status")).toString();
        const QString time = obj.value(QLatin1String("time")).toString();

        const bool isPrompt = status == QLatin1String("waiting_input");
        const bool isSelection = status == QLatin1String("waiting_selection");
        const bool isLoggedIn = status == QLatin1String("logged_in");

        if (!isPrompt && !isSelection && !isLoggedIn) {
            emit receivedLog(time, level, msg);
            if (!self)
                return;
        }

        if (status == QLatin1String("connected")) {
            emit robotConnected(m_robot);
        } else if (status == QLatin1String("connecting")) {
            if (level == QLatin1String("error")) {
                emit authFailed();
                return;
            }
        } else if (status == QLatin1String("already_connected")) {
            if (m_notice) {
                const NoticeFn notice = m_notice;   // the callback may replace it
                notice(NoticeKind::Warning, tr(kAlreadyConnectedTitle), tr(kAlreadyConnectedText));
            } else {
                qDebug("Robot already connected; no notice handler set");
            }
        } else if (isPrompt) {
            if (msg == QLatin1String("Password")) {
                writeAnswer(m_password);
            } else {
                m_promptLabel = msg;
                m_promptPending = true;
                const quint64 generation = m_childGeneration;
                QMetaObject::invokeMethod(this, [this, generation] { askPrompt(generation); },
                                          Qt::QueuedConnection);
                return;
            }
        } else if (isLoggedIn) {
            emit loggedIn(obj.value(QLatin1String("workspace")).toString());
        } else if (isSelection) {
            const QJsonArray items = obj.value(QLatin1String("items")).toArray();
            std::vector<std::unique_ptr<RobotInfo>> records;
            records.reserve(size_t(items.size()));
            QHash<QString, RobotInfo *> byId;
            for (const QJsonValue &item : items) {
                const QJsonObject robot = item.toObject();
                auto record = std::make_unique<RobotInfo>();
                record->id = robot.value(QLatin1String("id")).toString();
                record->name = robot.value(QLatin1String("name")).toString();
                byId.insert(record->id, record.get());
                records.push_back(std::move(record));
            }

            RobotInfo *chosen = m_robotId.isEmpty() ? nullptr : byId.value(m_robotId);
            if (chosen) {
                writeAnswer(m_robotId);
                // Only the chosen record leaves this call; the rest are freed here.
                for (auto &record : records) {
                    if (record.get() == chosen) {
                        m_records.push_back(std::move(record));
                        break;
                    }
                }
                // The robot this runner connects; its "connected" report carries it.
                m_robot = chosen;
                emit robotSelected(chosen);
                return;
            }

            QList<RobotInfo *> robots;
            robots.reserve(qsizetype(records.size()));
            for (auto &record : records) {
                robots.append(record.get());
                m_records.push_back(std::move(record));
            }
            emit robotsListed(robots);
        }
        if (!self)
            return;
    }
    // No whole line is left: the start of the next one leaves the device, so
    // that an endless one costs no more than the cap.
    if (takePartialLine())
        noteCutLine();
}

QByteArray ProcHandler::readOneLine(bool *cut)
{
    // One line into a buffer that is kept between lines: a chatty child would
    // otherwise cost an allocation and several reallocations per line. Its
    // start may already have been taken out of the device.
    *cut = false;
    qsizetype used = m_partial.size();
    if (used > 0) {
        if (m_lineBuffer.size() < used + 2)
            m_lineBuffer.resize(qMin(qMax<qsizetype>(1024, used * 2), kMaxLineLength + 1));
        memcpy(m_lineBuffer.data(), m_partial.constData(), size_t(used));
        m_partial.resize(0);
    }
    if (m_cutting) {
        dropRestOfLine();   // the cut was noted when it was made
    } else {
        for (;;) {
            if (used >= kMaxLineLength) {
                *cut = true;
                m_cutting = true;
                dropRestOfLine();
                break;
            }
            if (m_lineBuffer.size() - used < 2)
                m_lineBuffer.resize(qMin(qMax<qsizetype>(1024, m_lineBuffer.size() * 2), kMaxLineLength + 1));
            // readLine stores at most maxSize - 1 bytes: the line never passes the cap.
            const qint64 n = m_source->readLine(m_lineBuffer.data() + used,
                                                qMin(m_lineBuffer.size(), kMaxLineLength + 1) - used);
            if (n <= 0)
                break;
            used += qsizetype(n);
            if (m_lineBuffer.at(used - 1) == '\n')
                break;
        }
    }

    // The text is the line decoded from the local 8-bit encoding and encoded
    // again as UTF-8. For plain ASCII, which every local encoding maps to
    // itself, that gives back the very same bytes, so they are used as they are.
    const char *data = m_lineBuffer.constData();
    uchar high = 0;
    for (qsizetype i = 0; i < used; ++i)
        high |= uchar(data[i]);
    if (high < 0x80)
        return QByteArray::fromRawData(data, used);
    return QString::fromLocal8Bit(data, used).toUtf8();
}

bool ProcHandler::takePartialLine()
{
    const qint64 available = m_source->bytesAvailable();
    if (available <= 0)
        return false;
    if (m_cutting) {
        m_source->skip(available);
        return false;
    }
    const qint64 take = qMin<qint64>(available, kMaxLineLength - m_partial.size());
    if (take > 0) {
        const qsizetype before = m_partial.size();
        // Grown by hand: QByteArray's own growth would overshoot the cap.
        if (before + take > m_partial.capacity())
            m_partial.reserve(qMin(kMaxLineLength, qMax(before + qsizetype(take), 2 * m_partial.capacity())));
        m_partial.resize(before + qsizetype(take));
        const qint64 n = m_source->read(m_partial.data() + before, take);
        m_partial.resize(before + qsizetype(qMax<qint64>(n, 0)));
    }
    if (m_source->bytesAvailable() <= 0)
        return false;
    m_source->skip(m_source->bytesAvailable());
    m_cutting = true;
    return true;
}

void ProcHandler::dropRestOfLine()
{
    char chunk[16 * 1024];
    for (;;) {
        const qint64 n = m_source->readLine(chunk, sizeof chunk);
        if (n <= 0)
            return;   // the line feed has not come yet: still cutting
        if (chunk[n - 1] == '\n') {
            m_cutting = false;
            return;
        }
    }
}

void ProcHandler::noteCutLine()
{
    qDebug("Output line longer than %lld bytes: cut", static_cast<long long>(kMaxLineLength));
    emit receivedLog(nowText(), QStringLiteral("warning"),
                     tr("A line of output longer than %1 MiB was cut; the rest of it was dropped")
                         .arg(kMaxLineLength / (1024 * 1024)));
}

void ProcHandler::askPrompt(quint64 generation)
{
    // The child that asked may have been ended, or replaced by a new start,
    // meanwhile: its question is void, and an answer must not reach a new child.
    bool answered = false;
    QString answer;
    if (generation == m_childGeneration) {
        const QPointer<ProcHandler> self(this);
        // Without anyone to ask, the question is left unanswered (as cancelled).
        if (m_prompt) {
            const PromptFn prompt = m_prompt;   // the callback may replace it
            answered = prompt(m_promptLabel, &answer);
        }
        if (!self)
            return;
    }
    m_promptPending = false;
    m_promptLabel.clear();
    if (answered && generation == m_childGeneration)
        writeAnswer(answer);
    readLines();
}

void ProcHandler::writeAnswer(const QString &answer)
{
    if (answer.isEmpty() || m_process->state() != QProcess::Running)
        return;
    QByteArray bytes = answer.toLocal8Bit();
    bytes.append('\n');
    m_process->write(bytes);
}

void ProcHandler::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    emit onExit(exitCode, exitStatus);
}

void ProcHandler::onStarted()
{
}

void ProcHandler::onReadyReadStandardError()
{
    const QByteArray bytes = m_process->readAllStandardError();
    qDebug().noquote() << "Error:" << QString::fromUtf8(bytes);
}

void ProcHandler::onErrorOccurred(QProcess::ProcessError error)
{
    // The receivers act on a failed start; every error is noted for diagnosis.
    qDebug().noquote() << "Child process error" << int(error) << m_process->errorString();
}

void ProcHandler::onStateChanged(QProcess::ProcessState newState)
{
    if (newState == QProcess::NotRunning)
        Kill();
}

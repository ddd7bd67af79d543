#include "sim/simcore.h"

#include "sim/chaos.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <QThread>

#include <algorithm>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace sim {

// ---- Cloud ------------------------------------------------------------------

QByteArray defaultCloudJson()
{
    // Built-in demo cloud, used when no file is named: one account allowed into all three
    // workspaces, each with its own robots.
    return QByteArrayLiteral(R"({
  "domain": "carrowvane.cloud",
  "accounts": [
    {
      "identity": "demo@carrowvane.cloud",
      "password": "carrowvane",
      "workspaces": ["acme.carrowvane.cloud", "globex.carrowvane.cloud", "initech.carrowvane.cloud"]
    }
  ],
  "workspaces": [
    {
      "host": "acme.carrowvane.cloud",
      "name": "Acme",
      "robots": [
        {"id": "6f1c2a3e-4b5d-4e6f-8a7b-1c2d3e4f5a01", "name": "Invoice Bot"},
        {"id": "6f1c2a3e-4b5d-4e6f-8a7b-1c2d3e4f5a02", "name": "Order Sync"},
        {"id": "6f1c2a3e-4b5d-4e6f-8a7b-1c2d3e4f5a03", "name": "Payroll Checker"},
        {"id": "6f1c2a3e-4b5d-4e6f-8a7b-1c2d3e4f5a04", "name": "Report Mailer"}
      ]
    },
    {
      "host": "globex.carrowvane.cloud",
      "name": "Globex",
      "robots": [
        {"id": "9b8a7c6d-5e4f-4a3b-9c2d-0e1f2a3b4c01", "name": "Inventory Bot"},
        {"id": "9b8a7c6d-5e4f-4a3b-9c2d-0e1f2a3b4c02", "name": "Ticket Triage"},
        {"id": "9b8a7c6d-5e4f-4a3b-9c2d-0e1f2a3b4c03", "name": "Shipping Label Bot"}
      ]
    },
    {
      "host": "initech.carrowvane.cloud",
      "name": "Initech",
      "robots": [
        {"id": "2d3e4f5a-6b7c-4d8e-9f0a-1b2c3d4e5f01", "name": "TPS Report Bot"},
        {"id": "2d3e4f5a-6b7c-4d8e-9f0a-1b2c3d4e5f02", "name": "Data Entry Bot"}
      ]
    }
  ]
}
)");
}

bool parseCloud(const QByteArray &json, Cloud *cloud, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(json, &parseError);
    // A document that parses but is an array or scalar is also rejected here, with the parser's
    // message appended even though it reports no parse error.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) {
        *error = QStringLiteral("not a JSON object: ") + parseError.errorString();
        return false;
    }
    const QJsonObject root = doc.object();
    // Missing keys read as empty strings or empty arrays, so a file may leave out any list; only
    // an empty account identity or workspace host stops the parse.
    cloud->domain = root.value(QLatin1String("domain")).toString();
    // Clearing first keeps a reused Cloud from mixing in entries from an earlier parse; after a
    // failure, the entries appended before it remain.
    cloud->accounts.clear();
    cloud->workspaces.clear();
    for (const QJsonValue &a : root.value(QLatin1String("accounts")).toArray()) {
        const QJsonObject o = a.toObject();
        Account account;
        account.identity = o.value(QLatin1String("identity")).toString();
        account.password = o.value(QLatin1String("password")).toString();
        for (const QJsonValue &w : o.value(QLatin1String("workspaces")).toArray())
            account.workspaces.append(w.toString());
        if (account.identity.isEmpty()) {
            *error = QStringLiteral("an account without identity");
            return false;
        }
        cloud->accounts.append(account);
    }
    for (const QJsonValue &w : root.value(QLatin1String("workspaces")).toArray()) {
        const QJsonObject o = w.toObject();
        Workspace ws;
        ws.host = o.value(QLatin1String("host")).toString();
        ws.name = o.value(QLatin1String("name")).toString();
        for (const QJsonValue &r : o.value(QLatin1String("robots")).toArray()) {
            const QJsonObject ro = r.toObject();
            // A robot without "id" or "name" keeps an empty string for it rather than failing.
            ws.robots.append({ro.value(QLatin1String("id")).toString(),
                              ro.value(QLatin1String("name")).toString()});
        }
        if (ws.host.isEmpty()) {
            *error = QStringLiteral("a workspace without host");
            return false;
        }
        cloud->workspaces.append(ws);
    }
    return true;
}

bool loadCloud(Cloud *cloud, QString *error)
{
    const QString path = qEnvironmentVariable("CARROWVANE_SIM_CLOUD");
    if (path.isEmpty())
        return parseCloud(defaultCloudJson(), cloud, error);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("cannot read the simulation file ") + path;
        return false;
    }
    // The inner error gets the path as prefix, e.g. "simulation file /tmp/c.json: a workspace
    // without host".
    if (!parseCloud(file.readAll(), cloud, error)) {
        *error = QStringLiteral("simulation file ") + path + QStringLiteral(": ") + *error;
        return false;
    }
    return true;
}

// Host and identity compare case-insensitively, the password exactly. The first workspace with a
// matching host is used, and the first account with a matching identity decides alone: a wrong
// password or a workspace missing from its list gives null without trying later accounts of the
// same identity.
const Workspace *Cloud::signIn(const QString &identity, const QString &password,
                               const QString &host) const
{
    const Workspace *workspace = nullptr;
    for (const Workspace &ws : workspaces) {
        if (ws.host.compare(host, Qt::CaseInsensitive) == 0) {
            workspace = &ws;
            break;
        }
    }
    if (!workspace)
        return nullptr;
    for (const Account &account : accounts) {
        if (account.identity.compare(identity, Qt::CaseInsensitive) != 0)
            continue;
        if (account.password != password)
            return nullptr;
        for (const QString &allowed : account.workspaces) {
            if (allowed.compare(workspace->host, Qt::CaseInsensitive) == 0)
                return workspace;
        }
        return nullptr;
    }
    return nullptr;
}

bool parseConnectArgs(const QStringList &args, bool runnerOptions, ConnectArgs *out,
                      QString *error)
{
    // An empty argument list fails here, so parsing never reads past the end.
    if (args.isEmpty() || args.first() != QLatin1String("connect")) {
        *error = QStringLiteral("the first argument must be \"connect\"");
        return false;
    }
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        // The value after -i or -w is taken as it stands, even when it looks like an option: "-i
        // -w" sets the identity to "-w".
        const bool takesValue = arg == QLatin1String("-i") || arg == QLatin1String("-w");
        if (takesValue) {
            if (i + 1 >= args.size()) {
                *error = QStringLiteral("option %1 needs a value").arg(arg);
                return false;
            }
            (arg == QLatin1String("-i") ? out->identity : out->host) = args.at(++i);
        } else if (arg == QLatin1String("--stdin")) {
            out->useStdin = true;
        } else if (runnerOptions && arg == QLatin1String("--remember")) {
            out->remember = true;
        } else if (runnerOptions && arg == QLatin1String("--lock")) {
            out->lock = true;
        } else if (runnerOptions && arg == QLatin1String("-n")) {
            out->noDesigner = true;
        } else if (runnerOptions && arg == QLatin1String("-s")) {
            out->crashReports = true;
        } else {
            *error = QStringLiteral("unknown option \"%1\"").arg(arg);
            return false;
        }
    }
    // Both values are checked only after the whole list is read, so the options may come in any
    // order.
    if (out->identity.isEmpty() || out->host.isEmpty()) {
        *error = QStringLiteral("-i IDENTITY and -w HOST are required");
        return false;
    }
    // Reading the password from stdin is the only supported mode, so leaving out --stdin is a
    // usage error.
    if (!out->useStdin) {
        *error = QStringLiteral("only --stdin input is supported");
        return false;
    }
    return true;
}

// ---- Output -------------------------------------------------------------------

QString timeText()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz"));
}

void writeRaw(const std::string &bytes, bool toStderr)
{
    // Writing straight to descriptor 1 or 2 bypasses stdio buffering, so each line reaches the
    // parent as soon as it is written.
    const int fd = toStderr ? 2 : 1;
    size_t done = 0;
    // Loops over short writes: a 100-byte line the pipe takes as 60 and then 40 bytes still goes
    // out whole.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that returns 0 or fails with anything but EINTR ends the process with ExitOk
        // through _exit, which skips destructors and exit handlers.
        if (n <= 0)
            ::_exit(ExitOk);   // the reader is gone; nobody is left to tell
        done += size_t(n);
    }
}

void emitLine(const QString &level, const QString &msg, const QString &status,
              const QJsonObject &extra)
{
    // `extra` goes in first, so "level", "msg", "time" and a non-empty "status" replace any keys
    // of the same name it carries.
    QJsonObject o = extra;
    o.insert(QLatin1String("level"), level);
    o.insert(QLatin1String("msg"), msg);
    o.insert(QLatin1String("time"), timeText());
    if (!status.isEmpty())
        o.insert(QLatin1String("status"), status);
    QByteArray line = QJsonDocument(o).toJson(QJsonDocument::Compact);
    line.append('\n');
    // Every JSON message passes through the chaos writer, so a chaos run may split it into pieces
    // or delay it.
    chaosWriteLine(line.toStdString());
}

// ---- Input --------------------------------------------------------------------

namespace {

// What stdin gave that is not yet a whole line.
std::string &pendingInput()
{
    // A function-local static, built on first use and shared by all readers of stdin.
    static std::string input;
    return input;
}
// Sticky: once end of input or a read error is seen, fillInput returns false at once and never
// polls again.
bool g_inputClosed = false;

// Reads what stdin has; waits at most `timeoutMs` (-1: no limit). True when
// bytes arrived.
bool fillInput(int timeoutMs)
{
    if (g_inputClosed)
        return false;
    // Descriptor 0 is stdin; poll waits for it to become readable or to hang up.
    pollfd p{0, POLLIN, 0};
    int ready;
    do {
        ready = ::poll(&p, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    // A timeout or a failed poll returns false without marking input closed, so the caller may try
    // again.
    if (ready <= 0)
        return false;
    // One read per call, at most 4096 bytes; anything more stays in the kernel for the next call.
    char buf[4096];
    ssize_t n;
    do {
        n = ::read(0, buf, sizeof buf);
    } while (n < 0 && errno == EINTR);
    // A read of 0 bytes is end of input; a read error other than EINTR is treated the same way.
    if (n <= 0) {
        g_inputClosed = true;
        return false;
    }
    pendingInput().append(buf, size_t(n));
    return true;
}

} // namespace

bool readLine(std::string *line)
{
    // Buffered lines are served before checking the closed flag, so several lines that arrived in
    // one read come out one per call even after stdin has closed; a last line without a line feed
    // is never returned.
    for (;;) {
        const size_t pos = pendingInput().find('\n');
        if (pos != std::string::npos) {
            // The line is copied without its line feed, and the buffer loses the line and the line
            // feed both.
            line->assign(pendingInput(), 0, pos);
            pendingInput().erase(0, pos + 1);
            return true;
        }
        if (g_inputClosed)
            return false;
        fillInput(-1);
    }
}

bool idleUntilInputClosed(int ms)
{
    // The deadline is fixed once, so input does not extend the wait: with 2000 ms and input at 500
    // ms, the next poll waits about 1500 ms.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                              deadline - std::chrono::steady_clock::now()).count();
        // With `ms` of 0 or less this returns true at once without looking at stdin.
        if (left <= 0)
            return true;
        fillInput(int(left));
        // Discards everything buffered, including bytes a previous readLine left after its line.
        pendingInput().clear();
        if (g_inputClosed)
            return false;
    }
}

// ---- Robot locks ----------------------------------------------------------

QString runtimeDir()
{
    const QString fromEnv = qEnvironmentVariable("CARROWVANE_SIM_RUNTIME_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    QString base = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (base.isEmpty())
        base = QDir::tempPath() + QStringLiteral("/carrowvane-sim-") + QString::number(::getuid());
    return base + QStringLiteral("/carrowvane-sim");
}

namespace {

// Keeps ASCII letters, digits, '-', '.' and '_' and turns every other UTF-16 unit into '%' plus
// four hex digits, e.g. "a/b" becomes "a%002fb", so no text can add path parts. A leading '.' gets
// a '_' in front, so ".." becomes "_.." and no hidden file is made.
QString safeFilePart(const QString &text)
{
    QString out;
    for (const QChar c : text) {
        if (c.isLetterOrNumber() && c.unicode() < 128)
            out.append(c);
        else if (c == QLatin1Char('-') || c == QLatin1Char('.') || c == QLatin1Char('_'))
            out.append(c);
        else
            out.append(QStringLiteral("%%1").arg(c.unicode(), 4, 16, QLatin1Char('0')));
    }
    if (out.startsWith(QLatin1Char('.')))
        out.prepend(QLatin1Char('_'));
    return out;
}

} // namespace

bool lockRobot(const QString &host, const QString &robotId)
{
    const QString dir = runtimeDir();
    // The folder is made and limited to its owner; neither result is checked, and a failure shows
    // up as the open below failing.
    QDir().mkpath(dir);
    ::chmod(QFile::encodeName(dir).constData(), 0700);
    // The host is lowercased, so hosts differing only in case share one lock, as they share one
    // workspace at sign-in; robot ids keep their case.
    const QString path = dir + QLatin1Char('/') + safeFilePart(host.toLower()) + QLatin1Char('_')
                         + safeFilePart(robotId) + QStringLiteral(".lock");
    // Kept open (and locked) until this process ends; an old file left by a
    // holder that died carries no lock and is simply taken over.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        return true;   // no lock folder: nothing to compete on
    // Non-blocking: fails at once while another open file holds the lock, instead of waiting for
    // it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return false;
    }
    const std::string pid = std::to_string(::getpid()) + "\n";
    // The file's content plays no part in the lock; it is truncated and the pid written only for
    // people inspecting the folder.
    if (::ftruncate(fd, 0) == 0 && ::write(fd, pid.data(), pid.size()) < 0) {
        // the pid is only informative
    }
    return true;
}

// ---- Pace ------------------------------------------------------------------

int envInt(const char *name, int fallback)
{
    bool ok = false;
    const int value = qEnvironmentVariableIntValue(name, &ok);
    // Unset, unparsable or negative values give `fallback`, so 0 is the smallest value a caller
    // sees from the environment.
    return ok && value >= 0 ? value : fallback;
}

int floodCount()
{
    return envInt("CARROWVANE_SIM_FLOOD", 0);
}

// Builds the lines by hand rather than through emitLine, so a flood bypasses the chaos writer and
// is written as fast as the pipe takes it.
void flood(int count, const QString &label)
{
    std::string chunk;
    chunk.reserve(1 << 17);
    const std::string prefix = R"({"level":"info","msg":")" + label.toStdString() + " line ";
    std::string time;
    char number[32];
    for (int i = 1; i <= count; ++i) {
        if ((i & 1023) == 1)
            time = timeText().toStdString();
        std::snprintf(number, sizeof number, "%d of %d", i, count);
        chunk += prefix;
        chunk += number;
        chunk += R"(: record processed","time":")";
        chunk += time;
        chunk += "\"}\n";
        // Writes once the chunk passes 64 KiB; the 128 KiB reserve leaves room for the line that
        // crosses that mark.
        if (chunk.size() > (1 << 16)) {
            writeRaw(chunk);
            chunk.clear();
        }
    }
    // Writes the rest; with a count of 0 the chunk is empty and writeRaw writes nothing.
    writeRaw(chunk);
}

// ---- Scripted mode ------------------------------------------------------------

bool unescape(const QString &text, std::string *out)
{
    // Works on the UTF-8 bytes, so non-ASCII text passes through unchanged and \xHH can insert any
    // single byte.
    const QByteArray bytes = text.toUtf8();
    out->clear();
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c != '\\') {
            out->push_back(c);
            continue;
        }
        // A backslash at the very end has no escape letter and makes the whole text invalid.
        if (++i >= bytes.size())
            return false;
        switch (bytes.at(i)) {
        case 'n': out->push_back('\n'); break;
        case 'r': out->push_back('\r'); break;
        case 't': out->push_back('\t'); break;
        case '\\': out->push_back('\\'); break;
        case 'x': {
            // Exactly two hex digits must follow: "\x0a" gives a line feed byte, while "\x0" or
            // "\xg1" fails.
            if (i + 2 >= bytes.size() || !std::isxdigit(uchar(bytes.at(i + 1)))
                || !std::isxdigit(uchar(bytes.at(i + 2))))
                return false;
            const int value = bytes.mid(i + 1, 2).toInt(nullptr, 16);
            out->push_back(char(value));
            i += 2;
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

namespace {

bool appendToFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append))
        return false;
    // A short write counts as failure; the file is closed when `file` goes out of scope.
    return file.write(bytes) == bytes.size();
}

int scriptError(const QString &what)
{
    writeRaw(("stand-in script: " + what + "\n").toStdString(), true);
    return ExitScriptError;
}

int playScript(const QString &path, const QStringList &args)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return scriptError(QStringLiteral("cannot read ") + path);
    // Split on line feeds only; a carriage return is stripped from each line below, so scripts
    // with CRLF endings work.
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (QByteArray raw : lines) {
        if (raw.endsWith('\r'))
            raw.chop(1);
        const QString line = QString::fromUtf8(raw);
        const QString trimmed = line.trimmed();
        if (trimmed.isEmpty() || trimmed.startsWith(QLatin1Char('#')))
            continue;
        // The step name is the text before the first space of the untrimmed line, so an indented
        // step has an empty name and is reported as unknown.
        const int space = line.indexOf(QLatin1Char(' '));
        const QString cmd = space < 0 ? line : line.left(space);
        const QString arg = space < 0 ? QString() : line.mid(space + 1);

        if (cmd == QLatin1String("out") || cmd == QLatin1String("err")) {
            std::string text;
            if (!unescape(arg, &text))
                return scriptError(QStringLiteral("bad escape in: ") + line);
            writeRaw(text, cmd == QLatin1String("err"));
        } else if (cmd == QLatin1String("repeat")) {
            // "repeat N TEXT": TEXT N times, or for ever with N = 0 (until the
            // reader goes), in writes of about 64 KiB.
            const int blank = arg.indexOf(QLatin1Char(' '));
            bool ok = false;
            const qint64 times = arg.left(blank).toLongLong(&ok);
            std::string text;
            if (!ok || times < 0 || blank < 0 || !unescape(arg.mid(blank + 1), &text) || text.empty())
                return scriptError(QStringLiteral("bad repeat: ") + line);
            // A batch holds as many copies as fit in 64 KiB, at least one: a 10-byte text gives
            // 6553 copies, 65530 bytes per write.
            const size_t perWrite = std::max<size_t>(1, 64 * 1024 / text.size());
            std::string batch;
            for (size_t i = 0; i < perWrite; ++i)
                batch += text;
            // With times 10000 and 6553 per batch, one full batch goes out, then the remaining
            // 3447 copies in one write; with times 0 the loop only ends when writeRaw exits.
            for (qint64 left = times; times == 0 || left > 0;) {
                if (times != 0 && left < qint64(perWrite)) {
                    std::string rest;
                    for (qint64 i = 0; i < left; ++i)
                        rest += text;
                    writeRaw(rest);
                    break;
                }
                writeRaw(batch);
                left -= qint64(perWrite);
            }
        } else if (cmd == QLatin1String("expect")) {
            std::string wanted;
            if (!unescape(arg, &wanted))
                return scriptError(QStringLiteral("bad escape in: ") + line);
            std::string got;
            if (!readLine(&got))
                return ExitScriptInputClosed;
            // The comparison is byte for byte, and readLine keeps a carriage return, so a script
            // expecting CRLF input must include "\r".
            if (got != wanted)
                return ExitScriptMismatch;
        } else if (cmd == QLatin1String("record")) {
            std::string got;
            if (!readLine(&got))
                return ExitScriptInputClosed;
            // Each recorded line is appended with its line feed restored, so the file keeps one
            // line per input line.
            got.push_back('\n');
            if (!appendToFile(arg, QByteArray::fromStdString(got)))
                return scriptError(QStringLiteral("cannot write ") + arg);
        } else if (cmd == QLatin1String("argv")) {
            QByteArray text;
            for (const QString &a : args)
                text += a.toUtf8() + '\n';
            if (!appendToFile(arg, text))
                return scriptError(QStringLiteral("cannot write ") + arg);
        } else if (cmd == QLatin1String("pid")) {
            if (!appendToFile(arg, QByteArray::number(qint64(::getpid())) + '\n'))
                return scriptError(QStringLiteral("cannot write ") + arg);
        } else if (cmd == QLatin1String("sleep")) {
            bool ok = false;
            const int ms = arg.toInt(&ok);
            if (!ok || ms < 0)
                return scriptError(QStringLiteral("bad sleep: ") + line);
            QThread::msleep(ulong(ms));
        } else if (cmd == QLatin1String("exit")) {
            bool ok = false;
            const int code = arg.toInt(&ok);
            if (!ok)
                return scriptError(QStringLiteral("bad exit: ") + line);
            // The script ends here with the given number as the exit code, whatever steps follow.
            return code;
        } else if (cmd == QLatin1String("wait")) {
            // Another program's cue (a benchmark's): input meanwhile is dropped,
            // as in "hang", and a closed stdin ends the script the same way.
            while (!QFile::exists(arg)) {
                // Checks for the file every 50 ms; a closed stdin ends the whole script with
                // ExitOk rather than moving on.
                if (!idleUntilInputClosed(50))
                    return ExitOk;
            }
        } else if (cmd == QLatin1String("hang")) {
            // Waits in one-second slices, discarding input, until stdin closes.
            while (idleUntilInputClosed(1000)) {
            }
            return ExitOk;
        } else {
            return scriptError(QStringLiteral("unknown step: ") + line);
        }
    }
    // Running off the end of the script counts as a normal end.
    return ExitOk;
}

} // namespace

bool runScriptIfSet(const QStringList &args, int *exitCode)
{
    // An empty or unset variable leaves the normal program to run.
    const QString path = qEnvironmentVariable("CARROWVANE_SIM_SCRIPT");
    if (path.isEmpty())
        return false;
    *exitCode = playScript(path, args);
    return true;
}

} // namespace sim

// Reading and rewriting credentials.yaml. The file is shared with the sibling
// programs and holds every workspace the user has with its password, so a
// change never leaves it half-written, two programs' changes never undo each
// other, and a file we cannot parse is never overwritten without keeping a copy.

#include "store/credentialstore.h"
#include "store/credentialstore_p.h"
#include "store/storedfile.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QSet>
#include <QThread>

#include <string>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <cstring>
#include <unistd.h>
#endif

namespace cvstore {

namespace {

// A YAML text has fewer nodes than characters, and its scalars hold at most
// about 1.5 times its length; only aliases let a short file stand for more.
// Spends one unit per node and per scalar byte, and stops when none are left.
bool withinBudget(const YAML::Node &node, qint64 &budget)
{
    --budget;
    if (node.IsScalar())
        budget -= qint64(node.Scalar().size());
    if (budget < 0)
        return false;
    if (node.IsSequence()) {
        for (const YAML::Node &child : node) {
            if (!withinBudget(child, budget))
                return false;
        }
    } else if (node.IsMap()) {
        for (auto it = node.begin(); it != node.end(); ++it) {
            if (!withinBudget(it->first, budget) || !withinBudget(it->second, budget))
                return false;
        }
    }
    return true;
}

} // namespace

FileContent readYamlFile(const QString &path)
{
    FileContent content;
    const StoredBytes stored = readStoredFile(path, kMaxStoredFileBytes);
    switch (stored.status) {
    case ReadStatus::Missing:
        return content;
    case ReadStatus::NotRegular:
    case ReadStatus::TooLarge:
        content.state = FileState::Refused;
        content.problem = stored.problem;
        return content;
    case ReadStatus::Failed:
        content.state = FileState::Damaged;
        content.problem = stored.problem;
        return content;
    case ReadStatus::Read:
        break;
    }
    content.bytes = stored.bytes;
    content.wasRead = true;

    try {
        content.root = YAML::Load(std::string(content.bytes.constData(), size_t(content.bytes.size())));
    } catch (const YAML::Exception &e) {
        content.state = FileState::Damaged;
        content.problem = QCoreApplication::translate("CredentialStore", "line %1, column %2: %3")
                              .arg(e.mark.line + 1)
                              .arg(e.mark.column + 1)
                              .arg(QString::fromStdString(e.msg));
        content.root = YAML::Node();
        return content;
    } catch (const std::exception &e) {
        content.state = FileState::Damaged;
        content.problem = QString::fromUtf8(e.what());
        content.root = YAML::Node();
        return content;
    }
    if (!content.root.IsMap()) {
        content.state = FileState::NotMap;
        return content;
    }
    // Every reader walks the workspaces; aliases there could make it walk far
    // more than the file holds. Other root keys are only copied, aliases and all.
    qint64 budget = 3 * qint64(content.bytes.size()) + 1024;
    if (!withinBudget(content.root["credentials"], budget)) {
        content.state = FileState::Damaged;
        content.problem = QCoreApplication::translate("CredentialStore", "its workspaces repeat each other through aliases");
        content.root = YAML::Node();
        return content;
    }
    content.state = FileState::Map;
    return content;
}

bool canHoldKeys(const YAML::Node &node)
{
    if (!node.IsDefined() || node.IsNull() || node.IsMap())
        return true;
    // yaml-cpp would turn a sequence into a map keyed 0, 1, ...; only an empty
    // one can become a map without changing what it holds.
    return node.IsSequence() && node.size() == 0;
}

} // namespace cvstore

using namespace cvstore;

namespace {

// A change waits this long for another program's change to end.
constexpr int kLockWaitMs = 3000;
// A lock older than this belongs to a program that hangs: saves take milliseconds.
constexpr int kStaleLockMs = 15000;

void flowIfEmpty(YAML::Node node)
{
    if ((node.IsSequence() || node.IsMap()) && node.size() == 0
        && node.Style() != YAML::EmitterStyle::Flow)
        node.SetStyle(YAML::EmitterStyle::Flow);
}

// yaml-cpp 0.7 writes an empty block collection on a line of its own below its
// key; the peers write "robots: []" and "vaults: {}" on the key's line. Only
// the workspaces are ours to style (a parsed empty collection is flow already).
void flowEmptyCollections(const YAML::Node &document)
{
    const YAML::Node credentials = document["credentials"];
    flowIfEmpty(credentials);
    if (!credentials.IsMap())
        return;
    for (auto it = credentials.begin(); it != credentials.end(); ++it) {
        const YAML::Node entry = it->second;
        flowIfEmpty(entry);
        if (!entry.IsMap())
            continue;
        for (auto key = entry.begin(); key != entry.end(); ++key)
            flowIfEmpty(key->second);
    }
}

bool emitDocument(const YAML::Node &document, QByteArray &text, QString *why)
{
    YAML::Node copy = YAML::Clone(document);
    flowEmptyCollections(copy);
    YAML::Emitter out;
    out << copy;
    if (!out.good()) {
        *why = QString::fromStdString(out.GetLastError());
        qCWarning(lcCredentialStore) << "Could not write the credentials:" << *why;
        return false;
    }
    text = QByteArray(out.c_str(), qsizetype(out.size()));
    return true;
}

QString syncError(QSaveFile &file)
{
#if defined(Q_OS_LINUX)
    if (::fdatasync(file.handle()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
#elif defined(Q_OS_UNIX)
    if (::fsync(file.handle()) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
#else
    Q_UNUSED(file);
#endif
    return QString();
}

// Written beside and renamed over only once every byte is on the disk, so a
// crash or a full disk leaves the previous file whole. Returns why not.
QString writeWhole(const QString &path, const QByteArray &text, QIODevice::OpenMode mode)
{
    // Passwords: a new file is for its owner only; an existing one keeps
    // whatever mode it has (QSaveFile carries it over).
    const bool isNew = !QFileInfo::exists(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | mode))
        return file.errorString();
    if (isNew && !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
        file.cancelWriting();
        return QCoreApplication::translate("CredentialStore", "it cannot be made private to its owner");
    }
    // QSaveFile keeps a small write in its buffer and, when writing that out
    // in commit() fails, renames the short file over the old one all the same:
    // flush and sync here, where a failure is seen.
    QString why;
    if (file.write(text) != text.size() || !file.flush())
        why = file.errorString();
    else
        why = syncError(file);
    if (!why.isEmpty()) {
        file.cancelWriting();
        return why;
    }
    if (!file.commit())
        return file.errorString();
    return QString();
}

// Keeps a copy of a file we could not read or parse beside it, as
// NAME.damaged or, when that is taken, NAME.damaged.1, NAME.damaged.2, ...
// Returns why it could not.
QString keepDamagedFile(const QString &path, const FileContent &present)
{
    for (int n = 0; n < 10000; ++n) {
        QString backup = path + QStringLiteral(".damaged");
        if (n > 0)
            backup += QLatin1Char('.') + QString::number(n);
        const QFileInfo info(backup);
        if (info.exists() || info.isSymLink())
            continue;
        if (present.wasRead) {
            const QString why = writeWhole(backup, present.bytes, {});
            if (!why.isEmpty())
                return why;
        } else if (!QFile::rename(path, backup)) {
            // A regular file we cannot even read may still be moved aside; if
            // that fails too, nothing may replace it.
            return QCoreApplication::translate("CredentialStore", "it can neither be read nor moved aside");
        }
        qCWarning(lcCredentialStore) << "Kept the unreadable credentials file as" << backup;
        return QString();
    }
    return QCoreApplication::translate("CredentialStore", "every name for a copy of it is taken");
}

// The document a load gives for the file found at the path.
YAML::Node documentFrom(const FileContent &content)
{
    switch (content.state) {
    case FileState::Map:
        return content.root;
    case FileState::Damaged:
    case FileState::Refused:
        // Restoring nothing is better than restoring an older login from the
        // legacy file over the user's current ones.
        qCWarning(lcCredentialStore) << "Cannot read the credentials file" << credentialsFilePath() << "-"
                                     << content.problem;
        return YAML::Node();
    case FileState::Missing:
    case FileState::NotMap:
        break;
    }
    return migrateLegacyCredentials();
}

// Writes the document over the file that `present` describes, unless there
// is nothing to write.
StoreResult writeDocument(const YAML::Node &document, const FileContent &present)
{
    if (!isMap(document) || !document["credentials"].IsDefined())
        return {};
    const QString path = credentialsFilePath();
    if (present.state == FileState::Refused) {
        qCWarning(lcCredentialStore) << "Not saving the credentials over" << path << "-" << present.problem;
        return {present.problem};
    }
    QByteArray text;
    QString why;
    if (!emitDocument(document, text, &why))
        return {why};
    if (present.state == FileState::Damaged) {
        // The file the user has now, damaged or not, is never replaced without a copy.
        why = keepDamagedFile(path, present);
        if (!why.isEmpty()) {
            qCWarning(lcCredentialStore) << "Not saving the credentials: the present file" << path
                                         << "cannot be read and cannot be kept aside -" << why;
            return {QCoreApplication::translate("CredentialStore", "the present file cannot be read and cannot be kept aside (%1)").arg(why)};
        }
    }
    why = writeWhole(path, text, QIODevice::Text);
    if (!why.isEmpty()) {
        qCWarning(lcCredentialStore) << "Cannot write the credentials file" << path << "-" << why;
        return {why};
    }
    return {};
}

// QLockFile's own wait sleeps ever longer between tries (100 ms, 200 ms, ...),
// so a change that ends in a few milliseconds would still cost a waiter 100.
bool takeLock(QLockFile &lock)
{
    const QDeadlineTimer deadline(kLockWaitMs);
    while (!lock.tryLock(0)) {
        if (lock.error() != QLockFile::LockFailedError || deadline.hasExpired())
            return false;
        QThread::msleep(QRandomGenerator::global()->bounded(2, 12));
    }
    return true;
}

// Runs `work` on the file as it is now, holding the lock that every program
// changing the file takes.
StoreResult underLock(const std::function<StoreResult(const FileContent &present)> &work)
{
    const QString path = credentialsFilePath();
    const QString lockPath = path + QStringLiteral(".lock");
    const QFileInfo lockInfo(lockPath);
    // QLockFile reads a lock it finds: a FIFO there would block it for ever.
    if (lockInfo.isSymLink() || (lockInfo.exists() && !lockInfo.isFile())) {
        qCWarning(lcCredentialStore) << "Not changing the credentials:" << lockPath << "is not a regular file";
        return {QCoreApplication::translate("CredentialStore", "its lock file is not a regular file")};
    }
    QLockFile lock(lockPath);
    lock.setStaleLockTime(kStaleLockMs);
    // Without the folder there is nothing to change and no place for a lock.
    if (QFileInfo(lockInfo.absolutePath()).isDir() && !takeLock(lock)) {
        if (lock.error() == QLockFile::LockFailedError) {
            qCWarning(lcCredentialStore) << "Not changing the credentials: another program keeps"
                                         << lockPath << "locked";
            return {QCoreApplication::translate("CredentialStore", "another program keeps it locked")};
        }
        // Not even the small lock file could be written (a full disk, a
        // read-only folder): the write fails the same way and says why.
        qCWarning(lcCredentialStore) << "Cannot create the lock file" << lockPath;
    }
    return work(readYamlFile(path));
}

} // namespace

StoreResult cvstore::changeCredentials(const std::function<Edit(YAML::Node &document, QString *why)> &edit)
{
    return underLock([&edit](const FileContent &present) -> StoreResult {
        // What it holds is unknown, so no change to it can be made.
        if (present.state == FileState::Refused) {
            qCWarning(lcCredentialStore) << "Not changing the credentials file" << credentialsFilePath() << "-"
                                         << present.problem;
            return {present.problem};
        }
        YAML::Node document = documentFrom(present);
        QString why;
        switch (edit(document, &why)) {
        case Edit::Keep:
            return {};
        case Edit::Refuse:
            return {why};
        case Edit::Save:
            break;
        }
        return writeDocument(document, present);
    });
}

YAML::Node loadCredentials()
{
    try {
        return documentFrom(readYamlFile(credentialsFilePath()));
    } catch (const std::exception &e) {
        qCWarning(lcCredentialStore) << "Cannot load the credentials:" << e.what();
        return YAML::Node();
    }
}

StoreResult saveCredentials(const YAML::Node &document)
{
    try {
        return underLock([&document](const FileContent &present) { return writeDocument(document, present); });
    } catch (const std::exception &e) {
        qCWarning(lcCredentialStore) << "Cannot save the credentials:" << e.what();
        return {QString::fromUtf8(e.what())};
    }
}

QList<StoredWorkspace> readStoredWorkspaces()
{
    QList<StoredWorkspace> result;
    try {
        const YAML::Node document = loadCredentials();
        if (!isMap(document))
            return result;
        const YAML::Node credentials = document["credentials"];
        if (!isMap(credentials)) {
            if (credentials.IsDefined() && !credentials.IsNull()
                && !(credentials.IsSequence() && credentials.size() == 0))
                qCWarning(lcCredentialStore) << "The stored credentials are not a map; restoring none";
            return result;
        }

        // Walked once: a lookup by name for every entry would cost the square
        // of their number. The first of two entries with one name is the one
        // that every change acts on.
        QSet<QString> seen;
        int position = 0;
        for (auto it = credentials.begin(); it != credentials.end(); ++it) {
            ++position;
            QString name;
            if (!YAML::convert<QString>::decode(it->first, name)) {
                qCWarning(lcCredentialStore) << "Skipping stored workspace number" << position
                                             << "whose name is not text";
                continue;
            }
            if (name.isEmpty()) {
                qCWarning(lcCredentialStore) << "Skipping stored workspace number" << position
                                             << "which has no name";
                continue;
            }
            if (seen.contains(name)) {
                qCWarning(lcCredentialStore) << "Skipping a second stored workspace named" << name;
                continue;
            }
            seen.insert(name);
            try {
                const YAML::Node entry = it->second;
                if (!isMap(entry)) {
                    if (entry.IsDefined() && !entry.IsNull())
                        qCWarning(lcCredentialStore) << "Skipping stored workspace" << name
                                                     << "which is not a map";
                    continue;
                }
                const YAML::Node identity = entry["identity"];
                const YAML::Node password = entry["password"];
                if (!identity.IsDefined() || !password.IsDefined())
                    continue;   // not a stored login; kept in the file as it is

                StoredWorkspace workspace;
                workspace.name = name;
                QString encodedPassword;
                if (!YAML::convert<QString>::decode(identity, workspace.identity)
                    || !YAML::convert<QString>::decode(password, encodedPassword)
                    || !YAML::convert<QList<QString>>::decode(entry["robots"], workspace.robots)) {
                    qCWarning(lcCredentialStore) << "Skipping stored workspace" << name
                                                 << "whose identity, password or robots have an unexpected form";
                    continue;
                }
                workspace.password = QString::fromUtf8(QByteArray::fromBase64(encodedPassword.toUtf8()));
                result.append(workspace);
            } catch (const std::exception &e) {
                qCWarning(lcCredentialStore) << "Skipping stored workspace" << name << "-" << e.what();
            }
        }
    } catch (const std::exception &e) {
        qCWarning(lcCredentialStore) << "Cannot read the stored workspaces:" << e.what();
    }
    return result;
}

StoreResult storeConnectedRobots(const QString &workspaceName, const QList<QString> &robotIds)
{
    // An entry without a name is never restored, so it could never be removed either.
    if (workspaceName.isEmpty())
        return {};
    try {
        return changeCredentials([&](YAML::Node &document, QString *why) {
            YAML::Node credentials = document["credentials"];
            if (!canHoldKeys(credentials)) {
                qCWarning(lcCredentialStore) << "Not storing the robots of" << workspaceName
                                             << "- the stored credentials are not a map";
                *why = QCoreApplication::translate("CredentialStore", "the stored credentials are not a map");
                return Edit::Refuse;
            }
            YAML::Node entry = credentials[workspaceName];
            if (!canHoldKeys(entry)) {
                qCWarning(lcCredentialStore) << "Not storing the robots of" << workspaceName
                                             << "- its stored entry is not a map";
                *why = QCoreApplication::translate("CredentialStore", "the stored entry of %1 is not a map").arg(workspaceName);
                return Edit::Refuse;
            }
            entry["robots"] = robotIds;
            return Edit::Save;
        });
    } catch (const std::exception &e) {
        qCWarning(lcCredentialStore) << "Cannot store the robots of" << workspaceName << "-" << e.what();
        return {QString::fromUtf8(e.what())};
    }
}

StoreResult removeStoredWorkspace(const QString &workspaceName)
{
    try {
        return changeCredentials([&](YAML::Node &document, QString *) {
            if (isMap(document)) {
                // Looked up read-only: a missing "credentials" must stay missing,
                // so that nothing gets written.
                const YAML::Node &root = document;
                YAML::Node credentials = root["credentials"];
                // Every entry of that name: the next start restores the first left.
                if (isMap(credentials)) {
                    while (credentials.remove(workspaceName)) {
                    }
                }
            }
            return Edit::Save;
        });
    } catch (const std::exception &e) {
        qCWarning(lcCredentialStore) << "Cannot remove the stored workspace" << workspaceName << "-"
                                     << e.what();
        return {QString::fromUtf8(e.what())};
    }
}

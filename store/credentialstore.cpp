// Reading and rewriting credentials.yaml. The file is shared with the sibling
// programs and holds every workspace the user has with its password, so a
// change never leaves it half-written and a file we cannot parse is never
// overwritten without keeping a copy.

#include "credentialstore.h"
#include "credentialstore_p.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <string>

namespace cvstore {

FileContent readYamlFile(const QString &path)
{
    FileContent content;
    if (!QFileInfo::exists(path))
        return content;

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        content.state = FileState::Damaged;
        content.problem = file.errorString();
        return content;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        content.state = FileState::Damaged;
        content.problem = file.errorString();
        return content;
    }

    try {
        content.root = YAML::Load(std::string(bytes.constData(), size_t(bytes.size())));
    } catch (const YAML::Exception &e) {
        content.state = FileState::Damaged;
        content.problem = QStringLiteral("line %1, column %2: %3")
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
    content.state = content.root.IsMap() ? FileState::Map : FileState::NotMap;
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

// yaml-cpp 0.7 writes an empty block collection on a line of its own below its
// key; the peers write "robots: []" and "vaults: {}" on the key's line.
void flowEmptyCollections(YAML::Node node)
{
    if (!node.IsSequence() && !node.IsMap())
        return;
    if (node.size() == 0) {
        if (node.Style() != YAML::EmitterStyle::Flow)
            node.SetStyle(YAML::EmitterStyle::Flow);
        return;
    }
    if (node.IsSequence()) {
        for (YAML::Node child : node)
            flowEmptyCollections(child);
    } else {
        for (auto it = node.begin(); it != node.end(); ++it) {
            flowEmptyCollections(it->first);
            flowEmptyCollections(it->second);
        }
    }
}

bool emitDocument(const YAML::Node &document, QByteArray &text)
{
    YAML::Node copy = YAML::Clone(document);
    flowEmptyCollections(copy);
    YAML::Emitter out;
    out << copy;
    if (!out.good()) {
        qCWarning(lcCredentialStore) << "Could not write the credentials:"
                                     << QString::fromStdString(out.GetLastError());
        return false;
    }
    text = QByteArray(out.c_str(), qsizetype(out.size()));
    return true;
}

// Keeps a copy of a file we could not read or parse beside it, as
// NAME.damaged or, when that is taken, NAME.damaged.1, NAME.damaged.2, ...
bool keepDamagedFile(const QString &path)
{
    for (int n = 0; n < 10000; ++n) {
        QString backup = path + QStringLiteral(".damaged");
        if (n > 0)
            backup += QLatin1Char('.') + QString::number(n);
        const QFileInfo info(backup);
        if (info.exists() || info.isSymLink())
            continue;
        if (QFile::copy(path, backup)) {
            QFile::setPermissions(backup, QFile::ReadOwner | QFile::WriteOwner);
        } else if (!QFile::rename(path, backup)) {
            // A file we cannot even read may still be moved aside; if neither
            // works, nothing may replace it.
            return false;
        }
        qCWarning(lcCredentialStore) << "Kept the unreadable credentials file as" << backup;
        return true;
    }
    return false;
}

} // namespace

YAML::Node loadCredentials()
{
    try {
        FileContent content = readYamlFile(credentialsFilePath());
        switch (content.state) {
        case FileState::Map:
            return content.root;
        case FileState::Damaged:
            // Restoring nothing is better than restoring an older login from the
            // legacy file over the user's current ones.
            qCWarning(lcCredentialStore) << "Cannot read the credentials file" << credentialsFilePath()
                                         << "-" << content.problem;
            return YAML::Node();
        case FileState::Missing:
        case FileState::NotMap:
            break;
        }
        return migrateLegacyCredentials();
    } catch (const std::exception &e) {
        qCWarning(lcCredentialStore) << "Cannot load the credentials:" << e.what();
        return YAML::Node();
    }
}

void saveCredentials(const YAML::Node &document)
{
    try {
        if (!isMap(document) || !document["credentials"].IsDefined())
            return;
        QByteArray text;
        if (!emitDocument(document, text))
            return;

        const QString path = credentialsFilePath();
        if (readYamlFile(path).state == FileState::Damaged && !keepDamagedFile(path)) {
            qCWarning(lcCredentialStore) << "Not saving the credentials: the present file" << path
                                         << "cannot be read and cannot be kept aside";
            return;
        }

        // Written beside and renamed over, so a crash or a full disk leaves the
        // previous file whole.
        const bool isNew = !QFileInfo::exists(path);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
            qCWarning(lcCredentialStore) << "Cannot write the credentials file" << path << "-"
                                         << file.errorString();
            return;
        }
        // Passwords: a new file is for its owner only; an existing one keeps
        // whatever mode it has (QSaveFile carries it over).
        if (isNew && !file.setPermissions(QFile::ReadOwner | QFile::WriteOwner)) {
            qCWarning(lcCredentialStore) << "Cannot restrict the credentials file to its owner;"
                                         << "not saving" << path;
            file.cancelWriting();
            return;
        }
        if (file.write(text) != text.size() || !file.commit()) {
            qCWarning(lcCredentialStore) << "Cannot write the credentials file" << path << "-"
                                         << file.errorString();
        }
    } catch (const std::exception &e) {
        qCWarning(lcCredentialStore) << "Cannot save the credentials:" << e.what();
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

        QList<QString> names;
        int position = 0;
        for (auto it = credentials.begin(); it != credentials.end(); ++it, ++position) {
            QString name;
            if (!YAML::convert<QString>::decode(it->first, name)) {
                qCWarning(lcCredentialStore) << "Skipping stored workspace number" << position + 1
                                             << "whose name is not text";
                continue;
            }
            names.append(name);
        }

        for (const QString &name : std::as_const(names)) {
            try {
                const YAML::Node entry = credentials[name];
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

void storeConnectedRobots(const QString &workspaceName, const QList<QString> &robotIds)
{
    try {
        YAML::Node document = loadCredentials();
        YAML::Node credentials = document["credentials"];
        if (!canHoldKeys(credentials)) {
            qCWarning(lcCredentialStore) << "Not storing the robots of" << workspaceName
                                         << "- the stored credentials are not a map";
            return;
        }
        YAML::Node entry = credentials[workspaceName];
        if (!canHoldKeys(entry)) {
            qCWarning(lcCredentialStore) << "Not storing the robots of" << workspaceName
                                         << "- its stored entry is not a map";
            return;
        }
        entry["robots"] = robotIds;
        saveCredentials(document);
    } catch (const std::exception &e) {
        qCWarning(lcCredentialStore) << "Cannot store the robots of" << workspaceName << "-" << e.what();
    }
}

void removeStoredWorkspace(const QString &workspaceName)
{
    try {
        YAML::Node document = loadCredentials();
        if (isMap(document)) {
            // Looked up read-only: a missing "credentials" must stay missing,
            // so that nothing gets written.
            const YAML::Node &root = document;
            YAML::Node credentials = root["credentials"];
            if (isMap(credentials))
                credentials.remove(workspaceName);
        }
        saveCredentials(document);
    } catch (const std::exception &e) {
        qCWarning(lcCredentialStore) << "Cannot remove the stored workspace" << workspaceName << "-"
                                     << e.what();
    }
}

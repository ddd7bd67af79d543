#include "peerwrites.h"

#include "credentialstore.h"
#include "credentialstore_p.h"

#include <QDir>
#include <QFileInfo>

void rememberSignIn(const QString &workspaceName, const QString &identity, const QString &plainPassword)
{
    try {
        QDir().mkpath(QFileInfo(credentialsFilePath()).absolutePath());

        YAML::Node document = loadCredentials();
        YAML::Node credentials = document["credentials"];
        YAML::Node entry;
        if (cvstore::canHoldKeys(credentials))
            entry = credentials[workspaceName];
        if (!cvstore::canHoldKeys(credentials) || !cvstore::canHoldKeys(entry)) {
            qCWarning(lcCredentialStore) << "Not remembering the sign-in to" << workspaceName
                                         << "- the stored credentials have an unexpected form";
            return;
        }

        entry["identity"] = identity;
        entry["password"] = QString::fromLatin1(plainPassword.toUtf8().toBase64());
        entry["connected_at"] = utcTimestamp();
        const YAML::Node robots = entry["robots"];
        if (!robots.IsDefined() || robots.IsNull())
            entry["robots"] = QList<QString>();
        const YAML::Node vaults = entry["vaults"];
        if (!vaults.IsDefined() || vaults.IsNull())
            entry["vaults"] = QMap<QString, QString>();
        saveCredentials(document);
    } catch (const std::exception &e) {
        qCWarning(lcCredentialStore) << "Cannot remember the sign-in to" << workspaceName << "-" << e.what();
    }
}

void rememberConnectedRobot(const QString &workspaceName, const QString &robotId)
{
    try {
        YAML::Node document = loadCredentials();
        YAML::Node credentials = document["credentials"];
        if (!cvstore::canHoldKeys(credentials) || !credentials[workspaceName].IsMap())
            return;
        YAML::Node entry = credentials[workspaceName];
        QList<QString> robots;
        const YAML::Node stored = entry["robots"];
        if (stored.IsDefined() && !stored.IsNull() && !YAML::convert<QList<QString>>::decode(stored, robots)) {
            qCWarning(lcCredentialStore) << "Not remembering a robot of" << workspaceName
                                         << "- its stored robots have an unexpected form";
            return;
        }
        if (robots.contains(robotId))
            return;
        robots.append(robotId);
        entry["robots"] = robots;
        saveCredentials(document);
    } catch (const std::exception &e) {
        qCWarning(lcCredentialStore) << "Cannot remember a robot of" << workspaceName << "-" << e.what();
    }
}

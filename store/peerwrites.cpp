#include "store/peerwrites.h"

#include "store/credentialstore_p.h"

#include <QDir>
#include <QFileInfo>

using cvstore::Edit;

StoreResult rememberSignIn(const QString &workspaceName, const QString &identity, const QString &plainPassword)
{
    try {
        QDir().mkpath(QFileInfo(credentialsFilePath()).absolutePath());
        return cvstore::changeCredentials([&](YAML::Node &document, QString *why) {
            YAML::Node credentials = document["credentials"];
            YAML::Node entry;
            if (cvstore::canHoldKeys(credentials))
                entry = credentials[workspaceName];
            if (!cvstore::canHoldKeys(credentials) || !cvstore::canHoldKeys(entry)) {
                qCWarning(lcCredentialStore) << "Not remembering the sign-in to" << workspaceName
                                             << "- the stored credentials have an unexpected form";
                *why = QStringLiteral("the stored credentials have an unexpected form");
                return Edit::Refuse;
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
            return Edit::Save;
        });
    } catch (const std::exception &e) {
        qCWarning(lcCredentialStore) << "Cannot remember the sign-in to" << workspaceName << "-" << e.what();
        return {QString::fromUtf8(e.what())};
    }
}

StoreResult rememberConnectedRobot(const QString &workspaceName, const QString &robotId)
{
    try {
        return cvstore::changeCredentials([&](YAML::Node &document, QString *why) {
            YAML::Node credentials = document["credentials"];
            if (!cvstore::canHoldKeys(credentials) || !credentials[workspaceName].IsMap())
                return Edit::Keep;
            YAML::Node entry = credentials[workspaceName];
            QList<QString> robots;
            const YAML::Node stored = entry["robots"];
            if (stored.IsDefined() && !stored.IsNull() && !YAML::convert<QList<QString>>::decode(stored, robots)) {
                qCWarning(lcCredentialStore) << "Not remembering a robot of" << workspaceName
                                             << "- its stored robots have an unexpected form";
                *why = QStringLiteral("the stored robots have an unexpected form");
                return Edit::Refuse;
            }
            if (robots.contains(robotId))
                return Edit::Keep;
            robots.append(robotId);
            entry["robots"] = robots;
            return Edit::Save;
        });
    } catch (const std::exception &e) {
        qCWarning(lcCredentialStore) << "Cannot remember a robot of" << workspaceName << "-" << e.what();
        return {QString::fromUtf8(e.what())};
    }
}

// The document's conversions to Qt types, the timestamp and the migration of
// the legacy single-workspace JSON file.

#include "store/credentialstore.h"
#include "store/credentialstore_p.h"
#include "settings/datafolder.h"
#include "store/storedfile.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

Q_LOGGING_CATEGORY(lcCredentialStore, "carrowvane.store")

namespace YAML {

Node convert<QString>::encode(const QString &rhs)
{
    return Node(rhs.toStdString());
}

bool convert<QString>::decode(const Node &node, QString &rhs)
{
    if (!node.IsDefined() || !node.IsScalar())
        return false;
    rhs = QString::fromStdString(node.Scalar());
    return true;
}

Node convert<QList<QString>>::encode(const QList<QString> &rhs)
{
    Node node(NodeType::Sequence);
    for (const QString &item : rhs)
        node.push_back(item);
    return node;
}

bool convert<QList<QString>>::decode(const Node &node, QList<QString> &rhs)
{
    if (!node.IsDefined() || !node.IsSequence())
        return false;
    rhs.clear();
    for (const Node &item : node)
        rhs.append(item.as<QString>());   // a non-scalar element throws, as any text read does
    return true;
}

Node convert<QMap<QString, QString>>::encode(const QMap<QString, QString> &rhs)
{
    Node node(NodeType::Map);
    for (auto it = rhs.cbegin(); it != rhs.cend(); ++it)
        node.force_insert(it.key(), it.value());
    return node;
}

} // namespace YAML

QString formatUtcTimestamp(const QDateTime &moment)
{
    // Built by hand so neither locale nor calendar settings can change the digits.
    const QDateTime utc = moment.toUTC();
    const QDate d = utc.date();
    const QTime t = utc.time();
    return QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03dZ", d.year(), d.month(), d.day(),
                             t.hour(), t.minute(), t.second(), t.msec());
}

QString utcTimestamp()
{
    return formatUtcTimestamp(QDateTime::currentDateTimeUtc());
}

QString credentialsFilePath()
{
    return datapaths::inDataFolder(QStringLiteral("credentials.yaml"));
}

QString legacyCredentialsFilePath()
{
    return datapaths::inDataFolder(QStringLiteral("credentials.json"));
}

YAML::Node migrateLegacyCredentials()
{
    const QString path = legacyCredentialsFilePath();
    const cvstore::StoredBytes legacyFile = cvstore::readStoredFile(path, cvstore::kMaxStoredFileBytes);
    if (legacyFile.status == cvstore::ReadStatus::Missing)
        return YAML::Node();
    if (legacyFile.status != cvstore::ReadStatus::Read) {
        qCWarning(lcCredentialStore) << "Not reading the legacy credentials file" << path << "-" << legacyFile.problem;
        return YAML::Node();
    }

    // Bytes that are not UTF-8 read as replacement characters, not as a parse error.
    const QJsonDocument parsed = QJsonDocument::fromJson(QString::fromUtf8(legacyFile.bytes).toUtf8());
    const QJsonObject legacy = parsed.object();
    const QJsonValue workspaceValue = legacy.value(QLatin1String("workspace"));
    // Only a stored login can be migrated: an object naming its workspace.
    // Anything else would become a nameless workspace that nobody can remove.
    if (!parsed.isObject() || !workspaceValue.isString() || workspaceValue.toString().isEmpty()) {
        qCWarning(lcCredentialStore) << "Not migrating the legacy credentials file" << path
                                     << "- it names no workspace";
        return YAML::Node();
    }
    const QString connectedAt = utcTimestamp();
    const QString workspace = workspaceValue.toString();

    try {
        YAML::Emitter out;
        out << YAML::BeginMap << YAML::Key << "credentials" << YAML::Value << YAML::BeginMap
            << YAML::Key << workspace.toStdString() << YAML::Value << YAML::BeginMap
            << YAML::Key << "identity" << YAML::Value
            << legacy.value(QLatin1String("identity")).toString().toStdString()
            << YAML::Key << "password" << YAML::Value
            << legacy.value(QLatin1String("password")).toString().toStdString()
            << YAML::Key << "connected_at" << YAML::Value << connectedAt.toStdString()
            << YAML::Key << "robots" << YAML::Value << YAML::BeginSeq
            << legacy.value(QLatin1String("robot")).toString().toStdString() << YAML::EndSeq
            << YAML::Key << "vaults" << YAML::Value << YAML::BeginMap << YAML::EndMap
            << YAML::EndMap << YAML::EndMap << YAML::EndMap;
        if (!out.good()) {
            qCWarning(lcCredentialStore) << "Could not migrate the legacy credentials:"
                                         << QString::fromStdString(out.GetLastError());
            return YAML::Node();
        }

        YAML::Node document = YAML::Load(out.c_str());
        // A map of our own instead of the parsed flow-style {} so that the vaults
        // are written one per line.
        document["credentials"][workspace]["vaults"] = QMap<QString, QString>();
        const QJsonObject vaults = legacy.value(QLatin1String("vaults")).toObject();
        const QStringList vaultIds = vaults.keys();
        for (const QString &vaultId : vaultIds)
            document["credentials"][workspace]["vaults"][vaultId] = vaults.value(vaultId).toString();
        return document;
    } catch (const std::exception &e) {
        qCWarning(lcCredentialStore) << "Could not migrate the legacy credentials:" << e.what();
        return YAML::Node();
    }
}

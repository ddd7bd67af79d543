#pragma once
// The credentials file (credentials.yaml) shared with the sibling programs,
// its legacy predecessor (credentials.json) and the operations on them.

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <yaml-cpp/yaml.h>

// What became of a change to credentials.yaml: done (or nothing to do), or
// why the file was left exactly as it was.
struct StoreResult {
    QString error;   // e.g. "No space left on device"; empty when done
    bool ok() const { return error.isEmpty(); }
};

struct StoredWorkspace {
    QString name;
    QString identity;
    QString password;   // plain text, decoded from the file's Base64
    QList<QString> robots;
};

namespace YAML {
template <> struct convert<QString> {
    static Node encode(const QString &rhs);
    static bool decode(const Node &node, QString &rhs);
};
template <> struct convert<QList<QString>> {
    static Node encode(const QList<QString> &rhs);
    static bool decode(const Node &node, QList<QString> &rhs);
};
template <> struct convert<QMap<QString, QString>> {
    static Node encode(const QMap<QString, QString> &rhs);
};
} // namespace YAML

// Now in UTC as 2025-01-05T07:03:09.004Z.
QString utcTimestamp();
// The same text for a given moment (whole milliseconds, converted to UTC).
QString formatUtcTimestamp(const QDateTime &moment);

QString credentialsFilePath();
QString legacyCredentialsFilePath();

// Document built in memory from credentials.json, or a null node.
YAML::Node migrateLegacyCredentials();

YAML::Node loadCredentials();
StoreResult saveCredentials(const YAML::Node &document);
QList<StoredWorkspace> readStoredWorkspaces();
StoreResult storeConnectedRobots(const QString &workspaceName, const QList<QString> &robotIds);
StoreResult removeStoredWorkspace(const QString &workspaceName);

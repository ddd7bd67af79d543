#pragma once
// Pieces shared by the store's own sources; not part of its interface.

#include <QLoggingCategory>
#include <QString>
#include <yaml-cpp/yaml.h>

Q_DECLARE_LOGGING_CATEGORY(lcCredentialStore)

namespace cvstore {

enum class FileState {
    Missing,   // no file at the path
    Map,       // parsed, root is a map
    NotMap,    // parsed, root is empty, a scalar or a sequence
    Damaged,   // exists but cannot be read or is not well-formed YAML
};

struct FileContent {
    FileState state = FileState::Missing;
    YAML::Node root;
    QString problem;   // why a damaged file was refused; never holds file content
};

FileContent readYamlFile(const QString &path);

// Absent, null, a map or an empty sequence: a node that workspace entries
// (or an entry's keys) can be placed under without dropping anything held there.
bool canHoldKeys(const YAML::Node &node);

inline bool isMap(const YAML::Node &node) { return node.IsDefined() && node.IsMap(); }

} // namespace cvstore

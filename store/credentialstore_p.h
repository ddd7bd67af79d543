#pragma once
// Pieces shared by the store's own sources; not part of its interface.

#include "store/credentialstore.h"

#include <QLoggingCategory>
#include <QString>
#include <yaml-cpp/yaml.h>

#include <functional>

Q_DECLARE_LOGGING_CATEGORY(lcCredentialStore)

namespace cvstore {

// The largest stored file the store reads. Real files hold a few KiB (some
// hundred bytes a workspace); yaml-cpp needs up to 500 bytes of memory and a
// few microseconds for every byte of a hostile one.
constexpr qint64 kMaxStoredFileBytes = 256 * 1024;

enum class FileState {
    Missing,   // no file at the path
    Map,       // parsed, root is a map
    NotMap,    // parsed, root is empty, a scalar or a sequence
    Damaged,   // a regular file that cannot be read or is not well-formed YAML
    Refused,   // not a regular file, or too large: never read, moved or replaced
};

struct FileContent {
    FileState state = FileState::Missing;
    YAML::Node root;
    QByteArray bytes;   // what was read, when it was
    bool wasRead = false;
    QString problem;    // why the file was refused; never holds file content
};

FileContent readYamlFile(const QString &path);

// Absent, null, a map or an empty sequence: a node that workspace entries
// (or an entry's keys) can be placed under without dropping anything held there.
bool canHoldKeys(const YAML::Node &node);

inline bool isMap(const YAML::Node &node) { return node.IsDefined() && node.IsMap(); }

// What an edit made of the document it was given.
enum class Edit {
    Save,     // write it
    Keep,     // nothing to write
    Refuse,   // must not be written; the edit said why
};

// One read-change-write of credentials.yaml under the lock that every program
// writing the file takes, so that two changes at once cannot undo each other.
// The edit gets the document as loadCredentials would give it at that moment.
StoreResult changeCredentials(const std::function<Edit(YAML::Node &document, QString *why)> &edit);

} // namespace cvstore

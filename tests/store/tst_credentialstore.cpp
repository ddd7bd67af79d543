// Loading, saving and changing credentials.yaml, including the files that the
// store must survive: damaged, oddly shaped, unwritable.

#include "store/credentialstore.h"
#include "store/peerwrites.h"
#include "fulldisk.h"
#include "storetest.h"

#include <QFileInfo>
#include <QLockFile>
#include <QProcess>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <memory>
#include <vector>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace storetest;

namespace {

// Exercises the credential store's functions (readStoredWorkspaces, storeConnectedRobots,
// rememberSignIn, rememberConnectedRobot, removeStoredWorkspace, saveCredentials, loadCredentials)
// against a credentials.yaml and a legacy credentials.json. Each test writes one or both files
// with the storetest helpers, calls the store, then reads the bytes or the parsed YAML back to
// check what was restored, what was written and what was left untouched. The helpers in the
// anonymous namespace collect names, parse the written file, list damaged-file backups, describe
// and build hostile paths, and build an alias-heavy YAML document. Warnings a call must emit are
// declared with QTest::ignoreMessage before that call, because Qt Test fails a test on a declared
// message that never arrives.
const QString acme = QStringLiteral("acme.carrowvane.cloud");
const QString beta = QStringLiteral("beta.carrowvane.cloud");

// Keeps the order the store returned, so a comparison against a QStringList also checks that
// order.
QStringList names(const QList<StoredWorkspace> &workspaces)
{
    QStringList result;
    for (const StoredWorkspace &w : workspaces)
        result << w.name;
    return result;
}

// Parses the file's current bytes, for checks on structure rather than on exact text.
YAML::Node parsedYaml()
{
    return YAML::Load(readYaml().toStdString());
}

// Lists the files and directories named credentials.yaml.damaged* in the credentials folder,
// sorted by name, so a test can check which backups exist and how they are numbered.
QStringList backups()
{
    return QDir(QFileInfo(credentialsFilePath()).absolutePath())
        .entryList({QStringLiteral("credentials.yaml.damaged*")}, QDir::Files | QDir::Dirs, QDir::Name);
}

// ignoreMessage and failOnWarning accept a regular expression, so each expected warning is matched
// by a pattern rather than its full text.
QRegularExpression warning(const char *pattern)
{
    return QRegularExpression(QString::fromLatin1(pattern));
}

// What lies at a path, without following a symlink or opening anything.
QString fileKind(const QString &path)
{
    struct stat st {};
    const QByteArray native = QFile::encodeName(path);
    // lstat describes the link itself rather than its target, so a symlink to /dev/zero or a
    // dangling link is reported without touching what it points at.
    if (::lstat(native.constData(), &st) != 0)
        return QStringLiteral("missing");
    if (S_ISLNK(st.st_mode)) {
        // readlink does not terminate the string, so the buffer starts zeroed and readlink gets
        // one byte less than its size; a failed readlink (length -1) gives an empty target.
        char target[4096] = {};
        const ssize_t length = ::readlink(native.constData(), target, sizeof target - 1);
        return QStringLiteral("symlink to ") + QString::fromLocal8Bit(target, length < 0 ? 0 : int(length));
    }
    if (S_ISFIFO(st.st_mode))
        return QStringLiteral("fifo");
    if (S_ISDIR(st.st_mode))
        return QStringLiteral("directory");
    // Only the size is reported, so comparing before and after catches truncation or growth but
    // not a rewrite of the same size.
    if (S_ISREG(st.st_mode))
        return QStringLiteral("file of %1 bytes").arg(st.st_size);
    return QStringLiteral("other");
}

// Nine levels of ten aliases each stand for 10^9 nodes in a few hundred bytes.
QByteArray aliasBomb(const QByteArray &key)
{
    // Level l0 is an anchored list of ten scalars, and each later level lists ten aliases of the
    // level before it, so l1 stands for 100 scalars, l2 for 1000, and so on; every level is nested
    // two spaces under the given root key.
    QByteArray text = key + ":\n  l0: &a0 [lol, lol, lol, lol, lol, lol, lol, lol, lol, lol]\n";
    for (int level = 1; level < 10; ++level) {
        // Each level refers to the anchor defined just above it, so the levels must be emitted in
        // increasing order.
        QByteArray alias = "*a" + QByteArray::number(level - 1);
        QByteArrayList aliases;
        for (int i = 0; i < 10; ++i)
            aliases << alias;
        text += "  l" + QByteArray::number(level) + ": &a" + QByteArray::number(level) + " [" + aliases.join(", ")
            + "]\n";
    }
    return text;
}

// Creates at path the kind named by the test row. It returns false for an unknown kind or a failed
// creation, and the caller turns that into a test failure.
bool makeHostile(const QString &kind, const QString &path, const QByteArray &oversized)
{
    if (kind == QLatin1String("fifo"))
        return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
    if (kind == QLatin1String("symlink to /dev/zero")) {
        // An empty device path makes the row fail instead of creating a link with no target.
        const QString zero = cvtest::zeroDevice();
        return !zero.isEmpty() && QFile::link(zero, path);
    }
    if (kind == QLatin1String("directory"))
        return QDir().mkpath(path);
    if (kind == QLatin1String("oversized"))
        return cvtest::writeFile(path, oversized);
    if (kind == QLatin1String("dangling symlink"))
        return QFile::link(QDir::homePath() + QStringLiteral("/nowhere"), path);
    return false;
}

} // namespace

// Qt Test runs the private slots in declaration order, feeding each test from the _data slot of
// the same name and calling init before every test function and every data row.
class TestCredentialStore : public QObject
{
    Q_OBJECT

private slots:
    // Every test and every row starts from the state resetAppData sets, not from what the previous
    // one left behind.
    void init() { resetAppData(); }

    void paths();
    void noFilesAtAll();
    void legacyOnly();
    void legacyMigrationMadePermanentByStore();
    void emptyFileBesideLegacy();
    void rootNotAMap_data();
    void rootNotAMap();
    void readsInFileOrder();
    void unpaddedBase64();
    void removeUnknownKeepsContent();
    void removeLastWritesEmptyMap();
    void storeEmptyListKeepsOtherKeys();
    void storeKeepsStylesAndOtherRootKeys();
    void entryWithoutIdentityIsKept();
    void namesAreCaseSensitive();
    void saveNeedsDefinedCredentials();

    void damagedFile_data();
    void damagedFile();
    void damagedBackupNamesAreUnique();
    void hostileFiles_data();
    void hostileFiles();
    void unreadableByMode();
    void wrongNodeKinds_data();
    void wrongNodeKinds();
    void storeOnForeignShapes_data();
    void storeOnForeignShapes();
    void newFileIsOwnerOnly();
    void rewriteKeepsMode_data();
    void rewriteKeepsMode();
    void missingFolderIsNotCreated();
    void failedWriteKeepsPreviousFile();

    void fullDisk_data();
    void fullDisk();
    void aliasesInOtherKeysAreKept();
    void aliasesMultiplyingWorkspacesAreDamage();
    void concurrentWriters();
    void heldStaleAndOddLocks();
    void namelessAndTwiceNamedEntries();

    void rememberNewWorkspace();
    void rememberExistingWorkspace();
    void rememberCreatesFolder();
};

void TestCredentialStore::paths()
{
    // Both files sit in one folder below the home folder; later tests list or delete that folder
    // by taking the credentials path's directory.
    QCOMPARE(credentialsFilePath(), QDir::homePath() + "/AppData/Local/Carrowvane/credentials.yaml");
    QCOMPARE(legacyCredentialsFilePath(), QDir::homePath() + "/AppData/Local/Carrowvane/credentials.json");
}

void TestCredentialStore::noFilesAtAll()
{
    // With neither file present, reading gives nothing, loading gives a null node, and removing an
    // absent workspace creates no file.
    QVERIFY(readStoredWorkspaces().isEmpty());
    QVERIFY(loadCredentials().IsNull());
    removeStoredWorkspace(acme);
    QVERIFY(!yamlExists());

    // Storing robots creates the file; the expected bytes pin the block style and the absence of a
    // trailing newline.
    storeConnectedRobots(QStringLiteral("w"), {QStringLiteral("r1")});
    QCOMPARE(readYaml(), QByteArray("credentials:\n  w:\n    robots:\n      - r1"));
    // Only robots: not a stored login.
    QVERIFY(readStoredWorkspaces().isEmpty());
}

void TestCredentialStore::legacyOnly()
{
    const QByteArray legacy = fixture(QStringLiteral("legacy/minimal.json"));
    writeLegacy(legacy);

    // With no YAML file, reading falls back to the legacy JSON and does not create the YAML file.
    const QList<StoredWorkspace> restored = readStoredWorkspaces();
    QCOMPARE(restored.size(), 1);
    QCOMPARE(restored[0].name, QStringLiteral("W"));
    QCOMPARE(restored[0].identity, QStringLiteral("I"));
    // "P" is taken as Base64 like any stored password: it decodes to no bytes.
    QCOMPARE(restored[0].password, QString());
    // The restored robot list holds one empty string, not an empty list.
    QCOMPARE(restored[0].robots, QList<QString>{QString()});
    QVERIFY(!yamlExists());

    // Removing the only legacy workspace writes a YAML file with an empty credentials map and
    // leaves the legacy file byte for byte.
    removeStoredWorkspace(QStringLiteral("W"));
    QCOMPARE(readYaml(), QByteArray("credentials: {}"));
    QCOMPARE(cvtest::readFile(legacyCredentialsFilePath()), legacy);

    // From now on the legacy file is not consulted, whatever it holds.
    writeLegacy(fixture(QStringLiteral("legacy/full.json")));
    QVERIFY(readStoredWorkspaces().isEmpty());
}

void TestCredentialStore::legacyMigrationMadePermanentByStore()
{
    writeLegacy(fixture(QStringLiteral("legacy/full.json")));
    // Storing robots when only the legacy file exists migrates the legacy entry into YAML and
    // applies the change on top of it.
    storeConnectedRobots(acme, {QStringLiteral("robot-8"), QStringLiteral("robot-9")});

    // maskTimestamps swaps each timestamp for a placeholder and counts them, so the comparison
    // does not depend on when the test runs; exactly one is expected.
    int stamps = 0;
    // The expected text is the migrated fixture with its single robot-7 line replaced by the two
    // robots just stored.
    const QByteArray expected = QByteArray(fixture(QStringLiteral("migrated-full.yaml")))
                                    .replace("      - robot-7\n", "      - robot-8\n      - robot-9\n");
    QCOMPARE(maskTimestamps(readYaml(), &stamps), expected);
    QCOMPARE(stamps, 1);

    // The stored time is kept by later changes.
    const QString connectedAt = parsedYaml()["credentials"][acme]["connected_at"].as<QString>();
    // Storing an empty list keeps the entry, its password and its stored time, and leaves an empty
    // robots list.
    storeConnectedRobots(acme, {});
    QCOMPARE(parsedYaml()["credentials"][acme]["connected_at"].as<QString>(), connectedAt);

    const QList<StoredWorkspace> restored = readStoredWorkspaces();
    QCOMPARE(restored.size(), 1);
    QCOMPARE(restored[0].password, QStringLiteral("secret"));
    QVERIFY(restored[0].robots.isEmpty());
}

void TestCredentialStore::emptyFileBesideLegacy()
{
    writeLegacy(fixture(QStringLiteral("legacy/full.json")));
    // An empty YAML file is treated like an absent one: the legacy file is read, nothing counts as
    // damage, and the empty file is left unchanged.
    writeYaml(QByteArray());

    const QList<StoredWorkspace> restored = readStoredWorkspaces();
    QCOMPARE(names(restored), QStringList{acme});
    QCOMPARE(restored[0].robots, QList<QString>{QStringLiteral("robot-7")});
    QVERIFY(yamlExists());
    QCOMPARE(readYaml(), QByteArray());
    QVERIFY(backups().isEmpty());

    // Removing an absent name still writes the migrated legacy content, including keys such as
    // vaults, into the YAML file, and makes no backup.
    removeStoredWorkspace(QStringLiteral("other"));
    QCOMPARE(names(readStoredWorkspaces()), QStringList{acme});
    QVERIFY(parsedYaml()["credentials"][acme]["vaults"]["mail"].IsDefined());
    QVERIFY(backups().isEmpty());
}

void TestCredentialStore::rootNotAMap_data()
{
    // The root of each row is not a mapping; a file holding only a comment parses to a null root.
    QTest::addColumn<QByteArray>("content");
    QTest::newRow("scalar") << QByteArray("hello\n");
    QTest::newRow("sequence") << QByteArray("- credentials\n- w\n");
    QTest::newRow("comment only") << QByteArray("# nothing here\n");
}

void TestCredentialStore::rootNotAMap()
{
    QFETCH(QByteArray, content);
    writeYaml(content);

    // Such a root gives no workspaces, counts as no damage, and a removal leaves its bytes alone.
    QVERIFY(readStoredWorkspaces().isEmpty());
    removeStoredWorkspace(acme);
    QCOMPARE(readYaml(), content);

    // As with an empty file, the legacy file is then consulted, and reading still does not rewrite
    // the YAML file.
    writeLegacy(fixture(QStringLiteral("legacy/full.json")));
    QCOMPARE(names(readStoredWorkspaces()), QStringList{acme});
    QCOMPARE(readYaml(), content);

    // A store replaces the root with a map holding the migrated legacy entry plus beta. beta has
    // only robots, so it is not restored as a login, and no backup is made.
    storeConnectedRobots(beta, {QStringLiteral("b1")});
    const YAML::Node written = parsedYaml();
    QVERIFY(written.IsMap());
    QCOMPARE(names(readStoredWorkspaces()), QStringList{acme});
    QCOMPARE(written["credentials"][beta]["robots"].as<QList<QString>>(), QList<QString>{"b1"});
    QVERIFY(backups().isEmpty());
}

void TestCredentialStore::readsInFileOrder()
{
    // Workspaces come back in the file's mapping order, not sorted, and an empty robots list
    // restores as empty.
    writeYaml(fixture(QStringLiteral("two-workspaces.yaml")));
    const QList<StoredWorkspace> restored = readStoredWorkspaces();
    QCOMPARE(names(restored), (QStringList{acme, beta}));
    QCOMPARE(restored[0].identity, QStringLiteral("ann@example.com"));
    QCOMPARE(restored[0].password, QStringLiteral("secret"));
    QCOMPARE(restored[0].robots, (QList<QString>{"robot-1", "robot-2"}));
    QCOMPARE(restored[1].identity, QStringLiteral("bob@example.com"));
    QVERIFY(restored[1].robots.isEmpty());
}

void TestCredentialStore::unpaddedBase64()
{
    // Passwords are stored as Base64. Padded and unpadded forms give the same text, UTF-8 bytes
    // give non-ASCII characters, and an empty string gives an empty password.
    writeYaml("credentials:\n"
              "  padded: {identity: a, password: aHVudGVyMg==, robots: []}\n"
              "  unpadded: {identity: a, password: aHVudGVyMg, robots: []}\n"
              "  utf8: {identity: a, password: cMLxe8B9a3CyEM==, robots: []}\n"
              "  empty: {identity: a, password: \"\", robots: []}\n");
    const QList<StoredWorkspace> restored = readStoredWorkspaces();
    QCOMPARE(restored.size(), 4);
    QCOMPARE(restored[0].password, QStringLiteral("hunter2"));
    QCOMPARE(restored[1].password, QStringLiteral("hunter2"));
    QCOMPARE(restored[2].password, QStringLiteral("p\u00e4ssw\u00f6rd"));
    QCOMPARE(restored[3].password, QString());
}

void TestCredentialStore::removeUnknownKeepsContent()
{
    const QByteArray content = fixture(QStringLiteral("two-workspaces.yaml"));
    writeYaml(content);
    // Removing an absent name leaves the file byte for byte.
    removeStoredWorkspace(QStringLiteral("gamma.carrowvane.cloud"));
    QCOMPARE(readYaml(), content);

    // The expected bytes are everything before the line break that opens beta's entry. Removing
    // the last entry therefore cuts exactly its text, and the rest keeps its formatting.
    removeStoredWorkspace(beta);
    QCOMPARE(names(readStoredWorkspaces()), QStringList{acme});
    QCOMPARE(readYaml(), content.left(content.indexOf("\n  beta.")));
}

void TestCredentialStore::removeLastWritesEmptyMap()
{
    // Removing the last entry leaves an empty flow map under credentials, and the other root key
    // keeps its flow style.
    writeYaml("settings: {a: 1}\ncredentials:\n  w:\n    robots: [r]\n");
    removeStoredWorkspace(QStringLiteral("w"));
    QCOMPARE(readYaml(), QByteArray("settings: {a: 1}\ncredentials: {}"));
}

void TestCredentialStore::storeEmptyListKeepsOtherKeys()
{
    writeYaml(fixture(QStringLiteral("two-workspaces.yaml")));
    // Only acme's robots change; the second fixture pins every other byte.
    storeConnectedRobots(acme, {});
    QCOMPARE(readYaml(), fixture(QStringLiteral("two-workspaces-acme-no-robots.yaml")));
}

void TestCredentialStore::storeKeepsStylesAndOtherRootKeys()
{
    writeYaml(fixture(QStringLiteral("mixed-styles.yaml")));
    // The expected fixture pins that existing flow and block styles and unrelated root keys
    // survive two stores, one of them for a new workspace.
    storeConnectedRobots(beta, {QStringLiteral("r-a"), QStringLiteral("r-b")});
    storeConnectedRobots(QStringLiteral("gamma.carrowvane.cloud"), {QStringLiteral("g-1")});
    QCOMPARE(readYaml(), fixture(QStringLiteral("mixed-styles-stored.yaml")));
}

void TestCredentialStore::entryWithoutIdentityIsKept()
{
    // W1 has no identity, so it is not restored as a login, yet a rewrite for W2 keeps all of W1's
    // keys and their flow style.
    writeYaml("credentials:\n"
              "  W1:\n    password: cA==\n    robots: [r1]\n    vaults: {v: s}\n"
              "  W2:\n    identity: i\n    password: cA==\n    robots: [r2]\n");
    QCOMPARE(names(readStoredWorkspaces()), QStringList{"W2"});

    storeConnectedRobots(QStringLiteral("W2"), {QStringLiteral("r3")});
    const YAML::Node written = parsedYaml();
    QCOMPARE(dump(written["credentials"]["W1"]), QByteArray("password: cA==\nrobots: [r1]\nvaults: {v: s}"));
    QCOMPARE(written["credentials"]["W2"]["robots"].as<QList<QString>>(), QList<QString>{"r3"});
}

void TestCredentialStore::namesAreCaseSensitive()
{
    writeYaml(fixture(QStringLiteral("two-workspaces.yaml")));
    // Names match exactly: the upper-cased name removes nothing, and a differently cased beta
    // becomes a third entry instead of changing beta.
    removeStoredWorkspace(acme.toUpper());
    QCOMPARE(names(readStoredWorkspaces()), (QStringList{acme, beta}));

    storeConnectedRobots(QStringLiteral("Beta.carrowvane.cloud"), {QStringLiteral("x")});
    const YAML::Node written = parsedYaml();
    QCOMPARE(written["credentials"].size(), size_t(3));
    QVERIFY(written["credentials"][beta]["robots"].as<QList<QString>>().isEmpty());
    QCOMPARE(written["credentials"]["Beta.carrowvane.cloud"]["robots"].as<QList<QString>>(),
             QList<QString>{"x"});
}

void TestCredentialStore::saveNeedsDefinedCredentials()
{
    // saveCredentials writes only a map holding a defined credentials key. A null node, a node
    // where credentials was only looked up, a map without the key, a scalar and a sequence all
    // leave no file behind.
    saveCredentials(YAML::Node());
    YAML::Node lookedUp;
    (void)lookedUp["credentials"];
    saveCredentials(lookedUp);
    saveCredentials(YAML::Load("other: 1"));
    saveCredentials(YAML::Load("hello"));
    saveCredentials(YAML::Load("[credentials]"));
    QVERIFY(!yamlExists());

    // A null value under the key still counts as defined and is written as given.
    saveCredentials(YAML::Load("credentials: ~"));
    QCOMPARE(readYaml(), QByteArray("credentials: ~"));
}

void TestCredentialStore::damagedFile_data()
{
    QTest::addColumn<QString>("name");
    // There is one row per fixture in the damaged folder; the QVERIFY fails the data function if
    // that folder has no files, so an empty set cannot pass.
    const QStringList files = QDir(fixturePath(QStringLiteral("damaged"))).entryList(QDir::Files, QDir::Name);
    QVERIFY(!files.isEmpty());
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << QStringLiteral("damaged/") + file;
}

void TestCredentialStore::damagedFile()
{
    QFETCH(QString, name);
    const QByteArray damaged = fixture(name);
    writeYaml(damaged);
    // A valid legacy file is present, so the test also shows that a damaged YAML file does not
    // fall back to it.
    writeLegacy(fixture(QStringLiteral("legacy/full.json")));

    // Nothing restored, and not the older legacy login either.
    QTest::ignoreMessage(QtWarningMsg, warning("Cannot read the credentials file"));
    QVERIFY(readStoredWorkspaces().isEmpty());

    // Nothing to write: the file stays as it is.
    QTest::ignoreMessage(QtWarningMsg, warning("Cannot read the credentials file"));
    removeStoredWorkspace(acme);
    QCOMPARE(readYaml(), damaged);
    QVERIFY(backups().isEmpty());

    // A change is saved, after the damaged file was kept beside it.
    QTest::ignoreMessage(QtWarningMsg, warning("Cannot read the credentials file"));
    // The backup warning must end with the quoted backup path.
    QTest::ignoreMessage(QtWarningMsg, warning("Kept the unreadable credentials file as .*credentials\\.yaml\\.damaged\"$"));
    storeConnectedRobots(beta, {QStringLiteral("b1")});
    // The first backup has no number, holds the damaged bytes, and is owner-only. The live file
    // then holds only the new change, with neither the damaged content nor the legacy entry.
    QCOMPARE(backups(), QStringList{"credentials.yaml.damaged"});
    const QString backup = credentialsFilePath() + ".damaged";
    QCOMPARE(cvtest::readFile(backup), damaged);
    QCOMPARE(fileMode(backup), 0600);
    QCOMPARE(readYaml(), QByteArray("credentials:\n  beta.carrowvane.cloud:\n    robots:\n      - b1"));
}

void TestCredentialStore::damagedBackupNamesAreUnique()
{
    const QByteArray first = fixture(QStringLiteral("damaged/unclosed-flow.yaml"));
    const QByteArray second = fixture(QStringLiteral("damaged/bad-indent.yaml"));
    const QByteArray third = fixture(QStringLiteral("damaged/tab-indent.yaml"));
    // Each pass writes a fresh damaged file and stores over it, so every store finds damage.
    // Existing backups are never overwritten, and later ones get .1 and .2 in turn.
    for (const QByteArray &damaged : {first, second, third}) {
        writeYaml(damaged);
        QTest::ignoreMessage(QtWarningMsg, warning("Cannot read the credentials file"));
        QTest::ignoreMessage(QtWarningMsg, warning("Kept the unreadable credentials file"));
        storeConnectedRobots(acme, {QStringLiteral("r")});
    }
    QCOMPARE(backups(), (QStringList{"credentials.yaml.damaged", "credentials.yaml.damaged.1",
                                     "credentials.yaml.damaged.2"}));
    QCOMPARE(cvtest::readFile(credentialsFilePath() + ".damaged"), first);
    QCOMPARE(cvtest::readFile(credentialsFilePath() + ".damaged.1"), second);
    QCOMPARE(cvtest::readFile(credentialsFilePath() + ".damaged.2"), third);
    // The live file holds the last store's result.
    QCOMPARE(parsedYaml()["credentials"][acme]["robots"].as<QList<QString>>(), QList<QString>{"r"});
}

void TestCredentialStore::hostileFiles_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("legacyFile");   // the legacy file instead of credentials.yaml
    // Each kind is tried both as credentials.yaml and as the legacy file, which makes ten rows.
    for (const char *kind : {"fifo", "symlink to /dev/zero", "directory", "oversized", "dangling symlink"}) {
        QTest::newRow(qPrintable(QStringLiteral("credentials.yaml: %1").arg(kind))) << QString::fromLatin1(kind) << false;
        QTest::newRow(qPrintable(QStringLiteral("credentials.json: %1").arg(kind))) << QString::fromLatin1(kind) << true;
    }
}

// What lies at the path is never read, moved, truncated or written through:
// a FIFO would block open() for ever, /dev/zero never ends, a huge file eats
// memory. It counts as damaged, and a change that would replace it fails.
void TestCredentialStore::hostileFiles()
{
    QFETCH(QString, kind);
    QFETCH(bool, legacyFile);
    const QString path = legacyFile ? legacyCredentialsFilePath() : credentialsFilePath();
    // The oversized content is a valid fixture padded with a megabyte of spaces or a YAML comment,
    // so only its size, not its syntax, can make the store refuse it.
    QByteArray oversized;
    if (legacyFile)
        oversized = fixture(QStringLiteral("legacy/full.json")) + QByteArray(1024 * 1024, ' ');
    else
        oversized = fixture(QStringLiteral("two-workspaces.yaml")) + "\n#" + QByteArray(1024 * 1024, 'x') + "\n";
    // For YAML rows a valid legacy file exists, so a refused YAML file must not fall back to it.
    if (!legacyFile)
        writeLegacy(fixture(QStringLiteral("legacy/full.json")));
    QVERIFY(makeHostile(kind, path, oversized));
    // The kind is recorded before any store call, so the end of the test can check that the path
    // was not replaced, followed or truncated.
    const QString before = fileKind(path);

    // Nothing restored, and for a refused credentials.yaml not the older
    // legacy login either.
    QVERIFY(readStoredWorkspaces().isEmpty());

    const StoreResult stored = storeConnectedRobots(beta, {QStringLiteral("b1")});
    const StoreResult remembered = rememberSignIn(beta, QStringLiteral("bob@example.com"), QStringLiteral("x"));
    const StoreResult removed = removeStoredWorkspace(acme);
    // A hostile legacy file is just ignored: every change succeeds and writes a new YAML file in
    // which beta is the only login.
    if (legacyFile) {
        QVERIFY2(stored.ok() && remembered.ok() && removed.ok(), qPrintable(stored.error));
        QCOMPARE(names(readStoredWorkspaces()), QStringList{beta});
    } else {
        // A hostile credentials.yaml makes each of the three changes fail with one of these
        // reasons, and no backup is made of it.
        const QRegularExpression reason(
            QStringLiteral("^(it is not a regular file|it is a link to nothing|it is larger than \\d+ KiB)$"));
        for (const StoreResult &result : {stored, remembered, removed})
            QVERIFY2(reason.match(result.error).hasMatch(), qPrintable(result.error));
        QVERIFY(backups().isEmpty());
    }
    QCOMPARE(fileKind(path), before);
    // The bytes are compared too, because fileKind reports only the size.
    if (kind == QLatin1String("oversized"))
        QCOMPARE(cvtest::readFile(path), oversized);
}

void TestCredentialStore::unreadableByMode()
{
    if (::geteuid() == 0)
        QSKIP("file modes do not stop root from reading");
    writeLegacy(fixture(QStringLiteral("legacy/full.json")));
    const QByteArray content = fixture(QStringLiteral("two-workspaces.yaml"));
    writeYaml(content);
    // With only the owner's write bit left, the file exists but cannot be read, and that counts as
    // damage.
    QVERIFY(QFile::setPermissions(credentialsFilePath(), QFile::WriteOwner));
    QTest::ignoreMessage(QtWarningMsg, warning("Cannot read the credentials file"));
    QVERIFY(readStoredWorkspaces().isEmpty());
    QTest::ignoreMessage(QtWarningMsg, warning("Cannot read the credentials file"));
    QTest::ignoreMessage(QtWarningMsg, warning("Kept the unreadable credentials file as .*damaged\"$"));
    storeConnectedRobots(beta, {QStringLiteral("b2")});
    // Moved aside whole, since it could not be copied.
    QVERIFY(QFile::setPermissions(credentialsFilePath() + ".damaged", QFile::ReadOwner | QFile::WriteOwner));
    // Read permission had to be given back for this comparison; the backup holds the original
    // bytes.
    QCOMPARE(cvtest::readFile(credentialsFilePath() + ".damaged"), content);
    // The moved content is not restored; the new file holds only beta's robots.
    QCOMPARE(names(readStoredWorkspaces()), QStringList{});
    QCOMPARE(parsedYaml()["credentials"][beta]["robots"].as<QList<QString>>(), QList<QString>{"b2"});
}

void TestCredentialStore::wrongNodeKinds_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QStringList>("restored");
    QTest::addColumn<bool>("storable");   // whether robots of "good" can be stored

    const QString good = QStringLiteral("good.carrowvane.cloud");
    const QStringList files = QDir(fixturePath(QStringLiteral("kinds"))).entryList(QDir::Files, QDir::Name);
    // At least 16 fixtures are required, so a shrunken set fails.
    QVERIFY(files.size() >= 16);
    for (const QString &file : files) {
        // Fixtures named credentials-… expect no restored workspace and a refused store. All
        // others expect good alone to be restored and its robots to be storable.
        const bool foreignCredentials = file.startsWith(QLatin1String("credentials-"));
        QTest::newRow(qPrintable(file)) << QStringLiteral("kinds/") + file
                                        << (foreignCredentials ? QStringList() : QStringList{good})
                                        << !foreignCredentials;
    }
}

void TestCredentialStore::wrongNodeKinds()
{
    QFETCH(QString, name);
    QFETCH(QStringList, restored);
    QFETCH(bool, storable);

    const QByteArray content = fixture(name);
    // The fixture is parsed once up front, so later rewrites can be compared with it by structure,
    // whatever their formatting.
    const YAML::Node original = YAML::Load(content.toStdString());
    writeYaml(content);

    // Warnings name the skipped workspace; their wording is not what is tested here.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("secret|c2VjcmV0")));
    const QList<StoredWorkspace> result = readStoredWorkspaces();
    QCOMPARE(names(result), restored);
    if (!result.isEmpty()) {
        QCOMPARE(result[0].identity, QStringLiteral("ann@example.com"));
        QCOMPARE(result[0].password, QStringLiteral("secret"));
        QCOMPARE(result[0].robots, QList<QString>{"r1"});
    }
    // Reading never rewrites the file.
    QCOMPARE(readYaml(), content);

    // A later rewrite keeps everything the file held.
    removeStoredWorkspace(QStringLiteral("absent.carrowvane.cloud"));
    // Whether or not the removal rewrote the file, its parsed content must dump the same as the
    // original, odd nodes included.
    QCOMPARE(dump(parsedYaml()), dump(original));

    storeConnectedRobots(QStringLiteral("good.carrowvane.cloud"), {QStringLiteral("r9")});
    const YAML::Node after = parsedYaml();
    // When storable, the only difference from the original is good's robots list; otherwise the
    // store is refused and the content stays.
    if (storable) {
        QCOMPARE(after["credentials"]["good.carrowvane.cloud"]["robots"].as<QList<QString>>(),
                 QList<QString>{"r9"});
        YAML::Node expected = YAML::Clone(original);
        expected["credentials"]["good.carrowvane.cloud"]["robots"] = QList<QString>{"r9"};
        QCOMPARE(dump(after), dump(expected));
    } else {
        QCOMPARE(dump(after), dump(original));
    }
}

void TestCredentialStore::storeOnForeignShapes_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("workspace");

    // In each row either credentials or the target entry is a node other than a map.
    QTest::newRow("credentials scalar") << QByteArray("credentials: everything\nother: [1]\n") << acme;
    QTest::newRow("credentials sequence") << QByteArray("credentials:\n  - acme\n  - {robots: [r]}\n") << acme;
    QTest::newRow("entry scalar")
        << QByteArray("credentials:\n  acme.carrowvane.cloud: hello\n  beta.carrowvane.cloud: {robots: []}\n") << acme;
    QTest::newRow("entry sequence")
        << QByteArray("credentials:\n  acme.carrowvane.cloud: [r1, r2]\n") << acme;
}

void TestCredentialStore::storeOnForeignShapes()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, workspace);
    writeYaml(content);

    // Both the store and the remember refuse to replace a node that is not a map. They warn and
    // leave the bytes unchanged instead of overwriting that data.
    QTest::ignoreMessage(QtWarningMsg, warning("Not storing the robots of"));
    storeConnectedRobots(workspace, {QStringLiteral("r9")});
    QCOMPARE(readYaml(), content);

    QTest::ignoreMessage(QtWarningMsg, warning("Not remembering the sign-in"));
    rememberSignIn(workspace, QStringLiteral("ann@example.com"), QStringLiteral("pw"));
    QCOMPARE(readYaml(), content);
}

void TestCredentialStore::newFileIsOwnerOnly()
{
    const mode_t old = ::umask(0);   // even a permissive umask must not widen it
    storeConnectedRobots(acme, {QStringLiteral("r1")});
    ::umask(old);
    QVERIFY(yamlExists());
    // The new file is owner-only whatever the umask, and a later rewrite keeps that mode.
    QCOMPARE(fileMode(credentialsFilePath()), 0600);

    rememberSignIn(beta, QStringLiteral("bob@example.com"), QStringLiteral("pw"));
    QCOMPARE(fileMode(credentialsFilePath()), 0600);
}

void TestCredentialStore::rewriteKeepsMode_data()
{
    QTest::addColumn<int>("mode");
    // These modes are wider than owner-only, so the rows show that the store keeps a mode already
    // set rather than narrowing it.
    QTest::newRow("0640") << 0640;
    QTest::newRow("0644") << 0644;
    QTest::newRow("0600") << 0600;
}

void TestCredentialStore::rewriteKeepsMode()
{
    QFETCH(int, mode);
    writeYaml(fixture(QStringLiteral("two-workspaces.yaml")));
    QCOMPARE(::chmod(QFile::encodeName(credentialsFilePath()).constData(), mode_t(mode)), 0);

    storeConnectedRobots(acme, {QStringLiteral("r3")});
    // A store and a removal both keep the mode.
    QCOMPARE(fileMode(credentialsFilePath()), mode);
    removeStoredWorkspace(beta);
    QCOMPARE(fileMode(credentialsFilePath()), mode);
    QCOMPARE(names(readStoredWorkspaces()), QStringList{acme});
}

void TestCredentialStore::missingFolderIsNotCreated()
{
    const QString folder = QFileInfo(credentialsFilePath()).absolutePath();
    // With the folder gone, storing robots and removing both fail with a warning and do not create
    // it; rememberCreatesFolder shows that a sign-in does.
    QVERIFY(QDir(folder).removeRecursively());

    QTest::ignoreMessage(QtWarningMsg, warning("Cannot write the credentials file"));
    storeConnectedRobots(acme, {QStringLiteral("r1")});
    QVERIFY(!QFileInfo::exists(folder));
    removeStoredWorkspace(acme);
    QVERIFY(readStoredWorkspaces().isEmpty());
    QVERIFY(!QFileInfo::exists(folder));
}

void TestCredentialStore::failedWriteKeepsPreviousFile()
{
    const QByteArray content = fixture(QStringLiteral("two-workspaces.yaml"));
    writeYaml(content);
    // 2000 robot names make the new file far larger than the 4096-byte limit set below, so its
    // write fails partway.
    QList<QString> many;
    for (int i = 0; i < 2000; ++i)
        many << QStringLiteral("robot-%1").arg(i);

    // A file size limit makes writes fail the way a full disk does.
    struct rlimit saved {};
    QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // Going past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default; ignoring the
    // signal makes the write fail with an error instead.
    const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    small.rlim_cur = 4096;
    // Only the soft limit is lowered, so it can be raised back to the saved value afterwards.
    QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
    QTest::ignoreMessage(QtWarningMsg, warning("Cannot write the credentials file"));
    storeConnectedRobots(acme, many);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    // The failed write leaves the old bytes in place, with no temporary or partial file beside
    // them.
    QCOMPARE(readYaml(), content);
    const QStringList files = QDir(QFileInfo(credentialsFilePath()).absolutePath()).entryList(QDir::Files);
    QCOMPARE(files, QStringList{"credentials.yaml"});

    // With the limit lifted the same change goes through, so the failure left nothing behind that
    // blocks it.
    storeConnectedRobots(acme, many);
    QCOMPARE(readStoredWorkspaces()[0].robots.size(), many.size());
}

void TestCredentialStore::fullDisk_data()
{
    // Each row gives the number of a change that the lambda in fullDisk dispatches; in row 5 the
    // file starts out damaged, so that change first has to keep a backup.
    QTest::addColumn<int>("change");
    QTest::newRow("remove a workspace") << 0;
    QTest::newRow("store the robots") << 1;
    QTest::newRow("save a document") << 2;
    QTest::newRow("peer remembers a sign-in") << 3;
    QTest::newRow("peer remembers a robot") << 4;
    QTest::newRow("store over a damaged file") << 5;
}

// A change that cannot write every byte leaves the file as it was, says why,
// and leaves no temporary behind; once there is room again it goes through.
void TestCredentialStore::fullDisk()
{
    QFETCH(int, change);
    const QString folder = QFileInfo(credentialsFilePath()).absolutePath();
    // The disk's own files, from ownFiles, are left out of the folder listing below.
    cvtest::FullDisk disk(folder);
    const QByteArray content = fixture(change == 5 ? QStringLiteral("damaged/unclosed-flow.yaml")
                                                   : QStringLiteral("two-workspaces.yaml"));
    writeYaml(content);
    // The lambda returns the StoreResult of one change, so the same change runs once on a full
    // disk and once after space is freed.
    const auto run = [change] {
        switch (change) {
        case 0:
            return removeStoredWorkspace(acme);
        case 1:
            return storeConnectedRobots(acme, {QStringLiteral("r9")});
        case 2:
            return saveCredentials(YAML::Load("credentials: {}"));
        case 3:
            return rememberSignIn(QStringLiteral("gamma"), QStringLiteral("dan@example.com"), QStringLiteral("x"));
        case 4:
            return rememberConnectedRobot(acme, QStringLiteral("r9"));
        default:
            return storeConnectedRobots(beta, {QStringLiteral("b1")});
        }
    };

    QVERIFY(disk.fill());
    // In the damaged row the backup step fails first, so a different warning is expected.
    QTest::ignoreMessage(QtWarningMsg, warning(change == 5 ? "cannot be kept aside" : "Cannot write the credentials file"));
    const StoreResult failed = run();
    // Space is freed before the checks, which return early when they fail.
    disk.free();
    QVERIFY2(!failed.ok(), qPrintable(disk.how()));
    // The error must contain the reason the disk reports, so the failure is put down to its real
    // cause.
    QVERIFY2(failed.error.contains(disk.reason()), qPrintable(failed.error));
    QCOMPARE(readYaml(), content);
    // Hidden files are listed too, so a dot-named temporary left behind would also be caught.
    QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    for (const QString &own : disk.ownFiles())
        files.removeAll(own);
    QCOMPARE(files, QStringList{"credentials.yaml"});

    // With space back the change succeeds and leaves a map under credentials; in the damaged row
    // the backup now holds the damaged bytes.
    QVERIFY(run().ok());
    QVERIFY(readYaml() != content);
    QVERIFY(parsedYaml()["credentials"].IsMap());
    if (change == 5)
        QCOMPARE(cvtest::readFile(credentialsFilePath() + ".damaged"), content);
}

// A root key that is not ours goes back out as it came, aliases and all, at a
// cost that follows the file's size.
void TestCredentialStore::aliasesInOtherKeysAreKept()
{
    const QByteArray content = fixture(QStringLiteral("two-workspaces.yaml")) + "\n" + aliasBomb("extra");
    writeYaml(content);

    QCOMPARE(names(readStoredWorkspaces()), (QStringList{acme, beta}));
    QVERIFY(removeStoredWorkspace(QStringLiteral("absent")).ok());
    QVERIFY(storeConnectedRobots(acme, {QStringLiteral("r1")}).ok());
    QVERIFY(rememberSignIn(beta, QStringLiteral("bob@example.com"), QStringLiteral("x")).ok());
    QVERIFY(rememberConnectedRobot(beta, QStringLiteral("b1")).ok());

    const QByteArray written = readYaml();
    // A rewrite that expanded the aliases would be vastly larger, so staying under twice the input
    // size shows they are written back as anchors and aliases.
    QVERIFY2(written.size() < 2 * content.size(), written.left(2000).constData());
    const YAML::Node extra = parsedYaml()["extra"];
    // The parsed levels still hold ten items each, so the aliases resolve as before.
    QCOMPARE(extra["l9"].size(), size_t(10));
    QCOMPARE(extra["l9"][0].size(), size_t(10));
    QCOMPARE(extra["l0"][9].as<QString>(), QStringLiteral("lol"));
    // The last change, a robot remembered for beta, shows in the restored data.
    QCOMPARE(readStoredWorkspaces()[1].robots, QList<QString>{"b1"});
}

// Workspaces that alias one another would make every start build far more
// than the file holds: such a file counts as damaged.
void TestCredentialStore::aliasesMultiplyingWorkspacesAreDamage()
{
    // One anchored workspace with 1000 robots is aliased by 999 more, so the file stands for a
    // million robot names while listing only 1000.
    QByteArray content = "credentials:\n  w0: &w\n    identity: ann@example.com\n    password: c2VjcmV0\n"
                         "    robots: [";
    for (int r = 0; r < 1000; ++r)
        content += (r ? ", r" : "r") + QByteArray::number(r);
    content += "]\n";
    for (int w = 1; w < 1000; ++w)
        content += "  w" + QByteArray::number(w) + ": *w\n";
    writeYaml(content);

    // The warning must give aliases as the reason.
    QTest::ignoreMessage(QtWarningMsg, warning("Cannot read the credentials file .* aliases"));
    QVERIFY(readStoredWorkspaces().isEmpty());
    QTest::ignoreMessage(QtWarningMsg, warning("Cannot read the credentials file .* aliases"));
    QTest::ignoreMessage(QtWarningMsg, warning("Kept the unreadable credentials file"));
    // A store then moves the file aside as damaged and starts a new one that holds only beta's
    // robots.
    QVERIFY(storeConnectedRobots(beta, {QStringLiteral("b1")}).ok());
    QCOMPARE(cvtest::readFile(credentialsFilePath() + ".damaged"), content);
    QCOMPARE(names(readStoredWorkspaces()), QStringList{});
    QCOMPARE(parsedYaml()["credentials"][beta]["robots"].as<QList<QString>>(), QList<QString>{"b1"});
}

// Changes from several processes at once: the stand-in runners' sign-in and
// robot saves and the program's robot saves. None may undo another.
void TestCredentialStore::concurrentWriters()
{
    // Judging by the expected results, each --peer process adds count robots named after its
    // prefix to acme, and the --program process leaves count robots under beta.
    const QString helper = cvtest::binDir() + QStringLiteral("/store_saveloop");
    QVERIFY2(QFileInfo(helper).isExecutable(), qPrintable(helper));
    // acme is already a stored login before any writer starts.
    rememberSignIn(acme, QStringLiteral("ann@example.com"), QStringLiteral("secret"));
    const int count = 25;
    std::vector<std::unique_ptr<QProcess>> writers;
    const QList<QStringList> commands{{"--peer", acme, "a", QString::number(count)},
                                      {"--peer", acme, "b", QString::number(count)},
                                      {"--peer", acme, "c", QString::number(count)},
                                      {"--program", beta, QString::number(count)}};
    for (const QStringList &arguments : commands) {
        writers.push_back(std::make_unique<QProcess>());
        // Merged output lets a failing helper's messages appear in the assertion below.
        writers.back()->setProcessChannelMode(QProcess::MergedChannels);
        writers.back()->start(helper, arguments);
    }
    // This process writes too, as the program would.
    for (int n = 0; n < count; ++n)
        QVERIFY(storeConnectedRobots(QStringLiteral("gamma"), {QStringLiteral("g-%1").arg(n)}).ok());
    for (const auto &writer : writers) {
        // Each helper gets up to two minutes to finish.
        QVERIFY(writer->waitForFinished(120000));
        QVERIFY2(writer->exitStatus() == QProcess::NormalExit && writer->exitCode() == 0,
                 writer->readAll().constData());
    }

    QList<QString> expected;
    for (const char *prefix : {"a", "b", "c"}) {
        for (int n = 0; n < count; ++n)
            expected << QStringLiteral("%1-%2").arg(QLatin1String(prefix)).arg(n);
    }
    const YAML::Node credentials = parsedYaml()["credentials"];
    QList<QString> acmeRobots = credentials[acme]["robots"].as<QList<QString>>();
    std::sort(acmeRobots.begin(), acmeRobots.end());
    std::sort(expected.begin(), expected.end());
    // Sorting removes the effect of interleaving; every robot from every peer must be present, so
    // no write undid another.
    QCOMPARE(acmeRobots, expected);
    QCOMPARE(credentials[beta]["robots"].size(), size_t(count));
    QCOMPARE(credentials["gamma"]["robots"].as<QList<QString>>(), QList<QString>{QStringLiteral("g-%1").arg(count - 1)});
    // No lock file is left once all writers are done.
    QVERIFY(!QFileInfo::exists(credentialsFilePath() + ".lock"));
}

// A lock that a live program holds is waited for a bounded time, then the
// change fails saying so; one that a dead program left is taken over; a lock
// path that is not a regular file is never opened.
void TestCredentialStore::heldStaleAndOddLocks()
{
    const QByteArray content = fixture(QStringLiteral("two-workspaces.yaml"));
    writeYaml(content);
    const QString lockPath = credentialsFilePath() + QStringLiteral(".lock");
    {
        // A lock held by this live process makes the store wait and then fail with this exact
        // error, leaving the file unchanged.
        QLockFile held(lockPath);
        QVERIFY(held.tryLock(0));
        QTest::ignoreMessage(QtWarningMsg, warning("another program keeps .* locked"));
        QCOMPARE(storeConnectedRobots(acme, {QStringLiteral("r9")}).error,
                 QStringLiteral("another program keeps it locked"));
        QCOMPARE(readYaml(), content);
    }

    // The child takes the lock and leaves through _Exit, which runs no destructors, so the lock
    // file stays behind holding a process that is gone.
    const pid_t child = ::fork();
    if (child == 0) {
        QLockFile left(lockPath);
        std::_Exit(left.tryLock(0) ? 0 : 1);
    }
    int status = -1;
    QCOMPARE(::waitpid(child, &status, 0), child);
    QCOMPARE(status, 0);
    QVERIFY(QFileInfo::exists(lockPath));
    // The store takes over the stale lock, succeeds, and removes the lock file afterwards.
    QVERIFY(storeConnectedRobots(acme, {QStringLiteral("r9")}).ok());
    QCOMPARE(readStoredWorkspaces()[0].robots, QList<QString>{"r9"});
    QVERIFY(!QFileInfo::exists(lockPath));

    // Opening a FIFO would block, so the store refuses this lock path without opening it, and the
    // path is still a FIFO afterwards.
    QCOMPARE(::mkfifo(QFile::encodeName(lockPath).constData(), 0600), 0);
    const QByteArray stored = readYaml();
    QTest::ignoreMessage(QtWarningMsg, warning("is not a regular file"));
    QCOMPARE(removeStoredWorkspace(acme).error, QStringLiteral("its lock file is not a regular file"));
    QCOMPARE(readYaml(), stored);
    QCOMPARE(fileKind(lockPath), QStringLiteral("fifo"));
}

// An entry without a name can never be shown, so never removed: it is not
// restored, and none is written. Of two entries with one name the first is
// restored, and Remove takes out both.
void TestCredentialStore::namelessAndTwiceNamedEntries()
{
    // The first entry has an empty name, and acme appears twice with different logins.
    const QByteArray content = "credentials:\n"
                               "  \"\":\n    identity: ''\n    password: ''\n    robots: ['']\n"
                               "  acme.carrowvane.cloud:\n    identity: ann@example.com\n    password: c2VjcmV0\n"
                               "    robots: [r1]\n"
                               "  acme.carrowvane.cloud:\n    identity: old@example.com\n    password: b2xk\n"
                               "    robots: [r0]\n";
    writeYaml(content);
    QTest::ignoreMessage(QtWarningMsg, warning("Skipping stored workspace number 1 which has no name"));
    QTest::ignoreMessage(QtWarningMsg, warning("Skipping a second stored workspace named"));
    const QList<StoredWorkspace> restored = readStoredWorkspaces();
    QCOMPARE(names(restored), QStringList{acme});
    QCOMPARE(restored[0].identity, QStringLiteral("ann@example.com"));

    // Storing robots under an empty name succeeds but changes nothing in the file.
    QVERIFY(storeConnectedRobots(QString(), {QStringLiteral("x")}).ok());
    QCOMPARE(readYaml(), content);

    // Removing acme drops both of its entries; the nameless entry stays in the file and is still
    // skipped on reading.
    QVERIFY(removeStoredWorkspace(acme).ok());
    QTest::ignoreMessage(QtWarningMsg, warning("Skipping stored workspace number 1 which has no name"));
    QVERIFY(readStoredWorkspaces().isEmpty());
    const YAML::Node credentials = parsedYaml()["credentials"];
    QCOMPARE(credentials.size(), size_t(1));
    QVERIFY(credentials[""].IsMap());
}

void TestCredentialStore::rememberNewWorkspace()
{
    // A new sign-in writes a complete entry with one timestamp; the fixture pins its layout.
    rememberSignIn(acme, QStringLiteral("ann@example.com"), QStringLiteral("p\u00e4ssw\u00f6rd"));
    int stamps = 0;
    QCOMPARE(maskTimestamps(readYaml(), &stamps), fixture(QStringLiteral("remembered-new.yaml")));
    QCOMPARE(stamps, 1);

    const QList<StoredWorkspace> restored = readStoredWorkspaces();
    QCOMPARE(restored.size(), 1);
    QCOMPARE(restored[0].identity, QStringLiteral("ann@example.com"));
    QCOMPARE(restored[0].password, QStringLiteral("p\u00e4ssw\u00f6rd"));
    QVERIFY(restored[0].robots.isEmpty());
}

void TestCredentialStore::rememberExistingWorkspace()
{
    writeYaml(fixture(QStringLiteral("two-workspaces.yaml")));
    rememberSignIn(acme, QStringLiteral("carol@example.com"), QStringLiteral("hunter2"));

    const YAML::Node written = parsedYaml();
    QStringList order;
    // Walking the map shows that rewriting acme keeps it in its place before beta.
    for (auto it = written["credentials"].begin(); it != written["credentials"].end(); ++it)
        order << it->first.as<QString>();
    QCOMPARE(order, (QStringList{acme, beta}));

    const YAML::Node entry = written["credentials"][acme];
    // The password is stored as Base64, and connected_at gets a new time rather than keeping the
    // fixture's.
    QCOMPARE(entry["password"].as<QString>(), QStringLiteral("aHVudGVyMg=="));
    QVERIFY(entry["connected_at"].as<QString>() != QStringLiteral("2025-01-05T07:03:09.004Z"));
    // The rewritten entry keeps its robots and vaults and puts identity, password and connected_at
    // first.
    QCOMPARE(maskTimestamps(dump(entry)),
             QByteArray("identity: carol@example.com\npassword: aHVudGVyMg==\nconnected_at: @CONNECTED_AT@\n"
                        "robots:\n  - robot-1\n  - robot-2\nvaults:\n  db: d-secret\n  mail: m-secret"));
    // beta's entry is the same as in the fixture.
    QCOMPARE(dump(written["credentials"][beta]), dump(YAML::Load(fixture("two-workspaces.yaml").toStdString())["credentials"][beta]));

    // An entry holding only robots becomes a complete login that keeps them.
    storeConnectedRobots(QStringLiteral("gamma"), {QStringLiteral("g1")});
    // Signing in keeps the robots that gamma already held.
    rememberSignIn(QStringLiteral("gamma"), QStringLiteral("dan@example.com"), QStringLiteral("x"));
    QCOMPARE(names(readStoredWorkspaces()), (QStringList{acme, beta, "gamma"}));
    QCOMPARE(readStoredWorkspaces()[2].robots, QList<QString>{"g1"});
}

void TestCredentialStore::rememberCreatesFolder()
{
    // Unlike storing robots, remembering a sign-in creates the deleted folder.
    QVERIFY(QDir(QFileInfo(credentialsFilePath()).absolutePath()).removeRecursively());
    rememberSignIn(acme, QStringLiteral("ann@example.com"), QStringLiteral("secret"));
    QCOMPARE(readStoredWorkspaces().size(), 1);
    QCOMPARE(readStoredWorkspaces()[0].password, QStringLiteral("secret"));
}

// Runs the tests without a GUI application object; the moc include is needed because the Q_OBJECT
// class is defined in this .cpp.
QTEST_GUILESS_MAIN(TestCredentialStore)
#include "tst_credentialstore.moc"

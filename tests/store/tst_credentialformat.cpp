// The YAML conversions for Qt types, the timestamp and the legacy migration.

#include "store/credentialstore.h"
#include "storetest.h"

#include <QTest>
#include <QTimeZone>

using namespace storetest;

// Tests the YAML converters for Qt types, the UTC timestamp and the migration of the legacy JSON
// file.
class TestCredentialFormat : public QObject
{
    Q_OBJECT

private slots:
    // QTest calls init before every test, so each test starts with an empty application folder: no
    // YAML file and no legacy file.
    void init() { resetAppData(); }

    void textDecoding_data();
    void textDecoding();
    void textEncoding_data();
    void textEncoding();
    void listDecoding_data();
    void listDecoding();
    void listDecodingEmptiesTarget();
    void listWithNonScalarElementThrows();
    void listEncoding();
    void mapEncodingIsSortedAndAppends();
    void emptyCollectionsAreWrittenOnTheKeyLine();
    void keyMatchingIsCaseSensitive();
    void removeTakesFirstMatchOnly();

    void timestampFormat_data();
    void timestampFormat();
    void timestampIsNow();

    void migration_data();
    void migration();
    void migratedLayout_data();
    void migratedLayout();
    void migrationIsRepeatable();
    void noWorkspaceNoMigration_data();
    void noWorkspaceNoMigration();
    void migrationWithoutLegacyFile();
};

// Only scalars decode. An empty value, "~" and a bare null are YAML nulls and fail. A quoted
// "null" and "0042" stay text exactly as written.
void TestCredentialFormat::textDecoding_data()
{
    QTest::addColumn<QByteArray>("yaml");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QString>("text");

    QTest::newRow("plain") << QByteArray("v: ann@example.com") << true << QStringLiteral("ann@example.com");
    QTest::newRow("double-quoted empty") << QByteArray("v: \"\"") << true << QString();
    QTest::newRow("single-quoted empty") << QByteArray("v: ''") << true << QString();
    QTest::newRow("number as text") << QByteArray("v: 0042") << true << QStringLiteral("0042");
    QTest::newRow("quoted null word") << QByteArray("v: \"null\"") << true << QStringLiteral("null");
    QTest::newRow("utf-8") << QByteArray("v: Z\xc3\xbcrich \xe2\x82\xac") << true
                           << QStringLiteral("Z\u00fcrich \u20ac");
    QTest::newRow("empty value") << QByteArray("v:") << false << QString();
    QTest::newRow("tilde") << QByteArray("v: ~") << false << QString();
    QTest::newRow("null word") << QByteArray("v: null") << false << QString();
    QTest::newRow("sequence") << QByteArray("v: [a]") << false << QString();
    QTest::newRow("map") << QByteArray("v: {a: b}") << false << QString();
}

void TestCredentialFormat::textDecoding()
{
    QFETCH(QByteArray, yaml);
    QFETCH(bool, ok);
    QFETCH(QString, text);

    const YAML::Node root = YAML::Load(yaml.toStdString());
    // The placeholder makes a decode that reports success without writing fail the comparison.
    QString decoded = QStringLiteral("untouched");
    QCOMPARE(YAML::convert<QString>::decode(root["v"], decoded), ok);
    if (ok) {
        QCOMPARE(decoded, text);
        // as<QString> uses the same converter; where decode returns false it throws
        // TypedBadConversion instead.
        QCOMPARE(root["v"].as<QString>(), text);
    } else {
        QVERIFY_THROWS_EXCEPTION(YAML::TypedBadConversion<QString>, root["v"].as<QString>());
    }
    // An absent key never decodes.
    QVERIFY(!YAML::convert<QString>::decode(root["absent"], decoded));
}

// A null QString and an empty QString both emit "" so they never read back as null. "~" is quoted
// for the same reason. UTF-8 is written as raw bytes, not escapes.
void TestCredentialFormat::textEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("written");

    QTest::newRow("null") << QString() << QByteArray("v: \"\"");
    QTest::newRow("empty") << QStringLiteral("") << QByteArray("v: \"\"");
    QTest::newRow("plain") << QStringLiteral("robot-1") << QByteArray("v: robot-1");
    QTest::newRow("looks like null") << QStringLiteral("~") << QByteArray("v: \"~\"");
    QTest::newRow("utf-8") << QStringLiteral("p\u00e4ss") << QByteArray("v: p\xc3\xa4ss");
}

void TestCredentialFormat::textEncoding()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, written);

    YAML::Node root;
    root["v"] = text;
    QVERIFY(root["v"].IsScalar());
    const QByteArray emitted = dump(root);
    QCOMPARE(emitted, written);
    // Whatever the emitter chose, the text reads back unchanged (never as a null).
    QCOMPARE(YAML::Load(emitted.toStdString())["v"].as<QString>(), text.isNull() ? QString("") : text);
}

// Only sequences decode, keeping order, duplicates and empty strings. Nulls, scalars, maps and
// absent keys all fail.
void TestCredentialFormat::listDecoding_data()
{
    QTest::addColumn<QByteArray>("yaml");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QStringList>("items");

    QTest::newRow("empty flow") << QByteArray("v: []") << true << QStringList();
    QTest::newRow("flow") << QByteArray("v: [b, a, b]") << true << QStringList{"b", "a", "b"};
    QTest::newRow("block") << QByteArray("v:\n  - r1\n  - \"\"") << true << QStringList{"r1", ""};
    QTest::newRow("empty value") << QByteArray("v:") << false << QStringList();
    QTest::newRow("tilde") << QByteArray("v: ~") << false << QStringList();
    QTest::newRow("scalar") << QByteArray("v: r1") << false << QStringList();
    QTest::newRow("map") << QByteArray("v: {r1: x}") << false << QStringList();
    QTest::newRow("absent") << QByteArray("w: [r1]") << false << QStringList();
}

void TestCredentialFormat::listDecoding()
{
    QFETCH(QByteArray, yaml);
    QFETCH(bool, ok);
    QFETCH(QStringList, items);

    const YAML::Node root = YAML::Load(yaml.toStdString());
    QList<QString> decoded;
    QCOMPARE(YAML::convert<QList<QString>>::decode(root["v"], decoded), ok);
    // On failure the target stays empty, since it started empty.
    QCOMPARE(decoded, ok ? QList<QString>(items) : QList<QString>());
    // The throw check runs only for a key that exists; the absent row checks decode alone.
    if (root["v"].IsDefined() && !ok)
        QVERIFY_THROWS_EXCEPTION(YAML::TypedBadConversion<QList<QString>>, root["v"].as<QList<QString>>());
}

// decode replaces the target's contents rather than appending to them: "stale" is gone both times.
void TestCredentialFormat::listDecodingEmptiesTarget()
{
    QList<QString> target{QStringLiteral("stale")};
    QVERIFY(YAML::convert<QList<QString>>::decode(YAML::Load("[]"), target));
    QVERIFY(target.isEmpty());
    target = {QStringLiteral("stale")};
    QVERIFY(YAML::convert<QList<QString>>::decode(YAML::Load("[fresh]"), target));
    QCOMPARE(target, QList<QString>{QStringLiteral("fresh")});
}

// An element that is not a scalar, or is null, makes the list decode throw the element's
// TypedBadConversion<QString> instead of returning false.
void TestCredentialFormat::listWithNonScalarElementThrows()
{
    QList<QString> target;
    QVERIFY_THROWS_EXCEPTION(YAML::TypedBadConversion<QString>,
                             YAML::convert<QList<QString>>::decode(YAML::Load("[r1, [r2]]"), target));
    QVERIFY_THROWS_EXCEPTION(YAML::TypedBadConversion<QString>,
                             YAML::convert<QList<QString>>::decode(YAML::Load("[r1, ~]"), target));
}

// An empty list encodes as an empty sequence, not a null. Order and empty strings survive a round
// trip.
void TestCredentialFormat::listEncoding()
{
    const YAML::Node empty = YAML::convert<QList<QString>>::encode({});
    QVERIFY(empty.IsSequence());
    QCOMPARE(empty.size(), size_t(0));

    const YAML::Node node = YAML::convert<QList<QString>>::encode({"r2", "", "r1"});
    QVERIFY(node.IsSequence());
    QCOMPARE(node.as<QList<QString>>(), (QList<QString>{"r2", "", "r1"}));
    QCOMPARE(dump(node), QByteArray("- r2\n- \"\"\n- r1"));
}

// QMap iterates in sorted key order, so "db" comes before "mail" whatever the insertion order, and
// an empty value is written as "".
void TestCredentialFormat::mapEncodingIsSortedAndAppends()
{
    QMap<QString, QString> vaults;
    vaults.insert(QStringLiteral("mail"), QStringLiteral("m"));
    vaults.insert(QStringLiteral("db"), QString());
    YAML::Node node = YAML::convert<QMap<QString, QString>>::encode(vaults);
    QVERIFY(node.IsMap());
    QCOMPARE(dump(node), QByteArray("db: \"\"\nmail: m"));

    const YAML::Node empty = YAML::convert<QMap<QString, QString>>::encode({});
    QVERIFY(empty.IsMap());
    QCOMPARE(empty.size(), size_t(0));
}

// Empty collections are emitted in flow form on their key's line. Keys keep their assignment
// order, and the file ends without a trailing newline.
void TestCredentialFormat::emptyCollectionsAreWrittenOnTheKeyLine()
{
    YAML::Node document;
    document["credentials"][QStringLiteral("w")]["robots"] = QList<QString>();
    document["credentials"][QStringLiteral("w")]["vaults"] = QMap<QString, QString>();
    document["credentials"][QStringLiteral("w")]["name"] = QString();
    saveCredentials(document);
    QCOMPARE(readYaml(), QByteArray("credentials:\n  w:\n    robots: []\n    vaults: {}\n    name: \"\""));
}

// QString look-ups compare text exactly, so case and a trailing blank both matter, while the
// integer key 1 matches "1".
void TestCredentialFormat::keyMatchingIsCaseSensitive()
{
    YAML::Node document = YAML::Load("credentials:\n  Acme: {robots: [a]}\n  1: {robots: [n]}");
    // Look-ups go through a const reference, so operator[] cannot insert keys.
    const YAML::Node &readOnly = document;
    QVERIFY(readOnly["credentials"][QStringLiteral("Acme")].IsDefined());
    QVERIFY(!readOnly["credentials"][QStringLiteral("acme")].IsDefined());
    QVERIFY(!readOnly["credentials"][QStringLiteral("Acme ")].IsDefined());
    // A key written as a number still matches its text.
    QCOMPARE(readOnly["credentials"][QStringLiteral("1")]["robots"][0].as<QString>(), QStringLiteral("n"));

    // A writable look-up of an unknown name leaves no trace until assigned.
    YAML::Node pending = document["credentials"][QStringLiteral("acme")];
    QVERIFY(!pending.IsDefined());
    QCOMPARE(document["credentials"].size(), size_t(2));
    // Only assigning through the pending node inserts the key; the map grows from 2 to 3.
    pending["robots"] = QList<QString>{QStringLiteral("b")};
    QCOMPARE(document["credentials"].size(), size_t(3));
    QCOMPARE(readOnly["credentials"][QStringLiteral("Acme")]["robots"][0].as<QString>(), QStringLiteral("a"));
}

// With duplicate keys, remove deletes only the first "w". "W" is a separate key, and the later "w"
// is then the one found.
void TestCredentialFormat::removeTakesFirstMatchOnly()
{
    YAML::Node document = YAML::Load("credentials:\n  w: {robots: [first]}\n  W: {robots: [upper]}\n  w: {robots: [second]}");
    YAML::Node credentials = document["credentials"];
    QVERIFY(credentials.remove(QStringLiteral("w")));
    QCOMPARE(credentials.size(), size_t(2));
    const YAML::Node &readOnly = credentials;
    QCOMPARE(readOnly[QStringLiteral("w")]["robots"][0].as<QString>(), QStringLiteral("second"));
    QCOMPARE(readOnly[QStringLiteral("W")]["robots"][0].as<QString>(), QStringLiteral("upper"));
}

// Timestamps are converted to UTC with 3-digit milliseconds and a "Z" suffix. For example,
// 09:03:09.004 at +2 hours becomes 07:03:09.004Z, and 01:30 at +5 hours falls back to 20:30 of the
// previous day and month.
void TestCredentialFormat::timestampFormat_data()
{
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("text");

    QTest::newRow("example") << QDateTime(QDate(2025, 1, 5), QTime(7, 3, 9, 4), Qt::UTC)
                             << QStringLiteral("2025-01-05T07:03:09.004Z");
    QTest::newRow("end of year") << QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59, 999), Qt::UTC)
                                 << QStringLiteral("2024-12-31T23:59:59.999Z");
    QTest::newRow("midnight") << QDateTime(QDate(2024, 7, 1), QTime(0, 0), Qt::UTC)
                              << QStringLiteral("2024-07-01T00:00:00.000Z");
    QTest::newRow("local offset") << QDateTime(QDate(2025, 1, 5), QTime(9, 3, 9, 4), QTimeZone(2 * 3600))
                                  << QStringLiteral("2025-01-05T07:03:09.004Z");
    QTest::newRow("offset across the date")
        << QDateTime(QDate(2025, 3, 1), QTime(1, 30), QTimeZone(5 * 3600))
        << QStringLiteral("2025-02-28T20:30:00.000Z");
}

void TestCredentialFormat::timestampFormat()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, text);
    QCOMPARE(formatUtcTimestamp(moment), text);
}

// 24 characters: 10 for the date, "T", 8 for the time, 4 for ".mmm" and "Z". The parsed moment
// must lie between the two clock reads.
void TestCredentialFormat::timestampIsNow()
{
    const QDateTime before = QDateTime::currentDateTimeUtc();
    const QString stamp = utcTimestamp();
    const QDateTime after = QDateTime::currentDateTimeUtc();

    QCOMPARE(stamp.size(), 24);
    QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                 .match(stamp).hasMatch(), qPrintable(stamp));
    QDateTime parsed = QDateTime::fromString(stamp, Qt::ISODateWithMs);
    QVERIFY(parsed.isValid());
    QCOMPARE(parsed.offsetFromUtc(), 0);
    QVERIFY(before <= parsed);
    QVERIFY(parsed <= after);
}

// Each row names a legacy JSON fixture and the entry it must produce. Without a robot, the robot
// list holds one empty string. Vault pairs keep file order, and values that are not text become
// "". Identity and password that are not strings become "".
void TestCredentialFormat::migration_data()
{
    QTest::addColumn<QString>("legacy");
    QTest::addColumn<QString>("workspace");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QStringList>("robots");
    QTest::addColumn<QStringList>("vaultPairs");   // id, secret, id, secret, ... in file order

    QTest::newRow("minimal") << "legacy/minimal.json" << "W" << "I" << "P" << QStringList{""} << QStringList();
    QTest::newRow("full") << "legacy/full.json" << "acme.carrowvane.cloud" << "ann@example.com"
                          << "c2VjcmV0" << QStringList{"robot-7"}
                          << QStringList{"db", "d-secret", "mail", "m-secret"};
    QTest::newRow("vault order") << "legacy/vault-order.json" << "W" << "I" << "P" << QStringList{""}
                                 << QStringList{"a", "first", "b", "second"};
    QTest::newRow("vault values not text") << "legacy/vault-number.json" << "W" << "I" << "P"
                                           << QStringList{""} << QStringList{"n", "", "o", "", "s", "text"};
    QTest::newRow("values not strings") << "legacy/non-string-values.json" << "W" << "" << "" << QStringList{""}
                                        << QStringList();
}

void TestCredentialFormat::migration()
{
    QFETCH(QString, legacy);
    QFETCH(QString, workspace);
    QFETCH(QString, identity);
    QFETCH(QString, password);
    QFETCH(QStringList, robots);
    QFETCH(QStringList, vaultPairs);

    const QByteArray legacyBytes = fixture(legacy);
    writeLegacy(legacyBytes);

    // Returns the migrated document without writing it; the end of this test confirms nothing was
    // written.
    const YAML::Node document = migrateLegacyCredentials();
    QVERIFY(document.IsMap());
    QCOMPARE(document.size(), size_t(1));
    const YAML::Node credentials = document["credentials"];
    QVERIFY(credentials.IsMap());
    QCOMPARE(credentials.size(), size_t(1));
    QCOMPARE(credentials.begin()->first.as<QString>(), workspace);

    const YAML::Node entry = credentials[workspace];
    QStringList keys;
    for (auto it = entry.begin(); it != entry.end(); ++it)
        keys << it->first.as<QString>();
    // Keys come in a fixed order: identity, password, connected_at, robots, vaults.
    QCOMPARE(keys, (QStringList{"identity", "password", "connected_at", "robots", "vaults"}));
    QCOMPARE(entry["identity"].as<QString>(), identity);
    QCOMPARE(entry["password"].as<QString>(), password);
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$"))
                .match(entry["connected_at"].as<QString>()).hasMatch());
    QCOMPARE(entry["robots"].as<QList<QString>>(), QList<QString>(robots));

    QStringList pairs;
    for (auto it = entry["vaults"].begin(); it != entry["vaults"].end(); ++it)
        pairs << it->first.as<QString>() << it->second.as<QString>();
    QCOMPARE(pairs, vaultPairs);

    // Migrating reads only.
    QVERIFY(!yamlExists());
    QCOMPARE(cvtest::readFile(legacyCredentialsFilePath()), legacyBytes);
}

void TestCredentialFormat::migratedLayout_data()
{
    QTest::addColumn<QString>("legacy");
    QTest::addColumn<QString>("expected");

    QTest::newRow("full") << "legacy/full.json" << "migrated-full.yaml";
    QTest::newRow("minimal") << "legacy/minimal.json" << "migrated-minimal.yaml";
}

// The saved migration must match the fixture byte for byte once its single timestamp is masked.
void TestCredentialFormat::migratedLayout()
{
    QFETCH(QString, legacy);
    QFETCH(QString, expected);

    writeLegacy(fixture(legacy));
    saveCredentials(migrateLegacyCredentials());
    int stamps = 0;
    const QByteArray written = maskTimestamps(readYaml(), &stamps);
    // Exactly one connected_at value, for the single migrated workspace.
    QCOMPARE(stamps, 1);
    QCOMPARE(written, fixture(expected));
}

// Two migrations of the same file differ only in their timestamps.
void TestCredentialFormat::migrationIsRepeatable()
{
    writeLegacy(fixture(QStringLiteral("legacy/full.json")));
    const YAML::Node first = migrateLegacyCredentials();
    const YAML::Node second = migrateLegacyCredentials();
    QVERIFY(first.IsMap());
    QCOMPARE(maskTimestamps(dump(first)), maskTimestamps(dump(second)));
}

// Legacy files that yield no usable workspace name: not JSON, not an object, no name, an empty
// name, or a name that is not text.
void TestCredentialFormat::noWorkspaceNoMigration_data()
{
    QTest::addColumn<QString>("legacy");
    QTest::newRow("not json") << "legacy/not-json.txt";
    QTest::newRow("workspace not text") << "legacy/non-string.json";
    QTest::newRow("array root") << "legacy/array.json";
    QTest::newRow("no workspace") << "legacy/no-workspace.json";
    QTest::newRow("empty workspace") << "legacy/empty-workspace.json";
}

// Such a file once became a nameless workspace at every start, which no
// Remove could take out of the file.
void TestCredentialFormat::noWorkspaceNoMigration()
{
    QFETCH(QString, legacy);
    const QByteArray legacyBytes = fixture(legacy);
    writeLegacy(legacyBytes);

    // QTest fails the test if an expected message never arrives, so this also checks that the
    // warning is logged.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Not migrating .* names no workspace")));
    QVERIFY(migrateLegacyCredentials().IsNull());
    // With no YAML file, readStoredWorkspaces tries the migration again, logs the warning once
    // more and returns nothing.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QStringLiteral("Not migrating")));
    QVERIFY(readStoredWorkspaces().isEmpty());
    QVERIFY(!yamlExists());
    QCOMPARE(cvtest::readFile(legacyCredentialsFilePath()), legacyBytes);
}

// With no legacy file, or with a folder at its path, migration returns a null node and writes
// nothing.
void TestCredentialFormat::migrationWithoutLegacyFile()
{
    QVERIFY(migrateLegacyCredentials().IsNull());
    // A folder where the file should be cannot be opened: nothing either.
    QVERIFY(QDir().mkpath(legacyCredentialsFilePath()));
    QVERIFY(migrateLegacyCredentials().IsNull());
    QVERIFY(!yamlExists());
}

QTEST_GUILESS_MAIN(TestCredentialFormat)
#include "tst_credentialformat.moc"

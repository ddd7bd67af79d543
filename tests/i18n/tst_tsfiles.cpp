// The translation sources against the code: lupdate, run as the update
// target runs it but on copies, changes no .ts file; lrelease finds no
// unfinished text; every translation keeps its source's placeholders, line
// breaks and keyboard mnemonic.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

QStringList tsFiles()
{
    return QString::fromUtf8(CV_TS_FILES).split(QLatin1Char('|'), Qt::SkipEmptyParts);
}

// Runs a tool to its end; its output, or a failure with what it said.
bool run(const QString &program, const QStringList &arguments, QString *output)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(60000)) {
        *output = program + QStringLiteral(" did not finish: ") + process.errorString();
        return false;
    }
    *output = QString::fromUtf8(process.readAll());
    return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

struct Message {
    QString context;
    QString source;
    QStringList translations;   // one, or one per plural form
    QString type;               // "unfinished", "vanished", "obsolete" or empty
};

QList<Message> readTs(const QString &path, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = file.errorString();
        return {};
    }
    QList<Message> messages;
    QXmlStreamReader xml(&file);
    QString context;
    Message current;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        const auto name = xml.name();
        if (name == QLatin1String("name")) {
            context = xml.readElementText();
        } else if (name == QLatin1String("message")) {
            current = Message{context, {}, {}, {}};
        } else if (name == QLatin1String("source")) {
            current.source = xml.readElementText();
        } else if (name == QLatin1String("translation")) {
            current.type = xml.attributes().value(QLatin1String("type")).toString();
            // A plural translation holds its forms; a plain one, its text.
            QString text;
            bool plural = false;
            while (!(xml.isEndElement() && xml.name() == QLatin1String("translation")) && !xml.atEnd()) {
                xml.readNext();
                if (xml.isCharacters())
                    text += xml.text();
                if (xml.isStartElement() && xml.name() == QLatin1String("numerusform")) {
                    plural = true;
                    current.translations << xml.readElementText();
                }
            }
            if (!plural)
                current.translations << text;
            messages << current;
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    return messages;
}

// Placeholders as arg() and tr() fill them: "%L1" is "%1" in the locale's digits.
QStringList placeholders(const QString &text)
{
    static const QRegularExpression marker(QStringLiteral("%L?(\\d+|n)"));
    QStringList found;
    for (auto it = marker.globalMatch(text); it.hasNext();)
        found << it.next().captured(1);
    found.sort();
    return found;
}

int mnemonics(QString text)
{
    text.remove(QStringLiteral("&&"));
    return int(text.count(QLatin1Char('&')));
}

} // namespace

class TestTsFiles : public QObject
{
    Q_OBJECT
private slots:
    void lupdateChangesNothing();
    void everyTextTranslated_data();
    void everyTextTranslated();
};

void TestTsFiles::lupdateChangesNothing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QStringList originals = tsFiles();
    QVERIFY2(originals.size() >= 2, qPrintable(originals.join(QLatin1Char(' '))));
    QJsonArray copies;
    for (const QString &ts : originals) {
        const QString copy = dir.filePath(QFileInfo(ts).fileName());
        QVERIFY2(QFile::copy(ts, copy), qPrintable(ts));
        copies.append(copy);
    }

    // The project as the update target writes it, its .ts files swapped for the copies.
    QString output;
    const QString project = dir.filePath(QStringLiteral("project.json"));
    QVERIFY2(run(QStringLiteral(CV_CMAKE),
                 {QStringLiteral("-DIN_FILE=" CV_LUPDATE_PROJECT), QStringLiteral("-DOUT_FILE=") + project,
                  QStringLiteral("-P"), QStringLiteral(CV_LUPDATE_PROJECT_SCRIPT)},
                 &output),
             qPrintable(output));
    QFile file(project);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
    file.close();
    QVERIFY(json.value(QLatin1String("sources")).toArray().size() > 20);
    json.insert(QLatin1String("translations"), copies);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(QJsonDocument(json).toJson());
    file.close();

    QStringList arguments{QStringLiteral("-project"), project};
    arguments += QString::fromUtf8(CV_LUPDATE_OPTIONS).split(QLatin1Char('|'), Qt::SkipEmptyParts);
    QVERIFY2(run(QStringLiteral(CV_LUPDATE), arguments, &output), qPrintable(output));
    QVERIFY2(output.contains(QLatin1String("0 new")), qPrintable(output));

    for (int i = 0; i < originals.size(); ++i) {
        QFile before(originals.at(i));
        QFile after(copies.at(i).toString());
        QVERIFY(before.open(QIODevice::ReadOnly) && after.open(QIODevice::ReadOnly));
        const QList<QByteArray> a = before.readAll().split('\n');
        const QList<QByteArray> b = after.readAll().split('\n');
        for (int line = 0; line < qMax(a.size(), b.size()); ++line) {
            const QByteArray was = a.value(line), now = b.value(line);
            QVERIFY2(was == now, qPrintable(QStringLiteral("%1 is not what lupdate makes of the sources "
                                                           "(run the update_translations target); line %2:\n"
                                                           "  in the file: %3\n  from lupdate: %4")
                                                .arg(originals.at(i))
                                                .arg(line + 1)
                                                .arg(QString::fromUtf8(was), QString::fromUtf8(now))));
        }
    }
}

void TestTsFiles::everyTextTranslated_data()
{
    QTest::addColumn<QString>("ts");
    for (const QString &ts : tsFiles())
        QTest::newRow(qPrintable(QFileInfo(ts).baseName())) << ts;
}

void TestTsFiles::everyTextTranslated()
{
    QFETCH(QString, ts);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QString output;
    QVERIFY2(run(QStringLiteral(CV_LRELEASE), {ts, QStringLiteral("-qm"), dir.filePath(QStringLiteral("out.qm"))},
                 &output),
             qPrintable(output));
    static const QRegularExpression summary(QStringLiteral("Generated (\\d+) translation\\(s\\) \\((\\d+) finished "
                                                           "and (\\d+) unfinished\\)"));
    const QRegularExpressionMatch m = summary.match(output);
    QVERIFY2(m.hasMatch(), qPrintable(output));
    QVERIFY2(m.captured(1).toInt() > 100, qPrintable(output));
    QVERIFY2(m.captured(3) == QLatin1String("0"), qPrintable(output));
    QVERIFY2(!output.contains(QLatin1String("untranslated")), qPrintable(output));

    QString error;
    const QList<Message> messages = readTs(ts, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!messages.isEmpty());
    for (const Message &message : messages) {
        const QString where = message.context + QStringLiteral(": \"") + message.source + QLatin1Char('"');
        QVERIFY2(message.type.isEmpty(), qPrintable(where + QStringLiteral(" is ") + message.type));
        if (message.translations.size() > 1)
            QVERIFY2(placeholders(message.translations.constLast()).contains(QStringLiteral("n")),
                     qPrintable(where + QStringLiteral(": the last plural form shows no count")));
        for (const QString &translation : message.translations) {
            QVERIFY2(!translation.trimmed().isEmpty(), qPrintable(where + QStringLiteral(" has an empty form")));
            const QString said = where + QStringLiteral(" -> \"") + translation + QLatin1Char('"');
            // A plural form may say "one" in words instead of %n.
            if (message.translations.size() > 1) {
                QStringList wanted = placeholders(message.source);
                wanted.removeAll(QStringLiteral("n"));
                QStringList got = placeholders(translation);
                got.removeAll(QStringLiteral("n"));
                QVERIFY2(got == wanted, qPrintable(said + QStringLiteral(": placeholders differ")));
            } else {
                QVERIFY2(placeholders(translation) == placeholders(message.source),
                         qPrintable(said + QStringLiteral(": placeholders differ")));
            }
            QVERIFY2(mnemonics(translation) == mnemonics(message.source),
                     qPrintable(said + QStringLiteral(": the keyboard mnemonic differs")));
            QVERIFY2(translation.count(QLatin1Char('\n')) == message.source.count(QLatin1Char('\n')),
                     qPrintable(said + QStringLiteral(": the line breaks differ")));
        }
    }
}

QTEST_GUILESS_MAIN(TestTsFiles)
#include "tst_tsfiles.moc"

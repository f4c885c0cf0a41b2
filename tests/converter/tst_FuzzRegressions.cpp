// Inputs that the fuzzing harnesses (fuzz/) or probes of the readers' limits
// found to crash, hang, leak or break what a run promises, each minimised and
// kept in tests/fixtures/fuzz. The part of a file's name before the first
// '-' names the harness, and so the reader the input goes through:
//
//   fuzz_convert_scheme-*   convertFile as a scheme file
//   fuzz_convert_style-*    convertFile as a style file (name holds "XStyle")
//   fuzz_read_xsde-*        the XSDE index's read, then a conversion
//   fuzz_links-*            the equipment-link index's readOneFile, then
//                           building, querying and saving the index
//
// Every file must be handled without a crash and give the result recorded in
// the table below; a new file without an entry fails the test. Each file is
// read from a scratch folder that is also the current folder and holds
// "canary.txt": external entities name that file, and no output may hold its
// text.

#include "CConvertDiagnostika.h"
#include "CConvertSivraAddLinks.h"
#include "CConvertSivraXSDE.h"
#include "CSchModusConverter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

struct Expectation
{
    const char *file;
    bool result; // what the reader returns for it
};

const Expectation expectations[] = {
    // Deeper than any document the readers accept: Qt's DOM parser recurses
    // once per level and overflowed the stack at about 25000 levels.
    {"fuzz_convert_scheme-deep-nesting.xml", false},
    {"fuzz_read_xsde-deep-nesting.xsde", false},
    {"fuzz_links-deep-nesting.xsde", false},
    // Entities that expand to more than the parser allows are refused.
    {"fuzz_convert_scheme-entity-expansion.xml", false},
    // External entities are never read: the documents convert without them.
    {"fuzz_convert_scheme-external-entity.xml", true},
    // Parameter entities (here one that would pull a local file into an
    // attribute value) are refused.
    {"fuzz_convert_scheme-external-parameter-entity.xml", false},
    {"fuzz_read_xsde-external-entity.xsde", true},
    {"fuzz_links-external-entity.xsde", true},
    // A raw control character (here U+0000 or U+0001) in an attribute value:
    // not well-formed XML. Qt's DOM parser let it through into an output
    // that no XML parser reads.
    {"fuzz_convert_scheme-control-character.xml", false},
    {"fuzz_convert_style-control-character.xml", false},
    {"fuzz_read_xsde-control-character.xsde", false},
    {"fuzz_links-control-character.xsde", false},
};

const char canaryText[] = "modus2sivra-canary-5be0a1f3";

QString fuzzFixtures()
{
    return QStringLiteral(FIXTURES_DIR "/fuzz");
}

QString harnessOf(const QString &fileName)
{
    return fileName.section(QLatin1Char('-'), 0, 0);
}

QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The document element of a well-formed document, else the empty string.
// QXmlStreamReader holds to the rules of XML where QDomDocument::setContent
// lets control characters and the like pass.
QString documentElementOf(const QByteArray &bytes)
{
    QXmlStreamReader reader(bytes);
    QString root;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && root.isEmpty())
            root = reader.name().toString();
    }
    return reader.hasError() ? QString() : root;
}

} // namespace

class tst_FuzzRegressions : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir dir;

    // The fixture under the name its reader needs: the converter chooses the
    // style mode by the file name.
    QString copyAs(const QString &fixture, const QString &name)
    {
        const QString path = dir.filePath(name);
        QFile::remove(path);
        if (!QFile::copy(fixture, path))
            qFatal("cannot copy %s", qPrintable(fixture));
        return path;
    }

    bool convert(const QString &input, const char *rootName, QString *problem);
    bool readXsde(const QString &input, QString *problem);
    bool readLinks(const QString &input, QString *problem);

    // A file of the scratch folder that holds the canary's text, or the empty
    // string when none does.
    QString canaryFoundIn() const
    {
        const QStringList files = QDir(dir.path()).entryList(QDir::Files);
        for (const QString &file : files) {
            if (file != QLatin1String("canary.txt")
                && readAll(dir.filePath(file)).contains(canaryText))
                return file;
        }
        return QString();
    }

private slots:
    void initTestCase();
    void everyExpectationHasItsFile();
    void regressions_data();
    void regressions();
};

// Runs twice on one converter, as hosts do: a failed run gives a reason and
// leaves no output, a successful one a complete document, and the second run
// gives the result and the bytes of the first.
bool tst_FuzzRegressions::convert(const QString &input, const char *rootName, QString *problem)
{
    CSchModusConverter converter;
    const QString output = dir.filePath(QStringLiteral("output.sivra.xml"));
    bool results[2] = {false, false};
    QByteArray bytes[2];
    for (int run = 0; run < 2; ++run) {
        QFile::remove(output);
        converter.diagnostika->addScheme(input, 0);
        results[run] = converter.convertFile(input, output);
        converter.diagnostika->fillUnknownTypes();
        if (!results[run]) {
            if (QFile::exists(output))
                *problem = QStringLiteral("a failed run left an output file");
            else if (converter.lastErrorText.isEmpty())
                *problem = QStringLiteral("a failed run gave no reason");
            continue;
        }
        bytes[run] = readAll(output);
        if (documentElementOf(bytes[run]) != QLatin1String(rootName))
            *problem = QStringLiteral("the output is not a complete %1").arg(rootName);
    }
    if (results[0] != results[1] || bytes[0] != bytes[1])
        *problem = QStringLiteral("the second run differs from the first");
    return results[0];
}

// Loads the index, then converts the example scheme with it: the conversion
// succeeds whatever the index holds, writes a well-formed document and leaves
// the index empty.
bool tst_FuzzRegressions::readXsde(const QString &input, QString *problem)
{
    CSchModusConverter converter;
    QString errorText;
    int errorLine = 0;
    int errorColumn = 0;
    const bool loaded = converter.sivraXSDE->read(input, &errorText, &errorLine, &errorColumn);
    if (!loaded && errorText.isEmpty())
        *problem = QStringLiteral("a failed load gave no reason");
    const QString output = dir.filePath(QStringLiteral("xsde-scheme.sivra.xml"));
    if (!converter.convertFile(QStringLiteral(EXAMPLES_DIR "/substation-composite.xml"), output))
        *problem = QStringLiteral("the example scheme was not converted");
    else if (documentElementOf(readAll(output)) != QLatin1String("Sivra_Document"))
        *problem = QStringLiteral("the output is not a complete Sivra_Document");
    else if (converter.sivraXSDE->sortedCount != 0)
        *problem = QStringLiteral("the index outlived the conversion");
    return loaded;
}

// Reads the file beside an example XSDE file, builds the index, queries every
// identifier with the file excluded and saves the index.
bool tst_FuzzRegressions::readLinks(const QString &input, QString *problem)
{
    CSchModusConverter converter;
    CConvertSivraAddLinks *links = converter.sivraAddLinks;
    const QString name = QStringLiteral("input.xsde");
    QString errorText;
    int errorLine = 0;
    int errorColumn = 0;
    const bool read = links->readOneFile(input, name, &errorText, &errorLine, &errorColumn);
    if (!read && errorText.isEmpty())
        *problem = QStringLiteral("a failed read gave no reason");
    if (!links->readOneFile(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde"),
            QStringLiteral("example.xsde"), nullptr, nullptr, nullptr))
        *problem = QStringLiteral("the example XSDE file was not read");
    links->createSortedListOfAllGuid();
    for (const Sivra_AddLinks_struct *record : qAsConst(links->links)) {
        if (links->getListOfFiles(record->equip, name).contains(name))
            *problem = QStringLiteral("getListOfFiles returned the excluded file");
    }
    const QString output = dir.filePath(QStringLiteral("links.xml"));
    if (!links->saveFile(output)
        || documentElementOf(readAll(output)) != QLatin1String("Sivra_EquipLinks"))
        *problem = QStringLiteral("the index was not saved as a complete document");
    return read;
}

void tst_FuzzRegressions::initTestCase()
{
    QVERIFY2(dir.isValid(), qPrintable(dir.errorString()));
    QFile canary(dir.filePath(QStringLiteral("canary.txt")));
    QVERIFY(canary.open(QIODevice::WriteOnly));
    QVERIFY(canary.write(canaryText) > 0);
    canary.close();
    // Relative system identifiers resolve here, whatever a parser takes as
    // the base of a document read from a device.
    QVERIFY(QDir::setCurrent(dir.path()));
}

void tst_FuzzRegressions::everyExpectationHasItsFile()
{
    for (const Expectation &expectation : expectations) {
        const QString path = fuzzFixtures() + QLatin1Char('/') + QLatin1String(expectation.file);
        QVERIFY2(QFile::exists(path), qPrintable(path));
    }
}

void tst_FuzzRegressions::regressions_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("expected");

    const QStringList files = QDir(fuzzFixtures()).entryList(QDir::Files, QDir::Name);
    QVERIFY2(!files.isEmpty(), qPrintable(fuzzFixtures()));
    for (const QString &file : files) {
        bool known = false;
        bool expected = false;
        for (const Expectation &expectation : expectations) {
            if (file == QLatin1String(expectation.file)) {
                known = true;
                expected = expectation.result;
            }
        }
        QTest::newRow(qPrintable(file)) << QDir(fuzzFixtures()).filePath(file) << known << expected;
    }
}

void tst_FuzzRegressions::regressions()
{
    QFETCH(QString, path);
    QFETCH(bool, known);
    QFETCH(bool, expected);
    QVERIFY2(known, "no expected result recorded for this file");

    const QString harness = harnessOf(QFileInfo(path).fileName());
    QString problem;
    bool result = false;
    if (harness == QLatin1String("fuzz_convert_scheme"))
        result = convert(copyAs(path, QStringLiteral("scheme.xml")), "Sivra_Document", &problem);
    else if (harness == QLatin1String("fuzz_convert_style"))
        result = convert(
            copyAs(path, QStringLiteral("Network-XStyle.xml")), "Sivra_StyleOfScheme", &problem);
    else if (harness == QLatin1String("fuzz_read_xsde"))
        result = readXsde(copyAs(path, QStringLiteral("index.xsde")), &problem);
    else if (harness == QLatin1String("fuzz_links"))
        result = readLinks(copyAs(path, QStringLiteral("input.xsde")), &problem);
    else
        QFAIL(qPrintable(QStringLiteral("no harness named %1").arg(harness)));
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QCOMPARE(result, expected);
    const QString leaked = canaryFoundIn();
    QVERIFY2(leaked.isEmpty(),
        qPrintable(QStringLiteral("%1 holds the text of a local file").arg(leaked)));
}

QTEST_GUILESS_MAIN(tst_FuzzRegressions)
#include "tst_FuzzRegressions.moc"

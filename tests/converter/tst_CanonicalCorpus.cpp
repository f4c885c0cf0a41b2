// Every output the converter writes, compared in canonical form
// (support/CanonicalXml.h: elements and their order, attribute sets and
// values, text; not the order of attributes) with the output recorded once
// and committed under tests/fixtures/canonical/:
//   - every example, with the XSDE file of the same name where one exists,
//     and substation-scheme.xml bound to its terminals (as `make demo` does);
//   - every Modus document among the tests' files (schemes and style files);
//     a fixture the converter refuses is recorded as refused;
//   - generated schemes of 10,000, 100,000 and 191,996 objects
//     (bench/SyntheticSchemeWriter.h), recorded by the digest of their
//     canonical form only.
// Small outputs are recorded as canonical text ("<path>.canon"), large ones
// compressed by qCompress ("<path>.canon.z"); on a difference the test names
// the first differing line and leaves both texts beside the test executable,
// in canonical-actual/, for a diff.
//
// To record the expected outputs anew (only after a change of output that is
// meant), run the test with MODUS2SIVRA_UPDATE_CANONICAL=1:
//   MODUS2SIVRA_UPDATE_CANONICAL=1 build/tests/tst_CanonicalCorpus
// and commit what changed in tests/fixtures/canonical/.
//
// Inputs are converted from copies whose modification time is fixed, read in
// UTC, so that the time stamps the outputs record do not depend on the
// checkout or the machine.
//
// The test also runs the command-line tool and a small host program
// (determinism_host) twice each on one file: two processes must write the
// same bytes.
#include "../../bench/SyntheticSchemeWriter.h"
#include "../support/CanonicalXml.h"
#include "../support/ModusTestSupport.h"
#include "CConvertSivraXSDE.h"
#include "CSchModusConverter.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

#include <ctime>

namespace {

const QString canonicalDir = QStringLiteral(FIXTURES_DIR "/canonical");
// Canonical texts larger than this are committed compressed.
const int compressAbove = 16 * 1024;
const char *const refusedText = "(the converter refuses this input)\n";

bool updating()
{
    return qEnvironmentVariableIntValue("MODUS2SIVRA_UPDATE_CANONICAL") == 1;
}

// Whether the file is a Modus document: its root element is "SDEDocument".
// Some hostile fixtures hold a document type declaration that stops the
// reader before the root; for those the opening tag in the text tells.
bool isModusDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.name() == QLatin1String("SDEDocument");
    }
    return ModusTest::readFile(path).contains("<SDEDocument>");
}

// The file of the same name with the extension ".xsde", when there is one.
QString xsdeBeside(const QString &path)
{
    const QFileInfo info(path);
    const QString xsde = info.dir().filePath(info.completeBaseName() + QStringLiteral(".xsde"));
    return QFileInfo::exists(xsde) ? xsde : QString();
}

// The name of an input's record: its path in the repository without ".xml".
QString recordName(const QString &path)
{
    const QString relative = QDir(QStringLiteral(TESTS_DIR "/..")).relativeFilePath(path);
    return relative.left(relative.size() - 4);
}

// Copies `source` into the folder under its own name with the fixed
// modification time; returns the copy's path, empty when that failed.
QString fixedCopy(const QTemporaryDir &dir, const QString &source)
{
    const QString copy = dir.filePath(QFileInfo(source).fileName());
    if (!QFile::copy(source, copy))
        return QString();
    QFile file(copy);
    const QDateTime fixed(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC);
    if (!file.open(QIODevice::ReadWrite)
        || !file.setFileTime(fixed, QFileDevice::FileModificationTime))
        return QString();
    return copy;
}

// One conversion of a copy of `input`, with the XSDE file when given.
struct CopyConversion
{
    // Empty when the output was written; the reason otherwise. `refused` is
    // set when the converter itself refused the input.
    QString run(const QString &input, const QString &xsde, bool bindTerminals)
    {
        if (!dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString copy = fixedCopy(dir, input);
        const QString xsdeCopy = xsde.isEmpty() ? QString() : fixedCopy(dir, xsde);
        if (copy.isEmpty() || (!xsde.isEmpty() && xsdeCopy.isEmpty()))
            return QStringLiteral("cannot copy %1 into %2").arg(input, dir.path());
        output = dir.filePath(QStringLiteral("output.sivra.xml"));
        CSchModusConverter converter;
        QString error;
        int line = 0;
        int column = 0;
        if (!xsdeCopy.isEmpty() && !converter.sivraXSDE->read(xsdeCopy, &error, &line, &column))
            return QStringLiteral("cannot read %1 (%2:%3: %4)")
                .arg(xsde)
                .arg(line)
                .arg(column)
                .arg(error);
        converter.bindTerminals = bindTerminals;
        refused = !converter.convertFile(copy, output);
        return QString();
    }

    QTemporaryDir dir;
    QString output;
    bool refused = false;
};

// The record's file as committed, the compressed one when it exists.
QString recordPath(const QString &name)
{
    const QString plain = canonicalDir + QLatin1Char('/') + name + QStringLiteral(".canon");
    const QString compressed = plain + QStringLiteral(".z");
    return QFileInfo::exists(compressed) ? compressed : plain;
}

QByteArray readRecord(const QString &name)
{
    const QString path = recordPath(name);
    const QByteArray content = ModusTest::readFile(path);
    return path.endsWith(QLatin1String(".z")) ? qUncompress(content) : content;
}

// Writes the record, compressed when large, and removes the other form.
bool writeRecord(const QString &name, const QByteArray &canonical)
{
    const QString plain = canonicalDir + QLatin1Char('/') + name + QStringLiteral(".canon");
    const QString compressed = plain + QStringLiteral(".z");
    const bool compress = canonical.size() > compressAbove;
    QFile::remove(compress ? plain : compressed);
    if (!QDir().mkpath(QFileInfo(plain).path()))
        return false;
    return ModusTest::writeFile(
        compress ? compressed : plain, compress ? qCompress(canonical, 9) : canonical);
}

// Leaves the expected and the actual text beside the test executable for
// a diff; returns where.
QString keepForDiff(const QString &name, const QByteArray &expected, const QByteArray &actual)
{
    const QString base
        = QCoreApplication::applicationDirPath() + QStringLiteral("/canonical-actual/") + name;
    QDir().mkpath(QFileInfo(base).path());
    ModusTest::writeFile(base + QStringLiteral(".expected.canon"), expected);
    ModusTest::writeFile(base + QStringLiteral(".actual.canon"), actual);
    return base + QStringLiteral(".{expected,actual}.canon");
}

// The first line where two canonical texts differ, both sides shown.
QString firstDifferentLine(const QByteArray &expected, const QByteArray &actual)
{
    const QList<QByteArray> expectedLines = expected.split('\n');
    const QList<QByteArray> actualLines = actual.split('\n');
    int i = 0;
    while (i < expectedLines.size() && i < actualLines.size()
        && expectedLines.at(i) == actualLines.at(i))
        ++i;
    return QStringLiteral("line %1: expected [%2], written [%3]")
        .arg(i + 1)
        .arg(QString::fromUtf8(expectedLines.value(i)), QString::fromUtf8(actualLines.value(i)));
}

// The record of a generated scheme: a few lines naming it, with the digest
// of its canonical output.
QByteArray digestRecord(int objects, qint64 elements, const QByteArray &digest)
{
    return "name: generated scheme (bench/SyntheticSchemeWriter.h)\nobjects: "
        + QByteArray::number(objects) + "\nelements: " + QByteArray::number(elements)
        + "\nsha256: " + digest + '\n';
}

// The process environment of a host program with Qt's hash seed left
// random, as in any host that does not fix it.
QProcessEnvironment hostEnvironment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_HASH_SEED"));
    environment.insert(QStringLiteral("MODUS2SIVRA_ELEMENT_LIBRARY"), QString());
    return environment;
}

// Runs the program and returns the bytes it wrote to `output`; empty, with
// the reason in `error`, when it did not succeed.
QByteArray runAndRead(
    const QString &program, const QStringList &arguments, const QString &output, QString *error)
{
    QProcess process;
    process.setProcessEnvironment(hostEnvironment());
    process.start(program, arguments);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        *error = QStringLiteral("%1 failed: %2")
                     .arg(program,
                         QString::fromLocal8Bit(process.readAllStandardError()).simplified());
        return QByteArray();
    }
    return ModusTest::readFile(output);
}

} // namespace

class tst_CanonicalCorpus : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void fileOutputsAreCanonicallyUnchanged_data();
    void fileOutputsAreCanonicallyUnchanged();
    void generatedSchemesAreCanonicallyUnchanged_data();
    void generatedSchemesAreCanonicallyUnchanged();
    void canonicalFormKeepsWhatMatters_data();
    void canonicalFormKeepsWhatMatters();
    void twoProcessesWriteTheSameBytes_data();
    void twoProcessesWriteTheSameBytes();
};

void tst_CanonicalCorpus::initTestCase()
{
    // The outputs record the input's modification time in local time.
    qputenv("TZ", "UTC");
    tzset();
}

void tst_CanonicalCorpus::fileOutputsAreCanonicallyUnchanged_data()
{
    QTest::addColumn<QString>("input");
    QTest::addColumn<QString>("xsde");
    QTest::addColumn<bool>("bindTerminals");
    QTest::addColumn<QString>("name");

    const QString bound = QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml");
    QTest::newRow("examples/substation-scheme.xml --bind-terminals")
        << bound << QString() << true << recordName(bound) + QStringLiteral(".bound");

    const QStringList files
        = ModusTest::xmlFilesUnder({QStringLiteral(EXAMPLES_DIR), QStringLiteral(TESTS_DIR)});
    int documents = 0;
    for (const QString &path : files) {
        if (!isModusDocument(path))
            continue;
        ++documents;
        const QString name = recordName(path);
        QTest::newRow(qPrintable(name)) << path << xsdeBeside(path) << false << name;
    }
    // A listing that found nothing would pass without comparing anything.
    if (documents == 0)
        qFatal("no Modus documents found under %s and %s", EXAMPLES_DIR, TESTS_DIR);
}

void tst_CanonicalCorpus::fileOutputsAreCanonicallyUnchanged()
{
    QFETCH(QString, input);
    QFETCH(QString, xsde);
    QFETCH(bool, bindTerminals);
    QFETCH(QString, name);

    CopyConversion conversion;
    const QString failure = conversion.run(input, xsde, bindTerminals);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QByteArray actual = refusedText;
    if (!conversion.refused) {
        QString error;
        actual = ModusTest::canonicalXml(ModusTest::readFile(conversion.output), &error);
        QVERIFY2(
            !actual.isEmpty(), qPrintable(QStringLiteral("the output does not parse: ") + error));
    }

    if (updating()) {
        QVERIFY2(writeRecord(name, actual), qPrintable(recordPath(name)));
        return;
    }
    const QByteArray expected = readRecord(name);
    QVERIFY2(!expected.isEmpty(),
        qPrintable(
            QStringLiteral("no record %1; run with MODUS2SIVRA_UPDATE_CANONICAL=1 to make it")
                .arg(recordPath(name))));
    if (actual != expected)
        QFAIL(qPrintable(firstDifferentLine(expected, actual) + QStringLiteral("; see ")
            + keepForDiff(name, expected, actual)));
}

void tst_CanonicalCorpus::generatedSchemesAreCanonicallyUnchanged_data()
{
    QTest::addColumn<int>("objects");
    QTest::newRow("10000 objects") << 10000;
    QTest::newRow("100000 objects") << 100000;
    QTest::newRow("191996 objects") << 191996;
}

void tst_CanonicalCorpus::generatedSchemesAreCanonicallyUnchanged()
{
    QFETCH(int, objects);
    QTemporaryDir source;
    QVERIFY(source.isValid());
    const QString scheme = source.filePath(QStringLiteral("scheme-%1.xml").arg(objects));
    {
        QByteArray bytes;
        SyntheticSchemeWriter(&bytes).write(objects);
        QVERIFY(ModusTest::writeFile(scheme, bytes));
    }
    CopyConversion conversion;
    const QString failure = conversion.run(scheme, QString(), false);
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    QVERIFY2(!conversion.refused, "the generated scheme was refused");

    QFile output(conversion.output);
    QVERIFY(output.open(QIODevice::ReadOnly));
    qint64 elements = 0;
    QString error;
    const QByteArray digest = ModusTest::canonicalDigest(&output, &elements, &error);
    QVERIFY2(!digest.isEmpty(), qPrintable(QStringLiteral("the output does not parse: ") + error));
    const QByteArray actual = digestRecord(objects, elements, digest);

    const QString path = canonicalDir + QStringLiteral("/generated/scheme-%1.digest").arg(objects);
    if (updating()) {
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QVERIFY2(ModusTest::writeFile(path, actual), qPrintable(path));
        return;
    }
    const QByteArray expected = ModusTest::readFile(path);
    QVERIFY2(!expected.isEmpty(),
        qPrintable(
            QStringLiteral("no record %1; run with MODUS2SIVRA_UPDATE_CANONICAL=1 to make it")
                .arg(path)));
    QCOMPARE(QString::fromLatin1(actual), QString::fromLatin1(expected));
}

// The comparison is only as strong as the canonical form: equal documents
// must give equal forms, and any real difference a different one.
void tst_CanonicalCorpus::canonicalFormKeepsWhatMatters_data()
{
    QTest::addColumn<QByteArray>("first");
    QTest::addColumn<QByteArray>("second");
    QTest::addColumn<bool>("equal");

    const QByteArray base = "<r><a x=\"1\" y=\"2\">t</a><b/></r>";
    QTest::newRow("attribute order")
        << base << QByteArray("<r><a y=\"2\" x=\"1\">t</a><b/></r>") << true;
    QTest::newRow("indentation") << base
                                 << QByteArray("<r>\n    <a x=\"1\" y=\"2\">t</a>\n    <b/>\n</r>")
                                 << true;
    QTest::newRow("empty element written open and closed")
        << base << QByteArray("<r><a x=\"1\" y=\"2\">t</a><b></b></r>") << true;
    QTest::newRow("attribute value")
        << base << QByteArray("<r><a x=\"1\" y=\"3\">t</a><b/></r>") << false;
    QTest::newRow("attribute missing")
        << base << QByteArray("<r><a x=\"1\">t</a><b/></r>") << false;
    QTest::newRow("attribute renamed")
        << base << QByteArray("<r><a x=\"1\" z=\"2\">t</a><b/></r>") << false;
    QTest::newRow("value moved to another name")
        << base << QByteArray("<r><a x=\"2\" y=\"1\">t</a><b/></r>") << false;
    QTest::newRow("element order")
        << base << QByteArray("<r><b/><a x=\"1\" y=\"2\">t</a></r>") << false;
    QTest::newRow("nesting") << base << QByteArray("<r><a x=\"1\" y=\"2\">t<b/></a></r>") << false;
    QTest::newRow("text") << base << QByteArray("<r><a x=\"1\" y=\"2\">u</a><b/></r>") << false;
    QTest::newRow("blank around text")
        << base << QByteArray("<r><a x=\"1\" y=\"2\"> t</a><b/></r>") << false;
    QTest::newRow("text of blanks only")
        << base << QByteArray("<r><a x=\"1\" y=\"2\">t</a><b> </b></r>") << false;
    QTest::newRow("line break inside a value")
        << QByteArray("<r a=\"1&#10;2\"/>") << QByteArray("<r a=\"1\\n2\"/>") << false;
    QTest::newRow("comment") << base << QByteArray("<r><!--c--><a x=\"1\" y=\"2\">t</a><b/></r>")
                             << false;
    QTest::newRow("declared encoding")
        << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>")
        << QByteArray("<?xml version=\"1.0\" encoding=\"windows-1251\"?><r/>") << false;
}

void tst_CanonicalCorpus::canonicalFormKeepsWhatMatters()
{
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, equal);

    const QByteArray a = ModusTest::canonicalXml(first);
    const QByteArray b = ModusTest::canonicalXml(second);
    QVERIFY(!a.isEmpty());
    QVERIFY(!b.isEmpty());
    QCOMPARE(a == b, equal);

    QBuffer buffer(&first);
    QVERIFY(buffer.open(QIODevice::ReadOnly));
    QBuffer other(&second);
    QVERIFY(other.open(QIODevice::ReadOnly));
    QCOMPARE(ModusTest::canonicalDigest(&buffer) == ModusTest::canonicalDigest(&other), equal);
}

void tst_CanonicalCorpus::twoProcessesWriteTheSameBytes_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("leadingArguments");
    QTest::addColumn<bool>("outputOption");

#ifdef MODUS2SIVRA_CLI
    QTest::newRow("command line") << QStringLiteral(MODUS2SIVRA_CLI)
                                  << QStringList {QStringLiteral("convert")} << true;
#endif
    QTest::newRow("host without a fixed hash seed")
        << QStringLiteral(DETERMINISM_HOST) << QStringList() << false;
}

void tst_CanonicalCorpus::twoProcessesWriteTheSameBytes()
{
    QFETCH(QString, program);
    QFETCH(QStringList, leadingArguments);
    QFETCH(bool, outputOption);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString input = fixedCopy(dir, QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml"));
    QVERIFY(!input.isEmpty());
    QByteArray outputs[2];
    for (int run = 0; run < 2; ++run) {
        const QString output = dir.filePath(QStringLiteral("run%1.sivra.xml").arg(run));
        QStringList arguments = leadingArguments;
        arguments << input;
        if (outputOption)
            arguments << QStringLiteral("-o");
        arguments << output;
        QString error;
        outputs[run] = runAndRead(program, arguments, output, &error);
        QVERIFY2(!outputs[run].isEmpty(), qPrintable(error));
    }
    // Equal in canonical form in any case: only the bytes may differ.
    QCOMPARE(ModusTest::canonicalXml(outputs[1]), ModusTest::canonicalXml(outputs[0]));
    // And byte for byte: attributes are written in the order they are set,
    // whatever the hash seed of the process (neither program fixes it).
    QVERIFY2(outputs[0] == outputs[1],
        ModusTest::firstDifference(outputs[0], outputs[1], "first run", "second run").constData());
}

QTEST_GUILESS_MAIN(tst_CanonicalCorpus)
#include "tst_CanonicalCorpus.moc"

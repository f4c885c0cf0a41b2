/*
 * Converts example, fixture and generated schemes and checks the audit of each run against the
 * input and the written output, which are read again independently of the converter. Helpers index
 * the output by id and look up entries by tag, so that a recorded outcome can be compared with
 * what was really written. Other tests fill an audit by hand to pin down its JSON form, its shared
 * tags and its invariant. Files go to one temporary folder, and a converter is created anew for a
 * test or data row, so that settings do not carry over.
 */
#include "CConversionAudit.h"
#include "CConvertDiagnostika.h"
#include "CConvertSivraXSDE.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include "../../bench/SyntheticSchemeWriter.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QSet>
#include <QTemporaryDir>
#include <QtTest>

// The audit of a run: one entry per "SDE" element of the input with the
// fate the output confirms, losses with their reasons, created objects,
// technological blocks, and its JSON form.
class tst_CConversionAudit : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the slots in the order of their declaration; one named like a test with _data
    // fills that test's table and is not a test itself.
    void everyObjectHasTheOutcomeTheOutputShows_data();
    void everyObjectHasTheOutcomeTheOutputShows();
    void lossReasons_data();
    void lossReasons();
    void containerNestedTooDeepIsLost();
    void substationSchemeListsUnknownTypesAsLost();
    void bindingListsCreatedObjects();
    void techBlocksListBindingAndRtid_data();
    void techBlocksListBindingAndRtid();
    void compositeDevicesAreTechBlocks();
    void sharedTagIsTheEntrysText_data();
    void sharedTagIsTheEntrysText();
    void jsonRoundTrip();
    void jsonKeepsTheDocumentedForm();
    void fromJsonRefusesAnotherVersion_data();
    void fromJsonRefusesAnotherVersion();
    void invariantViolationIsReported_data();
    void invariantViolationIsReported();
    void runViolatingTheInvariantIsADiagnosticsError();
    void failedRunKeepsWhatWasRead();

private:
    // Shared by the tests and removed with this object. Rows of one test write to the same file
    // name, so an output has to be read before the next row runs.
    QTemporaryDir dir;
};

namespace {

// Counts at every depth, so an object inside a container counts as well as the container.
int sdeElementCount(const QDomDocument &document)
{
    return document.elementsByTagName(QStringLiteral("SDE")).count();
}

// False both for a file that cannot be opened and for one that is not well-formed; the callers
// verify the result before they use the document.
bool readDocument(const QString &path, QDomDocument *document)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && document->setContent(&file);
}

// The line of the first "SDE" start tag carrying sTag="tag", counted from 1.
int lineOfTag(const QString &path, const QString &tag)
{
    // Searches the text instead of parsing it, which gives an expected line that does not depend
    // on the converter's reader. The start of the tag and its sTag must stand on one line of the
    // file.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    // The closing quote belongs to the needle, so that looking for tag 3 does not stop at tag 30.
    const QByteArray needle = "sTag=\"" + tag.toUtf8() + '"';
    int line = 0;
    while (!file.atEnd()) {
        const QByteArray text = file.readLine();
        ++line;
        if (text.contains("<SDE") && text.contains(needle))
            return line;
    }
    return -1;
}

// Gives the first match, or null. The pointer leads into the list entries() returns and must not
// be used once the audit has changed.
const Audit_Entry_struct *entryOfTag(const CConversionAudit &audit, const QString &tag)
{
    for (const Audit_Entry_struct &e : audit.entries()) {
        if (e.tag == tag)
            return &e;
    }
    return nullptr;
}

// Serves as the text of a failure and, in jsonRoundTrip, as the comparison of seven fields at
// once; a field taken out here is no longer compared there.
QString describe(const Audit_Entry_struct &e)
{
    // The strings go in through a single arg call, which fills their places together, so that a
    // tag holding something like "%5" is not taken for a place itself.
    return QStringLiteral("page %1, type %2, tag %3, line %4, %5 %6 %7")
        .arg(e.page)
        .arg(e.typeIndex)
        .arg(e.tag, QString::number(e.line), CConversionAudit::outcomeName(e.outcome), e.outputId,
            e.reason);
}

// The elements below parent that carry an id, by id.
void collectIds(const QDomElement &parent, QMultiHash<QString, QDomElement> *byId)
{
    for (QDomElement child = parent.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.hasAttribute(QStringLiteral("id")))
            byId->insert(child.attribute(QStringLiteral("id")), child);
        // Goes on below elements that have an id of their own, because merged objects are looked
        // for inside written ones.
        collectIds(child, byId);
    }
}

// Several elements may carry the same id, so all of them are kept and outcomeMismatch tries each
// one.
QMultiHash<QString, QDomElement> elementsById(const QDomDocument &output)
{
    QMultiHash<QString, QDomElement> byId;
    collectIds(output.documentElement(), &byId);
    return byId;
}

// The holder itself does not count: collectIds starts with the children, so an object is not found
// inside itself by its own id.
bool hasDescendantWithId(const QDomElement &holder, const QString &id)
{
    QMultiHash<QString, QDomElement> byId;
    collectIds(holder, &byId);
    return byId.contains(id);
}

// Checks each entry against the output: a written object is an element of
// the recorded name and id, a merged one sits inside the element it names,
// a lost one has a reason and a message.
QString outcomeMismatch(const CConversionAudit &audit, const QDomDocument &output)
{
    // Returns an empty string when every entry fits, otherwise the description of the first that
    // does not. Whether there are enough entries is for the caller to compare with the input.
    const QMultiHash<QString, QDomElement> byId = elementsById(output);
    for (const Audit_Entry_struct &e : audit.entries()) {
        switch (e.outcome) {
        case AuditOutcome::Written: {
            bool found = false;
            for (const QDomElement &element : byId.values(e.outputId))
                found = found || element.tagName() == e.element;
            // A written object keeps its tag as its id, so finding the recorded element is not
            // enough if the two differ.
            if (!found || e.outputId != e.tag)
                return QStringLiteral("written but not in the output: ") + describe(e);
            break;
        }
        // Here outputId names the holder. An entry with tag 1044 merged into 1002 needs an element
        // with id 1002 that has one with id 1044 somewhere below it.
        case AuditOutcome::Merged: {
            bool found = false;
            for (const QDomElement &holder : byId.values(e.outputId))
                found = found || hasDescendantWithId(holder, e.tag);
            if (!found)
                return QStringLiteral("merged but not inside its holder: ") + describe(e);
            break;
        }
        case AuditOutcome::Lost:
            if (e.reason.isEmpty() || e.message.isEmpty())
                return QStringLiteral("lost without a reason: ") + describe(e);
            break;
        case AuditOutcome::Pending:
            return QStringLiteral("no outcome: ") + describe(e);
        }
    }
    return QString();
}

// To be called before convertFile, which binds technological blocks by what was read here; without
// it the tests expect none to be bound.
bool loadXsde(CSchModusConverter *converter)
{
    QString error;
    int line = 0;
    int column = 0;
    return converter->sivraXSDE->read(
        QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde"), &error, &line, &column);
}

QString writeSyntheticScheme(const QTemporaryDir &dir, int objects)
{
    QByteArray bytes;
    SyntheticSchemeWriter(&bytes).write(objects);
    const QString path = dir.filePath(QStringLiteral("synthetic-%1.xml").arg(objects));
    QFile file(path);
    // A short write counts as a failure too. On success the file is closed when the function
    // returns, so its bytes are flushed before a converter opens the path.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

} // namespace

void tst_CConversionAudit::everyObjectHasTheOutcomeTheOutputShows_data()
{
    // This is the first slot to run, so a folder that could not be created shows here and not as a
    // failed conversion.
    QVERIFY(dir.isValid());
    QTest::addColumn<QString>("input");
    QTest::addColumn<bool>("bindTerminals");
    QStringList inputs;
    for (const QString &name : QDir(QStringLiteral(EXAMPLES_DIR))
                                   .entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name))
        inputs << QStringLiteral(EXAMPLES_DIR "/") + name;
    // entryList does not descend into folders, so the audit folder is listed as a second one.
    for (const char *folder : {"", "/audit"}) {
        const QDir fixtures(QStringLiteral(FIXTURES_DIR) + QLatin1String(folder));
        for (const QString &name :
            fixtures.entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Name)) {
            // Files with this prefix are left out because they go with a catalogue of their own;
            // lossReasons loads it before it converts such a scheme.
            if (!name.startsWith(QLatin1String("catalogue-")))
                inputs << fixtures.filePath(name);
        }
    }
    inputs << QStringLiteral(FIXTURES_DIR "/fuzz/fuzz_convert_scheme-external-entity.xml");
    // The file is named synthetic-1200.xml after the number passed, and that name also labels its
    // rows.
    inputs << writeSyntheticScheme(dir, 1200);
    // qAsConst keeps the loop from detaching the list. Each file gives two rows, since binding
    // terminals adds objects to the output and the outcomes of the input objects must hold then
    // too.
    for (const QString &path : qAsConst(inputs)) {
        const QString name = QFileInfo(path).fileName();
        QTest::newRow(qPrintable(name)) << path << false;
        QTest::newRow(qPrintable(name + QStringLiteral(" bound"))) << path << true;
    }
}

void tst_CConversionAudit::everyObjectHasTheOutcomeTheOutputShows()
{
    QFETCH(QString, input);
    QFETCH(bool, bindTerminals);
    CSchModusConverter converter;
    // Has to be set before convertFile, which reads it during the run.
    converter.bindTerminals = bindTerminals;
    const QString output = dir.filePath(QStringLiteral("out.xml"));
    QVERIFY(converter.convertFile(input, output));
    const CConversionAudit &audit = *converter.audit;

    QString problem;
    QVERIFY2(audit.checkInvariant(&problem), qPrintable(problem));
    QDomDocument source;
    QVERIFY(readDocument(input, &source));
    // Compares with a count taken from the source itself: an object that never got an entry would
    // not show in checks that only go through the entries.
    QCOMPARE(audit.totals().input, sdeElementCount(source));
    QDomDocument written;
    QVERIFY(readDocument(output, &written));
    // Compares with the file as read back from disk, so an outcome recorded for something that did
    // not reach the output fails here.
    const QString mismatch = outcomeMismatch(audit, written);
    QVERIFY2(mismatch.isEmpty(), qPrintable(mismatch));
    // Lines count from 1 and pages from 0, so a line of 0 or a negative page means that the
    // position was not recorded.
    for (const Audit_Entry_struct &e : audit.entries())
        QVERIFY2(e.line > 0 && e.page >= 0, qPrintable(describe(e)));
}

void tst_CConversionAudit::lossReasons_data()
{
    // expectedLost is the number of losses in the whole fixture, not in the row: the rows that
    // share a file repeat the same number. messagePart need only occur somewhere in the message.
    QTest::addColumn<QString>("fixture");
    QTest::addColumn<QString>("catalogue"); // empty: the built-in one
    QTest::addColumn<QString>("tag");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("messagePart");
    QTest::addColumn<int>("expectedLost");

    QTest::newRow("unknown type") << "unknown-type.xml"
                                  << ""
                                  << "2" << 7777 << "unknown-type"
                                  << "7777" << 1;
    QTest::newRow("style file") << "audit-XStyle.xml"
                                << ""
                                << "5" << 13 << "style-file"
                                << "style file" << 1;
    // The quotes are part of the expected text, so that a 2 inside another number does not satisfy
    // it.
    QTest::newRow("dead joint") << "dead-joint-bay.xml"
                                << ""
                                << "12" << 14 << "dead-joint-bay"
                                << "\"2\"" << 1;
    QTest::newRow("link in a container") << "link-in-container.xml"
                                         << ""
                                         << "3" << 28 << "link-in-container"
                                         << "container" << 1;
    QTest::newRow("nested in a breaker") << "not-read.xml"
                                         << ""
                                         << "2" << 14 << "not-read"
                                         << "no object is read" << 1;
    // Five rows use this fixture and expect five losses in all, one for each of the tags 1, 2, 3,
    // 5 and 7.
    QTest::newRow("outside a type") << "odd-places.xml"
                                    << ""
                                    << "1" << 13 << "not-read"
                                    << "no object is read" << 5;
    QTest::newRow("object of an unknown type") << "odd-places.xml"
                                               << ""
                                               << "2" << 8888 << "unknown-type"
                                               << "8888" << 5;
    // The object has type 13, but the message must name 8888, the type around it that caused the
    // loss.
    QTest::newRow("inside an object of an unknown type") << "odd-places.xml"
                                                         << ""
                                                         << "3" << 13 << "in-unknown-type"
                                                         << "8888" << 5;
    QTest::newRow("beside the unfolded view") << "odd-places.xml"
                                              << ""
                                              << "5" << 13 << "not-read"
                                              << "no object is read" << 5;
    QTest::newRow("type outside the objects") << "odd-places.xml"
                                              << ""
                                              << "7" << 13 << "not-read"
                                              << "no object is read" << 5;
    // This row and the next share a scheme and its catalogue. Each is one of the two losses, and
    // the messages name the types 14 and 13.
    QTest::newRow("no object class") << "catalogue-edge-types-scheme.xml"
                                     << "catalogue-edge-types.xml"
                                     << "3" << 14 << "no-object-class"
                                     << "type 14" << 2;
    QTest::newRow("container type without content") << "catalogue-edge-types-scheme.xml"
                                                    << "catalogue-edge-types.xml"
                                                    << "1" << 13 << "not-a-container"
                                                    << "type 13" << 2;
}

void tst_CConversionAudit::lossReasons()
{
    QFETCH(QString, fixture);
    QFETCH(QString, catalogue);
    QFETCH(QString, tag);
    QFETCH(int, type);
    QFETCH(QString, reason);
    QFETCH(QString, messagePart);
    QFETCH(int, expectedLost);

    CSchModusConverter converter;
    // Loaded into the converter's own library before the run. As each row makes a new converter, a
    // row without a catalogue starts with the built-in one again.
    if (!catalogue.isEmpty())
        QVERIFY(converter.library->load(QStringLiteral(FIXTURES_DIR "/audit/") + catalogue));
    const QString input = QStringLiteral(FIXTURES_DIR "/audit/") + fixture;
    QVERIFY(converter.convertFile(input, dir.filePath(QStringLiteral("loss.xml"))));
    const CConversionAudit &audit = *converter.audit;

    // The tag must be unique in the fixture, since both this lookup and lineOfTag take the first
    // match.
    const Audit_Entry_struct *entry = entryOfTag(audit, tag);
    QVERIFY(entry);
    QCOMPARE(entry->page, 0);
    QCOMPARE(entry->typeIndex, type);
    QCOMPARE(entry->line, lineOfTag(input, tag));
    QCOMPARE(int(entry->outcome), int(AuditOutcome::Lost));
    QCOMPARE(entry->reason, reason);
    QVERIFY2(entry->message.contains(messagePart), qPrintable(entry->message));
    // A lost object has nothing in the output to point to.
    QVERIFY(entry->outputId.isEmpty());

    const Audit_Totals_struct totals = audit.totals();
    QCOMPARE(totals.lost, expectedLost);
    // With pending entries left out of the sum, the equation also shows that none is left without
    // an outcome.
    QCOMPARE(totals.input, totals.written + totals.merged + totals.lost);
    QVERIFY(audit.checkInvariant());
    bool listed = false;
    // The list holds pairs of a reason and its count; other reasons may stand beside the expected
    // one, as in odd-places.xml.
    for (const auto &byReason : audit.lostByReason())
        listed = listed || (byReason.first == reason && byReason.second >= 1);
    QVERIFY(listed);
    // Per unknown type only the objects of that type count, not what they
    // hold.
    if (reason == QLatin1String("unknown-type"))
        QCOMPARE(audit.lostByUnknownType(), (QVector<QPair<int, int>> {{type, 1}}));
}

void tst_CConversionAudit::containerNestedTooDeepIsLost()
{
    // Containers nested one level deeper than the reader accepts, with a
    // breaker at the bottom.
    const int levels = 202;
    QByteArray bytes = "<SDEDocument><Pages><Page sSize=\"200 100\"><SDEObjects>\n";
    for (int i = 0; i < levels; ++i)
        bytes += "<Type typ=\"310\"><SDE sTag=\"c" + QByteArray::number(i)
            + "\" points=\"0 0,10 10\" nodes=\"1\"><SDEObjects>\n";
    bytes += "<Type typ=\"13\"><SDE sTag=\"deep\" origin=\"5 5\" nodes=\"1 2\"/></Type>\n";
    for (int i = 0; i < levels; ++i)
        bytes += "</SDEObjects></SDE></Type>\n";
    bytes += "</SDEObjects></Page></Pages></SDEDocument>\n";
    const QString input = dir.filePath(QStringLiteral("deep.xml"));
    QFile file(input);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    // Flushes the text before the converter opens the same file.
    file.close();

    CSchModusConverter converter;
    QVERIFY(converter.convertFile(input, dir.filePath(QStringLiteral("deep-out.xml"))));
    const CConversionAudit &audit = *converter.audit;
    // The 202 containers and the breaker make 203 entries, so objects beyond the limit are still
    // entered in the audit.
    QCOMPARE(audit.totals().input, levels + 1);
    const Audit_Entry_struct *deep = entryOfTag(audit, QStringLiteral("deep"));
    QVERIFY(deep);
    QCOMPARE(deep->typeIndex, 13);
    QCOMPARE(deep->line, levels + 2);
    QCOMPARE(deep->reason, QStringLiteral("container-too-deep"));
    // The message has to name the limit itself, not only the fact that it was passed.
    QVERIFY(deep->message.contains(QLatin1String("200")));
    // The outer containers are written.
    QCOMPARE(int(entryOfTag(audit, QStringLiteral("c0"))->outcome), int(AuditOutcome::Written));
    QVERIFY(audit.checkInvariant());
}

void tst_CConversionAudit::substationSchemeListsUnknownTypesAsLost()
{
    const QString input = QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml");
    CSchModusConverter converter;
    QVERIFY(converter.convertFile(input, dir.filePath(QStringLiteral("substation.xml"))));
    const CConversionAudit &audit = *converter.audit;

    // Every object once: the tags of the example are unique.
    QSet<QString> tags;
    for (const Audit_Entry_struct &e : audit.entries()) {
        // The test relies on this below: with a repeated tag, lineOfTag could give the line of
        // another object.
        QVERIFY2(!tags.contains(e.tag), qPrintable(e.tag));
        tags.insert(e.tag);
    }
    QStringList lostTags;
    for (const Audit_Entry_struct &e : audit.entries()) {
        if (e.outcome == AuditOutcome::Lost) {
            QCOMPARE(e.typeIndex, 9999);
            QCOMPARE(e.reason, QStringLiteral("unknown-type"));
            QCOMPARE(e.line, lineOfTag(input, e.tag));
            lostTags << e.tag;
        }
    }
    // Compares the order as well, so the entries have to follow the document, with 13 before 14.
    QCOMPARE(lostTags, QStringList({QStringLiteral("13"), QStringLiteral("14")}));
    // Both losses have one type and one reason, so each summary holds a single pair with the count
    // 2.
    const QVector<QPair<int, int>> byType = audit.lostByUnknownType();
    QCOMPARE(byType.size(), 1);
    QCOMPARE(byType.first().first, 9999);
    QCOMPARE(byType.first().second, 2);
    QCOMPARE(audit.lostByReason().size(), 1);
    QCOMPARE(audit.lostByReason().first().second, 2);
}

void tst_CConversionAudit::bindingListsCreatedObjects()
{
    const QString input = QStringLiteral(FIXTURES_DIR "/bind-terminals.xml");
    CSchModusConverter converter;
    const QString output = dir.filePath(QStringLiteral("bound.xml"));
    QVERIFY(converter.convertFile(input, output));
    // The first run is the counterpart: without binding nothing may be created and no line end
    // bound.
    QVERIFY(converter.audit->created().isEmpty());
    QCOMPARE(converter.lastRun.boundLineEnds, 0);
    QCOMPARE(converter.lastRun.createdPoints + converter.lastRun.hiddenConductors, 0);

    // The same converter runs again and overwrites the output. The audit starts anew with each
    // run, so the figures below belong to the second one alone.
    converter.bindTerminals = true;
    QVERIFY(converter.convertFile(input, output));
    const CConversionAudit &audit = *converter.audit;
    const Run_Statistics_struct &run = converter.lastRun;
    // Makes sure that the fixture exercises the binding; with zeros the comparisons below would
    // hold without showing anything.
    QVERIFY(run.boundLineEnds > 0);
    QVERIFY(run.createdPoints + run.hiddenConductors > 0);
    QCOMPARE(audit.totals().created, run.createdPoints + run.hiddenConductors);

    QDomDocument written;
    QVERIFY(readDocument(output, &written));
    const QMultiHash<QString, QDomElement> byId = elementsById(written);
    int points = 0;
    for (const Audit_Created_struct &c : audit.created()) {
        QVERIFY2(byId.contains(c.outputId), qPrintable(c.outputId));
        QCOMPARE(c.page, 0);
        // What is not a point must be a hidden conductor. As the total was compared above, the
        // number of points also settles that of the conductors.
        if (c.kind == QLatin1String("point"))
            ++points;
        else
            QCOMPARE(c.kind, QStringLiteral("hidden-conductor"));
    }
    QCOMPARE(points, run.createdPoints);
    int terminalEnds = written.elementsByTagName(QStringLiteral("TerminalFrom")).count()
        + written.elementsByTagName(QStringLiteral("TerminalTo")).count();
    // A bound line end gives one terminal element and a hidden conductor gives two, one at either
    // end: 3 bound ends and 1 conductor make 5 elements.
    QCOMPARE(run.boundLineEnds + 2 * run.hiddenConductors, terminalEnds);
}

void tst_CConversionAudit::techBlocksListBindingAndRtid_data()
{
    QTest::addColumn<bool>("withXsde");
    QTest::newRow("with the XSDE file") << true;
    QTest::newRow("without") << false;
}

void tst_CConversionAudit::techBlocksListBindingAndRtid()
{
    QFETCH(bool, withXsde);
    CSchModusConverter converter;
    if (withXsde)
        QVERIFY(loadXsde(&converter));
    QVERIFY(converter.convertFile(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml"),
        dir.filePath(QStringLiteral("tech.xml"))));
    const CConversionAudit &audit = *converter.audit;
    const Audit_Totals_struct totals = audit.totals();
    QCOMPARE(totals.techBound, converter.lastRun.boundTechCount);
    // Some blocks are bound with the XSDE file and none without it, so the binding comes from that
    // file and not from the scheme.
    QCOMPARE(totals.techBound > 0, withXsde);
    QCOMPARE(totals.techBound + totals.techUnbound, audit.techBlocks().size());
    // The raw lines are kept to look up what stands at a recorded line; lines count from 1, hence
    // the index of line - 1.
    QStringList inputLines;
    QFile input(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml"));
    QVERIFY(input.open(QIODevice::ReadOnly));
    while (!input.atEnd())
        inputLines << QString::fromUtf8(input.readLine());
    QSet<QString> blockTags;
    for (const Audit_Tech_struct &block : audit.techBlocks()) {
        // The line is that of the block's own element.
        QVERIFY(block.line > 0 && block.line <= inputLines.size());
        QVERIFY2(inputLines.at(block.line - 1).contains(QLatin1String("<Tech")),
            qPrintable(inputLines.at(block.line - 1)));
        QVERIFY(entryOfTag(audit, block.tag));
        // bound and equipment must agree in both directions: a bound block names its equipment, an
        // unbound one names none.
        QCOMPARE(block.bound, !block.equipment.isEmpty());
        blockTags.insert(block.tag);
    }
    // Every breaker and disconnector with a "Tech" is listed.
    QDomDocument source;
    QVERIFY(readDocument(input.fileName(), &source));
    const QDomNodeList objects = source.elementsByTagName(QStringLiteral("SDE"));
    int switching = 0;
    for (int i = 0; i < objects.count(); ++i) {
        const QDomElement sde = objects.at(i).toElement();
        // The type stands on the parent element. Without the attribute toInt gives 0, which is
        // neither 13 nor 14, so such an object is passed over.
        const int type = sde.parentNode().toElement().attribute(QStringLiteral("typ")).toInt();
        if ((type == 13 || type == 14) && !sde.firstChildElement(QStringLiteral("Tech")).isNull()) {
            QVERIFY2(blockTags.contains(sde.attribute(QStringLiteral("sTag"))),
                qPrintable(sde.attribute(QStringLiteral("sTag"))));
            ++switching;
        }
    }
    // Keeps the loop from passing without having checked enough objects, for instance after a
    // change to the example.
    QVERIFY(switching >= 4);
    // The breaker with tag 8 carries RTID 1008 in its "Tech".
    bool found = false;
    for (const Audit_Tech_struct &block : audit.techBlocks())
        found = found || (block.tag == QLatin1String("8") && !block.rtid.isEmpty());
    QVERIFY(found);
}

void tst_CConversionAudit::compositeDevicesAreTechBlocks()
{
    // The cell with tag 30 has its own "Tech" and three devices in "Techs",
    // RTID 3000 to 3003; the companion XSDE file records some of them.
    const QString input = QStringLiteral(EXAMPLES_DIR "/substation-composite.xml");
    CSchModusConverter converter;
    QString error;
    int line = 0;
    int column = 0;
    // Read before the conversion, as in loadXsde, but from the file that belongs to this example.
    QVERIFY(converter.sivraXSDE->read(
        QStringLiteral(EXAMPLES_DIR "/substation-composite.xsde"), &error, &line, &column));
    QVERIFY(converter.convertFile(input, dir.filePath(QStringLiteral("composite.xml"))));
    QStringList rtids;
    // Holds the line of the latest block seen, not of the first. Each block has to stand below the
    // one before it, and after the loop this is the line of the last.
    int firstLine = 0;
    for (const Audit_Tech_struct &block : converter.audit->techBlocks()) {
        if (block.tag != QLatin1String("30"))
            continue;
        rtids << block.rtid;
        QCOMPARE(block.typeIndex, 71);
        QVERIFY(block.line > firstLine);
        firstLine = block.line;
    }
    // Fixes the order too: the block of the cell itself comes first, then its devices as they
    // stand in the file.
    QCOMPARE(rtids,
        QStringList({QStringLiteral("3000"), QStringLiteral("3001"), QStringLiteral("3002"),
            QStringLiteral("3003")}));
    // In the example the last device stands five lines below the start tag of the cell; lines
    // added between them change this number.
    QCOMPARE(firstLine, lineOfTag(input, QStringLiteral("30")) + 5);
    // The run's figure of bound blocks counts the devices too, so that a
    // summary's "bound" and "not bound" add up to the blocks listed.
    const Audit_Totals_struct totals = converter.audit->totals();
    QCOMPARE(converter.lastRun.boundTechCount, totals.techBound);
    QCOMPARE(totals.techBound + totals.techUnbound, converter.audit->techBlocks().size());
}

void tst_CConversionAudit::sharedTagIsTheEntrysText_data()
{
    QTest::addColumn<int>("entry");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<bool>("shared");
    // The test registers two entries, 0 with tag 12 and 1 with tag 207. Only entry 1 asked for 207
    // may share; 5 and -1 lie outside the list and must be accepted without harm.
    QTest::newRow("the entry's tag") << 1 << "207" << true;
    QTest::newRow("another tag") << 1 << "208" << false;
    QTest::newRow("no such entry") << 5 << "207" << false;
    QTest::newRow("no entry") << -1 << "207" << false;
}

// A reader asking for the tag an entry was registered with gets the entry's
// own text, not a copy; any other tag comes back as given.
void tst_CConversionAudit::sharedTagIsTheEntrysText()
{
    QFETCH(int, entry);
    QFETCH(QString, tag);
    QFETCH(bool, shared);
    CConversionAudit audit;
    audit.beginRun(QStringLiteral("in.xml"), QStringLiteral("out.xml"));
    audit.addInput(0, 13, QStringLiteral("12"), 4);
    // QString::number makes a string with memory of its own, apart from the tag in the data table,
    // so equal pointers below can only come from sharing.
    audit.addInput(0, 13, QString::number(207), 5);
    const QString text = audit.sharedTag(entry, tag);
    QCOMPARE(text, tag);
    const QString &registered = audit.entries().at(1).tag;
    // Compares addresses, not contents, which are equal in every row. constData does not detach,
    // so asking for the pointer does not itself make a copy.
    QCOMPARE(text.constData() == registered.constData(), shared);
}

void tst_CConversionAudit::jsonRoundTrip()
{
    CSchModusConverter converter;
    // Binding and the XSDE file together fill the lists of created objects and of technological
    // blocks, which would otherwise have less or nothing to carry through the JSON.
    converter.bindTerminals = true;
    QVERIFY(loadXsde(&converter));
    QVERIFY(converter.convertFile(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml"),
        dir.filePath(QStringLiteral("round.xml"))));
    const CConversionAudit &audit = *converter.audit;
    const QByteArray json = audit.toJson();

    CConversionAudit read;
    QString error;
    QVERIFY2(CConversionAudit::fromJson(json, &read, &error), qPrintable(error));
    QCOMPARE(read.inputPath(), audit.inputPath());
    QCOMPARE(read.outputPath(), audit.outputPath());
    QCOMPARE(read.entries().size(), audit.entries().size());
    for (int i = 0; i < audit.entries().size(); ++i) {
        const Audit_Entry_struct &a = audit.entries().at(i);
        const Audit_Entry_struct &b = read.entries().at(i);
        // Covers page, type, tag, line, outcome, output id and reason; the element name and the
        // message are not in that text and are compared on their own.
        QCOMPARE(describe(b), describe(a));
        QCOMPARE(b.element, a.element);
        QCOMPARE(b.message, a.message);
    }
    QCOMPARE(read.created().size(), audit.created().size());
    QCOMPARE(read.techBlocks().size(), audit.techBlocks().size());
    // Writing the audit again must give the same bytes. This also covers the contents of the
    // created objects and the blocks, of which only the numbers are compared above.
    QCOMPARE(read.toJson(), json);
}

void tst_CConversionAudit::jsonKeepsTheDocumentedForm()
{
    CConversionAudit audit;
    audit.beginRun(QStringLiteral("in \"a\".xml"), QStringLiteral("out.xml"));
    // addInput returns the index of the new entry, and the mark methods take it to set the
    // outcome. One entry of each outcome is made, which gives the totals 3 = 1 + 1 + 1.
    audit.markWritten(audit.addInput(0, 13, QStringLiteral("1043"), 120), QStringLiteral("Object"),
        QStringLiteral("1043"));
    audit.markMerged(audit.addInput(0, 7, QStringLiteral("1044"), 131), QStringLiteral("1002"));
    audit.markLost(audit.addInput(1, 9999, QStringLiteral("1090"), 300),
        QStringLiteral("unknown-type"),
        QStringLiteral("Type 9999 is not in the element catalogue"));
    audit.addCreated(0, QStringLiteral("point"), QStringLiteral("5_from"));
    // No equipment is set and bound keeps its initial value, so the block is written as unbound,
    // with its RTID but without equipment.
    Audit_Tech_struct block;
    block.page = 0;
    block.typeIndex = 13;
    block.tag = QStringLiteral("1043");
    block.line = 121;
    block.rtid = QStringLiteral("77");
    audit.addTechBlock(block);

    const QByteArray json = audit.toJson();
    // The whole text is compared, so the order of the keys, the spacing and the line breaks are
    // fixed as well as the values.
    const QByteArray expected = R"({
  "formatVersion": 1,
  "input": "in \"a\".xml",
  "output": "out.xml",
  "totals": {"input": 3, "written": 1, "merged": 1, "lost": 1, "created": 1, "techBound": 0, "techUnbound": 1},
  "invariant": true,
  "lostByReason": [
    {"reason": "unknown-type", "count": 1}
  ],
  "lostByUnknownType": [
    {"type": 9999, "count": 1}
  ],
  "objects": [
    {"page": 0, "type": 13, "tag": "1043", "line": 120, "outcome": "written", "element": "Object", "id": "1043"},
    {"page": 0, "type": 7, "tag": "1044", "line": 131, "outcome": "merged", "into": "1002"},
    {"page": 1, "type": 9999, "tag": "1090", "line": 300, "outcome": "lost", "reason": "unknown-type", "message": "Type 9999 is not in the element catalogue"}
  ],
  "created": [
    {"page": 0, "kind": "point", "id": "5_from"}
  ],
  "techBlocks": [
    {"page": 0, "type": 13, "tag": "1043", "line": 121, "bound": false, "rtid": "77"}
  ]
}
)";
    QCOMPARE(QString::fromUtf8(json), QString::fromUtf8(expected));
    QJsonParseError parseError;
    // The text must also be acceptable to Qt's own parser, which does not depend on fromJson.
    QJsonDocument::fromJson(json, &parseError);
    QCOMPARE(parseError.error, QJsonParseError::NoError);

    // Text outside ASCII and control characters survive the round trip.
    const QString tag = QStringLiteral("Т-1 \"ВН\"\t\x01\\");
    // Goes into the same audit, so it has to come after the comparison with the expected text. The
    // string serves as tag and as message, to test the escaping of both.
    audit.markLost(audit.addInput(0, 13, tag, 9), QStringLiteral("not-read"), tag);
    CConversionAudit read;
    QString error;
    QVERIFY2(CConversionAudit::fromJson(audit.toJson(), &read, &error), qPrintable(error));
    QCOMPARE(read.entries().last().tag, tag);
    QCOMPARE(read.entries().last().message, tag);
    // JSON does not allow a raw control character in a string, so it has to appear in escaped
    // form.
    QVERIFY(audit.toJson().contains("\\u0001"));
}

void tst_CConversionAudit::fromJsonRefusesAnotherVersion_data()
{
    QTest::addColumn<QByteArray>("json");
    // The first three rows fail on the version or on the JSON itself; the last has the right
    // version and is refused for the content of an object.
    QTest::newRow("version 2") << QByteArray(R"({"formatVersion": 2, "objects": []})");
    QTest::newRow("no version") << QByteArray(R"({"objects": []})");
    QTest::newRow("not JSON") << QByteArray("{\"formatVersion\": 1,");
    QTest::newRow("unknown outcome")
        << QByteArray(R"({"formatVersion": 1, "objects": [{"outcome": "vanished"}]})");
}

void tst_CConversionAudit::fromJsonRefusesAnotherVersion()
{
    QFETCH(QByteArray, json);
    CConversionAudit audit;
    // Gives the audit something to lose. The document may turn out to be wrong only among its
    // objects, so the audit must not be changed before the whole of it has been accepted.
    audit.addInput(0, 1, QStringLiteral("kept"), 1);
    QString error;
    QVERIFY(!CConversionAudit::fromJson(json, &audit, &error));
    QVERIFY(!error.isEmpty());
    // A refused document leaves the audit as it was.
    QCOMPARE(audit.entries().size(), 1);
}

void tst_CConversionAudit::invariantViolationIsReported_data()
{
    QTest::addColumn<bool>("leavePending");
    QTest::newRow("entry without outcome") << true;
    QTest::newRow("all entries have outcomes") << false;
}

void tst_CConversionAudit::invariantViolationIsReported()
{
    QFETCH(bool, leavePending);
    CConversionAudit audit;
    audit.markWritten(audit.addInput(0, 13, QStringLiteral("1"), 3), QStringLiteral("Object"),
        QStringLiteral("1"));
    // Stays pending in the first row. Its tag and line are those looked for in the problem text,
    // so the report has to name this entry and not the one before it.
    const int second = audit.addInput(2, 14, QStringLiteral("2"), 4);
    if (!leavePending)
        audit.markMerged(second, QStringLiteral("1"));
    QString problem;
    QCOMPARE(audit.checkInvariant(&problem), !leavePending);
    QCOMPARE(problem.contains(QLatin1String("tag \"2\", line 4")), leavePending);
    QCOMPARE(audit.totals().pending, leavePending ? 1 : 0);
    // The JSON must carry the same verdict as checkInvariant, so that someone who has only the
    // file can see it.
    QCOMPARE(audit.toJson().contains("\"invariant\": true"), !leavePending);
}

void tst_CConversionAudit::runViolatingTheInvariantIsADiagnosticsError()
{
    // As if a writer forgot an object: once the document is written (the
    // progress signal of 70), the audit holds an entry without an outcome.
    CSchModusConverter converter;
    // Sender and context are the same object in one thread, so the lambda runs inside the emit and
    // the audit is exchanged while convertFile is still at work.
    connect(&converter, &CSchModusConverter::signalConvertSchemeProgress, &converter,
        [&converter](int progress) {
            // Entries must exist by then, which shows that the reading is done and would not add
            // to the audit put in its place.
            if (progress == 70 && !converter.audit->entries().isEmpty())
                *converter.audit = [&converter] {
                    // Takes the paths from the audit about to be replaced, so the assignment may
                    // only happen once the copy is complete. Its single entry never gets an
                    // outcome.
                    CConversionAudit copy;
                    copy.beginRun(converter.audit->inputPath(), converter.audit->outputPath());
                    copy.addInput(0, 13, QStringLiteral("1"), 8);
                    return copy;
                }();
        });
    // The run still succeeds: the violation is reported among the diagnostics and does not turn
    // the conversion into a failure.
    QVERIFY(converter.convertFile(QStringLiteral(FIXTURES_DIR "/audit/unknown-type.xml"),
        dir.filePath(QStringLiteral("violated.xml"))));
    bool reported = false;
    for (const Diagnostika_Errors_struct *error : qAsConst(converter.diagnostika->errors))
        reported = reported || error->message.contains(QLatin1String("without an outcome"));
    QVERIFY(reported);
}

void tst_CConversionAudit::failedRunKeepsWhatWasRead()
{
    const QString input = QStringLiteral(FIXTURES_DIR "/audit/unknown-type.xml");
    CSchModusConverter converter;
    QVERIFY(converter.convertFile(input, dir.filePath(QStringLiteral("first.xml"))));
    // The figures of a good run, with which those of the failed run below are compared.
    QCOMPARE(converter.audit->totals().input, 2);

    // The output cannot be written: the run fails after reading.
    const QString unwritable = dir.filePath(QStringLiteral("no-such-folder/out.xml"));
    // The folder does not exist and opening a file does not create it, so the failure comes from
    // the output alone.
    QVERIFY(!converter.convertFile(input, unwritable));
    // The reference is used again after the next run, so the converter has to reset its audit in
    // place and not put a new object there.
    const CConversionAudit &audit = *converter.audit;
    // The new path proves that these figures belong to the failed run and are not left over from
    // the first.
    QCOMPARE(audit.outputPath(), unwritable);
    QCOMPARE(audit.totals().input, 2);
    QCOMPARE(audit.totals().lost, 1);

    // A run that cannot read its input starts an empty audit.
    QVERIFY(!converter.convertFile(dir.filePath(QStringLiteral("missing.xml")), unwritable));
    // Nothing of the run before may remain, while the path of the missing input is still recorded.
    QCOMPARE(audit.totals().input, 0);
    QCOMPARE(audit.inputPath(), dir.filePath(QStringLiteral("missing.xml")));
}

// Starts the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the class with Q_OBJECT is declared in a source file, not in a header.
QTEST_GUILESS_MAIN(tst_CConversionAudit)
#include "tst_CConversionAudit.moc"

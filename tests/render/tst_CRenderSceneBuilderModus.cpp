// Pictures of Modus schemes: drawn through the converter's own reading in
// output units, with what was not converted outlined in red and its reason.
#include "RenderTestSupport.h"

#include "CConversionAudit.h"
#include "CRenderSceneBuilderModus.h"

#include <QtTest>

using namespace RenderTest;

namespace {

// The lost objects of a scene: id -> hover text.
QMap<QString, QString> lostObjects(const CRenderScene &scene)
{
    // The map is ordered by id, so callers may compare keys() with a list in ascending string
    // order. Should two lost objects carry the same id, the later one replaces the earlier.
    QMap<QString, QString> lost;
    for (const Render_Object_struct *object : scene.objects) {
        if (object->lost)
            lost.insert(scene.idOf(*object).toString(), scene.titleOf(*object).toString());
    }
    return lost;
}

bool hasRedOutline(const CRenderScene &scene, const Render_Object_struct *object)
{
    // The outline is looked for among the page primitives, which lie in the same page coordinates
    // as the frame, so no transform is applied. It may stand off from the frame but must not cut
    // into it. A null frame never counts as outlined, because QRectF::contains is false for it.
    for (const Render_Primitive_struct &p : scene.pagePrimitivesOf(*object)) {
        if (p.kind == Render_Primitive_struct::Rect && p.stroke == QColor(Qt::red)
            && p.rect.contains(object->frame))
            return true;
    }
    return false;
}

} // namespace

// No state is kept between the cases: each opens its own CRenderSource, and those that convert or
// write a file do so in a temporary directory that goes away with the case.
class tst_CRenderSceneBuilderModus : public QObject
{
    Q_OBJECT

private slots:
    void inputAndOutputAgree_data()
    {
        QTest::addColumn<QString>("example");
        for (const QString &name : schemeExamples())
            QTest::newRow(qPrintable(name)) << name;
    }

    // The input picture of a page holds the objects of the output picture
    // at the same places, plus only what was lost.
    void inputAndOutputAgree()
    {
        QFETCH(QString, example);
        QTemporaryDir dir;
        const QString output = convertExample(example, dir);
        QVERIFY(!output.isEmpty());
        CRenderSource input;
        CRenderSource converted;
        QString error;
        // No audit is passed for either side, so whatever is marked lost in the input picture was
        // found by reading the input alone.
        QVERIFY2(input.open(examplePath(example), CRenderCatalogue(), nullptr, &error),
            qPrintable(error));
        QCOMPARE(input.kind(), CRenderSource::Input);
        QVERIFY(converted.open(output, CRenderCatalogue(), nullptr, &error));
        QCOMPARE(input.pageCount(), converted.pageCount());
        for (int page = 0; page < input.pageCount(); ++page) {
            CRenderScene in;
            CRenderScene out;
            QVERIFY(input.build(page, &in, &error));
            QVERIFY(converted.build(page, &out, &error));
            QCOMPARE(in.width, out.width);
            QCOMPARE(in.background, out.background);
            // The output frames are indexed by id because the two pictures need not hold their
            // objects in the same order, and the input may have lost ones in between.
            QHash<QString, QRectF> frames;
            for (const Render_Object_struct *o : out.objects)
                frames.insert(out.idOf(*o).toString(), o->frame);
            int matched = 0;
            for (const Render_Object_struct *o : in.objects) {
                if (o->lost)
                    continue;
                const QString id = in.idOf(*o).toString();
                QVERIFY2(frames.contains(id), qPrintable(id));
                QCOMPARE(o->frame, frames.value(id));
                ++matched;
            }
            // Looking up each kept input object proves one direction only. The equal count proves
            // the other: the output page holds no object that the input picture lacks, as long as
            // ids do not repeat on a page.
            QCOMPARE(matched, out.objectCount());
        }
    }

    // Objects of a type the catalogue does not know are drawn from the input
    // with a red outline and the reason.
    void unknownTypesOutlinedInRed()
    {
        CRenderSource input;
        QString error;
        QVERIFY(input.open(
            examplePath(QStringLiteral("substation-scheme")), CRenderCatalogue(), nullptr, &error));
        CRenderScene scene;
        QVERIFY(input.build(0, &scene, &error));
        const QMap<QString, QString> lost = lostObjects(scene);
        QCOMPARE(lost.keys(), QStringList({QStringLiteral("13"), QStringLiteral("14")}));
        QVERIFY(lost.value(QStringLiteral("13")).contains(QLatin1String("9999")));
        // Comparing the two flags for every object works both ways: a lost object without an
        // outline fails, and so does an outline around an object that was kept.
        for (const Render_Object_struct *o : scene.objects)
            QCOMPARE(hasRedOutline(scene, o), o->lost);
        const QByteArray svg = CRenderSvgWriter::toSvg(scene, QStringLiteral("in"));
        // The prefix given to toSvg goes into the group's id only: object 13 becomes id "in-13"
        // while data-id stays "13".
        QVERIFY(svg.contains("<g id=\"in-13\" data-id=\"13\" data-type=\"typ 9999\" "
                             "data-outcome=\"lost\" class=\"lost\">\n<title>unknown-type"));
        QVERIFY(svg.contains("stroke=\"rgb(255,0,0)\""));
    }

    void auditLossesOutlinedInRed_data()
    {
        QTest::addColumn<bool>("byLine");
        QTest::newRow("matched by line") << true;
        QTest::newRow("matched by tag") << false;
    }

    // A loss the audit of a run names (here an object link inside a
    // container, which is read but not written) is outlined on the input picture with its reason;
    // the other objects carry the outcome the audit gives them.
    void auditLossesOutlinedInRed()
    {
        QFETCH(bool, byLine);
        QTemporaryDir dir;
        // The converter is handed in so that its audit can still be read after the conversion.
        CSchModusConverter converter;
        QVERIFY(!convertExample(QStringLiteral("two-pages-container"), dir, &converter).isEmpty());
        CConversionAudit audit;
        audit.beginRun(converter.audit->inputPath(), converter.audit->outputPath());
        QString expectedReason;
        QString lostTag;
        for (const Audit_Entry_struct &entry : converter.audit->entries()) {
            // The run is replayed into a second audit so that one row can withhold the line
            // numbers. With 0 for the line, an entry can be matched to its object only by what
            // remains, such as its tag. addInput has to come first, since its index is what the
            // mark calls refer to.
            const int index
                = audit.addInput(entry.page, entry.typeIndex, entry.tag, byLine ? entry.line : 0);
            if (entry.outcome == AuditOutcome::Lost) {
                audit.markLost(index, entry.reason, entry.message);
                lostTag = entry.tag;
                expectedReason = entry.reason;
            } else if (entry.outcome == AuditOutcome::Written) {
                audit.markWritten(index, entry.element, entry.outputId);
            } else if (entry.outcome == AuditOutcome::Merged) {
                audit.markMerged(index, entry.outputId);
            }
        }
        QVERIFY(!lostTag.isEmpty());
        // This pins the example to the loss the test is about; were it lost for another reason,
        // the checks below would prove something else.
        QCOMPARE(expectedReason, QStringLiteral("link-in-container"));

        CRenderSource input;
        QString error;
        QVERIFY(input.open(examplePath(QStringLiteral("two-pages-container")), CRenderCatalogue(),
            &audit, &error));
        CRenderScene scene;
        QVERIFY(input.build(0, &scene, &error));
        const QMap<QString, QString> lost = lostObjects(scene);
        QVERIFY2(lost.contains(lostTag), qPrintable(QStringList(lost.keys()).join(',')));
        QVERIFY(lost.value(lostTag).startsWith(expectedReason));
        int written = 0;
        for (const Render_Object_struct *o : scene.objects) {
            QCOMPARE(hasRedOutline(scene, o), o->lost);
            written += scene.outcomeOf(*o) == QLatin1String("written");
        }
        // Without this check the loop would also pass if no outcome of the audit reached the
        // scene.
        QVERIFY(written > 0);
    }

    void refusedInputs_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        // The style file has the same root element as the broken scheme below, so it cannot be
        // told from a scheme by its root alone.
        QTest::newRow("style file")
            << QStringLiteral("Net-XStyle.xml")
            << QByteArray("<SDEDocument><Styles/></SDEDocument>") << QStringLiteral("style file");
        QTest::newRow("other document") << QStringLiteral("a.xml") << QByteArray("<scheme/>")
                                        << QStringLiteral("\"scheme\", not a scheme document");
        QTest::newRow("not XML") << QStringLiteral("b.xml") << QByteArray("no xml at all")
                                 << QStringLiteral("not an XML document");
        // The text stops with two elements still open. It has to be reported as cut short, unlike
        // the row before, which has no markup at all.
        QTest::newRow("broken scheme")
            << QStringLiteral("c.xml") << QByteArray("<SDEDocument><Pages>")
            << QStringLiteral("ends too early");
    }

    void refusedInputs()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(name);
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing writes out the buffered bytes; opened earlier, the source could find an empty
        // file.
        file.close();
        CRenderSource source;
        QString error;
        QVERIFY(!source.open(path, CRenderCatalogue(), nullptr, &error));
        QVERIFY2(error.contains(message), qPrintable(error));
    }
};

// Scenes and SVG text are built here without a GUI application, so a core application is enough.
QTEST_GUILESS_MAIN(tst_CRenderSceneBuilderModus)
#include "tst_CRenderSceneBuilderModus.moc"

/*
 * Drives CSchModusConverter through Qt Test, mostly from XML text or an example file to the
 * written output, which is parsed again or compared byte by byte. Some tests skip the file path:
 * they fill the converter's run state or its input document by hand and call one step of the
 * conversion, because a completed convertFile leaves that state cleared. A fresh converter is made
 * inside a test function, and a test that reuses one does so to look for state carried from one
 * run to the next. The temporary folder is shared by all tests, so file names either differ, are
 * overwritten, or are removed before use.
 */
#include "../support/ModusTestSupport.h"
#include "CConversionRun.h"
#include "CConvertDiagnostika.h"
#include "CConvertPages.h"
#include "CConvertSDE.h"
#include "CConvertSivraXSDE.h"
#include "CConvertType.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QColor>
#include <QDomDocument>
#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

// Several tests count on these values: 17 becomes the scheme's counter, 800 and 600 grow by 20 to
// the page's size, and 16777215 is 0xFFFFFF, hence white. Type 24 gives one bus, type 7 two
// points, and 9999 stands for a type the catalogue does not have. Changing a value here changes
// expectations in tests far below.
const char onePageScheme[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument>
  <Counters lastSTag="17"/>
  <Pages>
    <Page sSize="800 600" title="Main" schemeType="network" color="16777215">
      <Tech keyLink="K1" ownerLink="O1"/>
      <SDEObjects>
        <Type typ="24"><SDE sTag="1"/></Type>
        <Type typ="7"><SDE sTag="2"/><SDE sTag="3"/></Type>
        <Type typ="9999"><SDE sTag="4"/></Type>
      </SDEObjects>
    </Page>
  </Pages>
</SDEDocument>
)";

// A root with nothing in it, for the defaults of a scheme without pages and as the smallest
// content for a style file.
const char noPagesScheme[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument/>
)";

using ModusTest::childTags;

// Flattens the recorded signals to their first argument, in order of emission, so that a whole
// progress sequence can be compared with one list.
QList<int> progressValues(const QSignalSpy &spy)
{
    QList<int> values;
    for (const QList<QVariant> &call : spy)
        values << call.at(0).toInt();
    return values;
}

} // namespace

class tst_CSchModusConverter : public QObject
{
    Q_OBJECT

private:
    // Shared by all the tests and removed with its content when the test object is destroyed. A
    // file written by one data row is still there for the next, so a check that an output does not
    // exist needs a name of its own or a removal first.
    QTemporaryDir dir;

    // Warns instead of failing, because the QVERIFY macros return without a value and cannot stand
    // in a function that returns one. The caller's own comparisons then fail on the document it
    // gets.
    static QDomDocument load(const QString &path)
    {
        QDomDocument document;
        if (!ModusTest::readDocument(path, &document))
            qWarning("cannot parse %s", qPrintable(path));
        return document;
    }

    // Writes the text as a fixture, converts it and parses the result. The name matters: one
    // containing "XStyle" switches the converter to style files. Two calls with the same name
    // overwrite the same input and output.
    QDomDocument convert(CSchModusConverter &converter, const QByteArray &xml,
        const QString &name = QStringLiteral("scheme.xml"))
    {
        const QString input = ModusTest::writeFixture(dir, name, xml);
        // The suffix is appended to the full name, so "scheme.xml" gives "scheme.xml.out";
        // schemeSections opens the output by that name.
        const QString output = input + QStringLiteral(".out");
        if (!converter.convertFile(input, output))
            qWarning("conversion of %s failed", qPrintable(input));
        return load(output);
    }

    // The bytes convertFile writes for input, into a folder of its own named
    // run (the output's name is the same in every folder).
    QByteArray convertedBytes(
        CSchModusConverter &converter, const QString &input, const QString &run)
    {
        // The folder has to exist before the conversion, since convertFile fails when the output's
        // folder is missing.
        QDir(dir.path()).mkpath(run);
        const QString output = dir.filePath(run + QStringLiteral("/out.xml"));
        if (!converter.convertFile(input, output))
            qWarning("conversion of %s failed", qPrintable(input));
        QFile file(output);
        // A failed conversion shows up here as an empty array. Callers must check for that, or two
        // failures would compare as equal.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

private slots:
    // Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it
    // fills the table of rows for the slot of the same name without the ending, which then runs
    // once per row.
    void inputSizeLimit_data();
    void inputSizeLimit();
    void progress_data();
    void progress();
    void modeFromFileName_data();
    void modeFromFileName();
    void schemeSections();
    void styleSections();
    void schemeAttributes();
    void pageSizes_data();
    void pageSizes();
    void pageExtentFromObjects_data();
    void pageExtentFromObjects();
    void pageAndSchemeHoldEveryFrame_data();
    void pageAndSchemeHoldEveryFrame();
    void schemeSize_data();
    void schemeSize();
    void objectElementsByClass();
    void typesAcrossPages();
    void unknownAndSpecialTypes();
    void tablesCountAsObjects_data();
    void tablesCountAsObjects();
    void schemeWithoutPagesAfterOneWithPages();
    void repeatedRunsGiveSameOutput();
    void runsOnOneConverterShareNoState_data();
    void runsOnOneConverterShareNoState();
    void attributesWrittenInSettingOrder_data();
    void attributesWrittenInSettingOrder();
    void failedWriteLeavesNothing();
    void failedReadReleasesLoadedEquipment();
    void unusableCatalogueFailsTheRun_data();
    void unusableCatalogueFailsTheRun();
    void windows1251Input();
    void encodings_data();
    void encodings();
    void saveOriginalFileAndElementText();
    void colorFromName();
    void colorComparedWithBackground_data();
    void colorComparedWithBackground();
};

// A scheme or style file larger than maxInputSize is refused before it is
// read: nothing is written; at the limit it converts.
void tst_CSchModusConverter::inputSizeLimit_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("xml");
    QTest::newRow("scheme") << "limit.xml" << QByteArray(onePageScheme);
    // "XStyle" in the name makes this row take the style branch, so the limit is checked in both
    // modes.
    QTest::newRow("style file") << "Limit-XStyle.xml" << QByteArray(noPagesScheme);
}

void tst_CSchModusConverter::inputSizeLimit()
{
    QFETCH(QString, name);
    QFETCH(QByteArray, xml);
    const QString input = ModusTest::writeFixture(dir, name, xml);
    const QString output = dir.filePath(name + QStringLiteral(".out"));
    CSchModusConverter converter;
    // The first check is on the untouched default; the lines after it replace the limit.
    QCOMPARE(converter.maxInputSize, CXmlLimits::defaultMaxInputSize);
    // One byte short of the file's size, the smallest difference that must be refused. Together
    // with the equal limit further down this pins the comparison: size greater than limit fails,
    // size equal to limit passes.
    converter.maxInputSize = xml.size() - 1;
    QVERIFY(!converter.convertFile(input, output));
    QVERIFY2(converter.lastErrorText.contains(
                 QStringLiteral("is %1 bytes, more than the input-size limit of %2 bytes")
                     .arg(xml.size())
                     .arg(xml.size() - 1)),
        qPrintable(converter.lastErrorText));
    // No line is reported, as the refusal comes from the size and not from a place in the text.
    // The encodings test expects a line above 0 for input that fails while it is parsed.
    QCOMPARE(converter.lastErrorLine, 0);
    QVERIFY(!QFile::exists(output));
    // The same converter is used again, so the test also shows that a refusal does not block the
    // next run.
    converter.maxInputSize = xml.size();
    QVERIFY2(converter.convertFile(input, output), qPrintable(converter.lastErrorText));
    QVERIFY(QFile::exists(output));
}

// The rows list the exact sequence of progress values, so adding, dropping or moving a progress
// step in the converter means changing these lists.
void tst_CSchModusConverter::progress_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QList<int>>("expected");

    // 50 is reported twice in a row, and the comparison covers the repetition. Schemes and style
    // files share this sequence although a style file's pages are not read.
    const QList<int> full {5, 15, 20, 25, 40, 45, 50, 50, 70, 95, 100};
    QTest::newRow("scheme") << "scheme" << true << full;
    QTest::newRow("style") << "style" << true << full;
    // A run that cannot read its input stops after the first value, whether the file is missing or
    // malformed. One that cannot write stops after 70, so 95 and 100 are seen just for runs that
    // succeed.
    QTest::newRow("missing input") << "missing" << false << QList<int> {5};
    QTest::newRow("not well-formed") << "broken" << false << QList<int> {5};
    QTest::newRow("unwritable output")
        << "unwritable" << false << QList<int> {5, 15, 20, 25, 40, 45, 50, 50, 70};
}

// Starts from a good input and a writable output, then replaces the one of them that the row's
// kind is about.
void tst_CSchModusConverter::progress()
{
    QFETCH(QString, kind);
    QFETCH(bool, result);
    QFETCH(QList<int>, expected);

    QString input = ModusTest::writeFixture(dir, QStringLiteral("progress.xml"), onePageScheme);
    // Named after the data row, so the check for the output's existence cannot be misled by a file
    // from an earlier row.
    QString output = dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + ".out");
    if (kind == QLatin1String("style"))
        input = ModusTest::writeFixture(dir, QStringLiteral("Progress-XStyle.xml"), noPagesScheme);
    else if (kind == QLatin1String("missing"))
        input = dir.filePath(QStringLiteral("does-not-exist.xml"));
    else if (kind == QLatin1String("broken"))
        input = ModusTest::writeFixture(
            dir, QStringLiteral("broken.xml"), "<SDEDocument><Pages></SDEDocument>");
    else if (kind == QLatin1String("unwritable"))
        output = dir.filePath(QStringLiteral("no-such-folder/out.xml"));

    CSchModusConverter converter;
    // The spy has to be connected before the conversion starts, or the first values would be
    // missed.
    QSignalSpy spy(&converter, &CSchModusConverter::signalConvertSchemeProgress);
    QCOMPARE(converter.convertFile(input, output), result);
    QCOMPARE(progressValues(spy), expected);
    // The output exists exactly when the run succeeded: a failed row must leave no file, not even
    // a partial one.
    QCOMPARE(QFile::exists(output), result);
    if (!result)
        QVERIFY(!converter.lastErrorText.isEmpty());
    // A failed run leaves no scheme state behind.
    QVERIFY(converter.run()->types.isEmpty());
    // This check and the one before it also run for the successful rows, so a completed conversion
    // drops its types and pages too. Tests that want to look at them call readScheme directly.
    QCOMPARE(converter.pages->pageCount, 0);
}

// Mode 2 is the style file and mode 1 the scheme. The name after the last slash decides, whatever
// its case: "/data/XStyle/net.xml" has the name "net.xml" and so gives 1, while a path without a
// slash is taken whole.
void tst_CSchModusConverter::modeFromFileName_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<int>("mode");

    QTest::newRow("XStyle in file name") << "/data/Net-XStyle.xml" << 2;
    QTest::newRow("lower case xstyle") << "/data/net-xstyle.xml" << 2;
    QTest::newRow("XStyle only in a folder") << "/data/XStyle/net.xml" << 1;
    QTest::newRow("no slash, whole path is the name") << "plainXSTYLE.xml" << 2;
    QTest::newRow("plain scheme") << "/data/net.xml" << 1;
}

void tst_CSchModusConverter::modeFromFileName()
{
    QFETCH(QString, path);
    QFETCH(int, mode);

    CSchModusConverter converter;
    // The paths name no real input, so the conversion is expected to fail. The mode can still be
    // checked because it is set from the name before the file is read.
    QVERIFY(!converter.convertFile(path, dir.filePath(QStringLiteral("mode.out"))));
    QCOMPARE(converter.mode, mode);
}

// Checks the frame of a scheme's output: the root, its version, and the sections in their exact
// order.
void tst_CSchModusConverter::schemeSections()
{
    CSchModusConverter converter;
    const QDomDocument output = convert(converter, onePageScheme);
    const QDomElement root = output.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("Sivra_Document"));
    QCOMPARE(root.attribute(QStringLiteral("version")), QStringLiteral("36"));
    // The value is a time, so just its shape can be compared: day, month and year with dots, two
    // blanks, then hours, minutes and seconds, also with dots.
    QVERIFY(
        QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4}  \\d\\d\\.\\d\\d\\.\\d\\d$"))
            .match(root.attribute(QStringLiteral("lastModifiedXSDE")))
            .hasMatch());
    // Compares the whole list, so a missing, additional or moved section fails the test.
    QCOMPARE(childTags(root),
        QStringList({"DetailLevels", "VoltageClass", "ColorStyle", "TableLineStyles",
            "CustomElements", "TableKA", "Pages", "Sivra_Scheme", "Pictures"}));

    // Read as raw lines because the parsed document no longer shows how the declaration was
    // written. readLine keeps the line end, so the first comparison also fixes a bare newline
    // after the declaration, and the second puts the root at the start of the next line.
    QFile file(dir.filePath(QStringLiteral("scheme.xml.out")));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readLine() == "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    QVERIFY(file.readLine().startsWith("<Sivra_Document "));
}

void tst_CSchModusConverter::styleSections()
{
    CSchModusConverter converter;
    // A style file's pages are not read, even when it has some.
    const QDomDocument output
        = convert(converter, onePageScheme, QStringLiteral("Grid-XStyle.xml"));
    const QDomElement root = output.documentElement();
    QCOMPARE(root.tagName(), QStringLiteral("Sivra_StyleOfScheme"));
    QCOMPARE(root.attribute(QStringLiteral("version")), QStringLiteral("36"));
    QVERIFY(root.hasAttribute(QStringLiteral("lastModifiedXStyle")));
    QVERIFY(!root.hasAttribute(QStringLiteral("lastModifiedXSDE")));
    // The input is the same text that gives nine sections under a scheme's name. With a style
    // file's name it gives these four, so the name and not the content decides.
    QCOMPARE(
        childTags(root), QStringList({"VoltageClass", "ColorStyle", "TableLineStyles", "TableKA"}));
    QCOMPARE(converter.diagnostika->getNumberOfErrors(), 0);
}

void tst_CSchModusConverter::schemeAttributes()
{
    CSchModusConverter converter;
    QDomElement scheme = convert(converter, onePageScheme)
                             .documentElement()
                             .firstChildElement(QStringLiteral("Sivra_Scheme"));
    // The counter comes from the "Counters" element, the two links from the page's "Tech" element,
    // and the rest from the page itself: its title becomes the scheme's name.
    QCOMPARE(scheme.attribute(QStringLiteral("lastCounter")), QStringLiteral("17"));
    QCOMPARE(scheme.attribute(QStringLiteral("name")), QStringLiteral("Main"));
    QCOMPARE(scheme.attribute(QStringLiteral("schemeType")), QStringLiteral("network"));
    QCOMPARE(
        scheme.attribute(QStringLiteral("background-color")), QStringLiteral("rgb(255,255,255)"));
    QCOMPARE(scheme.attribute(QStringLiteral("keyLink")), QStringLiteral("K1"));
    QCOMPARE(scheme.attribute(QStringLiteral("ownerLink")), QStringLiteral("O1"));

    // Converted again on the same converter, now without pages. The counter and the links are left
    // out altogether, whereas the name and the type are still written, though without a value.
    scheme = convert(converter, noPagesScheme)
                 .documentElement()
                 .firstChildElement(QStringLiteral("Sivra_Scheme"));
    QVERIFY(!scheme.hasAttribute(QStringLiteral("lastCounter")));
    QVERIFY(!scheme.hasAttribute(QStringLiteral("keyLink")));
    QVERIFY(!scheme.hasAttribute(QStringLiteral("ownerLink")));
    QVERIFY(scheme.hasAttribute(QStringLiteral("name")));
    QVERIFY(scheme.hasAttribute(QStringLiteral("schemeType")));
    // With no page size and no objects the size is the default of 2000 plus the margin of 20.
    QCOMPARE(scheme.attribute(QStringLiteral("width")), QStringLiteral("2020"));
    QCOMPARE(scheme.attribute(QStringLiteral("height")), QStringLiteral("2020"));
    QCOMPARE(
        scheme.attribute(QStringLiteral("background-color")), QStringLiteral("rgb(255,255,255)"));
}

// A size is used if splitting "sSize" at single blanks gives exactly two parts; otherwise 2000 by
// 2000 is taken. In both cases 20 is added: "800 600" gives 820 and 620, a lone "800" gives 2020
// and 2020.
void tst_CSchModusConverter::pageSizes_data()
{
    QTest::addColumn<QString>("pageAttributes");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");
    QTest::addColumn<QString>("colour");

    QTest::newRow("two numbers") << "sSize=\"800 600\""
                                 << "820"
                                 << "620"
                                 << "rgb(255,255,255)";
    QTest::newRow("one number") << "sSize=\"800\""
                                << "2020"
                                << "2020"
                                << "rgb(255,255,255)";
    QTest::newRow("three numbers") << "sSize=\"800 600 1\""
                                   << "2020"
                                   << "2020"
                                   << "rgb(255,255,255)";
    // The second blank makes an empty part between the numbers, so there are three parts and the
    // default applies.
    QTest::newRow("two blanks") << "sSize=\"800  600\""
                                << "2020"
                                << "2020"
                                << "rgb(255,255,255)";
    QTest::newRow("no size") << ""
                             << "2020"
                             << "2020"
                             << "rgb(255,255,255)";
    // Two parts, so the text is accepted as a size, but neither part is a number. Both count as 0,
    // and the margin alone remains: 0 + 20 = 20.
    QTest::newRow("not numbers") << "sSize=\"a b\""
                                 << "20"
                                 << "20"
                                 << "rgb(255,255,255)";
    // Red sits in the lowest byte of a packed colour: 255 is 0x0000FF, which is full red and not
    // blue.
    QTest::newRow("packed colour") << "color=\"255\""
                                   << "2020"
                                   << "2020"
                                   << "rgb(255,0,0)";
    // The digits after the dollar sign are in the order blue, green, red. E6 F0 FA is therefore
    // turned round to FA F0 E6, and the result is written with a hash sign instead of as
    // "rgb(...)".
    QTest::newRow("dollar colour") << "color=\"$E6F0FA\""
                                   << "2020"
                                   << "2020"
                                   << "#FAF0E6";
}

void tst_CSchModusConverter::pageSizes()
{
    QFETCH(QString, pageAttributes);
    QFETCH(QString, width);
    QFETCH(QString, height);
    QFETCH(QString, colour);

    // The row's attributes are placed into a page with no objects, so nothing but "sSize" or the
    // default can set the page's size.
    const QByteArray xml
        = QStringLiteral("<SDEDocument><Pages><Page title=\"P\" %1/></Pages></SDEDocument>")
              .arg(pageAttributes)
              .toUtf8();
    CSchModusConverter converter;
    const QDomElement page = convert(converter, xml)
                                 .documentElement()
                                 .firstChildElement(QStringLiteral("Pages"))
                                 .firstChildElement(QStringLiteral("Page"));
    QCOMPARE(page.attribute(QStringLiteral("name")), QStringLiteral("P"));
    // Pages are numbered from 0.
    QCOMPARE(page.attribute(QStringLiteral("index")), QStringLiteral("0"));
    QCOMPARE(page.attribute(QStringLiteral("width")), width);
    QCOMPARE(page.attribute(QStringLiteral("height")), height);
    QCOMPARE(page.attribute(QStringLiteral("colorBkg")), colour);
}

void tst_CSchModusConverter::pageExtentFromObjects_data()
{
    QTest::addColumn<float>("maxX");
    QTest::addColumn<float>("maxY");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    // The extent of a page's objects wins over its "sSize" ("800 600"); the
    // float is truncated before the margin is added.
    QTest::newRow("objects' extent") << 100.7f << 50.2f << 120 << 70;
    // A maximum far below zero means that no object has set it. The size then comes from "sSize":
    // 800 + 20 and 600 + 20.
    QTest::newRow("no objects") << -1e15f << -1e15f << 820 << 620;
    // A frame of no points lies near 1e30 and must not overflow the record.
    QTest::newRow("extent of an empty frame") << 8e30f << 8e30f << 820 << 620;
    // Width and height are judged apart. The width lies beyond the bound and falls back to 800 +
    // 20, while the height keeps the extent, 10 + 20 = 30.
    QTest::newRow("just beyond the bound") << 100000.5f << 10.0f << 820 << 30;
}

// Sets the run's size and extent by hand and calls the one step that makes the page record, so
// limits can be tried that would be hard to reach with real objects.
void tst_CSchModusConverter::pageExtentFromObjects()
{
    QFETCH(float, maxX);
    QFETCH(float, maxY);
    QFETCH(int, width);
    QFETCH(int, height);

    CSchModusConverter converter;
    converter.run()->pageSize = QStringLiteral("800 600");
    converter.run()->extent.maxX = maxX;
    converter.run()->extent.maxY = maxY;
    // Reads the run's fields set above, so they have to be in place before this call; it adds one
    // record to the page list.
    converter.addPageAttributes();
    QCOMPARE(converter.pages->pageCount, 1);
    QCOMPARE(converter.pages->pageList.at(0)->width, width);
    QCOMPARE(converter.pages->pageList.at(0)->height, height);
    // No page colour was set on the run, and an unset colour is written as white.
    QCOMPARE(converter.pages->pageList.at(0)->colorBkg, QStringLiteral("rgb(255,255,255)"));
}

void tst_CSchModusConverter::pageAndSchemeHoldEveryFrame_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");

    // Composites and transformers compute their frames themselves; the page
    // record and the scheme are the extent of those frames plus 20 too.
    QTest::newRow("composite along its connectors (3184 3184 32 8)") << 66 << 3236 << 3212;
    // The name gives the frame as left, top, width and height. The right edge is 3184 + 32 = 3216
    // and the bottom 3164 + 24 = 3188; with the margin of 20 that makes 3236 and 3208.
    QTest::newRow("composite across (3184 3164 32 24)") << 69 << 3236 << 3208;
    // 3159 + 82 + 20 = 3261 and 3181 + 38 + 20 = 3239.
    QTest::newRow("transformer (3159 3181 82 38)") << 47 << 3261 << 3239;
}

// One object far out on a page whose "sSize" is small.
void tst_CSchModusConverter::pageAndSchemeHoldEveryFrame()
{
    QFETCH(int, typeIndex);
    QFETCH(int, width);
    QFETCH(int, height);

    ModusTest::Conversion conversion;
    // The result is an error text, empty on success. The page's own size would give 120 by 120, so
    // the expected sizes can come from nothing but the object's frame.
    const QString failure = conversion.convertText(QStringLiteral("extent"),
        QStringLiteral("<SDEDocument><Pages><Page sSize=\"100 100\" title=\"C\"><SDEObjects>"
                       "<Type typ=\"%1\"><SDE sTag=\"1\" origin=\"400 400\"/></Type>"
                       "</SDEObjects></Page></Pages></SDEDocument>")
            .arg(typeIndex)
            .toUtf8());
    QVERIFY2(failure.isEmpty(), qPrintable(failure));
    const QDomElement root = conversion.document.documentElement();
    // With exactly one object in the output, the extent is known to be that object's frame.
    QCOMPARE(root.elementsByTagName(QStringLiteral("Object")).size(), 1);
    for (const char *name : {"Page", "Sivra_Scheme"}) {
        const QDomElement element
            = root.elementsByTagName(QString::fromLatin1(name)).at(0).toElement();
        // Asking an empty node list for its first item gives a null node, so a missing element is
        // caught here with its name and not as a puzzling empty width.
        QVERIFY2(!element.isNull(), name);
        QCOMPARE(element.attribute(QStringLiteral("width")), QString::number(width));
        QCOMPARE(element.attribute(QStringLiteral("height")), QString::number(height));
    }
}

// The same rules as for a page record, checked on the scheme element, which computes its size
// separately from the page list.
void tst_CSchModusConverter::schemeSize_data()
{
    QTest::addColumn<QString>("pageSize");
    QTest::addColumn<float>("maxX");
    QTest::addColumn<float>("maxY");
    QTest::addColumn<QString>("width");
    QTest::addColumn<QString>("height");

    // Fractions are cut off and not rounded: 300.9 becomes 300, and 300 + 20 = 320.
    QTest::newRow("objects' extent") << "800 600" << 500.5f << 300.9f << "520"
                                     << "320";
    // Again the axes are independent: the width falls back to "sSize", the height stays with the
    // extent.
    QTest::newRow("beyond 100000 takes sSize") << "800 600" << 100000.5f << 10.0f << "820"
                                               << "30";
    QTest::newRow("no objects") << "800 600" << -1e15f << -1e15f << "820"
                                << "620";
    // With neither an extent nor a page size the default of 2000 is left, plus 20.
    QTest::newRow("no objects, no size") << "" << -1e15f << -1e15f << "2020"
                                         << "2020";
}

void tst_CSchModusConverter::schemeSize()
{
    QFETCH(QString, pageSize);
    QFETCH(float, maxX);
    QFETCH(float, maxY);
    QFETCH(QString, width);
    QFETCH(QString, height);

    CSchModusConverter converter;
    converter.run()->pageSize = pageSize;
    converter.run()->extent.maxX = maxX;
    converter.run()->extent.maxY = maxY;
    CXmlDocument document;
    CXmlElement scheme = document.createElement(QStringLiteral("Sivra_Scheme"));
    // Called on a bare element without converting a file; the width and height come from the run's
    // fields set above.
    converter.serializeSchemeAttributes(scheme);
    QCOMPARE(scheme.attribute(QStringLiteral("width")), width);
    QCOMPARE(scheme.attribute(QStringLiteral("height")), height);
}

void tst_CSchModusConverter::objectElementsByClass()
{
    CSchModusConverter converter;
    const QDomElement scheme = convert(converter, onePageScheme)
                                   .documentElement()
                                   .firstChildElement(QStringLiteral("Sivra_Scheme"));
    // Grouped by type in the order the types were first met; the bus is a
    // "Conductor", points are "Object"s, the unknown type gives nothing.
    QCOMPARE(childTags(scheme), QStringList({"Conductor", "Object", "Object"}));
    // Joins the id and the class of an element into one text, so a single comparison covers
    // identity, class and order.
    QStringList ids;
    for (QDomElement e = scheme.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        ids << e.attribute(QStringLiteral("id")) + QLatin1Char('/')
                + e.attribute(QStringLiteral("lib-item-class"));
    QCOMPARE(ids, QStringList({"1/busExt", "2/point", "3/point"}));
}

// One type used on several pages must end up as one record that collects the objects of all of
// them.
void tst_CSchModusConverter::typesAcrossPages()
{
    // Type 7 appears on three pages with 3, 2 and 1 objects and a different layer on each. Type 24
    // first appears on the last page, ahead of type 7 there, which tells the order of first
    // meeting apart from the order within a page.
    const QByteArray xml = R"(<SDEDocument><Pages>
      <Page><SDEObjects><Type typ="7" Layer="1"><SDE sTag="1"/><SDE sTag="2"/><SDE sTag="3"/></Type></SDEObjects></Page>
      <Page><SDEObjects><Type typ="7" Layer="2"><SDE sTag="4"/><SDE sTag="5"/></Type></SDEObjects></Page>
      <Page><SDEObjects><Type typ="24"><SDE sTag="6"/></Type><Type typ="7" Layer="3"><SDE sTag="7"/></Type></SDEObjects></Page>
    </Pages></SDEDocument>)";
    CSchModusConverter converter;
    // Parses straight into the converter's input and then calls readScheme, because convertFile
    // would clear the types and pages before they could be examined.
    QVERIFY(ModusTest::parseLean(converter.modusDocument, xml));
    // Opens the diagnostics record that readScheme fills in; it is the one fetched by index 0
    // further down.
    converter.diagnostika->addScheme(QStringLiteral("pages"), 0);
    converter.readScheme();

    // Four "Type" elements but two types: a number met again reuses its record.
    QCOMPARE(converter.run()->typeCount, 2);
    QCOMPARE(converter.pages->pageCount, 3);
    CConvertType *points = converter.getConvertType(7);
    QVERIFY(points);
    QCOMPARE(points->objectCount, 6);
    QCOMPARE(points->layer, QStringLiteral("3")); // the last "Type" element read
    QList<int> pagesOfObjects;
    for (const CConvertSDE *object : qAsConst(points->objects))
        pagesOfObjects << object->page;
    // The page is stored with the object, counted from 0, and the objects keep their reading order
    // across pages.
    QCOMPARE(pagesOfObjects, QList<int>({0, 0, 0, 1, 1, 2}));
    // The index follows the order in which the types were first met, and the lookup is by the
    // element's name in the catalogue. A name that is not found gives -1.
    QCOMPARE(converter.getTypeIndex(QStringLiteral("point")), 0);
    QCOMPARE(converter.getTypeIndex(QStringLiteral("busExt")), 1);
    QCOMPARE(converter.getTypeIndex(QStringLiteral("no-such-element")), -1);
    // A number the scheme does not use gives a null pointer. That differs from a number the scheme
    // uses but the catalogue lacks, which has a record marked as not known.
    QVERIFY(!converter.getConvertType(12345));

    const Diagnostika_Scheme_struct *record = converter.diagnostika->getSchemeByIndex(0);
    QVERIFY(record);
    QCOMPARE(record->types.size(), 2);
    QCOMPARE(record->types.at(0)->modusIndex, 7);
    QCOMPARE(record->types.at(0)->count, 6);
    // readScheme leaves its results in place, so they are cleared by hand here.
    converter.clearScheme();
    QCOMPARE(converter.run()->typeCount, 0);
    QVERIFY(converter.run()->types.isEmpty());
}

// Three kinds of type that yield no objects of their own: one whose number cannot be read, one the
// catalogue lacks, and the table type 313.
void tst_CSchModusConverter::unknownAndSpecialTypes()
{
    const QByteArray xml = R"(<SDEDocument><Pages><Page><SDEObjects>
      <Type typ="abc"><SDE sTag="1"/></Type>
      <Type typ="9999"><SDE sTag="2"/><SDE sTag="3"/></Type>
      <Type typ="313"><SDE sTag="4"/></Type>
    </SDEObjects></Page></Pages></SDEDocument>)";
    CSchModusConverter converter;
    QVERIFY(ModusTest::parseLean(converter.modusDocument, xml));
    converter.diagnostika->addScheme(QStringLiteral("special"), 0);
    converter.readScheme();

    // "abc" is looked up as index 0; neither 0 nor 9999 is in the catalogue.
    CConvertType *zero = converter.getConvertType(0);
    QVERIFY(zero);
    QVERIFY(!zero->known);
    QCOMPARE(zero->objectCount, 0);
    CConvertType *unknown = converter.getConvertType(9999);
    QVERIFY(unknown);
    QVERIFY(!unknown->known);
    QCOMPARE(unknown->objectCount, 0);
    QVERIFY(unknown->elementName.isEmpty());
    // A table produces no object of its type.
    CConvertType *tables = converter.getConvertType(313);
    QVERIFY(tables && tables->known);
    QCOMPARE(tables->objectCount, 0);

    // Closes the scheme's record before its totals are compared.
    converter.diagnostika->endConvertScheme();
    const Diagnostika_Scheme_struct *record = converter.diagnostika->getSchemeByIndex(0);
    // Unknown types count among the types of the scheme, so the total is 3; type 313 is the single
    // known one.
    QCOMPARE(record->typeCount, 3);
    QCOMPARE(record->knownTypeCount, 1);
    // The table is an object of the scheme all the same.
    QCOMPARE(record->objectCount, 1);
}

// The two numbers of a row are the tables alone and all the objects. Two points beside one table
// make 1 and 3.
void tst_CSchModusConverter::tablesCountAsObjects_data()
{
    QTest::addColumn<QByteArray>("objects");
    QTest::addColumn<int>("tables");
    QTest::addColumn<int>("allObjects");

    // The smallest table used here: one line, and one column with one cell.
    const QByteArray table = "<SDE points=\"10 10,50 30\"><Lines linesCount=\"1\"/>"
                             "<Collumns collCount=\"1\"><Collumn><Cells><cell inText=\"a\"/>"
                             "</Cells></Collumn></Collumns></SDE>";
    const QByteArray points = "<Type typ=\"7\"><SDE sTag=\"1\"/><SDE sTag=\"2\"/></Type>";
    QTest::newRow("one table beside points")
        << points + "<Type typ=\"313\">" + table + "</Type>" << 1 << 3;
    // Both tables are in one "Type" element and nothing else is on the page, so the two counts are
    // equal.
    QTest::newRow("two tables in one type")
        << "<Type typ=\"313\">" + table + table + "</Type>" << 2 << 2;
    // The table type comes twice with the points in between. The counts of its two elements are
    // added up in one record: 2 tables, and 2 + 2 = 4 objects.
    QTest::newRow("tables in two types") << "<Type typ=\"313\">" + table + "</Type>" + points
            + "<Type typ=\"313\">" + table
            + "</Type>" << 2 << 4;
    // The container and the table inside it.
    QTest::newRow("table in a container")
        << "<Type typ=\"310\"><SDE sTag=\"5\" points=\"0 0,100 100\"><SDEObjects>"
           "<Type typ=\"313\">"
            + table + "</Type></SDEObjects></SDE></Type>"
        << 1 << 2;
}

// Tables are read apart from the other objects of their type, but the run's
// figures and the type's count in the diagnostics include them.
void tst_CSchModusConverter::tablesCountAsObjects()
{
    QFETCH(QByteArray, objects);
    QFETCH(int, tables);
    QFETCH(int, allObjects);

    const QByteArray xml = "<SDEDocument><Pages><Page sSize=\"200 200\"><SDEObjects>" + objects
        + "</SDEObjects></Page></Pages></SDEDocument>";
    CSchModusConverter converter;
    // The record is opened before the conversion so that the figures of the run go into it.
    converter.diagnostika->addScheme(QStringLiteral("tables"), 0);
    const QDomDocument output = convert(converter, xml, QStringLiteral("tables.xml"));
    QVERIFY(!output.isNull());
    // lastRun keeps the figures after the conversion, when the run's own types are already
    // cleared.
    QCOMPARE(converter.lastRun.objectCount, allObjects);

    const Diagnostika_Scheme_struct *record = converter.diagnostika->getSchemeByIndex(0);
    QVERIFY(record);
    // Starts at -1, which no row expects, so a record without type 313 fails instead of passing as
    // zero tables.
    int tableCount = -1;
    for (const Diagnostika_Type_struct *type : record->types) {
        if (type->modusIndex == 313)
            tableCount = type->count;
    }
    QCOMPARE(tableCount, tables);
    QCOMPARE(record->objectCount, allObjects);
}

void tst_CSchModusConverter::schemeWithoutPagesAfterOneWithPages()
{
    // A scheme without pages must not inherit the previous file's name,
    // type, colour, links, size or counter.
    CSchModusConverter converter;
    // The result is dropped; this run is there to give the converter values that could leak into
    // the next one.
    convert(converter, onePageScheme, QStringLiteral("first.xml"));
    const QDomElement scheme = convert(converter, noPagesScheme, QStringLiteral("second.xml"))
                                   .documentElement()
                                   .firstChildElement(QStringLiteral("Sivra_Scheme"));
    // A missing attribute also reads as an empty text, so this shows that nothing was inherited
    // but not that the attribute is present; schemeAttributes checks the presence.
    QCOMPARE(scheme.attribute(QStringLiteral("name")), QString());
    QCOMPARE(scheme.attribute(QStringLiteral("schemeType")), QString());
    QCOMPARE(scheme.attribute(QStringLiteral("width")), QStringLiteral("2020"));
    QCOMPARE(scheme.attribute(QStringLiteral("height")), QStringLiteral("2020"));
    QCOMPARE(
        scheme.attribute(QStringLiteral("background-color")), QStringLiteral("rgb(255,255,255)"));
    QVERIFY(!scheme.hasAttribute(QStringLiteral("lastCounter")));
    QVERIFY(!scheme.hasAttribute(QStringLiteral("keyLink")));
    QVERIFY(!scheme.hasAttribute(QStringLiteral("ownerLink")));
}

// Pairs files of different kinds, mostly in both orders, since state may leak in one direction
// alone: a style file after a scheme, for example, or a scheme without pages after one with
// tables.
void tst_CSchModusConverter::runsOnOneConverterShareNoState_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    const QString scheme = QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml");
    const QString pages = QStringLiteral(EXAMPLES_DIR "/two-pages-container.xml");
    const QString tables = QStringLiteral(EXAMPLES_DIR "/transformers-tables.xml");
    const QString style = QStringLiteral(EXAMPLES_DIR "/Network-XStyle.xml");
    // Written into the shared folder while the table of rows is built, so the file is there when
    // the rows run.
    const QString noPages
        = ModusTest::writeFixture(dir, QStringLiteral("no-pages.xml"), noPagesScheme);
    QTest::newRow("scheme, then two pages") << scheme << pages;
    QTest::newRow("two pages, then scheme") << pages << scheme;
    QTest::newRow("tables, then two pages") << tables << pages;
    QTest::newRow("two pages, then tables") << pages << tables;
    QTest::newRow("style, then scheme") << style << scheme;
    QTest::newRow("scheme, then style") << scheme << style;
    QTest::newRow("tables, then no pages") << tables << noPages;
    QTest::newRow("no pages, then tables") << noPages << tables;
}

// Two files converted one after the other on one converter give the bytes
// two fresh converters give: nothing of the first run reaches the second.
void tst_CSchModusConverter::runsOnOneConverterShareNoState()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    // The row's name becomes part of the folder names, with blanks replaced, which keeps the
    // outputs of different rows apart.
    const QString row
        = QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('_'));

    // Two separate converters, so neither expected result has a run before it.
    CSchModusConverter freshFirst;
    CSchModusConverter freshSecond;
    const QByteArray expectedFirst
        = convertedBytes(freshFirst, first, row + QStringLiteral("-fresh1"));
    const QByteArray expectedSecond
        = convertedBytes(freshSecond, second, row + QStringLiteral("-fresh2"));
    // convertedBytes gives an empty array on failure, and without this check failures on both
    // sides would pass as equal.
    QVERIFY(!expectedFirst.isEmpty() && !expectedSecond.isEmpty());
    // If both files gave the same bytes, the comparison for the second one could not tell its own
    // output from a leftover of the first.
    QVERIFY(expectedFirst != expectedSecond);

    CSchModusConverter shared;
    QCOMPARE(convertedBytes(shared, first, row + QStringLiteral("-shared1")), expectedFirst);
    QCOMPARE(convertedBytes(shared, second, row + QStringLiteral("-shared2")), expectedSecond);
    QVERIFY(shared.run()->types.isEmpty());
    // Containers can be nested, so the depth has to be back at 0 once a file is done.
    QCOMPARE(shared.run()->containerDepth, 0);
}

// Converts one file twice on one converter and compares the bytes, then checks that the
// diagnostics hold two records with the same number of objects.
void tst_CSchModusConverter::repeatedRunsGiveSameOutput()
{
    const QString input = QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml");
    CSchModusConverter converter;
    converter.diagnostika->addScheme(QStringLiteral("run 1"), 1);
    QVERIFY(converter.convertFile(input, dir.filePath(QStringLiteral("run1.xml"))));
    // Opens a second record before the second run, so its figures are not added to those of the
    // first.
    converter.diagnostika->addScheme(QStringLiteral("run 2"), 2);
    QVERIFY(converter.convertFile(input, dir.filePath(QStringLiteral("run2.xml"))));

    QFile first(dir.filePath(QStringLiteral("run1.xml")));
    QFile second(dir.filePath(QStringLiteral("run2.xml")));
    QVERIFY(first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly));
    const QByteArray a = first.readAll();
    // Guards the comparison below against two outputs that are equal because both are empty or
    // nearly so.
    QVERIFY(a.size() > 1000);
    QCOMPARE(a, second.readAll());

    // The diagnostics keep both runs.
    QCOMPARE(converter.diagnostika->schemes.size(), 2);
    QCOMPARE(converter.diagnostika->getSchemeByIndex(0)->objectCount,
        converter.diagnostika->getSchemeByIndex(1)->objectCount);
    // Equal counts would also hold if neither run had counted anything.
    QVERIFY(converter.diagnostika->getSchemeByIndex(0)->objectCount > 0);
}

// The written text keeps the order in which the converter sets attributes
// (identity first, then geometry and looks), whatever the process: the
// first element of each tag, read back from the bytes.
void tst_CSchModusConverter::attributesWrittenInSettingOrder_data()
{
    // The lists are complete and in order, so a new attribute on one of these elements has to be
    // added here at its place.
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QStringList>("names");
    QTest::newRow("document") << "Sivra_Document" << QStringList {"version", "lastModifiedXSDE"};
    QTest::newRow("detail level") << "Level"
                                  << QStringList {"name", "value", "comment", "scale", "visible"};
    QTest::newRow("colour") << "Color" << QStringList {"name", "parentName", "value"};
    QTest::newRow("page") << "Page" << QStringList {"name", "index", "width", "height", "colorBkg"};
    QTest::newRow("object") << "Object"
                            << QStringList {"id", "lib-element", "lib-item-class", "nodes"};
    QTest::newRow("scheme") << "Sivra_Scheme"
                            << QStringList {"lastCounter", "name", "schemeType", "width", "height",
                                   "background-color", "keyLink", "ownerLink"};
}

// Finds the first element with the row's tag in the written text and collects its attribute names
// as they come.
void tst_CSchModusConverter::attributesWrittenInSettingOrder()
{
    QFETCH(QString, tag);
    QFETCH(QStringList, names);
    CSchModusConverter converter;
    const QString output = dir.filePath(QStringLiteral("order.xml"));
    QVERIFY(converter.convertFile(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml"), output));

    // A stream reader is used because it reports attributes in the order of the text. QDomDocument
    // keeps them in a hash and would lose the order this test is about.
    QXmlStreamReader reader(ModusTest::readFile(output));
    QStringList written;
    // Ends at the first matching element that has attributes, or at the end of the text. In the
    // second case the list stays empty and the last comparison fails.
    while (!reader.atEnd() && written.isEmpty()) {
        if (reader.readNext() != QXmlStreamReader::StartElement || reader.name() != tag)
            continue;
        const QXmlStreamAttributes attributes = reader.attributes();
        for (const QXmlStreamAttribute &attribute : attributes)
            written << attribute.name().toString();
    }
    // atEnd is also true after a parse error, so the error is checked first; otherwise broken
    // output would look like a missing element.
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
    QCOMPARE(written, names);
}

void tst_CSchModusConverter::failedWriteLeavesNothing()
{
    CSchModusConverter converter;
    const QString input = ModusTest::writeFixture(dir, QStringLiteral("write.xml"), onePageScheme);
    const QString output = dir.filePath(QStringLiteral("missing-folder/write.out"));
    QVERIFY(!converter.convertFile(input, output));
    QVERIFY(!QFile::exists(output));
    // The message has to name the file that could not be written.
    QVERIFY(converter.lastErrorText.contains(QStringLiteral("write.out")));

    // The plain text writer follows the same rule and reports a missing folder as a failure.
    QVERIFY(!converter.saveDomDocument(QStringLiteral("<a/>"), output));
    // The letter lies outside ASCII and takes two bytes in UTF-8. The bytes read back must equal
    // the encoded text exactly, so nothing such as a declaration may be added.
    QVERIFY(converter.saveDomDocument(QStringLiteral("<a>\u0416</a>"), dir.filePath("dom.xml")));
    QFile saved(dir.filePath(QStringLiteral("dom.xml")));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    QCOMPARE(saved.readAll(), QStringLiteral("<a>\u0416</a>").toUtf8());
}

// A host whose catalogue did not load (a wrong path in the environment, say)
// must not get an empty scheme reported as converted.
void tst_CSchModusConverter::unusableCatalogueFailsTheRun_data()
{
    QTest::addColumn<QByteArray>("catalogue");

    // An empty array tells the test to write no catalogue at all. The other row writes one that is
    // well-formed XML but holds no elements.
    QTest::newRow("missing file") << QByteArray();
    QTest::newRow("no elements") << QByteArray("<SchemeElementLibrary/>");
}

void tst_CSchModusConverter::unusableCatalogueFailsTheRun()
{
    QFETCH(QByteArray, catalogue);

    const QString cataloguePath = dir.filePath(QStringLiteral("no-such-catalogue.xml"));
    // Both rows use one path, so a file from another row must not stand in for the missing one.
    QFile::remove(cataloguePath);
    if (!catalogue.isEmpty())
        QVERIFY(ModusTest::writeFile(cataloguePath, catalogue));
    CSchModusConverter converter;
    // Loading the unusable catalogue has to fail and leave the converter without one, which the
    // conversion below then reports.
    QVERIFY(!converter.library->load(cataloguePath));
    const QString input
        = ModusTest::writeFixture(dir, QStringLiteral("no-catalogue.xml"), onePageScheme);
    const QString output = dir.filePath(QStringLiteral("no-catalogue.out"));
    // The last step of this test writes the output, so the file may be left from the row before.
    QFile::remove(output);
    QVERIFY(!converter.convertFile(input, output));
    QVERIFY(!QFile::exists(output));
    QVERIFY2(converter.lastErrorText.contains(QStringLiteral("no-such-catalogue.xml")),
        qPrintable(converter.lastErrorText));

    // The same converter must recover once a good catalogue is loaded; the failure is not meant to
    // last.
    QVERIFY(converter.library->loadDefault());
    QVERIFY(converter.convertFile(input, output));
    QVERIFY(QFile::exists(output));
}

void tst_CSchModusConverter::failedReadReleasesLoadedEquipment()
{
    // The XSDE index is loaded for one run; a run that fails while reading
    // must not leave it for the next file.
    CSchModusConverter converter;
    // Loads the index directly on the converter, as equipment waiting for the next run.
    QVERIFY(converter.sivraXSDE->read(
        QStringLiteral(EXAMPLES_DIR "/substation-scheme.xsde"), nullptr, nullptr, nullptr));
    // The elements are never closed, so the run fails while reading, before the loaded equipment
    // could be used up.
    const QString broken = ModusTest::writeFixture(
        dir, QStringLiteral("broken-after-xsde.xml"), "<SDEDocument><Pages>");
    QVERIFY(!converter.convertFile(broken, dir.filePath(QStringLiteral("broken-after-xsde.out"))));
    QVERIFY(converter.convertFile(QStringLiteral(EXAMPLES_DIR "/substation-scheme.xml"),
        dir.filePath(QStringLiteral("unbound.out"))));
    // This scheme has the same base name as the index read above, so an index left over from the
    // failed run could be bound to its objects and would raise the count above 0.
    QCOMPARE(converter.lastRun.boundTechCount, 0);
}

// Input declared as Windows-1251 must come out as UTF-8, with the title intact both on the page
// and on the scheme.
void tst_CSchModusConverter::windows1251Input()
{
    const QString output = dir.filePath(QStringLiteral("cp1251.out"));
    CSchModusConverter converter;
    QVERIFY(converter.convertFile(QStringLiteral(FIXTURES_DIR "/cp1251-scheme.xml"), output));
    const QDomDocument document = load(output);
    const QString title = QStringLiteral("Подстанция Северная");
    const QDomElement root = document.documentElement();
    QCOMPARE(root.firstChildElement(QStringLiteral("Pages"))
                 .firstChildElement(QStringLiteral("Page"))
                 .attribute(QStringLiteral("name")),
        title);
    QCOMPARE(
        root.firstChildElement(QStringLiteral("Sivra_Scheme")).attribute(QStringLiteral("name")),
        title);
    QFile raw(output);
    // The parsed document would show the right title in whatever encoding the file declares, so
    // the raw bytes are searched for the UTF-8 form.
    QVERIFY(raw.open(QIODevice::ReadOnly));
    QVERIFY(raw.readAll().contains(title.toUtf8()));
}

void tst_CSchModusConverter::encodings_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("converted");
    QTest::addColumn<QString>("title");

    // The rows put their bytes between these two parts, inside the page's title, so a wrong
    // decoding shows in the page's name.
    const QByteArray body("<SDEDocument><Pages><Page title=\"");
    const QByteArray end("\"/></Pages></SDEDocument>\n");
    const QByteArray utf8Declaration("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
    // EF BB BF is the UTF-8 byte-order mark. It has to be skipped, as no character may stand
    // before the declaration. D0 96 is the UTF-8 form of U+0416, the title expected here.
    QTest::newRow("UTF-8 with a byte-order mark") << QByteArray("\xef\xbb\xbf") + utf8Declaration
            + body + "\xd0\x96" + end << true << QStringLiteral("\u0416");
    QTest::newRow("no declaration reads as UTF-8")
        << body + "\xd0\x96" + end << true << QStringLiteral("\u0416");
    // The bytes FF and FE cannot occur in UTF-8. The file is refused as a whole instead of being
    // converted with replacement characters.
    QTest::newRow("invalid UTF-8 is refused")
        << utf8Declaration + body + "a\xff\xfe" + end << false << QString();
    // The single byte C6 is U+0416 in Windows-1251, so the title is the same as in the UTF-8 rows
    // although the bytes differ.
    QTest::newRow("Windows-1251") << QByteArray(
                                         "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n")
            + body + "\xc6"
            + end << true << QStringLiteral("\u0416");
    // XML 1.0 does not allow the character U+0001, even though the byte is valid UTF-8.
    QTest::newRow("a forbidden character is refused") << body + "a\x01" + end << false << QString();
}

void tst_CSchModusConverter::encodings()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, converted);
    QFETCH(QString, title);

    const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
    const QString input = ModusTest::writeFixture(dir, tag + QStringLiteral(".xml"), bytes);
    const QString output = input + QStringLiteral(".out");
    CSchModusConverter converter;
    QCOMPARE(converter.convertFile(input, output), converted);
    QCOMPARE(QFile::exists(output), converted);
    if (!converted) {
        QVERIFY(!converter.lastErrorText.isEmpty());
        // A refusal while parsing has to say on which line it happened, unlike one for the file's
        // size, where the line stays 0.
        QVERIFY(converter.lastErrorLine > 0);
        // There is no output to read for a refused file.
        return;
    }
    QDomDocument document;
    QVERIFY(ModusTest::readDocument(output, &document));
    QCOMPARE(document.documentElement()
                 .firstChildElement(QStringLiteral("Pages"))
                 .firstChildElement(QStringLiteral("Page"))
                 .attribute(QStringLiteral("name")),
        title);
}

// Covers two helpers: the copy of the input document as it was read, and the text of a single
// element.
void tst_CSchModusConverter::saveOriginalFileAndElementText()
{
    CSchModusConverter converter;
    QVERIFY(converter.readFile(QStringLiteral(FIXTURES_DIR "/cp1251-scheme.xml")));
    // Set by hand because convertFile, which takes the output's path, is not called. The copy goes
    // beside it with "test" appended: "original.xmltest".
    converter.outputPath = dir.filePath(QStringLiteral("original.xml"));
    QVERIFY(converter.saveOriginalFile());

    QFile copy(converter.outputPath + QStringLiteral("test"));
    QVERIFY(copy.open(QIODevice::ReadOnly));
    const QByteArray bytes = copy.readAll();
    // The copy keeps the encoding of the input, unlike the converted output, which is UTF-8. The
    // declaration and the bytes of the text must agree on it.
    QVERIFY(bytes.startsWith("<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n"));
    QDomDocument reread;
    QVERIFY(reread.setContent(bytes));
    QCOMPARE(reread.documentElement().tagName(), QStringLiteral("SDEDocument"));
    // "Подстанция" in Windows-1251 bytes.
    QVERIFY(bytes.contains(QByteArray("\xcf\xee\xe4\xf1\xf2\xe0\xed\xf6\xe8\xff")));

    CXmlDocument document;
    CXmlElement outer = document.createElement(QStringLiteral("a"));
    outer.appendChild(document.createElement(QStringLiteral("b")));
    // The element is written as a child would be: one level in, children one
    // more level in.
    QCOMPARE(
        converter.domElementToString(outer), QStringLiteral("    <a>\n        <b/>\n    </a>\n"));
    // The same for an element of the output tree.
    CXmlDocument output;
    CXmlElement lean = output.createElement(QStringLiteral("a"));
    lean.appendChild(output.createElement(QStringLiteral("b")));
    QCOMPARE(
        converter.domElementToString(lean), QStringLiteral("    <a>\n        <b/>\n    </a>\n"));
}

void tst_CSchModusConverter::colorFromName()
{
    CSchModusConverter converter;
    // An empty name means no colour, a transparent black. A name that cannot be understood gives
    // an opaque black, so the two differ in the alpha value alone.
    const QColor transparent = converter.getColorFromName(QString());
    QCOMPARE(transparent.alpha(), 0);
    QCOMPARE(transparent.red() + transparent.green() + transparent.blue(), 0);
    QCOMPARE(converter.getColorFromName(QStringLiteral("no colour at all")), QColor(0, 0, 0));
    QCOMPARE(converter.getColorFromName(QStringLiteral("rgb(1,2,3)")), QColor(1, 2, 3));
}

// A colour counts as too close to the background when none of its channels is more than 5 away. It
// is then replaced: by black on white, by white on black, and by a darker or lighter shade of
// itself on grey.
void tst_CSchModusConverter::colorComparedWithBackground_data()
{
    QTest::addColumn<QString>("background");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("none") << "rgb(255,255,255)"
                          << "none"
                          << "none";
    // An empty name and "none" are not colours to compare, so they come back as they are.
    QTest::newRow("empty") << "rgb(255,255,255)"
                           << ""
                           << "";
    // The channels differ by 5, 3 and 0, all within the limit, so the colour would hardly be seen
    // on white.
    QTest::newRow("near white on white") << "rgb(255,255,255)"
                                         << "rgb(250,252,255)"
                                         << "rgb(0,0,0)";
    QTest::newRow("no background means white") << ""
                                               << "rgb(251,251,251)"
                                               << "rgb(0,0,0)";
    QTest::newRow("near black on black") << "rgb(0,0,0)"
                                         << "rgb(5,0,3)"
                                         << "rgb(255,255,255)";
    // One channel that is 6 away is enough to keep the colour.
    QTest::newRow("6 away stays") << "rgb(0,0,0)"
                                  << "rgb(6,0,0)"
                                  << "rgb(6,0,0)";
    // A colour that stays is returned as the text it came in, here "red", and not rewritten as
    // "rgb(...)".
    QTest::newRow("distinct stays") << "rgb(255,255,255)"
                                    << "red"
                                    << "red";

    const QColor lightGrey(202, 202, 202);
    // Computed with Qt's own function, so its rounding is the same on both sides. A factor of 150
    // divides the brightness by 1.5, which takes 202 to roughly two thirds.
    const QColor darker = lightGrey.darker(150);
    QTest::newRow("light grey on grey darkens")
        << "rgb(200,200,200)"
        << "rgb(202,202,202)"
        << QString::asprintf("rgb(%d,%d,%d)", darker.red(), darker.green(), darker.blue());
    // The counterpart on the dark side: 40 is 2 away from the background, and multiplying its
    // brightness by 1.5 gives about 60.
    const QColor darkGrey(40, 40, 40);
    const QColor lighter = darkGrey.lighter(150);
    QTest::newRow("dark grey on dark grey lightens")
        << "rgb(42,42,42)"
        << "rgb(40,40,40)"
        << QString::asprintf("rgb(%d,%d,%d)", lighter.red(), lighter.green(), lighter.blue());
}

void tst_CSchModusConverter::colorComparedWithBackground()
{
    QFETCH(QString, background);
    QFETCH(QString, name);
    QFETCH(QString, expected);

    CSchModusConverter converter;
    // The background is the page colour of the run, set here without reading a page; an empty one
    // is treated as white.
    converter.run()->pageColor = background;
    QCOMPARE(converter.getColorComparedWithBackground(name), expected);
}

// Makes a main function with a QCoreApplication, so the tests need no display; QColor is a plain
// value and works without one. The moc output is included below because the class with Q_OBJECT is
// defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CSchModusConverter)
#include "tst_CSchModusConverter.moc"

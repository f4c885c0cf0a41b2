/*
 * Checks the helpers of CConvertUtils that turn colours, sizes, angles, font styles and numbers
 * into attribute values or text, and those that save a file as a whole or not at all. Qt Test runs
 * a slot once per row of the table filled by the slot of the same name ending in _data, and QFETCH
 * reads the columns of that row. The helpers that need an instance are reached through the utils
 * member of a converter built inside the test, so a loaded catalogue does not carry over to
 * another row. The failure tests lower the file-size limit of the whole process for one save and
 * inspect the folder after it is lifted.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertUtils.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"
#include "CXmlWriter.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstring>
#include <limits>
#include <sys/resource.h>

namespace {

// A catalogue with no elements, only translations. The entry for the empty
// word would turn an absent colour into "red" if the empty text were ever
// passed to the translation.
const char translationCatalogue[] = R"xml(<?xml version="1.0" encoding="UTF-8"?>
<SchemeElementLibrary>
    <Element modusIndex="7" name="point" class="point" caption="Point" width="8" height="8">
        <Terminal number="1" name="node" x="4" y="4"/>
    </Element>
    <Translate word="" keyword="red"/>
    <Translate word="rgb(255,0,0)" keyword="red"/>
    <Translate word="transparent" keyword="none"/>
    <Translate word="signal" keyword="$0000FF"/>
    <Translate word="$FF8000" keyword="orange"/>
    <Translate word="255" keyword="not-a-colour"/>
    <Translate word="Blue" keyword="blue"/>
</SchemeElementLibrary>
)xml";

// The element is made by the document but not appended to it, so a test reads nothing but the one
// attribute set here. Callers declare the document before the element, so the document is
// destroyed last.
CXmlElement elementWith(CXmlDocument &document, const QString &name, const QString &value)
{
    CXmlElement element = document.createElement(QStringLiteral("Type"));
    element.setAttribute(name, value);
    return element;
}

// While it lives, files of this process cannot grow beyond `bytes`: a write
// past it fails as on a full disk, with "File too large" (the signal the
// system sends then is ignored).
class FileSizeLimit
{
public:
    // Construction does not report failure by itself: a test has to check `set` first, because
    // without the limit the save would succeed and the test would fail for a misleading reason.
    explicit FileSizeLimit(rlim_t bytes)
    {
        // The old limit is read before anything changes, since the destructor has nothing else to
        // restore from.
        set = getrlimit(RLIMIT_FSIZE, &saved) == 0;
        // The default action of SIGXFSZ ends the process. It has to be ignored before the limit
        // drops, so that an oversized write returns an error the code under test can handle.
        previousHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limited = saved;
        // Only the soft limit is lowered. The hard limit stays as read, because an unprivileged
        // process may raise its soft limit again only as far as the hard one.
        limited.rlim_cur = bytes;
        // If reading the old limit failed, the && skips this call, so a structure that was not
        // filled in from the system is not applied.
        set = set && setrlimit(RLIMIT_FSIZE, &limited) == 0;
    }
    // Runs at the end of the scope, also when a failed QVERIFY returns early from the test. The
    // limit goes back first, while the signal is still ignored, and the old handler follows.
    ~FileSizeLimit()
    {
        if (set)
            setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previousHandler);
    }
    // A copy would restore the old limit at its own destruction, while the first object is still
    // supposed to hold the lowered one.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;

    // True only when the old limit was read and the new one accepted; the destructor touches the
    // limit only in that case.
    bool set = false;

private:
    rlimit saved {};
    void (*previousHandler)(int) = nullptr;
};

// Elements enough for several MB of text.
void buildLargeDocument(CXmlDocument *document, int elements)
{
    // The document belongs to the caller and is expected to be empty, as an XML document has a
    // single root element.
    CXmlElement root = document->createElement(QStringLiteral("Sivra_Document"));
    document->appendChild(root);
    for (int i = 0; i < elements; ++i) {
        CXmlElement element = document->createElement(QStringLiteral("Object"));
        element.setAttribute(QStringLiteral("id"), i);
        // The eleven Cyrillic letters take 22 bytes in UTF-8, so the encoded size differs from the
        // character count, and the quotes inside the value give the writer something to escape.
        element.setAttribute(QStringLiteral("Name"), QStringLiteral("Выключатель %1 \"Q\"").arg(i));
        // Steps of 0.125 are exact in binary: i = 3 gives 0.375 with no rounding error in the
        // value itself.
        element.setAttribute(QStringLiteral("x"), i * 0.125);
        root.appendChild(element);
    }
}

} // namespace

// Qt Test calls the private slots in the order they are declared here, with initTestCase() before
// the tests. A slot ending in _data is not run as a test of its own, and a function declared
// outside the private slots section would not be run at all.
class tst_CConvertUtils : public QObject
{
    Q_OBJECT

private:
    // Shared by the tests that load a catalogue, and removed with its content when the test object
    // is destroyed. The saving tests make a folder of their own, because they compare the full
    // list of files in it.
    QTemporaryDir dir;

private slots:
    void initTestCase();
    void failedWriteKeepsTheEarlierFile();
    void failedStreamedWriteLeavesNoFile_data();
    void failedStreamedWriteLeavesNoFile();
    void streamedTextIsSavedWhole();

    void colorFromAttr_data();
    void colorFromAttr();
    void colorFromAttrAbsentOrEmpty_data();
    void colorFromAttrAbsentOrEmpty();
    void colorFromAttrTranslated_data();
    void colorFromAttrTranslated();

    void convertDollarColor_data();
    void convertDollarColor();
    void convertDollarColorShortText_data();
    void convertDollarColorShortText();

    void sizeFromScale_data();
    void sizeFromScale();

    void rotation_data();
    void rotation();

    void fontStyleAttributes_data();
    void fontStyleAttributes();
    void fontStyleKeepsOtherAttributes();

    void fixedAsPrintf_data();
    void fixedAsPrintf();
    void fixedAsPrintfOverManyValues();

    void decimalAsNumber_data();
    void decimalAsNumber();
};

void tst_CConvertUtils::initTestCase()
{
    // A failure in initTestCase() makes Qt Test skip the test functions, so the catalogue tests do
    // not start without a folder.
    QVERIFY(dir.isValid());
}

void tst_CConvertUtils::colorFromAttr_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // A decimal number packs the colour with red in the lowest byte: 255 is 0x0000FF, which is
    // full red, and 65280 is 0x00FF00, which is green.
    QTest::newRow("255 is red") << "255"
                                << "rgb(255,0,0)";
    QTest::newRow("65280 is green") << "65280"
                                    << "rgb(0,255,0)";
    QTest::newRow("16711680 is blue") << "16711680"
                                      << "rgb(0,0,255)";
    QTest::newRow("0 is black") << "0"
                                << "rgb(0,0,0)";
    QTest::newRow("16777215 is white") << "16777215"
                                       << "rgb(255,255,255)";
    // 197121 is 0x030201, so the three bytes all differ and a swapped pair of channels would show:
    // 0x01 is red, 0x02 green and 0x03 blue.
    QTest::newRow("red lowest, blue highest") << "197121"
                                              << "rgb(1,2,3)";
    // 16777471 is 0x010000FF. The 0x01 above the three colour bytes is dropped, which leaves plain
    // red.
    QTest::newRow("bits above 23 ignored") << "16777471"
                                           << "rgb(255,0,0)";
    // 2130706432 is 0x7F000000, so nothing is left in the three colour bytes. The result is black,
    // not an empty text.
    QTest::newRow("top byte only") << "2130706432"
                                   << "rgb(0,0,0)";
    QTest::newRow("leading zeros") << "007"
                                   << "rgb(7,0,0)";
    // Negative numbers mean transparent whatever their size; their low bytes are not unpacked into
    // a colour.
    QTest::newRow("-1 is transparent") << "-1"
                                       << "transparent";
    QTest::newRow("large negative is transparent") << "-16777216"
                                                   << "transparent";
    // Text made only of digits and minus signs is still treated as a number, and when it cannot be
    // read as one the result is black. Compare "+255" below, which holds another character and is
    // passed through unchanged.
    QTest::newRow("1-2 is not a number") << "1-2"
                                         << "rgb(0,0,0)";
    QTest::newRow("lone minus is not a number") << "-"
                                                << "rgb(0,0,0)";
    // The "$" form has blue first and the "#" form red first, so the outer pairs trade places:
    // $0000FF has FF in the red pair and becomes #FF0000.
    QTest::newRow("dollar colour") << "$0000FF"
                                   << "#FF0000";
    QTest::newRow("dollar colour mixed") << "$FF8000"
                                         << "#0080FF";
    QTest::newRow("colour name passes") << "red"
                                        << "red";
    QTest::newRow("rgb text passes") << "rgb(1,2,3)"
                                     << "rgb(1,2,3)";
    // A plus sign or a blank keeps the text from counting as a number, so it comes back exactly as
    // written, without trimming.
    QTest::newRow("plus sign is not digits") << "+255"
                                             << "+255";
    QTest::newRow("blank is not digits") << " 255"
                                         << " 255";
}

void tst_CConvertUtils::colorFromAttr()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);

    // No catalogue is loaded here, so the expected texts are those of the bare conversion, such as
    // "rgb(255,0,0)" and not the "red" of the translated rows.
    CSchModusConverter converter;
    CXmlDocument document;
    const CXmlElement element = elementWith(document, QStringLiteral("color"), value);
    QCOMPARE(converter.utils->getColorFromAttr(element, QStringLiteral("color")), expected);
}

void tst_CConvertUtils::colorFromAttrAbsentOrEmpty_data()
{
    // Both rows must give the same answer: a missing attribute and one set to an empty text are
    // not told apart.
    QTest::addColumn<bool>("present");

    QTest::newRow("absent") << false;
    QTest::newRow("empty") << true;
}

void tst_CConvertUtils::colorFromAttrAbsentOrEmpty()
{
    QFETCH(bool, present);

    CSchModusConverter converter;
    // A loaded catalogue is what gives this test its force. Without the entry for the empty word,
    // an empty result would prove nothing about whether the translation had been asked.
    QVERIFY(ModusTest::loadCatalogue(converter, dir, translationCatalogue));
    // The catalogue would answer for the empty word...
    QCOMPARE(converter.getTranslate(QString()), QStringLiteral("red"));

    // ...but an absent or empty attribute never reaches the translation.
    CXmlDocument document;
    CXmlElement element = document.createElement(QStringLiteral("Type"));
    // A decoy under another name: a lookup that ignored the name would find 255 and return a
    // colour.
    element.setAttribute(QStringLiteral("other"), QStringLiteral("255"));
    if (present)
        element.setAttribute(QStringLiteral("color"), QString());
    const QString result = converter.utils->getColorFromAttr(element, QStringLiteral("color"));
    // isEmpty() accepts a null text as well as an empty one, so the test does not fix which of the
    // two is returned.
    QVERIFY(result.isEmpty());
}

void tst_CConvertUtils::colorFromAttrTranslated_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("expected");

    // The translation is given the unpacked text and not the raw number: 255 first becomes
    // rgb(255,0,0), whose entry is "red". Had the raw text been looked up, the entry for "255"
    // would have answered "not-a-colour".
    QTest::newRow("packed colour translated") << "255"
                                              << "red";
    // Two steps again: -1 becomes "transparent", and the entry for that word gives "none".
    QTest::newRow("negative translated") << "-1"
                                         << "none";
    QTest::newRow("keyword translated") << "Blue"
                                        << "blue";
    QTest::newRow("translation is case-sensitive") << "blue"
                                                   << "blue";
    // The "$" reordering comes after the translation, so it also applies to a keyword: "signal"
    // gives $0000FF, which then becomes #FF0000.
    QTest::newRow("translation gives dollar colour") << "signal"
                                                     << "#FF0000";
    // With the steps the other way round the text would already be #0080FF, which has no entry,
    // and "orange" would not be found.
    QTest::newRow("dollar text translated before reordering") << "$FF8000"
                                                              << "orange";
    QTest::newRow("untranslated dollar colour") << "$0000FF"
                                                << "#FF0000";
    QTest::newRow("packed colour without entry") << "65280"
                                                 << "rgb(0,255,0)";
}

void tst_CConvertUtils::colorFromAttrTranslated()
{
    QFETCH(QString, value);
    QFETCH(QString, expected);

    CSchModusConverter converter;
    QVERIFY(ModusTest::loadCatalogue(converter, dir, translationCatalogue));
    CXmlDocument document;
    const CXmlElement element = elementWith(document, QStringLiteral("bgColor"), value);
    QCOMPARE(converter.utils->getColorFromAttr(element, QStringLiteral("bgColor")), expected);
}

void tst_CConvertUtils::convertDollarColor_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    QTest::newRow("blue pair first") << "$0000FF"
                                     << "#FF0000";
    QTest::newRow("mixed") << "$FF8000"
                           << "#0080FF";
    // The pairs 12, 34 and 56 come out as 56, 34 and 12: the middle pair stays and the digits
    // within a pair keep their order.
    QTest::newRow("all six differ") << "$123456"
                                    << "#563412";
    QTest::newRow("lower case hex") << "$a0b0c0"
                                    << "#c0b0a0";
    // Only positions 1 to 6 are rearranged; the trailing 78 is carried over behind them.
    QTest::newRow("characters after position 6 stay") << "$12345678"
                                                      << "#56341278";
    // The first character is not used to decide whether to swap, so a text already in "#" form is
    // swapped as well. Calling the function twice therefore undoes the reordering: $123456 gives
    // #563412 and then #123456.
    QTest::newRow("already hash") << "#123456"
                                  << "#563412";
}

void tst_CConvertUtils::convertDollarColor()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);

    CSchModusConverter converter;
    QCOMPARE(converter.utils->convertDollarColor(text), expected);
}

void tst_CConvertUtils::convertDollarColorShortText_data()
{
    QTest::addColumn<QString>("text");

    // These texts lack the six digits the swap needs, so a reader of fixed positions would run
    // past their end.
    QTest::newRow("empty") << "";
    QTest::newRow("dollar only") << "$";
    QTest::newRow("two digits") << "$12";
    QTest::newRow("five digits") << "$12345";
    QTest::newRow("no dollar, short") << "ab";
}

void tst_CConvertUtils::convertDollarColorShortText()
{
    QFETCH(QString, text);

    // What a short text becomes is not settled; it must not crash, and the
    // "$" signs are replaced in every case.
    CSchModusConverter converter;
    const QString result = converter.utils->convertDollarColor(text);
    QVERIFY2(!result.contains(QLatin1Char('$')), qPrintable(result));
}

void tst_CConvertUtils::sizeFromScale_data()
{
    QTest::addColumn<float>("size");
    QTest::addColumn<int>("scale");
    QTest::addColumn<float>("expected");

    // The steps are not a plain power of the square root of 2, and the negative ones do not mirror
    // the positive: 4 multiplies by 4 while -4 divides by 3, and 5 multiplies by 6.5 while -5
    // divides by about 3.5355. Each factor needs its own row for that reason.
    QTest::newRow("0 keeps") << 10.0f << 0 << 10.0f;
    QTest::newRow("1 times sqrt 2") << 10.0f << 1 << float(10.0 * 1.4142135624);
    QTest::newRow("2 doubles") << 10.0f << 2 << 20.0f;
    QTest::newRow("3 times 2 sqrt 2") << 10.0f << 3 << float(10.0 * 2.8284271248);
    QTest::newRow("4 times 4") << 10.0f << 4 << 40.0f;
    QTest::newRow("5 times 6.5") << 10.0f << 5 << 65.0f;
    QTest::newRow("6 times 8") << 10.0f << 6 << 80.0f;
    QTest::newRow("7 times 12") << 10.0f << 7 << 120.0f;
    QTest::newRow("8 times 16") << 10.0f << 8 << 160.0f;
    QTest::newRow("-1 divides by sqrt 2") << 10.0f << -1 << float(10.0 / 1.4142135624);
    QTest::newRow("-2 halves") << 10.0f << -2 << 5.0f;
    QTest::newRow("-3 divides by 2.5495") << 10.0f << -3 << float(10.0 / 2.5495097568);
    QTest::newRow("-4 divides by 3") << 10.0f << -4 << float(10.0 / 3.0);
    QTest::newRow("-5 divides by 3.5355") << 10.0f << -5 << float(10.0 / 3.5355339059);
    QTest::newRow("-6 quarters") << 10.0f << -6 << 2.5f;
    // Scales outside -6 to 8 leave the size as it is. The rows 9 and -7 sit right next to the ends
    // of the known range.
    QTest::newRow("9 unknown keeps") << 10.0f << 9 << 10.0f;
    QTest::newRow("-7 unknown keeps") << 10.0f << -7 << 10.0f;
    QTest::newRow("100 unknown keeps") << 10.0f << 100 << 10.0f;
    // The expected value starts from double(0.3f), since 0.3f is not exactly 0.3 and the helper
    // receives the float.
    QTest::newRow("fraction times sqrt 2") << 0.3f << 1 << float(double(0.3f) * 1.4142135624);
    QTest::newRow("negative size") << -3.0f << 5 << -19.5f;
    QTest::newRow("large size -5") << 123456.0f << -5 << float(123456.0 / 3.5355339059);
}

void tst_CConvertUtils::sizeFromScale()
{
    QFETCH(float, size);
    QFETCH(int, scale);
    QFETCH(float, expected);

    CSchModusConverter converter;
    const float actual = converter.utils->getSizeFromScale(size, scale);
    // The float form of qFuzzyCompare allows a relative difference of about one part in 100000,
    // which absorbs the rounding of the factors. It is of no use against zero, so keep expected
    // values of 0 out of the table.
    QVERIFY2(qFuzzyCompare(actual, expected),
        qPrintable(QStringLiteral("got %1, expected %2")
                       .arg(double(actual), 0, 'g', 10)
                       .arg(double(expected), 0, 'g', 10)));
}

void tst_CConvertUtils::rotation_data()
{
    QTest::addColumn<QString>("orientation");
    QTest::addColumn<int>("angle");
    QTest::addColumn<int>("expected");

    // The orientation adds its angle and then 360 is taken off if the sum reaches it: 120 + 270 =
    // 390, which gives 30.
    QTest::newRow("VERTUP wraps once") << "VERTUP" << 120 << 30;
    QTest::newRow("REVERSED on 400") << "REVERSED" << 400 << 220;
    // An empty orientation returns the angle untouched, so 400 stays 400, whereas NORMAL also adds
    // nothing but still reduces 400 to 40.
    QTest::newRow("empty keeps") << "" << 45 << 45;
    QTest::newRow("empty keeps large") << "" << 400 << 400;
    QTest::newRow("empty keeps negative") << "" << -30 << -30;
    QTest::newRow("VERTDOWN adds 90") << "VERTDOWN" << 0 << 90;
    QTest::newRow("REVERSED adds 180") << "REVERSED" << 10 << 190;
    QTest::newRow("VERTUP adds 270") << "VERTUP" << 0 << 270;
    QTest::newRow("NORMAL adds 0") << "NORMAL" << 10 << 10;
    QTest::newRow("unknown adds 0") << "SIDEWAYS" << 10 << 10;
    QTest::newRow("case-sensitive") << "vertup" << 10 << 10;
    // These two rows fix the edge: 269 + 90 = 359 is kept, and 270 + 90 = 360 becomes 0.
    QTest::newRow("sum 359 stays") << "VERTDOWN" << 269 << 359;
    QTest::newRow("sum 360 becomes 0") << "VERTDOWN" << 270 << 0;
    QTest::newRow("REVERSED on 180 becomes 0") << "REVERSED" << 180 << 0;
    // 360 is subtracted a single time and is not a modulo: 800 + 270 = 1070 gives 710. Negative
    // sums are not lifted either, so -300 + 270 stays -30.
    QTest::newRow("reduced only once") << "VERTUP" << 800 << 710;
    QTest::newRow("NORMAL still reduced") << "NORMAL" << 400 << 40;
    QTest::newRow("negative stays negative") << "VERTUP" << -300 << -30;
    QTest::newRow("negative sum") << "VERTDOWN" << -200 << -110;
    // The sum with 270 does not fit in an int although the result does: 2147483647 + 270 - 360 =
    // 2147483557. The calculation must not overflow on the way.
    QTest::newRow("near the int limit") << "VERTUP" << 2147483647 << 2147483557;
}

void tst_CConvertUtils::rotation()
{
    QFETCH(QString, orientation);
    QFETCH(int, angle);
    QFETCH(int, expected);

    CSchModusConverter converter;
    QCOMPARE(converter.utils->getRotation(orientation, angle), expected);
}

void tst_CConvertUtils::fontStyleAttributes_data()
{
    QTest::addColumn<QString>("style");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("italic");
    QTest::addColumn<bool>("underline");

    QTest::newRow("empty") << "" << false << false << false;
    QTest::newRow("BOLD") << "BOLD" << true << false << false;
    QTest::newRow("bold lower case") << "bold" << true << false << false;
    QTest::newRow("ITALIC") << "ITALIC" << false << true << false;
    QTest::newRow("Italic mixed case") << "Italic" << false << true << false;
    QTest::newRow("UNDERLINE") << "UNDERLINE" << false << false << true;
    QTest::newRow("bold and italic") << "Bold Italic" << true << true << false;
    QTest::newRow("all three joined") << "boldITALICunderline" << true << true << true;
    QTest::newRow("all three, other order") << "UNDERLINE,italic,Bold" << true << true << true;
    // The words are searched for as parts of the text, in any case and order and without
    // separators, so SEMIBOLD counts as bold.
    QTest::newRow("inside a longer word") << "SEMIBOLD" << true << false << false;
    QTest::newRow("NORMAL writes nothing") << "NORMAL" << false << false << false;
    QTest::newRow("other words write nothing") << "REGULAR OBLIQUE" << false << false << false;
    QTest::newRow("a word cut short") << "BOL ITALI UNDERLIN" << false << false << false;
    QTest::newRow("a word at the very end") << "xxunderLINE" << false << false << true;
    // The characters @, [, ` and { stand directly before and after the ranges A-Z and a-z in
    // ASCII. Folding case by one bit would mix up @ with ` and [ with {, and here they must
    // neither match a letter nor disturb the words beside them.
    QTest::newRow("letters next to the ASCII ones")
        << "@BOLD[ITALIC`underline{" << true << true << true;
    QTest::newRow("non-ASCII text")
        << QString::fromUtf8("Gras \u00e9 BOLD") << true << false << false;
    QTest::newRow("non-ASCII text, nothing")
        << QString::fromUtf8("\u00e9t\u00e9") << false << false << false;
}

void tst_CConvertUtils::fontStyleAttributes()
{
    QFETCH(QString, style);
    QFETCH(bool, bold);
    QFETCH(bool, italic);
    QFETCH(bool, underline);

    CSchModusConverter converter;
    CXmlDocument document;
    CXmlElement element = document.createElement(QStringLiteral("Text"));
    converter.utils->setFontStyleAttributes(element, style);

    // Presence is compared before the values, so a style that does not occur must leave its
    // attribute out altogether; an empty value would not do.
    QCOMPARE(element.hasAttribute(QStringLiteral("font-weight")), bold);
    QCOMPARE(element.hasAttribute(QStringLiteral("font-style")), italic);
    QCOMPARE(element.hasAttribute(QStringLiteral("font-underline")), underline);
    if (bold)
        QCOMPARE(element.attribute(QStringLiteral("font-weight")), QStringLiteral("bold"));
    if (italic)
        QCOMPARE(element.attribute(QStringLiteral("font-style")), QStringLiteral("italic"));
    if (underline)
        QCOMPARE(element.attribute(QStringLiteral("font-underline")), QStringLiteral("1"));
    // Nothing else is written.
    QCOMPARE(element.attributeCount(), int(bold) + int(italic) + int(underline));
}

void tst_CConvertUtils::fontStyleKeepsOtherAttributes()
{
    CSchModusConverter converter;
    CXmlDocument document;
    CXmlElement element = document.createElement(QStringLiteral("Text"));
    element.setAttribute(QStringLiteral("font-weight"), QStringLiteral("normal"));
    element.setAttribute(QStringLiteral("font-size"), QStringLiteral("12"));

    // The style only adds attributes. It has no word for bold, yet the earlier font-weight of
    // "normal" stays and is neither removed nor replaced.
    converter.utils->setFontStyleAttributes(element, QStringLiteral("italic"));

    QCOMPARE(element.attribute(QStringLiteral("font-weight")), QStringLiteral("normal"));
    QCOMPARE(element.attribute(QStringLiteral("font-size")), QStringLiteral("12"));
    QCOMPARE(element.attribute(QStringLiteral("font-style")), QStringLiteral("italic"));
    QVERIFY(!element.hasAttribute(QStringLiteral("font-underline")));
}

// The coordinates' formatter must give asprintf's text for every value:
// ties (away from zero, on the exact value), a negative value that rounds
// to zero, negative zero, the limits of the float range and the values left
// to asprintf.
void tst_CConvertUtils::fixedAsPrintf_data()
{
    QTest::addColumn<float>("value");
    // 2.5f is an exact tie at no decimals and 0.0625f at three, while 0.35f is really a little
    // below 0.35 and so is no tie at one decimal. -0.04f and -0.0004f round to zero at few
    // decimals, where the sign matters, and 1e-40f is below the normal float range.
    const float values[] = {0.0f, -0.0f, 0.25f, 0.35f, 2.5f, 3.5f, -2.5f, 0.0625f, 0.0005f, 0.0015f,
        -0.0004f, -0.04f, 1.05f, 123456.789f, -98765.4321f, 1e-40f, 16777216.0f, 1e12f, 9.99e14f,
        1e15f, 3.4e38f, -3.4e38f, std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (const float value : values)
        QTest::addRow("%g", double(value)) << value;
}

void tst_CConvertUtils::fixedAsPrintf()
{
    QFETCH(float, value);
    for (int decimals = 0; decimals <= 3; ++decimals) {
        // Starting from "x=" shows that the function appends and leaves the earlier text alone.
        QString appended = QStringLiteral("x=");
        CConvertUtils::appendFixed(appended, value, decimals);
        // Texts are compared and not numbers, which also makes the NaN row possible, as NaN does
        // not equal itself.
        QCOMPARE(
            appended, QStringLiteral("x=") + QString::asprintf("%.*f", decimals, double(value)));
        QCOMPARE(CConvertUtils::fixed(value, decimals),
            QString::asprintf("%.*f", decimals, double(value)));
    }
}

void tst_CConvertUtils::fixedAsPrintfOverManyValues()
{
    // A fixed seed makes a failure repeatable from one run to the next.
    QRandomGenerator random(20240611);
    int differences = 0;
    for (int i = 0; i < 200000; ++i) {
        // Coordinates of every size, and values close to a tie of the last digit.
        const float value = i % 2 == 0
            ? float((random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(-4, 9)))
            : float(random.bounded(-2000000, 2000000)) / 2000.0f;
        // The parity of i is also that of i % 4: the wide-ranging values are formatted with 0 or 2
        // decimals and the multiples of 0.0005 with 1 or 3. With three decimals an odd multiple
        // such as 0.0005 lies next to a tie.
        const int decimals = i % 4;
        if (CConvertUtils::fixed(value, decimals)
            != QString::asprintf("%.*f", decimals, double(value)))
            ++differences;
    }
    QCOMPARE(differences, 0);
}

// A document written to the file as it is encoded, several buffers long,
// cut short by a file-size limit after its first buffers: no file is left
// (nor a temporary one), an earlier file stays as it was, and the reason is
// the system's.
void tst_CConvertUtils::failedStreamedWriteLeavesNoFile_data()
{
    QTest::addColumn<bool>("earlierFile");
    QTest::newRow("no earlier file") << false;
    QTest::newRow("earlier file") << true;
}

void tst_CConvertUtils::failedStreamedWriteLeavesNoFile()
{
    QFETCH(bool, earlierFile);
    // A fresh folder for each row, so the listing at the end shows only what this save left
    // behind.
    QTemporaryDir saveDir;
    QVERIFY(saveDir.isValid());
    const QString path = saveDir.filePath(QStringLiteral("out.xml"));
    const QByteArray earlier(100, 'e');
    if (earlierFile)
        QCOMPARE(
            CConvertUtils::saveFileAtomically(path, earlier), CConvertUtils::SaveResult::Saved);
    CXmlDocument document;
    buildLargeDocument(&document, 200000);
    int writes = 0;
    QString reason;
    // Starts as Saved, the opposite of what is expected, so a result that was not assigned cannot
    // pass.
    CConvertUtils::SaveResult result = CConvertUtils::SaveResult::Saved;
    {
        // 5 MiB lets the first buffers through and stops the document later, as 200000 elements
        // need far more. The inner block lifts the limit before the checks, because it applies to
        // the whole process, including a test log written to a file.
        const FileSizeLimit limit(rlim_t(5) * 1024 * 1024);
        QVERIFY(limit.set);
        result = CConvertUtils::saveFileAtomically(
            path,
            [&](QIODevice *file) {
                ++writes;
                return CXmlWriter().write(document.documentNode(), "UTF-8", file);
            },
            &reason);
    }
    // The callback runs once: a failed save is not tried again with the same writer.
    QCOMPARE(writes, 1);
    QCOMPARE(result, CConvertUtils::SaveResult::NotWritten);
    QCOMPARE(reason, QString::fromLocal8Bit(std::strerror(EFBIG)));
    // Hidden files are listed too, so a temporary file with a leading dot would also be noticed.
    const QStringList left = QDir(saveDir.path()).entryList(QDir::Files | QDir::Hidden);
    if (earlierFile) {
        QCOMPARE(left, QStringList {"out.xml"});
        QCOMPARE(ModusTest::readFile(path), earlier);
    } else {
        QCOMPARE(left, QStringList());
    }
}

void tst_CConvertUtils::streamedTextIsSavedWhole()
{
    QTemporaryDir saveDir;
    QVERIFY(saveDir.isValid());
    const QString path = saveDir.filePath(QStringLiteral("out.xml"));
    CXmlDocument document;
    buildLargeDocument(&document, 100000);
    QByteArray whole("<?xml?>\n");
    // The writer has to append to the array: the file is later compared with prefix and document
    // together, so replacing the content would lose the prefix and fail the test.
    QVERIFY(CXmlWriter().write(document.documentNode(), "UTF-8", &whole));
    // Guards the test itself: the text must exceed 6291456 bytes, or it might fit into few buffers
    // and no longer exercise the streaming.
    QVERIFY(whole.size() > 3 * 2 * 1024 * 1024);
    QString reason;
    QCOMPARE(CConvertUtils::saveFileAtomically(
                 path,
                 [&document](QIODevice *file) {
                     // The prefix is 8 bytes long with its line break. A short write makes the
                     // callback return false before the document is started, which reports the
                     // failure to the save.
                     return file->write("<?xml?>\n") == 8
                         && CXmlWriter().write(document.documentNode(), "UTF-8", file);
                 },
                 &reason),
        CConvertUtils::SaveResult::Saved);
    QVERIFY2(reason.isEmpty(), qPrintable(reason));
    const QByteArray saved = ModusTest::readFile(path);
    QVERIFY2(saved == whole, ModusTest::firstDifference(whole, saved, "array", "file").constData());
}

// The shared texts of small values and the texts made on demand both read as
// QString::number's.
void tst_CConvertUtils::decimalAsNumber_data()
{
    QTest::addColumn<int>("value");
    // The smallest int deserves its row because its magnitude does not fit in an int, so a
    // formatter that simply negated the value would overflow.
    const int values[] = {0, 1, 9, 10, 90, 359, 1023, 1024, 123456, -1, -90,
        std::numeric_limits<int>::max(), std::numeric_limits<int>::min()};
    for (const int value : values)
        QTest::addRow("%d", value) << value;
}

void tst_CConvertUtils::decimalAsNumber()
{
    QFETCH(int, value);
    QCOMPARE(CConvertUtils::decimal(value), QString::number(value));
    // A caller may change its copy without changing the next caller's.
    QString copy = CConvertUtils::decimal(value);
    // QString shares its data until one side changes it, so the append must detach the copy. For
    // 90 the copy reads "90x" while the next call still has to return "90".
    copy.append(QLatin1Char('x'));
    QCOMPARE(CConvertUtils::decimal(value), QString::number(value));
}

// Supplies main() with a QCoreApplication only, so no display is needed. The moc file is included
// at the end of this source because the class with Q_OBJECT is declared here and not in a header.
QTEST_GUILESS_MAIN(tst_CConvertUtils)
// A write that the file system refuses at its end (here a file-size limit
// standing in for a full disk) must fail and leave the earlier file as it
// was: the last buffered bytes only reach the disk when the file is closed.
void tst_CConvertUtils::failedWriteKeepsTheEarlierFile()
{
    // Hides the member of the same name on purpose of the listing below, which must find out.xml
    // and nothing else.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("out.xml"));
    const QByteArray earlier(100, 'e');
    QCOMPARE(CConvertUtils::saveFileAtomically(path, earlier), CConvertUtils::SaveResult::Saved);

    QString reason;
    CConvertUtils::SaveResult result = CConvertUtils::SaveResult::Saved;
    {
        // The limit of 1000 bytes is above the 100 of the earlier file and below the 5000 of the
        // new one, so only the new content runs into it.
        const FileSizeLimit limit(1000);
        QVERIFY(limit.set);
        // Smaller than the write buffer, larger than the limit.
        result = CConvertUtils::saveFileAtomically(path, QByteArray(5000, 'n'), &reason);
    }

    QCOMPARE(result, CConvertUtils::SaveResult::NotWritten);
    QVERIFY(!reason.isEmpty());
    QCOMPARE(ModusTest::readFile(path), earlier);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList {"out.xml"});

    // The folder "missing" does not exist, so the save already fails at opening. This is a result
    // of its own, apart from NotWritten, and no limit is active here.
    QCOMPARE(CConvertUtils::saveFileAtomically(
                 dir.filePath(QStringLiteral("missing/out.xml")), earlier, &reason),
        CConvertUtils::SaveResult::NotOpened);
}

#include "tst_CConvertUtils.moc"

/*
 * Checks how a scheme's picture list is read, numbered, looked up and written back. Most tests
 * parse a small scheme, hand it to fill() on the picture list of a fresh converter, then look at
 * the count, at getIndexFromFileName() or at what serialize() puts into a new section. The look-up
 * works on keys: keyFromFileName() turns a file name into 30 upper-case hexadecimal digits, which
 * are compared with the "name" attribute of the stored pictures. No converter is shared between
 * tests, so none depends on what another one filled.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertDiagnostika.h"
#include "CConvertPictures.h"
#include "CSchModusConverter.h"

#include <QDomDocument>
#include <QRegularExpression>
#include <QtTest>

namespace {

// Name and data go in unescaped, so callers may pass only text that is valid inside XML as it
// stands; dataKeptUnchanged() builds its input with QDom for that reason.
QString bmp(const QString &name, const QString &data)
{
    return QStringLiteral("<Bmp name=\"%1\">%2</Bmp>").arg(name, data);
}

QString scheme(const QString &pictures)
{
    return QStringLiteral("<SDEDocument><Pictures>%1</Pictures></SDEDocument>").arg(pictures);
}

} // namespace

// QtTest runs the private slots in the order they are declared and first calls the slot of the
// same name plus "_data" to build the rows, so both names of a pair must change together.
class tst_CConvertPictures : public QObject
{
    Q_OBJECT

private slots:
    void key_data();
    void key();
    void unencodableCharacters_data();
    void unencodableCharacters();
    void indexFromFileName_data();
    void indexFromFileName();
    void numberingAndOutput();
    void dataKeptUnchanged_data();
    void dataKeptUnchanged();
    void missingList_data();
    void missingList();
    void refillAndClear();
};

void tst_CConvertPictures::key_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("key");

    QTest::newRow("latin") << "picture.bmp"
                           << "F3607F8D34DC54AB63EC5A850063B0";
    // Windows-1251 has one byte per Cyrillic letter where UTF-8 has two, so these digits also pin
    // the encoding applied before hashing.
    QTest::newRow("cyrillic in Windows-1251")
        << QString::fromUtf8("схема.bmp") << "4B9BCA5D520F59D5F3DC0C879F580E";
    QTest::newRow("empty") << ""
                           << "D41D8CD98F00B204E9800998ECF842";
}

void tst_CConvertPictures::key()
{
    QFETCH(QString, fileName);
    QFETCH(QString, key);

    const QString computed = CConvertPictures::keyFromFileName(fileName);
    QCOMPARE(computed, key);
    // Anchored at both ends, the pattern demands exactly 30 digits with the letters in upper case,
    // the form in which the look-up compares keys.
    QVERIFY(QRegularExpression(QStringLiteral("^[0-9A-F]{30}$")).match(computed).hasMatch());
}

void tst_CConvertPictures::unencodableCharacters_data()
{
    QTest::addColumn<QString>("fileName");

    QTest::newRow("CJK") << QString::fromUtf8("a\u4e2db");
    QTest::newRow("a-umlaut") << QString::fromUtf8("a\u00e4b");
    QTest::newRow("greek") << QString::fromUtf8("a\u03b1b");
}

// Characters the code page lacks are hashed as a question mark.
void tst_CConvertPictures::unencodableCharacters()
{
    QFETCH(QString, fileName);

    // One key serves all rows: a character becomes a single question mark however many bytes it
    // has in UTF-8, three for the CJK one and two for the others.
    QCOMPARE(CConvertPictures::keyFromFileName(fileName),
        QStringLiteral("0166D849F21A9D699D896EA2A79A37"));
    QCOMPARE(CConvertPictures::keyFromFileName(fileName), CConvertPictures::keyFromFileName("a?b"));
}

void tst_CConvertPictures::indexFromFileName_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<int>("index");

    QTest::newRow("second picture") << "picture.bmp" << 1;
    QTest::newRow("first of two with the same key") << QString::fromUtf8("схема.bmp") << 0;
    // The computed key is in upper case and picture 3 carries it in lower case, so a comparison
    // that ignored case would wrongly return 3.
    QTest::newRow("lower-case key does not match") << "lower.bmp" << -1;
    QTest::newRow("unknown file") << "other.bmp" << -1;
    // The argument is hashed even when it already looks like a key, so this searches for the key
    // of a key and misses picture 1.
    QTest::newRow("the key itself is no file name") << "F3607F8D34DC54AB63EC5A850063B0" << -1;
}

void tst_CConvertPictures::indexFromFileName()
{
    QFETCH(QString, fileName);
    QFETCH(int, index);

    CSchModusConverter converter;
    const QString cyrillic = CConvertPictures::keyFromFileName(QString::fromUtf8("схема.bmp"));
    // Pictures 0 and 2 share the Cyrillic key, which makes the expected 0 prove that the first
    // match wins.
    converter.pictures->fill(ModusTest::parsed(scheme(bmp(cyrillic, "AAAA")
        + bmp(CConvertPictures::keyFromFileName("picture.bmp"), "BBBB") + bmp(cyrillic, "CCCC")
        + bmp(CConvertPictures::keyFromFileName("lower.bmp").toLower(), "DDDD"))));
    QCOMPARE(converter.pictures->count, 4);
    QCOMPARE(converter.pictures->getIndexFromFileName(fileName), index);
}

void tst_CConvertPictures::numberingAndOutput()
{
    CSchModusConverter converter;
    // The "Other" element takes no number, so K2 gets 1. The picture without data and the repeated
    // K1 are both kept, which gives 3 pictures.
    converter.pictures->fill(ModusTest::parsed(scheme(bmp("K1", "AAAA")
        + QStringLiteral("<Other name=\"x\"/>") + bmp("K2", "") + bmp("K1", "CCCC"))));
    QCOMPARE(converter.pictures->count, 3);

    CXmlDocument out;
    CXmlElement section = out.createElement(QStringLiteral("Pictures"));
    converter.pictures->serialize(out, section);
    QStringList written;
    for (CXmlElement e = section.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // The attribute count closes each text so that anything written besides "pictureIndex" and
        // "name" shows up. It is a number and needs its own arg() call, as the overload with
        // several arguments takes only strings.
        written << QStringLiteral("%1 %2 %3 [%4] %5")
                       .arg(e.tagName(), e.attribute(QStringLiteral("pictureIndex")),
                           e.attribute(QStringLiteral("name")), e.text())
                       .arg(e.attributeCount());
    }
    // The outer parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(written, (QStringList {"Bmp 0 K1 [AAAA] 2", "Bmp 1 K2 [] 2", "Bmp 2 K1 [CCCC] 2"}));
}

void tst_CConvertPictures::dataKeptUnchanged_data()
{
    QTest::addColumn<QString>("data");

    QTest::newRow("base64") << "iVBORw0KGgo=";
    QTest::newRow("not base64") << "!!not*base64!!";
    QTest::newRow("line breaks and blanks") << "AAAA\n  BBBB\n";
    QTest::newRow("markup characters") << "a<b&c>";
}

// Picture data is copied, never decoded: whatever it holds is written back
// as it was and nothing is reported.
void tst_CConvertPictures::dataKeptUnchanged()
{
    QFETCH(QString, data);

    // QDom escapes the text node, so the row with markup characters reaches the parser as
    // well-formed XML.
    QDomDocument in;
    QDomElement root = in.createElement(QStringLiteral("SDEDocument"));
    in.appendChild(root);
    QDomElement list = in.createElement(QStringLiteral("Pictures"));
    root.appendChild(list);
    QDomElement picture = in.createElement(QStringLiteral("Bmp"));
    picture.setAttribute(QStringLiteral("name"), QStringLiteral("K"));
    picture.appendChild(in.createTextNode(data));
    list.appendChild(picture);
    const CXmlDocument &reparsed = ModusTest::parsed(in.toString());

    CSchModusConverter converter;
    converter.pictures->fill(reparsed);
    QCOMPARE(converter.pictures->count, 1);
    QCOMPARE(converter.pictures->pictures.first()->data, data);

    CXmlDocument out;
    CXmlElement section = out.createElement(QStringLiteral("Pictures"));
    // writtenText() starts from the document node, so a section left unattached would not be
    // written.
    out.appendChild(section);
    converter.pictures->serialize(out, section);
    // The written text is parsed again before comparing, so the way characters are escaped does
    // not matter, only the content.
    QCOMPARE(ModusTest::parsed(QString::fromUtf8(ModusTest::writtenText(out.documentNode())))
                 .documentElement()
                 .firstChildElement()
                 .text(),
        data);
    QCOMPARE(converter.diagnostika->errorCount, 0);
}

void tst_CConvertPictures::missingList_data()
{
    QTest::addColumn<QString>("xml");

    QTest::newRow("no Pictures") << "<SDEDocument/>";
    // The list is looked for directly under the root, so a picture inside "Styles" must not be
    // read.
    QTest::newRow("inside Styles") << "<SDEDocument><Styles><Pictures><Bmp name=\"K\"/></Pictures>"
                                      "</Styles></SDEDocument>";
    QTest::newRow("empty list") << "<SDEDocument><Pictures/></SDEDocument>";
}

void tst_CConvertPictures::missingList()
{
    QFETCH(QString, xml);

    CSchModusConverter converter;
    converter.pictures->fill(ModusTest::parsed(xml));
    QCOMPARE(converter.pictures->count, 0);
    QCOMPARE(converter.pictures->getIndexFromFileName(QStringLiteral("K")), -1);
    CXmlDocument out;
    CXmlElement section = out.createElement(QStringLiteral("Pictures"));
    converter.pictures->serialize(out, section);
    // Asking for any child node, not just an element, also catches stray text or comments.
    QVERIFY(section.firstChild().isNull());
}

void tst_CConvertPictures::refillAndClear()
{
    CSchModusConverter converter;
    const QString key = CConvertPictures::keyFromFileName(QStringLiteral("a.bmp"));
    const CXmlDocument &doc = ModusTest::parsed(scheme(bmp(key, "AAAA")));
    converter.pictures->fill(doc);
    // The second fill() has to replace the first one's pictures; appending would give a count of
    // 2.
    converter.pictures->fill(doc);
    QCOMPARE(converter.pictures->count, 1);
    QCOMPARE(converter.pictures->getIndexFromFileName(QStringLiteral("a.bmp")), 0);
    converter.pictures->clear();
    // Clearing an already empty list must do no harm, and the look-up afterwards still answers -1.
    converter.pictures->clear();
    QCOMPARE(converter.pictures->count, 0);
    QCOMPARE(converter.pictures->getIndexFromFileName(QStringLiteral("a.bmp")), -1);
}

// Supplies main() with a QCoreApplication, so the test needs no display. The moc output is
// included below because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(tst_CConvertPictures)
#include "tst_CConvertPictures.moc"

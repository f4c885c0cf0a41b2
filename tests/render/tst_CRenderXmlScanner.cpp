// The scanner of written documents: it reports what QXmlStreamReader reports
// of the texts it understands (entities, character references, line ends,
// CDATA), declines every text that is not well-formed, so that the builder
// refuses it with the stream reader's message, and the builder draws the
// same pictures through it as through the stream reader, on every converted
// example and on texts it leaves to the stream reader (a byte order mark,
// another encoding, a document type).
#include "CRenderXmlScanner.h"
#include "RenderTestSupport.h"

#include <QFile>
#include <QTextCodec>
#include <QXmlStreamReader>
#include <QtTest>

using namespace RenderTest;

namespace {

// Every token as a line: "<name a=v ...", ">", text as "'...'" (adjacent
// pieces joined) and CDATA as "[...]".
class Recorder : public CRenderXmlScanner::Handler
{
public:
    bool startElement(CRenderUtf8 name, const Render_Attribute_struct *attributes, int count,
        int /*line*/, int /*column*/, int /*depth*/, qint64 /*tagStart*/) override
    {
        QStringList pairs;
        for (int i = 0; i < count; ++i)
            pairs << attributes[i].name.toString() + QLatin1Char('=')
                    + attributes[i].value.toString();
        addTag(name.toString(), pairs);
        return true;
    }
    void addTag(const QString &name, const QStringList &pairs)
    {
        lines.append(QLatin1Char('<') + name
            + (pairs.isEmpty() ? QString() : QLatin1Char(' ') + pairs.join(QLatin1Char(' '))));
    }
    void endElement(int /*depth*/, qint64 /*tagEnd*/) override
    {
        lines.append(QStringLiteral(">"));
    }
    void characters(CRenderUtf8 text, bool cdata) override { add(text.toString(), cdata); }

    void add(const QString &text, bool cdata)
    {
        if (cdata)
            lines.append(QLatin1Char('[') + text + QLatin1Char(']'));
        else if (!lines.isEmpty() && lines.last().startsWith(QLatin1Char('\'')))
            lines.last().append(text);
        else
            lines.append(QLatin1Char('\'') + text);
    }

    QStringList lines;
};

QStringList streamTokens(const QByteArray &text)
{
    Recorder recorder;
    QXmlStreamReader reader(text);
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            QStringList pairs;
            for (const QXmlStreamAttribute &a : reader.attributes())
                pairs << a.qualifiedName() + QLatin1Char('=') + a.value();
            recorder.addTag(reader.qualifiedName().toString(), pairs);
            break;
        }
        case QXmlStreamReader::EndElement:
            recorder.endElement(0, 0);
            break;
        case QXmlStreamReader::Characters:
            // Blank text is dropped, as the tree drops it (the scanner does
            // not tell "&#32;" from a blank).
            if (reader.isCDATA() || !reader.text().trimmed().isEmpty())
                recorder.add(reader.text().toString(), reader.isCDATA());
            break;
        default:
            break;
        }
    }
    return reader.hasError() ? QStringList {reader.errorString()} : recorder.lines;
}

// The scanner's tokens, blank text dropped as streamTokens() drops it.
QStringList scannedTokens(const QByteArray &text, bool *understood)
{
    Recorder recorder;
    CRenderXmlScanner scanner(100);
    *understood = scanner.scan(text.constData(), text.size(), &recorder);
    QStringList lines;
    for (const QString &line : qAsConst(recorder.lines)) {
        if (!(line.startsWith(QLatin1Char('\'')) && line.mid(1).trimmed().isEmpty()))
            lines.append(line);
    }
    return lines;
}

QByteArray utf8Text(const QString &document)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + document.toUtf8();
}

// One object of each kind the builder reads character by character:
// entity references and character references in values, a caption, a
// comment, a processing instruction and CDATA inside an object, line ends
// of both kinds.
QString objectsWithReferences()
{
    return QStringLiteral(
        "<Object id=\"o&amp;1\" lib-element=\"rect\" lib-item-class=\"static-text\">\r\n"
        "<!-- a comment - with dashes -->"
        "<Property_View origin=\"10 10\" width=\"30\" height=\"10\" Layer=\"1\"/>\r\n"
        "<?note text?>"
        "<Property_Text text=\"A &amp; B &lt;&gt; &quot;q&quot; &apos;s&apos; &#1071;&#x2116; "
        "&#x1D11E;\tend\" fontSize=\"9\"/>"
        "<Property_Podpis subscriptName=\"\u042F &#38; \U0001D11E\" fPosition=\"RIGHT\"/>"
        "<Note><![CDATA[<not> & a tag]]>text &amp; more</Note>"
        "</Object>\n"
        "<Conductor id=\"c'2\" lib-element=\"line\" lib-item-class=\"static-line\" "
        "points='0,0 40,40'><Property_View page=\"0\"/></Conductor>");
}

} // namespace

class tst_CRenderXmlScanner : public QObject
{
    Q_OBJECT

private:
    CSchLibrary library;

private slots:
    void reportsWhatTheStreamReaderReports_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("references") << utf8Text(sivraDocument(objectsWithReferences()));
        QTest::newRow("line ends in values and text")
            << QByteArray("<a v=\"x\r\ny\rz\tw\n\">one\r\ntwo\rthree<b/>\r</a>");
        QTest::newRow("CDATA with line ends")
            << QByteArray("<a><![CDATA[ x\r\ny ]]><![CDATA[]]>&#32;</a>");
        QTest::newRow("names of every length")
            << QByteArray("<a b='1' abcdefghijklmno='2' abcdefghijklmnop='3'"
                          " abcdefghijklmnopq='4' a.b-c:d_e0123456789abcdefghijklmnopq='5'/>");
        QTest::newRow("names alike in length and ends")
            << QByteArray("<a abc='1' axc='2' aac='3' ac='4' abbc='5'/>");
        QByteArray many("<a");
        for (int i = 0; i < 70; ++i)
            many += " n" + QByteArray::number(i) + "='" + QByteArray::number(i) + "'";
        QTest::newRow("seventy attributes") << many + "/>";
        // The names of more places than are guessed, read from the guesses.
        QByteArray manyOfAKind("<s>");
        for (int tag = 0; tag < 3; ++tag) {
            manyOfAKind += "<a";
            for (int i = 0; i < 70; ++i)
                manyOfAKind += " n" + QByteArray::number(i) + "=\""
                    + QByteArray(i % 5 + tag * 9, 'v') + "\"";
            manyOfAKind += "/>";
        }
        QTest::newRow("seventy attributes in tags of a kind") << manyOfAKind + "</s>";
        // A tag's names are first compared with those of the tag of its
        // name read before: a longer or shorter name at the same place, or
        // one that only starts alike, is read as it stands.
        QTest::newRow("names at the place of other names")
            << QByteArray("<s><a id='1' idx='2' i='3'/><a idx='4' id='5' i='6'/>"
                          "<a i='7' id-x='8' idx='9'/><a i:d='10' id='11'/><a id='12'/></s>");
        QTest::newRow("UTF-8 values of every length")
            << QString::fromUtf8("<s><a v='Я' w='ЯЯЯЯЯЯЯ"
                                 "ЯЯ x' x='abcdefghijklmno№'/><b v='𝄞'/>"
                                 "<c v='Я&amp;Я'/>ЯЯЯ text</s>")
                   .toUtf8();
        // The same in double quotes, which the usual attribute is read in.
        QTest::newRow("names of every length, double-quoted")
            << QByteArray("<a b=\"1\" abcdefghijklmno=\"2\" abcdefghijklmnop=\"3\""
                          " abcdefghijklmnopq=\"4\" a.b-c:d_e0123456789abcdefghijklmnopq=\"5\"/>");
        QTest::newRow("names at the place of other names, double-quoted")
            << QByteArray("<s><a id=\"1\" idx=\"2\" i=\"3\"/><a idx=\"4\" id=\"5\" i=\"6\"/>"
                          "<a i=\"7\" id-x=\"8\" idx=\"9\"/><a i:d=\"10\" id=\"11\"/>"
                          "<a id=\"12\" i=\"x&lt;y\"/><a id=\"13\" i=\"a\tb\"/></s>");
        QTest::newRow("UTF-8 values of every length, double-quoted")
            << QString::fromUtf8("<s><a v=\"Я\" w=\"ЯЯЯЯЯЯЯЯЯ x\" x=\"abcdefghijklmno№\"/>"
                                 "<a v=\"𝄞\" w=\"ЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯ\" x=\"€\"/></s>")
                   .toUtf8();
        // Tags of a kind with and without an optional attribute, in turn:
        // each place holds one of two names.
        QTest::newRow("an optional attribute in every other tag")
            << QByteArray("<s><a x=\"1\" d=\"2\" l=\"3\"/><a x=\"4\" s=\"5\" d=\"6\" l=\"7\"/>"
                          "<a x=\"8\" d=\"9\" l=\"10\"/><a x=\"11\" s=\"12\" d=\"13\" l=\"14\"/>"
                          "<a x=\"15\" d=\"16\" s=\"17\"/><a x=\"18\" l=\"19\" d=\"20\"/></s>");
        QTest::newRow("UTF-8 values with brackets, DEL and quotes")
            << QString::fromUtf8("<s><a v=\"Я]Я\" w=\"]]>Я\x7F\" x=\"'Я'№\"/>"
                                 "<a v=\"ЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯЯ]\" w=\"𝄞]\" x=\"]€\"/></s>")
                   .toUtf8();
        QTest::newRow("tag names of every length")
            << QByteArray("<s><a/><abcdefghijklmno x=\"1\"/><abcdefghijklmnop/><abcdefghijklmnopq/>"
                          "<a.b-c:d_e0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ/>"
                          "<Z9.-_Z9.-_Z9.-_:Z9.-_z y=\"2\"></Z9.-_Z9.-_Z9.-_:Z9.-_z></s>");
        QByteArray indented("<s>");
        for (int i = 0; i < 20; ++i)
            indented += "\n" + QByteArray(i, ' ') + "t" + QByteArray::number(i) + "<a/>\n"
                + QByteArray(i, ' ') + "<!--c-->\n" + QByteArray(i, ' ') + "<?p?>\n"
                + QByteArray(i, ' ') + "<![CDATA[d]]>";
        QTest::newRow("text, comments and CDATA after indentation") << indented + "\n</s>";
        QTest::newRow("declaration, standalone, comments around")
            << QByteArray("<?xml version='1.0' encoding='utf-8' standalone='yes'?><!--c-->\n"
                          "<a b = 'v' c=\"&#x41;\"/><!--d--><?pi?>\n");
    }

    void reportsWhatTheStreamReaderReports()
    {
        QFETCH(QByteArray, text);
        bool understood = false;
        const QStringList scanned = scannedTokens(text, &understood);
        QVERIFY(understood);
        QCOMPARE(scanned.join(QLatin1Char('|')), streamTokens(text).join(QLatin1Char('|')));
    }

    // Plain text is read eight or sixteen bytes at a time: a character that
    // needs a closer look must be found at any place of a long run, in a
    // value, in a text and in a run that ends the document.
    void readsEveryPlaceOfALongRun_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("understood");
        const QByteArray run = "abcdefghijklmnopqrstuvwxyz ABCDEFGHIJKLM";
        const struct
        {
            const char *name;
            const char *piece;
            bool inValue;
            bool inText;
        } pieces[] = {{"entity", "&amp;", true, true}, {"reference", "&#x41;", true, true},
            {"tab", "\t", true, true}, {"line end", "\r\n", true, true},
            {"line feed", "\n", true, true}, {"two bytes", "\xC3\xA9", true, true},
            {"bracket", "]", true, true}, {"end of CDATA", "]]>", true, false},
            {"control", "\x01", false, false}, {"DEL", "\x7F", true, true},
            {"other quote", "'", true, true}, {"less-than", "<", false, false},
            {"three bytes", "\xE2\x84\x96", true, true},
            {"four bytes", "\xF0\x9F\x98\x80", true, true},
            {"three bytes from E0", "\xE0\xA4\x80", true, true},
            {"cut two bytes", "\xD0 ", false, false}, {"lone continuation", "\x80", false, false},
            {"cut three bytes", "\xE2\x84 ", false, false},
            {"surrogate", "\xED\xA0\x80", false, false},
            {"non-character", "\xEF\xBF\xBE", false, false},
            {"overlong", "\xC0\xAF", false, false}};
        for (const auto &piece : pieces) {
            for (int at = 0; at <= 34; ++at) {
                const QByteArray value = run.left(at) + piece.piece + run.mid(at);
                QTest::addRow("%s at %d in a value", piece.name, at)
                    << QByteArray("<a v=\"" + value + "\" w=\"x\"/>") << piece.inValue;
                // The value of a name guessed from the tag before.
                QTest::addRow("%s at %d in a value of a guessed name", piece.name, at)
                    << QByteArray("<s><a v=\"x\" w=\"x\"/><a v=\"" + value
                           + "\" w=\"x\"/><a v=\"x\" w=\"x\"/></s>")
                    << piece.inValue;
                QTest::addRow("%s at %d in a text", piece.name, at)
                    << QByteArray("<a>" + value + "<b/>" + value + "</a>") << piece.inText;
                // Fewer than sixteen bytes from the value to the end.
                QTest::addRow("%s at %d at the end", piece.name, at)
                    << QByteArray("<a v=\"" + run.left(at % 8) + piece.piece + "\"/>")
                    << piece.inValue;
            }
        }
        // Names are read sixteen bytes at a time too.
        const QByteArray name = "abcdefghijklmnopqrstuvwxyzABCDEFGH";
        const struct
        {
            const char *name;
            const char *piece;
            bool understood;
        } nameBytes[] = {{"digit", "7", true}, {"dash", "-", true}, {"period", ".", true},
            {"underscore", "_", true}, {"colon", "a:b", true}, {"two bytes", "\xC3\xA9", false},
            {"at sign", "@", false}, {"bracket", "[", false}};
        for (const auto &piece : nameBytes) {
            for (int at = 1; at <= 34; ++at) {
                const QByteArray n = name.left(at) + piece.piece + name.mid(at);
                QTest::addRow("%s at %d in an attribute name", piece.name, at)
                    << QByteArray("<a " + n + "=\"1\" w='2'/>") << piece.understood;
                QTest::addRow("%s at %d in a tag name", piece.name, at)
                    << QByteArray("<" + n + " v=\"1\"></" + n + ">") << piece.understood;
            }
        }
        // A tag's name is first compared with the name met last in a tag
        // whose name has the same first bytes: a name that goes on after
        // it, in a name character or beyond ASCII, is read as it stands.
        const QByteArray pad = "<pad1234567890abcdef/><pad1234567890abcdef/></s>";
        QTest::newRow("the same name")
            << QByteArray("<s><abcdefghij/><abcdefghij x='1'/>" + pad) << true;
        QTest::newRow("a longer name")
            << QByteArray("<s><abcdefghij/><abcdefghijk/>" + pad) << true;
        QTest::newRow("a shorter name")
            << QByteArray("<s><abcdefghijk/><abcdefghij/>" + pad) << true;
        QTest::newRow("names alike") << QByteArray("<s><ab_defghij/><ab.defghij/><ab-defghij>"
                                                   "</ab-defghij><ab:defghij/>"
            + pad) << true;
        QTest::newRow("a name going on beyond ASCII")
            << QByteArray("<s><abcdefghij/><abcdefghij\xC3\xA9/>" + pad) << false;
        QTest::newRow("a name going on in a character no name holds")
            << QByteArray("<s><abcdefghij/><abcdefghij@/>" + pad) << false;
        QTest::newRow("a name of sixteen bytes after one of fifteen")
            << QByteArray("<s><abcdefghijklmno/><abcdefghijklmnop/>" + pad) << true;
    }

    void readsEveryPlaceOfALongRun()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, understood);
        bool scannerUnderstood = !understood;
        const QStringList scanned = scannedTokens(text, &scannerUnderstood);
        QCOMPARE(scannerUnderstood, understood);
        if (understood)
            QCOMPARE(scanned.join(QLatin1Char('|')), streamTokens(text).join(QLatin1Char('|')));
    }

    void declinesWhatIsNotWellFormed_data()
    {
        QTest::addColumn<QByteArray>("text");
        const QByteArray good = utf8Text(sivraDocument(objectsWithReferences()));
        auto broken = [&](const char *from, const char *to) {
            QByteArray text = good;
            return text.replace(from, to);
        };
        QTest::newRow("mismatched tags") << broken("</Note>", "</Nota>");
        QTest::newRow("second document element") << good + "<Sivra_Document/>";
        QTest::newRow("text after the document element") << good + "x";
        QTest::newRow("bad character in a name") << broken("<Note>", "<No\x01te>");
        QTest::newRow("name starting with a digit") << broken("<Note>", "<1Note>");
        QTest::newRow("unquoted value") << broken("fontSize=\"9\"", "fontSize=9");
        QTest::newRow("repeated attribute")
            << broken("fontSize=\"9\"", "fontSize=\"9\" fontSize=\"8\"");
        QByteArray many;
        for (int i = 0; i < 20; ++i)
            many += " n" + QByteArray::number(i) + "=\"1\"";
        QTest::newRow("repeated attribute among twenty")
            << broken("fontSize=\"9\"", ("fontSize=\"9\"" + many + " n7=\"2\"").constData());
        QTest::newRow("repeated attribute among names alike")
            << broken("fontSize=\"9\"", "abc=\"1\" axc=\"2\" abc=\"3\"");
        QTest::newRow("repeated attribute made of names met before")
            << broken("<Property_View page=\"0\"/>",
                   "<Property_View origin=\"1\" height=\"2\"/>"
                   "<Property_View origin=\"1\" height=\"2\" height=\"3\" Layer=\"4\"/>");
        QTest::newRow("no blank between attributes")
            << broken("fontSize=\"9\"", "a=\"1\"fontSize=\"9\"");
        // Names of one colon at most, which a name's first character follows.
        QTest::newRow("two colons in an attribute name")
            << broken("fontSize=\"9\"", "font::Size=\"9\"");
        QTest::newRow("three parts of an attribute name")
            << broken("fontSize=\"9\"", "f:ont:Size=\"9\"");
        QTest::newRow("two colons in a tag name") << broken("Note>", "N::ote>");
        QTest::newRow("a colon in a processing instruction's target")
            << broken("<?note", "<?no:te");
        QTest::newRow("a colon ending a processing instruction's target")
            << broken("<?note", "<?note:");
        QTest::newRow("a dash after a tag name's colon") << broken("Note>", "No:-te>");
        QTest::newRow("repeated attribute made of names met in turn")
            << broken("<Property_View page=\"0\"/>",
                   "<Property_View origin=\"1\" Layer=\"2\"/>"
                   "<Property_View origin=\"1\" scale=\"2\" Layer=\"3\"/>"
                   "<Property_View origin=\"1\" Layer=\"2\"/>"
                   "<Property_View origin=\"1\" scale=\"2\" scale=\"3\"/>");
        QTest::newRow("< in a value") << broken("fontSize=\"9\"", "fontSize=\"<9\"");
        QTest::newRow("undeclared entity") << broken("&amp; more", "&nbsp; more");
        QTest::newRow("reference to no character") << broken("&#1071;", "&#0;");
        QTest::newRow("reference without semicolon") << broken("&#1071;", "&#1071");
        QTest::newRow("control character in text") << broken("text &amp;", "te\x02xt &amp;");
        QTest::newRow("overlong UTF-8") << broken("\xD0\xAF", "\xC0\xAF");
        QTest::newRow("cut UTF-8") << broken("\xD0\xAF", "\xD0");
        // The same in a value of plain bytes otherwise.
        QTest::newRow("surrogate in a value")
            << broken("fontSize=\"9\"", "fontSize=\"9\xD0\xAF\xED\xA0\x80\"");
        QTest::newRow("UTF-8 beyond the last character in a value")
            << broken("fontSize=\"9\"", "fontSize=\"9\xD0\xAF\xF4\x90\x80\x80\"");
        QTest::newRow("a character XML does not allow in a value")
            << broken("fontSize=\"9\"", "fontSize=\"9\xEF\xBF\xBE\"");
        QTest::newRow("overlong UTF-8 in a value")
            << broken("fontSize=\"9\"", "fontSize=\"\xD0\xAF\xC0\xAF\"");
        QTest::newRow("]]> in text") << broken("text &amp;", "text ]]> &amp;");
        QTest::newRow("-- in a comment") << broken("a comment - with", "a comment -- with");
        QTest::newRow("unclosed comment") << broken("dashes -->", "dashes ->");
        QTest::newRow("unclosed element") << broken("</Sivra_Document>", "");
        QTest::newRow("xml declaration not first") << "\n" + good;
        QTest::newRow("version 1.1") << broken("version=\"1.0\"", "version=\"1.1\"");
    }

    // The content of an element the handler declines is checked as fully
    // as the rest, though nothing of it is reported.
    void checksWhatItPassesOver_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("understood");
        QTest::newRow("well-formed") << QByteArray("<b x='1' y='\xD0\xAF &amp;'>t<c/></b>") << true;
        QTest::newRow("repeated attribute") << QByteArray("<b x='1' y='2' x='3'/>") << false;
        QTest::newRow("repeated attribute among names alike")
            << QByteArray("<b abc='1' axc='2' abc='3'/>") << false;
        QTest::newRow("bad UTF-8 in a value") << QByteArray("<b x='\xC0\xAF'/>") << false;
        QTest::newRow("undeclared entity in a value") << QByteArray("<b x='&nbsp;'/>") << false;
        QTest::newRow("mismatched tags") << QByteArray("<b><c></b></c>") << false;
        QTest::newRow("no blank between attributes") << QByteArray("<b x='1'y='2'/>") << false;
        // Tags of a kind are read by the names met last at each place: a
        // shorter tag between them changes some places only.
        QTest::newRow("tags of a kind, names at places changed")
            << QByteArray("<b a=\"1\" b=\"2\" c=\"3\"/><b a=\"1\" c=\"2\"/>"
                          "<b a=\"1\" b=\"2\" c=\"3\"/><b a=\"1\" c=\"2\" d=\"3\"/>")
            << true;
        QTest::newRow("repeated attribute made of names met before") << QByteArray(
            "<b a=\"1\" b=\"2\" c=\"3\" d=\"4\"/><b a=\"1\" c=\"2\"/>"
            "<b a=\"1\" c=\"2\" c=\"3\" d=\"4\"/>") << false;
        // A name repeated at the place where another name stood in turn.
        QTest::newRow("repeated attribute made of names met in turn") << QByteArray(
            "<b a=\"1\" c=\"2\" d=\"3\"/><b a=\"1\" b=\"2\" c=\"3\" d=\"4\"/>"
            "<b a=\"1\" c=\"2\" d=\"3\"/><b a=\"1\" b=\"2\" c=\"3\" d=\"4\"/>"
            "<b a=\"1\" c=\"2\" c=\"3\" d=\"4\"/>") << false;
        // Tags of two arrangements in turn are each found without a
        // repeated name once: a name repeated in either is still found.
        const QByteArray inTurn = "<b a=\"1\" b=\"2\" d=\"3\"/><b a=\"1\" c=\"2\" d=\"3\"/>"
                                  "<b a=\"1\" b=\"2\" d=\"3\"/><b a=\"1\" c=\"2\" d=\"3\"/>";
        QTest::newRow("tags of two arrangements in turn") << inTurn + inTurn << true;
        QTest::newRow("repeated attribute in an arrangement met before")
            << inTurn + "<b a=\"1\" b=\"2\" a=\"3\"/>" << false;
        QTest::newRow("repeated alternate in an arrangement met before")
            << inTurn + "<b a=\"1\" b=\"2\" d=\"3\" b=\"4\"/>" << false;
        QByteArray forty;
        for (int i = 0; i < 40; ++i)
            forty += " n" + QByteArray::number(i) + "=\"1\"";
        QTest::newRow("repeated attribute beyond the places guessed")
            << QByteArray("<b" + forty + "/><b" + forty + "/><b" + forty + " n3=\"2\"/>") << false;
        QTest::newRow("repeated attribute at a place beyond those guessed") << QByteArray("<b"
            + forty + "/><b" + forty + "/><b" + forty.left(forty.indexOf(" n35=")) + " n2=\"1\"/>")
                                                                            << false;
        QTest::newRow("repeated alternate in an arrangement not met before") << QByteArray(
            "<b a=\"1\" b=\"2\" d=\"3\"/><b a=\"1\" c=\"2\" d=\"3\"/>"
            "<b a=\"1\" c=\"2\" b=\"3\"/><b a=\"1\" b=\"2\" b=\"3\"/>") << false;
        QTest::newRow("repeated attribute after names met in turn") << QByteArray(
            "<b a=\"1\" c=\"2\"/><b a=\"1\" b=\"2\"/><b a=\"1\" c=\"2\"/>"
            "<b a=\"1\" b=\"2\" a=\"3\"/>") << false;
        QTest::newRow("repeated attribute in the longest tag of a kind")
            << QByteArray("<b a=\"1\" b=\"2\"/><b a=\"1\" b=\"2\" a=\"3\"/>") << false;
    }

    void checksWhatItPassesOver()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, understood);
        class Decliner : public Recorder
        {
        public:
            bool startElement(CRenderUtf8 name, const Render_Attribute_struct *attributes,
                int count, int line, int column, int depth, qint64 tagStart) override
            {
                Recorder::startElement(name, attributes, count, line, column, depth, tagStart);
                return name != QLatin1String("Skip");
            }
        } decliner;
        const QByteArray text = "<s><Skip>" + content + "</Skip><After/></s>";
        CRenderXmlScanner scanner(100);
        QCOMPARE(scanner.scan(text.constData(), text.size(), &decliner), understood);
        if (understood)
            QCOMPARE(decliner.lines.join(QLatin1Char('|')), QStringLiteral("<s|<Skip|<After|>|>"));
    }

    // The line and column of each start tag are where the stream reader
    // stands after it (ASCII, where bytes and characters count alike),
    // whatever holds the line ends before it.
    void reportsTheLineOfEachTag_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("indented") << QByteArray(
            "<s>\n  <a/>\n  <b>\n    <c x='1'/>\n  </b>\n</s>\n");
        QTest::newRow("line ends in tags")
            << QByteArray("<s\n><a\n x='1'\n y='2'/><b x\n= '1'\n></b\n><c/></s>");
        QTest::newRow("line ends in values") << QByteArray("<s><a x='1\n2'/><b y='\n'/></s>");
        QTest::newRow("line ends in text and comments")
            << QByteArray("<s>t\nu<a/><!-- \n --><b/>\n<?p \n?><c/><![CDATA[\n]]><d/></s>");
        QByteArray wide("<s>");
        for (int i = 0; i < 40; ++i)
            wide += QByteArray(i, ' ') + "\n" + QByteArray(i % 7, '\n') + "<a/>";
        QTest::newRow("blank runs of every length") << wide + "</s>";
        // A line feed and spaces before a tag are passed over in one compare.
        QByteArray indented("<s>");
        for (int i = 0; i < 20; ++i)
            indented += "\n" + QByteArray(i, ' ') + "<b>\n" + QByteArray(i, ' ') + "<a/>\n"
                + QByteArray(i, ' ') + "</b>";
        QTest::newRow("indentation of every depth") << indented + "\n</s>";
    }

    void reportsTheLineOfEachTag()
    {
        QFETCH(QByteArray, text);
        class Places : public CRenderXmlScanner::Handler
        {
        public:
            bool startElement(CRenderUtf8 /*name*/, const Render_Attribute_struct * /*list*/,
                int /*count*/, int line, int column, int /*depth*/, qint64 /*tagStart*/) override
            {
                places.append(QStringLiteral("%1:%2").arg(line).arg(column));
                return true;
            }
            void endElement(int /*depth*/, qint64 /*tagEnd*/) override { }
            void characters(CRenderUtf8 /*text*/, bool /*cdata*/) override { }
            QStringList places;
        } scanned;
        CRenderXmlScanner scanner(100);
        QVERIFY(scanner.scan(text.constData(), text.size(), &scanned));
        QStringList streamed;
        QXmlStreamReader reader(text);
        while (!reader.atEnd()) {
            if (reader.readNext() == QXmlStreamReader::StartElement)
                streamed.append(
                    QStringLiteral("%1:%2").arg(reader.lineNumber()).arg(reader.columnNumber()));
        }
        QVERIFY(!reader.hasError());
        QCOMPARE(scanned.places, streamed);
    }

    // A handler that takes each start tag as one record is told what one
    // told by startElement() and endElement() is told, and ends an empty
    // element itself: no endElement() follows it. Elements passed over
    // are not reported either way.
    void reportsEachStartTagAsOneRecord_data()
    {
        reportsTheLineOfEachTag_data();
        QTest::newRow("values and elements passed over")
            << QByteArray("<s a='1' b=\"\xD0\xAF\"><Skip x='1'><a/></Skip><e/><f>t</f><e "
                          "y='&amp;'/></s>");
    }

    void reportsEachStartTagAsOneRecord()
    {
        QFETCH(QByteArray, text);
        // The log of both kinds of handler: starts with their places and
        // attributes, and ends with theirs.
        class Log : public CRenderXmlScanner::Handler
        {
        public:
            bool startElement(CRenderUtf8 name, const Render_Attribute_struct *attributes,
                int count, int line, int column, int depth, qint64 tagStart) override
            {
                QStringList pairs;
                for (int i = 0; i < count; ++i)
                    pairs << attributes[i].name.toString() + QLatin1Char('=')
                            + attributes[i].value.toString();
                lines.append(QStringLiteral("<%1 %2 at %3:%4 depth %5 from %6")
                                 .arg(name.toString(), pairs.join(QLatin1Char(' ')))
                                 .arg(line)
                                 .arg(column)
                                 .arg(depth)
                                 .arg(tagStart));
                return name != QLatin1String("Skip");
            }
            void endElement(int depth, qint64 tagEnd) override
            {
                lines.append(QStringLiteral("> depth %1 to %2").arg(depth).arg(tagEnd));
            }
            void characters(CRenderUtf8 /*text*/, bool /*cdata*/) override { }
            QStringList lines;
        };
        class Records : public Log
        {
        public:
            bool startTag(const CRenderXmlScanner::Tag &tag) override
            {
                const bool keep = startElement(tag.name, tag.attributes, tag.count, tag.line,
                    tag.column, tag.depth, tag.tagStart);
                if (keep && tag.empty)
                    lines.append(
                        QStringLiteral("> depth %1 to %2 (empty)").arg(tag.depth).arg(tag.tagEnd));
                return keep;
            }
        };
        Log calls;
        Records records;
        CRenderXmlScanner scanner(100);
        QVERIFY(scanner.scan(text.constData(), text.size(), &calls));
        QVERIFY(scanner.scan(text.constData(), text.size(), &records));
        // Each element kept is ended once, an empty one too.
        const auto count = [&](const char *start) {
            return calls.lines.filter(QRegularExpression(QLatin1Char('^') + QLatin1String(start)))
                .size();
        };
        QCOMPARE(count(">"), count("<") - count("<Skip "));
        // Every empty element ends after its "/>".
        const QStringList empties = records.lines.filter(QStringLiteral(" (empty)"));
        QVERIFY(!empties.isEmpty());
        for (const QString &line : empties) {
            const int tagEnd = line.section(QLatin1Char(' '), 4, 4).toInt();
            QCOMPARE(text.mid(tagEnd - 2, 2), QByteArray("/>"));
        }
        QCOMPARE(records.lines.join(QLatin1Char('|')).remove(QStringLiteral(" (empty)")),
            calls.lines.join(QLatin1Char('|')));
    }

    // The scanner declines it, and the builder refuses it with the stream
    // reader's position.
    void declinesWhatIsNotWellFormed()
    {
        QFETCH(QByteArray, text);
        bool understood = true;
        scannedTokens(text, &understood);
        QVERIFY(!understood);
        CRenderSceneBuilderSivra builder(&library);
        QString error;
        const bool accepted = builder.setDocumentText(text, &error);
        QVERIFY(!builder.lastReadWasFast());
        QVERIFY(!accepted);
        QVERIFY2(error.contains(QLatin1String(" at line ")), qPrintable(error));
    }

    // The objects of a page are drawn lower layers first, in document order
    // within a layer (an object without a layer is on layer 1), however
    // many layers the page has.
    void drawsLowerLayersFirst_data()
    {
        QTest::addColumn<QVector<int>>("layers"); // by object, 0: none
        QTest::newRow("one layer") << QVector<int> {1, 1, 1, 1};
        QTest::newRow("two layers in turn") << QVector<int> {2, 1, 2, 1, 0, 2};
        QTest::newRow("layers below 1 and without one") << QVector<int> {0, -3, 5, 0, -3, 1};
        QVector<int> many;
        for (int i = 0; i < 40; ++i)
            many.append((i * 7) % 12 - 2);
        QTest::newRow("twelve layers") << many;
    }

    void drawsLowerLayersFirst()
    {
        QFETCH(QVector<int>, layers);
        QString objects;
        QVector<QPair<int, QString>> expected;
        for (int i = 0; i < layers.size(); ++i) {
            const QString id = QString::number(100 + i);
            const QString layer
                = layers.at(i) == 0 ? QString() : QStringLiteral(" Layer=\"%1\"").arg(layers.at(i));
            objects += QStringLiteral("<Object id=\"%1\" lib-element=\"rect\" "
                                      "lib-item-class=\"static-text\"><Property_View "
                                      "origin=\"%2 10\" width=\"5\" height=\"5\"%3/></Object>\n")
                           .arg(id)
                           .arg(10 * i)
                           .arg(layer);
            expected.append(qMakePair(layers.at(i) == 0 ? 1 : layers.at(i), id));
        }
        std::stable_sort(expected.begin(), expected.end(),
            [](const QPair<int, QString> &a, const QPair<int, QString> &b) {
                return a.first < b.first;
            });
        QStringList wanted;
        for (const auto &entry : qAsConst(expected))
            wanted.append(entry.second);
        CRenderSceneBuilderSivra builder(&library);
        QString error;
        QVERIFY2(
            builder.setDocumentText(utf8Text(sivraDocument(objects)), &error), qPrintable(error));
        QVERIFY(builder.lastReadWasFast());
        CRenderScene scene;
        QVERIFY2(builder.build(0, &scene, &error), qPrintable(error));
        QStringList drawn;
        for (int i = 0; i < scene.objectCount(); ++i)
            drawn.append(scene.idOf(*scene.objectAt(i)).toString());
        QCOMPARE(drawn, wanted);
    }

    void fastAndStreamReadersDrawAlike_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("fast"); // read by the scanner
        for (const QString &name : schemeExamples()) {
            QTemporaryDir dir;
            QFile file(convertExample(name, dir));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QTest::newRow(qPrintable(name)) << file.readAll() << true;
        }
        const QString document = sivraDocument(objectsWithReferences());
        QTest::newRow("references, comments, CDATA") << utf8Text(document) << true;
        QTest::newRow("byte order mark") << "\xEF\xBB\xBF" + utf8Text(document) << false;
        QTextCodec *codec = QTextCodec::codecForName("windows-1251");
        QVERIFY(codec);
        QTest::newRow("windows-1251") << "<?xml version=\"1.0\" encoding=\"windows-1251\"?>\n"
                + codec->fromUnicode(
                    QString(document).replace(QStringLiteral("&#x1D11E;"), QStringLiteral("!")))
                                      << false;
        QTest::newRow("document type")
            << "<?xml version=\"1.0\"?>\n<!DOCTYPE Sivra_Document>\n" + document.toUtf8() << false;
        // Names beyond ASCII are well-formed, but left to the stream reader.
        QTest::newRow("name beyond ASCII after sixteen bytes")
            << utf8Text(QString(document).replace(
                   QStringLiteral("<Note>"), QString::fromUtf8("<Note><NoteabcdefghijklmnopЯ/>")))
            << false;
        QTest::newRow("attribute name beyond ASCII after sixteen bytes")
            << utf8Text(QString(document).replace(QStringLiteral("fontSize=\"9\""),
                   QString::fromUtf8("fontSize=\"9\" abcdefghijklmnopqЯ=\"1\"")))
            << false;
    }

    // Every page's SVG is the same bytes through either reader.
    void fastAndStreamReadersDrawAlike()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, fast);
        CRenderSceneBuilderSivra scanned(&library);
        CRenderSceneBuilderSivra streamed(&library);
        streamed.setFastReading(false);
        QString error;
        QVERIFY2(scanned.setDocumentText(text, &error), qPrintable(error));
        QCOMPARE(scanned.lastReadWasFast(), fast);
        QVERIFY2(streamed.setDocumentText(text, &error), qPrintable(error));
        QVERIFY(!streamed.lastReadWasFast());
        QCOMPARE(scanned.pageCount(), streamed.pageCount());
        int objects = 0;
        // The last page first, then the others: pages read apart as well.
        for (int i = 0; i < scanned.pageCount(); ++i) {
            const int page = (i + scanned.pageCount() - 1) % scanned.pageCount();
            CRenderScene one;
            CRenderScene other;
            QVERIFY2(scanned.build(page, &one, &error), qPrintable(error));
            QCOMPARE(scanned.lastReadWasFast(), fast);
            QVERIFY2(streamed.build(page, &other, &error), qPrintable(error));
            objects += one.objectCount();
            QCOMPARE(CRenderSvgWriter::toSvg(one), CRenderSvgWriter::toSvg(other));
        }
        QVERIFY(objects > 0);
    }
};

QTEST_GUILESS_MAIN(tst_CRenderXmlScanner)
#include "tst_CRenderXmlScanner.moc"

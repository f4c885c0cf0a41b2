/*
 * Puts text through CXmlTextOutput along two routes that must give the same bytes, and compares
 * the results. The data rows pair direct UTF-8 encoding with encoding through the codec, a
 * QByteArray target with a QIODevice, and a reserved run with single put calls. In each case an
 * output is configured, begun on its target, fed and finished before its bytes are read. Where a
 * row also gives literal bytes, they guard against both routes being wrong in the same way.
 */
#include "../support/ModusTestSupport.h"
#include "CXmlTextOutput.h"

#include <QBuffer>
#include <QTest>

namespace {

// Takes raw UTF-16 code units, so a test can build strings with unpaired surrogates.
QString units(std::initializer_list<ushort> codes)
{
    QString text;
    for (const ushort code : codes)
        text.append(QChar(code));
    return text;
}

// How the pieces are put: escaped in one of the modes, or as they are.
enum class Put { Text, TextQuotes, Attribute, Namespace, Plain };

// The cast needs the escaping values of Put to have the same numbers as the EscapeMode values they
// stand for. Plain has no such partner, so it must be handled before the cast.
void putPieces(CXmlTextOutput *output, const QStringList &pieces, Put how)
{
    for (const QString &piece : pieces) {
        if (how == Put::Plain)
            output->put(QStringView(piece));
        else
            output->putEscaped(piece, CXmlTextOutput::EscapeMode(int(how)));
    }
}

// Returns the bytes of one complete output, framed by "start:" and ":end". The prefix is in the
// array before begin, so its survival shows that output is appended.
QByteArray written(const QStringList &pieces, Put how, bool direct)
{
    CXmlTextOutput output;
    output.setDirectUtf8(direct);
    QByteArray bytes("start:");
    // Besides a failed begin, this catches an output that did not take the requested encoder.
    // Without the second check a test could compare one encoder with itself.
    if (!output.begin("UTF-8", &bytes) || output.encodesUtf8() != direct)
        return QByteArray("(no such output)");
    putPieces(&output, pieces, how);
    // The end mark goes through the same output, so a high surrogate left open by the last piece
    // must be settled before it.
    output.put(QLatin1String(":end"));
    output.finish();
    return bytes;
}

// Characters, markup and broken surrogate pairs, repeated across the
// slices and chunks in which both encoders work.
QString longMixedText()
{
    // The piece is 18 units long, which is no power of two, so boundaries at power-of-two
    // distances fall on changing places within it. The last pair of units is low before high, so
    // neither can join the other.
    const QString piece = QStringLiteral("ab") + units({0xd83d, 0xde00})
        + QStringLiteral("]]>&\"<é€\t\r\n") + units({0xdc00, 0xd800}) + QStringLiteral("z");
    QString text;
    while (text.size() < 100000)
        text += piece;
    return text;
}

} // namespace

class tst_CXmlTextOutput : public QObject
{
    Q_OBJECT

private slots:
    void directUtf8EqualsCodec_data();
    void directUtf8EqualsCodec();
    void deviceGetsTheBytesOfTheArray_data();
    void deviceGetsTheBytesOfTheArray();
    void runEqualsPiecesPutOneByOne_data();
    void runEqualsPiecesPutOneByOne();
};

// Each row: the pieces put one after the other, how, and the bytes between
// "start:" and ":end" (empty: only that both encoders agree).
void tst_CXmlTextOutput::directUtf8EqualsCodec_data()
{
    QTest::addColumn<QStringList>("pieces");
    QTest::addColumn<int>("how");
    QTest::addColumn<QByteArray>("expected");
    // Put is stored as an int to match the column type; the test casts it back.
    const auto row
        = [](const char *name, const QStringList &pieces, Put how, const QByteArray &expected) {
              QTest::newRow(name) << pieces << int(how) << expected;
          };
    // The literals are split before "b" because b is a hex digit and would otherwise be read as
    // part of the \x7f escape.
    row("control characters",
        {QString::fromLatin1("a\x01\x08\x0b\x0c\x1f\x7f"
                             "b")},
        Put::Attribute,
        QByteArray("a\x01\x08\x0b\x0c\x1f\x7f"
                   "b"));
    // An XML parser turns a literal tab or line feed in an attribute value into a space, and a
    // literal carriage return into a line feed. Character references keep them, so the next rows
    // differ by mode.
    row("tab lf cr in attribute", {QStringLiteral("\t\n\r")}, Put::Attribute, "&#x9;&#xa;&#xd;");
    row("tab lf cr in text", {QStringLiteral("\t\n\r")}, Put::Text, "\t\n&#xd;");
    row("tab lf cr in namespace", {QStringLiteral("\t\n\r\"")}, Put::Namespace, "\t\n\r&quot;");
    row("quotes in attribute", {QStringLiteral("say \"hi\" 'x'")}, Put::Attribute,
        "say &quot;hi&quot; 'x'");
    row("quotes in element text", {QStringLiteral("say \"hi\"")}, Put::Text, "say \"hi\"");
    row("quotes outside element", {QStringLiteral("\"")}, Put::TextQuotes, "&quot;");
    // The first ">" follows "a" and the last follows a single "]", so both stay; the middle one
    // would complete "]]>" and becomes "&gt;".
    row("greater than only after ]]", {QStringLiteral("a>b]]>c]>d")}, Put::Attribute,
        "a>b]]&gt;c]>d");
    // The brackets before a ">" are looked for within one putEscaped call, so a "]]" from the call
    // before does not count.
    row("]] in one piece, > in the next", {QStringLiteral("]]"), QStringLiteral(">")}, Put::Text,
        "]]>");
    // Input is taken as plain text, not as markup: the "&" of "&amp;" is escaped again, which
    // gives "&amp;amp;".
    row("less than and ampersand", {QStringLiteral("<&amp; &")}, Put::Text, "&lt;&amp;amp; &amp;");
    row("markup not escaped when plain", {QStringLiteral("<a b=\"&\">")}, Put::Plain,
        "<a b=\"&\">");
    row("two and three bytes", {QStringLiteral("é€ Ж")}, Put::Attribute,
        "\xc3\xa9\xe2\x82\xac \xd0\x96");
    // U+FEFF is written as a character like its neighbours, not dropped as a mark.
    row("byte order mark and last units", {units({0xfeff, 0xfffe, 0xffff})}, Put::Text,
        "\xef\xbb\xbf\xef\xbf\xbe\xef\xbf\xbf");
    // 0xd83d and 0xde00 combine to 0x10000 + 0x3d * 0x400 + 0x200 = U+1F600, four bytes in UTF-8.
    row("surrogate pair", {units({'a', 0xd83d, 0xde00, 'b'})}, Put::Attribute,
        "a\xf0\x9f\x98\x80"
        "b");
    row("lone high surrogate", {units({'a', 0xd83d, 'b'})}, Put::Attribute, "a?b");
    row("lone low surrogate", {units({'a', 0xde00, 'b'})}, Put::Attribute, "a?b");
    // The first high surrogate has no partner and becomes "?"; the second must still be free to
    // pair with the low one.
    row("high before a pair", {units({0xd83d, 0xd83d, 0xde00})}, Put::Text, "?\xf0\x9f\x98\x80");
    // The expected bytes include ":end" to show that the "?" comes before the text put next. The
    // test then adds no second ":end".
    row("high at the very end", {units({'a', 0xd83d})}, Put::Text, "a?:end");
    // An open high surrogate is carried from one put to the next, so the two halves still make one
    // character.
    row("pair across two pieces", {units({'a', 0xd83d}), units({0xde00, 'b'})}, Put::Plain,
        "a\xf0\x9f\x98\x80"
        "b");
    row("high before an escaped character", {units({'a', 0xd83d}), QStringLiteral("<")},
        Put::Attribute, "a?&lt;");
    // No literal bytes are given for the long rows; the test then checks just that both encoders
    // agree.
    row("long mixed text", {longMixedText()}, Put::Attribute, QByteArray());
    row("long mixed text in pieces", {longMixedText(), longMixedText().mid(7)}, Put::Text,
        QByteArray());
    row("long plain text", {longMixedText()}, Put::Plain, QByteArray());
}

void tst_CXmlTextOutput::directUtf8EqualsCodec()
{
    QFETCH(QStringList, pieces);
    QFETCH(int, how);
    QFETCH(QByteArray, expected);
    const QByteArray throughCodec = written(pieces, Put(how), false);
    const QByteArray direct = written(pieces, Put(how), true);
    QVERIFY2(direct == throughCodec,
        ModusTest::firstDifference(throughCodec, direct, "codec", "direct").constData());
    // Two failed outputs would be equal too, as written gives the same message for both. The frame
    // shows that real output was compared.
    QVERIFY(direct.startsWith("start:") && direct.endsWith(":end"));
    if (!expected.isEmpty()) {
        const QByteArray between = expected.endsWith(":end") ? expected : expected + ":end";
        // Skips the six bytes of "start:".
        const QByteArray text = direct.mid(6);
        QVERIFY2(text == between,
            ModusTest::firstDifference(between, text, "expected", "written").constData());
    }
}

// Text far longer than the buffer that goes to a device, in each codec and
// each way of encoding UTF-8: the device gets every byte, in order.
void tst_CXmlTextOutput::deviceGetsTheBytesOfTheArray_data()
{
    QTest::addColumn<QByteArray>("codec");
    QTest::addColumn<bool>("direct");
    QTest::newRow("UTF-8") << QByteArray("UTF-8") << true;
    QTest::newRow("UTF-8 through the codec") << QByteArray("UTF-8") << false;
    QTest::newRow("Windows-1251") << QByteArray("Windows-1251") << false;
}

void tst_CXmlTextOutput::deviceGetsTheBytesOfTheArray()
{
    QFETCH(QByteArray, codec);
    QFETCH(bool, direct);
    // The Chinese character and "é" have no place in Windows-1251, so that row also covers
    // characters the codec cannot encode.
    const QString text = longMixedText() + QStringLiteral("Выключатель 中");
    const int repeats = 80; // about 9 MB of UTF-8
    QByteArray expected;
    QBuffer device;
    QVERIFY(device.open(QIODevice::WriteOnly));
    // The first pass fills the array, the second the device, each with a new output and the same
    // calls.
    for (int target = 0; target < 2; ++target) {
        CXmlTextOutput output;
        output.setDirectUtf8(direct);
        QVERIFY(target == 0 ? output.begin(codec.constData(), &expected)
                            : output.begin(codec.constData(), &device));
        for (int i = 0; i < repeats; ++i) {
            output.putEscaped(text, CXmlTextOutput::EscapeAttribute);
            // Cycles through 0 to 8 spaces, so the repeats differ in length and do not all meet a
            // buffer's end at the same place.
            output.putSpaces(i % 9);
            output.put(QLatin1String("\n"));
        }
        QVERIFY(output.finish());
        QVERIFY(!output.failed());
    }
    // Guards the test itself: with 6291456 bytes or fewer the text might be too short to show how
    // buffers are handed on.
    QVERIFY2(expected.size() > 3 * 2 * 1024 * 1024, qPrintable(QString::number(expected.size())));
    QVERIFY(expected.contains("&#xd;") && expected.contains("&quot;"));
    QVERIFY2(device.data() == expected,
        ModusTest::firstDifference(expected, device.data(), "array", "device").constData());
}

// Each row: the text put before the run, the spaces and the attribute
// value of the run, and all the bytes written (" a=\"" before the value,
// '"' after it), which putting each piece on its own through the codec
// gives as well.
void tst_CXmlTextOutput::runEqualsPiecesPutOneByOne_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<int>("spaces");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("nothing") << QString() << 0 << QString() << QByteArray(" a=\"\"");
    // The name brings its own leading space, so 16 spaces give 17 before the "a".
    QTest::newRow("16 spaces, 16 letters") << QString() << 16 << QStringLiteral("abcdefghijklmnop")
                                           << QByteArray("                 a=\"abcdefghijklmnop\"");
    // The "&" has index 16, directly after sixteen letters that need no escaping.
    QTest::newRow("17 spaces, escaped at 16")
        << QString() << 17 << QStringLiteral("abcdefghijklmnop&")
        << QByteArray("                  a=\"abcdefghijklmnop&amp;\"");
    // The surrogate is left open by the put before the run, and its "?" must come before the first
    // space of the run.
    QTest::newRow("open high surrogate before the run")
        << units({'x', 0xd83d}) << 1 << QStringLiteral("v") << QByteArray("x?  a=\"v\"");
    // The run's closing quote follows as a raw byte, so the open surrogate has to be settled by
    // the end of the value.
    QTest::newRow("open high surrogate at the end of the value")
        << QString() << 0 << units({'a', 0xd83d}) << QByteArray(" a=\"a?\"");
    // The fourteen letters take indexes 0 to 13, the pair 14 and 15, and the two-byte character
    // 16.
    QTest::newRow("pair and two bytes at 15")
        << QString() << 0 << QStringLiteral("abcdefghijklmn") + units({0xd83d, 0xde00, 0xe9})
        << QByteArray(" a=\"abcdefghijklmn\xf0\x9f\x98\x80\xc3\xa9\"");
}

void tst_CXmlTextOutput::runEqualsPiecesPutOneByOne()
{
    QFETCH(QString, before);
    QFETCH(int, spaces);
    QFETCH(QString, value);
    QFETCH(QByteArray, expected);
    // The rest of the array is filled with zeros. The run is told the length 4, while
    // QLatin1String below stops at the first zero.
    const char name[16] = " a=\"";
    QByteArray byRun;
    QByteArray byPieces;
    CXmlTextOutput output;
    QVERIFY(output.begin("UTF-8", &byRun));
    output.put(QStringView(before));
    // Asks for room for the spaces and the four bytes of the name; the value gets its own request
    // below.
    CXmlTextOutput::Run run = output.startRun(spaces + 4);
    run.putSpaces(spaces);
    run.putPadded(name, 4);
    // Must come before the value is written: it reserves the largest size for each unit, plus one
    // byte for the closing quote.
    run.ensure(CXmlTextOutput::maxBytesPerUnit * int(value.size()) + 1);
    run.putAttributeValue(value.constData(), int(value.size()));
    run.putByte('"');
    // Ends the run before the output is used again, here by finish.
    output.endRun(run);
    QVERIFY(output.finish());
    // The same object is begun a second time after finish, now with the codec and another array.
    output.setDirectUtf8(false);
    QVERIFY(output.begin("UTF-8", &byPieces));
    output.put(QStringView(before));
    output.putSpaces(spaces);
    output.put(QLatin1String(name));
    output.putEscaped(value, CXmlTextOutput::EscapeAttribute);
    output.put(QChar('"'));
    QVERIFY(output.finish());
    QVERIFY2(byRun == byPieces,
        ModusTest::firstDifference(byPieces, byRun, "pieces", "run").constData());
    QCOMPARE(byRun, expected);
}

// Runs the tests with a QCoreApplication and no GUI. The moc file is included because the Q_OBJECT
// class is defined in this source file.
QTEST_GUILESS_MAIN(tst_CXmlTextOutput)

#include "tst_CXmlTextOutput.moc"

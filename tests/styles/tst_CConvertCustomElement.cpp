/*
 * Checks how custom library elements are read from a scheme and written as LibElement nodes with
 * their states and graphic primitives. The tests pass XML to customElement->fill(), which builds
 * element, state and primitive records and reports format errors to the converter's diagnostika.
 * They then inspect those records, the reported messages, or the XML that serialize() makes from
 * the records. Coordinates are shifted by an origin taken from the element's bounds, so the
 * expected output of a primitive depends on both texts.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertCustomElement.h"
#include "CConvertDiagnostika.h"
#include "CSchModusConverter.h"

#include <QtTest>

namespace {

// A scheme whose library holds one element with one state of the given
// primitives.
QString schemeWithPrimitives(const QString &bounds, const QString &primitives)
{
    return QStringLiteral("<SDEDocument><Custom><CustElem name=\"E\" bounds=\"%1\">"
                          "<State name=\"main\">%2</State></CustElem></Custom></SDEDocument>")
        .arg(bounds, primitives);
}

// The output "State" element of the first element of the library.
CXmlElement writtenState(CSchModusConverter &converter, CXmlDocument &out)
{
    // The document comes from the caller, so it stays in scope together with the State element
    // that is returned and inspected.
    CXmlElement section = out.createElement(QStringLiteral("CustomElements"));
    out.appendChild(section);
    converter.customElement->serialize(out, section);
    return section.firstChildElement(QStringLiteral("LibElement"))
        .firstChildElement(QStringLiteral("State"));
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus "_data". A fresh
// converter is built each time, so records and messages of one row cannot leak into the next.
class tst_CConvertCustomElement : public QObject
{
    Q_OBJECT

private slots:
    void bounds_data();
    void bounds();
    void primitiveOutput_data();
    void primitiveOutput();
    void badPrimitive_data();
    void badPrimitive();
    void arcAngles_data();
    void arcAngles();
    void messagesCarryElementIndex();
    void libElementAttributes();
    void statesAndPrimitivesInOrder();
    void lookUpByName();
    void missingLibrary();
    void clearIsIdempotent();
};

// Bounds are "left top,right bottom". The size is the difference of the corners and the origin is
// the negated top left corner: "-50 -30,50 30" gives 100 by 60 with origin 50,30.
void tst_CConvertCustomElement::bounds_data()
{
    QTest::addColumn<QString>("bounds");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("height");
    QTest::addColumn<int>("originX");
    QTest::addColumn<int>("originY");
    QTest::addColumn<bool>("reported");

    QTest::newRow("centred") << "-50 -30,50 30" << 100 << 60 << 50 << 30 << false;
    QTest::newRow("top left at zero") << "0 0,40 20" << 40 << 20 << 0 << 0 << false;
    // A text that is not exactly two points of two coordinates is reported, and the element falls
    // back to a size of 50 by 50 with its origin in the middle, at 25,25.
    QTest::newRow("one coordinate per point") << "10,20" << 50 << 50 << 25 << 25 << true;
    QTest::newRow("empty") << "" << 50 << 50 << 25 << 25 << true;
    QTest::newRow("three points") << "0 0,10 10,20 20" << 50 << 50 << 25 << 25 << true;
    // Two blanks in a row produce an empty third part, so the point counts as malformed and the
    // blanks are not merged.
    QTest::newRow("extra blank") << "0  0,10 10" << 50 << 50 << 25 << 25 << true;
    QTest::newRow("three coordinates") << "0 0 0,10 10" << 50 << 50 << 25 << 25 << true;
    // Only the number of parts decides about the fallback. Parts that are not numbers count as 0
    // and give an element of zero size without a message.
    QTest::newRow("not numbers read as 0") << "a b,c d" << 0 << 0 << 0 << 0 << false;
    // The true width would be 4294967295 and the true originX 2147483648. Neither fits in an int,
    // so both are expected to stop at 2147483647 instead of wrapping around.
    QTest::newRow("extreme values stay in range")
        << "-2147483648 0,2147483647 10" << 2147483647 << 10 << 2147483647 << 0 << false;
}

void tst_CConvertCustomElement::bounds()
{
    QFETCH(QString, bounds);
    QFETCH(int, width);
    QFETCH(int, height);
    QFETCH(int, originX);
    QFETCH(int, originY);
    QFETCH(bool, reported);

    CSchModusConverter converter;
    converter.customElement->fill(ModusTest::parsed(schemeWithPrimitives(bounds, QString())));
    QCOMPARE(converter.customElement->count, 1);
    const Custom_Element_struct *element = converter.customElement->elements.first();
    QCOMPARE(element->width, width);
    QCOMPARE(element->height, height);
    QCOMPARE(element->originX, originX);
    QCOMPARE(element->originY, originY);
    // The text is kept as it was read even when it is malformed, because serialize() writes it
    // back unchanged.
    QCOMPARE(element->bounds, bounds);

    const QStringList expected = reported
        ? QStringList {QStringLiteral(
            "Wrong format of attribute \"bounds\"=\"%1\" in element=\"E\".")
                           .arg(bounds)}
        : QStringList();
    QCOMPARE(ModusTest::errorMessages(*converter.diagnostika), expected);
}

// Attributes are listed as "name=value;" pairs in free order, since primitiveOutput() sorts both
// sides before comparing. None of these rows may cause a message; inputs that do are in
// badPrimitive_data().
void tst_CConvertCustomElement::primitiveOutput_data()
{
    QTest::addColumn<QString>("bounds");
    QTest::addColumn<QString>("primitive");
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("attributes");

    // What a primitive gets when it has neither fillness nor width: no fill, a stroke width of
    // 1.00 and an opacity of 0.00. Rows that set one of the two spell these attributes out
    // instead.
    const QString painting = QStringLiteral("fill=none;stroke-width=1.00;opacity=0.00;");

    // The origin 50,30 is added to each point, so -50,-30 moves to 0,0 and 50,30 to 100,60. The
    // colour is written twice, as stroke and as custom-color.
    QTest::newRow("line relative to the origin")
        << "-50 -30,50 30"
        << "<line points=\"-50 -30,50 30\" color=\"255\"/>"
        << "line"
        << "x1=0.00;y1=0.00;x2=100.00;y2=60.00;stroke=rgb(255,0,0);custom-color=rgb(255,0,0);"
            + painting;
    QTest::newRow("line without colour has no stroke")
        << "0 0,10 10"
        << "<line points=\"1 2,3 4\"/>"
        << "line"
        << "x1=1.00;y1=2.00;x2=3.00;y2=4.00;" + painting;
    QTest::newRow("arrow") << "0 0,10 10"
                           << "<Arrow points=\"0 5,10 5\" color=\"red\"/>"
                           << "line_arrow"
                           << "x1=0.00;y1=5.00;x2=10.00;y2=5.00;stroke=red;custom-color=red;"
            + painting;
    // The tag depends on the number of points as well as on the input: two points give line or
    // line_arrow, while three give a polyline for both line and Arrow. Polyline points are written
    // without the two decimals of x1 to y2.
    QTest::newRow("line of three points is a polyline") << "0 0,20 10"
                                                        << "<line points=\"0 0,10 10,20 0\"/>"
                                                        << "polyline"
                                                        << "points=0,0 10,10 20,0;" + painting;
    QTest::newRow("arrow of three points is a polyline") << "0 0,20 10"
                                                         << "<Arrow points=\"0 0,10 10,20 0\"/>"
                                                         << "polyline"
                                                         << "points=0,0 10,10 20,0;" + painting;
    QTest::newRow("polyline with origin") << "-5 -5,5 5"
                                          << "<line points=\"-5 -5,0 0,5 5\"/>"
                                          << "polyline"
                                          << "points=0,0 5,5 10,10;" + painting;
    // A missing second coordinate counts as 0 in a polyline, so "10" becomes 10,0. A line of two
    // points is stricter and is rejected for the same defect, as badPrimitive_data() shows.
    QTest::newRow("polyline point of one coordinate") << "0 0,20 10"
                                                      << "<line points=\"0 0,10,20 5\"/>"
                                                      << "polyline"
                                                      << "points=0,0 10,0 20,5;" + painting;
    // The first point is repeated at the end to close the outline. The blank in "rgb( 0,0,0)"
    // belongs to the expected text; the default fill of an ellipse is written without it.
    QTest::newRow("polygon is closed")
        << "0 0,10 10"
        << "<polygon points=\"0 0,10 0,10 10\"/>"
        << "polygon"
        << "points=0,0 10,0 10,10 0,0;stroke=rgb( 0,0,0);" + painting;
    QTest::newRow("filled polygon without color1")
        << "0 0,10 10"
        << "<polygon points=\"0 0,10 0,10 10\" fillness=\"50\"/>"
        << "polygon"
        << "points=0,0 10,0 10,10 0,0;fill=rgb( 0,0,0);stroke=rgb( 0,0,0);stroke-width=1.00;"
           "opacity=0.50";
    QTest::newRow("filled polygon with color1")
        << "0 0,10 10"
        << "<polygon points=\"0 0,10 0,10 10\" fillness=\"100\" color1=\"blue\"/>"
        << "polygon"
        << "points=0,0 10,0 10,10 0,0;fill=none;stroke=blue;custom-color1=blue;stroke-width=1.00;"
           "opacity=1.00";
    QTest::newRow("rect") << "0 0,100 100"
                          << "<rect points=\"10 20,30 60\"/>"
                          << "rect"
                          << "x=10.00;y=20.00;width=20.00;height=40.00;" + painting;
    // The corners may come in any order: the smaller coordinates become x and y, and the
    // differences 30-10 and 60-20 give the size.
    QTest::newRow("rect corners reversed")
        << "0 0,100 100"
        << "<rect points=\"30 60,10 20\"/>"
        << "rect"
        << "x=10.00;y=20.00;width=20.00;height=40.00;" + painting;
    // A well-formed rect with no width is widened to 1.00 and not reported. An ellipse of zero
    // width is reported and keeps its radius of 0.00.
    QTest::newRow("rect of zero width") << "0 0,100 100"
                                        << "<rect points=\"5 5,5 15\"/>"
                                        << "rect"
                                        << "x=5.00;y=5.00;width=1.00;height=10.00;" + painting;
    // Centre and radii come from the box after the shift by the origin: -10..10 becomes 0..20,
    // hence cx=10.00 and rx=10.00.
    QTest::newRow("ellipse") << "-10 -5,10 5"
                             << "<circle points=\"-10 -5,10 5\" color=\"red\"/>"
                             << "ellipse"
                             << "cx=10.00;cy=5.00;rx=10.00;ry=5.00;stroke=red;custom-color=red;"
            + painting;
    QTest::newRow("filled ellipse without color1")
        << "0 0,20 10"
        << "<circle points=\"0 0,20 10\" fillness=\"100\"/>"
        << "ellipse"
        << "cx=10.00;cy=5.00;rx=10.00;ry=5.00;fill=rgb(0,0,0);stroke-width=1.00;"
           "opacity=1.00";
    // With a fill, color1 supplies the fill colour of an ellipse: 65280 is 0x00FF00 and reads as
    // rgb(0,255,0). Fillness 30 becomes opacity 0.30.
    QTest::newRow("filled ellipse with color1")
        << "0 0,20 10"
        << "<circle points=\"0 0,20 10\" fillness=\"30\" color1=\"65280\"/>"
        << "ellipse"
        << "cx=10.00;cy=5.00;rx=10.00;ry=5.00;fill=rgb(0,255,0);custom-color1=rgb(0,255,0);"
           "stroke-width=1.00;opacity=0.30";
    // The four points are two box corners, the start and the end. Around the centre 50,25 the
    // start 100,25 lies at 0 degrees and the end 50,0 at 90, as angles run counter-clockwise while
    // y points down.
    QTest::newRow("arc") << "0 0,100 50"
                         << "<path points=\"0 0,100 50,100 25,50 0\"/>"
                         << "arc"
                         << "x=0;y=0;width=100;height=50;startAngle=0;spanAngle=90;" + painting;
    // Arc numbers are written in their shortest form and not with two decimals: -0.5 plus the
    // origin 1 gives 0.5, and -0.25 plus 1 gives 0.75.
    QTest::newRow("arc with fractions and origin")
        << "-1 -1,1 1"
        << "<path points=\"-0.5 -0.25,0.5 0.25,0.5 0,0 -0.25\"/>"
        << "arc"
        << "x=0.5;y=0.75;width=1;height=0.5;startAngle=0;spanAngle=90;" + painting;
    QTest::newRow("filled arc without color1")
        << "0 0,100 50"
        << "<path points=\"0 0,100 50,100 25,50 0\" fillness=\"100\"/>"
        << "arc"
        << "x=0;y=0;width=100;height=50;startAngle=0;spanAngle=90;fill=rgb( 0,0,0);"
           "stroke-width=1.00;opacity=1.00";
    // Opacity is fillness divided by 100. Values outside 0 to 100 give 1.00 on both sides, so -5
    // in the next row does not become 0.00.
    QTest::newRow("fillness 250 is 1.00")
        << "0 0,10 10"
        << "<line points=\"0 0,1 1\" fillness=\"250\"/>"
        << "line"
        << "x1=0.00;y1=0.00;x2=1.00;y2=1.00;fill=none;stroke-width=1.00;opacity=1.00";
    QTest::newRow("fillness -5 is 1.00")
        << "0 0,10 10"
        << "<line points=\"0 0,1 1\" fillness=\"-5\"/>"
        << "line"
        << "x1=0.00;y1=0.00;x2=1.00;y2=1.00;fill=none;stroke-width=1.00;opacity=1.00";
    QTest::newRow("fillness 1 is 0.01")
        << "0 0,10 10"
        << "<line points=\"0 0,1 1\" fillness=\"1\"/>"
        << "line"
        << "x1=0.00;y1=0.00;x2=1.00;y2=1.00;fill=none;stroke-width=1.00;opacity=0.01";
    QTest::newRow("fillness not a number is 0") << "0 0,10 10"
                                                << "<line points=\"0 0,1 1\" fillness=\"half\"/>"
                                                << "line"
                                                << "x1=0.00;y1=0.00;x2=1.00;y2=1.00;" + painting;
    // The stroke width is a quarter of the width attribute: 8 gives 2.00 and 3 gives 0.75. A
    // missing attribute gives 1.00, but one that is not a number gives 0.00.
    QTest::newRow("width 8 is 2.00")
        << "0 0,10 10"
        << "<line points=\"0 0,1 1\" width=\"8\"/>"
        << "line"
        << "x1=0.00;y1=0.00;x2=1.00;y2=1.00;fill=none;stroke-width=2.00;opacity=0.00";
    QTest::newRow("width 3 is 0.75")
        << "0 0,10 10"
        << "<line points=\"0 0,1 1\" width=\"3\"/>"
        << "line"
        << "x1=0.00;y1=0.00;x2=1.00;y2=1.00;fill=none;stroke-width=0.75;opacity=0.00";
    QTest::newRow("width not a number is 0.00")
        << "0 0,10 10"
        << "<line points=\"0 0,1 1\" width=\"wide\"/>"
        << "line"
        << "x1=0.00;y1=0.00;x2=1.00;y2=1.00;fill=none;stroke-width=0.00;opacity=0.00";
    // Each colour present is written under its own custom- name. Unknown names pass through
    // unchanged, while the dollar form has its outer bytes swapped, from 0000FF to FF0000.
    QTest::newRow("all five colours")
        << "0 0,10 10"
        << "<rect points=\"0 0,1 1\" color=\"a\" color1=\"b\" color2=\"c\" color3=\"d\" "
           "color4=\"$0000FF\"/>"
        << "rect"
        << "x=0.00;y=0.00;width=1.00;height=1.00;custom-color=a;custom-color1=b;custom-color2=c;"
           "custom-color3=d;custom-color4=#FF0000;"
            + painting;
}

void tst_CConvertCustomElement::primitiveOutput()
{
    QFETCH(QString, bounds);
    QFETCH(QString, primitive);
    QFETCH(QString, tag);
    QFETCH(QString, attributes);

    CSchModusConverter converter;
    converter.customElement->fill(ModusTest::parsed(schemeWithPrimitives(bounds, primitive)));
    // Checked before the output, so that a row whose input is reported by mistake fails with the
    // message text and not with a puzzling attribute difference.
    QCOMPARE(ModusTest::errorMessages(*converter.diagnostika), QStringList());

    CXmlDocument out;
    const CXmlElement state = writtenState(converter, out);
    // Exactly one child node of any kind is allowed, which makes it enough to look at the first
    // element below.
    QCOMPARE(ModusTest::childNodes(state).count(), 1);
    const CXmlElement element = state.firstChildElement();
    QCOMPARE(element.tagName(), tag);
    QCOMPARE(ModusTest::attributesOf(element), ModusTest::sortedPairs(attributes));
}

// A null message means that nothing is reported, and an empty "written" means that the primitive
// is missing from the output. Otherwise "written" holds the tag, a semicolon and the attribute
// pairs.
void tst_CConvertCustomElement::badPrimitive_data()
{
    QTest::addColumn<QString>("primitive");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("written");

    const QString painting = QStringLiteral("fill=none;stroke-width=1.00;opacity=0.00;");
    const QString count
        = QStringLiteral("Wrong number of points in attribute points=\"%1\" in element=\"E\".");
    const QString format
        = QStringLiteral("Wrong format of attribute points=\"%1\" in element=\"E\".");

    // Tag names are case-sensitive: "circle" is a known primitive but "Circle" is not. The blank
    // at the end of the message is part of the compared text.
    QTest::newRow("unknown tag") << "<Circle points=\"0 0,1 1\"/>"
                                 << "Wrong name of graphic primitive = \"Circle\". " << QString();
    QTest::newRow("unknown tag text")
        << "<text/>"
        << "Wrong name of graphic primitive = \"text\". " << QString();
    // Line, Arrow and polygon are left out when their points do not fit, since there is no usable
    // shape to write. Rect and circle below report a different message and are still written.
    QTest::newRow("line of one point") << "<line points=\"0 0\"/>" << count.arg("0 0") << QString();
    QTest::newRow("line without points") << "<line/>" << count.arg("") << QString();
    QTest::newRow("line point of one coordinate")
        << "<line points=\"0 0,10\"/>" << count.arg("0 0,10") << QString();
    QTest::newRow("arrow point of three coordinates")
        << "<Arrow points=\"0 0 0,1 1\"/>" << count.arg("0 0 0,1 1") << QString();
    QTest::newRow("polygon of two points")
        << "<polygon points=\"0 0,10 10\"/>" << count.arg("0 0,10 10") << QString();
    // When the point list cannot be read, all numbers stay 0. The widening to 1.00 applies only to
    // a rect whose points were read.
    QTest::newRow("rect of one point") << "<rect points=\"0 0\"/>" << format.arg("0 0")
                                       << "rect;x=0.00;y=0.00;width=0.00;height=0.00;" + painting;
    // A box that begins left of the element or is far too large is reported, yet its real numbers
    // are written without being clipped.
    QTest::newRow("rect left of the element")
        << "<rect points=\"-10 0,10 10\"/>" << format.arg("-10 0,10 10")
        << "rect;x=-10.00;y=0.00;width=20.00;height=10.00;" + painting;
    QTest::newRow("rect too wide")
        << "<rect points=\"0 0,20000 10\"/>" << format.arg("0 0,20000 10")
        << "rect;x=0.00;y=0.00;width=20000.00;height=10.00;" + painting;
    QTest::newRow("ellipse of zero width")
        << "<circle points=\"0 0,0 10\"/>" << format.arg("0 0,0 10")
        << "ellipse;cx=0.00;cy=5.00;rx=0.00;ry=5.00;" + painting;
    QTest::newRow("ellipse too high")
        << "<circle points=\"0 0,10 30000\"/>" << format.arg("0 0,10 30000")
        << "ellipse;cx=5.00;cy=15000.00;rx=5.00;ry=15000.00;" + painting;
    QTest::newRow("ellipse with a bad point list")
        << "<circle points=\"0 0,10\"/>" << format.arg("0 0,10")
        << "ellipse;cx=0.00;cy=0.00;rx=0.00;ry=0.00;" + painting;
    // Arcs do not report bad points. If there are not four points of two coordinates each, the
    // whole arc is written with zeros.
    QTest::newRow("arc of three points is silent")
        << "<path points=\"0 0,100 50,100 25\"/>" << QString()
        << "arc;x=0;y=0;width=0;height=0;startAngle=0;spanAngle=0;" + painting;
    QTest::newRow("arc point of one coordinate is silent")
        << "<path points=\"0 0,100 50,100,50 0\"/>" << QString()
        << "arc;x=0;y=0;width=0;height=0;startAngle=0;spanAngle=0;" + painting;
    // A start point on the centre has no direction and counts as angle 0. The end 50,0 lies
    // straight above the centre at 90, so the span is still 90.
    QTest::newRow("arc start on the centre")
        << "<path points=\"0 0,100 50,50 25,50 0\"/>" << QString()
        << "arc;x=0;y=0;width=100;height=50;startAngle=0;spanAngle=90;" + painting;
    QTest::newRow("arc of an empty box")
        << "<path points=\"5 5,5 5,5 5,5 5\"/>" << QString()
        << "arc;x=5;y=5;width=0;height=0;startAngle=0;spanAngle=0;" + painting;
    QTest::newRow("arc coordinates not numbers")
        << "<path points=\"a b,c d,e f,g h\"/>" << QString()
        << "arc;x=0;y=0;width=0;height=0;startAngle=0;spanAngle=0;" + painting;
    // A width that is not finite is written as 0 and the angles fall back to 0, while the usable
    // height of 50 is kept. Converting such values to int angles unchecked would be undefined
    // behaviour.
    QTest::newRow("arc coordinates not finite")
        << "<path points=\"0 0,inf 50,nan 25,50 0\"/>" << QString()
        << "arc;x=0;y=0;width=0;height=50;startAngle=0;spanAngle=0;" + painting;
}

// The message is reported and a primitive of a kind that cannot be written
// is left out, while the next primitive of the state is still written.
void tst_CConvertCustomElement::badPrimitive()
{
    QFETCH(QString, primitive);
    QFETCH(QString, message);
    QFETCH(QString, written);

    CSchModusConverter converter;
    // A valid primitive placed behind the tested one. It shows that reading and writing carry on
    // after a bad primitive.
    const QString next = QStringLiteral("<line points=\"0 0,1 1\"/>");
    converter.customElement->fill(
        ModusTest::parsed(schemeWithPrimitives("0 0,100 100", primitive + next)));
    QCOMPARE(ModusTest::errorMessages(*converter.diagnostika),
        message.isNull() ? QStringList() : QStringList {message});
    const Custom_Element_State_struct *stateRecord
        = converter.customElement->elements.first()->states.first();
    // The record of a bad primitive is kept and counted even when serialize() leaves it out, so
    // primCount can be larger than the number of elements written.
    QCOMPARE(stateRecord->primCount, 2);

    CXmlDocument out;
    const CXmlElement state = writtenState(converter, out);
    QStringList elements;
    // Joins the tag and the sorted attributes of each element, giving the same form as the
    // expected entries built below.
    for (CXmlElement e = state.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        elements << e.tagName() + QLatin1Char(';') + ModusTest::attributesOf(e);
    QStringList expected;
    if (!written.isEmpty()) {
        // Section 0 is the tag and everything from section 1 on is the attribute list:
        // "rect;x=0.00;y=0.00" splits into "rect" and "x=0.00;y=0.00". Only the attributes are
        // sorted, so the tag stays in front.
        const QString tag = written.section(QLatin1Char(';'), 0, 0);
        expected << tag + QLatin1Char(';')
                + ModusTest::sortedPairs(written.section(QLatin1Char(';'), 1));
    }
    expected << QStringLiteral("line;")
            + ModusTest::sortedPairs("x1=0.00;y1=0.00;x2=1.00;y2=1.00;fill=none;"
                                     "stroke-width=1.00;opacity=0.00");
    QCOMPARE(elements, expected);
}

// Angles are whole degrees, counter-clockwise from the right. The span is the end angle minus the
// start angle, with 360 added when that is negative.
void tst_CConvertCustomElement::arcAngles_data()
{
    QTest::addColumn<QString>("points");
    QTest::addColumn<int>("startAngle");
    QTest::addColumn<int>("spanAngle");

    // Box corners, start point, end point; the y axis points down.
    QTest::newRow("quarter up from the right") << "0 0,100 50,100 25,50 0" << 0 << 90;
    QTest::newRow("corners in reverse order") << "100 50,0 0,100 25,50 0" << 0 << 90;
    // Distances from the centre are divided by the radii before the angle is taken. For the start
    // 100,0 that is 50/50 and 25/25, hence 45 degrees; the plain geometric angle would be about
    // 27.
    QTest::newRow("parametric angles of the ellipse") << "0 0,100 50,100 0,0 0" << 45 << 90;
    // A start below the centre keeps its negative angle and is not turned into 315. The end is at
    // 45, and 45 minus -45 gives 90.
    QTest::newRow("point below the centre") << "0 0,100 50,100 50,100 0" << -45 << 90;
    QTest::newRow("circle, down is 270") << "0 0,100 100,100 50,50 100" << 0 << 270;
    // The start is at 90 and the end at 0, so the difference of -90 becomes 270: the arc takes the
    // long way round instead of running backwards.
    QTest::newRow("end before start wraps") << "0 0,100 100,50 0,100 50" << 90 << 270;
    QTest::newRow("half circle to the left") << "0 0,100 100,0 50,100 50" << 180 << 180;
    // A difference of 0 is left alone, so equal points give an empty arc and not a full circle.
    QTest::newRow("same point gives no span") << "0 0,100 100,50 0,50 0" << 90 << 0;
}

void tst_CConvertCustomElement::arcAngles()
{
    QFETCH(QString, points);
    QFETCH(int, startAngle);
    QFETCH(int, spanAngle);

    CSchModusConverter converter;
    const QString primitive = QStringLiteral("<path points=\"%1\"/>").arg(points);
    converter.customElement->fill(
        ModusTest::parsed(schemeWithPrimitives("0 0,100 100", primitive)));
    // The angles are read from the record without calling serialize(), so a failure here points at
    // fill() and not at the writing.
    const Custom_Element_Prim_struct *prim
        = converter.customElement->elements.first()->states.first()->prims.first();
    QCOMPARE(prim->kind, 5);
    QCOMPARE(prim->startAngle, startAngle);
    QCOMPARE(prim->spanAngle, spanAngle);
}

// The key of a message is the zero-based position of its element in the library, which ties a
// primitive's message to its element even when the text does not name it, as with "Blob".
void tst_CConvertCustomElement::messagesCarryElementIndex()
{
    CSchModusConverter converter;
    converter.customElement->fill(ModusTest::parsed(QStringLiteral(
        "<SDEDocument><Custom>"
        "<CustElem name=\"A\" bounds=\"0 0,10 10\"><State name=\"s\"><rect points=\"0 0,1 "
        "1\"/></State></CustElem>"
        "<CustElem name=\"B\" bounds=\"bad\"><State name=\"s\"><Blob/></State></CustElem>"
        "<CustElem name=\"C\" bounds=\"0 0,10 10\"><State name=\"s\"><line/></State></CustElem>"
        "</Custom></SDEDocument>")));
    QCOMPARE(converter.customElement->count, 3);

    const QVector<Diagnostika_Errors_struct *> &errors = converter.diagnostika->errors;
    // Element A is valid and adds nothing. B adds two messages, first for its bounds and then for
    // its primitive, so malformed bounds do not stop the reading of the states.
    QCOMPARE(errors.size(), 3);
    QCOMPARE(errors.at(0)->message,
        QStringLiteral("Wrong format of attribute \"bounds\"=\"bad\" in element=\"B\"."));
    QCOMPARE(errors.at(0)->key, 1);
    QCOMPARE(errors.at(1)->message, QStringLiteral("Wrong name of graphic primitive = \"Blob\". "));
    QCOMPARE(errors.at(1)->key, 1);
    QCOMPARE(errors.at(2)->message,
        QStringLiteral("Wrong number of points in attribute points=\"\" in element=\"C\"."));
    QCOMPARE(errors.at(2)->key, 2);
    for (const Diagnostika_Errors_struct *error : errors)
        QCOMPARE(error->level, 1);
}

// The input name is written as element-class, while class is the same fixed text for both
// elements. Width and height come from the record, so the malformed "10,20" is written next to the
// fallback size of 50 by 50.
void tst_CConvertCustomElement::libElementAttributes()
{
    CSchModusConverter converter;
    converter.customElement->fill(
        ModusTest::parsed(QStringLiteral("<SDEDocument><Custom>"
                                         "<CustElem name=\"Valve\" bounds=\"-50 -30,50 30\"/>"
                                         "<CustElem name=\"Odd\" bounds=\"10,20\"/>"
                                         "</Custom></SDEDocument>")));

    CXmlDocument out;
    CXmlElement section = out.createElement(QStringLiteral("CustomElements"));
    converter.customElement->serialize(out, section);
    const CXmlElement first = section.firstChildElement(QStringLiteral("LibElement"));
    QCOMPARE(ModusTest::attributesOf(first),
        ModusTest::sortedPairs("class=custom-element;element-class=Valve;"
                               "bounds=-50 -30,50 30;width=100;height=60"));
    const CXmlElement second = first.nextSiblingElement(QStringLiteral("LibElement"));
    QCOMPARE(ModusTest::attributesOf(second),
        ModusTest::sortedPairs("class=custom-element;element-class=Odd;"
                               "bounds=10,20;width=50;height=50"));
    QVERIFY(second.nextSiblingElement().isNull());
    // An element without State children is written without child nodes; no empty state is made up
    // for it.
    QVERIFY(first.firstChild().isNull());
}

// The unknown tag between the two states must be skipped without being counted and without ending
// the search, or "off" would be lost.
void tst_CConvertCustomElement::statesAndPrimitivesInOrder()
{
    CSchModusConverter converter;
    converter.customElement->fill(ModusTest::parsed(QStringLiteral(
        "<SDEDocument><Custom><CustElem name=\"E\" bounds=\"0 0,10 10\">"
        "<State name=\"on\"><rect points=\"0 0,1 1\"/><line points=\"0 0,1 1\"/></State>"
        "<Other/>"
        "<State name=\"off\"><circle points=\"0 0,2 2\"/></State>"
        "</CustElem></Custom></SDEDocument>")));
    const Custom_Element_struct *element = converter.customElement->elements.first();
    QCOMPARE(element->stateCount, 2);
    QCOMPARE(element->states.at(0)->primCount, 2);
    QCOMPARE(element->states.at(1)->primCount, 1);

    CXmlDocument out;
    CXmlElement section = out.createElement(QStringLiteral("CustomElements"));
    converter.customElement->serialize(out, section);
    QStringList written;
    const CXmlElement lib = section.firstChildElement();
    for (CXmlElement s = lib.firstChildElement(); !s.isNull(); s = s.nextSiblingElement()) {
        QStringList tags;
        for (CXmlElement p = s.firstChildElement(); !p.isNull(); p = p.nextSiblingElement())
            tags << p.tagName();
        // The state's name is written to the attribute "state", not "name". Tags are those of the
        // output, so circle appears as ellipse.
        written << s.tagName() + QLatin1Char(' ') + s.attribute(QStringLiteral("state"))
                + QLatin1Char(':') + tags.join(QLatin1Char(','));
    }
    QCOMPARE(written, (QStringList {"State on:rect,line", "State off:ellipse"}));
}

void tst_CConvertCustomElement::lookUpByName()
{
    CSchModusConverter converter;
    converter.customElement->fill(
        ModusTest::parsed(QStringLiteral("<SDEDocument><Custom>"
                                         "<CustElem name=\"A\" bounds=\"0 0,10 10\"/>"
                                         "<CustElem name=\"B\" bounds=\"0 0,20 20\"/>"
                                         "<CustElem name=\"A\" bounds=\"0 0,30 30\"/>"
                                         "</Custom></SDEDocument>")));

    // With two elements named "A" the first one wins: index 0 and width 10, not the later one with
    // width 30. The comparison is case-sensitive, and an unknown name gives a null pointer that
    // callers have to check.
    Custom_Element_struct *a = converter.customElement->getElementFromName(QStringLiteral("A"));
    QVERIFY(a);
    QCOMPARE(a->index, 0);
    QCOMPARE(a->width, 10);
    Custom_Element_struct *b = converter.customElement->getElementFromName(QStringLiteral("B"));
    QVERIFY(b);
    QCOMPARE(b->index, 1);
    QVERIFY(!converter.customElement->getElementFromName(QStringLiteral("a")));
    QVERIFY(!converter.customElement->getElementFromName(QStringLiteral("C")));
}

// Custom is found only directly under the root. Placed under Styles it counts as absent, which
// leaves an empty library, and serialize() then adds nothing to the section.
void tst_CConvertCustomElement::missingLibrary()
{
    CSchModusConverter converter;
    converter.customElement->fill(ModusTest::parsed(QStringLiteral(
        "<SDEDocument><Styles><Custom><CustElem name=\"A\" bounds=\"0 0,1 1\"/></Custom></Styles>"
        "</SDEDocument>")));
    QCOMPARE(converter.customElement->count, 0);
    CXmlDocument out;
    CXmlElement section = out.createElement(QStringLiteral("CustomElements"));
    converter.customElement->serialize(out, section);
    QVERIFY(section.firstChild().isNull());
}

void tst_CConvertCustomElement::clearIsIdempotent()
{
    CSchModusConverter converter;
    const CXmlDocument &doc
        = ModusTest::parsed(schemeWithPrimitives("0 0,1 1", "<line points=\"0 0,1 1\"/>"));
    converter.customElement->fill(doc);
    // Filling again replaces the library, so the count stays at 1. Clearing twice must work as
    // well, because the second call meets an already empty list.
    converter.customElement->fill(doc);
    QCOMPARE(converter.customElement->count, 1);
    converter.customElement->clear();
    converter.customElement->clear();
    QCOMPARE(converter.customElement->count, 0);
    QVERIFY(converter.customElement->elements.isEmpty());
    // The look-up by name has to be emptied along with the list, otherwise it could return a
    // pointer to a record that has been cleared.
    QVERIFY(!converter.customElement->getElementFromName(QStringLiteral("E")));
}

QTEST_GUILESS_MAIN(tst_CConvertCustomElement)
#include "tst_CConvertCustomElement.moc"

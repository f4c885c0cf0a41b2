// Synthetic Modus schemes of a given number of objects with the mix of a
// real network scheme, for the benchmarks. Per 100 objects: 2 buses, 20
// connection points, 12 breakers and 13 disconnectors with technological
// data and captions, a composite switchgear cell with three devices, a
// three-winding transformer, 30 cable lines with points and line styles, 10
// texts and 10 symbols; per 1,000 objects a substation composite (section
// switch, four bays with a transformer, a link and a branch piece, two bus
// bars); per page of 50,000 objects a container and a table; detail levels,
// colours, line styles and switching-device styles.
#ifndef SYNTHETICSCHEMEWRITER_H
#define SYNTHETICSCHEMEWRITER_H

#include <QByteArray>
#include <QtGlobal>

// Appends one complete XML document to a caller's byte array, put together from literals and
// counters without an XML library or random values, so a new writer gives the same bytes for the
// same object count. write() puts out the head and the styles, then page() runs once per page and
// calls one method per kind of object, which wraps its objects in a group between open() and
// close(). The methods share counters for tags, RTIDs and nodes. The order of the calls in page()
// matters, because points(), disconnectors() and lines() refer to nodes through the current value
// of the counter.
class SyntheticSchemeWriter
{
public:
    // Only the pointer is kept, so the array must not be null and must outlive the writer. write()
    // appends to what the array already holds, so a document of its own needs an empty one.
    explicit SyntheticSchemeWriter(QByteArray *out) : out(out) { }

    // The object count is met only roughly: the division by pages here and the one by 100 in
    // page() drop their remainders, and small counts are raised to one page with one full unit.
    // The tag and RTID counters are not reset, so a second call on the same writer goes on from
    // the numbers of the first; take a new writer for each document.
    void write(int objects)
    {
        // One page up to 99,999 objects and two from 100,000, since the division rounds down. The
        // lastSTag attribute below comes before the objects in the output, so it is estimated and
        // not read from the counter: for 1,000 objects it says 2,064, while 1,010 tags are handed
        // out.
        const int pages = qMax(1, objects / 50000);
        *out += "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<SDEDocument>\n";
        *out += "  <Counters lastSTag=\"" + QByteArray::number(qint64(objects) * 2 + 64 * pages)
            + "\"/>\n";
        *out += "  <DetailLevels>\n"
                "    <Level name=\"Общий вид\" value=\"0\" comment=\"\" scale=\"1\" "
                "visible=\"1\"/>\n"
                "    <Level name=\"Подробно\" value=\"1\" comment=\"\" scale=\"2\"/>\n"
                "  </DetailLevels>\n";
        styles();
        *out += "  <Pages>\n";
        // The pages are of equal size: 120,000 objects give two pages of 60,000.
        for (int p = 0; p < pages; ++p)
            page(p, objects / pages);
        *out += "  </Pages>\n</SDEDocument>\n";
    }

private:
    // The text is the same for each document. Other methods use these entries by name, so a
    // renamed entry has to be renamed there too: lines() names Cable10, and the windings in
    // transformers() name the colours 110kV, 35kV and 10kV.
    void styles()
    {
        *out += "  <Styles>\n    <Colors>\n"
                "      <Color name=\"110kV\" parentName=\"voltage-class\" value=\"13395456\"/>\n"
                "      <Color name=\"35kV\" parentName=\"voltage-class\" value=\"32768\"/>\n"
                "      <Color name=\"10kV\" parentName=\"voltage-class\" value=\"200\"/>\n"
                "      <Color name=\"Deenergized\" parentName=\"scheme\" value=\"8421504\"/>\n"
                "    </Colors>\n    <TableLineStyles>\n"
                "      <LineStyle name=\"Line110\" color=\"13395456\" bgColor=\"-1\" "
                "style=\"SolidLine\" width=\"3\" fRadius=\"0\"/>\n"
                "      <LineStyle name=\"Cable10\" color=\"200\" bgColor=\"-1\" "
                "style=\"SolidLine\" width=\"2\" fRadius=\"2\"/>\n"
                "    </TableLineStyles>\n    <TableKA>\n"
                "      <KA name=\"Breaker\" parentName=\"\" mask=\"Fill\" cross=\"None\" "
                "colorCross=\"0\" widthCross=\"1\" heigthCross=\"1\" widthFrame=\"1\" "
                "colorFrame=\"0\" colorFill=\"16777215\" diametr=\"0\" size=\"4\"/>\n"
                "      <KA name=\"Breaker_On_\" parentName=\"Breaker\" mask=\"Fill\" "
                "cross=\"None\" colorCross=\"0\" widthCross=\"1\" heigthCross=\"1\" "
                "widthFrame=\"1\" colorFrame=\"0\" colorFill=\"#10kV\" diametr=\"0\" "
                "size=\"4\"/>\n"
                "    </TableKA>\n  </Styles>\n";
    }

    // Scales the mix by units of 100 objects. One unit is 2 + 20 + 12 + 13 + 1 + 1 + 30 + 10 + 10
    // = 99 objects; the substations, the container and the table come on top. The key of the page
    // ends in 100000000000 + index, so that the last group of the identifier keeps twelve digits.
    void page(int index, int objects)
    {
        *out += "    <Page sSize=\"4000 3000\" title=\"Страница " + QByteArray::number(index + 1)
            + "\" schemeType=\"network\" color=\"16777215\">\n"
              "      <Tech keyLink=\"{6A1F0C2E-1B4D-4C8E-9F10-"
            + QByteArray::number(100000000000LL + index)
            + "}\" ownerLink=\"\"/>\n      <SDEObjects>\n";
        // Node numbers start at 1 again on each page, while tags and RTIDs run on through the
        // document.
        node = 0;
        // Up to 199 objects make one unit, so that none of the methods below gets a count of zero.
        const int unit = qMax(1, objects / 100);
        // Buses come first and take the nodes from 1 to 2 * unit, over which points() then spreads
        // its objects. A call in between that takes nodes would widen that range beyond the buses.
        buses(2 * unit);
        points(20 * unit);
        breakers(12 * unit);
        disconnectors(13 * unit);
        composites(unit);
        transformers(unit);
        // A page of 300 objects has 3 units and 3 / 10 is 0, so the minimum gives it a substation
        // as well.
        substations(qMax(1, unit / 10));
        // Lines come after the last method that takes new nodes, so that their ends spread over
        // the devices of the whole page and not just over the buses.
        lines(30 * unit);
        texts(10 * unit);
        symbols(10 * unit);
        container();
        table();
        *out += "      </SDEObjects>\n    </Page>\n";
    }

    // Starts a group of objects of one type. The attributes go into the tag as they are, so they
    // must be passed quoted and escaped. The indentation is that of groups directly under the
    // page. Each call needs its close() before the next open(), or the XML is not well formed.
    void open(int typ, const char *attributes)
    {
        *out += "        <Type typ=\"" + QByteArray::number(typ) + "\" " + attributes + ">\n";
    }
    void close() { *out += "        </Type>\n"; }
    // Position of place i in a grid of 300 columns with a pitch of 12 both ways, starting at 20
    // 20. For i = 301 and dy = 4, column 1 and row 1 give 32 36. The last column is at 20 + 299 *
    // 12 = 3608, inside the page width of 4000. dy moves one kind of object off the places that
    // other kinds take with the same i.
    QByteArray xy(int i, int dy = 0) const
    {
        return QByteArray::number(20 + (i % 300) * 12) + ' '
            + QByteArray::number(20 + (i / 300) * 12 + dy);
    }
    // Raised before use, so the first tag is 1. Nested objects and table cells draw from the same
    // counter, which keeps each sTag distinct within the document.
    QByteArray tag() { return QByteArray::number(++lastTag); }
    QByteArray rtid() { return QByteArray::number(++lastRtid); }
    // Takes a new node of the page. Methods that need several for one object store them in
    // variables first, because C++ does not fix the order in which the operands of + are
    // evaluated, and the numbers could come out swapped.
    QByteArray nextNode() { return QByteArray::number(++node); }

    // Within a grid row a bus spans five steps and the next one starts two steps further: bus 0
    // runs from 20 20 to 80 20, bus 1 starts at 104 20. Each bus is a single node however long it
    // is.
    void buses(int count)
    {
        open(24,
            "orient=\"NORMAL\" scale=\"0\" detLev=\"0\" Layer=\"1\" color=\"13395456\" "
            "fontColor=\"0\" bgColor=\"-1\"");
        for (int i = 0; i < count; ++i) {
            *out += "          <SDE sTag=\"" + tag() + "\" points=\"" + xy(i * 7) + ','
                + xy(i * 7 + 5) + "\" width=\"6\" nodes=\"" + nextNode()
                + "\">\n"
                  "            <Tech className=\"BusbarSection\" DispName=\"1СШ 110 кВ №"
                + QByteArray::number(i) + "\" voltage=\"110kV\" RTID=\"" + rtid()
                + "\"/>\n"
                  "            <ParamText fPosition=\"LEFT\" orient=\"NORMAL\" fAlign=\"LEFT\" "
                  "subscriptName=\"%DISP_NAME%\" fontStyle=\"[BOLD]\" fontFace=\"Arial\" "
                  "color=\"0\" bgColor=\"-1\" scale=\"0\"><Font size=\"10\"/></ParamText>\n"
                  "          </SDE>\n";
        }
        close();
    }

    // Takes no nodes but goes round those that exist at the time of the call, which are the buses.
    // With 2 buses and 20 points, points 0, 2, 4 and so on get node 1 and the others node 2, ten
    // to each bus. qMax keeps the modulo defined while there is no node. Points 0, 3, 6 and so on
    // are bullet connections.
    void points(int count)
    {
        open(7, "orient=\"NORMAL\" scale=\"0\" detLev=\"0\" Layer=\"1\" color=\"0\"");
        for (int i = 0; i < count; ++i)
            *out += "          <SDE sTag=\"" + tag() + "\" origin=\"" + xy(i) + "\" nodes=\""
                + QByteArray::number(1 + i % qMax(1, node)) + "\""
                + (i % 3 ? "" : " fMakeType=\"bullet_connection\"") + "/>\n";
        close();
    }

    // Each breaker takes two new nodes, so no two breakers share one; connections between them
    // come from lines(). The display number has an escaped ampersand on both sides, which a reader
    // must decode, and closed alternates between 0 and 1.
    void breakers(int count)
    {
        open(13,
            "orient=\"NORMAL\" scale=\"0\" detLev=\"0\" Layer=\"1\" color=\"13395456\" "
            "fontColor=\"0\" bgColor=\"16777215\"");
        for (int i = 0; i < count; ++i) {
            const QByteArray a = nextNode();
            const QByteArray b = nextNode();
            *out += "          <SDE sTag=\"" + tag() + "\" origin=\"" + xy(i, 4) + "\" nodes=\"" + a
                + ' ' + b
                + "\">\n"
                  "            <Tech className=\"Breaker\" DispName=\"В-10 Ф-"
                + QByteArray::number(i) + "\" fDispNum=\"&amp;" + QByteArray::number(i)
                + "&amp;\" voltage=\"10kV\" RTID=\"" + rtid() + "\" closed=\""
                + QByteArray::number(i % 2)
                + "\"/>\n"
                  "            <ParamText fPosition=\"RIGHT\" orient=\"NORMAL\" fAlign=\"LEFT\" "
                  "subscriptName=\"%DISP_NAME%\" fontStyle=\"[BOLD]\" fontFace=\"Arial\" "
                  "color=\"0\" bgColor=\"-1\" scale=\"0\">\n"
                  "              <Font size=\"8\"/>\n"
                  "            </ParamText>\n";
            // Breakers 0, 5, 10 and so on have one more child element than the others, so they
            // differ in structure and not just in values.
            if (i % 5 == 0)
                *out += "            <customValue name=\"signal_color_1\" value=\"255\"/>\n";
            *out += "          </SDE>\n";
        }
        close();
    }

    // Takes one node per disconnector and names the following number as its second, which makes a
    // chain: with the counter at 26, the first joins 27 and 28, the second 28 and 29. The last of
    // 13 ends at node 40, which composites() takes for its first cell, so that call has to come
    // next.
    void disconnectors(int count)
    {
        open(14,
            "orient=\"NORMAL\" scale=\"0\" detLev=\"0\" Layer=\"1\" color=\"200\" "
            "fontColor=\"0\"");
        for (int i = 0; i < count; ++i) {
            // Taken in a statement of its own because the second node is computed from the
            // counter: once this returned 27, node + 1 is 28.
            const QByteArray a = nextNode();
            *out += "          <SDE sTag=\"" + tag() + "\" origin=\"" + xy(i, 8) + "\" nodes=\"" + a
                + ' ' + QByteArray::number(node + 1) + "\"" + (i % 4 ? "" : " angle=\"90\"")
                + ">\n            <Tech className=\"Disconnector\" DispName=\"ЛР-10 №"
                + QByteArray::number(i) + "\" voltage=\"10kV\" RTID=\"" + rtid()
                + "\" closed=\"1\"/>\n"
                  "            <ParamText fPosition=\"RIGHT\" orient=\"NORMAL\" fAlign=\"LEFT\" "
                  "subscriptName=\"%DISP_NAME%\" fontStyle=\"[NORMAL]\" fontFace=\"Arial\" "
                  "color=\"0\" bgColor=\"-1\" scale=\"0\"/>\n          </SDE>\n";
        }
        close();
    }

    // Switchgear cells: a disconnector, a breaker and an earthing knife
    // wired by position.
    void composites(int count)
    {
        open(71, "orient=\"NORMAL\" scale=\"0\" detLev=\"0\" Layer=\"1\"");
        for (int i = 0; i < count; ++i) {
            // The cell meets the page at these two nodes only. Its three devices are told apart by
            // index and have an RTID each but no sTag, so a cell uses one tag and four RTIDs.
            const QByteArray a = nextNode();
            const QByteArray b = nextNode();
            *out += "          <SDE sTag=\"" + tag() + "\" origin=\"" + xy(i, 14) + "\" nodes=\""
                + a + ' ' + b
                + "\" connectorsPos=\"0 4\">\n"
                  "            <Tech className=\"Breaker\" DispName=\"Ячейка "
                + QByteArray::number(i) + "\" voltage=\"10kV\" RTID=\"" + rtid()
                + "\"/>\n            <Techs>\n"
                  "              <TechData index=\"0\" className=\"Disconnector\" "
                  "aliasName=\"QS\" DispName=\"QS-"
                + QByteArray::number(i) + "\" RTID=\"" + rtid()
                + "\" voltage=\"10kV\"/>\n"
                  "              <TechData index=\"1\" className=\"Breaker\" aliasName=\"Q\" "
                  "DispName=\"Q-"
                + QByteArray::number(i) + "\" RTID=\"" + rtid()
                + "\" voltage=\"10kV\" closed=\"1\"/>\n"
                  "              <TechData index=\"2\" className=\"GroundDisconnector\" "
                  "aliasName=\"QE\" DispName=\"QE-"
                + QByteArray::number(i) + "\" RTID=\"" + rtid()
                + "\" closed=\"0\"/>\n            </Techs>\n"
                  "            <KAStyles><On name=\"Cell_On_\" mask=\"Fill\" "
                  "colorFill=\"200\"/></KAStyles>\n          </SDE>\n";
        }
        close();
    }

    // Takes three nodes, as many as there are windings. The windings are listed from 110 kV down
    // to 10 kV and the colours with id 0, 1 and 2 follow the same order, so the two lists have to
    // be changed together. Odd transformers are turned by -90.
    void transformers(int count)
    {
        open(47,
            "orient=\"NORMAL\" scale=\"0\" detLev=\"0\" Layer=\"1\" color=\"13395456\" "
            "fontColor=\"0\"");
        for (int i = 0; i < count; ++i) {
            const QByteArray a = nextNode();
            const QByteArray b = nextNode();
            const QByteArray c = nextNode();
            *out += "          <SDE sTag=\"" + tag() + "\" origin=\"" + xy(i, 18) + "\" nodes=\""
                + a + ' ' + b + ' ' + c + "\"" + (i % 2 ? " angle=\"-90\"" : "")
                + " chassis=\"1\" obmotkaColor=\"@AUTO\">\n"
                  "            <Tech className=\"PowerTransformer\" DispName=\"Т-"
                + QByteArray::number(i) + " 110/35/10 кВ\" RTID=\"" + rtid()
                + "\" fArrowType=\"1\" curObm=\"1\">\n"
                  "              <TransformerWinding aliasName=\"ВН\" "
                  "className=\"PowerTransformerEnd\" RTID=\""
                + rtid()
                + "\" voltage=\"110kV\" windingType=\"Y\"><TapChanger/></TransformerWinding>\n"
                  "              <TransformerWinding aliasName=\"СН\" RTID=\""
                + rtid()
                + "\" voltage=\"35kV\" windingType=\"D\"/>\n"
                  "              <TransformerWinding aliasName=\"НН\" RTID=\""
                + rtid()
                + "\" voltage=\"10kV\" windingType=\"D\"/>\n"
                  "            </Tech>\n            <StyleTrans>\n"
                  "              <Obmotka id=\"0\" color=\"110kV\"/>\n"
                  "              <Obmotka id=\"1\" color=\"35kV\"/>\n"
                  "              <Obmotka id=\"2\" color=\"10kV\"/>\n"
                  "            </StyleTrans>\n"
                  "            <ParamText fPosition=\"RIGHT\" orient=\"NORMAL\" fAlign=\"LEFT\" "
                  "subscriptName=\"%DISP_NAME%\" fontStyle=\"[BOLD]\" fontFace=\"Arial\" "
                  "color=\"0\" bgColor=\"-1\" scale=\"0\"/>\n          </SDE>\n";
        }
        close();
    }

    // A substation of two bus sections (inner nodes 3 and 4) joined by a
    // section switch, with a feeder breaker, a transformer bay, a link bay
    // and a branch piece. Inner node numbers above 2 are the substation's
    // own and are renumbered by the converter.
    void substations(int count)
    {
        open(74, "orient=\"NORMAL\" scale=\"0\" detLev=\"0\" Layer=\"1\"");
        for (int i = 0; i < count; ++i) {
            // Only these two nodes are taken from the page. Inside, each substation uses the same
            // numbers: Q1 joins 3 and 1, the section switch 3 and 4, Q4 joins 4 and 2. Q2 leads
            // from 3 to 5 and the transformer on to 6; Q3 leads from 4 to 7, where the link is
            // attached. Bays with busBarNo 1 start at node 3 and those with 2 at node 4, so moving
            // a bay means changing both.
            const QByteArray a = nextNode();
            const QByteArray b = nextNode();
            *out += "          <SDE sTag=\"" + tag() + "\" origin=\"" + xy(i * 11, 30)
                + "\" nodes=\"" + a + ' ' + b
                + "\" distanceBuses=\"6\" lengthBuses=\"40\" drawDispNo=\"1\" "
                  "drawBusDispNo=\"1\">\n"
                  "            <Tech className=\"Substation\" DispName=\"ТП-"
                + QByteArray::number(i) + "\" voltage=\"10kV\" RTID=\"" + rtid()
                + "\"/>\n"
                  "            <SectionSwitch fDispNum=\"100\" slot=\"3\">\n"
                  "              <SDE typ=\"13\" sTag=\""
                + tag()
                + "\" origin=\"60 40\" nodes=\"3 4\"><Tech className=\"Breaker\" "
                  "DispName=\"СВ-10\" RTID=\""
                + rtid()
                + "\" closed=\"0\"/></SDE>\n"
                  "            </SectionSwitch>\n"
                  "            <Bay fDispNum=\"1\" slot=\"1\" busBarNo=\"1\" deadJoint=\"0\">\n"
                  "              <SDE typ=\"13\" sTag=\""
                + tag()
                + "\" origin=\"30 60\" nodes=\"3 1\"><Tech className=\"Breaker\" "
                  "DispName=\"Q1\" RTID=\""
                + rtid()
                + "\"/></SDE>\n"
                  "            </Bay>\n"
                  "            <Bay fDispNum=\"2\" slot=\"2\" busBarNo=\"1\" deadJoint=\"0\">\n"
                  "              <SDE typ=\"13\" sTag=\""
                + tag()
                + "\" origin=\"45 60\" nodes=\"3 5\"><Tech className=\"Breaker\" "
                  "DispName=\"Q2\" RTID=\""
                + rtid()
                + "\"/></SDE>\n"
                  "              <TransBay><TransIntoTransBay typ=\"47\" sTag=\""
                + tag()
                + "\" origin=\"45 75\" nodes=\"5 6\" size=\"24\">\n"
                  "                <Tech className=\"PowerTransformer\" DispName=\"Т1\" RTID=\""
                + rtid()
                + "\">\n"
                  "                  <TransformerWinding aliasName=\"W1\" voltage=\"10kV\"/>\n"
                  "                  <TransformerWinding aliasName=\"W2\" voltage=\"0.4kV\"/>\n"
                  "                </Tech>\n"
                  "              </TransIntoTransBay></TransBay>\n"
                  "            </Bay>\n"
                  "            <Bay fDispNum=\"3\" slot=\"4\" busBarNo=\"2\" deadJoint=\"0\">\n"
                  "              <SDE typ=\"13\" sTag=\""
                + tag()
                + "\" origin=\"75 60\" nodes=\"4 7\"><Tech className=\"Breaker\" "
                  "DispName=\"Q3\" RTID=\""
                + rtid()
                + "\"/></SDE>\n"
                  "              <TransBay><LinkIntoTransBay typ=\"28\" sTag=\""
                + tag()
                + "\" points=\"75 66,75 80\" nodes=\"7\"><Tech className=\"Link\" "
                  "DispName=\"К ТП-7\"/></LinkIntoTransBay></TransBay>\n"
                  "            </Bay>\n"
                  "            <Bay fDispNum=\"4\" slot=\"5\" busBarNo=\"2\" deadJoint=\"0\">\n"
                  "              <SDE typ=\"13\" sTag=\""
                + tag()
                + "\" origin=\"85 60\" nodes=\"4 2\"><Tech className=\"Breaker\" "
                  "DispName=\"Q4\" RTID=\""
                + rtid()
                + "\"/></SDE>\n"
                  "              <connect typ=\"26\" sTag=\""
                + tag()
                + "\" origin=\"85 70\" nodes=\"2\"/>\n"
                  "            </Bay>\n";
            // These are the nodes 3 and 4 that the bays above already refer to. Bar 0 is node 3
            // and spans x from 20 to 55, with Q1 at 30 and Q2 at 45; bar 1 is node 4 and spans 65
            // to 100, with Q3 at 75 and Q4 at 85. The section switch at 60 stands in the gap.
            for (int bar = 0; bar < 2; ++bar)
                *out += "            <BusBar><SDE typ=\"24\" sTag=\"" + tag() + "\" points=\""
                    + (bar ? "65 40,100 40" : "20 40,55 40") + "\" nodes=\""
                    + QByteArray::number(3 + bar) + "\" width=\"4\"><Tech "
                    + "className=\"BusbarSection\" DispName=\"" + QByteArray::number(bar + 1)
                    + " СШ 10 кВ\" RTID=\"" + rtid() + "\"/></SDE></BusBar>\n";
            *out += "            <StyleComposite><StyleCompositeSect id=\"0\" bgColor=\"200\"/>"
                    "<StyleCompositeSect id=\"1\" bgColor=\"$0080FF\"/></StyleComposite>\n"
                    "          </SDE>\n";
        }
        close();
    }

    void lines(int count)
    {
        // The digits 0000C8 are 200 in hexadecimal, the number that the line style below writes in
        // decimal, so both notations occur in a document.
        open(23,
            "orient=\"NORMAL\" scale=\"0\" detLev=\"0\" Layer=\"1\" color=\"$0000C8\" "
            "fontColor=\"0\"");
        for (int i = 0; i < count; ++i) {
            const int from = 1 + (i * 7) % qMax(1, node);
            *out += "          <SDE sTag=\"" + tag() + "\" points=\"" + xy(i) + ',' + xy(i, 6) + ','
                + xy(i + 1, 6) + "\" width=\"2\" nodes=\"" + QByteArray::number(from) + ' '
                + QByteArray::number(from + 1)
                + "\">\n"
                  "            <Tech className=\"ACLineSegment\" DispName=\"КЛ 10 кВ №"
                + QByteArray::number(i) + "\" voltage=\"10kV\" RTID=\"" + rtid()
                + "\"/>\n"
                  "            <LineStyle name=\"Cable10\" color=\"200\" style=\"SolidLine\" "
                  "width=\"2\" fRadius=\"2\" type=\"on\"/>\n          </SDE>\n";
        }
        close();
    }

    // Texts take neither nodes nor RTIDs. The group has fontColor 0 and each text 16711680, so the
    // same attribute stands at both levels with different values.
    void texts(int count)
    {
        open(5, "orient=\"NORMAL\" scale=\"0\" detLev=\"0\" Layer=\"2\" fontColor=\"0\"");
        for (int i = 0; i < count; ++i)
            *out += "          <SDE sTag=\"" + tag() + "\" origin=\"" + xy(i, 2)
                + "\" inText=\"Ячейка " + QByteArray::number(i)
                + "\" rectWidth=\"40\" rectHeight=\"6\" alignHor=\"1\" alignVert=\"1\" "
                  "inscrMode=\"0\" fNoDelimiter=\"0\" color=\"-1\" fontColor=\"16711680\"/>\n";
        close();
    }

    // Odd symbols write an orient of their own that differs from the group's; even ones leave it
    // out, so it stands at the group alone.
    void symbols(int count)
    {
        open(203,
            "orient=\"VERTDOWN\" scale=\"0\" detLev=\"0\" Layer=\"1\" color=\"200\" "
            "fontColor=\"0\"");
        for (int i = 0; i < count; ++i)
            *out += "          <SDE sTag=\"" + tag() + "\" origin=\"" + xy(i, 10)
                + "\" color=\"200\"" + (i % 2 ? " orient=\"VERTUP\"" : "") + "/>\n";
        close();
    }

    // Written once per page whatever its size. The outer nodes 1 and 2 are the first two buses,
    // which exist because buses() gets a count of at least two. The inner groups are written out
    // by hand, since open() and close() indent for the level above.
    void container()
    {
        open(310, "orient=\"NORMAL\" scale=\"0\" detLev=\"0\" color=\"8421504\"");
        *out += "          <SDE sTag=\"" + tag()
            + "\" points=\"30 70,110 112\" nodes=\"1 2\" bgColor=\"15790320\">\n"
              "            <SDEObjects>\n              <Type typ=\"10\" orient=\"NORMAL\">\n";
        *out += "                <SDE sTag=\"" + tag() + "\" origin=\"100 70\" nodes=\"2\"/>\n";
        *out += "                <SDE sTag=\"" + tag() + "\" origin=\"40 70\" nodes=\"1\"/>\n";
        *out += "              </Type>\n              <Type typ=\"13\" color=\"200\">\n";
        *out += "                <SDE sTag=\"" + tag()
            + "\" origin=\"70 90\" nodes=\"1 2\">\n"
              "                  <Tech className=\"Breaker\" DispName=\"СВ-10\" RTID=\"9001\" "
              "closed=\"0\"/>\n                </SDE>\n";
        *out += "              </Type>\n            </SDEObjects>\n          </SDE>\n";
        close();
    }

    // Written once per page, as the one group on detail level 1, which write() declares.
    void table()
    {
        open(313, "detLev=\"1\"");
        *out += "          <SDE sTag=\"" + tag()
            + "\" points=\"90 10,190 50\" bgColor=\"white\">\n"
              "            <Lines linesCount=\"2\"/>\n            <Collumns collCount=\"2\">\n";
        // The limits of this loop and the inner one have to agree with collCount and linesCount
        // above.
        for (int c = 0; c < 2; ++c) {
            *out += "              <Collumn><Cells>\n";
            // Cells go column by column and show just the row number, so both columns read 0 and
            // 1; only the sTag tells them apart.
            for (int r = 0; r < 2; ++r)
                *out += "                <cell sTag=\"" + tag() + "\" inText=\"Ячейка "
                    + QByteArray::number(r)
                    + "\"><GridProp alignHor=\"1\" alignVert=\"1\"><Font size=\"9\" "
                      "color=\"0\"/></GridProp></cell>\n";
            *out += "              </Cells></Collumn>\n";
        }
        *out += "            </Collumns>\n          </SDE>\n";
        close();
    }

    QByteArray *out;
    // Last tag handed out, 0 before the first.
    int lastTag = 0;
    // Last RTID handed out, so the first one is 1001.
    int lastRtid = 1000;
    // Last node taken on the current page. As nodes are numbered from 1 without gaps, it is also
    // their count, which lets points() and lines() use it as a modulus.
    int node = 0;
};

#endif // SYNTHETICSCHEMEWRITER_H

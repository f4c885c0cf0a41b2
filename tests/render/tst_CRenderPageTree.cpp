// The tree of a page's objects: names numbered once (the known ones by
// their fixed numbers), attributes found by number, texts kept as a tree
// builder keeps them, and an object taken out again when it belongs to
// another page.
#include "CRenderPageTree.h"
#include "CRenderXmlScanner.h"

#include <algorithm>

#include <QXmlStreamReader>
#include <QtTest>

namespace {

namespace N = RenderName;
using Element = CRenderPageTree::Element;

// Feeds a text into the tree below a holder element; every top-level
// element named "Other" is taken out again at its end, as the reader takes
// out another page's object.
void feed(const QByteArray &text, CRenderPageTree *tree)
{
    tree->clear();
    tree->startElement(u"Page", nullptr, 0, -1, -1);
    QXmlStreamReader reader(text);
    int depth = 0;
    CRenderPageTree::Mark beforeOther;
    bool inOther = false;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            if (++depth == 2 && reader.name() == QLatin1String("Other")) {
                beforeOther = tree->mark();
                inOther = true;
            }
            QVector<CXmlAttributeView> views;
            for (const QXmlStreamAttribute &a : reader.attributes())
                views.append({a.qualifiedName(), a.value()});
            if (depth > 1)
                tree->startElement(reader.qualifiedName(), views.constData(), views.size(), 0, 0);
            break;
        }
        case QXmlStreamReader::EndElement:
            if (depth > 1)
                tree->endElement();
            if (depth-- == 2 && inOther) {
                tree->rollBack(beforeOther);
                inOther = false;
            }
            break;
        case QXmlStreamReader::Characters:
            if (depth > 1)
                tree->characters(reader.text(), reader.isCDATA());
            break;
        default:
            break;
        }
    }
    tree->endElement();
    QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));
}

// Hands what the scanner of written documents reports to a tree, as
// feed() hands what the stream reader reports; with `leaves`, empty
// elements (but "Other", which is taken out at its end) go in as leaves.
class ScannerFeed : public CRenderXmlScanner::Handler
{
public:
    ScannerFeed(CRenderPageTree *tree, bool numbered, bool leaves)
        : tree(tree), numbered(numbered), leaves(leaves)
    { }

    // The tree's numbers, or none: the tree then finds the names itself.
    int attributeNumber(CRenderUtf8 name) override
    {
        return numbered ? tree->attributeNumber(name) : -1;
    }

    bool startElement(CRenderUtf8 name, const Render_Attribute_struct *list, int count,
        int /*line*/, int /*column*/, int depth, qint64 /*tagStart*/) override
    {
        if (depth == 2 && name == QLatin1String("Other")) {
            beforeOther = tree->mark();
            inOther = true;
        }
        if (depth > 1)
            tree->startElement(name, list, count);
        return true;
    }
    void endElement(int depth, qint64 /*tagEnd*/) override
    {
        if (depth > 1)
            tree->endElement();
        if (depth == 2 && inOther) {
            tree->rollBack(beforeOther);
            inOther = false;
        }
    }
    bool startTag(const CRenderXmlScanner::Tag &tag) override
    {
        if (!leaves || !tag.empty || tag.depth < 2 || tag.name == QLatin1String("Other"))
            return Handler::startTag(tag);
        tree->appendLeaf(tag.name, tag.attributes, tag.count);
        return true;
    }
    void characters(CRenderUtf8 text, bool cdata) override { tree->characters(text, cdata); }

private:
    CRenderPageTree *tree;
    const bool numbered;
    const bool leaves;
    CRenderPageTree::Mark beforeOther;
    bool inOther = false;
};

void feedScanned(const QByteArray &text, CRenderPageTree *tree, bool numbered = false,
    bool spans = false, bool leaves = false)
{
    tree->clear();
    if (spans)
        tree->keepSpansOf(text.constData(), text.size());
    tree->startElement(u"Page", nullptr, 0, -1, -1);
    ScannerFeed handler(tree, numbered, leaves);
    CRenderXmlScanner scanner(100);
    QVERIFY(scanner.scan(text.constData(), text.size(), &handler));
    tree->endElement();
}

// The elements below `parent` as "tag(text)[children]".
QString describe(const Element &parent)
{
    QStringList parts;
    for (Element e = parent.first(); !e.isNull(); e = e.next()) {
        QString part = e.tagName();
        if (e.first().isNull() && !e.text().isEmpty())
            part += QLatin1Char('(') + e.text() + QLatin1Char(')');
        const QString children = describe(e);
        if (!children.isEmpty())
            part += QLatin1Char('[') + children + QLatin1Char(']');
        parts.append(part);
    }
    return parts.join(QLatin1Char(' '));
}

} // namespace

class tst_CRenderPageTree : public QObject
{
    Q_OBJECT

private slots:
    void holdsWhatATreeBuilderHolds_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<QString>("tree");
        QTest::newRow("nesting") << QByteArray("<s><Object><Property_View/><a><b/></a></Object>"
                                               "<Conductor/></s>")
                                 << QStringLiteral("Object[Property_View a[b]] Conductor");
        QTest::newRow("blank text dropped, CDATA kept")
            << QByteArray("<s><t> x </t><u>  \n </u><v><![CDATA[ ]]></v></s>")
            << QStringLiteral("t( x ) u v( )");
        QTest::newRow("pieces of one text joined")
            << QByteArray("<s><t>a &amp; b</t><u> <!-- c --> d</u></s>")
            << QStringLiteral("t(a & b) u(  d)");
        QTest::newRow("blanks beside comments and instructions kept with their text") << QByteArray(
            "<s>\n  <t>x<!-- c -->  </t>\n<u> <?p q?>\n y</u>  <w> <!----> </w>\n"
            "<z>\t<![CDATA[c]]> </z></s>") << QStringLiteral("t(x  ) u( \n y) w z(c)");
        QTest::newRow("another page's object taken out")
            << QByteArray("<s><Object/><Other><x>t</x></Other><Table/></s>")
            << QStringLiteral("Object Table");
        QTest::newRow("the first object taken out")
            << QByteArray("<s><Other a=\"1\"><y/></Other><Object/></s>")
            << QStringLiteral("Object");
        QTest::newRow("the last object taken out")
            << QByteArray("<s><Object/><Other/></s>") << QStringLiteral("Object");
        QTest::newRow("empty elements between texts")
            << QByteArray("<s><Object><t>a</t><p x=\"1\"/><u>b<q/>c</u><r/></Object><e/></s>")
            << QStringLiteral("Object[t(a) p u[q] r] e");
        QTest::newRow("every object taken out")
            << QByteArray("<s><Other/><Other>t</Other></s>") << QString();
    }

    void holdsWhatATreeBuilderHolds()
    {
        QFETCH(QByteArray, text);
        QFETCH(QString, tree);
        CRenderPageTree page;
        feed(text, &page);
        QCOMPARE(page.top().tagName(), QStringLiteral("Page"));
        QCOMPARE(describe(page.top()), tree);
        // The scanner of written documents gives the same tree.
        CRenderPageTree scanned;
        feedScanned(text, &scanned);
        QCOMPARE(describe(scanned.top()), tree);
        feedScanned(text, &scanned, true);
        QCOMPARE(describe(scanned.top()), tree);
        // Empty elements added as leaves, without being opened and ended.
        feedScanned(text, &scanned, true, false, true);
        QCOMPARE(describe(scanned.top()), tree);
    }

    void findsAttributesAndTagsByNumber_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<bool>("present");
        QTest::addColumn<QString>("value");
        QTest::newRow("first") << int(N::Id) << true << QStringLiteral("7");
        QTest::newRow("with a dash") << int(N::LibItemClass) << true << QStringLiteral("busExt");
        QTest::newRow("last") << int(N::Points) << true << QStringLiteral("0,0 8,8");
        QTest::newRow("empty") << int(N::Color) << true << QString();
        QTest::newRow("absent") << int(N::Width) << false << QString();
        QTest::newRow("a tag's number is no attribute")
            << int(N::PropertyView) << false << QString();
    }

    // The same names in another order, and names the tree does not know,
    // do not disturb the look-ups.
    void findsAttributesAndTagsByNumber()
    {
        QFETCH(int, key);
        QFETCH(bool, present);
        QFETCH(QString, value);
        const QByteArray text = "<s><Object points=\"1\" zz=\"2\" id=\"0\"/>"
                                "<Conductor id=\"7\" unknown=\"u\" lib-item-class=\"busExt\" "
                                "color=\"\" points=\"0,0 8,8\"><Property_Podpis/><LineStyle/>"
                                "<Property_View/></Conductor></s>";
        // As the stream reader reports it, as the scanner does, as the
        // scanner does with the names numbered by the tree, and with empty
        // elements added as leaves.
        CRenderPageTree page;
        for (int reader = 0; reader < 4; ++reader) {
            if (reader == 0)
                feed(text, &page);
            else
                feedScanned(text, &page, reader >= 2, false, reader == 3);
            checkLookUps(page, N::Key(key), present, value);
        }
    }

    void findsAttributesInAnyOrder_data()
    {
        QTest::addColumn<QStringList>("names");
        const QStringList known = {QStringLiteral("id"), QStringLiteral("origin"),
            QStringLiteral("Layer"), QStringLiteral("color"), QStringLiteral("inText"),
            QStringLiteral("fontColor"), QStringLiteral("DispName")};
        QStringList reversed = known;
        std::reverse(reversed.begin(), reversed.end());
        QTest::newRow("as written") << known;
        QTest::newRow("reversed") << reversed;
        QTest::newRow("shuffled, with names no one asks for")
            << QStringList {QStringLiteral("color"), QStringLiteral("zz"), QStringLiteral("id"),
                   QStringLiteral("DispName"), QStringLiteral("origin"), QStringLiteral("yy"),
                   QStringLiteral("fontColor"), QStringLiteral("Layer"), QStringLiteral("inText")};
    }

    // Whatever order a tag has its attributes in, each is found by its
    // name, with its own value; of a name given twice the first value counts.
    void findsAttributesInAnyOrder()
    {
        QFETCH(QStringList, names);
        QVector<QByteArray> texts;
        for (const QString &name : names)
            texts << name.toUtf8() << "v-" + name.toUtf8();
        texts << QByteArray("id") << QByteArray("second");
        const auto utf8
            = [](const QByteArray &text) { return CRenderUtf8(text.constData(), text.size()); };
        QVector<Render_Attribute_struct> list;
        for (int i = 0; i + 1 < texts.size(); i += 2)
            list.append({utf8(texts.at(i)), utf8(texts.at(i + 1)), -1});
        CRenderPageTree page;
        page.startElement(utf8("Page"), nullptr, 0);
        page.startElement(utf8("Property_View"), list.constData(), list.size());
        page.endElement();
        page.endElement();
        const Element view = page.top().first();
        QCOMPARE(view.view(N::Id).toString(), QStringLiteral("v-id"));
        QCOMPARE(view.view(N::Origin).toString(), QStringLiteral("v-origin"));
        QCOMPARE(view.view(N::Layer).toString(), QStringLiteral("v-Layer"));
        QCOMPARE(view.view(N::Color).toString(), QStringLiteral("v-color"));
        QCOMPARE(view.view(N::InText).toString(), QStringLiteral("v-inText"));
        QCOMPARE(view.view(N::FontColor).toString(), QStringLiteral("v-fontColor"));
        QCOMPARE(view.view(N::DispName).toString(), QStringLiteral("v-DispName"));
        QVERIFY(!view.has(N::Rotation));
        QVERIFY(view.view(N::Rotation).isEmpty());
    }

    // Values of the text the tree was given are held where they stand in
    // it; decoded ones, and all after the tree is cleared, are copies.
    void keepsValuesAsSpansOfTheText()
    {
        const QByteArray text = "<s><Object id=\"a&amp;b\" points=\"1 2\"/><Other x=\"1\"/>"
                                "<Conductor points=\"3 4\"/></s>";
        CRenderPageTree page;
        feedScanned(text, &page, true, true);
        const Element object = page.top().first();
        const Element conductor = object.next();
        QCOMPARE(object.view(N::Points).toString(), QStringLiteral("1 2"));
        QCOMPARE(object.view(N::Points).data(), text.constData() + text.indexOf("1 2"));
        QCOMPARE(object.view(N::Id).toString(), QStringLiteral("a&b"));
        QCOMPARE(conductor.tag(), int(N::Conductor));
        QCOMPARE(conductor.view(N::Points).data(), text.constData() + text.indexOf("3 4"));
        // A copy of the text, read after a clear, is no span of the first.
        const QByteArray copy(text.constData(), text.size());
        feedScanned(copy, &page, true);
        const CRenderUtf8 points = page.top().first().view(N::Points);
        QCOMPARE(points.toString(), QStringLiteral("1 2"));
        QVERIFY(
            points.data() < copy.constData() || points.data() >= copy.constData() + copy.size());
        QVERIFY(
            points.data() < text.constData() || points.data() >= text.constData() + text.size());
    }

    // Names keep their numbers: the known ones their fixed numbers, any
    // other the one it got first, after the tree is cleared too.
    void numbersNamesOnce()
    {
        CRenderPageTree page;
        QCOMPARE(page.attributeNumber(CRenderUtf8("points", 6)), int(N::Points));
        QCOMPARE(page.attributeNumber(CRenderUtf8("Object", 6)), int(N::Object));
        const int other = page.attributeNumber(CRenderUtf8("zz", 2));
        QVERIFY(other >= int(N::KnownCount));
        QVERIFY(page.attributeNumber(CRenderUtf8("zy", 2)) != other);
        page.clear();
        QCOMPARE(page.attributeNumber(CRenderUtf8("zz", 2)), other);
    }

private:
    static void checkLookUps(
        const CRenderPageTree &page, N::Key name, bool present, const QString &value)
    {
        const Element object = page.top().first();
        const Element conductor = object.next();
        QCOMPARE(object.tag(), int(N::Object));
        QCOMPARE(conductor.tag(), int(N::Conductor));
        QCOMPARE(object.view(N::Points).toString(), QStringLiteral("1"));
        QCOMPARE(conductor.has(name), present);
        QCOMPARE(conductor.view(name).toString(), value);
        QCOMPARE(conductor.attribute(name, QStringLiteral("none")),
            present ? value : QStringLiteral("none"));
        QCOMPARE(conductor.first(N::PropertyView).next().isNull(), true);
        QCOMPARE(conductor.first(N::LineStyle).tagName(), QStringLiteral("LineStyle"));
        QVERIFY(conductor.first().isProperty());
        QVERIFY(!conductor.first(N::LineStyle).isProperty());
        QVERIFY(conductor.first(N::Column).isNull());
    }
};

QTEST_GUILESS_MAIN(tst_CRenderPageTree)
#include "tst_CRenderPageTree.moc"

/*
 * Checks how CConvertTransformer reads a transformer from scheme XML, computes its frame and
 * writes it back out. Most slots build a Fixture, feed a small SDE element to fillTransformer and
 * inspect the resulting fields or the serialized XML. The frame slot instead sets the inputs by
 * hand and calls one computation directly, while frameSelection checks which computation the
 * reading picks. The last two slots widen the path, first to fillAllAttributes with origin and
 * angle, then to a whole document conversion. Slots share no fixture, so they do not depend on
 * each other's order.
 */
#include "../support/ModusTestSupport.h"
#include "CConvertSDE.h"
#include "CConvertTransformer.h"
#include "CConvertType.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QDomDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

const float tolerance = 1e-4f;

bool near(float actual, double expected)
{
    // The subtraction is done in double so that it adds no float rounding of its own. A NaN result
    // makes the comparison false and therefore fails the test.
    return qAbs(double(actual) - expected) <= tolerance;
}

// A macro rather than a function, because QFAIL returns from the function it stands in: from a
// helper it would leave only the helper and the test would run on. The do/while makes it a single
// statement after an if. On failure the actual expression is evaluated a second time for the
// message, so it should have no side effects.
#define COMPARE_NEAR(actual, expected)                                                             \
    do {                                                                                           \
        if (!near((actual), (expected)))                                                           \
            QFAIL(qPrintable(QStringLiteral(#actual " is %1, expected %2")                         \
                                 .arg(double(actual), 0, 'f', 6)                                   \
                                 .arg(double(expected), 0, 'f', 6)));                              \
    } while (false)

// One transformer object of a given type index, owned by its type, with a
// converter that knows the default element catalogue.
struct Fixture
{
    // Builds the chain converter, type, sde, transformer in that order, because each constructor
    // takes pointers to the objects made before it. The type is filled from its XML element before
    // the transformer exists, so type-level defaults such as size and xMirror are in place when a
    // test starts reading.
    explicit Fixture(int typeIndex, const QByteArray &typeAttributes = QByteArray())
        : converter(new CSchModusConverter), type(new CConvertType(converter.get()))
    {
        type->fill(ModusTest::typeElement(typeIndex, typeAttributes));
        sde = new CConvertSDE(converter.get(), type.get());
        type->objects.append(sde);
        sde->transformer = new CConvertTransformer(converter.get(), type.get(), sde);
        transformer = sde->transformer;
    }

    // The destructor body runs before the members are destroyed, so the type's objects are cleared
    // while the converter they point to still exists.
    ~Fixture() { type->clear(); }

    // Parses into the document member, so the parsed tree has the fixture's lifetime and a test
    // can pass the returned element straight on.
    CXmlElement element(const QByteArray &xml) { return ModusTest::parseInto(document, xml); }

    // Must stay declared before type: members are initialised in declaration order and the type is
    // built from converter.get(). Destruction runs the other way round, so the type goes before
    // its converter.
    std::unique_ptr<CSchModusConverter> converter;
    std::unique_ptr<CConvertType> type;
    // This pointer and the next are plain views into the object tree and must not be deleted by a
    // test.
    CConvertSDE *sde = nullptr;
    CConvertTransformer *transformer = nullptr;
    CXmlDocument document;
};

// Keyword translations added to a copy of the default catalogue.
const char translations[] = "<Translate word=\"VN\" keyword=\"HV\"/>\n"
                            "<Translate word=\"star\" keyword=\"Y\"/>\n"
                            "<Translate word=\"blau\" keyword=\"blue\"/>\n"
                            "<Translate word=\"rot\" keyword=\"red\"/>\n";

// Builds count winding elements named W1, W2 and so on, with RTIDs R1, R2. tapChangerAt is counted
// from 1, so 0 gives no tap changer. For example, windingsXml(2, 2) yields W1 empty and W2 with a
// TapChanger child.
QByteArray windingsXml(int count, int tapChangerAt)
{
    QByteArray xml;
    for (int i = 1; i <= count; ++i) {
        xml += "<TransformerWinding aliasName=\"W" + QByteArray::number(i) + "\" RTID=\"R"
            + QByteArray::number(i) + "\">";
        if (i == tapChangerAt)
            xml += "<TapChanger/>";
        xml += "</TransformerWinding>";
    }
    return xml;
}

} // namespace

// Qt Test runs the private slots as tests. A slot ending in _data is not a test itself: it is
// called first to fill the table, and the slot of the same name without the suffix then runs once
// per row.
class tst_CConvertTransformer : public QObject
{
    Q_OBJECT

private slots:
    void constructorDefaults();
    void frame_data();
    void frame();
    void frameSelection_data();
    void frameSelection();
    void sizeDefaults_data();
    void sizeDefaults();
    void lineWidth_data();
    void lineWidth();
    void chassisAndMirror_data();
    void chassisAndMirror();
    void windings_data();
    void windings();
    void windingAttributes();
    void windingColours_data();
    void windingColours();
    void propertyView_data();
    void propertyView();
    void fillAllAttributes();
    void convertedScheme();
};

void tst_CConvertTransformer::constructorDefaults()
{
    Fixture fixture(47);
    const CConvertTransformer &t = *fixture.transformer;
    // QCOMPARE needs both sides to have the same type, hence the cast to the base class pointer.
    QCOMPARE(t.context, static_cast<CConvertContext *>(fixture.converter.get()));
    QCOMPARE(t.type, fixture.type.get());
    QCOMPARE(t.sde, fixture.sde);
    QVERIFY(t.size.isEmpty());
    QVERIFY(t.chassis.isEmpty());
    QVERIFY(t.xMirror.isEmpty());
    QVERIFY(t.mode.isEmpty());
    QVERIFY(t.windingCountText.isEmpty());
    QCOMPARE(t.windingCount, 0);
    // Windings are numbered from 1 in this field, and -1 means that none has a tap changer.
    QCOMPARE(t.tapChangerWinding, -1);
    QCOMPARE(t.autoMode, false);
}

// The frame computations, called directly on a prepared object. The origin
// is (100, 50) in every case.
void tst_CConvertTransformer::frame_data()
{
    // This text chooses the method to call in frame(). The size, windings, chassis, mode, scale
    // and rotation columns are inputs, and the rest is expected output. rotationAfter is separate
    // from rotation because one of the computations changes the object's rotation.
    QTest::addColumn<QString>("computation");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("windings");
    QTest::addColumn<int>("chassis");
    QTest::addColumn<QString>("mode");
    QTest::addColumn<int>("scale");
    QTest::addColumn<int>("rotation");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("y");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");
    QTest::addColumn<int>("rotationAfter");

    // A null mode, for rows in which no mode was read.
    const QString none;
    const QString splitted = QStringLiteral("@tmSplitted@");

    // Two-winding symbol of type 47: 82 x 38 at size 24.
    QTest::newRow("2 size 24") << "2" << 24 << 2 << 0 << none << 0 << 0 //
                               << 94.875 << 47.625 << 10.25 << 4.75 << 0;
    // Frame numbers are symbol units divided by 8, and half the size halves both sides: 82 / 8 *
    // 12 / 24 = 5.125. The frame stays centred on the origin, so x = 100 - 5.125 / 2 = 97.4375.
    QTest::newRow("2 size 12 half") << "2" << 12 << 2 << 0 << none << 0 << 0 //
                                    << 97.4375 << 48.8125 << 5.125 << 2.375 << 0;
    // Scale 0 leaves the frame at its plain size, while 2 doubles it to 20.5 x 9.5. The winding
    // count of 0 has no effect on the result here.
    QTest::newRow("2 scale 2 doubles") << "2" << 24 << 0 << 0 << none << 2 << 0 //
                                       << 89.75 << 45.25 << 20.5 << 9.5 << 0;
    // A quarter turn swaps width and height and centres the swapped frame: x = 100 - 4.75 / 2 =
    // 97.625 and y = 50 - 10.25 / 2 = 44.875.
    QTest::newRow("2 turned 90") << "2" << 24 << 2 << 0 << none << 0 << 90 //
                                 << 97.625 << 44.875 << 4.75 << 10.25 << 90;
    // -270 counts as a quarter turn like 90 and gives the same frame, but the rotation itself is
    // kept as it was and not normalised.
    QTest::newRow("2 turned -270") << "2" << 24 << 2 << 0 << none << 0 << -270 //
                                   << 97.625 << 44.875 << 4.75 << 10.25 << -270;
    QTest::newRow("2 half turn not turned") << "2" << 24 << 2 << 0 << none << 0 << 180 //
                                            << 94.875 << 47.625 << 10.25 << 4.75 << 180;
    // Size text that is no number is read as 0. The factor is then 0 and the frame shrinks to a
    // point on the origin.
    QTest::newRow("2 size not a number") << "2" << 0 << 2 << 0 << none << 0 << 0 //
                                         << 100.0 << 50.0 << 0.0 << 0.0 << 0;

    // Type 6: 48 x 42 at size 18.
    QTest::newRow("6 size 18") << "6" << 18 << 2 << 0 << none << 0 << 0 //
                               << 97.0 << 47.375 << 6.0 << 5.25 << 0;
    QTest::newRow("6 size 36") << "6" << 36 << 2 << 0 << none << 0 << 0 //
                               << 94.0 << 44.75 << 12.0 << 10.5 << 0;
    // The quarter turn puts the 42 side across: 42 / 8 = 5.25 wide, so x = 100 - 5.25 / 2 =
    // 97.375.
    QTest::newRow("6 turned 270") << "6" << 18 << 2 << 0 << none << 0 << 270 //
                                  << 97.375 << 47.0 << 5.25 << 6.0 << 270;

    // Type 55 by number of windings, at size 9.
    QTest::newRow("55 two windings") << "55" << 9 << 2 << 0 << none << 0 << 0 //
                                     << 98.75 << 47.9375 << 2.5 << 4.125 << -90;
    // With exactly two windings the computation also lowers the rotation by 90, so 0 becomes -90,
    // 90 becomes 0 and 180 becomes 90. The frame follows the rotation given on entry: 20 x 33
    // units at 0 and 180, and 33 x 20 at 90.
    QTest::newRow("55 two windings at 90") << "55" << 9 << 2 << 0 << none << 0 << 90 //
                                           << 97.9375 << 48.75 << 4.125 << 2.5 << 0;
    QTest::newRow("55 two windings at 180") << "55" << 9 << 2 << 0 << none << 0 << 180 //
                                            << 98.75 << 47.9375 << 2.5 << 4.125 << 90;
    // Three windings have a frame of their own, 31 x 35 units, and the rotation is left alone.
    QTest::newRow("55 three windings") << "55" << 9 << 3 << 0 << none << 0 << 0 //
                                       << 98.0625 << 47.8125 << 3.875 << 4.375 << 0;
    // Four windings use 48 x 42 units, the same frame as type 6 has at size 18.
    QTest::newRow("55 four windings") << "55" << 9 << 4 << 0 << none << 0 << 0 //
                                      << 97.0 << 47.375 << 6.0 << 5.25 << 0;
    QTest::newRow("55 no windings") << "55" << 9 << 0 << 0 << none << 0 << 0 //
                                    << 98.75 << 47.9375 << 2.5 << 4.125 << 0;
    // Counts without a frame of their own, here 0, 1 and 5, share the 20 x 33 frame of two
    // windings but keep their rotation.
    QTest::newRow("55 five windings") << "55" << 9 << 5 << 0 << none << 0 << 0 //
                                      << 98.75 << 47.9375 << 2.5 << 4.125 << 0;
    QTest::newRow("55 size 18") << "55" << 18 << 1 << 0 << none << 0 << 0 //
                                << 97.5 << 45.875 << 5.0 << 8.25 << 0;

    // One winding: the symbol grows by size band.
    QTest::newRow("1 size 9") << "1" << 9 << 1 << 0 << none << 0 << 0 //
                              << 97.624954 << 48.15625 << 4.750089 << 2.6875 << 0;
    // Going from size 9 to 10 widens the frame from 4.750089 to 5.298097, while the height stays
    // at 2.6875. The sides do not scale together as they do for two windings.
    QTest::newRow("1 size 10") << "1" << 10 << 1 << 0 << none << 0 << 0 //
                               << 97.350952 << 48.15625 << 5.298097 << 2.6875 << 0;
    // Unturned, the frame sits half a unit higher than centred: 50 - 4.20625 / 2 is 47.896875, and
    // the expected y is 0.5 less.
    QTest::newRow("1 size 19") << "1" << 19 << 1 << 0 << none << 0 << 0 //
                               << 96.316811 << 47.396873 << 7.366385 << 4.20625 << 0;
    // Sizes 19 and 20 lie on two sides of a band limit: the width goes up to 8.833631 but the
    // height drops from 4.20625 to 4.0. A single linear formula would miss this.
    QTest::newRow("1 size 20") << "1" << 20 << 1 << 0 << none << 0 << 0 //
                               << 95.583183 << 47.5 << 8.833631 << 4.0 << 0;
    // Turned by a quarter, the frame is centred in both directions without the half unit: x = 100
    // - 4.6 / 2 = 97.7.
    QTest::newRow("1 size 24 turned") << "1" << 24 << 1 << 0 << none << 0 << -90 //
                                      << 97.7 << 44.999821 << 4.6 << 10.000357 << -90;

    // Three windings, auto mode, by chassis; size 24.
    const QString autoMode = QStringLiteral("@tmAuto@tmAutoN@");
    QTest::newRow("auto chassis 0") << "auto" << 24 << 3 << 0 << autoMode << 0 << 0 //
                                    << 97.375 << 43.9375 << 5.25 << 11.125 << 0;
    // Chassis 4 shares the frame of chassis 0, as 6 does with 1 and 2 with 5 in the rows below.
    // These unturned frames again lie half a unit above centre: 50 - 11.125 / 2 - 0.5 = 43.9375.
    QTest::newRow("auto chassis 4") << "auto" << 24 << 3 << 4 << autoMode << 0 << 0 //
                                    << 97.375 << 43.9375 << 5.25 << 11.125 << 0;
    QTest::newRow("auto chassis 1") << "auto" << 24 << 3 << 1 << autoMode << 0 << 0 //
                                    << 97.375 << 44.4375 << 5.25 << 10.125 << 0;
    QTest::newRow("auto chassis 6") << "auto" << 24 << 3 << 6 << autoMode << 0 << 0 //
                                    << 97.375 << 44.4375 << 5.25 << 10.125 << 0;
    QTest::newRow("auto chassis 5") << "auto" << 24 << 3 << 5 << autoMode << 0 << 0 //
                                    << 97.0 << 44.4375 << 6.0 << 10.125 << 0;
    QTest::newRow("auto chassis 2") << "auto" << 24 << 3 << 2 << autoMode << 0 << 0 //
                                    << 97.0 << 44.4375 << 6.0 << 10.125 << 0;
    // An unknown chassis still gets a frame in this computation, 6.125 x 11.125, unlike the fixed
    // variants further down, where it gives an empty one.
    QTest::newRow("auto chassis unknown") << "auto" << 24 << 3 << 77 << autoMode << 0 << 0 //
                                          << 96.9375 << 43.9375 << 6.125 << 11.125 << 0;
    // The turned frame loses the half unit of the unturned rows: x = 100 - 10.125 / 2 = 94.9375
    // and y = 50 - 6 / 2 = 47.
    QTest::newRow("auto chassis 5 turned") << "auto" << 24 << 3 << 5 << autoMode << 0 << 90 //
                                           << 94.9375 << 47.0 << 10.125 << 6.0 << 90;

    // Three windings, fixed variants; size 24, scale 0.
    QTest::newRow("3 splitted 0") << "3" << 24 << 3 << 0 << splitted << 0 << 0 //
                                  << 96.625 << 45.4375 << 6.75 << 9.125 << 0;
    // Turned fixed variants are not centred on the origin but shifted by an amount that depends on
    // the direction. Here the middle is at x = 94 + 9.125 / 2 = 98.5625, left of 100, and at 90
    // degrees it is at 101.4375, right of it.
    QTest::newRow("3 splitted -90") << "3" << 24 << 3 << 0 << splitted << 0 << -90 //
                                    << 94.0 << 48.0625 << 9.125 << 6.75 << -90;
    QTest::newRow("3 splitted 90") << "3" << 24 << 3 << 0 << splitted << 0 << 90 //
                                   << 96.875 << 48.0625 << 9.125 << 6.75 << 90;
    QTest::newRow("3 splitted 180") << "3" << 24 << 3 << 0 << splitted << 0 << 180 //
                                    << 96.625 << 48.3125 << 6.75 << 9.125 << 180;
    QTest::newRow("3 chassis 0 at 0") << "3" << 24 << 3 << 0 << none << 0 << 0 //
                                      << 95.375 << 44.375 << 10.25 << 8.25 << 0;
    QTest::newRow("3 chassis 0 at 270") << "3" << 24 << 3 << 0 << none << 0 << 270 //
                                        << 94.0 << 46.75 << 8.25 << 10.25 << 270;
    // The sign matters for the shift: 270 puts the middle at x = 98.125 and -270 puts it at
    // 101.875. Both swap the sides to 8.25 x 10.25.
    QTest::newRow("3 chassis 0 at -270") << "3" << 24 << 3 << 0 << none << 0 << -270 //
                                         << 97.75 << 44.875 << 8.25 << 10.25 << -270;
    // The half turn moves the middle from y = 48.5, as at rotation 0, down to 49.625 + 8.25 / 2 =
    // 53.75, with the sides unswapped.
    QTest::newRow("3 chassis 0 at -180") << "3" << 24 << 3 << 0 << none << 0 << -180 //
                                         << 94.875 << 49.625 << 10.25 << 8.25 << -180;
    // A rotation that is no multiple of 90 gets the unturned sides and no shift, so the frame is
    // centred: x = 100 - 10.25 / 2 = 94.875.
    QTest::newRow("3 chassis 0 other rotation") << "3" << 24 << 3 << 0 << none << 0 << 45 //
                                                << 94.875 << 45.875 << 10.25 << 8.25 << 45;
    QTest::newRow("3 chassis 1 at 0") << "3" << 24 << 3 << 1 << none << 0 << 0 //
                                      << 95.875 << 43.875 << 9.25 << 9.25 << 0;
    QTest::newRow("3 chassis 1 at -90") << "3" << 24 << 3 << 1 << none << 0 << -90 //
                                        << 93.5 << 46.25 << 9.25 << 9.25 << -90;
    QTest::newRow("3 chassis 1 at 90") << "3" << 24 << 3 << 1 << none << 0 << 90 //
                                       << 96.25 << 47.25 << 9.25 << 9.25 << 90;
    QTest::newRow("3 chassis 1 at 180") << "3" << 24 << 3 << 1 << none << 0 << 180 //
                                        << 94.375 << 48.125 << 9.25 << 9.25 << 180;
    // The same numbers as for chassis 1 at 0 without a mode: the split frame applies to chassis 0
    // and not here.
    QTest::newRow("3 chassis 1 ignores split mode")
        << "3" << 24 << 3 << 1 << splitted << 0 << 0 << 95.875 << 43.875 << 9.25 << 9.25 << 0;
    QTest::newRow("3 chassis 2 at 0") << "3" << 24 << 3 << 2 << none << 0 << 0 //
                                      << 95.875 << 45.375 << 8.25 << 9.25 << 0;
    QTest::newRow("3 chassis 2 at 270") << "3" << 24 << 3 << 2 << none << 0 << 270 //
                                        << 94.0 << 47.25 << 9.25 << 8.25 << 270;
    QTest::newRow("3 chassis 2 at 90") << "3" << 24 << 3 << 2 << none << 0 << 90 //
                                       << 96.75 << 47.25 << 9.25 << 8.25 << 90;
    QTest::newRow("3 chassis 2 at 180") << "3" << 24 << 3 << 2 << none << 0 << 180 //
                                        << 95.875 << 48.125 << 8.25 << 9.25 << 180;
    // The scale correction moves the frame; the size factor alone does not.
    QTest::newRow("3 chassis 2 scale 2") << "3" << 24 << 3 << 2 << none << 2 << 0 //
                                         << 91.75 << 39.375 << 16.5 << 18.5 << 0;
    // Width and height halve to 4.125 x 4.625, but x and y stay exactly where size 24 puts them,
    // so the smaller frame is no longer centred on the origin.
    QTest::newRow("3 chassis 2 size 12") << "3" << 12 << 3 << 2 << none << 0 << 0 //
                                         << 95.875 << 45.375 << 4.125 << 4.625 << 0;
    // A chassis without a fixed variant leaves an empty frame on the origin.
    QTest::newRow("3 chassis unknown") << "3" << 24 << 3 << 3 << none << 0 << 0 //
                                       << 100.0 << 50.0 << 0.0 << 0.0 << 0;
    // Scale and rotation make no difference to an empty frame, and the rotation is still kept.
    QTest::newRow("3 chassis negative") << "3" << 24 << 3 << -1 << none << 2 << 90 //
                                        << 100.0 << 50.0 << 0.0 << 0.0 << 90;
}

void tst_CConvertTransformer::frame()
{
    QFETCH(QString, computation);
    QFETCH(int, size);
    QFETCH(int, windings);
    QFETCH(int, chassis);
    QFETCH(QString, mode);
    QFETCH(int, scale);
    QFETCH(int, rotation);
    QFETCH(double, x);
    QFETCH(double, y);
    QFETCH(double, width);
    QFETCH(double, height);
    QFETCH(int, rotationAfter);

    // Types 6 and 55 have computations of their own, and the remaining ones are run on a type 47
    // object.
    const int typeIndex = computation == QLatin1String("6") ? 6
        : computation == QLatin1String("55")                ? 55
                                                            : 47;
    Fixture fixture(typeIndex);
    CConvertSDE &sde = *fixture.sde;
    CConvertTransformer &t = *fixture.transformer;
    // Stands in for what reading would have set. These fields must be filled before the call,
    // because the computation takes its inputs from the sde and the transformer and has no
    // parameters.
    sde.geometry.originX = 100;
    sde.geometry.originY = 50;
    sde.scale = scale;
    sde.rotation = rotation;
    t.sizeValue = size;
    t.windingCount = windings;
    t.chassisValue = chassis;
    t.mode = mode;

    // Calling the method by name bypasses the choice made while reading, so a wrong choice cannot
    // show up here. frameSelection covers that.
    if (computation == QLatin1String("1"))
        t.calcSizeCorr_1();
    else if (computation == QLatin1String("2"))
        t.calcSizeCorr_2();
    else if (computation == QLatin1String("6"))
        t.calcSizeCorr_6();
    else if (computation == QLatin1String("55"))
        t.calcSizeCorr_55();
    else if (computation == QLatin1String("auto"))
        t.calcSizeCorr47_3_obmotki_auto();
    else
        t.calcSizeCorr47_3_obmotki();

    COMPARE_NEAR(sde.geometry.x, x);
    COMPARE_NEAR(sde.geometry.y, y);
    COMPARE_NEAR(sde.geometry.width, width);
    COMPARE_NEAR(sde.geometry.height, height);
    // The box size has to agree with the frame after the turn, so a swap of sides must reach both
    // pairs.
    COMPARE_NEAR(sde.boxWidth, width);
    COMPARE_NEAR(sde.boxHeight, height);
    QCOMPARE(sde.rotation, rotationAfter);
}

// Reading picks the computation by type index, winding count and mode.
void tst_CConvertTransformer::frameSelection_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<double>("x");
    QTest::addColumn<double>("width");
    QTest::addColumn<double>("height");

    // Without Tech there are no windings, and the two-winding frame serves as the fallback. The
    // origin is 0 in this table, so x is minus half the width: -10.25 / 2 = -5.125.
    QTest::newRow("47 without Tech")
        << 47 << QByteArray("<SDE sTag=\"1\"/>") << -5.125 << 10.25 << 4.75;
    QTest::newRow("47 one winding")
        << 47 << QByteArray("<SDE size=\"24\"><Tech>" + windingsXml(1, 0) + "</Tech></SDE>")
        << -5.000179 << 10.000357 << 4.6;
    QTest::newRow("47 two windings")
        << 47 << QByteArray("<SDE size=\"24\"><Tech>" + windingsXml(2, 0) + "</Tech></SDE>")
        << -5.125 << 10.25 << 4.75;
    // Chassis 5 has a frame in the auto computation, 6 x 10.125. The fixed variants would give
    // this row an empty frame, so it shows that the mode decided, even with an arrow entry in
    // front.
    QTest::newRow("47 three windings auto")
        << 47
        << QByteArray("<SDE chassis=\"5\"><Tech mode=\"@tmArrow@tmAuto@tmAutoN@\">"
               + windingsXml(3, 0) + "</Tech></SDE>")
        << -3.0 << 6.0 << 10.125;
    QTest::newRow("47 three windings fixed")
        << 47 << QByteArray("<SDE chassis=\"1\"><Tech>" + windingsXml(3, 0) + "</Tech></SDE>")
        << -4.125 << 9.25 << 9.25;
    QTest::newRow("47 three windings unknown chassis")
        << 47 << QByteArray("<SDE chassis=\"9\"><Tech>" + windingsXml(3, 0) + "</Tech></SDE>")
        << 0.0 << 0.0 << 0.0;
    // Reading keeps five windings, and a count of 5 falls back to the two-winding frame just as 0
    // does.
    QTest::newRow("47 seven windings keep five")
        << 47 << QByteArray("<SDE><Tech>" + windingsXml(7, 0) + "</Tech></SDE>") << -5.125 << 10.25
        << 4.75;
    QTest::newRow("47 size not a number")
        << 47 << QByteArray("<SDE size=\"big\"><Tech>" + windingsXml(2, 0) + "</Tech></SDE>") << 0.0
        << 0.0 << 0.0;
    QTest::newRow("6") << 6 << QByteArray("<SDE/>") << -3.0 << 6.0 << 5.25;
    QTest::newRow("55 two windings ends turned")
        << 55 << QByteArray("<SDE><Tech>" + windingsXml(2, 0) + "</Tech></SDE>") << -1.25 << 2.5
        << 4.125;
    QTest::newRow("55 three windings")
        << 55 << QByteArray("<SDE><Tech>" + windingsXml(3, 0) + "</Tech></SDE>") << -1.9375 << 3.875
        << 4.375;
}

void tst_CConvertTransformer::frameSelection()
{
    QFETCH(int, typeIndex);
    QFETCH(QByteArray, xml);
    QFETCH(double, x);
    QFETCH(double, width);
    QFETCH(double, height);

    Fixture fixture(typeIndex);
    // fillTransformer does not read the object's origin or angle, so both keep their initial
    // values and the frame is placed around 0.
    fixture.transformer->fillTransformer(fixture.element(xml));
    COMPARE_NEAR(fixture.sde->geometry.x, x);
    COMPARE_NEAR(fixture.sde->geometry.width, width);
    COMPARE_NEAR(fixture.sde->geometry.height, height);
}

void tst_CConvertTransformer::sizeDefaults_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QByteArray>("typeAttributes");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("size");
    QTest::addColumn<int>("sizeValue");

    QTest::newRow("6 default") << 6 << QByteArray() << QByteArray("<SDE/>") << "18" << 18;
    QTest::newRow("55 default") << 55 << QByteArray() << QByteArray("<SDE/>") << "9" << 9;
    QTest::newRow("47 without Tech") << 47 << QByteArray() << QByteArray("<SDE/>") << "24" << 24;
    QTest::newRow("47 mode SN") << 47 << QByteArray()
                                << QByteArray("<SDE><Tech mode=\"@tmSN@\"/></SDE>") << "16" << 16;
    // Size 16 needs the whole mode text to match: @tmSN@ alone or with @tmArrow@ in front. The
    // same entries in the opposite order, two rows below, give the usual 24.
    QTest::newRow("47 mode arrow SN")
        << 47 << QByteArray() << QByteArray("<SDE><Tech mode=\"@tmArrow@tmSN@\"/></SDE>") << "16"
        << 16;
    QTest::newRow("47 mode auto") << 47 << QByteArray()
                                  << QByteArray("<SDE><Tech mode=\"@tmAuto@tmAutoN@\"/></SDE>")
                                  << "24" << 24;
    QTest::newRow("47 mode SN as part of a longer list")
        << 47 << QByteArray() << QByteArray("<SDE><Tech mode=\"@tmSN@tmArrow@\"/></SDE>") << "24"
        << 24;
    QTest::newRow("type size") << 47 << QByteArray(" size=\"30\"") << QByteArray("<SDE/>") << "30"
                               << 30;
    // The object's own size wins over the one on its type, which in turn wins over the built-in
    // default of the type index.
    QTest::newRow("own size over type size")
        << 6 << QByteArray(" size=\"30\"") << QByteArray("<SDE size=\"20\"/>") << "20" << 20;
    // An empty attribute counts as absent, so the default 9 is used instead of a size of 0.
    QTest::newRow("empty own size")
        << 55 << QByteArray() << QByteArray("<SDE size=\"\"/>") << "9" << 9;
    // The text is kept as written while the number becomes 0: the size is parsed as a plain
    // integer, which does not accept an exponent.
    QTest::newRow("not a number") << 47 << QByteArray() << QByteArray("<SDE size=\"1e3\"/>")
                                  << "1e3" << 0;
}

void tst_CConvertTransformer::sizeDefaults()
{
    QFETCH(int, typeIndex);
    QFETCH(QByteArray, typeAttributes);
    QFETCH(QByteArray, xml);
    QFETCH(QString, size);
    QFETCH(int, sizeValue);

    Fixture fixture(typeIndex, typeAttributes);
    fixture.transformer->fillTransformer(fixture.element(xml));
    QCOMPARE(fixture.transformer->size, size);
    QCOMPARE(fixture.transformer->sizeValue, sizeValue);
}

void tst_CConvertTransformer::lineWidth_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("lineWidth");

    QTest::newRow("55 absent") << 55 << QByteArray("<SDE/>") << 1;
    QTest::newRow("6 absent") << 6 << QByteArray("<SDE/>") << 2;
    QTest::newRow("47 absent") << 47 << QByteArray("<SDE/>") << 2;
    // Absent and empty widths take the type's default, which is 2 here and 1 for type 55.
    QTest::newRow("47 empty") << 47 << QByteArray("<SDE width=\"\"/>") << 2;
    // A width that is present but outside 1 to 1000, or no number, becomes 1 and not the type's
    // default. That is why type 47 gives 1 here and 2 in the row above.
    QTest::newRow("0") << 47 << QByteArray("<SDE width=\"0\"/>") << 1;
    QTest::newRow("1001") << 6 << QByteArray("<SDE width=\"1001\"/>") << 1;
    QTest::newRow("1000") << 6 << QByteArray("<SDE width=\"1000\"/>") << 1000;
    QTest::newRow("3 on 55") << 55 << QByteArray("<SDE width=\"3\"/>") << 3;
    QTest::newRow("not a number") << 47 << QByteArray("<SDE width=\"thick\"/>") << 1;
}

void tst_CConvertTransformer::lineWidth()
{
    QFETCH(int, typeIndex);
    QFETCH(QByteArray, xml);
    QFETCH(int, lineWidth);

    Fixture fixture(typeIndex);
    fixture.transformer->fillTransformer(fixture.element(xml));
    QCOMPARE(fixture.sde->lineWidth, lineWidth);
}

void tst_CConvertTransformer::chassisAndMirror_data()
{
    QTest::addColumn<QByteArray>("typeAttributes");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QString>("chassis");
    QTest::addColumn<int>("chassisValue");
    QTest::addColumn<QString>("xMirror");
    QTest::addColumn<int>("xMirrorValue");

    QTest::newRow("absent") << QByteArray() << QByteArray("<SDE/>") << "0" << 0 << "0" << 0;
    // xMirror is inherited from the type when the object has none, and the object's own value
    // replaces it in the next row.
    QTest::newRow("type mirror") << QByteArray(" xMirror=\"1\"") << QByteArray("<SDE/>") << "0" << 0
                                 << "1" << 1;
    QTest::newRow("own values") << QByteArray(" xMirror=\"1\"")
                                << QByteArray("<SDE chassis=\"2\" xMirror=\"2\"/>") << "2" << 2
                                << "2" << 2;
    QTest::newRow("chassis not a number")
        << QByteArray() << QByteArray("<SDE chassis=\"wide\"/>") << "wide" << 0 << "0" << 0;
}

void tst_CConvertTransformer::chassisAndMirror()
{
    QFETCH(QByteArray, typeAttributes);
    QFETCH(QByteArray, xml);
    QFETCH(QString, chassis);
    QFETCH(int, chassisValue);
    QFETCH(QString, xMirror);
    QFETCH(int, xMirrorValue);

    Fixture fixture(47, typeAttributes);
    fixture.transformer->fillTransformer(fixture.element(xml));
    QCOMPARE(fixture.transformer->chassis, chassis);
    QCOMPARE(fixture.transformer->chassisValue, chassisValue);
    QCOMPARE(fixture.transformer->xMirror, xMirror);
    QCOMPARE(fixture.transformer->xMirrorValue, xMirrorValue);
}

void tst_CConvertTransformer::windings_data()
{
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<int>("windingCount");
    QTest::addColumn<int>("tapChangerWinding");
    QTest::addColumn<QString>("arrowObmotka");

    QTest::newRow("no Tech") << QByteArray("<SDE/>") << 0 << -1 << QString();
    QTest::newRow("Tech without windings")
        << QByteArray("<SDE><Tech/></SDE>") << 0 << -1 << QString();
    QTest::newRow("three, no tap changer")
        << QByteArray("<SDE><Tech>" + windingsXml(3, 0) + "</Tech></SDE>") << 3 << -1 << QString();
    QTest::newRow("tap changer on the second")
        << QByteArray("<SDE><Tech>" + windingsXml(2, 2) + "</Tech></SDE>") << 2 << 2
        << QStringLiteral("2");
    QTest::newRow("tap changer on the first")
        << QByteArray("<SDE><Tech>" + windingsXml(3, 1) + "</Tech></SDE>") << 3 << 1
        << QStringLiteral("1");
    QTest::newRow("five stored of seven")
        << QByteArray("<SDE><Tech>" + windingsXml(7, 0) + "</Tech></SDE>") << 5 << -1 << QString();
    // Windings past the fifth are not stored, but their tap changer is still noticed. The number
    // recorded is the count reached so far, so a tap changer in the seventh winding is reported on
    // the fifth.
    QTest::newRow("tap changer beyond the fifth")
        << QByteArray("<SDE><Tech>" + windingsXml(7, 7) + "</Tech></SDE>") << 5 << 5
        << QStringLiteral("5");
    // A TapChanger directly under Tech belongs to no winding and is ignored, as is an element with
    // another tag name.
    QTest::newRow("other children are not windings")
        << QByteArray("<SDE><Tech><Winding/>" + windingsXml(1, 0) + "<TapChanger/></Tech></SDE>")
        << 1 << -1 << QString();
}

void tst_CConvertTransformer::windings()
{
    QFETCH(QByteArray, xml);
    QFETCH(int, windingCount);
    QFETCH(int, tapChangerWinding);
    QFETCH(QString, arrowObmotka);

    Fixture fixture(47);
    CConvertTransformer &t = *fixture.transformer;
    t.fillTransformer(fixture.element(xml));
    QCOMPARE(t.windingCount, windingCount);
    QCOMPARE(t.windingCountText, QString::number(windingCount));
    QCOMPARE(t.tapChangerWinding, tapChangerWinding);

    CXmlDocument output;
    CXmlElement object = output.createElement(QStringLiteral("Object"));
    t.serializeWinding(output, object);
    // Counting the written elements confirms that exactly the stored windings are output, and the
    // W1, W2 names confirm that their order is kept.
    const QVector<CXmlElement> written
        = ModusTest::elementsByTagName(object, QStringLiteral("TransformerWinding"));
    QCOMPARE(written.size(), windingCount);
    for (int i = 0; i < written.size(); ++i)
        QCOMPARE(written.at(i).toElement().attribute(QStringLiteral("aliasName")),
            QStringLiteral("W%1").arg(i + 1));

    CXmlElement view = output.createElement(QStringLiteral("Property_View"));
    t.serializePropertyView(view);
    // With no tap changer the attribute must be missing altogether, not present and empty.
    QCOMPARE(view.hasAttribute(QStringLiteral("arrowObmotka")), !arrowObmotka.isEmpty());
    QCOMPARE(view.attribute(QStringLiteral("arrowObmotka")), arrowObmotka);
}

void tst_CConvertTransformer::windingAttributes()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Fixture fixture(47);
    // The catalogue has to be loaded before the reading, because keywords are translated as the
    // attributes are read: the voltage field already holds HV right after fillTransformer.
    QVERIFY(ModusTest::loadCatalogue(
        *fixture.converter, dir, ModusTest::defaultCatalogueWith(translations)));
    CConvertTransformer &t = *fixture.transformer;
    t.fillTransformer(fixture.element(
        "<SDE obmotkaColor=\"rot\"><Tech fArrowType=\"2\" curObm=\"1\" mode=\"@tmSN@\">"
        "<TransformerWinding aliasName=\"T1-HV\" className=\"PowerTransformerEnd\" RTID=\"77\" "
        "voltage=\"VN\" windingType=\"star\"/>"
        "<TransformerWinding voltage=\"10kV\"/>"
        "</Tech></SDE>"));

    QCOMPARE(t.obmotkaColor, QStringLiteral("red"));
    QCOMPARE(t.fArrowType, QStringLiteral("2"));
    QCOMPARE(t.curObm, QStringLiteral("1"));
    QCOMPARE(t.mode, QStringLiteral("@tmSN@"));
    QCOMPARE(t.autoMode, false);
    QCOMPARE(t.windings[0].voltage, QStringLiteral("HV"));
    QCOMPARE(t.windings[0].windingType, QStringLiteral("Y"));

    CXmlDocument output;
    CXmlElement object = output.createElement(QStringLiteral("Object"));
    t.serializeWinding(output, object);
    const CXmlElement first = object.firstChildElement(QStringLiteral("TransformerWinding"));
    // The exact count shows that nothing else is written, for instance no colorStyle for a winding
    // without a colour.
    QCOMPARE(first.attributeCount(), 5);
    QCOMPARE(first.attribute(QStringLiteral("aliasName")), QStringLiteral("T1-HV"));
    QCOMPARE(first.attribute(QStringLiteral("className")), QStringLiteral("PowerTransformerEnd"));
    QCOMPARE(first.attribute(QStringLiteral("RTID")), QStringLiteral("77"));
    QCOMPARE(first.attribute(QStringLiteral("voltage")), QStringLiteral("HV"));
    QCOMPARE(first.attribute(QStringLiteral("windingType")), QStringLiteral("Y"));
    // Empty values are not written.
    const CXmlElement second = first.nextSiblingElement(QStringLiteral("TransformerWinding"));
    QCOMPARE(second.attributeCount(), 1);
    // A word without a translation passes through unchanged.
    QCOMPARE(second.attribute(QStringLiteral("voltage")), QStringLiteral("10kV"));
    QVERIFY(second.nextSiblingElement().isNull());
}

void tst_CConvertTransformer::windingColours_data()
{
    QTest::addColumn<QByteArray>("obmotka");
    QTest::addColumn<QStringList>("colours");

    // Five windings, so that each id from 0 to 4 has an element in which its colour can show up.
    const QByteArray tech = "<Tech>" + windingsXml(5, 0) + "</Tech>";
    // Colour ids count from 0, unlike arrowObmotka, which counts from 1: id 4 is the fifth
    // winding. The value $0000FF is no catalogue word and is kept as it is.
    QTest::newRow("first and last") << QByteArray(tech
        + "<StyleTrans><Obmotka id=\"0\" color=\"blau\"/>"
          "<Obmotka id=\"4\" color=\"$0000FF\"/></StyleTrans>")
                                    << QStringList {"blue", "", "", "", "$0000FF"};
    // A missing or empty id must not be taken for 0, which is what converting empty text to a
    // number would give. The first colour staying empty proves it, and id 2 shows that reading
    // goes on after the rejected entries.
    QTest::newRow("out of range and empty ids") << QByteArray(tech
        + "<StyleTrans><Obmotka id=\"5\" color=\"blau\"/>"
          "<Obmotka id=\"-1\" color=\"blau\"/><Obmotka color=\"blau\"/>"
          "<Obmotka id=\"\" color=\"blau\"/><Obmotka id=\"2\" color=\"rot\"/>"
          "</StyleTrans>") << QStringList {"", "", "red", "", ""};
    QTest::newRow("later colour wins") << QByteArray(tech
        + "<StyleTrans><Obmotka id=\"1\" color=\"blau\"/>"
          "<Obmotka id=\"1\" color=\"rot\"/></StyleTrans>")
                                       << QStringList {"", "red", "", "", ""};
    QTest::newRow("no StyleTrans") << tech << QStringList {"", "", "", "", ""};
}

void tst_CConvertTransformer::windingColours()
{
    QFETCH(QByteArray, obmotka);
    QFETCH(QStringList, colours);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    Fixture fixture(47);
    QVERIFY(ModusTest::loadCatalogue(
        *fixture.converter, dir, ModusTest::defaultCatalogueWith(translations)));
    CConvertTransformer &t = *fixture.transformer;
    t.fillTransformer(fixture.element("<SDE>" + obmotka + "</SDE>"));

    CXmlDocument output;
    CXmlElement object = output.createElement(QStringLiteral("Object"));
    t.serializeWinding(output, object);
    const QVector<CXmlElement> written
        = ModusTest::elementsByTagName(object, QStringLiteral("TransformerWinding"));
    QCOMPARE(written.size(), 5);
    for (int i = 0; i < 5; ++i) {
        const CXmlElement winding = written.at(i).toElement();
        QCOMPARE(winding.attribute(QStringLiteral("colorStyle")), colours.at(i));
        // attribute() returns an empty string for a missing attribute too, so this check is needed
        // to tell an omitted colour from one written empty.
        QCOMPARE(winding.hasAttribute(QStringLiteral("colorStyle")), !colours.at(i).isEmpty());
    }
}

void tst_CConvertTransformer::propertyView_data()
{
    QTest::addColumn<int>("typeIndex");
    QTest::addColumn<QByteArray>("xml");
    QTest::addColumn<QStringList>("expected"); // name=value pairs, exactly these

    // Width, chassis, xMirror and size are written even when they hold defaults. The mode, colour,
    // arrow type, current winding and tap changer are left out when nothing was read for them.
    QTest::newRow("defaults of 47")
        << 47 << QByteArray("<SDE/>")
        << QStringList {"widthBorder=2", "chassis=0", "xMirror=0", "size=24"};
    QTest::newRow("defaults of 55")
        << 55 << QByteArray("<SDE/>")
        << QStringList {"widthBorder=1", "chassis=0", "xMirror=0", "size=9"};
    QTest::newRow("everything")
        << 6
        << QByteArray("<SDE width=\"4\" chassis=\"1\" xMirror=\"1\" size=\"20\" "
                      "obmotkaColor=\"@AUTO\"><Tech mode=\"@tmArrow@tmSN@\" fArrowType=\"1\" "
                      "curObm=\"2\">"
               + windingsXml(3, 3) + "</Tech></SDE>")
        << QStringList {"widthBorder=4", "chassis=1", "xMirror=1", "mode=@tmArrow@tmSN@", "size=20",
               "obmotkaColor=@AUTO", "fArrowType=1", "curObm=2", "arrowObmotka=3"};
}

void tst_CConvertTransformer::propertyView()
{
    QFETCH(int, typeIndex);
    QFETCH(QByteArray, xml);
    QFETCH(QStringList, expected);

    Fixture fixture(typeIndex);
    fixture.transformer->fillTransformer(fixture.element(xml));
    CXmlDocument output;
    CXmlElement view = output.createElement(QStringLiteral("Property_View"));
    fixture.transformer->serializePropertyView(view);

    const QStringList actual = ModusTest::attributePairs(view);
    // Attribute order carries no meaning, so the lists are compared in sorted order. Equal lists
    // also rule out extra attributes, which separate lookups would not notice.
    expected.sort();
    QCOMPARE(actual, expected);
}

// The whole reading: the object's own attributes first, so the frame is
// placed on the origin and turned with the object.
void tst_CConvertTransformer::fillAllAttributes()
{
    Fixture fixture(47);
    CConvertSDE &sde = *fixture.sde;
    fixture.transformer->fillAllAttributes(
        fixture.element("<SDE sTag=\"12\" origin=\"100 50\" angle=\"-90\" nodes=\"3 4\">"
                        "<Tech className=\"PowerTransformer\" DispName=\"T1\">"
            + windingsXml(2, 0)
            + "</Tech><ParamText fPosition=\"LEFT\" subscriptName=\"%DISP_NAME%\"/></SDE>"));

    QCOMPARE(sde.id, QStringLiteral("12"));
    QCOMPARE(sde.nodeCount, 2);
    // The angle in the XML has the opposite sign to the stored rotation, so -90 is read as 90.
    QCOMPARE(sde.rotation, 90);
    QVERIFY(sde.tech);
    QVERIFY(sde.paramText);
    QCOMPARE(fixture.transformer->windingCount, 2);
    // calcSizeCorr_2 turned by 90 degrees around (100, 50).
    COMPARE_NEAR(sde.geometry.x, 97.625);
    COMPARE_NEAR(sde.geometry.y, 44.875);
    COMPARE_NEAR(sde.geometry.width, 4.75);
    COMPARE_NEAR(sde.geometry.height, 10.25);
}

void tst_CConvertTransformer::convertedScheme()
{
    ModusTest::Conversion conversion;
    const QString failure = conversion.convertText(
        QStringLiteral("transformers"), R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument>
  <Counters lastSTag="3"/>
  <Pages>
    <Page sSize="800 600" title="T">
      <SDEObjects>
        <Type typ="47" scale="0">
          <SDE sTag="1" origin="100 50" nodes="1 2">
            <Tech className="PowerTransformer" mode="@tmSN@">
              <TransformerWinding aliasName="HV" RTID="11"/>
              <TransformerWinding aliasName="LV" RTID="12"><TapChanger/></TransformerWinding>
            </Tech>
          </SDE>
        </Type>
        <Type typ="55">
          <SDE sTag="2" origin="40 40" nodes="3 4">
            <Tech><TransformerWinding/><TransformerWinding/></Tech>
          </SDE>
        </Type>
      </SDEObjects>
    </Page>
  </Pages>
</SDEDocument>
)");
    // The conversion reports failure as text, so an empty string means success. The text itself
    // becomes the test's failure message.
    QVERIFY2(failure.isEmpty(), qPrintable(failure));

    const QHash<QString, QDomElement> objects
        = ModusTest::elementsById(conversion.document, QStringLiteral("Object"));

    const QDomElement t47 = objects.value(QStringLiteral("1"));
    QVERIFY(!t47.isNull());
    QCOMPARE(t47.attribute(QStringLiteral("lib-element")), QStringLiteral("transformer"));
    // Size 16 from the mode: k = 16 / 24, frame 82 x 38 scaled.
    QCOMPARE(t47.attribute(QStringLiteral("width")), QStringLiteral("54.667"));
    QCOMPARE(t47.attribute(QStringLiteral("height")), QStringLiteral("25.333"));
    // Output coordinates are 8 times the scheme's, and the frame is centred: x = 100 * 8 - 54.667
    // / 2 = 772.667 and y = 50 * 8 - 25.333 / 2 = 387.333.
    QCOMPARE(t47.attribute(QStringLiteral("x")), QStringLiteral("772.667"));
    QCOMPARE(t47.attribute(QStringLiteral("y")), QStringLiteral("387.333"));
    const QDomElement view47 = t47.firstChildElement(QStringLiteral("Property_View"));
    QCOMPARE(view47.attribute(QStringLiteral("size")), QStringLiteral("16"));
    QCOMPARE(view47.attribute(QStringLiteral("widthBorder")), QStringLiteral("2"));
    // The tap changer sits in the LV winding, the second one, which gives 2.
    QCOMPARE(view47.attribute(QStringLiteral("arrowObmotka")), QStringLiteral("2"));
    const QDomNodeList windings = t47.elementsByTagName(QStringLiteral("TransformerWinding"));
    QCOMPARE(windings.size(), 2);
    QCOMPARE(
        windings.at(1).toElement().attribute(QStringLiteral("aliasName")), QStringLiteral("LV"));

    const QDomElement t55 = objects.value(QStringLiteral("2"));
    QVERIFY(!t55.isNull());
    const QDomElement view55 = t55.firstChildElement(QStringLiteral("Property_View"));
    // The source object has no angle. The -90 comes from the frame computation of type 55 with two
    // windings, so it must run before the rotation is written.
    QCOMPARE(view55.attribute(QStringLiteral("rotation")), QStringLiteral("-90"));
    QCOMPARE(view55.attribute(QStringLiteral("widthBorder")), QStringLiteral("1"));
    // 33 x 20 at size 9, turned: 20 wide and 33 high in output units.
    QCOMPARE(t55.attribute(QStringLiteral("width")), QStringLiteral("20.000"));
    QCOMPARE(t55.attribute(QStringLiteral("height")), QStringLiteral("33.000"));
    // The origin 40 becomes 320 in output units, so x = 320 - 20 / 2 = 310 and y = 320 - 33 / 2 =
    // 303.5.
    QCOMPARE(t55.attribute(QStringLiteral("x")), QStringLiteral("310.000"));
    QCOMPARE(t55.attribute(QStringLiteral("y")), QStringLiteral("303.500"));
}

// Supplies a main function with a QCoreApplication, so no display is needed. The moc include below
// it is required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(tst_CConvertTransformer)
#include "tst_CConvertTransformer.moc"

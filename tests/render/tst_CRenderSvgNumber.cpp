// The numbers of the SVG pictures: the inline writers give, for every value,
// exactly the text of the plain formatting below (QByteArray::number on the
// rounded hundredths, the general notation for matrix entries that need
// it), over a table of edge cases and 200,000 generated values.
#include "CRenderScene.h"
#include "CRenderSvgNumber.h"

#include <QRandomGenerator>
#include <QtTest>

#include <cmath>
#include <limits>

namespace {

// Two decimals at most, no trailing zeros, a sign only when the rounded
// value is below zero.
QByteArray plainCoordinate(double value)
{
    // Clamping comes first, so the product stays within 100,000,000 and a value that isn't finite
    // never reaches the rounding. qRound64 takes halves upwards: 12.5 becomes 13 but -12.5 becomes
    // -12, as the two halfway rows expect.
    const qint64 hundredths = qRound64(CRenderScene::clampCoordinate(value) * 100);
    const qint64 magnitude = qAbs(hundredths);
    // The sign is taken from the rounded number, not from value: -0.004 gives -0.4, which rounds
    // to 0 and is written without a minus.
    QByteArray text = hundredths < 0 ? "-" : "";
    text += QByteArray::number(magnitude / 100);
    // 725 hundredths give 7, then '2' and '5'; 15150 give 151 and '5', the last zero being left
    // out; 705 keep the inner zero as 7.05.
    if (magnitude % 100 != 0) {
        text += '.';
        text += char('0' + magnitude % 100 / 10);
        if (magnitude % 10 != 0)
            text += char('0' + magnitude % 10);
    }
    return text;
}

// Takes the short form when two decimals hold the value exactly, and eight significant digits
// otherwise, so that a matrix entry isn't coarsened to hundredths.
QByteArray plainMatrixValue(double value)
{
    const double v = CRenderScene::clampCoordinate(value);
    const qint64 hundredths = qRound64(v * 100);
    // 0.1 + 0.2 isn't the double nearest to 0.3, so it fails the equality and gets its "0.3" from
    // the general notation. A value at the limit goes there too. Minus zero equals zero, so it
    // takes signbit to tell it apart.
    if (qAbs(v) < CRenderScene::coordinateLimit && double(hundredths) / 100 == v
        && !(v == 0 && std::signbit(v)))
        return plainCoordinate(v);
    return QByteArray::number(v, 'g', 8);
}

// Runs one writer and turns a breach of its contract into a text that no expected number equals,
// so the caller's comparison fails and shows the length.
template<typename Write> QByteArray written(Write write, double value)
{
    char buffer[CRenderSvgNumber::MaxLength + 8];
    // '#' occurs in no number, so a changed byte right after the text shows that the writer went
    // past the end it returned.
    std::memset(buffer, '#', sizeof(buffer));
    const char *end = write(buffer, value);
    const auto length = int(end - buffer);
    // The range is tested before buffer[length] is read, which keeps the index inside the array
    // whatever the writer returned.
    if (length <= 0 || length > CRenderSvgNumber::MaxLength || buffer[length] != '#')
        return QByteArray("bad length ") + QByteArray::number(length);
    return QByteArray(buffer, length);
}

QByteArray coordinate(double value)
{
    return written(CRenderSvgNumber::writeCoordinate, value);
}

QByteArray matrixValue(double value)
{
    return written(CRenderSvgNumber::writeMatrixValue, value);
}

// Seventeen significant digits identify a double exactly, so a failing value can be reproduced
// from the message.
QByteArray described(double value)
{
    return QByteArray::number(value, 'g', 17);
}

// Values of every kind a scene may hold: whole numbers, hundredths, the
// halves between two hundredths, thirds, turned frames' cosines, and any
// bit pattern (tiny, huge, not finite).
double generated(QRandomGenerator &random, int kind)
{
    // The sign is drawn before the kind is looked at, and kinds 4 and 6 leave it unused. Adding or
    // moving a draw changes all values that follow from the same seed.
    const double sign = random.bounded(2) ? -1.0 : 1.0;
    switch (kind % 7) {
    case 0:
        // Reaches 2,000,000, twice the limit, so about half of these values are clamped. A zero
        // with a negative sign gives minus zero.
        return sign * random.bounded(2000001);
    case 1:
        return sign * random.bounded(200000001) / 100.0;
    case 2:
        return sign * (random.bounded(2000000) + 0.5) / 100.0;
    case 3:
        return sign * random.bounded(3000000) / 3.0;
    case 4:
        return std::cos(random.bounded(36000) / 100.0);
    case 5:
        // The powers run from 10^-8 to 10^5, which covers values that vanish in two decimals and
        // values with many digits before the point.
        return sign * random.bounded(1.0) * std::pow(10.0, random.bounded(14) - 8);
    default: {
        const quint64 bits = random.generate64();
        double value = 0;
        std::memcpy(&value, &bits, sizeof(value));
        return value;
    }
    }
}

} // namespace

// Qt Test pairs a slot with the one of the same name ending in _data and runs it once for each row
// that one adds.
class tst_CRenderSvgNumber : public QObject
{
    Q_OBJECT

private slots:
    void edgeCases_data()
    {
        const double infinity = std::numeric_limits<double>::infinity();
        QTest::addColumn<double>("value");
        QTest::addColumn<QByteArray>("asCoordinate");
        QTest::addColumn<QByteArray>("asMatrixValue");
        QTest::newRow("zero") << 0.0 << QByteArray("0") << QByteArray("0");
        QTest::newRow("negative zero") << -0.0 << QByteArray("0") << QByteArray("0");
        QTest::newRow("whole") << 672.0 << QByteArray("672") << QByteArray("672");
        QTest::newRow("negative whole") << -8.0 << QByteArray("-8") << QByteArray("-8");
        QTest::newRow("half") << 151.5 << QByteArray("151.5") << QByteArray("151.5");
        QTest::newRow("hundredths") << -7.25 << QByteArray("-7.25") << QByteArray("-7.25");
        QTest::newRow("rounded") << 3.14159 << QByteArray("3.14") << QByteArray("3.14159");
        QTest::newRow("rounded up to a whole")
            << 99.996 << QByteArray("100") << QByteArray("99.996");
        QTest::newRow("tiny") << 1e-300 << QByteArray("0") << QByteArray("1e-300");
        QTest::newRow("tiny negative") << -0.004 << QByteArray("0") << QByteArray("-0.004");
        QTest::newRow("smallest denormal") << std::numeric_limits<double>::denorm_min()
                                           << QByteArray("0") << QByteArray("4.9406565e-324");
        QTest::newRow("below the limit")
            << -999999.99 << QByteArray("-999999.99") << QByteArray("-999999.99");
        QTest::newRow("the limit") << 1e6 << QByteArray("1000000") << QByteArray("1000000");
        QTest::newRow("beyond the limit")
            << -1234567.0 << QByteArray("-1000000") << QByteArray("-1000000");
        QTest::newRow("huge") << 1e300 << QByteArray("1000000") << QByteArray("1000000");
        QTest::newRow("largest int")
            << 2147483647.0 << QByteArray("1000000") << QByteArray("1000000");
        QTest::newRow("infinity") << infinity << QByteArray("0") << QByteArray("0");
        QTest::newRow("minus infinity") << -infinity << QByteArray("0") << QByteArray("0");
        QTest::newRow("not a number")
            << std::numeric_limits<double>::quiet_NaN() << QByteArray("0") << QByteArray("0");
        QTest::newRow("cosine of 45 degrees")
            << std::cos(M_PI / 4) << QByteArray("0.71") << QByteArray("0.70710678");
        QTest::newRow("sum not exact") << 0.1 + 0.2 << QByteArray("0.3") << QByteArray("0.3");
        QTest::newRow("halfway hundredth") << 0.125 << QByteArray("0.13") << QByteArray("0.125");
        QTest::newRow("negative halfway hundredth")
            << -0.125 << QByteArray("-0.12") << QByteArray("-0.125");
    }

    // The plain formatting is held to the same table as the writers, since the generated values
    // are judged by it alone.
    void edgeCases()
    {
        QFETCH(double, value);
        QFETCH(QByteArray, asCoordinate);
        QFETCH(QByteArray, asMatrixValue);
        QCOMPARE(coordinate(value), asCoordinate);
        QCOMPARE(plainCoordinate(value), asCoordinate);
        QCOMPARE(matrixValue(value), asMatrixValue);
        QCOMPARE(plainMatrixValue(value), asMatrixValue);
    }

    void generatedValuesAreWrittenAsThePlainFormatting()
    {
        // The fixed seed makes each run test the same values, so a failure comes back.
        QRandomGenerator random(20240517);
        for (int i = 0; i < 200000; ++i) {
            const double value = generated(random, i);
            const QByteArray asCoordinate = coordinate(value);
            if (asCoordinate != plainCoordinate(value))
                QFAIL(described(value) + " as a coordinate: " + asCoordinate);
            const QByteArray asMatrixValue = matrixValue(value);
            if (asMatrixValue != plainMatrixValue(value))
                QFAIL(described(value) + " as a matrix entry: " + asMatrixValue);
        }
    }

    void wholeNumbers_data()
    {
        QTest::addColumn<int>("value");
        for (const int value :
            {0, 7, -7, 10, 99, 100, -1000, 65535, 999999, 1000000, -1000000, 123456789, 999999999,
                1000000000, std::numeric_limits<int>::max(), std::numeric_limits<int>::min()})
            QTest::newRow(QByteArray::number(value).constData()) << value;
    }

    void wholeNumbers()
    {
        QFETCH(int, value);
        // The longest text is that of the smallest int, "-2147483648", with 11 characters.
        char buffer[16];
        const char *end = CRenderSvgNumber::writeWhole(buffer, value);
        QCOMPARE(QByteArray(buffer, int(end - buffer)), QByteArray::number(value));
    }
};

QTEST_GUILESS_MAIN(tst_CRenderSvgNumber)
#include "tst_CRenderSvgNumber.moc"

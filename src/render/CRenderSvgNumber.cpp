/*
 * Writes numbers as short decimal text straight into the caller's buffer. Each writer returns the
 * position after its last character and adds no terminating zero, so calls can be chained and the
 * caller must provide the room.
 */
#include "CRenderSvgNumber.h"

#include "CRenderScene.h"

#include <QByteArray>

#include <cmath>

static_assert(CRenderSvgNumber::limit == CRenderScene::coordinateLimit,
    "numbers are clamped as the scene clamps coordinates");

const char CRenderSvgNumber::twoDigits[201]
    = "00010203040506070809101112131415161718192021222324252627282930313233343536"
      "37383940414243444546474849505152535455565758596061626364656667686970717273"
      "7475767778798081828384858687888990919293949596979899";

namespace {

// CRenderScene::clampCoordinate without the library call of qIsFinite.
double clamped(double value)
{
    constexpr double limit = CRenderSvgNumber::limit;
    // NaN fails both comparisons and, like the infinities, becomes 0 below.
    if (value >= -limit && value <= limit)
        return value;
    if (!std::isfinite(value))
        return 0;
    return value < 0 ? -limit : limit;
}

} // namespace

// Rounds to hundredths and drops trailing zeros: -12.5 becomes -1250, written "-12.5"; 3.05 keeps
// its inner zero; -0.004 rounds to 0 and loses its sign.
char *CRenderSvgNumber::writeDecimals(char *to, double value)
{
    // Clamped to a million, the hundredths fit 32 bits.
    const qint64 signedHundredths = qRound64(clamped(value) * 100);
    if (signedHundredths < 0)
        *to++ = '-';
    const auto hundredths = quint32(signedHundredths < 0 ? -signedHundredths : signedHundredths);
    to = writeDigits(to, hundredths / 100);
    const quint32 fraction = hundredths % 100;
    if (fraction != 0) {
        to[0] = '.';
        to[1] = char('0' + fraction / 10);
        to += 2;
        if (fraction % 10 != 0)
            *to++ = char('0' + fraction % 10);
    }
    return to;
}

char *CRenderSvgNumber::writeMatrixDecimals(char *to, double value)
{
    const double v = clamped(value);
    const qint64 hundredths = qRound64(v * 100);
    // The short form is used only when hundredths reproduce the value exactly; 0.70710678 would
    // shrink to 0.71, so it takes eight significant digits instead, and negative zero keeps its
    // sign that way.
    if (qAbs(v) < limit && double(hundredths) / 100 == v && !(v == 0 && std::signbit(v)))
        return writeDecimals(to, v);
    const QByteArray general = QByteArray::number(v, 'g', 8);
    std::memcpy(to, general.constData(), size_t(general.size()));
    return to + general.size();
}

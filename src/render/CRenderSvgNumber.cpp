#include "CRenderSvgNumber.h"

#include "CRenderScene.h"

#include <QByteArray>
#include <QtGlobal>

#include <cmath>
#include <cstring>

namespace {

const char twoDigits[]
    = "00010203040506070809101112131415161718192021222324252627282930313233343536"
      "37383940414243444546474849505152535455565758596061626364656667686970717273"
      "7475767778798081828384858687888990919293949596979899";

// CRenderScene::clampCoordinate without the library call of qIsFinite.
double clamped(double value)
{
    constexpr double limit = CRenderScene::coordinateLimit;
    if (value >= -limit && value <= limit)
        return value;
    if (!std::isfinite(value))
        return 0;
    return value < 0 ? -limit : limit;
}

int digitCount(quint32 value)
{
    if (value < 1000)
        return value < 10 ? 1 : value < 100 ? 2 : 3;
    if (value < 100000)
        return value < 10000 ? 4 : 5;
    return value < 1000000 ? 6 : value < 10000000 ? 7 : value < 100000000 ? 8 : 9;
}

// The decimal digits of `value` (below 10^9), two at a time from the last.
char *writeDigits(char *to, quint32 value)
{
    if (value < 10) {
        *to = char('0' + value);
        return to + 1;
    }
    char *const end = to + digitCount(value);
    char *at = end;
    while (value >= 100) {
        at -= 2;
        std::memcpy(at, twoDigits + size_t(value % 100) * 2, 2);
        value /= 100;
    }
    if (value >= 10)
        std::memcpy(at - 2, twoDigits + size_t(value) * 2, 2);
    else
        at[-1] = char('0' + value);
    return end;
}

} // namespace

char *CRenderSvgNumber::writeCoordinate(char *to, double value)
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

char *CRenderSvgNumber::writeWhole(char *to, int value)
{
    if (value < 0)
        *to++ = '-';
    return writeDigits(to, quint32(value < 0 ? -qint64(value) : value));
}

char *CRenderSvgNumber::writeMatrixValue(char *to, double value)
{
    // Most entries are whole: 1, 0 and the offsets of unturned frames.
    if (value > -CRenderScene::coordinateLimit && value < CRenderScene::coordinateLimit) {
        const int whole = int(value);
        if (double(whole) == value && !(whole == 0 && std::signbit(value)))
            return writeWhole(to, whole);
    }
    const double v = clamped(value);
    const qint64 hundredths = qRound64(v * 100);
    if (qAbs(v) < CRenderScene::coordinateLimit && double(hundredths) / 100 == v
        && !(v == 0 && std::signbit(v)))
        return writeCoordinate(to, v);
    const QByteArray general = QByteArray::number(v, 'g', 8);
    std::memcpy(to, general.constData(), size_t(general.size()));
    return to + general.size();
}

#ifndef CRENDERSVGNUMBER_H
#define CRENDERSVGNUMBER_H

#include <QtGlobal>

#include <cstring>

// The numbers of an SVG picture, written straight into a buffer that has
// room for `MaxLength` more bytes. Each returns the end of what it wrote.
// Whole numbers, the most common, are written inline.
class CRenderSvgNumber
{
public:
    enum : int { MaxLength = 24 };
    // CRenderScene::coordinateLimit.
    static constexpr double limit = 1e6;

    // A coordinate kept usable (CRenderScene::clampCoordinate), with two
    // decimals at most and no trailing zeros: "-7.25", "2.1", "120"; what
    // rounds to zero is "0", without a sign.
    static char *writeCoordinate(char *to, double value)
    {
        // Negative zero is "0" either way.
        if (value > -limit && value < limit) {
            const int whole = int(value);
            if (double(whole) == value)
                return writeWhole(to, whole);
        }
        return writeDecimals(to, value);
    }
    // An entry of a transform matrix: as writeCoordinate when the value has
    // two decimals at most and lies inside the coordinate limit, otherwise
    // eight significant digits (QByteArray::number(value, 'g', 8)), so that
    // rotations keep a frame's corners.
    static char *writeMatrixValue(char *to, double value)
    {
        if (value > -limit && value < limit) {
            const int whole = int(value);
            if (double(whole) == value)
                return writeWhole(to, whole);
        }
        return writeMatrixDecimals(to, value);
    }
    // A whole number, as writeCoordinate writes one.
    static char *writeWhole(char *to, int value)
    {
        if (value < 0)
            *to++ = '-';
        return writeDigits(to, quint32(value < 0 ? -qint64(value) : value));
    }
    // The decimal digits of `value`, two at a time from the last.
    static char *writeDigits(char *to, quint32 value)
    {
        if (value < 100) {
            if (value < 10) {
                *to = char('0' + value);
                return to + 1;
            }
            std::memcpy(to, twoDigits + size_t(value) * 2, 2);
            return to + 2;
        }
        if (value < 10000)
            return writeThreeOrFourDigits(to, value);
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

private:
    static char *writeThreeOrFourDigits(char *to, quint32 value)
    {
        const quint32 high = value / 100;
        if (high < 10) {
            *to++ = char('0' + high);
        } else {
            std::memcpy(to, twoDigits + size_t(high) * 2, 2);
            to += 2;
        }
        std::memcpy(to, twoDigits + size_t(value % 100) * 2, 2);
        return to + 2;
    }
    static char *writeDecimals(char *to, double value);
    static char *writeMatrixDecimals(char *to, double value);
    static int digitCount(quint32 value)
    {
        if (value < 1000)
            return value < 10 ? 1 : value < 100 ? 2 : 3;
        if (value < 100000)
            return value < 10000 ? 4 : 5;
        if (value < 100000000)
            return value < 1000000 ? 6 : value < 10000000 ? 7 : 8;
        return value < 1000000000 ? 9 : 10;
    }

    static const char twoDigits[201];
};

#endif // CRENDERSVGNUMBER_H

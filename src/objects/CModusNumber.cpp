#include "CModusNumber.h"

#include <QString>

namespace {

// A plain decimal: its digits as one integer, how many of them follow the
// point, and its sign.
struct PlainDecimal
{
    quint64 digits = 0;
    int fractionDigits = 0;
    bool negative = false;
};

bool isDigit(QChar c)
{
    return c.unicode() >= '0' && c.unicode() <= '9';
}

// Reads the digits from *at on into *value; returns how many there were.
int readDigits(const QChar *&at, const QChar *end, quint64 *value)
{
    const QChar *start = at;
    for (; at != end && isDigit(*at); ++at)
        *value = *value * 10 + (at->unicode() - '0');
    return int(at - start);
}

// True when text is a plain decimal of at most maxDigits digits (a point
// only with allowPoint). Minus zero is left to Qt, whose sign rules decide.
bool readPlainDecimal(QStringView text, int maxDigits, bool allowPoint, PlainDecimal *number)
{
    const QChar *at = text.begin();
    const QChar *end = text.end();
    number->negative = at != end && *at == QLatin1Char('-');
    if (number->negative)
        ++at;
    const QChar *integerStart = at;
    const int integerDigits = readDigits(at, end, &number->digits);
    if (integerDigits == 0 || (integerDigits > 1 && *integerStart == QLatin1Char('0')))
        return false;
    if (allowPoint && at != end && *at == QLatin1Char('.')) {
        ++at;
        number->fractionDigits = readDigits(at, end, &number->digits);
        if (number->fractionDigits == 0)
            return false;
    }
    return at == end && integerDigits + number->fractionDigits <= maxDigits
        && !(number->negative && number->digits == 0);
}

// Nine digits always fit an int; fifteen fit the 53 bits of a double
// exactly, as every power of ten up to 10^15 does, so one division gives
// the correctly rounded double Qt's parser gives, and Qt's float is that
// double rounded once more.
constexpr int intDigits = 9;
constexpr int floatDigits = 15;

} // namespace

int CModusNumber::toInt(QStringView text, bool *ok)
{
    PlainDecimal number;
    if (!readPlainDecimal(text, intDigits, false, &number))
        return text.toInt(ok, 10);
    if (ok)
        *ok = true;
    const int value = int(number.digits);
    return number.negative ? -value : value;
}

float CModusNumber::toFloat(QStringView text, bool *ok)
{
    static const double powersOfTen[floatDigits + 1]
        = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
    PlainDecimal number;
    if (!readPlainDecimal(text, floatDigits, true, &number))
        return text.toFloat(ok);
    if (ok)
        *ok = true;
    const double value = double(number.digits) / powersOfTen[number.fractionDigits];
    return float(number.negative ? -value : value);
}

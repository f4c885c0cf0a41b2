#include "CConvertUtils.h"

#include "CConvertContext.h"

#include <QCoreApplication>
#include <QSaveFile>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

bool isDigitsAndMinus(const QString &value)
{
    for (const QChar c : value) {
        if (c != QLatin1Char('-') && (c < QLatin1Char('0') || c > QLatin1Char('9')))
            return false;
    }
    return true;
}

QString packedColourToText(const QString &value)
{
    bool ok = false;
    const int n = value.toInt(&ok, 10);
    if (!ok)
        return QStringLiteral("rgb(0,0,0)");
    if (n < 0)
        return QStringLiteral("transparent");
    return QStringLiteral("rgb(%1,%2,%3)").arg(n & 255).arg((n >> 8) & 255).arg((n >> 16) & 255);
}

bool isAscii(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

char upperAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char(c - (u'a' - u'A')) : char(c);
}

// Whether ASCII `text` holds the upper-case ASCII `word` in any case: for
// such text the answer of Qt's case-insensitive search, without folding
// every character through the Unicode tables.
bool containsUpperAscii(QStringView text, QLatin1String word)
{
    const qsizetype length = word.size();
    for (qsizetype at = 0; at + length <= text.size(); ++at) {
        qsizetype matched = 0;
        while (matched < length && upperAscii(text[at + matched].unicode()) == word.data()[matched])
            ++matched;
        if (matched == length)
            return true;
    }
    return false;
}

} // namespace

namespace {

// Why an operation on the file failed: the system's reason for the error
// the operation left in errno. Qt's own text is taken only when errno holds
// none: a write the file system cut short (a full disk, a file-size limit)
// leaves the device without an error, whose text is then "Unknown error".
QString failureReason(const QFileDevice &file, int error)
{
    if (error != 0)
        return QString::fromLocal8Bit(std::strerror(error));
    return file.errorString();
}

} // namespace

CConvertUtils::SaveResult CConvertUtils::saveFileAtomically(
    const QString &path, const QByteArray &bytes, QString *reason)
{
    return saveFileAtomically(path, writerOf(bytes), reason);
}

CConvertUtils::FileWriter CConvertUtils::writerOf(const QByteArray &bytes)
{
    return [&bytes](QIODevice *file) { return file->write(bytes) == bytes.size(); };
}

CConvertUtils::SaveResult CConvertUtils::saveFileAtomically(
    const QString &path, const FileWriter &write, QString *reason)
{
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        if (reason)
            *reason = failureReason(file, errno);
        return SaveResult::NotOpened;
    }
    // The explicit flush matters: commit() flushes the write buffer too, but
    // reports success when that last write fails (a full disk), and then
    // renames a truncated file over the earlier one.
    errno = 0;
    bool written = write(&file);
    if (written) {
        errno = 0;
        written = file.flush() && file.commit();
    }
    if (!written) {
        const int error = errno;
        if (reason)
            *reason = failureReason(file, error);
        file.cancelWriting();
        return SaveResult::NotWritten;
    }
    return SaveResult::Saved;
}

CConvertUtils::CConvertUtils(CConvertContext *context) : context(context) { }

CConvertUtils::~CConvertUtils() = default;

void CConvertUtils::clear()
{
    rememberedColours.clear();
    colourTexts.clear();
}

QString CConvertUtils::getColorFromAttr(const CXmlElement &element, const QString &attributeName)
{
    const QStringView text = element.attributeView(attributeName);
    return text.isEmpty() ? text.toString() : colourFromText(text);
}

QString CConvertUtils::colourFromText(QStringView text)
{
    const auto found = rememberedColours.constFind(text);
    if (found != rememberedColours.constEnd())
        return found.value();
    const QString key = text.toString();
    QString colour = convertColourText(key);
    if (rememberedColours.size() < maxRememberedColours) {
        colourTexts.append(key);
        rememberedColours.insert(QStringView(colourTexts.constLast()), colour);
    }
    return colour;
}

QString CConvertUtils::convertColourText(const QString &text)
{
    QString value = text;
    if (isDigitsAndMinus(value))
        value = packedColourToText(value);
    if (context)
        value = context->getTranslate(value);
    if (value.contains(QLatin1Char('$')))
        value = convertDollarColor(value);
    return value;
}

QString CConvertUtils::convertDollarColor(const QString &text)
{
    QString result = text;
    result.replace(QLatin1Char('$'), QLatin1Char('#'));
    // Modus writes "$BBGGRR"; the output wants "#RRGGBB". A text too short to
    // hold both pairs is left as it is after the "$" replacement.
    if (result.size() < 7)
        return result;
    const QChar c1 = result.at(1);
    const QChar c2 = result.at(2);
    result[1] = result.at(5);
    result[2] = result.at(6);
    result[5] = c1;
    result[6] = c2;
    return result;
}

float CConvertUtils::getSizeFromScale(float size, int scale)
{
    const double s = size;
    switch (scale) {
    case 0:
        return size;
    case 1:
        return float(s * 1.4142135624);
    case 2:
        return size + size;
    case 3:
        return float(s * 2.8284271248);
    case 4:
        return size * 4;
    case 5:
        return float(s * 6.5);
    case 6:
        return size * 8;
    case 7:
        return size * 12;
    case 8:
        return size * 16;
    case -1:
        return float(s / 1.4142135624);
    case -2:
        return float(s * 0.5);
    case -3:
        return float(s / 2.5495097568);
    case -4:
        return float(s / 3);
    case -5:
        return float(s / 3.5355339059);
    case -6:
        return float(s * 0.25);
    default:
        return size;
    }
}

int CConvertUtils::getRotation(const QString &orientation, int angle)
{
    if (orientation.isEmpty())
        return angle;
    // Summed in 64 bits: an angle near the int limits must not overflow.
    qint64 sum = angle;
    if (orientation == QLatin1String("VERTDOWN"))
        sum += 90;
    else if (orientation == QLatin1String("REVERSED"))
        sum += 180;
    else if (orientation == QLatin1String("VERTUP"))
        sum += 270;
    if (sum > 359)
        sum -= 360;
    return clampToInt(sum);
}

void CConvertUtils::setFontStyleAttributes(CXmlElement element, const QString &style)
{
    if (style.isEmpty())
        return;
    const bool ascii = isAscii(style);
    const auto holds = [&style, ascii](QLatin1String word) {
        return ascii ? containsUpperAscii(style, word) : style.contains(word, Qt::CaseInsensitive);
    };
    if (holds(QLatin1String("BOLD")))
        element.setAttribute(QStringLiteral("font-weight"), QStringLiteral("bold"));
    if (holds(QLatin1String("ITALIC")))
        element.setAttribute(QStringLiteral("font-style"), QStringLiteral("italic"));
    if (holds(QLatin1String("UNDERLINE")))
        element.setAttribute(QStringLiteral("font-underline"), QStringLiteral("1"));
}

CXmlElement CConvertUtils::styleRoot(const CXmlDocument &doc, int mode)
{
    const CXmlElement root = doc.documentElement();
    return mode == 2 ? root : root.firstChildElement(QStringLiteral("Styles"));
}

QString CConvertUtils::orDefault(const QString &value, const QString &fallback)
{
    return value.isEmpty() ? fallback : value;
}

QString CConvertUtils::attributeOr(
    const CXmlElement &element, const QString &attribute, const QString &fallback)
{
    return orDefault(element.attribute(attribute), fallback);
}

// A float times 10^3 is exact in a double (24 + 10 bits of 53), so rounding
// that product to an integer, half away from zero, gives the digits
// QString::asprintf gives from the exact value. Values whose digits do not
// fit in 15 places, and infinities and NaN, go through asprintf itself.
void CConvertUtils::appendFixed(QString &text, float value, int decimals)
{
    static const double scales[] = {1, 10, 100, 1000};
    const int places = qBound(0, decimals, 3);
    const double scaled = std::round(double(value) * scales[places]);
    if (!std::isfinite(scaled) || std::fabs(scaled) >= 1e15) {
        text += QString::asprintf("%.*f", places, double(value));
        return;
    }
    char digits[24];
    int end = int(sizeof(digits));
    auto units = quint64(std::fabs(scaled));
    for (int i = 0; i < places; ++i, units /= 10)
        digits[--end] = char('0' + units % 10);
    if (places > 0)
        digits[--end] = '.';
    do {
        digits[--end] = char('0' + units % 10);
        units /= 10;
    } while (units > 0);
    // asprintf keeps the sign of a negative value that rounds to zero, but
    // writes -0 as 0.
    if (value < 0)
        digits[--end] = '-';
    text += QLatin1String(digits + end, int(sizeof(digits)) - end);
}

QString CConvertUtils::fixed(float value, int decimals)
{
    QString text;
    appendFixed(text, value, decimals);
    return text;
}

QString CConvertUtils::decimal(int value)
{
    constexpr int sharedCount = 1024;
    static const QVector<QString> shared = [] {
        QVector<QString> texts(sharedCount);
        for (int i = 0; i < sharedCount; ++i)
            texts[i] = QString::number(i);
        return texts;
    }();
    return value >= 0 && value < sharedCount ? shared.at(value) : QString::number(value);
}

int CConvertUtils::clampToInt(qint64 value)
{
    if (value > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (value < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return int(value);
}

bool CConvertUtils::isQuarterTurn(int rotation)
{
    return rotation == 90 || rotation == -90 || rotation == 270 || rotation == -270;
}

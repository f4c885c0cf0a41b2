#include "CXmlLimits.h"

#include <QCoreApplication>
#include <QFileInfo>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CXmlLimits", text);
}

const char *const sizeUnits[] = {"KiB", "MiB", "GiB", "TiB"};
const int sizeUnitCount = int(sizeof sizeUnits / sizeof *sizeUnits);

// The largest unit (as an index into sizeUnits, and its size in bytes) not
// larger than `bytes`; -1 and 1 below 1 KiB.
int unitFor(qint64 bytes, qint64 *scale)
{
    int unit = -1;
    *scale = 1;
    while (unit + 1 < sizeUnitCount && bytes / 1024 >= *scale) {
        *scale *= 1024;
        ++unit;
    }
    return unit;
}

// `bytes`, a whole number of `unit`s, in that unit.
QString wholeText(qint64 bytes, qint64 scale, int unit)
{
    if (unit < 0)
        return tr("%1 bytes").arg(bytes);
    return QStringLiteral("%1 %2").arg(bytes / scale).arg(QLatin1String(sizeUnits[unit]));
}

} // namespace

QString CXmlLimits::sizeText(qint64 bytes, qint64 *shownBytes)
{
    qint64 scale = 1;
    const int unit = unitFor(bytes, &scale);
    if (unit < 0 || bytes % scale == 0) {
        if (shownBytes)
            *shownBytes = bytes;
        return wholeText(bytes, scale, unit);
    }
    // Tenths rounded down, so that a size never reads larger than it is.
    const qint64 tenths = bytes / scale * 10 + bytes % scale * 10 / scale;
    if (shownBytes)
        *shownBytes = tenths / 10 * scale + tenths % 10 * scale / 10;
    return QStringLiteral("%1.%2 %3")
        .arg(tenths / 10)
        .arg(tenths % 10)
        .arg(QLatin1String(sizeUnits[unit]));
}

QString CXmlLimits::limitText(qint64 bytes)
{
    // The largest unit that holds the limit whole: "1536 KiB" for 1536K,
    // "100000 bytes" for 100000, as the limit is given.
    qint64 scale = 1;
    int unit = unitFor(bytes, &scale);
    while (unit >= 0 && bytes % scale != 0) {
        scale /= 1024;
        --unit;
    }
    return wholeText(bytes, scale, unit);
}

QString CXmlLimits::sizeLimitReason(qint64 size, qint64 limit)
{
    qint64 shown = 0;
    QString sizeShown = sizeText(size, &shown);
    QString limitShown = limitText(limit);
    // Rounded down to a tenth, a size just above the limit would read as
    // the limit or below it: both are then given to the byte.
    if (shown <= limit) {
        sizeShown = wholeText(size, 1, -1);
        if (limitShown != wholeText(limit, 1, -1))
            limitShown = tr("%1 (%2 bytes)").arg(limitShown).arg(limit);
    }
    return tr("is %1, more than the input-size limit of %2").arg(sizeShown, limitShown);
}

bool CXmlLimits::fileSizeAllowed(const QString &path, qint64 limit, QString *errorText)
{
    const QFileInfo info(path);
    if (limit <= 0 || !info.isFile() || info.size() <= limit)
        return true;
    if (errorText)
        *errorText = tr("File %1 %2").arg(path, sizeLimitReason(info.size(), limit));
    return false;
}

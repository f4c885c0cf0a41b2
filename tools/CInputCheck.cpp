#include "CInputCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

#include <limits>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("modus2sivra", text);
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

QString CInputCheck::sizeText(qint64 bytes, qint64 *shownBytes)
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

QString CInputCheck::limitText(qint64 bytes)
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

QString CInputCheck::sizeLimitReason(qint64 size, qint64 limit)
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
    return tr("is %1, more than the input-size limit of %2 (see --max-input-size)")
        .arg(sizeShown, limitShown);
}

bool CInputCheck::parseSize(const QString &text, qint64 *bytes)
{
    QString number = text.trimmed().toUpper();
    if (number.endsWith(QLatin1Char('B')))
        number.chop(1);
    qint64 unit = 1;
    if (number.endsWith(QLatin1Char('K')))
        unit = qint64(1) << 10;
    else if (number.endsWith(QLatin1Char('M')))
        unit = qint64(1) << 20;
    else if (number.endsWith(QLatin1Char('G')))
        unit = qint64(1) << 30;
    if (unit != 1)
        number.chop(1);
    bool ok = false;
    const qint64 value = number.toLongLong(&ok);
    if (!ok || value <= 0 || value > std::numeric_limits<qint64>::max() / unit)
        return false;
    *bytes = value * unit;
    return true;
}

bool CInputCheck::check(const QString &path, QString *reason, qint64 maxInputSize)
{
    const QFileInfo info(path);
    if (!info.exists()) {
        *reason = tr("no such file");
        return false;
    }
    if (info.isDir()) {
        *reason = tr("is a directory, not a file");
        return false;
    }
    if (!info.isFile()) {
        // A pipe, socket or device: its content could be read only once, and
        // the conversion reads its input after this check.
        *reason = tr("is not a regular file (a pipe, socket or device): save it to a file first");
        return false;
    }
    if (maxInputSize > 0 && info.size() > maxInputSize) {
        *reason = sizeLimitReason(info.size(), maxInputSize);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = tr("cannot be read: %1").arg(file.errorString());
        return false;
    }
    QXmlStreamReader reader(&file);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement())
            break;
    }
    if (reader.hasError()) {
        *reason = tr("not well-formed XML at line %1, column %2: %3")
                      .arg(reader.lineNumber())
                      .arg(reader.columnNumber())
                      .arg(reader.errorString());
        return false;
    }
    if (!reader.isStartElement()) {
        *reason = tr("holds no XML document element");
        return false;
    }
    if (reader.name() != QLatin1String("SDEDocument")) {
        *reason = tr(
            "the document element is \"%1\", not \"SDEDocument\": not a Modus scheme or style file")
                      .arg(reader.name().toString());
        return false;
    }
    return true;
}

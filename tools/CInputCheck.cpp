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

} // namespace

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
    if (maxInputSize > 0 && info.size() > maxInputSize) {
        *reason = tr("is %1 MiB, more than the input-size limit of %2 MiB (see --max-input-size)")
                      .arg(info.size() / (1024 * 1024))
                      .arg(maxInputSize / (1024 * 1024));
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

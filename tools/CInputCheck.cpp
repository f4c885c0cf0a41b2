#include "CInputCheck.h"

#include "CModusDomReader.h"
#include "CXmlLimits.h"

#include <QCoreApplication>
#include <QDomDocument>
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

QString CInputCheck::sizeText(qint64 bytes, qint64 *shownBytes)
{
    return CXmlLimits::sizeText(bytes, shownBytes);
}

QString CInputCheck::limitText(qint64 bytes)
{
    return CXmlLimits::limitText(bytes);
}

QString CInputCheck::sizeLimitReason(qint64 size, qint64 limit)
{
    return tr("%1 (see --max-input-size)").arg(CXmlLimits::sizeLimitReason(size, limit));
}

QXmlStreamReader::TokenType CInputCheck::Feed::readNext(QXmlStreamReader *reader)
{
    for (;;) {
        const QXmlStreamReader::TokenType token = reader->readNext();
        if (token != QXmlStreamReader::Invalid
            || reader->error() != QXmlStreamReader::PrematureEndOfDocumentError)
            return token;
        QByteArray piece = device->read(pieceSize);
        if (piece.isEmpty())
            return token;
        // Qt takes UTF-16BE only after a byte order mark; XML knows it
        // without one by "<" and an ASCII character.
        if (firstPiece && piece.size() >= 4 && piece.at(0) == 0 && piece.at(1) == '<'
            && piece.at(2) == 0 && piece.at(3) != 0)
            piece.prepend("\xFE\xFF");
        firstPiece = false;
        reader->addData(piece);
        pieceSize *= 2;
    }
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
    QXmlStreamReader reader;
    Feed feed(&file);
    while (!reader.atEnd()) {
        feed.readNext(&reader);
        if (reader.isStartElement())
            break;
    }
    if (reader.hasError()) {
        // Qt's stream reader stops here, but its words can mislead (any long
        // name is an "attribute name") and it misses UTF-16 without a byte
        // order mark: the converter's reader, which reads the input for the
        // conversion, has the last word and says what is wrong.
        file.seek(0);
        QDomDocument document;
        QString error;
        int line = 0;
        int column = 0;
        CModusDomReader converterReader;
        converterReader.setMaximumInputSize(maxInputSize);
        if (converterReader.read(&file, &document, &error, &line, &column))
            return hasModusRoot(document.documentElement().tagName(), reason);
        *reason
            = tr("not well-formed XML at line %1, column %2: %3").arg(line).arg(column).arg(error);
        return false;
    }
    if (!reader.isStartElement()) {
        *reason = tr("holds no XML document element");
        return false;
    }
    return hasModusRoot(reader.name().toString(), reason);
}

bool CInputCheck::hasModusRoot(const QString &documentElement, QString *reason)
{
    if (documentElement == QLatin1String("SDEDocument"))
        return true;
    *reason = tr("the document element is \"%1\", not \"SDEDocument\": not a Modus scheme or "
                 "style file")
                  .arg(documentElement);
    return false;
}

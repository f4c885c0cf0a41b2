#ifndef CINPUTCHECK_H
#define CINPUTCHECK_H

#include "CXmlLimits.h"

#include <QString>
#include <QXmlStreamReader>
#include <QtGlobal>

class QIODevice;

// Checks made before a conversion writes anything: the input exists, can be
// read and is a Modus document. Reading stops at the document element, so
// the check costs next to nothing even for very large files.
class CInputCheck
{
public:
    // Larger inputs are refused before they are read (512 MiB).
    static constexpr qint64 defaultMaxInputSize = CXmlLimits::defaultMaxInputSize;

    static bool check(
        const QString &path, QString *reason, qint64 maxInputSize = defaultMaxInputSize);
    // "512M", "2G", "100000" (bytes), "64K"; false for anything else.
    static bool parseSize(const QString &text, qint64 *bytes);
    // "100 bytes", "64 KiB", "12.3 KiB" (tenths rounded down), "512 MiB";
    // *shownBytes (when given) is the size the text reads as.
    static QString sizeText(qint64 bytes, qint64 *shownBytes = nullptr);
    // A limit exactly, in the largest unit that holds it whole: "10 KiB",
    // "1536 KiB", "100 bytes".
    static QString limitText(qint64 bytes);
    // Why an input of `size` bytes is refused under `limit`: the two sizes
    // never read the same, so a reader sees how far the input is over.
    static QString sizeLimitReason(qint64 size, qint64 limit);

    // Whether the document element's name is that of a Modus document;
    // reason says why not.
    static bool hasModusRoot(const QString &documentElement, QString *reason);

    // Feeds a QXmlStreamReader from a device in pieces that double in size:
    // a walk that stops early (at the document element, the first object)
    // reads little, and a token longer than a piece (a huge comment before
    // the document element) is scanned a few times over, not once for
    // every piece as with a fixed piece size.
    class Feed
    {
    public:
        explicit Feed(QIODevice *device) : device(device) { }
        // QXmlStreamReader::readNext, with more of the device added
        // whenever the reader runs out of data.
        QXmlStreamReader::TokenType readNext(QXmlStreamReader *reader);

    private:
        QIODevice *device;
        qint64 pieceSize = 64 * 1024;
        bool firstPiece = true;
    };
};

#endif // CINPUTCHECK_H

#ifndef CXMLLIMITS_H
#define CXMLLIMITS_H

#include <QString>
#include <QtGlobal>

// The limits every XML input of the converter is read under: scheme and
// style files, XSDE files, the files of an equipment-link index and the
// element catalogue. Each is far above what a real document holds; beyond
// it the input is refused with the reason and, while parsing, the position.
// CModusDomReader starts out with these values.
class CXmlLimits
{
public:
    // Larger files are refused before they are read (512 MiB).
    static constexpr qint64 defaultMaxInputSize = qint64(512) * 1024 * 1024;
    // Element nesting. Qt's DOM saves and releases trees recursively, so a
    // deeper tree would exhaust the stack; containers nest far less (at most
    // 200 levels are read, three element levels each).
    static constexpr int maxDepth = 5000;
    // Attributes of one element. Qt's check for repeated attributes costs
    // the square of their number (80,000 attributes take more than ten
    // seconds); the largest real elements hold a few dozen.
    static constexpr int maxAttributes = 1000;
    // Characters that references to internal entities expand to, in all.
    static constexpr qint64 maxEntityExpansion = 1000000;
    // Characters of one element, attribute or entity name: Qt's own limit,
    // which its reader reports as that of an "attribute name" whatever the
    // name is.
    static constexpr int maxNameLength = 4096;

    // "100 bytes", "64 KiB", "12.3 KiB" (tenths rounded down), "512 MiB";
    // *shownBytes (when given) is the size the text reads as.
    static QString sizeText(qint64 bytes, qint64 *shownBytes = nullptr);
    // A limit exactly, in the largest unit that holds it whole: "10 KiB",
    // "1536 KiB", "100 bytes".
    static QString limitText(qint64 bytes);
    // Why an input of `size` bytes is refused under `limit` ("is 600 MiB,
    // more than the input-size limit of 512 MiB"): the two sizes never read
    // the same, so a reader sees how far the input is over.
    static QString sizeLimitReason(qint64 size, qint64 limit);
    // Whether the file at `path` may be read under `limit` bytes (0 or less:
    // no limit); if not, errorText (which may be null) names the file and
    // both sizes. A file that does not exist passes: opening it fails later
    // with the reason of the system.
    static bool fileSizeAllowed(const QString &path, qint64 limit, QString *errorText);
};

#endif // CXMLLIMITS_H

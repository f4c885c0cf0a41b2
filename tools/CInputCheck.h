#ifndef CINPUTCHECK_H
#define CINPUTCHECK_H

#include <QString>
#include <QtGlobal>

// Checks made before a conversion writes anything: the input exists, can be
// read and is a Modus document. Reading stops at the document element, so
// the check costs next to nothing even for very large files.
class CInputCheck
{
public:
    // Larger inputs are refused before they are read (512 MiB).
    static constexpr qint64 defaultMaxInputSize = qint64(512) * 1024 * 1024;

    static bool check(
        const QString &path, QString *reason, qint64 maxInputSize = defaultMaxInputSize);
    // "512M", "2G", "100000" (bytes), "64K"; false for anything else.
    static bool parseSize(const QString &text, qint64 *bytes);
};

#endif // CINPUTCHECK_H

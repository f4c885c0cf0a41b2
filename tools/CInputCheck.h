#ifndef CINPUTCHECK_H
#define CINPUTCHECK_H

#include <QString>

// Checks made before a conversion writes anything: the input exists, can be
// read and is a Modus document. Reading stops at the document element, so
// the check costs next to nothing even for very large files.
class CInputCheck
{
public:
    static bool check(const QString &path, QString *reason);
};

#endif // CINPUTCHECK_H

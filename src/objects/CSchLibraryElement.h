#ifndef CSCHLIBRARYELEMENT_H
#define CSCHLIBRARYELEMENT_H

#include <QString>
#include <QVector>

// One terminal of a library element, in library units from the element's
// top-left corner.
struct Terminal_struct
{
    int number = 0;
    QString name;
    int x = 0;
    int y = 0;
};

// One element of the scheme element library: what a Modus type becomes in
// the target scheme. Owned by the library; valid while the library lives.
class CSchLibraryElement
{
public:
    CSchLibraryElement() = default;
    ~CSchLibraryElement();

    QString getObjectClass() const { return objectClass; }
    void clear();

    bool hasModusIndex = false;
    int modusIndex = 0;
    QString name;
    QString objectClass;
    QString caption;
    int width = 0;
    int height = 0;
    int terminalCount = 0;
    QVector<Terminal_struct *> terminals; // owned

    CSchLibraryElement(const CSchLibraryElement &) = delete;
    CSchLibraryElement &operator=(const CSchLibraryElement &) = delete;
};

#endif // CSCHLIBRARYELEMENT_H

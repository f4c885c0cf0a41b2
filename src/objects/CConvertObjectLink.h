#ifndef CCONVERTOBJECTLINK_H
#define CCONVERTOBJECTLINK_H

#include <QString>

#include "CXmlDocument.h"

class CConvertSDE;
class CConvertType;
class CConvertContext;

// Link object (Modus type index 28): a line-like object with a line type, a
// load source type, a fill colour and optionally the class and object type
// of the substation it stands for.
class CConvertObjectLink
{
public:
    CConvertObjectLink(CConvertContext *context, CConvertType *type, CConvertSDE *sde);
    ~CConvertObjectLink();

    // Reads the whole link object.
    void fillAllAttributes(CXmlElement sde);
    // Reads the link's own attributes.
    void fillObjectLink(CXmlElement sde);
    // Writes the link's values into the object's "Property_Tech".
    void serializeTech(CXmlElement techElement);
    void clear();

    CConvertType *type = nullptr; // not owned
    CConvertSDE *sde = nullptr; // not owned
    CConvertContext *context = nullptr; // not owned
    QString fillColor;
    QString lineTyp;
    QString loadSourceType;
    QString substationObjectType;
    QString substationClassName;

    CConvertObjectLink(const CConvertObjectLink &) = delete;
    CConvertObjectLink &operator=(const CConvertObjectLink &) = delete;
};

#endif // CCONVERTOBJECTLINK_H

#ifndef CCONVERTTYPE_H
#define CCONVERTTYPE_H

#include <QString>
#include <QVector>

#include "CXmlElement.h"

class CConvertSDE;
class CSchLibraryElement;
class CConvertContext;

// One Modus object type: the attributes of a "Type" element, which act as
// defaults for its objects, its element of the scheme element library and
// the objects of the type, which it owns.
class CConvertType
{
public:
    explicit CConvertType(CConvertContext *context);
    ~CConvertType();

    void fill(const CXmlElement &typeElement);
    void clear();
    // Clears and deletes every type of a list (types own their objects) and
    // empties the list; count, the list's number of types in use, becomes 0.
    static void releaseAll(QVector<CConvertType *> &types, int &count);

    QString caption;
    int typeIndex = 0;
    QString orient;
    QString scale;
    QString xMirror;
    int xMirrorValue = 0;
    QString elementName;
    QString objectClass;
    QString flowDirection;
    QString detLev;
    QString layer;
    QString layerBg;
    QString color;
    QString fontColor;
    QString bgColor;
    QString colorOff;
    QString colorOn;
    QString colorText;
    QString colorTextOn;
    QString closed;
    QString fontSize;
    QString pState;
    QString scaleText;
    QString drawValUnit;
    QString formatVal;
    QString highlightZero;
    QString fPosNames;
    QString fDrawPosNames;
    QString posFontScale;
    QString fSet;
    QString fCurrentRuchka1;
    QString flagColor;
    QString posColor;
    QString size;
    CSchLibraryElement *libraryElement = nullptr; // not owned
    int objectCount = 0;
    QVector<CConvertSDE *> objects; // owned
    bool known = false;
    CConvertContext *context = nullptr;

    CConvertType(const CConvertType &) = delete;
    CConvertType &operator=(const CConvertType &) = delete;

private:
    void bindLibraryElement();
    void fillCommonAttributes(const CXmlElement &typeElement);
    void fillSignalAttributes(const CXmlElement &typeElement);
    void fillControlAttributes(const CXmlElement &typeElement);
};

#endif // CCONVERTTYPE_H

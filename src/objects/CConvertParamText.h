#ifndef CCONVERTPARAMTEXT_H
#define CCONVERTPARAMTEXT_H

#include <QString>

#include "CXmlDocument.h"

class CConvertSDE;
class CConvertContext;

// Caption (parameter text) of one object: the Modus "ParamText" block, which
// says where and how the object's name or parameter is printed, written as
// the attributes of "Property_Podpis".
class CConvertParamText
{
public:
    CConvertParamText(CConvertContext *context, CConvertSDE *sde);
    // Caption of a part of a substation composite, which is no scheme
    // object: `partScale` is the part's scale, read when the caption is
    // written (the part sets it after it creates the caption).
    CConvertParamText(CConvertContext *context, const int *partScale);
    ~CConvertParamText();

    // Reads the "ParamText" element itself (not the object element).
    void fill(CXmlElement paramText);
    // Caption of an object of type index 134 that has no "ParamText".
    void setDefault134();
    void setFontSize(QString size);
    void serialize(CXmlElement podpis);
    void clear();

    QString fPosition;
    QString orient;
    QString fAlign;
    QString fAlignText;
    QString referencePosition;
    QString subscriptName;
    QString fontStyle;
    QString fontFace;
    QString fontSize;
    QString color;
    QString bgColor;
    QString scale;

    CConvertContext *context = nullptr; // not owned
    CConvertSDE *sde = nullptr; // not owned
    const int *partScale = nullptr; // not owned

    CConvertParamText(const CConvertParamText &) = delete;
    CConvertParamText &operator=(const CConvertParamText &) = delete;

private:
    void serializeLayout(CXmlElement podpis);
    QString serializeSubscript(CXmlElement podpis);
    void extendPageForDispName(const QString &translation);
    int effectiveScale() const;
    int fontSizeAtScale(int scaleStep) const;
    void serializeFontAndColours(CXmlElement podpis);
};

#endif // CCONVERTPARAMTEXT_H

#ifndef CCONVERTPARAMTEXT_H
#define CCONVERTPARAMTEXT_H

#include <QDomDocument>
#include <QDomElement>

class CConvertSDE;
class CSchModusConverter;

// Caption (parameter text) of one object.
class CConvertParamText
{
public:
    CConvertParamText(CSchModusConverter *converter, CConvertSDE *sde);
    ~CConvertParamText();

    void fill(QDomElement paramText);
    void serialize(QDomElement podpis);
    void clear();

    CSchModusConverter *converter = nullptr;
    CConvertSDE *sde = nullptr;

    CConvertParamText(const CConvertParamText &) = delete;
    CConvertParamText &operator=(const CConvertParamText &) = delete;
};

#endif // CCONVERTPARAMTEXT_H

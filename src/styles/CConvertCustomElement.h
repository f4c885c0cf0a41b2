#ifndef CCONVERTCUSTOMELEMENT_H
#define CCONVERTCUSTOMELEMENT_H

#include <QDomDocument>
#include <QDomElement>

class CSchModusConverter;

// The scheme's library of custom elements.
class CConvertCustomElement
{
public:
    explicit CConvertCustomElement(CSchModusConverter *converter);
    ~CConvertCustomElement();

    void fill(QDomDocument doc);
    void serialize(QDomDocument doc, QDomElement section);
    void clear();

    CSchModusConverter *converter = nullptr;

    CConvertCustomElement(const CConvertCustomElement &) = delete;
    CConvertCustomElement &operator=(const CConvertCustomElement &) = delete;
};

#endif // CCONVERTCUSTOMELEMENT_H

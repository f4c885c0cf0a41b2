#ifndef CCONVERTSDECUSTOMVALUE_H
#define CCONVERTSDECUSTOMVALUE_H

#include <QDomDocument>
#include <QDomElement>

class CSchModusConverter;

// Named signal values of one object, written as "customValue" children.
class CConvertSdeCustomValue
{
public:
    explicit CConvertSdeCustomValue(CSchModusConverter *converter);
    ~CConvertSdeCustomValue();

    void fill(QDomElement objectElement);
    void serializeCustomValueTags(QDomDocument doc, QDomElement objectElement);
    void clear();

    CSchModusConverter *converter = nullptr;

    CConvertSdeCustomValue(const CConvertSdeCustomValue &) = delete;
    CConvertSdeCustomValue &operator=(const CConvertSdeCustomValue &) = delete;
};

#endif // CCONVERTSDECUSTOMVALUE_H

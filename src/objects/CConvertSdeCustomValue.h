#ifndef CCONVERTSDECUSTOMVALUE_H
#define CCONVERTSDECUSTOMVALUE_H

#include <QString>
#include <QVector>

#include "CXmlDocument.h"

class CConvertContext;

// One named signal value of an object.
struct Modus_CustomValue_struct
{
    QString name; // "name" as read
    QString kind; // signal kind, with the name's own suffix when it has one
    QString value; // "value" as read
    QString outputValue; // the value written
};

// Named signal values of one object, written as "customValue" children. Only
// values whose name identifies a known signal kind are kept.
class CConvertSdeCustomValue
{
public:
    explicit CConvertSdeCustomValue(CConvertContext *context);
    ~CConvertSdeCustomValue();

    // Reads every "customValue" child of the object's "SDE" element.
    void fill(CXmlElement objectElement);
    void serializeCustomValueTags(CXmlDocument &doc, CXmlElement objectElement);
    void clear();

    static bool isSignalKind(const QString &word);
    static bool isColourKind(const QString &kind);

    int count = 0;
    QVector<Modus_CustomValue_struct *> values; // owned
    CConvertContext *context = nullptr; // not owned

    CConvertSdeCustomValue(const CConvertSdeCustomValue &) = delete;
    CConvertSdeCustomValue &operator=(const CConvertSdeCustomValue &) = delete;

private:
    Modus_CustomValue_struct *readOneValue(const CXmlElement &element) const;
};

#endif // CCONVERTSDECUSTOMVALUE_H

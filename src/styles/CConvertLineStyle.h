#ifndef CCONVERTLINESTYLE_H
#define CCONVERTLINESTYLE_H

#include <QHash>
#include <QString>
#include <QVector>

#include "CXmlDocument.h"

class CConvertContext;

// One named line style of the scheme-wide table.
struct Modus_Line_Style_struct
{
    QString name;
    QString parentName;
    QString color;
    QString style;
    QString width;
    QString fRadius;
    QString bgColor;
};

// Table of line styles with one level of inheritance: a value starting with
// "#" in a derived style is taken from its parent, which must be a root style
// (one without a parent name).
class CConvertLineStyle
{
public:
    explicit CConvertLineStyle(CConvertContext *context);
    ~CConvertLineStyle();

    void fill(const CXmlDocument &doc, int mode);
    void serialize(CXmlDocument &doc, CXmlElement section);
    QString getParentWidth(const QString &parentName, const QString &value);
    QString getParentColor(const QString &parentName, const QString &value);
    QString getParentFRadius(const QString &parentName, const QString &value);
    void convertWidth();
    void convertColor();
    void convertFRadius();
    void clear();

    CConvertContext *context = nullptr;
    int count = 0;
    QVector<Modus_Line_Style_struct *> lineStyles; // owned

    CConvertLineStyle(const CConvertLineStyle &) = delete;
    CConvertLineStyle &operator=(const CConvertLineStyle &) = delete;

private:
    Modus_Line_Style_struct *readLineStyle(const CXmlElement &element) const;
    void indexRootStyles();
    const Modus_Line_Style_struct *inheritedFrom(
        const QString &parentName, const QString &value) const;

    // First root style per name.
    QHash<QString, Modus_Line_Style_struct *> rootStyles;
};

#endif // CCONVERTLINESTYLE_H

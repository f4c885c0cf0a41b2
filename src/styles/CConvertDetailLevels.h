#ifndef CCONVERTDETAILLEVELS_H
#define CCONVERTDETAILLEVELS_H

#include <QString>
#include <QVector>

#include "CXmlDocument.h"

// One detail level ("Level"): a named zoom level with a scale.
struct Modus_Detail_Levels_struct
{
    QString name;
    QString value;
    QString comment;
    QString scale;
    bool visible = true;
};

// Detail levels of a scheme, read from "DetailLevels" under the document
// element and written as the children of the output "DetailLevels" section.
class CConvertDetailLevels
{
public:
    CConvertDetailLevels();
    ~CConvertDetailLevels();

    void fill(const CXmlDocument &doc);
    void serialize(CXmlDocument &doc, CXmlElement section);
    void clear();

    int count = 0;
    QVector<Modus_Detail_Levels_struct *> detailLevels; // owned

    CConvertDetailLevels(const CConvertDetailLevels &) = delete;
    CConvertDetailLevels &operator=(const CConvertDetailLevels &) = delete;

private:
    static bool readVisible(const CXmlElement &level);
};

#endif // CCONVERTDETAILLEVELS_H

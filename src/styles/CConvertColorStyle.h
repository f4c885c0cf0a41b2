#ifndef CCONVERTCOLORSTYLE_H
#define CCONVERTCOLORSTYLE_H

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

#include "CXmlDocument.h"

class CConvertContext;

// One named colour of a scheme or style file.
struct Modus_Color_Style_struct
{
    QString name;
    QString parentName;
    QString value;
};

// Named colour styles of a scheme or style file. Besides being copied into
// the output it answers colour look-ups by name while objects are read and
// written; the first colour of a name (in document order) answers.
class CConvertColorStyle
{
public:
    explicit CConvertColorStyle(CConvertContext *context);
    ~CConvertColorStyle();

    void fill(const CXmlDocument &doc, int mode);
    void serialize(CXmlDocument &doc, CXmlElement section);
    QString getColorFromName(const QString &name);
    QString getColorString(const QString &name, const QString &parentName);
    void clear();

    int count = 0;
    QVector<Modus_Color_Style_struct *> colorStyles; // owned
    CConvertContext *context = nullptr;

    CConvertColorStyle(const CConvertColorStyle &) = delete;
    CConvertColorStyle &operator=(const CConvertColorStyle &) = delete;

private:
    QString readValue(const CXmlElement &color) const;
    void indexRecord(Modus_Color_Style_struct *record);

    // First record per name and per (name, parent), for the look-ups.
    QHash<QString, Modus_Color_Style_struct *> byName;
    QHash<QPair<QString, QString>, Modus_Color_Style_struct *> byNameAndParent;
};

#endif // CCONVERTCOLORSTYLE_H

#ifndef CCONVERTPAGES_H
#define CCONVERTPAGES_H

#include <QString>
#include <QVector>

#include "CXmlDocument.h"

// One page of a Modus scheme as it is written into "Pages".
struct Modus_Page_struct
{
    QString title;
    int index = 0;
    int width = 0;
    int height = 0;
    QString colorBkg;
    QString keyLink;
    QString ownerLink;
};

// The page list of a scheme.
class CConvertPages
{
public:
    CConvertPages();
    ~CConvertPages();

    void addPage(const QString &title, int index, int width, int height, const QString &colorBkg,
        const QString &keyLink, const QString &ownerLink);
    void serialize(CXmlDocument &document, CXmlElement pagesElement);
    void clear();

    int pageCount = 0;
    QVector<Modus_Page_struct *> pageList; // owned

    CConvertPages(const CConvertPages &) = delete;
    CConvertPages &operator=(const CConvertPages &) = delete;
};

#endif // CCONVERTPAGES_H

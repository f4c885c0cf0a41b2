#ifndef CCONVERTPICTURES_H
#define CCONVERTPICTURES_H

#include <QDomDocument>
#include <QDomElement>
#include <QString>

class CSchModusConverter;

// Pictures embedded in a scheme.
class CConvertPictures
{
public:
    explicit CConvertPictures(CSchModusConverter *converter);
    ~CConvertPictures();

    void fill(QDomDocument doc);
    void serialize(QDomDocument doc, QDomElement section);
    int getIndexFromFileName(const QString &fileName);
    void clear();

    CSchModusConverter *converter = nullptr;

    CConvertPictures(const CConvertPictures &) = delete;
    CConvertPictures &operator=(const CConvertPictures &) = delete;
};

#endif // CCONVERTPICTURES_H

#ifndef CCONVERTPICTURES_H
#define CCONVERTPICTURES_H

#include <QDomDocument>
#include <QDomElement>

class CSchModusConverter;

// Pictures embedded in a scheme.
class CConvertPictures
{
public:
    explicit CConvertPictures(CSchModusConverter *converter);
    ~CConvertPictures();

    void fill(QDomDocument doc);
    void serialize(QDomDocument doc, QDomElement section);
    void clear();

    CSchModusConverter *converter = nullptr;

    CConvertPictures(const CConvertPictures &) = delete;
    CConvertPictures &operator=(const CConvertPictures &) = delete;
};

#endif // CCONVERTPICTURES_H

#ifndef CCONVERTPICTURES_H
#define CCONVERTPICTURES_H

#include <QHash>
#include <QString>
#include <QVector>

#include "CXmlDocument.h"

class CConvertContext;

// One picture embedded in a scheme ("Bmp").
struct Modus_Bmp_struct
{
    QString name;
    QString data;
    int index = 0;
};

// Pictures embedded in a scheme. Each is known by a key made from the name
// of the file it came from; picture objects find their picture's number
// through that key.
class CConvertPictures
{
public:
    explicit CConvertPictures(CConvertContext *context);
    ~CConvertPictures();

    void fill(const CXmlDocument &doc);
    void serialize(CXmlDocument &doc, CXmlElement section);
    int getIndexFromFileName(const QString &fileName);
    static QString keyFromFileName(const QString &fileName);
    void clear();

    int count = 0;
    QVector<Modus_Bmp_struct *> pictures; // owned
    CConvertContext *context = nullptr;

    CConvertPictures(const CConvertPictures &) = delete;
    CConvertPictures &operator=(const CConvertPictures &) = delete;

private:
    // Number of the first picture per key.
    QHash<QString, int> indexByKey;
};

#endif // CCONVERTPICTURES_H

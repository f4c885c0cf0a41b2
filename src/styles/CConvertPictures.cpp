/*
 * Loads the pictures embedded in a scheme, numbers them and finds their numbers by file name. The
 * name attribute of a picture serves as its key, so a lookup first turns the file name into such a
 * key and then searches the index. Picture data passes through as text without being decoded.
 */
#include "CConvertPictures.h"

#include <QCryptographicHash>
#include <QTextCodec>

namespace {

const int keyLength = 30;

} // namespace

CConvertPictures::CConvertPictures(CConvertContext *context) : context(context) { }

CConvertPictures::~CConvertPictures()
{
    clear();
}

void CConvertPictures::fill(const CXmlDocument &doc)
{
    clear();
    const CXmlElement list = doc.documentElement().firstChildElement(QStringLiteral("Pictures"));
    for (CXmlElement bmp = list.firstChildElement(QStringLiteral("Bmp")); !bmp.isNull();
         bmp = bmp.nextSiblingElement(QStringLiteral("Bmp"))) {
        auto *picture = new Modus_Bmp_struct;
        picture->name = bmp.attribute(QStringLiteral("name"));
        picture->data = bmp.text();
        // The size before appending is the zero-based position, so the first picture gets 0.
        // Duplicates are numbered too, though only the first is found by key.
        picture->index = pictures.size();
        pictures.append(picture);
        if (!indexByKey.contains(picture->name))
            indexByKey.insert(picture->name, picture->index);
    }
    count = pictures.size();
}

// The key under which a picture made from this file is stored: the MD5
// digest of the Windows-1251 bytes of the name, as upper-case hexadecimal
// digits, cut to 30 characters. Characters the code page cannot hold become
// question marks.
QString CConvertPictures::keyFromFileName(const QString &fileName)
{
    QTextCodec *codec = QTextCodec::codecForName("Windows-1251");
    QByteArray bytes;
    if (codec) {
        QTextCodec::ConverterState state(QTextCodec::DefaultConversion);
        bytes = codec->fromUnicode(fileName.constData(), fileName.size(), &state);
    } else {
        // Used only if Qt offers no such codec. ASCII names give the same bytes either way, but
        // other characters can give a different key.
        bytes = fileName.toLatin1();
    }
    const QByteArray digest = QCryptographicHash::hash(bytes, QCryptographicHash::Md5);
    // An MD5 digest has 16 bytes, hence 32 hexadecimal digits, of which the last two are dropped.
    return QString::fromLatin1(digest.toHex().toUpper().left(keyLength));
}

// Returns -1 for an unknown picture, since 0 is a valid number. The comparison is exact, so stored
// names must use upper-case digits to match.
int CConvertPictures::getIndexFromFileName(const QString &fileName)
{
    return indexByKey.value(keyFromFileName(fileName), -1);
}

void CConvertPictures::serialize(CXmlDocument &doc, CXmlElement section)
{
    for (const Modus_Bmp_struct *picture : qAsConst(pictures)) {
        CXmlElement bmp = doc.createElement(QStringLiteral("Bmp"));
        bmp.setAttribute(QStringLiteral("pictureIndex"), QString::number(picture->index));
        bmp.setAttribute(QStringLiteral("name"), picture->name);
        bmp.appendChild(doc.createTextNode(picture->data));
        section.appendChild(bmp);
    }
}

void CConvertPictures::clear()
{
    indexByKey.clear();
    qDeleteAll(pictures);
    pictures.clear();
    count = 0;
}

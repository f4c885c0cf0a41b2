#ifndef CXMLUTF8_H
#define CXMLUTF8_H

#include <QChar>
#include <QtGlobal>

// UTF-8 that has already been checked, turned into UTF-16 in one pass.
class CXmlUtf8
{
public:
    // Writes the UTF-16 code units of length bytes of valid UTF-8 to out
    // (room for length units is enough) and returns the end of what it
    // wrote.
    static QChar *toUtf16(const char *utf8, qint64 length, QChar *out);
    // Whether the bytes are all below 0x80, eight at a time.
    static bool isAscii(const char *text, qint64 length);
};

#endif // CXMLUTF8_H

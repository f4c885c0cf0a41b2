// Inputs the tests of both XML readers build: UTF-16 text, elements with
// many attributes, names of a given length in each place a name stands,
// deep nesting.
#ifndef XMLINPUTSUPPORT_H
#define XMLINPUTSUPPORT_H

#include <QByteArray>
#include <QString>

namespace XmlInput {

// UTF-16, little-endian, after its byte order mark (without one when
// `mark` is false).
inline QByteArray utf16LittleEndian(const QString &text, bool mark = true)
{
    QByteArray bytes = mark ? QByteArray("\xFF\xFE") : QByteArray();
    for (const QChar c : text) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// The same big-endian.
inline QByteArray utf16BigEndian(const QString &text, bool mark = true)
{
    QByteArray bytes = utf16LittleEndian(text, mark);
    for (int i = 0; i + 1 < bytes.size(); i += 2) {
        const char low = bytes.at(i);
        bytes[i] = bytes.at(i + 1);
        bytes[i + 1] = low;
    }
    return bytes;
}

// An element "T" with `count` attributes.
inline QByteArray withAttributes(int count)
{
    QByteArray xml("<T");
    for (int i = 0; i < count; ++i)
        xml += " a" + QByteArray::number(i) + "=\"" + QByteArray::number(i % 7) + '"';
    return xml + "/>";
}

// Elements, attributes and entities whose names are `name`.
inline QByteArray elementNamed(const QByteArray &name)
{
    return "<" + name + "/>";
}

inline QByteArray attributeNamed(const QByteArray &name)
{
    return "<T " + name + "=\"1\"/>";
}

inline QByteArray entityNamed(const QByteArray &name)
{
    return "<!DOCTYPE T [<!ENTITY " + name + " \"v\">]>\n<T>&" + name + ";</T>";
}

// `levels` elements "a", each inside the one before.
inline QByteArray nested(int levels)
{
    return QByteArray("<a>").repeated(levels) + QByteArray("</a>").repeated(levels);
}

} // namespace XmlInput

#endif // XMLINPUTSUPPORT_H

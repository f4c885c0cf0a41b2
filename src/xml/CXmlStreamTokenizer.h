#ifndef CXMLSTREAMTOKENIZER_H
#define CXMLSTREAMTOKENIZER_H

#include <QByteArray>
#include <QString>

class CXmlTreeSink;
class QIODevice;
class QXmlStreamReader;

// Feeds a CXmlTreeSink from one QXmlStreamReader pass over a document, with
// the strictness of QXmlStreamReader alone (well-formedness and the
// encoding it detects). On an error it stops and keeps the message and the
// position (line from 1, column from 0).
class CXmlStreamTokenizer
{
public:
    bool read(QIODevice *device, CXmlTreeSink *sink);
    bool read(const QByteArray &bytes, CXmlTreeSink *sink);
    // Text decoded already: the encoding a declaration names is not applied.
    bool read(const QString &text, CXmlTreeSink *sink);

    QString errorString() const { return error; }
    int errorLine() const { return line; }
    int errorColumn() const { return column; }

private:
    bool run(QXmlStreamReader *reader, CXmlTreeSink *sink);

    QString error;
    int line = 0;
    int column = 0;
};

#endif // CXMLSTREAMTOKENIZER_H

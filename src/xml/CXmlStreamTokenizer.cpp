/*
 * Turns one QXmlStreamReader pass into calls on a sink. The read() overloads differ only in the
 * source they give the reader; run() then forwards start tags, end tags and character data in
 * document order, and records message and position if parsing stops on an error.
 */
#include "CXmlStreamTokenizer.h"

#include "CXmlTreeSink.h"

#include <QIODevice>
#include <QVarLengthArray>
#include <QXmlStreamReader>

bool CXmlStreamTokenizer::read(QIODevice *device, CXmlTreeSink *sink)
{
    QXmlStreamReader reader(device);
    return run(&reader, sink);
}

bool CXmlStreamTokenizer::read(const QByteArray &bytes, CXmlTreeSink *sink)
{
    QXmlStreamReader reader(bytes);
    return run(&reader, sink);
}

bool CXmlStreamTokenizer::read(const QString &text, CXmlTreeSink *sink)
{
    QXmlStreamReader reader(text);
    return run(&reader, sink);
}

bool CXmlStreamTokenizer::run(QXmlStreamReader *reader, CXmlTreeSink *sink)
{
    error.clear();
    line = column = 0;
    QVarLengthArray<CXmlAttributeView, 32> views;
    while (!reader->atEnd()) {
        switch (reader->readNext()) {
        case QXmlStreamReader::StartElement: {
            // This copy keeps the attribute strings alive until startElement() returns; views is
            // refilled for the next start tag, so the sink must not keep the pointer.
            const QXmlStreamAttributes attributes = reader->attributes();
            views.resize(attributes.size());
            for (int i = 0; i < attributes.size(); ++i)
                views[i] = {attributes.at(i).qualifiedName(), attributes.at(i).value()};
            sink->startElement(reader->qualifiedName(), views.constData(), views.size(),
                int(reader->lineNumber()), int(reader->columnNumber()));
            break;
        }
        case QXmlStreamReader::EndElement:
            sink->endElement();
            break;
        case QXmlStreamReader::Characters:
            sink->characters(reader->text(), reader->isCDATA());
            break;
        default:
            break;
        }
    }
    // The sink has already received everything before the error, so a false result leaves it with
    // a partial document.
    if (!reader->hasError())
        return true;
    error = reader->errorString();
    line = int(reader->lineNumber());
    column = int(reader->columnNumber());
    return false;
}

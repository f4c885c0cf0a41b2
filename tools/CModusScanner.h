#ifndef CMODUSSCANNER_H
#define CMODUSSCANNER_H

#include <QLatin1String>
#include <QString>
#include <QVector>

// A pull scanner of the element structure of an XML text in an ASCII-based
// encoding (UTF-8, Windows-1251, ...), for passes that only need element
// names and a few attribute values: it finds the tags by searching for '<',
// matches end tags against the open elements and skips comments, processing
// instructions, CDATA sections and the document type declaration. It checks
// no more than that structure: names, attributes, entities and characters
// are not validated, and attribute values come as they are written, without
// their entities resolved. Many times faster than QXmlStreamReader, whose
// member names it shares so that one walk serves both.
class CModusScanner
{
public:
    CModusScanner(const char *data, qint64 size);

    bool atEnd() const { return finished; }
    // Moves to the next start or end tag; a tag "<a/>" gives a start and an
    // end. At the end of the text, or on an error, atEnd() becomes true.
    void readNext();
    bool isStartElement() const { return token == Token::Start; }
    bool isEndElement() const { return token == Token::End; }
    QLatin1String name() const { return QLatin1String(nameBegin, nameSize); }
    // The value of an attribute of the start tag read last; empty when the
    // tag has none of that name.
    QString attribute(const char *attributeName) const;

    bool hasError() const { return !error.isEmpty(); }
    QString errorString() const { return error; }
    // Where the error was found, from 1.
    qint64 lineNumber() const;
    qint64 columnNumber() const;

private:
    enum class Token { None, Start, End };

    void fail(const char *at, const QString &text);
    void finish();
    bool skipPast(const char *terminator, const QString &what);
    void readEndTag();
    void readStartTag();
    const char *nameEnd(const char *from) const;

    const char *begin;
    const char *end;
    const char *position;
    const char *errorAt = nullptr;
    const char *nameBegin = nullptr;
    int nameSize = 0;
    const char *attributesBegin = nullptr;
    const char *attributesEnd = nullptr;
    Token token = Token::None;
    bool finished = false;
    bool pendingEnd = false; // after the start of an empty-element tag
    bool rootSeen = false;
    QVector<QLatin1String> open;
    QString error;
};

#endif // CMODUSSCANNER_H

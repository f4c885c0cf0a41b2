// The canonical form of an XML document, for comparing a converter's output
// with an expected one whatever order each element keeps its attributes in.
//
// One line per item, in document order, each indented by one space per
// level of nesting:
//   ?xml <version> <encoding> [standalone]   the XML declaration
//   !DTD <text>                               a document type declaration
//   <name                                     an element
//    @name=value                              its attributes, sorted by name
//    "text                                    character data (CDATA included)
//    !comment                                 a comment
//    ?target data                             a processing instruction
//    &name                                    an entity reference left unresolved
// Backslash, line feed, carriage return and tab inside names, values and
// texts are written as \\, \n, \r and \t, so that every item stays on its
// line. Adjacent pieces of character data are one text. Only the writer's
// indentation is dropped: character data that begins with a line break and
// holds nothing but line breaks and spaces. Every other text is kept exactly,
// blanks included, so that no real difference is hidden.
#ifndef CANONICALXML_H
#define CANONICALXML_H

#include <QBuffer>
#include <QByteArray>
#include <QCryptographicHash>
#include <QIODevice>
#include <QString>
#include <QVector>
#include <QXmlStreamReader>

#include <algorithm>
#include <functional>

namespace ModusTest {

class CanonicalXml
{
public:
    // Receives each line of the canonical form, with its line feed.
    using Sink = std::function<void(const QByteArray &line)>;

    explicit CanonicalXml(Sink sink) : sink(std::move(sink)) { }

    // Reads the whole document from `device` and hands its canonical lines
    // to the sink. Returns false, with the reason and position in `error`,
    // when the document is not well-formed.
    bool write(QIODevice *device, QString *error = nullptr)
    {
        QXmlStreamReader reader(device);
        reader.setNamespaceProcessing(false);
        while (!reader.atEnd()) {
            const QXmlStreamReader::TokenType token = reader.readNext();
            if (token != QXmlStreamReader::Characters)
                flushText();
            writeToken(reader, token);
        }
        flushText();
        if (!reader.hasError())
            return true;
        if (error)
            *error = QStringLiteral("line %1, column %2: %3")
                         .arg(reader.lineNumber())
                         .arg(reader.columnNumber())
                         .arg(reader.errorString());
        return false;
    }

    // How many elements the document held.
    qint64 elementCount() const { return elements; }

    // A name, value or text with the characters that would break its line
    // escaped.
    static QByteArray escaped(const QStringRef &text)
    {
        QByteArray result;
        const QByteArray utf8 = text.toUtf8();
        result.reserve(utf8.size());
        for (const char c : utf8) {
            switch (c) {
            case '\\':
                result += "\\\\";
                break;
            case '\n':
                result += "\\n";
                break;
            case '\r':
                result += "\\r";
                break;
            case '\t':
                result += "\\t";
                break;
            default:
                result += c;
            }
        }
        return result;
    }

    // Whether character data is only the indentation a writer puts between
    // elements: a line break first, then nothing but line breaks and spaces.
    static bool isIndentation(const QString &text)
    {
        if (!text.startsWith(QLatin1Char('\n')))
            return false;
        return std::all_of(text.cbegin(), text.cend(),
            [](QChar c) { return c == QLatin1Char('\n') || c == QLatin1Char(' '); });
    }

private:
    void writeToken(const QXmlStreamReader &reader, QXmlStreamReader::TokenType token)
    {
        switch (token) {
        case QXmlStreamReader::StartDocument:
            line("?xml " + reader.documentVersion().toUtf8() + ' '
                + reader.documentEncoding().toUtf8()
                + (reader.isStandaloneDocument() ? " standalone" : ""));
            break;
        case QXmlStreamReader::DTD:
            line("!DTD " + escaped(reader.text()));
            break;
        case QXmlStreamReader::StartElement:
            startElement(reader);
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::Characters:
            text += reader.text();
            break;
        case QXmlStreamReader::Comment:
            line(indent(depth) + '!' + escaped(reader.text()));
            break;
        case QXmlStreamReader::ProcessingInstruction:
            line(indent(depth) + '?' + escaped(reader.processingInstructionTarget()) + ' '
                + escaped(reader.processingInstructionData()));
            break;
        case QXmlStreamReader::EntityReference:
            line(indent(depth) + '&' + escaped(reader.name()));
            break;
        default:
            break;
        }
    }

    void startElement(const QXmlStreamReader &reader)
    {
        ++elements;
        line(indent(depth) + '<' + escaped(reader.qualifiedName()));
        ++depth;
        QVector<QByteArray> attributes;
        for (const QXmlStreamAttribute &attribute : reader.attributes())
            attributes.append(
                escaped(attribute.qualifiedName()) + '=' + escaped(attribute.value()));
        // The name ends at the first "=", which a name cannot hold: sorting
        // the lines sorts by name.
        std::sort(
            attributes.begin(), attributes.end(), [](const QByteArray &a, const QByteArray &b) {
                return a.left(a.indexOf('=')) < b.left(b.indexOf('='));
            });
        const QByteArray prefix = indent(depth) + '@';
        for (const QByteArray &attribute : attributes)
            line(prefix + attribute);
    }

    void flushText()
    {
        if (!text.isEmpty() && !isIndentation(text))
            line(indent(depth) + '"' + escaped(QStringRef(&text)));
        text.clear();
    }

    static QByteArray indent(int level) { return QByteArray(qMax(0, level), ' '); }

    void line(const QByteArray &content) { sink(content + '\n'); }

    Sink sink;
    QString text;
    int depth = 0;
    qint64 elements = 0;
};

// The canonical form of a whole document as one text; empty, with the
// reason in `error`, when the document is not well-formed.
inline QByteArray canonicalXml(const QByteArray &xml, QString *error = nullptr)
{
    QByteArray result;
    CanonicalXml canonical([&result](const QByteArray &line) { result += line; });
    QBuffer buffer;
    buffer.setData(xml);
    buffer.open(QIODevice::ReadOnly);
    return canonical.write(&buffer, error) ? result : QByteArray();
}

// The SHA-256 digest of the canonical form of the document read from
// `device`, in hexadecimal, without holding the form itself; empty, with
// the reason in `error`, when the document is not well-formed. `elements`,
// when given, receives how many elements it held.
inline QByteArray canonicalDigest(
    QIODevice *device, qint64 *elements = nullptr, QString *error = nullptr)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    CanonicalXml canonical([&hash](const QByteArray &line) { hash.addData(line); });
    if (!canonical.write(device, error))
        return QByteArray();
    if (elements)
        *elements = canonical.elementCount();
    return hash.result().toHex();
}

} // namespace ModusTest

#endif // CANONICALXML_H

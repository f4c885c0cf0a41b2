// Reads fuzzed bytes with the scanner of written documents and checks what
// it promises: a text it accepts is one QXmlStreamReader reads without a
// fault into the same tokens (blank text dropped on both sides, as the page
// trees drop it).

#include "FuzzSupport.h"

#include "CRenderXmlScanner.h"

#include <QStringList>
#include <QXmlStreamReader>

namespace {

// Every token as a line: "<name a=v ...", ">", text as "'..." (adjacent
// pieces joined, blank text dropped) and CDATA as "[...".
class Tokens : public CRenderXmlScanner::Handler
{
public:
    // Builds "name=value" pairs in document order. Positions and depth are ignored, since only the
    // tokens are compared.
    bool startElement(CRenderUtf8 name, const Render_Attribute_struct *attributes, int count,
        int /*line*/, int /*column*/, int /*depth*/, qint64 /*tagStart*/) override
    {
        QStringList pairs;
        for (int i = 0; i < count; ++i)
            pairs << attributes[i].name.toString() + QLatin1Char('=')
                    + attributes[i].value.toString();
        addTag(name.toString(), pairs);
        return true;
    }
    void endElement(int /*depth*/, qint64 /*tagEnd*/) override { endTag(); }
    void characters(CRenderUtf8 text, bool cdata) override { add(text.toString(), cdata); }

    // Used by the scanner's callbacks and by streamed alike, so both sides format a tag the same
    // way: an element a with x="1" becomes "<a x=1", and one without attributes keeps the trailing
    // space.
    void addTag(const QString &name, const QStringList &pairs)
    {
        dropBlankText();
        lines.append(QLatin1Char('<') + name + QLatin1Char(' ') + pairs.join(QLatin1Char(' ')));
    }
    void endTag()
    {
        dropBlankText();
        lines.append(QStringLiteral(">"));
    }
    // The two readers may split a text at different places, so adjacent pieces are joined: "ab"
    // then "c" gives "'abc". CDATA gets its own line, and text after it starts a new one because
    // the last line then begins with "[".
    void add(const QString &text, bool cdata)
    {
        if (cdata) {
            dropBlankText();
            lines.append(QLatin1Char('[') + text);
        } else if (!lines.isEmpty() && lines.last().startsWith(QLatin1Char('\''))) {
            // Blankness is not judged yet, as a later piece may add visible characters: " "
            // followed by "x" must stay as "' x".
            lines.last().append(text);
        } else {
            lines.append(QLatin1Char('\'') + text);
        }
    }
    // Text after the last tag has no following token to trigger the drop, so it is done here.
    QStringList finished()
    {
        dropBlankText();
        return lines;
    }

private:
    // Looks at the last line only and skips its marker with mid(1). A line of spaces and newlines
    // goes, "' x" stays with its leading space, and blank CDATA stays because it starts with "[".
    void dropBlankText()
    {
        if (!lines.isEmpty() && lines.last().startsWith(QLatin1Char('\''))
            && lines.last().mid(1).trimmed().isEmpty())
            lines.removeLast();
    }
    QStringList lines;
};

// Returns the tokens gathered so far even when the scan is refused, so the caller must look at
// accepted first.
QStringList scanned(const QByteArray &bytes, bool *accepted)
{
    Tokens tokens;
    CRenderXmlScanner scanner(100);
    *accepted = scanner.scan(bytes.constData(), bytes.size(), &tokens);
    return tokens.finished();
}

// Writes to error only on a fault; the caller passes an empty string and takes any text in it as a
// refusal.
QStringList streamed(const QByteArray &bytes, QString *error)
{
    Tokens tokens;
    QXmlStreamReader reader(bytes);
    // Names are compared as written, prefix included, and an undeclared prefix must not count as a
    // fault.
    reader.setNamespaceProcessing(false);
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            QStringList pairs;
            for (const QXmlStreamAttribute &a : reader.attributes())
                pairs << a.qualifiedName() + QLatin1Char('=') + a.value();
            tokens.addTag(reader.qualifiedName().toString(), pairs);
            break;
        }
        case QXmlStreamReader::EndElement:
            tokens.endTag();
            break;
        case QXmlStreamReader::Characters:
            tokens.add(reader.text().toString(), reader.isCDATA());
            break;
        // Comments, processing instructions and the like add no token, so text on both sides of a
        // comment is joined.
        default:
            break;
        }
    }
    if (reader.hasError())
        *error = reader.errorString();
    return tokens.finished();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int * /*argc*/, char *** /*argv*/)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Wraps the input without copying it; data stays valid for the whole call.
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    bool accepted = false;
    const QStringList tokens = scanned(bytes, &accepted);
    // The promise runs one way: the scanner may refuse what the stream reader accepts, so a
    // refusal ends the check.
    if (!accepted)
        return 0;
    QString error;
    const QStringList reference = streamed(bytes, &error);
    if (!error.isEmpty())
        fuzz::fail("the scanner accepted what the stream reader refuses:", error);
    // Compares order and content at once; on a mismatch the scanner's tokens are printed first,
    // then the reference.
    if (reference != tokens)
        fuzz::fail("the scanner and the stream reader report different tokens",
            tokens.join(QLatin1Char('|')) + QLatin1String(" / ")
                + reference.join(QLatin1Char('|')));
    return 0;
}

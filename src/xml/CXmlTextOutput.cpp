#include "CXmlTextOutput.h"

namespace {

const int chunkSize = 32768;

bool needsEscape(ushort c)
{
    return c == '<' || c == '>' || c == '&' || c == '"' || c == '\r' || c == '\n' || c == '\t'
        || c >= 0x80;
}

} // namespace

CXmlTextOutput::CXmlTextOutput()
{
    chunk.reserve(chunkSize + 64);
}

CXmlTextOutput::~CXmlTextOutput() = default;

bool CXmlTextOutput::begin(const char *codecName, QByteArray *out)
{
    QTextCodec *named = out ? QTextCodec::codecForName(codecName) : nullptr;
    if (!named)
        return false;
    output = out;
    chunk.resize(0);
    if (named != codec) {
        codec = named;
        utf8 = codec->mibEnum() == 106;
        encodable.fill(0, 65536);
    }
    // A stream writes no byte order mark unless asked to.
    state.reset(new QTextCodec::ConverterState(QTextCodec::IgnoreHeader));
    return true;
}

void CXmlTextOutput::finish()
{
    if (output)
        flushChunk();
    output = nullptr;
}

void CXmlTextOutput::put(const QChar *text, int length)
{
    if (chunk.size() + length > chunkSize)
        flushChunk();
    chunk.append(text, length);
}

void CXmlTextOutput::put(QLatin1String text)
{
    if (chunk.size() + text.size() > chunkSize)
        flushChunk();
    chunk.append(text);
}

void CXmlTextOutput::put(QChar c)
{
    if (chunk.size() >= chunkSize)
        flushChunk();
    chunk.append(c);
}

void CXmlTextOutput::putSpaces(int count)
{
    if (count <= 0)
        return;
    if (spaces.size() < count)
        spaces = QString(count + 64, QLatin1Char(' '));
    put(spaces.constData(), count);
}

// The escaping of QDomNode::save(): "<" and "&" always; '"' except in the
// text of an element; ">" after "]]"; in attribute values also tab, line
// feed and carriage return; in text a carriage return; and every character
// the codec cannot encode as a hexadecimal character reference.
void CXmlTextOutput::putEscaped(QStringView text, EscapeMode mode)
{
    const QChar *data = text.data();
    const int length = int(text.size());
    const bool quotes = mode != EscapeText;
    const bool whitespace = mode == EscapeAttribute;
    const bool carriageReturn = mode == EscapeText || mode == EscapeTextQuotes;
    int runStart = 0;
    for (int i = 0; i < length; ++i) {
        const ushort c = data[i].unicode();
        if (!needsEscape(c))
            continue;
        const char *replacement = nullptr;
        if (c == '<')
            replacement = "&lt;";
        else if (c == '"' && quotes)
            replacement = "&quot;";
        else if (c == '&')
            replacement = "&amp;";
        else if (c == '>' && i >= 2 && data[i - 1] == QLatin1Char(']')
            && data[i - 2] == QLatin1Char(']'))
            replacement = "&gt;";
        else if (whitespace && (c == '\n' || c == '\r' || c == '\t'))
            replacement = c == '\n' ? "&#xa;" : (c == '\r' ? "&#xd;" : "&#x9;");
        else if (carriageReturn && c == '\r')
            replacement = "&#xd;";
        else if (c < 0x80 || canEncode(c))
            continue;
        put(data + runStart, i - runStart);
        runStart = i + 1;
        if (replacement)
            put(QLatin1String(replacement));
        else
            putReference(c);
    }
    put(data + runStart, length - runStart);
}

void CXmlTextOutput::putEncoded(const QByteArray &bytes)
{
    flushChunk();
    output->append(bytes);
}

void CXmlTextOutput::putReference(ushort code)
{
    put(QLatin1String("&#x"));
    put(QString::number(code, 16));
    put(QChar(';'));
}

bool CXmlTextOutput::canEncode(ushort code)
{
    if (utf8)
        return true;
    quint8 &known = encodable[code];
    if (!known)
        known = codec->canEncode(QChar(code)) ? 1 : 2;
    return known == 1;
}

void CXmlTextOutput::flushChunk()
{
    if (chunk.isEmpty())
        return;
    output->append(codec->fromUnicode(chunk.constData(), chunk.size(), state.get()));
    chunk.resize(0);
}

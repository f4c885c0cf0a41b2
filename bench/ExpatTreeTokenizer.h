// Feeds a CXmlTreeSink from expat, for the benchmarks: one XML_Parse over
// the whole buffer, names, values and text decoded from expat's UTF-8 into
// UTF-16 buffers that are reused, so that the comparison with
// QXmlStreamReader is of the tokenizers and not of allocations. Expat's own
// protection against entity amplification stays on (its default).
#ifndef EXPATTREETOKENIZER_H
#define EXPATTREETOKENIZER_H

#include "CXmlTreeSink.h"

#include <QByteArray>
#include <QString>
#include <QVarLengthArray>

#include <expat.h>

#include <vector>

class ExpatTreeTokenizer
{
public:
    bool read(const QByteArray &bytes, CXmlTreeSink *target)
    {
        sink = target;
        parser = XML_ParserCreate(nullptr);
        XML_SetUserData(parser, this);
        XML_SetElementHandler(parser, &ExpatTreeTokenizer::onStart, &ExpatTreeTokenizer::onEnd);
        XML_SetCharacterDataHandler(parser, &ExpatTreeTokenizer::onCharacters);
        XML_SetCdataSectionHandler(
            parser, &ExpatTreeTokenizer::onCdataStart, &ExpatTreeTokenizer::onCdataEnd);
        const bool ok = XML_Parse(parser, bytes.constData(), bytes.size(), 1) == XML_STATUS_OK;
        if (!ok) {
            error = QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(parser)));
            line = int(XML_GetCurrentLineNumber(parser));
            column = int(XML_GetCurrentColumnNumber(parser));
        }
        XML_ParserFree(parser);
        parser = nullptr;
        return ok;
    }

    QString error;
    int line = 0;
    int column = 0;

private:
    // Appends the UTF-8 text (valid: expat checked it) as UTF-16.
    static void decode(const char *text, int length, std::vector<char16_t> *out)
    {
        const unsigned char *p = reinterpret_cast<const unsigned char *>(text);
        const unsigned char *end = p + (length < 0 ? int(qstrlen(text)) : length);
        while (p < end) {
            char32_t c = *p++;
            if (c >= 0xF0) {
                c = ((c & 0x07) << 18) | ((p[0] & 0x3F) << 12) | ((p[1] & 0x3F) << 6)
                    | (p[2] & 0x3F);
                p += 3;
            } else if (c >= 0xE0) {
                c = ((c & 0x0F) << 12) | ((p[0] & 0x3F) << 6) | (p[1] & 0x3F);
                p += 2;
            } else if (c >= 0xC0) {
                c = ((c & 0x1F) << 6) | (p[0] & 0x3F);
                p += 1;
            }
            if (c >= 0x10000) {
                out->push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
                out->push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
            } else {
                out->push_back(char16_t(c));
            }
        }
    }

    static void onStart(void *data, const XML_Char *name, const XML_Char **attributes)
    {
        auto *self = static_cast<ExpatTreeTokenizer *>(data);
        std::vector<char16_t> &buffer = self->buffer;
        buffer.clear();
        QVarLengthArray<int, 64> bounds; // start of each piece in buffer
        bounds.append(0);
        decode(name, -1, &buffer);
        for (const XML_Char **a = attributes; *a; ++a) {
            bounds.append(int(buffer.size()));
            decode(*a, -1, &buffer);
        }
        bounds.append(int(buffer.size()));
        const auto view = [&](int piece) {
            return QStringView(buffer.data() + bounds[piece], bounds[piece + 1] - bounds[piece]);
        };
        QVarLengthArray<CXmlAttributeView, 32> views;
        for (int piece = 1; piece + 1 < bounds.size(); piece += 2)
            views.append({view(piece), view(piece + 1)});
        // Expat's position of an element is where its start tag begins,
        // QXmlStreamReader's (and QDom's) where it ends.
        self->sink->startElement(view(0), views.constData(), views.size(),
            int(XML_GetCurrentLineNumber(self->parser)),
            int(XML_GetCurrentColumnNumber(self->parser)));
    }

    static void onEnd(void *data, const XML_Char *)
    {
        static_cast<ExpatTreeTokenizer *>(data)->sink->endElement();
    }

    static void onCharacters(void *data, const XML_Char *text, int length)
    {
        auto *self = static_cast<ExpatTreeTokenizer *>(data);
        self->buffer.clear();
        decode(text, length, &self->buffer);
        self->sink->characters(
            QStringView(self->buffer.data(), qsizetype(self->buffer.size())), self->inCdata);
    }

    static void onCdataStart(void *data)
    {
        static_cast<ExpatTreeTokenizer *>(data)->inCdata = true;
    }
    static void onCdataEnd(void *data) { static_cast<ExpatTreeTokenizer *>(data)->inCdata = false; }

    XML_Parser parser = nullptr;
    CXmlTreeSink *sink = nullptr;
    std::vector<char16_t> buffer;
    bool inCdata = false;
};

#endif // EXPATTREETOKENIZER_H

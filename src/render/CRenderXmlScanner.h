#ifndef CRENDERXMLSCANNER_H
#define CRENDERXMLSCANNER_H

#include "CRenderUtf8.h"

#include <QString>
#include <QVarLengthArray>

#include <array>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

// A one-pass reader of the documents the converter writes: UTF-8 text
// without a byte order mark or a document type, elements, attributes,
// character data with the predefined entities and character references,
// comments, processing instructions and CDATA sections. It decodes only what
// its handler keeps: the content of an element the handler declines is
// checked but not converted.
//
// It accepts only text it fully understands and knows to be well-formed
// (names in ASCII, tags that match, one document element, characters that
// XML allows); for anything else scan() returns false without an error
// message, and the caller reads the text again with QXmlStreamReader, which
// either reads it or names the exact fault.
class CRenderXmlScanner
{
public:
    // A start tag as one record: what Handler::startElement() is told, and
    // whether the element is empty ("/>").
    struct Tag
    {
        CRenderUtf8 name;
        const Render_Attribute_struct *attributes = nullptr;
        int count = 0;
        int line = 0;
        int column = 0;
        int depth = 0;
        qint64 tagStart = 0;
        qint64 tagEnd = 0; // the byte after the tag's ">"
        bool empty = false;
    };

    class Handler
    {
    public:
        virtual ~Handler() = default;
        // Names, values and texts as UTF-8, valid during the call only.
        // depth from 1; tagStart is the byte of the tag's "<". False when
        // the element's content is to be passed over (its end is
        // not reported either).
        virtual bool startElement(CRenderUtf8 name, const Render_Attribute_struct *attributes,
            int count, int line, int column, int depth, qint64 tagStart)
            = 0;
        // tagEnd is the byte after the end tag's ">".
        virtual void endElement(int depth, qint64 tagEnd) = 0;
        virtual void characters(CRenderUtf8 text, bool cdata) = 0;
        // A number the handler gives an attribute's name, reported with
        // the name as Render_Attribute_struct::number; asked once per name
        // and place in a tag of a kind, not for every attribute.
        virtual int attributeNumber(CRenderUtf8 name)
        {
            Q_UNUSED(name);
            return -1;
        }
        // Every start tag is reported by this call, which by default hands
        // it to startElement() and, for an empty element kept, ends it
        // with endElement(): no endElement() follows an empty element's
        // startTag(), whose handler ends it itself when it keeps it. False
        // as startElement().
        virtual bool startTag(const Tag &tag)
        {
            const bool keep = startElement(
                tag.name, tag.attributes, tag.count, tag.line, tag.column, tag.depth, tag.tagStart);
            if (keep && tag.empty)
                endElement(tag.depth, tag.tagEnd);
            return keep;
        }
    };

    // Elements nested deeper than maxDepth are not understood.
    explicit CRenderXmlScanner(int maxDepth);

    bool scan(const char *data, qint64 size, Handler *handler);

private:
    // Tags of a kind repeat their attributes in the same order: the name
    // met last at the same place of a tag of that name's length and first
    // and last bytes is compared first (with the "=" and the quote after it,
    // sixteen bytes at once), instead of reading the name byte by byte.
    // Spans of the text scanned.
    enum : int { GuessTags = 64, GuessPlaces = 32 };
    // A mask that no compare of sixteen bytes fills.
    enum : unsigned { NoPattern = 1u << 16 };
    struct NameGuess
    {
        CRenderUtf8 name;
        int number = -1; // the handler's number of the name
#ifdef __SSE2__
        // The name, "=" and a double quote, and which of the sixteen bytes
        // they take (NoPattern when the name is longer than fourteen bytes).
        __m128i pattern = _mm_setzero_si128();
        unsigned mask = NoPattern;
#endif
    };
    struct TagGuesses
    {
        // Tags of a kind with and without an optional attribute alternate:
        // each place keeps the name met there before the last one too.
        std::array<NameGuess, GuessPlaces> places;
        std::array<NameGuess, GuessPlaces> alternates;
        // The names at the first `distinct` places were found different in
        // a tag that held them all: a tag made of them is checked for a
        // repeated name without a comparison.
        int distinct = 0;
        // Which places hold their alternates since the names last changed
        // (a bit per place), and the last two arrangements found different
        // in a tag: tags of a kind that alternate are not compared again
        // either.
        unsigned swapped = 0;
        struct Known
        {
            unsigned swapped;
            int distinct;
        };
        std::array<Known, 2> known {};
        int knownLast = 0;
    };
    // How an attribute's name was found among its place's guesses.
    enum class NameFound { Guess, Alternate, New };
    void swappedAt(TagGuesses *guesses, int count);
    void newNameAt(TagGuesses *guesses, int count);
    bool readDeclaration();
    bool readMarkup(bool inside);
    bool readOtherMarkup(bool inside);
    bool readStartTag();
    const char *tagNameEnd(const char *from);
    const char *checkedNameEnd(const char *from) const;
    void deliverStart(const char *tag, int nameSize, int depth, bool empty);
    bool readEndTag();
    bool readText(const char *to);
    bool readCharacters(const char *from, const char *to, bool cdata);
    // A value or text: its bytes in the text (offset -1), or `size` bytes
    // decoded into `decoded` from `offset` on.
    struct Place
    {
        const char *bytes;
        int size;
        qint64 offset;
    };
    bool readRun(const char *from, const char *to, bool text, qint64 offset, Place *place);
    CRenderUtf8 utf8(const Place &place) const;
    char *roomFor(qint64 bytes);
    const char *readAttributes(const char *from, bool record);
    const char *readOtherAttributes(const char *cursor, TagGuesses *guesses, bool record);
    const char *readUsualAttributes(const char *cursor, TagGuesses *guesses);
    const char *readAttribute(const char *c, NameGuess *guess, NameGuess *alternate,
        Render_Attribute_struct *attribute, NameFound *found);
    const char *attributeNameEnd(
        const char *c, NameGuess *guess, NameGuess *alternate, NameFound *found);
    const char *skipBlanksInTag(const char *c);
    bool isTagClose(const char *c) const;
    void keepAttribute();
    const char *readSpecialValue(const char *name, const char *value, char quote);
    void countLines(const char *to);
    void countTagLines(const char *tag);
    bool isBlankBetween(const char *from, const char *to);
    bool isIndentation(const char *from, const char *to);
    const char *indentedTag();

    const int maxDepth;
    const char *begin = nullptr;
    const char *end = nullptr;
    const char *position = nullptr;
    Handler *handler = nullptr;
    // Open elements: the bytes of their names.
    std::vector<CRenderUtf8> open;
    int passOverFrom = 0; // while above 0: the depth of the element passed over
    bool rootSeen = false;
    bool tagBefore = false; // the markup read last was a start or an end tag
    int line = 1;
    const char *lineCounted = nullptr;
    const char *lineStart = nullptr;
    // The tag read last may hold a line end (between its attributes or in a
    // value): its lines are counted before it is reported.
    bool lineEndInTag = false;
    std::vector<char> decoded; // the UTF-8 of the tag's values or the text read last
    // The attributes of the tag read last, as reported: names and plain
    // values as spans of the text; a value that had to be decoded is set
    // from `decodedValues` once the tag is read (`decoded` may move while
    // it grows).
    int viewRoom = 32; // views.size(), before views for its constructor
    std::vector<Render_Attribute_struct> views;
    Tag tagRead; // the start tag reported last
    int viewCount = 0;
    struct DecodedValue
    {
        int index;
        Place place;
    };
    QVarLengthArray<DecodedValue, 8> decodedValues;
    bool sameNameInTag() const;
    std::vector<TagGuesses> nameGuesses;
#ifdef __SSE2__
    // A tag name (shorter than sixteen bytes) met last, by its first, second
    // and tenth bytes.
    struct TagNameGuess
    {
        __m128i pattern;
        unsigned mask = 0; // the bytes of the name
        int size = 0;
    };
    enum : int { GuessTagNames = 256 };
    std::array<TagNameGuess, GuessTagNames> tagNameGuesses;
#endif
    TagGuesses &guessesFor(const char *name, const char *stop);
    void guessName(const char *name, int size, NameGuess *guess);
    bool isGuess(const char *c, const NameGuess &guess) const;
    static const char *readGuessedAttribute(const char *c, const NameGuess &guess,
        Render_Attribute_struct *attribute, const char *textEnd);
    const char *closeTag(const char *c, TagGuesses *guesses);
};

#endif // CRENDERXMLSCANNER_H

#include "CRenderSceneBuilderSivra.h"

#include "CConvertUtils.h"
#include "CRenderPageTree.h"
#include "CRenderScene.h"
#include "CRenderXmlScanner.h"
#include "CSchLibrary.h"
#include "CSchLibraryElement.h"
#include "CXmlLimits.h"
#include "CXmlTreeBuilder.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QFile>
#include <QPolygonF>
#include <QSet>
#include <QStringList>
#include <QTextStream>
#include <QVarLengthArray>
#include <QXmlStreamReader>
#include <QtMath>

#ifdef Q_OS_UNIX
#include <sys/mman.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <climits>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace N = RenderName;
using PageElement = CRenderPageTree::Element;

namespace {

const double maxPageSize = 100000;
const QColor black(Qt::black);
const double defaultSymbolSize = 16;
const int feedSize = 1 << 20;

// The value of an attribute without a copy, to parse, compare or look up
// while the tree stands; never to keep (use attribute() for that).
QString raw(const CXmlElement &element, const QString &name)
{
    const QStringView value = element.attributeView(name);
    return QString::fromRawData(value.data(), int(value.size()));
}

CRenderUtf8 raw(const PageElement &element, N::Key name)
{
    return element.view(name);
}

// A whole number as QString::toInt reads it; the plain "-12" a written
// document holds (at most nine digits) without the general parser.
int integer(QStringView text, bool *ok = nullptr)
{
    const qsizetype sign = !text.isEmpty() && text.front() == QLatin1Char('-') ? 1 : 0;
    const qsizetype digits = text.size() - sign;
    int value = 0;
    for (qsizetype i = sign; digits > 0 && digits <= 9 && i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return text.toInt(ok);
        value = value * 10 + int(c - u'0');
    }
    if (digits <= 0 || digits > 9)
        return text.toInt(ok);
    if (ok)
        *ok = true;
    return sign ? -value : value;
}

// The same for a value of the page tree, read in its bytes.
int integer(CRenderUtf8 text, bool *ok = nullptr)
{
    if (text.isEmpty()) {
        if (ok)
            *ok = false; // as QString::toInt reads an empty text
        return 0;
    }
    const int sign = text.data()[0] == '-' ? 1 : 0;
    const int digits = text.size() - sign;
    if (digits <= 0 || digits > 9)
        return integer(CRenderUtf8::Wide(text).view(), ok);
    int value = 0;
    for (int i = sign; i < text.size(); ++i) {
        const char c = text.data()[i];
        if (c < '0' || c > '9')
            return integer(CRenderUtf8::Wide(text).view(), ok);
        value = value * 10 + int(c - '0');
    }
    if (ok)
        *ok = true;
    return sign ? -value : value;
}

double numberIn(QStringView text, double fallback)
{
    bool ok = false;
    const double value = CRenderScene::number(text, &ok);
    return ok ? CRenderScene::clampCoordinate(value) : fallback;
}

double number(const CXmlElement &element, const QString &name, double fallback = 0)
{
    return numberIn(element.attributeView(name), fallback);
}

// A number of the page tree, a plain decimal read at once.
double numberIn(const CRenderUtf8 &text, double fallback)
{
    if (text.isEmpty())
        return fallback; // what toDouble makes of it
    const char *const end = text.data() + text.size();
    double value = 0;
    if (CRenderScene::readDecimal(text.data(), end, &value) == end)
        return CRenderScene::clampCoordinate(value);
    bool ok = false;
    value = CRenderScene::number(text, &ok);
    return ok ? CRenderScene::clampCoordinate(value) : fallback;
}

double number(const PageElement &element, N::Key name, double fallback = 0)
{
    return numberIn(element.view(name), fallback);
}

// "x,y x,y ..." (blanks between points, a comma inside a point), times `factor`.
template<typename Text> QVector<QPointF> pointList(const Text &text, double factor)
{
    QVector<QPointF> points;
    points.reserve(int(text.count(QLatin1Char(','))));
    const int size = int(text.size());
    for (int start = 0; start < size;) {
        int end = int(text.indexOf(QLatin1Char(' '), start));
        if (end < 0)
            end = size;
        const Text pair = text.mid(start, end - start);
        start = end + 1;
        const int comma = int(pair.indexOf(QLatin1Char(',')));
        if (comma < 0)
            continue;
        points.append(
            QPointF(CRenderScene::clampCoordinate(CRenderScene::number(pair.left(comma)) * factor),
                CRenderScene::clampCoordinate(CRenderScene::number(pair.mid(comma + 1)) * factor)));
    }
    return points;
}

using PointBuffer = QVarLengthArray<QPointF, 32>;

// The points of a list of plain decimals ("160.0,160.0 256.0,208.0", any
// number of blanks between points) in one pass; false at anything else.
bool readPlainPoints(const char *c, const char *end, double factor, PointBuffer *points)
{
    while (c != end) {
        if (*c == ' ') {
            ++c;
            continue;
        }
        double x = 0;
        double y = 0;
        const char *comma = CRenderScene::readDecimal(c, end, &x);
        if (!comma || comma == end || *comma != ',')
            return false;
        c = CRenderScene::readDecimal(comma + 1, end, &y);
        if (!c || (c != end && *c != ' '))
            return false;
        points->append(QPointF(
            CRenderScene::clampCoordinate(x * factor), CRenderScene::clampCoordinate(y * factor)));
    }
    return true;
}

// Any list, point by point as pointList() above reads it.
void readPoints(const char *c, const char *end, double factor, PointBuffer *points)
{
    while (c < end) {
        const auto *found = static_cast<const char *>(std::memchr(c, ' ', size_t(end - c)));
        const char *blank = found ? found : end;
        const auto *comma = static_cast<const char *>(std::memchr(c, ',', size_t(blank - c)));
        if (comma) {
            const double x = CRenderScene::number(CRenderUtf8(c, int(comma - c)));
            const double y = CRenderScene::number(CRenderUtf8(comma + 1, int(blank - comma - 1)));
            points->append(QPointF(CRenderScene::clampCoordinate(x * factor),
                CRenderScene::clampCoordinate(y * factor)));
        }
        c = blank + 1;
    }
}

// The bounding rectangle of points, as QPolygonF gives it.
QRectF boundsOf(const Render_Span<QPointF> &points)
{
    if (points.isEmpty())
        return QRectF(0, 0, 0, 0);
    double left = points.first().x();
    double right = left;
    double top = points.first().y();
    double bottom = top;
    for (const QPointF &point : points) {
        left = qMin(left, point.x());
        right = qMax(right, point.x());
        top = qMin(top, point.y());
        bottom = qMax(bottom, point.y());
    }
    return QRectF(left, top, right - left, bottom - top);
}

} // namespace

// The points of a value of the page tree, read in place, into the scene
// being built as the points of `primitive`; false when there are none.
bool CRenderSceneBuilderSivra::readPointList(
    const CRenderUtf8 &text, double factor, Render_Primitive_struct *primitive) const
{
    const char *const end = text.data() + text.size();
    PointBuffer points;
    if (!readPlainPoints(text.data(), end, factor, &points)) {
        points.clear();
        readPoints(text.data(), end, factor, &points);
    }
    current->setPoints(primitive, points.constData(), points.size());
    return !points.isEmpty();
}

namespace {

// "alignVert" as a number, 1 (the middle) when it is absent.
int verticalAlignment(const PageElement &element)
{
    return element.has(N::AlignVert) ? integer(element.view(N::AlignVert)) : 1;
}

// Any "x y", as numbers are read.
QPointF originPointOf(const CRenderUtf8 &origin)
{
    const int blank = origin.indexOf(' ');
    if (blank < 0 || origin.indexOf(' ', blank + 1) >= 0)
        return QPointF();
    return QPointF(CRenderScene::clampCoordinate(CRenderScene::number(origin.left(blank)) * 8),
        CRenderScene::clampCoordinate(CRenderScene::number(origin.mid(blank + 1)) * 8));
}

// "x y" in Modus units, as output units; two plain decimals read at once.
QPointF originPoint(const PageElement &view)
{
    const CRenderUtf8 origin = view.view(N::Origin);
    const char *const end = origin.data() + origin.size();
    double x = 0;
    double y = 0;
    const char *blank = CRenderScene::readDecimal(origin.data(), end, &x);
    if (blank && blank != end && *blank == ' '
        && CRenderScene::readDecimal(blank + 1, end, &y) == end) {
        return QPointF(CRenderScene::clampCoordinate(x * 8), CRenderScene::clampCoordinate(y * 8));
    }
    return originPointOf(origin);
}

Render_Primitive_struct stroked(
    Render_Primitive_struct::Kind kind, const QColor &color, double width)
{
    Render_Primitive_struct p;
    p.kind = kind;
    p.stroke = color;
    p.strokeWidth = width;
    return p;
}

Render_Primitive_struct rectangle(
    const QRectF &rect, const QColor &stroke, const QColor &fill, double width = 1)
{
    Render_Primitive_struct p = stroked(Render_Primitive_struct::Rect, stroke, width);
    p.rect = rect;
    p.fill = fill;
    return p;
}

Render_Primitive_struct textIn(CRenderScene *scene, const QRectF &box, QStringView text,
    double size, const QColor &color, int alignH, int alignV)
{
    Render_Primitive_struct p;
    p.kind = Render_Primitive_struct::Text;
    p.rect = box;
    scene->setText(&p, text);
    p.fontSize = qBound(1.0, size, 500.0);
    p.fill = color.isValid() ? color : black;
    p.alignH = alignH;
    p.alignV = alignV;
    return p;
}

int layerOf(const PageElement &element)
{
    bool ok = false;
    const int layer = integer(raw(element.first(N::PropertyView), N::Layer), &ok);
    return ok ? layer : 1;
}

// The identity translated by `first`, then by `second`, to the last bit as
// QTransform::translate() makes it (a translation by zero leaves it as it
// is), without its general case.
QTransform shifted(const QPointF &first, const QPointF &second)
{
    const bool byFirst = first.x() != 0 || first.y() != 0;
    QPointF by = byFirst ? first : QPointF(0, 0);
    if (second.x() != 0 || second.y() != 0)
        by = byFirst ? QPointF(by.x() + second.x(), by.y() + second.y()) : second;
    return QTransform(1, 0, 0, 1, by.x(), by.y());
}

int normalisedRotation(int rotation)
{
    return ((rotation % 360) + 360) % 360;
}

bool swapsFrame(int rotation)
{
    return rotation == 90 || rotation == -90 || rotation == 270 || rotation == -270;
}

// Reads a scheme document in one QXmlStreamReader pass: the document
// without the scheme's objects into one tree (on the pass over the whole
// document), the top-level objects of one page into another. An object's
// page is the "page" of its first "Property_View"; until that child has
// come, the object's tokens wait in a small buffer, which in a written
// document holds only the object's start tag. The objects of other pages
// are passed over once their page is known.
//
// Its tokens come either from the scanner of written documents (scan(),
// which knows the byte places of tags) or from a QXmlStreamReader (read(),
// for any other text and for the exact message of a fault).
class SivraPageReader : public CRenderXmlScanner::Handler
{
public:
    SivraPageReader(CXmlDocument *styles, CRenderPageTree *page, int wantedPage)
        : pageTree(page), wanted(wantedPage), keepStyles(styles != nullptr)
    {
        pageTree->clear();
        if (styles)
            stylesBuilder.reset(new CXmlTreeBuilder(styles));
        const QString holder = QStringLiteral("Page");
        pageTree->startElement(holder, nullptr, 0, -1, -1);
    }

    // Reads the device from where it stands to its end.
    bool read(QIODevice *device, QString *error);
    // Reads a whole text the scanner of written documents understands;
    // false when it does not (nothing is reported then: read it again with
    // read(), into fresh trees). `mapped`: the text is a file mapped into
    // memory, whose pages already read may be given back.
    bool scan(const char *data, qint64 size, bool mapped);

    bool startElement(CRenderUtf8 name, const Render_Attribute_struct *list, int count, int line,
        int column, int depth, qint64 tagStart) override;
    void endElement(int depth, qint64 tagEnd) override;
    // Inside a top-level object an empty element is added to the page tree
    // as a leaf, without being opened and ended.
    bool startTag(const CRenderXmlScanner::Tag &tag) override;
    void characters(CRenderUtf8 piece, bool cdata) override;
    // Names numbered as the page tree numbers them, so that it takes an
    // attribute without a look at its name.
    int attributeNumber(CRenderUtf8 name) override { return pageTree->attributeNumber(name); }

    int objectPages = 0;
    // Byte places of the top-level objects by page (whole-document pass only).
    QHash<int, QVector<QPair<int, int>>> placesByPage;
    bool placesUsable = true;
    QString rootName;
    bool schemeSeen = false;

private:
    enum Mode { Undecided, Keep, Skip };

    // A start tag as a reader reports it (the stream reader's tags are
    // never empty: their end is reported on its own).
    using Tag = CRenderXmlScanner::Tag;
    // Where a pass of the stream reader stands.
    struct StreamPass
    {
        int depth = 0;
        int skipTo = 0; // while above 0: the depth of the element passed over
        qint64 before = 0; // the reader's character offset before the token
    };

    void reserveFor(qint64 textSize);
    bool feed(QIODevice *device, QXmlStreamReader *reader);
    bool readToken(QXmlStreamReader *reader, StreamPass *pass, QString *error);
    bool takeToken(const QXmlStreamReader &reader, QXmlStreamReader::TokenType token,
        StreamPass *pass, QString *error);
    void noteEncoding(const QXmlStreamReader &reader);
    bool acceptDocumentType(const QXmlStreamReader &reader, QString *error);
    void streamStart(const QXmlStreamReader &reader, StreamPass *pass);
    bool startInObject(const Tag &tag);
    bool startObject(const Tag &tag, int depth, qint64 tagStart);
    void endInObject(int depth, qint64 tagEnd);
    void finishObject(qint64 tagEnd);
    void text(CRenderUtf8 piece, bool cdata, bool whitespace);
    void startStyle(const Tag &tag);
    void decide(int page);
    int bytePlace(qint64 characterOffset);
    int tagStart(int place) const;
    bool isByte(int place, char c) const
    {
        return place >= windowStart && place - windowStart < window.size()
            && window.at(place - windowStart) == c;
    }
    void keepInWindow(const QByteArray &piece);
    QVector<QPair<int, int>> *placesOf(int page);

    std::unique_ptr<CXmlTreeBuilder> stylesBuilder; // on the pass over the whole document
    CRenderPageTree *pageTree;
    const int wanted;
    const bool keepStyles;
    // The bytes read from the last place counted on (the one before it
    // included): enough to find the places of objects, whatever the size
    // of the document.
    QByteArray window;
    int windowStart = 0;

    int schemeDepth = -1; // depth of the open "Sivra_Scheme"
    int objectDepth = -1; // depth of the open top-level object
    Mode mode = Skip;
    int objectPage = 0;
    int objectStart = 0;
    CRenderPageTree::Mark beforeObject; // the tree before the open object
    // The stream reader's tag or text as UTF-8.
    QByteArray streamBytes;
    QVarLengthArray<Render_Attribute_struct, 32> streamViews;
    bool bytesKnown = false; // the places of tags come with them (scan())
    void giveBackRead(qint64 upTo);
    const char *mappedText = nullptr; // scan() of a mapped file
    qint64 givenBack = 0;

    // The places of the page noted last (objects of a page mostly follow
    // one another); taken again from the hash whenever the page changes, so
    // that no insertion comes between.
    QVector<QPair<int, int>> *lastPlaces = nullptr;
    int lastPlacesPage = 0;
    // Characters read so far against bytes, for the byte places.
    qint64 unitsCounted = 0;
    int bytesCounted = 0;
};

// Room for the objects of a page as large as the text (an element per 100
// bytes, an attribute per 20, half the bytes as characters in a written
// document), so that the tree's arrays are not copied as they grow; beyond
// 32 MiB of text the arrays grow as needed.
void SivraPageReader::reserveFor(qint64 textSize)
{
    const qint64 basis = qMin(textSize, qint64(32) << 20);
    pageTree->reserve(int(basis / 100), int(basis / 20), basis / 2);
}

bool SivraPageReader::scan(const char *data, qint64 size, bool mapped)
{
    reserveFor(size);
    // The caller keeps the text while the page is held.
    pageTree->keepSpansOf(data, size);
    bytesKnown = true;
    mappedText = mapped ? data : nullptr;
    CRenderXmlScanner scanner(CXmlLimits::maxDepth);
    if (!scanner.scan(data, size, this))
        return false;
    pageTree->endElement();
    return true;
}

bool SivraPageReader::read(QIODevice *device, QString *error)
{
    reserveFor(device->size() - device->pos());
    // Fed a megabyte at a time: the reader decodes what it is given at
    // once, so a whole document would be held a second time, as UTF-16.
    QXmlStreamReader reader;
    reader.setNamespaceProcessing(false);
    StreamPass pass;
    for (;;) {
        if (!reader.atEnd()) {
            if (!readToken(&reader, &pass, error))
                return false;
        } else if (!feed(device, &reader)) {
            break;
        }
    }
    if (reader.hasError()) {
        *error = QCoreApplication::translate("CRenderSceneBuilderSivra", "%1 at line %2, column %3")
                     .arg(reader.errorString())
                     .arg(reader.lineNumber())
                     .arg(reader.columnNumber());
        return false;
    }
    pageTree->endElement();
    return true;
}

// The next megabyte for a reader that has used what it was given; false at
// the end of the text or after a fault.
bool SivraPageReader::feed(QIODevice *device, QXmlStreamReader *reader)
{
    if (reader->error() != QXmlStreamReader::PrematureEndOfDocumentError)
        return false;
    const QByteArray piece = device->read(feedSize);
    if (piece.isEmpty())
        return false;
    keepInWindow(piece);
    reader->addData(piece);
    return true;
}

bool SivraPageReader::readToken(QXmlStreamReader *reader, StreamPass *pass, QString *error)
{
    const QXmlStreamReader::TokenType token = reader->readNext();
    if (token == QXmlStreamReader::Invalid)
        return true;
    if (token == QXmlStreamReader::StartElement && ++pass->depth > CXmlLimits::maxDepth) {
        *error = QCoreApplication::translate(
            "CRenderSceneBuilderSivra", "the document is nested deeper than %1 levels")
                     .arg(CXmlLimits::maxDepth);
        return false;
    }
    if (pass->skipTo > 0) {
        if (token == QXmlStreamReader::EndElement && pass->depth-- == pass->skipTo)
            pass->skipTo = 0;
    } else if (!takeToken(*reader, token, pass, error)) {
        return false;
    }
    pass->before = reader->characterOffset();
    return true;
}

bool SivraPageReader::takeToken(const QXmlStreamReader &reader, QXmlStreamReader::TokenType token,
    StreamPass *pass, QString *error)
{
    switch (token) {
    case QXmlStreamReader::StartDocument:
        noteEncoding(reader);
        break;
    case QXmlStreamReader::DTD:
        return acceptDocumentType(reader, error);
    case QXmlStreamReader::StartElement:
        streamStart(reader, pass);
        break;
    case QXmlStreamReader::EndElement:
        endElement(pass->depth, reader.characterOffset());
        --pass->depth;
        break;
    case QXmlStreamReader::Characters:
        streamBytes = reader.text().toUtf8();
        text(CRenderUtf8(streamBytes.constData(), streamBytes.size()), reader.isCDATA(),
            reader.isWhitespace());
        break;
    default:
        break;
    }
    return true;
}

// Byte places are counted in UTF-8 only.
void SivraPageReader::noteEncoding(const QXmlStreamReader &reader)
{
    const QStringRef encoding = reader.documentEncoding();
    if (!encoding.isEmpty() && encoding.compare(QLatin1String("UTF-8"), Qt::CaseInsensitive))
        placesUsable = false;
}

// The converter never declares entities. Declared ones could expand a small
// file into gigabytes of text, and this reader, unlike the converter's,
// does not count their expansion: a document that declares any is not drawn.
bool SivraPageReader::acceptDocumentType(const QXmlStreamReader &reader, QString *error)
{
    if (!reader.entityDeclarations().isEmpty()) {
        *error = QCoreApplication::translate("CRenderSceneBuilderSivra",
                     "the document declares entities, which a scheme document does not use")
            + QStringLiteral(" (line %1)").arg(reader.lineNumber());
        return false;
    }
    placesUsable = false; // its entities would not reach a page read apart
    return true;
}

void SivraPageReader::streamStart(const QXmlStreamReader &reader, StreamPass *pass)
{
    if (pass->depth == schemeDepth + 1 && objectDepth < 0 && placesUsable && keepStyles) {
        objectStart = tagStart(bytePlace(pass->before));
        if (!isByte(objectStart, '<'))
            placesUsable = false;
    }
    const QXmlStreamAttributes list = reader.attributes();
    streamBytes = reader.qualifiedName().toUtf8();
    QVarLengthArray<int, 64> ends;
    ends.append(streamBytes.size());
    for (const QXmlStreamAttribute &a : list) {
        streamBytes += a.qualifiedName().toUtf8();
        ends.append(streamBytes.size());
        streamBytes += a.value().toUtf8();
        ends.append(streamBytes.size());
    }
    const auto piece = [&](int i) {
        const int from = i == 0 ? 0 : ends[i - 1];
        return CRenderUtf8(streamBytes.constData() + from, ends[i] - from);
    };
    streamViews.resize(list.size());
    for (int i = 0; i < list.size(); ++i)
        streamViews[i] = {piece(1 + 2 * i), piece(2 + 2 * i)};
    if (!startElement(piece(0), streamViews.constData(), streamViews.size(),
            int(reader.lineNumber()), int(reader.columnNumber()), pass->depth, -1))
        pass->skipTo = pass->depth;
}

bool SivraPageReader::startElement(CRenderUtf8 name, const Render_Attribute_struct *list, int count,
    int line, int column, int depth, qint64 tagStart)
{
    const Tag tag = {name, list, count, line, column, depth, tagStart};
    if (objectDepth > 0)
        return startInObject(tag);
    if (depth == 1)
        rootName = name.toString();
    if (depth == schemeDepth + 1)
        return startObject(tag, depth, tagStart);
    if (depth == 2 && schemeDepth < 0 && !schemeSeen && name == QLatin1String("Sivra_Scheme")) {
        schemeDepth = depth;
        schemeSeen = true;
    } else if (depth == 2 && !keepStyles) {
        return false; // read on the first pass
    }
    if (keepStyles)
        startStyle(tag);
    return true;
}

// The style sections are read into a document of their own, as UTF-16.
void SivraPageReader::startStyle(const Tag &tag)
{
    QVarLengthArray<QString, 32> texts;
    for (int i = 0; i < tag.count; ++i) {
        texts.append(tag.attributes[i].name.toString());
        texts.append(tag.attributes[i].value.toString());
    }
    QVarLengthArray<CXmlAttributeView, 32> views;
    for (int i = 0; i < tag.count; ++i)
        views.append({texts[2 * i], texts[2 * i + 1]});
    stylesBuilder->startElement(
        tag.name.toString(), views.constData(), views.size(), tag.line, tag.column);
}

// The "page" of a "Property_View" tag, 0 when it names none.
int pageOfView(const Render_Attribute_struct *list, int count)
{
    for (int i = 0; i < count; ++i) {
        if (list[i].name == QLatin1String("page"))
            return integer(list[i].value);
    }
    return 0;
}

// Inside a top-level object: kept, buffered until its page is known, or
// passed over as another page's object.
bool SivraPageReader::startInObject(const Tag &tag)
{
    if (mode == Skip)
        return false; // another page's object: its content is not needed
    if (tag.empty)
        pageTree->appendLeaf(tag.name, tag.attributes, tag.count);
    else
        pageTree->startElement(tag.name, tag.attributes, tag.count);
    if (mode == Undecided && tag.depth == objectDepth + 1
        && tag.name == QLatin1String("Property_View")) {
        decide(qMax(0, pageOfView(tag.attributes, tag.count)));
    }
    return true;
}

bool SivraPageReader::startTag(const Tag &tag)
{
    if (objectDepth > 0)
        return startInObject(tag);
    return Handler::startTag(tag);
}

bool SivraPageReader::startObject(const Tag &tag, int depth, qint64 tagStart)
{
    if (tag.name != QLatin1String("Object") && tag.name != QLatin1String("Conductor")
        && tag.name != QLatin1String("Table")) {
        return false; // nothing else of the scheme is drawn
    }
    if (bytesKnown)
        objectStart = int(tagStart);
    objectDepth = depth;
    mode = Undecided;
    // Read into the tree at once, and taken out again if it turns out to
    // be another page's object.
    beforeObject = pageTree->mark();
    pageTree->startElement(tag.name, tag.attributes, tag.count);
    return true;
}

void SivraPageReader::endElement(int depth, qint64 tagEnd)
{
    if (objectDepth > 0) {
        endInObject(depth, tagEnd);
        return;
    }
    if (depth == schemeDepth)
        schemeDepth = -1;
    if (keepStyles)
        stylesBuilder->endElement();
}

void SivraPageReader::endInObject(int depth, qint64 tagEnd)
{
    if (mode != Skip)
        pageTree->endElement();
    if (mode == Undecided) {
        if (depth == objectDepth)
            decide(0); // no view: the first page
    }
    if (depth == objectDepth)
        finishObject(tagEnd);
}

// The end of a top-level object: its place in the text is noted for its page.
void SivraPageReader::finishObject(qint64 tagEnd)
{
    if (keepStyles && placesUsable) {
        const int end = bytesKnown ? int(tagEnd) : bytePlace(tagEnd);
        if (end <= objectStart || (!bytesKnown && !isByte(end - 1, '>')))
            placesUsable = false;
        else
            placesOf(objectPage)->append(qMakePair(objectStart, end));
    }
    giveBackRead(tagEnd);
    objectDepth = -1;
    mode = Skip;
}

void SivraPageReader::characters(CRenderUtf8 piece, bool cdata)
{
    const bool whitespace = !cdata
        && std::all_of(piece.data(), piece.data() + piece.size(),
            [](char c) { return c == ' ' || c == '\n' || c == '\t' || c == '\r'; });
    text(piece, cdata, whitespace);
}

void SivraPageReader::text(CRenderUtf8 piece, bool cdata, bool whitespace)
{
    if (objectDepth > 0) {
        if (mode == Keep || (mode == Undecided && !whitespace))
            pageTree->characters(piece, cdata);
    } else if (keepStyles && !(schemeDepth > 0 && whitespace)) {
        // The blanks between the scheme's objects are not kept.
        stylesBuilder->characters(piece.toString(), cdata);
    }
}

void SivraPageReader::decide(int page)
{
    objectPage = page;
    objectPages = qMax(objectPages, page == INT_MAX ? page : page + 1);
    mode = page == wanted ? Keep : Skip;
    if (mode == Skip)
        pageTree->rollBack(beforeObject);
}

QVector<QPair<int, int>> *SivraPageReader::placesOf(int page)
{
    if (!lastPlaces || page != lastPlacesPage) {
        lastPlaces = &placesByPage[page];
        lastPlacesPage = page;
    }
    return lastPlaces;
}

// Pages of a mapped file that the scan has passed would stay in the
// process's memory until the end of the pass, a whole scheme's text: every
// 8 MiB they are given back (read again from the file if ever touched).
void SivraPageReader::giveBackRead(qint64 upTo)
{
#if defined(Q_OS_UNIX) && defined(MADV_DONTNEED)
    if (!mappedText || upTo - givenBack < (qint64(8) << 20))
        return;
    const qint64 page = sysconf(_SC_PAGESIZE);
    const qint64 from = (givenBack + page - 1) / page * page;
    const qint64 to = upTo / page * page;
    if (to > from)
        madvise(const_cast<char *>(mappedText) + from, size_t(to - from), MADV_DONTNEED);
    givenBack = to;
#else
    Q_UNUSED(upTo);
#endif
}

// Adds the piece about to be read to the window, dropping what lies before
// the place counted last (the byte before it stays, for tagStart).
void SivraPageReader::keepInWindow(const QByteArray &piece)
{
    if (!keepStyles || !placesUsable) {
        window.clear();
        return;
    }
    const int keepFrom = qMax(windowStart, bytesCounted - 1);
    window.remove(0, keepFrom - windowStart);
    windowStart = keepFrom;
    window.append(piece);
}

// The "<" of a start tag from where the reader stood before it: the
// characters before a tag end with its "<", other tokens before the
// blanks that precede it.
int SivraPageReader::tagStart(int place) const
{
    if (isByte(place - 1, '<'))
        return place - 1;
    while (place - windowStart < window.size() && !isByte(place, '<'))
        ++place;
    return place;
}

// The byte where a character offset of the reader stands, for UTF-8 text
// (the reader counts UTF-16 units); offsets come in increasing order.
int SivraPageReader::bytePlace(qint64 characterOffset)
{
    if (!placesUsable || !keepStyles)
        return 0;
    const int size = windowStart + window.size();
    const char *data = window.constData();
    while (unitsCounted < characterOffset && bytesCounted < size) {
        // Eight bytes of ASCII at a time: eight characters.
        if (characterOffset - unitsCounted >= 8 && bytesCounted + 8 <= size) {
            quint64 word;
            memcpy(&word, data + (bytesCounted - windowStart), 8);
            if (!(word & Q_UINT64_C(0x8080808080808080))) {
                unitsCounted += 8;
                bytesCounted += 8;
                continue;
            }
        }
        const uchar lead = uchar(data[bytesCounted - windowStart]);
        const int length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
        unitsCounted += length == 4 ? 2 : 1;
        bytesCounted += length;
    }
    if (unitsCounted != characterOffset || bytesCounted > size)
        placesUsable = false;
    return qMin(bytesCounted, size);
}

} // namespace

CRenderSceneBuilderSivra::CRenderSceneBuilderSivra(CSchLibrary *library)
    : library(library), noType(makeType(QString()))
{ }

bool CRenderSceneBuilderSivra::setDocument(const QDomDocument &document, QString *error)
{
    // In the encoding its declaration names (toByteArray() would write
    // UTF-8 under any declaration).
    QByteArray text;
    QTextStream stream(&text);
    stream.setCodec("UTF-8");
    document.save(stream, -1, QDomNode::EncodingFromDocument);
    stream.flush();
    return setDocumentText(text, error);
}

bool CRenderSceneBuilderSivra::setDocumentText(const QByteArray &text, QString *error)
{
    source.reset(new QBuffer);
    static_cast<QBuffer *>(source.get())->setData(text);
    source->open(QIODevice::ReadOnly);
    mapSource();
    return readDocument(error);
}

bool CRenderSceneBuilderSivra::setDocumentFile(const QString &path, QString *error)
{
    source.reset(new QFile(path));
    if (!source->open(QIODevice::ReadOnly)) {
        if (error)
            *error = source->errorString();
        source.reset();
        return false;
    }
    mapSource();
    return readDocument(error);
}

// The whole text without a copy, for the scanner: a buffer's bytes, a file
// mapped into memory (none when it cannot be mapped: then it is read).
void CRenderSceneBuilderSivra::mapSource()
{
    sourceData = nullptr;
    sourceSize = 0;
    sourceMapped = false;
    if (auto *buffer = qobject_cast<QBuffer *>(source.get())) {
        sourceData = buffer->data().constData();
        sourceSize = buffer->data().size();
    } else if (auto *file = qobject_cast<QFile *>(source.get())) {
        const qint64 size = file->size();
        if (size > 0) {
            sourceData = reinterpret_cast<const char *>(file->map(0, size));
            sourceSize = sourceData ? size : 0;
            sourceMapped = sourceData != nullptr;
        }
    }
}

bool CRenderSceneBuilderSivra::readDocument(QString *error)
{
    pageRead = -1;
    objectPages = 0;
    placesByPage.clear();
    pageObjects.clear();
    pages.clear();
    customElements.clear();
    types.clear();
    typeIndex.clear();
    lastType = -1;
    lastTypeKey.clear();
    palette.clear();
    root = scheme = CXmlElement();
    // A byte order mark shifts the reader's count of characters.
    const bool byteOrderMark = source->peek(3) == "\xEF\xBB\xBF";
    auto reader = std::make_unique<SivraPageReader>(&styles, &pageDocument, 0);
    QString readError;
    lastReadFast = fastReading && sourceData && reader->scan(sourceData, sourceSize, sourceMapped);
    if (!lastReadFast)
        reader = std::make_unique<SivraPageReader>(&styles, &pageDocument, 0);
    const bool read = lastReadFast || (source->seek(0) && reader->read(source.get(), &readError));
    if (read && reader->rootName == QLatin1String("Sivra_Document") && reader->schemeSeen) {
        objectPages = reader->objectPages;
        placesByPage = std::move(reader->placesByPage);
        placesUsable = reader->placesUsable && !byteOrderMark;
        pageRead = 0;
        readStyles();
        sortPageObjects();
        return true;
    }
    if (error) {
        *error = !read ? readError
            : reader->rootName == QLatin1String("Sivra_Document")
            ? QCoreApplication::translate(
                "CRenderSceneBuilderSivra", "the document has no \"Sivra_Scheme\" element")
            : QCoreApplication::translate(
                "CRenderSceneBuilderSivra", "the document element is \"%1\", not a scheme document")
                  .arg(reader->rootName);
    }
    source.reset();
    sourceData = nullptr;
    sourceSize = 0;
    styles.clear();
    pageDocument.clear();
    return false;
}

void CRenderSceneBuilderSivra::readStyles()
{
    root = styles.documentElement();
    scheme = root.firstChildElement(QStringLiteral("Sivra_Scheme"));
    palette.read(root);
    const CXmlElement custom = root.firstChildElement(QStringLiteral("CustomElements"));
    for (CXmlElement e = custom.firstChildElement(QStringLiteral("LibElement")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("LibElement"))) {
        const QString name = e.attribute(QStringLiteral("element-class"));
        if (!customElements.contains(name))
            customElements.insert(name, e);
    }
    const CXmlElement pageList = root.firstChildElement(QStringLiteral("Pages"));
    for (CXmlElement e = pageList.firstChildElement(QStringLiteral("Page")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Page")))
        pages.append(e);
}

// Reads the top-level objects of a page other than the one held: from their
// places in the text when known, else in a pass over the whole text.
bool CRenderSceneBuilderSivra::readPage(int page, QString *error)
{
    pageObjects.clear();
    pageRead = -1;
    pageDocument.clear(); // before the text its values may be spans of
    pageText.clear();
    QString readError;
    bool read = false;
    if (!placesUsable) {
        read = readDevice(source.get(), sourceData, sourceSize, page, &readError);
    } else {
        // Kept while the page is held: the page's tree holds spans of it.
        QByteArray &text = pageText;
        text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><Sivra_Document><Sivra_Scheme>";
        // Objects of a page that follow each other are read in one piece.
        const QVector<QPair<int, int>> places = placesByPage.value(page);
        read = true;
        for (int i = 0; read && i < places.size();) {
            int end = i + 1;
            while (end < places.size() && places.at(end).first == places.at(end - 1).second)
                ++end;
            const int length = places.at(end - 1).second - places.at(i).first;
            const QByteArray piece
                = source->seek(places.at(i).first) ? source->read(length) : QByteArray();
            read = piece.size() == length;
            text.append(piece);
            i = end;
        }
        text.append("</Sivra_Scheme></Sivra_Document>");
        if (!read)
            readError = source->errorString();
        QBuffer buffer(&text);
        read = read && buffer.open(QIODevice::ReadOnly)
            && readDevice(&buffer, text.constData(), text.size(), page, &readError);
    }
    if (!read) {
        if (error)
            *error = readError;
        return false;
    }
    pageRead = page;
    sortPageObjects();
    return true;
}

// The objects of one page from a whole text: by the scanner when it
// understands the text, else by the stream reader from the device's start.
bool CRenderSceneBuilderSivra::readDevice(
    QIODevice *device, const char *data, qint64 size, int page, QString *error)
{
    if (fastReading && data) {
        SivraPageReader fast(nullptr, &pageDocument, page);
        lastReadFast = fast.scan(data, size, data == sourceData && sourceMapped);
        if (lastReadFast)
            return true;
    }
    lastReadFast = false;
    SivraPageReader reader(nullptr, &pageDocument, page);
    return device->seek(0) && reader.read(device, error);
}

// Lower layers are backgrounds; within a layer the document order stays.
// Mostly a page has a few layers: each is taken in turn, its objects in
// document order, without a sort of the objects.
void CRenderSceneBuilderSivra::sortPageObjects()
{
    enum { FewLayers = 8 };
    const PageElement holder = pageDocument.top();
    std::vector<PageElement> objects;
    std::vector<int> layers;
    std::vector<int> distinct; // up to one more than FewLayers
    for (PageElement e = holder.first(); !e.isNull(); e = e.next()) {
        const int layer = layerOf(e);
        objects.push_back(e);
        layers.push_back(layer);
        if (distinct.size() <= FewLayers
            && std::find(distinct.begin(), distinct.end(), layer) == distinct.end())
            distinct.push_back(layer);
    }
    pageObjects.resize(int(objects.size()));
    PageElement *out = pageObjects.data();
    if (distinct.size() <= FewLayers) {
        std::sort(distinct.begin(), distinct.end());
        for (const int layer : distinct) {
            for (size_t i = 0; i < objects.size(); ++i) {
                if (layers[i] == layer)
                    *out++ = objects[i];
            }
        }
        return;
    }
    std::vector<int> order(objects.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
        [&](int a, int b) { return layers[size_t(a)] < layers[size_t(b)]; });
    for (const int i : order)
        *out++ = objects[size_t(i)];
}

int CRenderSceneBuilderSivra::pageCount() const
{
    return qMax(qMax(1, pages.size()), objectPages);
}

bool CRenderSceneBuilderSivra::build(int page, CRenderScene *scene, QString *error)
{
    scene->clear();
    if (root.isNull() || page < 0 || page >= pageCount()) {
        if (error) {
            *error = QCoreApplication::translate("CRenderSceneBuilderSivra",
                "there is no page %1; the scheme has %n page(s)", nullptr, pageCount())
                         .arg(page + 1);
        }
        return false;
    }
    if (page != pageRead && !readPage(page, error))
        return false;
    const CXmlElement pageElement = pages.value(page);
    scene->pageIndex = page;
    scene->pageCount = pageCount();
    scene->title = pageElement.attribute(QStringLiteral("name"));
    double width = number(pageElement, QStringLiteral("width"));
    double height = number(pageElement, QStringLiteral("height"));
    if (width < 1)
        width = number(scheme, QStringLiteral("width"), 2000);
    if (height < 1)
        height = number(scheme, QStringLiteral("height"), 2000);
    scene->width = qBound(1.0, width, maxPageSize);
    scene->height = qBound(1.0, height, maxPageSize);
    const QString background = pageElement.hasAttribute(QStringLiteral("colorBkg"))
        ? pageElement.attribute(QStringLiteral("colorBkg"))
        : scheme.attribute(QStringLiteral("background-color"));
    scene->background = palette.color(background, Qt::white);

    current = scene;
    symbols.clear();
    sceneNames.assign(types.size() + 1, -1);
    writtenName = -1;
    // Parts drawn as objects of their own come on top of these.
    reserveFor(scene);
    for (const PageElement &element : qAsConst(pageObjects))
        addObject(element, scene);
    current = nullptr;
    symbols.clear();
    return true;
}

// Room in the scene for what the page's tree holds: a written page has
// about three elements an object (its view, caption and equipment), a
// primitive or two an object (fewer where symbols are shared) and a text
// of some characters for about every attribute.
void CRenderSceneBuilderSivra::reserveFor(CRenderScene *scene) const
{
    const CRenderPageTree::Mark held = pageDocument.mark();
    const int elements = int(qMin(held.nodes, size_t(INT_MAX / 2)));
    scene->reserve(qMax(int(pageObjects.size()), elements / 3), elements / 2, elements,
        int(qMin(held.attributes, size_t(INT_MAX / 2))));
}

void CRenderSceneBuilderSivra::addObject(const PageElement &element, CRenderScene *scene)
{
    const ObjectType &type = typeOf(element);
    Render_Object_struct *object = scene->addObject(element.view(N::Id), sceneNameOf(type, scene));
    if (writtenName < 0)
        writtenName = scene->nameNumber(QStringLiteral("written"));
    scene->setOutcome(object, writtenName);
    const ObjectParts parts = partsOf(element);
    drawObject(element, parts, type, object);
    if (parts.hasInner)
        drawChildren(element, scene);
}

// The scene's number of a type, asked of it once per type and page.
int CRenderSceneBuilderSivra::sceneNameOf(const ObjectType &type, CRenderScene *scene)
{
    const size_t slot = size_t(type.index) + 1; // no name: -1, the first slot
    if (slot >= sceneNames.size())
        sceneNames.resize(slot + 1, -1);
    int &number = sceneNames[slot];
    if (number < 0)
        number = scene->nameNumber(type.name);
    return number;
}

CRenderSceneBuilderSivra::ObjectType CRenderSceneBuilderSivra::makeType(const QString &name) const
{
    ObjectType type;
    type.name = name;
    type.element = library ? library->getElementByName(name) : nullptr;
    type.ellipse = name.contains(QLatin1String("ellipse"));
    return type;
}

const CRenderSceneBuilderSivra::ObjectType &CRenderSceneBuilderSivra::typeOf(
    const PageElement &element)
{
    const CRenderUtf8 value = element.view(N::LibElement);
    if (value.isEmpty() && !element.has(N::LibElement))
        return noType;
    // Objects of a kind mostly follow one another: the name met last first.
    if (lastType >= 0 && value.size() == lastTypeKey.size()
        && CRenderUtf8::sameBytes(value.data(), lastTypeKey.constData(), value.size()))
        return types[size_t(lastType)];
    auto found = typeIndex.constFind(QByteArray::fromRawData(value.data(), value.size()));
    if (found == typeIndex.constEnd()) {
        types.push_back(makeType(CRenderScene::decode(value)));
        types.back().index = int(types.size() - 1);
        found = typeIndex.insert(QByteArray(value.data(), value.size()), int(types.size() - 1));
    }
    lastTypeKey = found.key();
    lastType = *found;
    return types[size_t(lastType)];
}

// Parts written inside an object (container content, the bays and buses of
// a substation, the points of a bus) are objects of their own.
void CRenderSceneBuilderSivra::drawChildren(const PageElement &element, CRenderScene *scene)
{
    for (PageElement e = element.first(); !e.isNull(); e = e.next()) {
        if (e.tag() == N::Object || e.tag() == N::Conductor)
            addObject(e, scene);
        else if (!e.isProperty())
            drawChildren(e, scene);
    }
}

QColor CRenderSceneBuilderSivra::objectColor(const PageElement &view) const
{
    for (const N::Key name : {N::Color, N::ColorBorder, N::ColorLineStyle}) {
        const QColor c = palette.color(raw(view, name));
        if (c.isValid())
            return c;
    }
    return black;
}

CRenderSceneBuilderSivra::ObjectParts CRenderSceneBuilderSivra::partsOf(const PageElement &element)
{
    ObjectParts parts;
    parts.objectClass = element.view(N::LibItemClass);
    for (PageElement e = element.first(); !e.isNull(); e = e.next()) {
        const int tag = e.tag();
        if (tag == N::PropertyView) {
            if (parts.view.isNull())
                parts.view = e;
        } else if (tag == N::PropertyPodpis) {
            if (parts.caption.isNull())
                parts.caption = e;
        } else if (tag == N::PropertyTech) {
            if (parts.tech.isNull())
                parts.tech = e;
        } else {
            parts.hasColumn = parts.hasColumn || tag == N::Column;
            parts.hasWinding = parts.hasWinding || tag == N::TransformerWinding;
            parts.hasComposite = parts.hasComposite || tag == N::Composite;
            parts.hasInner = parts.hasInner || tag == N::Object || tag == N::Conductor
                || (!e.isProperty() && !e.first().isNull());
        }
    }
    return parts;
}

void CRenderSceneBuilderSivra::drawObject(const PageElement &element, const ObjectParts &parts,
    const ObjectType &type, Render_Object_struct *object)
{
    const CRenderUtf8 &objectClass = parts.objectClass;
    if (element.tag() == N::Conductor || objectClass == QLatin1String("busExt")
        || objectClass == QLatin1String("object_link")) {
        drawConductor(element, parts, object);
        drawCaption(parts, object);
        return;
    }
    QSizeF size;
    placeInFrame(element, parts.view, type.element, object, &size);
    drawBody(element, parts, type, size, object);
    drawCaption(parts, object);
}

void CRenderSceneBuilderSivra::drawConductor(
    const PageElement &element, const ObjectParts &parts, Render_Object_struct *object)
{
    const PageElement &view = parts.view;
    const CRenderUtf8 &objectClass = parts.objectClass;
    const bool bus = objectClass == QLatin1String("busExt");
    // A line keeps its points in output units; a bus and a link part in
    // their view, in Modus units.
    Render_Primitive_struct line;
    if (!readPointList(raw(element, N::Points), 1, &line))
        readPointList(raw(view, N::Points), 8, &line);

    // The style of the "on" state, else the first; then the view's line
    // style; then the named style of the table; then the object's own.
    PageElement style;
    for (PageElement s = element.first(N::LineStyle); !s.isNull(); s = s.next(N::LineStyle)) {
        const bool on = raw(s, N::State) == QLatin1String("on");
        if (style.isNull() || on) {
            style = s;
            if (on)
                break;
        }
    }
    const Render_Line_Style_struct *named
        = palette.lineStyle(style.isNull() ? view.view(N::NameLineStyle) : style.view(N::Name));
    // The value found first, read by `read` (which takes it as UTF-8 or,
    // from the named style, as UTF-16).
    auto pick = [&](N::Key own, N::Key inView, QString Render_Line_Style_struct::*field,
                    const auto &read) {
        CRenderUtf8 value = raw(style, own);
        if (value.isEmpty())
            value = raw(view, inView);
        if (value.isEmpty() && named)
            return read(QStringView(named->*field));
        return read(value);
    };
    QColor color = pick(N::Color, N::ColorLineStyle, &Render_Line_Style_struct::color,
        [&](const auto &text) { return palette.color(text); });
    if (!color.isValid())
        color = objectColor(view);
    double width = pick(N::Width, N::WidthLineStyle, &Render_Line_Style_struct::width,
        [](const auto &text) { return CRenderScene::number(text); });
    if (width <= 0)
        width = CRenderScene::number(element.view(N::LineWidth));
    width = qBound(1.0, CRenderScene::clampSize(width), 100.0);
    if (bus)
        width = qMax(width, 4.0) * 1.5;

    line.kind = Render_Primitive_struct::Polyline;
    line.stroke = color;
    line.strokeWidth = width;
    current->setDash(&line,
        pick(N::Style, N::StyleLineStyle, &Render_Line_Style_struct::style,
            [](const auto &text) { return CRenderPalette::dashPattern(text); }));
    current->addPrimitive(object, line);
    const Render_Span<QPointF> points = current->pointsOf(line);
    const QRectF box = boundsOf(points);
    object->frame = box.adjusted(-width / 2, -width / 2, width / 2, width / 2);
    if (objectClass == QLatin1String("object_link") && points.size() >= 2) {
        // Taken before the head adds its own points.
        const QPointF from = points.at(points.size() - 2);
        const QPointF to = points.last();
        current->addPrimitive(object, current->arrowHead(from, to, width * 4 + 6, color));
    }
}

bool CRenderSceneBuilderSivra::placeInFrame(const PageElement &element, const PageElement &view,
    const CSchLibraryElement *libraryElement, Render_Object_struct *object, QSizeF *size)
{
    const int rotation = integer(raw(view, N::Rotation));
    const bool mirror = raw(view, N::Mirror) == QLatin1String("1");
    double w = CRenderScene::clampSize(number(element, N::Width));
    double h = CRenderScene::clampSize(number(element, N::Height));
    QPointF topLeft(number(element, N::PosX), number(element, N::PosY));
    const bool framed = w > 1 || h > 1;
    if (!framed) {
        // Placed by its origin: the library size, scaled, centred on it.
        const int scale = integer(raw(view, N::Scale));
        w = libraryElement ? scaledSizes.getSizeFromScale(float(libraryElement->width), scale)
                           : defaultSymbolSize;
        h = libraryElement ? scaledSizes.getSizeFromScale(float(libraryElement->height), scale)
                           : defaultSymbolSize;
        w = qMin(CRenderScene::clampSize(w), maxPageSize);
        h = qMin(CRenderScene::clampSize(h), maxPageSize);
        const QPointF origin = originPoint(view);
        topLeft = swapsFrame(rotation) ? origin - QPointF(h / 2, w / 2)
                                       : origin - QPointF(w / 2, h / 2);
    }
    w = qMin(w, maxPageSize);
    h = qMin(h, maxPageSize);
    const QSizeF box = swapsFrame(rotation) ? QSizeF(h, w) : QSizeF(w, h);
    object->frame = QRectF(topLeft, box);
    const QPointF centre = object->frame.center();
    QTransform &t = object->transform; // the identity in a new object
    if (normalisedRotation(rotation) == 0 && !mirror) {
        t = shifted(centre, QPointF(-w / 2, -h / 2));
    } else {
        t.translate(centre.x(), centre.y());
        t.rotate(normalisedRotation(rotation));
        if (mirror)
            t.scale(-1, 1);
        t.translate(-w / 2, -h / 2);
    }
    *size = QSizeF(w, h);
    return framed;
}

void CRenderSceneBuilderSivra::drawBody(const PageElement &element, const ObjectParts &parts,
    const ObjectType &type, const QSizeF &size, Render_Object_struct *object)
{
    const PageElement &view = parts.view;
    const CRenderUtf8 &objectClass = parts.objectClass;
    const CSchLibraryElement *libraryElement = type.element;
    const QString &name = type.name; // "lib-element"
    const QColor color = objectColor(view);
    const QRectF local(QPointF(0, 0), size);
    if (objectClass == QLatin1String("table") || parts.hasColumn) {
        drawTable(element, view, size, object);
        return;
    }
    if (view.has(N::CustomElement)) {
        if (!drawCustomElement(view, size, object))
            drawFrameWithName(size, view.attribute(N::CustomElement), color, object);
        return;
    }
    if (parts.hasWinding) {
        drawTransformer(element, size, color, object);
        return;
    }
    if (parts.hasComposite) {
        drawComposite(element, size, color, object);
        return;
    }
    // Its border and fill are not needed then.
    if (symbolIsTheBody(parts, type)) {
        drawSymbol(libraryElement, local, color, object);
        return;
    }
    const QColor border = palette.color(raw(view, N::ColorBorder), color);
    QColor fill = palette.color(raw(view, N::BgColor));
    const double opacity = CRenderScene::number(view.view(N::Opacity));
    if (fill.isValid() && opacity > 0 && opacity < 1)
        fill.setAlphaF(opacity);
    if (objectClass == QLatin1String("container")) {
        double width = CRenderScene::number(view.view(N::WidthLineStyle));
        if (width <= 0)
            width = CRenderScene::number(view.view(N::WidthBorder));
        Render_Primitive_struct frame = rectangle(local,
            palette.color(raw(view, N::ColorLineStyle), border), fill, qBound(1.0, width, 20.0));
        current->setDash(&frame, CRenderPalette::dashPattern(raw(view, N::StyleLineStyle)));
        current->addPrimitive(object, frame);
        return;
    }
    if (objectClass == QLatin1String("compositeTP")) {
        Render_Primitive_struct frame = rectangle(local, QColor(Qt::gray), QColor());
        current->setDash(&frame, CRenderPalette::dashPattern(QStringLiteral("DashLine")));
        current->addPrimitive(object, frame);
        return;
    }
    if (view.has(N::InText) && !(libraryElement && !libraryElement->symbol.isEmpty())) {
        if (fill.isValid())
            current->addPrimitive(object, rectangle(local, QColor(), fill));
        drawText(view, size, object);
        return;
    }
    if (view.has(N::Points)) {
        Render_Primitive_struct polygon = stroked(Render_Primitive_struct::Polygon, border, 1);
        readPointList(raw(view, N::Points), 1, &polygon);
        polygon.fill = fill;
        current->addPrimitive(object, polygon);
        return;
    }
    if (type.ellipse) {
        Render_Primitive_struct ellipse = rectangle(local, border, fill);
        ellipse.kind = Render_Primitive_struct::Ellipse;
        current->addPrimitive(object, ellipse);
        return;
    }
    if (view.has(N::ColorBorder) || fill.isValid()) {
        current->addPrimitive(object, rectangle(local, border, fill));
        const QString file = view.attribute(N::FileName);
        if (!file.isEmpty())
            current->addPrimitive(object, textIn(current, local, file, 12, border, 1, 1));
        return;
    }
    drawFrameWithName(size, name, color, object);
}

void CRenderSceneBuilderSivra::drawFrameWithName(const QSizeF &size, const QString &name,
    const QColor &color, Render_Object_struct *object) const
{
    const QRectF local(QPointF(0, 0), size);
    Render_Primitive_struct frame = rectangle(local, color, QColor());
    current->setDash(&frame, CRenderPalette::dashPattern(QStringLiteral("DotLine")));
    current->addPrimitive(object, frame);
    current->addPrimitive(
        object, textIn(current, local, name, qBound(4.0, size.height() * 0.3, 12.0), color, 1, 1));
}

void CRenderSceneBuilderSivra::drawSymbol(const CSchLibraryElement *libraryElement,
    const QRectF &into, const QColor &color, Render_Object_struct *object)
{
    SymbolKey key;
    const bool keep = symbolKey(libraryElement, into, color, &key);
    if (keep) {
        const auto found = symbols.constFind(key);
        if (found != symbols.constEnd()) {
            current->addPrimitives(object, found->first, found->count);
            return;
        }
    }
    current->moveToEnd(object);
    const int first = current->primitiveEnd();
    mapSymbol(libraryElement, into, color, object);
    if (!keep)
        return;
    enum : int { keptSymbols = 4096 };
    if (symbols.size() >= keptSymbols)
        symbols.clear();
    symbols.insert(key, {first, current->primitiveEnd() - first});
}

bool CRenderSceneBuilderSivra::SymbolKey::operator==(const SymbolKey &other) const
{
    return element == other.element && std::equal(box, box + 4, other.box) && color == other.color;
}

uint qHash(const CRenderSceneBuilderSivra::SymbolKey &key, uint seed)
{
    return qHashBits(key.box, sizeof key.box, qHash(key.color, qHash(key.element, seed)));
}

// A symbol is kept by its element, the exact bits of its box and its colour
// (plain RGB colours only: they compare as their components), at most
// `keptSymbols` of them. False for a colour that is not kept.
bool CRenderSceneBuilderSivra::symbolKey(const CSchLibraryElement *libraryElement,
    const QRectF &into, const QColor &color, SymbolKey *key)
{
    // Only a valid colour held as plain RGB equals its own RGB form.
    if (!color.isValid() || color != color.toRgb())
        return false;
    *key = SymbolKey {libraryElement, {}, color.rgba64()};
    const double box[4] = {into.x(), into.y(), into.width(), into.height()};
    static_assert(sizeof box == sizeof key->box, "a box is four doubles");
    std::memcpy(key->box, box, sizeof box);
    return true;
}

void CRenderSceneBuilderSivra::mapSymbol(const CSchLibraryElement *libraryElement,
    const QRectF &into, const QColor &color, Render_Object_struct *object) const
{
    const double sx = into.width() / qMax(1, libraryElement->width);
    const double sy = into.height() / qMax(1, libraryElement->height);
    auto map = [&](const QPointF &p) {
        return QPointF(into.left() + p.x() * sx, into.top() + p.y() * sy);
    };
    auto mapRect = [&](const QRectF &r) { return QRectF(map(r.topLeft()), map(r.bottomRight())); };
    const double scale = qMin(sx, sy);
    for (const Symbol_Primitive_struct *s : libraryElement->symbol) {
        Render_Primitive_struct p
            = stroked(Render_Primitive_struct::Polyline, color, qMax(0.5, s->strokeWidth * scale));
        if (s->filled)
            p.fill = color;
        switch (s->kind) {
        case Symbol_Primitive_struct::Line:
        case Symbol_Primitive_struct::Polyline:
        case Symbol_Primitive_struct::Polygon:
            p.kind = s->kind == Symbol_Primitive_struct::Polygon
                ? Render_Primitive_struct::Polygon
                : Render_Primitive_struct::Polyline;
            std::transform(s->points.cbegin(), s->points.cend(),
                current->addPoints(&p, s->points.size()), map);
            break;
        case Symbol_Primitive_struct::Rect:
            p.kind = Render_Primitive_struct::Rect;
            p.rect = mapRect(s->rect);
            break;
        case Symbol_Primitive_struct::Ellipse:
            p.kind = Render_Primitive_struct::Ellipse;
            p.rect = mapRect(s->rect);
            break;
        case Symbol_Primitive_struct::Arc:
            p.kind = Render_Primitive_struct::Arc;
            p.rect = mapRect(s->rect);
            p.startAngle = s->startAngle;
            p.spanAngle = s->spanAngle;
            break;
        case Symbol_Primitive_struct::Text:
            p = textIn(current, QRectF(map(s->rect.topLeft()), QSizeF(0, 0)), s->text,
                s->fontSize * scale, color, 1, 1);
            break;
        }
        current->addPrimitive(object, p);
    }
}

bool CRenderSceneBuilderSivra::drawCustomElement(
    const PageElement &view, const QSizeF &size, Render_Object_struct *object)
{
    const auto found = customElements.constFind(view.attribute(N::CustomElement));
    if (found == customElements.constEnd())
        return false;
    const CXmlElement element = *found;
    CXmlElement state = element.firstChildElement(QStringLiteral("State"));
    const QString wanted = view.attribute(N::State);
    for (CXmlElement s = state; !s.isNull(); s = s.nextSiblingElement(QStringLiteral("State"))) {
        if (s.attribute(QStringLiteral("state")) == wanted) {
            state = s;
            break;
        }
    }
    const double sx = size.width() / qMax(1.0, number(element, QStringLiteral("width"), 1));
    const double sy = size.height() / qMax(1.0, number(element, QStringLiteral("height"), 1));
    auto at = [&](const CXmlElement &e, const char *x, const char *y) {
        return QPointF(number(e, QLatin1String(x)) * sx, number(e, QLatin1String(y)) * sy);
    };
    for (CXmlElement e = state.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        QColor stroke = palette.color(raw(e, QStringLiteral("stroke")));
        if (!stroke.isValid())
            stroke = palette.color(raw(e, QStringLiteral("custom-color")), Qt::black);
        Render_Primitive_struct p = stroked(Render_Primitive_struct::Polyline, stroke,
            qBound(0.25, number(e, QStringLiteral("stroke-width"), 1), 50.0));
        QColor fill = palette.color(raw(e, QStringLiteral("fill")));
        if (fill.isValid() && e.hasAttribute(QStringLiteral("opacity")))
            fill.setAlphaF(qBound(0.0, number(e, QStringLiteral("opacity")), 1.0));
        p.fill = fill.isValid() && fill.alpha() > 0 ? fill : QColor();
        if (tag == QLatin1String("line") || tag == QLatin1String("line_arrow")) {
            const QPointF from = at(e, "x1", "y1");
            const QPointF to = at(e, "x2", "y2");
            current->setPoints(&p, {from, to});
            p.fill = QColor();
            if (tag == QLatin1String("line_arrow"))
                current->addPrimitive(
                    object, current->arrowHead(from, to, p.strokeWidth * 3 + 4, stroke));
        } else if (tag == QLatin1String("polyline") || tag == QLatin1String("polygon")) {
            p.kind = tag == QLatin1String("polygon") ? Render_Primitive_struct::Polygon
                                                     : Render_Primitive_struct::Polyline;
            const QVector<QPointF> points
                = pointList(QStringView(raw(e, QStringLiteral("points"))), 1);
            std::transform(points.cbegin(), points.cend(), current->addPoints(&p, points.size()),
                [&](const QPointF &point) { return QPointF(point.x() * sx, point.y() * sy); });
        } else if (tag == QLatin1String("rect") || tag == QLatin1String("arc")
            || tag == QLatin1String("picture")) {
            p.kind = tag == QLatin1String("arc") ? Render_Primitive_struct::Arc
                                                 : Render_Primitive_struct::Rect;
            p.rect = QRectF(at(e, "x", "y"),
                QSizeF(CRenderScene::clampSize(number(e, QStringLiteral("width")) * sx),
                    CRenderScene::clampSize(number(e, QStringLiteral("height")) * sy)));
            p.startAngle = number(e, QStringLiteral("startAngle"));
            p.spanAngle = number(e, QStringLiteral("spanAngle"));
        } else if (tag == QLatin1String("ellipse")) {
            p.kind = Render_Primitive_struct::Ellipse;
            const QPointF c = at(e, "cx", "cy");
            const double rx = CRenderScene::clampSize(number(e, QStringLiteral("rx")) * sx);
            const double ry = CRenderScene::clampSize(number(e, QStringLiteral("ry")) * sy);
            p.rect = QRectF(c.x() - rx, c.y() - ry, 2 * rx, 2 * ry);
        } else if (tag == QLatin1String("text")) {
            QString text = e.attribute(QStringLiteral("text"));
            if (text.isEmpty())
                text = e.text();
            p = textIn(current, QRectF(at(e, "x", "y"), QSizeF(0, 0)), text,
                number(e, QStringLiteral("font-size"), 10) * qMin(sx, sy), stroke, 0, 1);
        } else {
            continue;
        }
        current->addPrimitive(object, p);
    }
    return true;
}

void CRenderSceneBuilderSivra::drawTransformer(const PageElement &element, const QSizeF &size,
    const QColor &color, Render_Object_struct *object)
{
    QVector<QColor> colors;
    for (PageElement w = element.first(N::TransformerWinding); !w.isNull();
         w = w.next(N::TransformerWinding)) {
        QColor c = palette.color(raw(w, N::Voltage));
        if (!c.isValid())
            c = palette.color(raw(w, N::ColorStyle), color);
        colors.append(c);
    }
    const double w = size.width();
    const double h = size.height();
    const bool wide = w >= h;
    const double longSide = wide ? w : h;
    const double shortSide = wide ? h : w;
    QVector<QPointF> centres;
    double d = 0;
    if (colors.size() >= 3) {
        d = qMin(w, h) * 0.6;
        centres = {QPointF(w / 2, d / 2), QPointF(d / 2, h - d / 2), QPointF(w - d / 2, h - d / 2)};
        if (!wide || w > h * 1.3)
            centres = {QPointF(d / 2, h / 2), QPointF(w / 2, h / 2), QPointF(w - d / 2, h / 2)};
    } else if (colors.size() == 2) {
        d = qMin(shortSide, longSide / 1.6);
        const double c1 = longSide / 2 - d * 0.3;
        const double c2 = longSide / 2 + d * 0.3;
        centres = wide ? QVector<QPointF> {QPointF(c1, h / 2), QPointF(c2, h / 2)}
                       : QVector<QPointF> {QPointF(w / 2, c1), QPointF(w / 2, c2)};
    } else {
        d = shortSide;
        centres = {QPointF(w / 2, h / 2)};
    }
    const double stroke = qMax(1.0, d / 12);
    const int windings = qMin(centres.size(), colors.size());
    for (int i = 0; i < windings; ++i) {
        Render_Primitive_struct circle
            = stroked(Render_Primitive_struct::Ellipse, colors.at(i), stroke);
        circle.rect = QRectF(centres.at(i) - QPointF(d / 2, d / 2), QSizeF(d, d));
        current->addPrimitive(object, circle);
    }
}

void CRenderSceneBuilderSivra::drawComposite(const PageElement &element, const QSizeF &size,
    const QColor &color, Render_Object_struct *object)
{
    QVector<PageElement> parts;
    for (PageElement c = element.first(N::Composite); !c.isNull(); c = c.next(N::Composite))
        parts.append(c);
    const QRectF local(QPointF(0, 0), size);
    // The frame, the spine and two primitives a part (a symbol adds its own).
    current->addPrimitive(object, rectangle(local, color, QColor(), 0.5));
    Render_Primitive_struct spine = stroked(Render_Primitive_struct::Polyline, color, 1);
    current->setPoints(
        &spine, {QPointF(size.width() / 2, 0), QPointF(size.width() / 2, size.height())});
    current->addPrimitive(object, spine);
    const double slot = size.height() / qMax(1, parts.size());
    const double side = qMin(slot * 0.8, size.width() * 0.6);
    for (int i = 0; i < parts.size(); ++i) {
        const QRectF cell(size.width() / 2 - side / 2, slot * i + (slot - side) / 2, side, side);
        CSchLibraryElement *device
            = library ? library->getElementByName(parts.at(i).attribute(N::ClassName)) : nullptr;
        if (device && !device->symbol.isEmpty()) {
            const double aspect = double(device->width) / qMax(1, device->height);
            const QRectF fitted(
                cell.center().x() - side * aspect / 2, cell.top(), side * aspect, side);
            current->addPrimitive(object, rectangle(fitted, QColor(), Qt::white));
            drawSymbol(device, fitted, color, object);
        } else {
            current->addPrimitive(object, rectangle(cell, color, Qt::white, 0.5));
            current->addPrimitive(object,
                textIn(current, cell, parts.at(i).attribute(N::ClassName).left(2), side * 0.45,
                    color, 1, 1));
        }
    }
}

void CRenderSceneBuilderSivra::drawTable(const PageElement &element, const PageElement &view,
    const QSizeF &size, Render_Object_struct *object)
{
    const int rows = qBound(1, integer(raw(view, N::NumRows)), 1000);
    const int columns = qBound(1, integer(raw(view, N::NumColumns)), 1000);
    const QColor line = palette.color(raw(view, N::LineColor), Qt::black);
    const double lineWidth = qBound(0.5, CRenderScene::number(view.view(N::TableLineWidth)), 10.0);
    const double cw = size.width() / columns;
    const double rh = size.height() / rows;
    current->addPrimitive(object,
        rectangle(QRectF(QPointF(0, 0), size), line, palette.color(raw(view, N::BackgroundColor)),
            lineWidth));
    struct Cell
    {
        PageElement element;
        int row;
        int column;
        int span;
    };
    // A merged cell covers the cells to its right; those are not drawn.
    QVector<Cell> cells;
    QSet<qint64> covered;
    for (PageElement column = element.first(N::Column); !column.isNull();
         column = column.next(N::Column)) {
        for (PageElement e = column.first(N::Cell); !e.isNull(); e = e.next(N::Cell)) {
            Cell cell;
            cell.element = e;
            cell.row = qBound(0, integer(raw(e, N::NumRow)), rows - 1);
            cell.column = qBound(0, integer(raw(e, N::NumColumn)), columns - 1);
            cell.span = qBound(1, integer(raw(e, N::Merge)), columns - cell.column);
            for (int c = cell.column + 1; c < cell.column + cell.span; ++c)
                covered.insert(qint64(cell.row) * columns + c);
            cells.append(cell);
        }
    }
    for (const Cell &c : qAsConst(cells)) {
        if (covered.contains(qint64(c.row) * columns + c.column))
            continue;
        const PageElement cell = c.element;
        const QRectF box(c.column * cw, c.row * rh, cw * c.span, rh);
        current->addPrimitive(
            object, rectangle(box, line, palette.color(raw(cell, N::BgColor)), lineWidth));
        const QString text = cell.attribute(N::InText);
        if (text.isEmpty())
            continue;
        Render_Primitive_struct p = textIn(current, box.adjusted(4, 0, -4, 0), text,
            number(cell, N::CellFontSize, 10) * 2,
            palette.color(raw(cell, N::TextColor), Qt::black), integer(raw(cell, N::AlignHor)),
            verticalAlignment(cell));
        p.bold = raw(cell, N::FontWeight) == QLatin1String("bold");
        p.italic = raw(cell, N::FontStyle) == QLatin1String("italic");
        current->addPrimitive(object, p);
    }
}

void CRenderSceneBuilderSivra::drawText(
    const PageElement &view, const QSizeF &size, Render_Object_struct *object)
{
    double fontSize = CRenderScene::number(view.view(N::FontSize));
    if (fontSize <= 0)
        fontSize = size.height() * 0.6;
    Render_Primitive_struct text = textIn(current, QRectF(QPointF(0, 0), size), QStringView(),
        fontSize, palette.color(raw(view, N::FontColor), black), integer(raw(view, N::AlignHor)),
        verticalAlignment(view));
    current->setText(&text, view.view(N::InText));
    current->addPrimitive(object, text);
}

// Whether an object is drawn as the symbol of its library element: it has
// one, and it is no container, substation, polygon or ellipse, which are
// drawn otherwise.
bool CRenderSceneBuilderSivra::symbolIsTheBody(const ObjectParts &parts, const ObjectType &type)
{
    return type.element && !type.element->symbol.isEmpty()
        && parts.objectClass != QLatin1String("container")
        && parts.objectClass != QLatin1String("compositeTP") && !parts.view.has(N::Points)
        && !type.ellipse;
}

// The text of a caption, "%disp_name%" replaced by the display name,
// trimmed, as the text of `caption`; false when it is empty.
bool CRenderSceneBuilderSivra::captionText(
    const ObjectParts &parts, Render_Primitive_struct *caption) const
{
    const QLatin1String dispName("%disp_name%");
    const CRenderUtf8 subscript = parts.caption.view(N::SubscriptName);
    // Most captions are the display name alone.
    if (subscript == dispName) {
        current->setText(caption, parts.tech.view(N::DispName));
    } else {
        QString text = CRenderScene::decode(subscript);
        if (text.contains(dispName))
            text.replace(dispName, CRenderScene::decode(parts.tech.view(N::DispName)));
        current->setText(caption, QStringView(text));
    }
    current->trimText(caption);
    return caption->text.count > 0;
}

// The caption ("Property_Podpis") beside the object, unturned; "%disp_name%"
// stands for the equipment's display name.
void CRenderSceneBuilderSivra::drawCaption(const ObjectParts &parts, Render_Object_struct *object)
{
    const PageElement &caption = parts.caption;
    if (caption.isNull() || object->frame.isNull())
        return;
    Render_Primitive_struct text;
    if (!captionText(parts, &text))
        return;
    const double size = qBound(4.0, number(caption, N::CellFontSize, 8) * 1.5, 60.0);
    const QRectF f = object->frame;
    const double wide = qMax(200.0, text.text.count * size);
    const CRenderUtf8 where = raw(caption, N::FPosition);
    QRectF box;
    int alignH = 0;
    int alignV = 1;
    if (where == QLatin1String("LEFT")) {
        box = QRectF(f.left() - 4 - wide, f.top(), wide, f.height());
        alignH = 2;
    } else if (where == QLatin1String("TOP")) {
        box = QRectF(f.center().x() - wide / 2, f.top() - size * 1.6, wide, size * 1.5);
        alignH = 1;
        alignV = 2;
    } else if (where == QLatin1String("BOTTOM")) {
        box = QRectF(f.center().x() - wide / 2, f.bottom() + size * 0.1, wide, size * 1.5);
        alignH = 1;
        alignV = 0;
    } else {
        box = QRectF(f.right() + 4, f.top(), wide, f.height());
    }
    Render_Primitive_struct p = textIn(current, box, QStringView(), size,
        palette.color(raw(caption, N::ColorText), black), alignH, alignV);
    p.text = text.text;
    p.bold = raw(caption, N::FontWeight) == QLatin1String("bold");
    p.italic = raw(caption, N::FontStyle) == QLatin1String("italic");
    current->addPagePrimitive(object, p);
}

/*
 * Loads the element catalogue from XML and answers lookups by type index, by name and by
 * translated word. `elements` owns the entries, while byIndex and byName only point into it, so
 * they are filled and emptied together. load() starts from nothing, checks the file's size, parses
 * it and checks that the result is usable; a failure empties the library and leaves the message in
 * `error`. loadAdditional() reads a further catalogue into a temporary library, then moves its
 * elements over and lets them take precedence.
 */
#include "CSchLibrary.h"

#include "CSchLibraryElement.h"
#include "CXmlDocument.h"
#include "CXmlReader.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QStringList>
#include <QtMath>

namespace {

// When set and not empty, the constructor loads the catalogue at this path in place of the
// built-in one.
const char libraryEnvironmentVariable[] = "MODUS2SIVRA_ELEMENT_LIBRARY";

// Reads a whole-number attribute of an element or terminal. The first
// failure of an element is kept in *problem: the attribute's name and
// whether it is missing or malformed (for a terminal with the line of its
// start tag).
int intAttribute(const CXmlElement &element, const QString &name, QString *problem)
{
    const QString text = element.attribute(name);
    bool converted = false;
    // Base 10 is fixed: "010" reads as ten and "0x10" is refused. A failed conversion yields 0,
    // which the caller must not use once *problem is set.
    const int value = text.toInt(&converted, 10);
    // Only the first failure is recorded, so later bad values do not overwrite the message.
    if (!converted && problem->isEmpty()) {
        const QString where = element.tagName() == QLatin1String("Terminal")
            ? QCoreApplication::translate("CSchLibrary", "of the terminal at line %1 ")
                  .arg(element.lineNumber())
            : QString();
        *problem = element.hasAttribute(name)
            ? QCoreApplication::translate(
                "CSchLibrary", "attribute \"%1\" %2is \"%3\", not a whole number")
                  .arg(name, where, text)
            : QCoreApplication::translate("CSchLibrary", "attribute \"%1\" %2is missing")
                  .arg(name, where);
    }
    return value;
}

// A number of a symbol primitive; a symbol is decoration, so a bad number
// reads as 0 instead of refusing the catalogue.
double symbolNumber(const CXmlElement &element, const QString &name, double fallback = 0.0)
{
    bool ok = false;
    const double value = element.attribute(name).toDouble(&ok);
    return ok && qIsFinite(value) ? value : fallback;
}

// "x,y x,y ..." in library units.
QVector<QPointF> symbolPoints(const QString &text)
{
    QVector<QPointF> points;
    const QStringList pairs = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString &pair : pairs) {
        const QStringList xy = pair.split(QLatin1Char(','));
        // A piece without exactly two parts is dropped, and a coordinate that is no number reads
        // as 0: "1,2 3 4,x" gives (1,2) and (4,0).
        if (xy.size() == 2)
            points.append(QPointF(xy.at(0).toDouble(), xy.at(1).toDouble()));
    }
    return points;
}

// One child of "Symbol"; null for a tag that is not a primitive.
Symbol_Primitive_struct *readSymbolPrimitive(const CXmlElement &e)
{
    // Allocated before the tag is known, so the branch for an unknown tag has to delete it.
    // Otherwise the caller takes ownership.
    auto *p = new Symbol_Primitive_struct;
    const QString tag = e.tagName();
    p->strokeWidth = symbolNumber(e, QStringLiteral("width"), 1.0);
    p->filled = e.attribute(QStringLiteral("fill")) == QLatin1String("1");
    if (tag == QLatin1String("line")) {
        p->kind = Symbol_Primitive_struct::Line;
        p->points = {
            QPointF(symbolNumber(e, QStringLiteral("x1")), symbolNumber(e, QStringLiteral("y1"))),
            QPointF(symbolNumber(e, QStringLiteral("x2")), symbolNumber(e, QStringLiteral("y2")))};
    } else if (tag == QLatin1String("rect")) {
        p->kind = Symbol_Primitive_struct::Rect;
        p->rect = QRectF(symbolNumber(e, QStringLiteral("x")), symbolNumber(e, QStringLiteral("y")),
            symbolNumber(e, QStringLiteral("w")), symbolNumber(e, QStringLiteral("h")));
    } else if (tag == QLatin1String("circle") || tag == QLatin1String("ellipse")) {
        p->kind = Symbol_Primitive_struct::Ellipse;
        // A circle gives r, an ellipse rx and ry; either is stored as its bounding rectangle. With
        // cx = 10, cy = 10 and r = 5 the rectangle starts at (5,5) and measures 10 by 10.
        const double r = symbolNumber(e, QStringLiteral("r"));
        const double rx = symbolNumber(e, QStringLiteral("rx"), r);
        const double ry = symbolNumber(e, QStringLiteral("ry"), r);
        p->rect = QRectF(symbolNumber(e, QStringLiteral("cx")) - rx,
            symbolNumber(e, QStringLiteral("cy")) - ry, 2 * rx, 2 * ry);
    } else if (tag == QLatin1String("arc")) {
        p->kind = Symbol_Primitive_struct::Arc;
        const double r = symbolNumber(e, QStringLiteral("r"));
        const double rx = symbolNumber(e, QStringLiteral("rx"), r);
        const double ry = symbolNumber(e, QStringLiteral("ry"), r);
        p->rect = QRectF(symbolNumber(e, QStringLiteral("cx")) - rx,
            symbolNumber(e, QStringLiteral("cy")) - ry, 2 * rx, 2 * ry);
        // Angles are cut to whole numbers towards zero: 22.5 becomes 22.
        p->startAngle = int(symbolNumber(e, QStringLiteral("start")));
        p->spanAngle = int(symbolNumber(e, QStringLiteral("span")));
    } else if (tag == QLatin1String("polyline") || tag == QLatin1String("polygon")) {
        p->kind = tag == QLatin1String("polyline") ? Symbol_Primitive_struct::Polyline
                                                   : Symbol_Primitive_struct::Polygon;
        p->points = symbolPoints(e.attribute(QStringLiteral("points")));
    } else if (tag == QLatin1String("text")) {
        p->kind = Symbol_Primitive_struct::Text;
        // Only the position matters for a text, so the rectangle has no size.
        p->rect = QRectF(
            symbolNumber(e, QStringLiteral("x")), symbolNumber(e, QStringLiteral("y")), 0, 0);
        p->fontSize = symbolNumber(e, QStringLiteral("size"), 8.0);
        p->text = e.text();
    } else {
        delete p;
        return nullptr;
    }
    return p;
}

// The optional "Symbol" child of a catalogue element.
void readSymbol(const CXmlElement &elementNode, CSchLibraryElement *element)
{
    const CXmlElement symbol = elementNode.firstChildElement(QStringLiteral("Symbol"));
    for (CXmlElement e = symbol.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        // A tag that is no primitive is skipped without an error, in line with the leniency
        // towards bad numbers.
        if (Symbol_Primitive_struct *primitive = readSymbolPrimitive(e))
            element->symbol.append(primitive);
    }
}

// The terminals of a catalogue element, in list order.
void readTerminals(const CXmlElement &entry, CSchLibraryElement *element, QString *problem)
{
    const QString terminalTag = QStringLiteral("Terminal");
    for (CXmlElement t = entry.firstChildElement(terminalTag); !t.isNull();
         t = t.nextSiblingElement(terminalTag)) {
        auto *terminal = new Terminal_struct;
        // Appended before its values are read, so the terminal already belongs to the element if
        // one of them turns out bad.
        element->terminals.append(terminal);
        terminal->number = intAttribute(t, QStringLiteral("number"), problem);
        terminal->name = t.attribute(QStringLiteral("name"));
        terminal->x = intAttribute(t, QStringLiteral("x"), problem);
        terminal->y = intAttribute(t, QStringLiteral("y"), problem);
    }
    element->terminalCount = element->terminals.size();
}

// Fills element from an "Element" entry; the first bad value, if any, is
// returned (see intAttribute).
QString readElement(const CXmlElement &entry, CSchLibraryElement *element)
{
    // Reading goes on after a bad value and the whole entry is filled; it is for the caller to
    // refuse the element when this text is not empty.
    QString problem;
    element->name = entry.attribute(QStringLiteral("name"));
    element->objectClass = entry.attribute(QStringLiteral("class"));
    element->caption = entry.attribute(QStringLiteral("caption"));
    element->width = intAttribute(entry, QStringLiteral("width"), &problem);
    element->height = intAttribute(entry, QStringLiteral("height"), &problem);
    const QString modusIndex = QStringLiteral("modusIndex");
    // The index is optional: without it the element can be found by name but not by type index. An
    // index that is present but malformed is still a problem.
    if (entry.hasAttribute(modusIndex)) {
        element->hasModusIndex = true;
        element->modusIndex = intAttribute(entry, modusIndex, &problem);
    }
    readTerminals(entry, element, &problem);
    readSymbol(entry, element);
    return problem;
}

// Reads the catalogue's bytes under the limits of every XML input; the
// elements keep their lines for the messages about their values.
bool readDocument(
    const QByteArray &data, qint64 maxInputSize, CXmlDocument *document, QString *reason)
{
    CXmlReader reader;
    // The limit has to be set before read(), which works on bytes already in memory.
    reader.setMaximumInputSize(maxInputSize);
    QString parseError;
    int line = 0;
    int column = 0;
    if (reader.read(data, document, &parseError, &line, &column))
        return true;
    *reason = QCoreApplication::translate("CSchLibrary", "%1 at line %2, column %3")
                  .arg(parseError)
                  .arg(line)
                  .arg(column);
    return false;
}

} // namespace

// A constructor cannot return a result, so a failed load shows only in the error text and the
// empty library. A catalogue named by the environment that fails to load is not replaced by the
// default one.
CSchLibrary::CSchLibrary()
{
    const QByteArray fromEnvironment = qgetenv(libraryEnvironmentVariable);
    if (!fromEnvironment.isEmpty())
        load(QString::fromLocal8Bit(fromEnvironment));
    else
        loadDefault();
}

CSchLibrary::~CSchLibrary()
{
    clear();
}

QString CSchLibrary::defaultCataloguePath()
{
    // The ":/" prefix addresses a Qt resource, which QFile opens like an ordinary file.
    return QStringLiteral(":/schmodusconverter/SchemeElementLibrary.xml");
}

bool CSchLibrary::loadDefault(QString *errorOut)
{
    return load(defaultCataloguePath(), errorOut);
}

// Every element pointer handed out earlier is dangling after this. `error`, `source` and `layers`
// are left alone; load() resets those itself.
void CSchLibrary::clear()
{
    for (CSchLibraryElement *element : qAsConst(elements)) {
        element->clear();
        delete element;
    }
    elements.clear();
    byIndex.clear();
    byName.clear();
    translations.clear();
}

CSchLibraryElement *CSchLibrary::elementAt(int index) const
{
    return index >= 0 && index < elements.size() ? elements.at(index) : nullptr;
}

// Null for an index no element claims; callers have to test for it.
CSchLibraryElement *CSchLibrary::getElementByModusIndex(int modusIndex)
{
    return byIndex.value(modusIndex, nullptr);
}

CSchLibraryElement *CSchLibrary::getElementByName(const QString &name)
{
    return byName.value(name, nullptr);
}

QString CSchLibrary::getTranslate(const QString &word)
{
    const auto it = translations.constFind(word);
    // A word without a translation comes back unchanged, whereas one translated to an empty
    // keyword gives an empty text.
    return it == translations.constEnd() ? word : it.value();
}

void CSchLibrary::setFailure(const QString &text, QString *out)
{
    // Drops whatever was read before the failure, so a library with an error never offers half a
    // catalogue.
    clear();
    error = text;
    if (out)
        *out = text;
}

bool CSchLibrary::load(const QString &path, QString *errorOut)
{
    // Emptied before anything can fail: after an unsuccessful load the former catalogue is gone
    // too, along with the record of its added layers.
    clear();
    layers.clear();
    source = path;
    error.clear();

    QString tooLarge;
    // Checked before opening, so that readAll() does not pull an oversized file into memory.
    if (!CXmlLimits::fileSizeAllowed(path, maxInputSize, &tooLarge)) {
        setFailure(tooLarge, errorOut);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setFailure(QCoreApplication::translate("CSchLibrary", "Cannot open element library %1: %2")
                       .arg(path, file.errorString()),
            errorOut);
        return false;
    }
    QString reason;
    if (!parse(file.readAll(), &reason)) {
        setFailure(
            QCoreApplication::translate("CSchLibrary", "Element library %1 is not usable: %2")
                .arg(path, reason),
            errorOut);
        return false;
    }
    return true;
}

// Takes entries in document order and stops at the first bad element. What was added up to then
// stays in place; load() removes it through setFailure().
bool CSchLibrary::parse(const QByteArray &data, QString *reason)
{
    CXmlDocument document;
    if (!readDocument(data, maxInputSize, &document, reason))
        return false;
    const CXmlElement root = document.documentElement();
    if (root.tagName() != QLatin1String("SchemeElementLibrary")) {
        *reason = QCoreApplication::translate(
            "CSchLibrary", "the document element is \"%1\", not \"SchemeElementLibrary\"")
                      .arg(root.tagName());
        return false;
    }
    const QString translateTag = QStringLiteral("Translate");
    const QString elementTag = QStringLiteral("Element");
    for (CXmlElement child = root.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        // Translations cannot fail, and tags other than these two are ignored.
        if (tag == translateTag)
            addTranslation(child);
        else if (tag == elementTag && !addElement(child, reason))
            return false;
    }
    return isUsable(reason);
}

void CSchLibrary::addTranslation(const CXmlElement &entry)
{
    const QString word = entry.attribute(QStringLiteral("word"));
    // Within one file the first translation of a word wins.
    if (!translations.contains(word))
        translations.insert(word, entry.attribute(QStringLiteral("keyword")));
}

bool CSchLibrary::addElement(const CXmlElement &entry, QString *reason)
{
    auto *element = new CSchLibraryElement;
    // The library owns the element before it is checked, so the early returns below leak nothing:
    // clear() deletes it with the rest.
    elements.append(element);
    const QString problem = readElement(entry, element);
    // Tested before `problem`, because the message for a bad value quotes the element's name.
    if (element->name.isEmpty()) {
        *reason = QCoreApplication::translate("CSchLibrary", "the element at line %1 has no name")
                      .arg(entry.lineNumber());
        return false;
    }
    if (!problem.isEmpty()) {
        *reason = QCoreApplication::translate("CSchLibrary", "element \"%1\" at line %2: %3")
                      .arg(element->name)
                      .arg(entry.lineNumber())
                      .arg(problem);
        return false;
    }
    // The first element with an index keeps it. A later duplicate stays in `elements`, reachable
    // through elementAt(), and may still be found by its own name.
    if (element->hasModusIndex && !byIndex.contains(element->modusIndex))
        byIndex.insert(element->modusIndex, element);
    if (!byName.contains(element->name))
        byName.insert(element->name, element);
    return true;
}

// Without elements, or without any type index (a misspelt attribute), every
// object would be dropped as of an unknown type while the run reported
// success.
bool CSchLibrary::isUsable(QString *reason) const
{
    // Tested first for the more exact message: without elements byIndex is empty as well.
    if (elements.isEmpty()) {
        *reason = QCoreApplication::translate(
            "CSchLibrary", "it holds no \"Element\" entries, so no object could be converted");
        return false;
    }
    if (byIndex.isEmpty()) {
        *reason = QCoreApplication::translate("CSchLibrary",
            "none of its \"Element\" entries has a \"modusIndex\", so no object could be "
            "converted");
        return false;
    }
    return true;
}

bool CSchLibrary::loadAdditional(const QString &path, QString *errorOut)
{
    // A library that has failed accepts no layer. The earlier message stays in `error`, and
    // errorOut is not written here.
    if (!error.isEmpty())
        return false;
    // The ordinary constructor would first load a catalogue that the load() below discards at
    // once.
    CSchLibrary layer {Unloaded()};
    layer.maxInputSize = maxInputSize;
    // The layer passes the same checks as a main catalogue, so one with translations alone, or
    // without any type index, is refused. A refusal empties this whole library, the main catalogue
    // included.
    if (!layer.load(path)) {
        setFailure(layer.errorText(), errorOut);
        return false;
    }
    // The layer's first element of an index or a name takes that index or
    // name over; the elements change owner, not place in memory.
    QSet<int> indexTaken;
    // insert() replaces an existing entry, so without these sets the last duplicate in the layer
    // would win. If the library has A at 7 and the layer brings B and then C at 7, B replaces A
    // and C is only listed.
    QSet<QString> nameTaken;
    for (CSchLibraryElement *element : qAsConst(layer.elements)) {
        // Replaced elements are not deleted: they remain in the list, and pointers to them stay
        // valid until clear().
        elements.append(element);
        if (element->hasModusIndex && !indexTaken.contains(element->modusIndex)) {
            indexTaken.insert(element->modusIndex);
            byIndex.insert(element->modusIndex, element);
        }
        if (!nameTaken.contains(element->name)) {
            nameTaken.insert(element->name);
            byName.insert(element->name, element);
        }
    }
    // The layer's destructor deletes what its list still holds; emptying the list leaves the moved
    // elements to this library alone.
    layer.elements.clear();
    // Here the layer's keyword replaces an existing one, unlike in addTranslation().
    for (auto it = layer.translations.cbegin(); it != layer.translations.cend(); ++it)
        translations.insert(it.key(), it.value());
    // Recorded last, so `layers` names only catalogues that were taken over in full.
    layers.append(path);
    return true;
}

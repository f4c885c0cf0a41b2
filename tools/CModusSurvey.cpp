#include "CModusSurvey.h"

#include "CInputCheck.h"
#include "CModusScanner.h"
#include "CModusTypes.h"

#include <QCoreApplication>
#include <QFile>
#include <QVector>
#include <QXmlStreamReader>

#include <algorithm>
#include <utility>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CModusSurvey", text);
}

} // namespace

namespace {

// The elements the readers walk: SDEDocument > first Pages > Page > first
// SDEObjects > Type > SDE, and below a container's SDE its content: the
// first SDEObjects of a 310, the first SDEObjects of the first
// UnFoldViewsData of a 323.
enum class Kind { Other, Document, Pages, Page, Objects, Type, Object, Unfolded };

template<typename Name> Kind kindOf(const Name &name)
{
    static const std::pair<const char *, Kind> kinds[] = {{"SDEDocument", Kind::Document},
        {"Pages", Kind::Pages}, {"Page", Kind::Page}, {"SDEObjects", Kind::Objects},
        {"Type", Kind::Type}, {"SDE", Kind::Object}, {"UnFoldViewsData", Kind::Unfolded}};
    for (const auto &kind : kinds) {
        if (name == QLatin1String(kind.first))
            return kind.second;
    }
    return Kind::Other;
}

// Whether a child of `parent` (of type `typeIndex` for an SDE) lies on the
// readers' path; `first` says it is the parent's first child of its kind.
bool isRead(Kind parent, int typeIndex, Kind child, bool first)
{
    switch (child) {
    case Kind::Pages:
        return parent == Kind::Document && first;
    case Kind::Page:
        return parent == Kind::Pages;
    case Kind::Objects:
        return (parent == Kind::Page
                   || (parent == Kind::Object && typeIndex == CModusTypes::Container)
                   || parent == Kind::Unfolded)
            && first;
    case Kind::Unfolded:
        return parent == Kind::Object && typeIndex == CModusTypes::NestedContainer && first;
    case Kind::Type:
        return parent == Kind::Objects;
    case Kind::Object:
        return parent == Kind::Type;
    default:
        return false;
    }
}

// A stream reader given the file in pieces that grow, so that a long token
// (a comment, a CDATA section) is scanned once, not again for every piece.
class FedReader : public QXmlStreamReader
{
public:
    explicit FedReader(QIODevice *device) : feed(device) { }
    void readNext() { feed.readNext(this); }

private:
    CInputCheck::Feed feed;
};

int typeIndexOf(const QXmlStreamReader &reader)
{
    return reader.attributes().value(QLatin1String("typ")).toString().toInt();
}

int typeIndexOf(const CModusScanner &scanner)
{
    return scanner.attribute("typ").toInt();
}

// The element a reader stands at, for the visitors of a walk.
class ReaderElement : public CModusSurvey::Element
{
public:
    explicit ReaderElement(const QXmlStreamReader &reader) : reader(reader) { }
    bool hasName(const char *name) const override { return reader.name() == QLatin1String(name); }
    QString attribute(const char *name) const override
    {
        return reader.attributes().value(QLatin1String(name)).toString();
    }

private:
    const QXmlStreamReader &reader;
};

class ScannerElement : public CModusSurvey::Element
{
public:
    explicit ScannerElement(const CModusScanner &scanner) : scanner(scanner) { }
    bool hasName(const char *name) const override { return scanner.name() == QLatin1String(name); }
    QString attribute(const char *name) const override { return scanner.attribute(name); }

private:
    const CModusScanner &scanner;
};

ReaderElement elementAt(const QXmlStreamReader &reader)
{
    return ReaderElement(reader);
}

ScannerElement elementAt(const CModusScanner &scanner)
{
    return ScannerElement(scanner);
}

// Walks the objects of a Modus document the way the page and container
// readers meet them, calling `object` with each one's type index and the
// reader at its start element until it returns false, and `child` with the
// start element of each child of such an object. With `untilPages` the walk
// ends where the pages begin.
template<typename Reader, typename Visit, typename Child>
CModusSurvey::Content walkReader(Reader &reader, Visit object, Child child, bool untilPages)
{
    struct Level
    {
        Kind kind = Kind::Other;
        bool read = false; // on the path the readers walk
        int typeIndex = 0; // of a Type, and of an SDE its type's
        unsigned childrenSeen = 0; // one bit per kind of child met so far
    };
    CModusSurvey::Content content;
    QVector<Level> levels;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement()) {
            levels.removeLast();
            continue;
        }
        if (!reader.isStartElement())
            continue;
        Level level;
        level.kind = kindOf(reader.name());
        if (levels.isEmpty()) {
            if (level.kind != Kind::Document) {
                content.error
                    = tr("the document element is \"%1\", not \"SDEDocument\"").arg(reader.name());
                return content;
            }
            content.document = true;
            level.read = true;
        } else if (levels.last().read) {
            Level &parent = levels.last();
            const unsigned bit = 1u << unsigned(level.kind);
            level.read
                = isRead(parent.kind, parent.typeIndex, level.kind, !(parent.childrenSeen & bit));
            parent.childrenSeen |= bit;
            if (level.read && level.kind == Kind::Pages) {
                content.pages = true;
                if (untilPages)
                    return content;
            }
            if (level.read && level.kind == Kind::Type)
                level.typeIndex = typeIndexOf(reader);
            if (level.read && level.kind == Kind::Object) {
                level.typeIndex = parent.typeIndex;
                if (!object(parent.typeIndex, reader))
                    return content;
            } else if (parent.kind == Kind::Object) {
                child(parent.typeIndex, reader);
            }
        }
        levels.append(level);
    }
    if (reader.hasError())
        content.error = tr("not well-formed XML at line %1, column %2: %3")
                            .arg(reader.lineNumber())
                            .arg(reader.columnNumber())
                            .arg(reader.errorString());
    return content;
}

// The objects only; says whether the document has pages.
template<typename Visit>
bool walkObjects(const QString &path, Visit object, bool untilPages = false)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    FedReader reader(&file);
    return walkReader(
        reader, [&object](int typeIndex, const QXmlStreamReader &) { return object(typeIndex); },
        [](int, const QXmlStreamReader &) {}, untilPages)
        .pages;
}

// Text in UTF-16 or UTF-32 holds zero bytes among its first ones; the
// scanner reads only encodings in which markup is ASCII.
bool isAsciiBased(const char *data, qint64 size)
{
    return std::find(data, data + std::min<qint64>(size, 4), '\0')
        == data + std::min<qint64>(size, 4)
        && !(size >= 2 && uchar(data[0]) == 0xFE && uchar(data[1]) == 0xFF)
        && !(size >= 2 && uchar(data[0]) == 0xFF && uchar(data[1]) == 0xFE);
}

} // namespace

QHash<int, int> CModusSurvey::countObjectsOfTypes(const QString &path, const QSet<int> &indices)
{
    QHash<int, int> counts;
    walkObjects(path, [&](int typeIndex) {
        if (indices.contains(typeIndex))
            ++counts[typeIndex];
        return true;
    });
    return counts;
}

QString CModusSurvey::kindMismatch(const QString &path, bool style)
{
    // Cheap when the kind fits, which is nearly always: a scheme is read up
    // to its pages, a style file up to its first object.
    if (!style) {
        const bool pages = walkObjects(
            path, [](int) { return false; }, true);
        return kindMismatchText(false, pages, 0);
    }
    bool any = false;
    walkObjects(path, [&any](int) {
        any = true;
        return false;
    });
    if (!any)
        return QString();
    int objects = 0;
    walkObjects(path, [&objects](int) {
        ++objects;
        return true;
    });
    return kindMismatchText(true, true, objects);
}

QString CModusSurvey::kindMismatchText(bool style, bool pages, int objects)
{
    if (!style)
        return pages ? QString()
                     : tr("holds no pages, so the scheme has no objects (a style file is "
                          "recognised by \"XStyle\" in its name; use --kind style to convert "
                          "it as a style file)");
    if (objects == 0)
        return QString();
    return tr("converted as a style file because its name contains \"XStyle\": its %1 "
              "objects on pages are not in the output; use --kind scheme to convert it as a scheme")
        .arg(objects);
}

CModusSurvey::Content CModusSurvey::walk(
    const QString &path, const ObjectVisitor &object, const ChildVisitor &child)
{
    const auto visitObject = [&object](int typeIndex, const auto &reader) {
        object(typeIndex, elementAt(reader));
        return true;
    };
    const auto visitChild
        = [&child](int typeIndex, const auto &reader) { child(typeIndex, elementAt(reader)); };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        Content content;
        content.error = tr("cannot be opened: %1").arg(file.errorString());
        return content;
    }
    // Mapped, the file is scanned where it lies; read when it cannot be.
    const qint64 size = file.size();
    QByteArray bytes;
    const char *data = size > 0 ? reinterpret_cast<const char *>(file.map(0, size)) : nullptr;
    if (!data) {
        bytes = file.readAll();
        data = bytes.constData();
    }
    if (!isAsciiBased(data, size)) {
        file.seek(0);
        FedReader reader(&file);
        return walkReader(reader, visitObject, visitChild, false);
    }
    CModusScanner scanner(data, bytes.isNull() ? size : bytes.size());
    return walkReader(scanner, visitObject, visitChild, false);
}

#include "CModusSurvey.h"

#include "CInputCheck.h"

#include <QCoreApplication>
#include <QFile>
#include <QVector>
#include <QXmlStreamReader>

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

Kind kindOf(const QStringRef &name)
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
        return (parent == Kind::Page || (parent == Kind::Object && typeIndex == 310)
                   || parent == Kind::Unfolded)
            && first;
    case Kind::Unfolded:
        return parent == Kind::Object && typeIndex == 323 && first;
    case Kind::Type:
        return parent == Kind::Objects;
    case Kind::Object:
        return parent == Kind::Type;
    default:
        return false;
    }
}

// Walks the objects of a Modus document the way the page and container
// readers meet them, calling `object` with each one's type index until it
// returns false; says whether the document has pages. With `untilPages` the
// walk ends where the pages begin.
template<typename Visit>
bool walkObjects(const QString &path, Visit object, bool untilPages = false)
{
    struct Level
    {
        Kind kind = Kind::Other;
        bool read = false; // on the path the readers walk
        int typeIndex = 0; // of a Type, and of an SDE its type's
        unsigned childrenSeen = 0; // one bit per kind of child met so far
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool pages = false;
    QXmlStreamReader reader;
    CInputCheck::Feed feed(&file);
    QVector<Level> levels;
    while (!reader.atEnd()) {
        feed.readNext(&reader);
        if (reader.isEndElement()) {
            levels.removeLast();
            continue;
        }
        if (!reader.isStartElement())
            continue;
        Level level;
        level.kind = kindOf(reader.name());
        if (levels.isEmpty()) {
            if (level.kind != Kind::Document)
                break;
            level.read = true;
        } else if (levels.last().read) {
            Level &parent = levels.last();
            const unsigned bit = 1u << unsigned(level.kind);
            level.read
                = isRead(parent.kind, parent.typeIndex, level.kind, !(parent.childrenSeen & bit));
            parent.childrenSeen |= bit;
            if (level.read && level.kind == Kind::Pages) {
                pages = true;
                if (untilPages)
                    return true;
            }
            if (level.read && level.kind == Kind::Type)
                level.typeIndex
                    = reader.attributes().value(QLatin1String("typ")).toString().toInt();
            if (level.read && level.kind == Kind::Object) {
                level.typeIndex = parent.typeIndex;
                if (!object(parent.typeIndex))
                    return pages;
            }
        }
        levels.append(level);
    }
    return pages;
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
        return pages ? QString()
                     : tr("holds no pages, so the scheme has no objects (a style file is "
                          "recognised by \"XStyle\" in its name)");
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
    return tr("converted as a style file because its name contains \"XStyle\": its %1 "
              "objects on pages are not in the output")
        .arg(objects);
}

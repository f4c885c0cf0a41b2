#include "CModusSurvey.h"

#include <QCoreApplication>
#include <QFile>
#include <QSet>
#include <QVector>
#include <QXmlStreamReader>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CModusSurvey", text);
}

} // namespace

namespace {

// Walks the objects of a Modus document the way the page and container
// readers meet them, calling `object` with each one's type index; says
// whether the document has pages at all.
template<typename Visit> bool walkObjects(const QString &path, Visit object)
{
    // The elements the readers walk: SDEDocument > first Pages > Page >
    // first SDEObjects > Type > SDE, and below an SDE (a container) its first
    // SDEObjects and the first SDEObjects of its first UnFoldViewsData.
    struct Level
    {
        QString name;
        bool read = false; // on the path the readers walk
        int typeIndex = 0; // of a Type
        QSet<QString> childrenSeen; // names of the children met so far
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    bool pages = false;
    QXmlStreamReader reader(&file);
    QVector<Level> levels;
    const auto firstChild = [](Level &parent, const QString &name) {
        const bool first = !parent.childrenSeen.contains(name);
        parent.childrenSeen.insert(name);
        return first;
    };
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement()) {
            levels.removeLast();
            continue;
        }
        if (!reader.isStartElement())
            continue;
        Level level;
        level.name = reader.name().toString();
        if (levels.isEmpty()) {
            if (level.name != QLatin1String("SDEDocument"))
                break;
            level.read = true;
        } else if (levels.last().read) {
            Level &parent = levels.last();
            const QString &p = parent.name;
            const QString &c = level.name;
            if (c == QLatin1String("Pages")) {
                level.read = levels.size() == 1 && firstChild(parent, c);
                pages = pages || level.read;
            } else if (c == QLatin1String("Page"))
                level.read = p == QLatin1String("Pages");
            else if (c == QLatin1String("SDEObjects"))
                level.read = (p == QLatin1String("Page") || p == QLatin1String("SDE")
                                 || p == QLatin1String("UnFoldViewsData"))
                    && firstChild(parent, c);
            else if (c == QLatin1String("UnFoldViewsData"))
                level.read = p == QLatin1String("SDE") && firstChild(parent, c);
            else if (c == QLatin1String("Type"))
                level.read = p == QLatin1String("SDEObjects");
            else if (c == QLatin1String("SDE"))
                level.read = p == QLatin1String("Type");
            if (level.read && c == QLatin1String("Type"))
                level.typeIndex
                    = reader.attributes().value(QLatin1String("typ")).toString().toInt();
            if (level.read && c == QLatin1String("SDE"))
                object(parent.typeIndex);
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
    });
    return counts;
}

QString CModusSurvey::kindMismatch(const QString &path, bool style)
{
    int objects = 0;
    const bool pages = walkObjects(path, [&objects](int) { ++objects; });
    if (style && objects > 0)
        return tr("converted as a style file because its name contains \"XStyle\": its %1 "
                  "objects on pages are not in the output")
            .arg(objects);
    if (!style && !pages)
        return tr("holds no pages, so the scheme has no objects (a style file is recognised by "
                  "\"XStyle\" in its name)");
    return QString();
}

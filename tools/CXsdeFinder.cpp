/*
 * Turns a scheme's relative path into an XSDE file name, then looks in the matching subfolder
 * before the top folder. Each lookup asks the disk for the exact name and uses the cached listing
 * only on a miss.
 */
#include "CXsdeFinder.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>

namespace {

QString withoutXmlSuffix(const QString &path)
{
    QString base = path;
    if (base.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
        base.chop(4);
    return base;
}

// A file, or anything else that can be opened for reading except a folder.
bool isReadableEntry(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() && !info.isDir();
}

} // namespace

QString CXsdeFinder::fileInFolder(const QString &folder, const QString &name)
{
    const QString exact = QDir::cleanPath(folder + QLatin1Char('/') + name);
    if (isReadableEntry(exact))
        return exact;
    auto listing = folderListings.find(folder);
    if (listing == folderListings.end()) {
        // A missing or empty folder is cached too, so files added later are found by exact name
        // only.
        QHash<QString, QString> names;
        const QStringList entries = QDir(folder).entryList(QDir::Files | QDir::Hidden);
        // Of names differing only in case, the last one listed wins.
        for (const QString &entry : entries)
            names.insert(entry.toLower(), entry);
        listing = folderListings.insert(folder, names);
    }
    const QString found = listing->value(name.toLower());
    return found.isEmpty() ? QString() : QDir::cleanPath(folder + QLatin1Char('/') + found);
}

QString CXsdeFinder::find(const QString &relative)
{
    if (dir.isEmpty())
        return QString();
    // "a/Plan.XML" gives "Plan.xsde", but "Plan.sde" gives "Plan.sde.xsde".
    const QString name = withoutXmlSuffix(QFileInfo(relative).fileName()) + QStringLiteral(".xsde");
    // A bare file name has the path ".", which cleans to the top folder itself.
    const QString beside
        = fileInFolder(QDir::cleanPath(dir + QLatin1Char('/') + QFileInfo(relative).path()), name);
    return beside.isEmpty() ? fileInFolder(QDir::cleanPath(dir), name) : beside;
}

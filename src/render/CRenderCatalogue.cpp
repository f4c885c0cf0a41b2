#include "CRenderCatalogue.h"

#include "CSchLibrary.h"

#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>

namespace {

// A file as far as the cache tells versions apart: its path, modification
// time and size (nothing for a Qt resource, which cannot change).
QString fileVersion(const QString &file)
{
    const QFileInfo info(file);
    return file + QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch())
        + QLatin1Char('|') + QString::number(info.size());
}

void deleteLibrary(CSchLibrary *library)
{
    library->clear();
    delete library;
}

struct SharedCatalogues
{
    QMutex mutex;
    QHash<QString, std::shared_ptr<CSchLibrary>> byKey;
};

SharedCatalogues &sharedCatalogues()
{
    static SharedCatalogues catalogues;
    return catalogues;
}

} // namespace

bool CRenderCatalogue::loadInto(CSchLibrary *library, QString *error) const
{
    if (!path.isEmpty() && !library->load(path, error))
        return false;
    return addPath.isEmpty() || library->loadAdditional(addPath, error);
}

// The files the catalogue is read from: the one named, else the one the
// library starts with (the environment's or the built-in one), and the layer.
QString CRenderCatalogue::cacheKey() const
{
    const QByteArray fromEnvironment = qgetenv("MODUS2SIVRA_ELEMENT_LIBRARY");
    const QString base = !path.isEmpty() ? path
        : !fromEnvironment.isEmpty()     ? QString::fromLocal8Bit(fromEnvironment)
                                         : CSchLibrary::defaultCataloguePath();
    QString key = fileVersion(base);
    if (!addPath.isEmpty())
        key += QLatin1Char('\n') + fileVersion(addPath);
    return key;
}

std::shared_ptr<CSchLibrary> CRenderCatalogue::shared(QString *error) const
{
    const QString key = cacheKey();
    SharedCatalogues &catalogues = sharedCatalogues();
    const QMutexLocker lock(&catalogues.mutex);
    std::shared_ptr<CSchLibrary> &kept = catalogues.byKey[key];
    if (kept)
        return kept;
    std::shared_ptr<CSchLibrary> library(new CSchLibrary, deleteLibrary);
    if (!loadInto(library.get(), error)) {
        catalogues.byKey.remove(key);
        return nullptr;
    }
    kept = library;
    return kept;
}

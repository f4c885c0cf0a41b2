#include "CRenderCatalogue.h"

#include "CSchLibrary.h"

bool CRenderCatalogue::loadInto(CSchLibrary *library, QString *error) const
{
    if (!path.isEmpty() && !library->load(path, error))
        return false;
    return addPath.isEmpty() || library->loadAdditional(addPath, error);
}

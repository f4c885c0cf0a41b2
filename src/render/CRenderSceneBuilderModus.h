#ifndef CRENDERSCENEBUILDERMODUS_H
#define CRENDERSCENEBUILDERMODUS_H

#include <QHash>
#include <QString>
#include <QVector>

#include "CXmlElement.h"

class CConversionAudit;
class CRenderCatalogue;
class CRenderScene;
class CRenderSceneBuilderSivra;
class CSchModusConverter;
struct Render_Object_struct;

// Builds the picture of one page of a Modus scheme ("SDEDocument") the way
// the converter sees it: the converter's own reader fills its style tables
// and reads the pages, its writers put every read object in output units
// into a document in memory, and that document is drawn like an output
// document. Objects the converter does not write (types the element
// catalogue does not know, and the losses an audit names) are drawn from the
// input itself, with a red outline and their reason.
class CRenderSceneBuilderModus
{
public:
    CRenderSceneBuilderModus();
    ~CRenderSceneBuilderModus();

    // `catalogue` gives the types the converter reads and the symbols drawn.
    // False with *error when the file or the catalogue cannot be read or the
    // file is not a scheme file.
    bool read(const QString &path, const CRenderCatalogue &catalogue, QString *error);
    // Not owned; the entries of lost objects mark their objects. May be null.
    void setAudit(const CConversionAudit *audit) { this->audit = audit; }
    int pageCount() const;
    bool build(int page, CRenderScene *scene, QString *error);

private:
    void writeSchemeInMemory();
    void addUnconverted(int page, CRenderScene *scene);
    // Lost objects get a red outline and their reason, the others the
    // outcome the audit gives them.
    void applyAudit(int page, CRenderScene *scene);
    Render_Object_struct *addPlaceholder(
        const CXmlElement &sde, int typeIndex, CRenderScene *scene) const;
    static void markLost(CRenderScene *scene, Render_Object_struct *object, const QString &reason);

    CSchModusConverter *converter = nullptr;
    CRenderSceneBuilderSivra *sivra = nullptr;
    const CConversionAudit *audit = nullptr;
    QVector<CXmlElement> inputPages; // "Page" elements of the input
};

#endif // CRENDERSCENEBUILDERMODUS_H

#ifndef CRENDERSOURCE_H
#define CRENDERSOURCE_H

#include "CRenderCatalogue.h"

#include <QString>

#include <memory>

class CConversionAudit;
class CRenderScene;
class CRenderSceneBuilderModus;
class CRenderSceneBuilderSivra;
class CSchLibrary;

// A document to draw, of either kind: a Sivra scheme document or a Modus
// scheme, told apart by the document element. Builds one page at a time.
class CRenderSource
{
public:
    enum Kind { None, Output, Input };

    CRenderSource();
    ~CRenderSource();

    // The document element's name, read from the start of the file only; empty
    // when the file cannot be read or holds no element.
    static QString documentElementName(const QString &path);

    // `catalogue` draws the library elements of either kind of document.
    // `audit` (not owned, may be null) marks the losses on an input picture.
    // False with *error when the file or the catalogue cannot be read, or
    // the file is not a scheme document of either kind.
    bool open(const QString &path, const CRenderCatalogue &catalogue, const CConversionAudit *audit,
        QString *error);
    Kind kind() const { return documentKind; }
    int pageCount() const;
    // Page from 0.
    bool build(int page, CRenderScene *scene, QString *error);

    CRenderSource(const CRenderSource &) = delete;
    CRenderSource &operator=(const CRenderSource &) = delete;

private:
    Kind documentKind = None;
    std::shared_ptr<CSchLibrary> library; // shared read-only with other pictures
    CRenderSceneBuilderSivra *output = nullptr;
    CRenderSceneBuilderModus *input = nullptr;
};

#endif // CRENDERSOURCE_H

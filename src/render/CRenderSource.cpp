/*
 * Opens a scheme document by looking at its document element first and then handing the path to
 * the builder for that kind. At most one builder is made by an open, and later calls for the page
 * count or a page go to whichever exists, the output one being asked first. Before a successful
 * open there may be no builder, and then the count is 0 and building returns false with the error
 * text untouched.
 */
#include "CRenderSource.h"

#include "CRenderScene.h"
#include "CRenderSceneBuilderModus.h"
#include "CRenderSceneBuilderSivra.h"
#include "CSchLibrary.h"
#include "CXmlLimits.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QXmlStreamReader>

CRenderSource::CRenderSource() = default;

CRenderSource::~CRenderSource()
{
    // The output builder holds a bare pointer into the library, so it goes here, before the
    // members, and with them the shared library, are released.
    delete output;
    delete input;
}

QString CRenderSource::documentElementName(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    QXmlStreamReader reader(&file);
    // atEnd() is also true after a parse error, so malformed text before the first element ends
    // the loop and gives an empty name.
    while (!reader.atEnd()) {
        if (reader.readNext() == QXmlStreamReader::StartElement)
            return reader.name().toString();
    }
    return QString();
}

bool CRenderSource::open(const QString &path, const CRenderCatalogue &catalogue,
    const CConversionAudit *audit, QString *error)
{
    const QString rootName = documentElementName(path);
    if (rootName == QLatin1String("SDEDocument")) {
        input = new CRenderSceneBuilderModus;
        input->setAudit(audit);
        if (!input->read(path, catalogue, error))
            return false;
        // Set only once reading has succeeded, so a failed first open leaves the kind at None.
        documentKind = Input;
        return true;
    }
    if (rootName != QLatin1String("Sivra_Document")) {
        if (error) {
            *error = !QFile::exists(path)
                ? QCoreApplication::translate("CRenderSource", "no such file")
                : rootName.isEmpty()
                ? QCoreApplication::translate("CRenderSource", "not an XML document")
                : QCoreApplication::translate("CRenderSource",
                    "the document element is \"%1\", not a scheme document "
                    "(\"Sivra_Document\" or \"SDEDocument\")")
                      .arg(rootName);
        }
        return false;
    }
    library = catalogue.shared(error);
    if (!library)
        return false;
    // Checked before the builder touches the file; the shift by 20 turns bytes into MiB for the
    // message.
    if (QFileInfo(path).size() > CXmlLimits::defaultMaxInputSize) {
        if (error)
            *error = QCoreApplication::translate("CRenderSource", "the file is larger than %1 MiB")
                         .arg(CXmlLimits::defaultMaxInputSize >> 20);
        return false;
    }
    output = new CRenderSceneBuilderSivra(library.get());
    if (!output->setDocumentFile(path, error))
        return false;
    documentKind = Output;
    return true;
}

int CRenderSource::pageCount() const
{
    return output ? output->pageCount() : input ? input->pageCount() : 0;
}

bool CRenderSource::build(int page, CRenderScene *scene, QString *error)
{
    if (output)
        return output->build(page, scene, error);
    if (input) {
        // Pages count from 0 here but from 1 in the message: page 3 of a three-page scheme is
        // reported as page 4.
        if (page < 0 || page >= input->pageCount()) {
            if (error) {
                *error = QCoreApplication::translate("CRenderSource",
                    "there is no page %1; the scheme has %n page(s)", nullptr, pageCount())
                             .arg(page + 1);
            }
            return false;
        }
        return input->build(page, scene, error);
    }
    return false;
}

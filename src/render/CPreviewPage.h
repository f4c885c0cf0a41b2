#ifndef CPREVIEWPAGE_H
#define CPREVIEWPAGE_H

#include <QByteArray>
#include <QString>

class CConversionAudit;
class CRenderCatalogue;
class CRenderSource;

// The side-by-side page of one conversion: per page the picture of the Modus
// input and of the converted document, zoom and pan in each (mouse wheel,
// drag, double click to reset), and a click on an object shows its id, type
// and outcome. One self-contained HTML file: the pictures are inline SVG,
// the script is plain JavaScript, nothing is fetched.
class CPreviewPage
{
public:
    // Writes DIR/<input name>.preview.html (DIR is created when missing).
    // `catalogue`: the one the conversion used, for the symbols of both
    // sides. `audit` (may be null) marks the lost objects on the input
    // pictures. *pagePath receives the page's path. False with *error
    // (naming the file) when a document cannot be drawn or the page cannot
    // be written.
    static bool write(const QString &dir, const QString &inputPath, const QString &outputPath,
        const CRenderCatalogue &catalogue, const CConversionAudit *audit, QString *pagePath,
        QString *error);
    // A small SVG picture of the first page of a document of either kind,
    // `pixelWidth` wide, for a report that links to the preview page.
    static bool writeThumbnail(const QString &documentPath, const QString &thumbnailPath,
        int pixelWidth, const CRenderCatalogue &catalogue, const CConversionAudit *audit,
        QString *error);
    // "<input name>.preview.html"
    static QString pageFileName(const QString &inputPath);

private:
    static QByteArray pictures(
        CRenderSource *source, int page, const QString &prefix, QString *error);
};

#endif // CPREVIEWPAGE_H

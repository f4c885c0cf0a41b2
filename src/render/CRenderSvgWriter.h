#ifndef CRENDERSVGWRITER_H
#define CRENDERSVGWRITER_H

#include <QByteArray>
#include <QString>

class CRenderScene;

// Writes a scene as an SVG document: one <g> per object with its id, type
// and outcome as attributes (id = prefix + "-" + object id, made unique on
// the page; data-id, data-type, data-outcome), a lost object with the class
// "lost" and its reason as a <title>.
class CRenderSvgWriter
{
public:
    // `idPrefix` keeps the ids of two pictures on one HTML page apart.
    // `pixelWidth` > 0 sets the displayed width (a thumbnail); 0 keeps the
    // page size.
    static QByteArray toSvg(const CRenderScene &scene,
        const QString &idPrefix = QStringLiteral("o"), int pixelWidth = 0);
    // Through QSaveFile: no partial file on failure.
    static bool writeFile(const CRenderScene &scene, const QString &path, QString *error,
        const QString &idPrefix = QStringLiteral("o"), int pixelWidth = 0);
};

#endif // CRENDERSVGWRITER_H

#ifndef CRENDERPAINTER_H
#define CRENDERPAINTER_H

#include <QImage>
#include <QString>

class CRenderScene;
class QPainter;

// Paints a scene with QPainter onto an image: the same scene as the SVG, so
// both pictures show the same. Text needs a QGuiApplication (the minimal
// platform with its fonts enabled serves); without one texts are left out.
class CRenderPainter
{
public:
    // The image is `pixelWidth` wide (bounded to 1..maxPixels), or, with 0,
    // the page fitted into defaultPixels on its longer side; the height
    // follows the page's proportions and is bounded the same way.
    static QImage paint(const CRenderScene &scene, int pixelWidth = 0);
    static bool writePng(
        const CRenderScene &scene, const QString &path, int pixelWidth, QString *error);
    static void paintScene(QPainter *painter, const CRenderScene &scene);

    static constexpr int defaultPixels = 2000;
    static constexpr int maxPixels = 16000;
};

#endif // CRENDERPAINTER_H

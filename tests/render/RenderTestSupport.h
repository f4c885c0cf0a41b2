// Helpers of the picture tests: converted examples, scenes of inline
// documents, the object groups of an SVG.
#ifndef RENDERTESTSUPPORT_H
#define RENDERTESTSUPPORT_H

#include "CRenderScene.h"
#include "CRenderSceneBuilderSivra.h"
#include "CRenderSource.h"
#include "CRenderSvgWriter.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QDir>
#include <QDomDocument>
#include <QStringList>
#include <QTemporaryDir>

namespace RenderTest {

// The scheme examples (the style example holds no scheme).
inline QStringList schemeExamples()
{
    return {QStringLiteral("substation-scheme"), QStringLiteral("transformers-tables"),
        QStringLiteral("two-pages-container"), QStringLiteral("substation-composite")};
}

inline QString examplePath(const QString &name)
{
    return QStringLiteral(EXAMPLES_DIR "/") + name + QStringLiteral(".xml");
}

// Converts an example into `dir`; the output's path, empty on failure.
inline QString convertExample(
    const QString &name, const QTemporaryDir &dir, CSchModusConverter *converter = nullptr)
{
    CSchModusConverter own;
    CSchModusConverter *c = converter ? converter : &own;
    const QString output = dir.filePath(name + QStringLiteral(".sivra.xml"));
    return c->convertFile(examplePath(name), output) ? output : QString();
}

// The "data-id" of every object group of an SVG document, in order.
inline QStringList groupIds(const QDomDocument &svg)
{
    QStringList ids;
    const QDomNodeList groups = svg.elementsByTagName(QStringLiteral("g"));
    for (int i = 0; i < groups.size(); ++i) {
        const QDomElement g = groups.at(i).toElement();
        if (g.hasAttribute(QStringLiteral("data-id")))
            ids << g.attribute(QStringLiteral("data-id"));
    }
    return ids;
}

// The ids of every "Object" and "Conductor" element of an output document,
// at every depth.
inline QStringList writtenIds(const QDomDocument &document)
{
    QStringList ids;
    for (const char *tag : {"Object", "Conductor"}) {
        const QDomNodeList list = document.elementsByTagName(QLatin1String(tag));
        for (int i = 0; i < list.size(); ++i)
            ids << list.at(i).toElement().attribute(QStringLiteral("id"));
    }
    return ids;
}

// A scheme document around `scheme` (the objects) with one page and the
// given sections before it.
inline QString sivraDocument(const QString &scheme, const QString &sections = QString(),
    const QString &page = QStringLiteral("<Page name=\"P\" index=\"0\" width=\"400\" "
                                         "height=\"300\" colorBkg=\"rgb(255,255,255)\"/>"))
{
    return QStringLiteral("<Sivra_Document version=\"36\">") + sections + QStringLiteral("<Pages>")
        + page + QStringLiteral("</Pages><Sivra_Scheme>") + scheme
        + QStringLiteral("</Sivra_Scheme></Sivra_Document>");
}

} // namespace RenderTest

#endif // RENDERTESTSUPPORT_H

#ifndef CRENDERSCENEBUILDERSIVRA_H
#define CRENDERSCENEBUILDERSIVRA_H

#include "CRenderPalette.h"

#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

class CRenderScene;
class CSchLibrary;
class CSchLibraryElement;
struct Render_Object_struct;
struct Render_Primitive_struct;

// Builds the picture of one page of a Sivra scheme document ("Sivra_Document"):
// conductors and buses with their line styles, objects in their frames with
// the symbol of their element (custom elements from the document's own
// primitives, library elements from the catalogue's symbols, anything else
// as its frame and name), composites and substations with their parts,
// transformers with their windings, containers with their content, tables
// with their cells, texts and captions.
//
// The document stays with the caller; the builder keeps an index of its
// objects by page, so that every page is built without walking the others.
class CRenderSceneBuilderSivra
{
public:
    // `library` gives the sizes and symbols of library elements; may be null
    // (objects placed by their origin alone are then drawn as small frames).
    explicit CRenderSceneBuilderSivra(CSchLibrary *library);

    // False with *error when the document is not a scheme document.
    bool setDocument(const QDomDocument &document, QString *error);
    int pageCount() const;
    // Page from 0; false with *error when the page does not exist.
    bool build(int page, CRenderScene *scene, QString *error);

private:
    void indexObjects();
    void addObject(const QDomElement &element, CRenderScene *scene);
    void drawObject(const QDomElement &element, Render_Object_struct *object);
    void drawConductor(
        const QDomElement &element, const QDomElement &view, Render_Object_struct *object);
    bool placeInFrame(const QDomElement &element, const QDomElement &view,
        const CSchLibraryElement *libraryElement, Render_Object_struct *object, QSizeF *size);
    void drawBody(const QDomElement &element, const QDomElement &view,
        const CSchLibraryElement *libraryElement, const QSizeF &size, Render_Object_struct *object);
    bool drawCustomElement(
        const QDomElement &view, const QSizeF &size, Render_Object_struct *object);
    void drawTransformer(const QDomElement &element, const QSizeF &size, const QColor &color,
        Render_Object_struct *object);
    void drawComposite(const QDomElement &element, const QSizeF &size, const QColor &color,
        Render_Object_struct *object);
    void drawTable(const QDomElement &element, const QDomElement &view, const QSizeF &size,
        Render_Object_struct *object);
    void drawText(const QDomElement &view, const QSizeF &size, Render_Object_struct *object);
    void drawCaption(const QDomElement &element, Render_Object_struct *object);
    void drawChildren(const QDomElement &element, CRenderScene *scene);
    void drawSymbol(const CSchLibraryElement *libraryElement, const QRectF &into,
        const QColor &color, Render_Object_struct *object) const;
    void drawFrameWithName(const QSizeF &size, const QString &name, const QColor &color,
        Render_Object_struct *object) const;

    QColor objectColor(const QDomElement &view) const;

    CSchLibrary *library = nullptr;
    QDomDocument document;
    QDomElement root;
    QDomElement scheme;
    CRenderPalette palette;
    QHash<QString, QDomElement> customElements; // by "element-class"
    QVector<QDomElement> pages; // "Page" elements
    QHash<int, QVector<QDomElement>> objectsByPage; // top-level objects, drawing order
    CRenderScene *current = nullptr;
};

#endif // CRENDERSCENEBUILDERSIVRA_H

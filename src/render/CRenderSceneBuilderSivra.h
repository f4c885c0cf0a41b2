#ifndef CRENDERSCENEBUILDERSIVRA_H
#define CRENDERSCENEBUILDERSIVRA_H

#include "CRenderPageTree.h"
#include "CRenderPalette.h"
#include "CRenderScene.h"

#include "CConvertUtils.h"
#include "CXmlDocument.h"

#include <QByteArray>
#include <QDomDocument>
#include <QHash>
#include <QIODevice>
#include <QPair>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <QVector>

#include <deque>
#include <memory>

class CSchLibrary;
class CSchLibraryElement;

// Builds the picture of one page of a Sivra scheme document ("Sivra_Document"):
// conductors and buses with their line styles, objects in their frames with
// the symbol of their element (custom elements from the document's own
// primitives, library elements from the catalogue's symbols, anything else
// as its frame and name), composites and substations with their parts,
// transformers with their windings, containers with their content, tables
// with their cells, texts and captions.
//
// The document is read as a stream: one pass keeps its style sections
// (colours, voltage classes, line styles, custom elements, pages) and the
// objects of one page in a compact tree, and passes over the other pages'
// objects without keeping them. A later page is read again from the text,
// from the places of its own objects when the text allows it (UTF-8 without
// a document type), so that only one page's objects are held at a time.
//
// The text is read by a scanner made for what the converter writes (UTF-8
// without a byte order mark or a document type), from the mapped file; any
// other text, and any the scanner does not fully understand, is read again
// with QXmlStreamReader, which also names the fault of a text that is not
// well-formed.
class CRenderSceneBuilderSivra
{
public:
    // `library` gives the sizes and symbols of library elements; may be null
    // (objects placed by their origin alone are then drawn as small frames).
    explicit CRenderSceneBuilderSivra(CSchLibrary *library);

    // False with *error when the document is not a scheme document.
    bool setDocument(const QDomDocument &document, QString *error);
    // The same for the text of a document (its file's bytes); false with
    // *error when it is not well-formed XML or not a scheme document.
    bool setDocumentText(const QByteArray &text, QString *error);
    // The same for a file, which is read a megabyte at a time and again,
    // from the places of a page's objects, for each page drawn later: it
    // must not change while the builder draws it.
    bool setDocumentFile(const QString &path, QString *error);
    int pageCount() const;
    // Page from 0; false with *error when the page does not exist.
    bool build(int page, CRenderScene *scene, QString *error);

    // Off: every text is read with QXmlStreamReader (to compare the two
    // readers); on by default. Takes effect on the next read.
    void setFastReading(bool on) { fastReading = on; }
    // Whether the text read last was read by the scanner of written documents.
    bool lastReadWasFast() const { return lastReadFast; }

private:
    // The children of an object that decide how it is drawn, found in one
    // walk over its children instead of a search by name for each.
    struct ObjectParts
    {
        CRenderUtf8 objectClass; // "lib-item-class"
        CRenderPageTree::Element view; // the first "Property_View"
        CRenderPageTree::Element caption; // the first "Property_Podpis"
        CRenderPageTree::Element tech; // the first "Property_Tech"
        bool hasColumn = false;
        bool hasWinding = false;
        bool hasComposite = false;
        // Objects of their own below it (directly or inside a child that is
        // not a property): drawChildren() has something to find.
        bool hasInner = false;
    };
    static ObjectParts partsOf(const CRenderPageTree::Element &element);

    // What an object's element name ("lib-element") decides, found once per
    // distinct name and document: the name shared by every object of the
    // kind and its catalogue element.
    struct ObjectType
    {
        QString name;
        CSchLibraryElement *element = nullptr;
        bool ellipse = false; // the name contains "ellipse"
        int index = -1; // in `types`; -1: no name
    };
    // The entry stays valid while the builder lives.
    const ObjectType &typeOf(const CRenderPageTree::Element &element);
    ObjectType makeType(const QString &name) const;

    // The primitives of a catalogue symbol stretched onto a box in a
    // colour: made once per element, box and colour and referred to by every
    // object drawn so (a page repeats few of them).
    struct SymbolKey
    {
        const CSchLibraryElement *element;
        quint64 box[4]; // the bits of x, y, width and height
        quint64 color;
        bool operator==(const SymbolKey &other) const;
    };
    friend uint qHash(const SymbolKey &key, uint seed);
    static bool symbolKey(const CSchLibraryElement *libraryElement, const QRectF &into,
        const QColor &color, SymbolKey *key);
    void mapSymbol(const CSchLibraryElement *libraryElement, const QRectF &into,
        const QColor &color, Render_Object_struct *object) const;
    bool readPointList(
        const CRenderUtf8 &text, double factor, Render_Primitive_struct *primitive) const;

    bool readPage(int page, QString *error);
    bool readDocument(QString *error);
    bool readDevice(QIODevice *device, const char *data, qint64 size, int page, QString *error);
    void mapSource();
    void readStyles();
    void sortPageObjects();
    void reserveFor(CRenderScene *scene) const;
    void addObject(const CRenderPageTree::Element &element, CRenderScene *scene);
    int sceneNameOf(const ObjectType &type, CRenderScene *scene);
    void drawObject(const CRenderPageTree::Element &element, const ObjectParts &parts,
        const ObjectType &type, Render_Object_struct *object);
    void drawConductor(const CRenderPageTree::Element &element, const ObjectParts &parts,
        Render_Object_struct *object);
    bool placeInFrame(const CRenderPageTree::Element &element, const CRenderPageTree::Element &view,
        const CSchLibraryElement *libraryElement, Render_Object_struct *object, QSizeF *size);
    void drawBody(const CRenderPageTree::Element &element, const ObjectParts &parts,
        const ObjectType &type, const QSizeF &size, Render_Object_struct *object);
    bool drawCustomElement(
        const CRenderPageTree::Element &view, const QSizeF &size, Render_Object_struct *object);
    void drawTransformer(const CRenderPageTree::Element &element, const QSizeF &size,
        const QColor &color, Render_Object_struct *object);
    void drawComposite(const CRenderPageTree::Element &element, const QSizeF &size,
        const QColor &color, Render_Object_struct *object);
    void drawTable(const CRenderPageTree::Element &element, const CRenderPageTree::Element &view,
        const QSizeF &size, Render_Object_struct *object);
    void drawText(
        const CRenderPageTree::Element &view, const QSizeF &size, Render_Object_struct *object);
    void drawCaption(const ObjectParts &parts, Render_Object_struct *object);
    bool captionText(const ObjectParts &parts, Render_Primitive_struct *caption) const;
    static bool symbolIsTheBody(const ObjectParts &parts, const ObjectType &type);
    void drawChildren(const CRenderPageTree::Element &element, CRenderScene *scene);
    void drawSymbol(const CSchLibraryElement *libraryElement, const QRectF &into,
        const QColor &color, Render_Object_struct *object);
    void drawFrameWithName(const QSizeF &size, const QString &name, const QColor &color,
        Render_Object_struct *object) const;

    QColor objectColor(const CRenderPageTree::Element &view) const;

    CSchLibrary *library = nullptr;
    CConvertUtils scaledSizes {nullptr}; // the sizes of library elements by scale
    std::unique_ptr<QIODevice> source; // the document's text
    const char *sourceData = nullptr; // its bytes (mapped file), or null
    qint64 sourceSize = 0;
    bool sourceMapped = false; // sourceData is a mapped file
    bool fastReading = true;
    bool lastReadFast = false;
    CXmlDocument styles; // the document without the scheme's objects
    CRenderPageTree pageDocument; // the top-level objects of the page read last
    // The text of those objects when read apart from the document (the
    // tree's values are spans of it, or of the document's text).
    QByteArray pageText;
    int pageRead = -1;
    int objectPages = 0; // the highest page an object names, plus one
    // Where each page's top-level objects stand in the text, in bytes; empty
    // when the text does not allow reading them apart.
    QHash<int, QVector<QPair<int, int>>> placesByPage;
    bool placesUsable = false;
    CXmlElement root;
    CXmlElement scheme;
    CRenderPalette palette;
    QHash<QString, CXmlElement> customElements; // by "element-class"
    // The element names met, by their UTF-8 (a deque: its entries stay
    // where they are as it grows), and the one met last.
    std::deque<ObjectType> types;
    QHash<QByteArray, int> typeIndex;
    int lastType = -1;
    ObjectType noType; // no "lib-element": no name, no catalogue element
    QByteArray lastTypeKey;
    // The symbols drawn on the page being built: where their primitives
    // stand in its scene.
    QHash<SymbolKey, Render_Range_struct> symbols;
    // The numbers the scene being built gave the types (by index in
    // `types`, plus one) and the outcome "written"; -1 until asked.
    std::vector<int> sceneNames;
    int writtenName = -1;
    QVector<CXmlElement> pages; // "Page" elements
    QVector<CRenderPageTree::Element> pageObjects; // top-level objects of pageRead, drawing order
    CRenderScene *current = nullptr;
};

#endif // CRENDERSCENEBUILDERSIVRA_H

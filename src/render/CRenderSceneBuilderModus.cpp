/*
 * Draws pages of a Modus input scheme by converting it in memory and handing the result to the
 * builder for output documents. read() loads the file through the converter, fills its tables,
 * serialises the output document, copies it into a QDomDocument and gives that to `sivra`; it has
 * to succeed before build() can draw. build() then lets `sivra` draw the page and goes back to the
 * input, through `inputPages`, for what the output does not hold. Objects of unknown types and
 * objects the audit reports as lost get a placeholder or a red outline, with the reason as title.
 * The converter has to outlive the drawing, since its library and input document are used on every
 * build.
 */
#include "CRenderSceneBuilderModus.h"

#include "CConversionAudit.h"
#include "CConvertColorStyle.h"
#include "CConvertCustomElement.h"
#include "CConvertDetailLevels.h"
#include "CConvertLineStyle.h"
#include "CConvertPages.h"
#include "CConvertStyleTableKA.h"
#include "CConvertVoltageClass.h"
#include "CRenderCatalogue.h"
#include "CRenderScene.h"
#include "CRenderSceneBuilderSivra.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFileInfo>
#include <QPolygonF>
#include <QStringList>

namespace {

// Side, in output units, of the square that stands for an object whose input has no usable points.
const double placeholderSize = 48;

// A QDom copy of the scheme written in memory, for the builder that draws
// output documents: elements, their attributes in order, and texts. Depth
// first without recursion, as deep as containers nest.
QDomDocument domCopy(const CXmlDocument &source)
{
    // `node` walks the source while `parent` follows one level above it in the copy; the two must
    // go up and down together, or later siblings would be appended at the wrong depth.
    QDomDocument copy;
    // A document made by its default constructor is null until it creates a
    // node: its children are appended through the document itself.
    QDomNode parent;
    CXmlNode node = source.firstChild();
    while (!node.isNull()) {
        QDomNode made;
        if (node.isText()) {
            made = copy.createTextNode(node.nodeValue());
        } else {
            const CXmlElement element = node.toElement();
            QDomElement out = copy.createElement(element.tagName());
            for (int i = 0, count = element.attributeCount(); i < count; ++i)
                out.setAttribute(element.attributeName(i), element.attributeValue(i));
            made = out;
        }
        if (parent.isNull())
            copy.appendChild(made);
        else
            parent.appendChild(made);
        if (node.hasChildNodes()) {
            parent = made;
            node = node.firstChild();
            continue;
        }
        // Climbs until an ancestor has a next sibling. Reaching the document means that nothing is
        // left, and the null node ends both loops.
        while (!node.isNull() && node.nextSibling().isNull()) {
            node = node.parentNode();
            parent = parent.parentNode();
            if (node.isDocument())
                node = CXmlNode();
        }
        if (!node.isNull())
            node = node.nextSibling();
    }
    return copy;
}

// The frame of an input object in page coordinates, taken from its "points" or, without any, from
// its "origin". Input lengths are multiplied by 8 to give output units, and clamped so that a
// broken number cannot stretch the picture.
QRectF inputFrame(const CXmlElement &sde)
{
    QPolygonF box;
    const QStringList points
        = sde.attribute(QStringLiteral("points")).split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (const QString &point : points) {
        const QStringList xy = point.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        // A pair without exactly two parts is skipped and the remaining points still count.
        if (xy.size() != 2)
            continue;
        box.append(QPointF(CRenderScene::clampCoordinate(xy.at(0).toDouble() * 8),
            CRenderScene::clampCoordinate(xy.at(1).toDouble() * 8)));
    }
    // Tests for the absence of points, not for a zero area, so a straight line comes in here. For
    // "10 10,20 10" the box is 80 wide and 0 high: padY is 4, and the frame runs from y 76 to 84
    // with its width unchanged.
    if (!box.isEmpty()) {
        // A straight line still gets a frame that can be seen and pointed at.
        const QRectF r = box.boundingRect();
        const double padX = qMax(0.0, 8 - r.width()) / 2;
        const double padY = qMax(0.0, 8 - r.height()) / 2;
        return r.adjusted(-padX, -padY, padX, padY);
    }
    // Origin "10 10" gives the centre (80, 80) and a frame from 56 to 104 both ways. An origin
    // that does not split into two parts puts the square around (0, 0).
    const QStringList origin = sde.attribute(QStringLiteral("origin")).split(QLatin1Char(' '));
    const QPointF centre = origin.size() == 2
        ? QPointF(CRenderScene::clampCoordinate(origin.at(0).toDouble() * 8),
            CRenderScene::clampCoordinate(origin.at(1).toDouble() * 8))
        : QPointF();
    return QRectF(centre - QPointF(placeholderSize / 2, placeholderSize / 2),
        QSizeF(placeholderSize, placeholderSize));
}

// Every "SDE" element below top in document order, without recursion:
// containers nest deeply.
template<typename Visit> void forEachSdeBelow(const CXmlElement &top, Visit visit)
{
    const QString sdeName = QStringLiteral("SDE");
    CXmlElement current = top.firstChildElement();
    while (!current.isNull()) {
        if (current.tagName() == sdeName)
            visit(current);
        // Children come first, then the next sibling, then the next sibling of the nearest
        // ancestor that has one. Coming back to `top` leaves `next` null, which ends the walk
        // without touching the siblings of `top`.
        CXmlElement next = current.firstChildElement();
        while (next.isNull() && current != top) {
            next = current.nextSiblingElement();
            if (next.isNull()) {
                current = current.parentNode().toElement();
                if (current == top)
                    break;
            }
        }
        current = next;
    }
}

} // namespace

CRenderSceneBuilderModus::CRenderSceneBuilderModus() = default;

CRenderSceneBuilderModus::~CRenderSceneBuilderModus()
{
    // `sivra` was made with the converter's library, so it goes before the converter. Either
    // pointer may still be null when read() failed or was not called.
    delete sivra;
    if (converter) {
        converter->clearScheme();
        delete converter;
    }
}

// Returns false with the reason in *error when a step fails. Until `sivra` is made near the end,
// pageCount() gives 0 and build() refuses to draw.
bool CRenderSceneBuilderModus::read(
    const QString &path, const CRenderCatalogue &catalogue, QString *error)
{
    converter = new CSchModusConverter;
    if (!catalogue.loadInto(converter->library, error))
        return false;
    converter->inputPath = path;
    converter->inputFileName = QFileInfo(path).fileName();
    converter->mode = 1;
    converter->audit->beginRun(path, QString());
    if (!converter->readFile(path)) {
        if (error)
            *error = converter->lastErrorText;
        return false;
    }
    const QString rootName = converter->modusDocument.documentElement().tagName();
    if (rootName != QLatin1String("SDEDocument")) {
        if (error) {
            *error = QCoreApplication::translate(
                "CRenderSceneBuilderModus", "the document element is \"%1\", not a scheme document")
                         .arg(rootName);
        }
        return false;
    }
    // Judged by the file name alone, in any case: "plant_xstyle.xml" is refused whatever it holds.
    if (converter->inputFileName.contains(QLatin1String("XStyle"), Qt::CaseInsensitive)) {
        if (error) {
            *error = QCoreApplication::translate("CRenderSceneBuilderModus",
                "a style file (its name contains \"XStyle\") holds no scheme to draw");
        }
        return false;
    }
    const CXmlDocument &input = converter->modusDocument;
    // These tables are serialised by writeSchemeInMemory(), so they must be filled before it runs.
    converter->detailLevels->fill(input);
    converter->voltageClass->fill(input, 1);
    converter->colorStyle->fill(input, 1);
    converter->lineStyle->fill(input, 1);
    converter->customElement->fill(input);
    converter->styleTableKA->fill(input, 1);
    converter->readScheme();
    // Kept in document order, so that an index into `inputPages` is the page number used by
    // build() and by the audit entries.
    const CXmlElement pages = input.documentElement().firstChildElement(QStringLiteral("Pages"));
    for (CXmlElement e = pages.firstChildElement(QStringLiteral("Page")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Page")))
        inputPages.append(e);
    writeSchemeInMemory();
    sivra = new CRenderSceneBuilderSivra(converter->library);
    return sivra->setDocument(domCopy(converter->outputDocument), error);
}

// The sections a picture needs, written by the converter's own writers.
void CRenderSceneBuilderModus::writeSchemeInMemory()
{
    CXmlDocument &out = converter->outputDocument;
    out.clear();
    CXmlElement root = out.createElement(QStringLiteral("Sivra_Document"));
    // Creates one named element, lets `write` fill it and appends it to the root, so the sections
    // stand in the order of the calls below.
    auto section = [&](const char *name, auto write) {
        CXmlElement element = out.createElement(QString::fromLatin1(name));
        write(element);
        root.appendChild(element);
    };
    section("VoltageClass", [&](CXmlElement e) { converter->voltageClass->serialize(out, e); });
    section("ColorStyle", [&](CXmlElement e) { converter->colorStyle->serialize(out, e); });
    section("TableLineStyles", [&](CXmlElement e) { converter->lineStyle->serialize(out, e); });
    section("CustomElements", [&](CXmlElement e) { converter->customElement->serialize(out, e); });
    section("Pages", [&](CXmlElement e) { converter->pages->serialize(out, e); });
    section("Sivra_Scheme", [&](CXmlElement e) { converter->serializeScheme(e); });
    out.appendChild(root);
}

// The larger of the two counts, as a page may be missing from the output: with 3 input pages and 2
// written ones the result is 3, and page 2 is drawn by the first branch of build().
int CRenderSceneBuilderModus::pageCount() const
{
    return sivra ? qMax(sivra->pageCount(), inputPages.size()) : 0;
}

bool CRenderSceneBuilderModus::build(int page, CRenderScene *scene, QString *error)
{
    if (!sivra)
        return false;
    if (page >= 0 && page < pageCount() && page >= sivra->pageCount()) {
        // A page whose objects were all lost: drawn empty, then the losses.
        sivra->build(0, scene, error);
        scene->clear();
        scene->pageIndex = page;
        scene->pageCount = pageCount();
    } else if (!sivra->build(page, scene, error)) {
        return false;
    }
    // The output builder knows only the written pages, so its count is replaced by the one that
    // includes the input's.
    scene->pageCount = pageCount();
    // Outcomes start as not known, whatever `sivra` set. The unknown types are added before the
    // audit is applied, so that applyAudit() finds their placeholders by id and does not add a
    // second one.
    for (Render_Object_struct *object : scene->objects)
        scene->setOutcome(object, QStringView());
    addUnconverted(page, scene);
    applyAudit(page, scene);
    return true;
}

// Objects of types the catalogue does not know are never read: drawn from
// the input as a frame with their type.
void CRenderSceneBuilderModus::addUnconverted(int page, CRenderScene *scene)
{
    // value() gives a default element for a page beyond the input, and the loops then have nothing
    // to visit.
    const CXmlElement objects
        = inputPages.value(page).firstChildElement(QStringLiteral("SDEObjects"));
    for (CXmlElement type = objects.firstChildElement(QStringLiteral("Type")); !type.isNull();
         type = type.nextSiblingElement(QStringLiteral("Type"))) {
        // A missing or unreadable "typ" counts as 0.
        const int typeIndex = type.attribute(QStringLiteral("typ")).toInt();
        if (converter->library->getElementByModusIndex(typeIndex))
            continue;
        for (CXmlElement sde = type.firstChildElement(QStringLiteral("SDE")); !sde.isNull();
             sde = sde.nextSiblingElement(QStringLiteral("SDE"))) {
            markLost(scene, addPlaceholder(sde, typeIndex, scene),
                QCoreApplication::translate("CRenderSceneBuilderModus",
                    "unknown-type: type %1 is not in the element catalogue")
                    .arg(typeIndex));
        }
    }
}

// Puts the audit's outcomes on the drawn objects and adds placeholders for lost ones that were not
// drawn. Without an audit the page keeps just the losses found by addUnconverted().
void CRenderSceneBuilderModus::applyAudit(int page, CRenderScene *scene)
{
    if (!audit)
        return;
    // When an id occurs twice, the object added last is the one found.
    QHash<QString, Render_Object_struct *> byId;
    for (Render_Object_struct *object : scene->objects)
        byId.insert(scene->idOf(*object).toString(), object);
    QHash<int, CXmlElement> byLine;
    QHash<QString, CXmlElement> byTag;
    forEachSdeBelow(inputPages.value(page), [&](const CXmlElement &sde) {
        byLine.insert(converter->modusLineNumber(sde), sde);
        byTag.insert(sde.attribute(QStringLiteral("sTag")), sde);
    });
    for (const Audit_Entry_struct &entry : audit->entries()) {
        if (entry.page != page)
            continue;
        // An outcome other than a loss only labels an object that is on the page; without one the
        // entry has no effect.
        if (entry.outcome != AuditOutcome::Lost) {
            if (Render_Object_struct *object = byId.value(entry.tag))
                scene->setOutcome(object, CConversionAudit::outcomeName(entry.outcome));
            continue;
        }
        // An entry with a line is looked up by that line alone, the others by tag. The tag of the
        // element found then takes precedence over the one in the entry.
        const CXmlElement sde = entry.line > 0 ? byLine.value(entry.line) : byTag.value(entry.tag);
        const QString tag = sde.isNull() ? entry.tag : sde.attribute(QStringLiteral("sTag"));
        Render_Object_struct *object = byId.value(tag);
        if (!object) {
            if (sde.isNull())
                continue;
            object = addPlaceholder(sde, entry.typeIndex, scene);
            // Registered at once, so that a further loss with the same tag marks this placeholder
            // instead of adding another.
            byId.insert(tag, object);
        }
        // markLost() appends an outline each time; clearing first keeps a single one after
        // repeated losses or after addUnconverted(). Captions among the page primitives go as
        // well.
        scene->clearPagePrimitives(object);
        markLost(scene, object,
            entry.message.isEmpty() ? entry.reason
                                    : entry.reason + QStringLiteral(": ") + entry.message);
    }
}

Render_Object_struct *CRenderSceneBuilderModus::addPlaceholder(
    const CXmlElement &sde, int typeIndex, CRenderScene *scene) const
{
    Render_Object_struct *object = scene->addObject(
        sde.attribute(QStringLiteral("sTag")), QStringLiteral("typ %1").arg(typeIndex));
    // The frame is in page coordinates and is also used for the primitives below, which are in
    // object coordinates. That holds as long as the object's transform stays the identity.
    object->frame = inputFrame(sde);
    Render_Primitive_struct frame;
    frame.kind = Render_Primitive_struct::Rect;
    frame.rect = object->frame;
    frame.stroke = Qt::gray;
    // Dash lengths count in stroke widths; at the default width of 1 this gives dashes and gaps of
    // 2 units.
    scene->setDash(&frame, {2, 2});
    scene->addPrimitive(object, frame);
    Render_Primitive_struct label;
    label.kind = Render_Primitive_struct::Text;
    label.rect = object->frame;
    scene->setText(&label, scene->typeOf(*object));
    label.fontSize = 12;
    label.fill = Qt::darkGray;
    label.alignH = 1;
    scene->addPrimitive(object, label);
    return object;
}

// Marks an object as lost and outlines it. `frame` must be set before the call, as the outline is
// computed from it here and does not follow later changes.
void CRenderSceneBuilderModus::markLost(
    CRenderScene *scene, Render_Object_struct *object, const QString &reason)
{
    object->lost = true;
    scene->setOutcome(object, QStringLiteral("lost"));
    scene->setTitle(object, reason);
    Render_Primitive_struct outline;
    outline.kind = Render_Primitive_struct::Rect;
    // Stands 4 units outside the frame on each side, so a placeholder of 48 gets an outline of 56
    // and its own dashed border stays visible.
    outline.rect = object->frame.adjusted(-4, -4, 4, 4);
    outline.stroke = Qt::red;
    outline.strokeWidth = 3;
    scene->addPagePrimitive(object, outline);
}

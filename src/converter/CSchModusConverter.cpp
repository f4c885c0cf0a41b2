/*
 * Converts one Modus XML file into a Sivra XML file in a fixed sequence: parse into a tree, fill
 * the style catalogues, read pages, types and objects into a per-run model, settle the nodes,
 * build an output tree, save it. convertFile drives the steps; the helper converters keep their
 * own share of the data, and mode (1 scheme, 2 style file) decides which steps run. The input tree
 * is emptied before writing starts, so whatever the writers need must by then be in the model or a
 * helper. An audit runs alongside: input objects are registered before reading, claimed as they
 * are read, and the books are closed after writing.
 */
#include "CSchModusConverter.h"

#include "CConversionRun.h"
#include "CModusTypes.h"

#include "CConversionAudit.h"
#include "CConvertColorStyle.h"
#include "CConvertComposite.h"
#include "CConvertCompositeTP.h"
#include "CConvertContainer.h"
#include "CConvertCustomElement.h"
#include "CConvertDetailLevels.h"
#include "CConvertDiagnostika.h"
#include "CConvertLineStyle.h"
#include "CConvertNodes.h"
#include "CConvertObjectLink.h"
#include "CConvertPages.h"
#include "CConvertPictures.h"
#include "CConvertSDE.h"
#include "CConvertSivraAddLinks.h"
#include "CConvertSivraXSDE.h"
#include "CConvertStyleTableKA.h"
#include "CConvertTable.h"
#include "CConvertTech.h"
#include "CConvertTopology.h"
#include "CConvertTransformer.h"
#include "CConvertType.h"
#include "CConvertUtils.h"
#include "CConvertVoltageClass.h"
#include "CModusNumber.h"
#include "CSchLibrary.h"
#include "CSvgColorPaintingProperties.h"
#include "CXmlWriter.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMutex>
#include <QMutexLocker>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>

#ifndef SCHMODUSCONVERTER_VERSION
// Fallback for a build that does not define the macro itself; version() returns whichever value is
// in force.
#define SCHMODUSCONVERTER_VERSION "0.0.0"
#endif

namespace {

// Visits every element below top in document order with its depth (1 for
// the children of top), without recursion: nesting may be thousands of
// levels deep.
template<typename Visit> void visitElementsBelow(const CXmlElement &top, Visit visit)
{
    // The depth counter is what ends the walk. For a top with children a (holding b) and c: a is
    // visited at 1, b at 2, then the walk climbs back to a, moves on to c at 1, and stops there.
    int depth = 1;
    CXmlElement current = top.firstChildElement();
    while (!current.isNull()) {
        visit(current, depth);
        const CXmlElement child = current.firstChildElement();
        if (!child.isNull()) {
            current = child;
            ++depth;
            continue;
        }
        // Climbs until an element with a next sibling is found. If there is none, current is left
        // null, which ends the outer loop too.
        while (!current.isNull()) {
            const CXmlElement next = current.nextSiblingElement();
            if (!next.isNull()) {
                current = next;
                break;
            }
            // At depth 1 the parent is top itself; climbing further would carry the walk on to the
            // siblings of top.
            if (depth == 1) {
                current = CXmlElement();
                break;
            }
            --depth;
            current = current.parentNode().toElement();
        }
    }
}

// One lock shared by all converter objects of the process. As a member it would guard only its own
// converter, while the time-zone state behind local-time conversion is common to all.
QMutex localTimeLock;
const char utf8Declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
const char cp1251Declaration[] = "<?xml version=\"1.0\" encoding=\"Windows-1251\"?>\n";

// The declaration is ours; the tree follows with characters the codec
// cannot encode written as references.
QByteArray declarationFor(const char *codecName)
{
    // There are only two declarations: any name but the exact text UTF-8 gets the Windows-1251
    // one. The codec name handed to the writer must therefore be one of these two, or the
    // declaration and the bytes would disagree.
    return QByteArray(qstrcmp(codecName, "UTF-8") == 0 ? utf8Declaration : cp1251Declaration);
}

// Width and height of "sSize": two decimal integers separated by one blank;
// 2000 by 2000 when the text is empty or has another shape.
void pageSizeFromText(const QString &text, int *width, int *height)
{
    *width = 2000;
    *height = 2000;
    // The defaults are already stored, so the early returns here and below leave 2000 by 2000 in
    // place.
    if (text.isEmpty())
        return;
    const QStringList parts = text.split(QLatin1Char(' '));
    // Two blanks in a row give three parts, the middle one empty, and so the default. "800 600"
    // gives 800 by 600.
    if (parts.size() != 2)
        return;
    *width = parts.at(0).toInt();
    *height = parts.at(1).toInt();
}

// Takes the pointer by reference so that the member itself becomes null and a later clear() skips
// it. Every type used here needs a clear() method, even where clearFirst is false, because the
// call is compiled for each of them.
template<typename Component> void releaseComponent(Component *&component, bool clearFirst)
{
    if (!component)
        return;
    if (clearFirst)
        component->clear();
    delete component;
    component = nullptr;
}

} // namespace

// Most helpers receive this while the ones below them do not exist yet, so their constructors must
// not use other helpers. initDefault comes last and, through startRun, replaces the model made at
// the top with a fresh one.
CSchModusConverter::CSchModusConverter() : QObject(nullptr)
{
    model = new CConversionRun();
    library = new CSchLibrary();
    pages = new CConvertPages();
    detailLevels = new CConvertDetailLevels();
    voltageClass = new CConvertVoltageClass(this);
    colorStyle = new CConvertColorStyle(this);
    customElement = new CConvertCustomElement(this);
    lineStyle = new CConvertLineStyle(this);
    styleTableKA = new CConvertStyleTableKA(this);
    pictures = new CConvertPictures(this);
    table = new CConvertTable(this);
    utils = new CConvertUtils(this);
    nodes = new CConvertNodes(this);
    topology = new CConvertTopology(this);
    diagnostika = new CConvertDiagnostika(this);
    sivraXSDE = new CConvertSivraXSDE(this);
    sivraAddLinks = new CConvertSivraAddLinks(this);
    audit = new CConversionAudit();
    initDefault();
}

CSchModusConverter::~CSchModusConverter()
{
    clear();
}

QString CSchModusConverter::version()
{
    return QStringLiteral(SCHMODUSCONVERTER_VERSION);
}

// Sets the default tolerance, empties both trees and begins a run. The helpers are left alone
// here; clearScheme is the one that empties them.
void CSchModusConverter::initDefault()
{
    terminalTolerance = 0.5f;
    modusDocument.clear();
    outputDocument.clear();
    startRun();
}

// Final teardown: afterwards the model and the helpers are null, and convertFile uses helpers
// without checking them, so a cleared converter cannot convert again. On a second call, as from
// the destructor, the null checks skip the helpers.
void CSchModusConverter::clear()
{
    clearScheme();
    // Has to come first, while the helpers still exist to be emptied. It also makes a fresh model,
    // which is why the model is deleted after it and not before.
    delete model;
    model = nullptr;
    releaseComponent(utils, true);
    releaseComponent(library, true);
    releaseComponent(diagnostika, true);
    releaseComponent(sivraXSDE, true);
    releaseComponent(sivraAddLinks, true);
    releaseComponent(audit, true);
    // Emptied by clearScheme already.
    releaseComponent(pages, false);
    releaseComponent(detailLevels, false);
    releaseComponent(voltageClass, false);
    releaseComponent(colorStyle, false);
    releaseComponent(customElement, false);
    releaseComponent(lineStyle, false);
    releaseComponent(styleTableKA, false);
    releaseComponent(pictures, false);
    releaseComponent(table, false);
    releaseComponent(topology, false);
    releaseComponent(nodes, false);
}

// Drops the data of one run but keeps the helpers for the next file. The library, diagnostika and
// the audit are not touched, nor are lastRun and lastErrorText, so the outcome of a run can still
// be read after convertFile returns.
void CSchModusConverter::clearScheme()
{
    startRun();
    modusDocument.clear();
    outputDocument.clear();
    if (pages)
        pages->clear();
    if (detailLevels)
        detailLevels->clear();
    if (voltageClass)
        voltageClass->clear();
    if (colorStyle)
        colorStyle->clear();
    if (customElement)
        customElement->clear();
    if (lineStyle)
        lineStyle->clear();
    if (styleTableKA)
        styleTableKA->clear();
    if (pictures)
        pictures->clear();
    if (table)
        table->clear();
    if (sivraXSDE)
        sivraXSDE->clear();
    if (nodes)
        nodes->clear();
    // The topology keeps an index of the objects just released.
    if (topology)
        topology->clear();
    // The colours remembered for this run's translations.
    if (utils)
        utils->clear();
    forgetSharedTexts();
}

// The previous run's model goes with everything it read: a run must not
// inherit the types or the scheme attributes of the previous file, even when
// its own document has no pages (or no "Counters").
void CSchModusConverter::startRun()
{
    // Pointers to the old model's types and objects are dead from here on. A helper that remembers
    // such pointers must be emptied as well, as clearScheme does for the topology.
    delete model;
    model = new CConversionRun();
}

CPageExtent &CSchModusConverter::pageExtent() const
{
    // A reference into the current model, writable although the method is const. It must not be
    // kept across startRun, which deletes that model.
    return model->extent;
}

// An explicit kind wins. With Auto only the last part of the path counts, in any letter case:
// "a/my_xstyle.xml" is a style file, "XStyle/net.xml" is a scheme.
bool CSchModusConverter::isStyleFile(const QString &path, InputKind kind)
{
    if (kind != InputKind::Auto)
        return kind == InputKind::Style;
    const QStringList parts = path.split(QLatin1Char('/'));
    const QString name = parts.size() >= 2 ? parts.last() : path;
    return name.contains(QLatin1String("XStyle"), Qt::CaseInsensitive);
}

// Runs the whole conversion of one file. False means that the catalogue, the reading or the saving
// failed, with the reason in lastErrorText. The steps depend on each other's results, so their
// order is part of the contract.
bool CSchModusConverter::convertFile(QString inputPath, QString outputPath)
{
    this->inputPath = inputPath;
    this->outputPath = outputPath;
    const QStringList parts = inputPath.split(QLatin1Char('/'));
    inputFileName = parts.size() >= 2 ? parts.last() : inputPath;
    mode = isStyleFile(inputPath, kind) ? 2 : 1;
    startRun();
    // Reset before the first check that can fail, so that a failed run does not leave the figures
    // of the previous file behind.
    lastRun = Run_Statistics_struct();
    audit->beginRun(inputPath, outputPath);

    emit signalConvertSchemeProgress(5);
    // The library has to be checked first and the short circuit matters: readFile begins by
    // clearing lastErrorText, so calling it after a failed library check would wipe the message.
    if (!libraryIsUsable() || !readFile(inputPath)) {
        // Equipment loaded for this run must not bind the next file's objects.
        sivraXSDE->clear();
        return false;
    }

    emit signalConvertSchemeProgress(15);
    // getColorFromName resolves names through colorStyle, so the catalogues are filled before any
    // object is read; a name asked for earlier would be resolved without this file's styles.
    fillStyleCatalogues();

    emit signalConvertSchemeProgress(20);
    if (mode == 1)
        pictures->fill(modusDocument);

    emit signalConvertSchemeProgress(25);
    // Must precede readScheme: the readers look their entries up through auditEntryOf, and without
    // the registration each lookup would give -1.
    registerAuditInputs(modusDocument.documentElement());
    if (mode == 1) {
        readScheme();
        // Only correct once all reading is over, since an entry nobody has claimed by now is
        // recorded as lost.
        auditUnclaimedAsNotRead();
    } else {
        audit->markPendingLost(QStringLiteral("style-file"),
            QCoreApplication::translate("CConversionAudit",
                "The file was converted as a style file: its page objects are not written"));
    }

    emit signalConvertSchemeProgress(40);
    if (mode == 1) {
        if (pages->pageCount > 1)
            convertNodesInPages();
        nodes->checkContainerNodes();
        nodes->flatNodes();
        if (bindTerminals)
            topology->bindBeforeWriting();
        // Taken after the node steps and the binding, so that the figures describe the objects and
        // node numbers as those steps leave them.
        collectRunStatistics();
    }

    emit signalConvertSchemeProgress(45);
    // The entry list is keyed by node index in the input tree, so it goes together with that tree.
    // noteInputSize must run before modusDocument is cleared, because reserveOutputTree needs its
    // counts later. Clearing here also means that the full input and output trees are not in
    // memory at the same time.
    auditEntryByNode.clear();
    auditClaimed.clear();
    noteInputSize();
    modusDocument.clear();

    emit signalConvertSchemeProgress(50);
    const bool written = mode == 2 ? saveFileKStyle() : saveFile();
    // Done before the result is looked at, so the audit is closed for a failed save too, and
    // before clearScheme drops the model.
    finishAudit();
    if (!written) {
        clearScheme();
        return false;
    }

    emit signalConvertSchemeProgress(95);
    diagnostika->endConvertScheme();
    clearScheme();
    emit signalConvertSchemeProgress(100);
    return true;
}

// A catalogue that failed to load is empty: every object would be dropped as
// of an unknown type while the run reported success.
bool CSchModusConverter::libraryIsUsable()
{
    // A null library passes here; only a recorded error text refuses the run.
    if (!library || library->errorText().isEmpty())
        return true;
    lastErrorText = library->errorText();
    // Zeros, because the error lies in the catalogue and has no position in the input; otherwise
    // the position of an earlier file's error would stay.
    lastErrorLine = 0;
    lastErrorColumn = 0;
    return false;
}

// The two fills limited to mode 1 match the writers: saveFileKStyle writes neither detail levels
// nor custom elements. The other four catalogues appear in both kinds of output.
void CSchModusConverter::fillStyleCatalogues()
{
    if (mode == 1)
        detailLevels->fill(modusDocument);
    voltageClass->fill(modusDocument, mode);
    colorStyle->fill(modusDocument, mode);
    lineStyle->fill(modusDocument, mode);
    if (mode == 1)
        customElement->fill(modusDocument);
    styleTableKA->fill(modusDocument, mode);
}

void CSchModusConverter::convertNodesInPages()
{
    // Starts at 1, so page 0 is left out: with three pages flatPageNodes is called for 1 and 2.
    for (int i = 1; i < pages->pageCount; ++i)
        nodes->flatPageNodes(i);
}

// Adds to the zeros that convertFile put into lastRun; a second call in the same run would count
// everything twice.
void CSchModusConverter::collectRunStatistics()
{
    countObjects(model->types, 0);
    // Tables on pages and in containers, read apart from the types' objects.
    lastRun.objectCount += table->tables.size();
    // A negative maxNode is reported as 0.
    lastRun.maxNode = qMax(0, nodes->maxNode);
}

// Walks the types of a page and, through containers, those nested in them. Besides counting, the
// same walk hands the equipment blocks of each object to the audit, so leaving it out would also
// empty the audit's block list.
void CSchModusConverter::countObjects(const QVector<CConvertType *> &typeList, int depth)
{
    // Container nesting is bounded when it is read; the bound here only
    // protects the walk itself.
    if (depth > 1000)
        return;
    for (const CConvertType *type : typeList) {
        for (const CConvertSDE *object : type->objects) {
            ++lastRun.objectCount;
            // Tech and Tech2 count separately: one object with both of them bound adds 2.
            // finishAudit replaces this figure when the audit is enabled.
            if (object->tech && object->tech->xsdeFound)
                ++lastRun.boundTechCount;
            if (object->tech2 && object->tech2->xsdeFound)
                ++lastRun.boundTechCount;
            collectTechBlocks(object);
            // Both tests are needed: readOneObject gives a bus a CConvertContainer as well, so the
            // pointer alone does not make an object a container.
            if (object->container && CModusTypes::isContainer(type->typeIndex)) {
                ++lastRun.containerCount;
                countObjects(object->container->types, depth + 1);
            }
        }
    }
}

// Searches the model's own list by Modus type number, not the lists held by containers. The
// pointer returned stays owned by the model; null means that no such type has been stored yet.
CConvertType *CSchModusConverter::getConvertType(int typeIndex)
{
    for (CConvertType *type : qAsConst(model->types)) {
        if (type->typeIndex == typeIndex)
            return type;
    }
    return nullptr;
}

// The result is a position in model->types, not a Modus type number, or -1 when the name is not
// found. The search ends at typeCount, which readPageTypes updates only after the types of a page
// have been read.
int CSchModusConverter::getTypeIndex(QString elementName)
{
    const int count = qMin(model->typeCount, model->types.size());
    for (int i = 0; i < count; ++i) {
        if (model->types.at(i)->elementName == elementName)
            return i;
    }
    return -1;
}

// ---------------------------------------------------------------- reading

bool CSchModusConverter::readFile(QString path)
{
    // Cleared first, so that after a failure the text and position belong to this file. Each
    // failing path below sets its own message.
    lastErrorText.clear();
    lastErrorLine = 0;
    lastErrorColumn = 0;
    if (path.isEmpty()) {
        lastErrorText = tr("Name of file is empty");
        return false;
    }
    QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        lastErrorText = tr("File %1 does not exists").arg(path);
        return false;
    }
    // Tested before the file is opened, so that a file above the bound is refused without being
    // read; the check itself supplies the error text.
    if (!CXmlLimits::fileSizeAllowed(path, maxInputSize, &lastErrorText))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        lastErrorText = tr("Cannot open file %1:\n%2.").arg(path, file.errorString());
        return false;
    }
    // Taken at reading time, since modifiedText() later puts it into the output as the time of the
    // source. Asking again when writing could give the time of a file changed in between.
    inputModifiedText = inputTimeStamp(path, &inputModified);
    QString parseError;
    // One pass builds the tree and refuses, with the position, what would
    // crash or mislead it: anything beyond the limits of CXmlLimits
    // (nesting, attributes, names, entity expansion), characters XML
    // forbids, bytes invalid in the encoding, parameter entities. External
    // entities are never read.
    const bool parsed = readModusDocument(&file, &parseError);
    file.close();
    if (!parsed) {
        // The reader's position in lastErrorLine and lastErrorColumn is kept beside its text; only
        // the tree, which may be half built, is dropped.
        lastErrorText = parseError;
        modusDocument.clear();
        return false;
    }
    // The reader was given pointers to both fields, so they are set back to zero after a success.
    lastErrorLine = 0;
    lastErrorColumn = 0;
    return true;
}

// Reads the device into modusDocument in one pass of the hardened reader.
bool CSchModusConverter::readModusDocument(QIODevice *device, QString *errorText)
{
    // readFile opens the file in text mode, where Qt turns CR LF into LF. The reader must get the
    // bytes as they are: in a two-byte encoding, removing a single CR byte would shift everything
    // after it.
    device->setTextModeEnabled(false);
    modusReader.setMaximumInputSize(maxInputSize);
    return modusReader.read(device, &modusDocument, errorText, &lastErrorLine, &lastErrorColumn);
}

// With another root, or without "Pages", no page is read and the model keeps its starting values.
// convertFile does not treat this as an error and goes on to write.
void CSchModusConverter::readScheme()
{
    const CXmlElement root = modusDocument.documentElement();
    if (root.tagName() != QLatin1String("SDEDocument"))
        return;
    const CXmlElement counters = root.firstChildElement(QStringLiteral("Counters"));
    model->lastSTag
        = counters.isNull() ? QString() : counters.attribute(QStringLiteral("lastSTag"));

    const CXmlElement pagesElement = root.firstChildElement(QStringLiteral("Pages"));
    if (pagesElement.isNull())
        return;
    // The extent belongs to one page. It is reset before the first page and after each one, so
    // that the objects of a large page do not enlarge the next.
    model->extent.reset();
    model->pageIndex = 0;
    for (CXmlElement page = pagesElement.firstChildElement(QStringLiteral("Page")); !page.isNull();
         page = page.nextSiblingElement(QStringLiteral("Page"))) {
        readPage(page);
        ++model->pageIndex;
        model->extent.reset();
    }
}

// The order counts: the page colour is set before the objects because
// getColorComparedWithBackground compares with it, and the page is recorded last, when its objects
// have had their effect on the extent.
void CSchModusConverter::readPage(CXmlElement page)
{
    model->pageSize = page.attribute(QStringLiteral("sSize"));
    model->pageTitle = page.attribute(QStringLiteral("title"));
    model->schemeType = page.attribute(QStringLiteral("schemeType"));
    model->pageColor = utils->getColorFromAttr(page, QStringLiteral("color"));

    const CXmlElement tech = page.firstChildElement(QStringLiteral("Tech"));
    // An absent "Tech" sets both links to empty; otherwise this page would carry those of the page
    // before it.
    model->keyLink = tech.isNull() ? QString() : tech.attribute(QStringLiteral("keyLink"));
    model->ownerLink = tech.isNull() ? QString() : tech.attribute(QStringLiteral("ownerLink"));

    const CXmlElement objects = page.firstChildElement(QStringLiteral("SDEObjects"));
    if (!objects.isNull())
        readPageTypes(objects);
    addPageAttributes();
}

// A type is shared by all pages: when a later page names the same "typ", its objects are added to
// the existing CConvertType instead of a second one. The pages stay distinguishable through the
// page number stored in each object.
void CSchModusConverter::readPageTypes(const CXmlElement &objectsElement)
{
    for (CXmlElement typeElement = objectsElement.firstChildElement(QStringLiteral("Type"));
         !typeElement.isNull();
         typeElement = typeElement.nextSiblingElement(QStringLiteral("Type"))) {
        const int index = typeElement.attribute(QStringLiteral("typ")).toInt();
        CConvertType *type = getConvertType(index);
        const bool isNew = type == nullptr;
        if (isNew)
            type = new CConvertType(this);
        type->fill(typeElement);
        const int before = type->objectCount;
        readAllSDE(typeElement, type);
        // A new type joins the model only after its objects are read, so getConvertType does not
        // find it while readAllSDE is running.
        if (isNew)
            model->types.append(type);
        // Only this element's share is reported. If page 0 gave 3 objects and page 1 adds 2,
        // objectCount goes from 3 to 5 and the second call passes 2.
        diagnostika->addType(
            type->typeIndex, type->caption, type->objectCount - before, type->known);
    }
    model->typeCount = model->types.size();
}

void CSchModusConverter::readAllSDE(CXmlElement typeElement, CConvertType *type)
{
    // No objects are created for a type the catalogue lacks; they are only recorded in the audit
    // as lost.
    if (!type->known) {
        type->objectCount = 0;
        auditUnknownTypeObjects(typeElement, type->typeIndex);
        return;
    }
    int tablesRead = 0;
    for (CXmlElement sde = typeElement.firstChildElement(QStringLiteral("SDE")); !sde.isNull();
         sde = sde.nextSiblingElement(QStringLiteral("SDE"))) {
        if (CModusTypes::isTable(type->typeIndex)) {
            table->fill(sde, type);
            ++tablesRead;
            continue;
        }
        readOneObject(sde, type);
    }
    // The total over all pages so far, which is why readPageTypes takes a difference. For a table
    // type it stays 0, as table->fill does not go through type->objects here.
    type->objectCount = type->objects.size();
    // Tables are kept apart from the type's objects (they are written after
    // all others) but count as objects of the scheme, on a page or in a
    // container; the caller records the type's other objects.
    if (tablesRead > 0)
        diagnostika->addType(type->typeIndex, type->caption, tablesRead, type->known);
}

void CSchModusConverter::readOneObject(const CXmlElement &sde, CConvertType *type)
{
    auto *object = new CConvertSDE(this, type);
    object->page = model->pageIndex;
    // The lookup also claims the entry, which keeps auditUnclaimedAsNotRead from reporting this
    // object as never read.
    object->auditEntry = auditEntryOf(sde);
    // Owned by the type from the start, so that a reader that stops early
    // never leaves the object without an owner.
    type->objects.append(object);
    // The type number alone picks the reader. Composites, transformers and links are handed to
    // their own reader instead of readOneSDE, while containers and buses go through readOneSDE
    // before their CConvertContainer is made. The tests are tried in this order, so a type
    // matching two of them gets the first.
    const int index = type->typeIndex;
    if (CModusTypes::isComposite(index)) {
        object->composite = new CConvertComposite(this, type, object);
        object->composite->fillAllAttributes(sde);
    } else if (CModusTypes::isSubstationComposite(index)) {
        object->compositeTP = new CConvertCompositeTP(this, type, object);
        object->compositeTP->fill(sde);
    } else if (CModusTypes::isTransformer(index)) {
        object->transformer = new CConvertTransformer(this, type, object);
        object->transformer->fillAllAttributes(sde);
    } else if (index == CModusTypes::ObjectLink) {
        object->objectLink = new CConvertObjectLink(this, type, object);
        object->objectLink->fillAllAttributes(sde);
    } else if (CModusTypes::isContainer(index)) {
        object->readOneSDE(sde);
        object->container = new CConvertContainer(this, type, object);
        if (index == CModusTypes::Container)
            object->container->fill(sde);
        else
            object->container->fill323(sde);
    } else if (index == CModusTypes::Bus) {
        object->readOneSDE(sde);
        // For a bus the container is only created, not filled: no fill call follows here.
        object->container = new CConvertContainer(this, type, object);
    } else {
        object->readOneSDE(sde);
    }
}

void CSchModusConverter::addPageAttributes()
{
    int width = 0;
    int height = 0;
    pageSizeFromText(model->pageSize, &width, &height);
    // White is stored back in the model, not just passed on, so later comparisons with the
    // background use the same colour as the recorded page.
    if (model->pageColor.isEmpty())
        model->pageColor = QStringLiteral("rgb(255,255,255)");
    pages->addPage(model->pageTitle, model->pageIndex, model->extent.recordWidth(width),
        model->extent.recordHeight(height), model->pageColor, model->keyLink, model->ownerLink);
}

// ---------------------------------------------------------------- writing

QString CSchModusConverter::inputTimeStamp(const QString &path, QDateTime *modified)
{
    // The C locale keeps the digits ASCII whatever the host's locale
    // (QDateTime::toString would use the system locale). Local-time
    // conversion goes through the C library's time-zone state, so
    // converters running side by side (a batch) take it in turn.
    QMutexLocker locker(&localTimeLock);
    const QDateTime time = QFileInfo(path).lastModified();
    // The pointer may be null when only the text is wanted.
    if (modified)
        *modified = time;
    return QLocale::c().toString(time, QStringLiteral("dd.MM.yyyy  hh.mm.ss"));
}

QString CSchModusConverter::modifiedText() const
{
    return inputModifiedText;
}

void CSchModusConverter::noteInputSize()
{
    model->inputNodes = modusDocument.nodeCount();
    model->inputAttributes = modusDocument.attributeRecordCount();
    model->inputCharacters = modusDocument.characterCount();
}

// A scheme's output tree is larger than its input tree by a similar factor
// whatever the scheme (generated schemes of 20,000 and 191,996 objects and
// the examples: nodes 1.1-1.3, attributes 1.4-1.5, characters 1.6 times).
// Sized from it up front, its arrays are not grown by doubling, where every
// growth copies them and touches fresh pages. A guess too small only grows
// as before; one too large is address space that is never touched.
void CSchModusConverter::reserveOutputTree()
{
    // Computed in double, so that a large count does not overflow before it is cut down. 1000
    // nodes with factor 1.4 reserve 1464; a count of 0 still reserves 64.
    const auto scaled
        = [](qint64 count, double factor) { return qint64(double(count) * factor) + 64; };
    // Node and attribute numbers are clamped to the range of int; the character count is passed on
    // as a 64-bit number.
    outputDocument.reserve(CConvertUtils::clampToInt(scaled(model->inputNodes, 1.4)),
        CConvertUtils::clampToInt(scaled(model->inputAttributes, 1.6)),
        scaled(model->inputCharacters, 1.7));
}

bool CSchModusConverter::saveFile()
{
    outputDocument.clear();
    reserveOutputTree();
    CXmlElement root = outputDocument.createElement(QStringLiteral("Sivra_Document"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("36"));
    root.setAttribute(QStringLiteral("lastModifiedXSDE"), modifiedText());

    // Creates a child of the root, lets the given writer fill it and then appends it, so the order
    // of the calls is the order of the sections in the file. The element goes by value, which
    // works because a CXmlElement refers to a node of the document instead of holding a copy.
    auto section = [this, &root](const char *name, auto write) {
        CXmlElement element = outputDocument.createElement(QString::fromLatin1(name));
        write(element);
        root.appendChild(element);
    };
    section("DetailLevels", [this](CXmlElement e) { detailLevels->serialize(outputDocument, e); });
    section("VoltageClass", [this](CXmlElement e) { voltageClass->serialize(outputDocument, e); });
    section("ColorStyle", [this](CXmlElement e) { colorStyle->serialize(outputDocument, e); });
    section("TableLineStyles", [this](CXmlElement e) { lineStyle->serialize(outputDocument, e); });
    section(
        "CustomElements", [this](CXmlElement e) { customElement->serialize(outputDocument, e); });
    section("TableKA", [this](CXmlElement e) { styleTableKA->serialize(outputDocument, e); });
    section("Pages", [this](CXmlElement e) { pages->serialize(outputDocument, e); });
    emit signalConvertSchemeProgress(50);
    section("Sivra_Scheme", [this](CXmlElement e) { serializeScheme(e); });
    section("Pictures", [this](CXmlElement e) { pictures->serialize(outputDocument, e); });

    outputDocument.appendChild(root);
    emit signalConvertSchemeProgress(70);
    return writeDocument(outputPath, "UTF-8", outputDocument.documentNode());
}

// Writes the four style sections in the same relative order as saveFile, but under its own root
// name and its own time attribute. A change to how such a section is written usually concerns both
// methods.
bool CSchModusConverter::saveFileKStyle()
{
    outputDocument.clear();
    CXmlElement root = outputDocument.createElement(QStringLiteral("Sivra_StyleOfScheme"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("36"));
    root.setAttribute(QStringLiteral("lastModifiedXStyle"), modifiedText());

    CXmlElement voltage = outputDocument.createElement(QStringLiteral("VoltageClass"));
    voltageClass->serialize(outputDocument, voltage);
    root.appendChild(voltage);
    CXmlElement colours = outputDocument.createElement(QStringLiteral("ColorStyle"));
    colorStyle->serialize(outputDocument, colours);
    root.appendChild(colours);
    CXmlElement lines = outputDocument.createElement(QStringLiteral("TableLineStyles"));
    lineStyle->serialize(outputDocument, lines);
    root.appendChild(lines);
    CXmlElement switching = outputDocument.createElement(QStringLiteral("TableKA"));
    styleTableKA->serialize(outputDocument, switching);
    root.appendChild(switching);

    emit signalConvertSchemeProgress(50);
    outputDocument.appendChild(root);
    emit signalConvertSchemeProgress(70);
    return writeDocument(outputPath, "UTF-8", outputDocument.documentNode());
}

void CSchModusConverter::serializeScheme(CXmlElement schemeElement)
{
    serializeSchemeObjects(schemeElement);
    // After the objects: writing a line's ends marks its terminals as
    // connected, and only the others get hidden conductors.
    if (bindTerminals)
        topology->writeHiddenConductors(outputDocument, schemeElement);
    table->serialize(outputDocument, schemeElement);
    serializeSchemeAttributes(schemeElement);
}

// The catalogue's object class selects the element: containers and ordinary objects become
// "Object", buses and lines "Conductor". The file keeps the order in which types were first met
// and, within a type, the order of reading.
void CSchModusConverter::serializeSchemeObjects(CXmlElement schemeElement)
{
    const int count = qMin(model->typeCount, model->types.size());
    for (int t = 0; t < count; ++t) {
        CConvertType *type = model->types.at(t);
        const QString &objectClass = type->objectClass;
        // The class is the type's: decided once for all its objects.
        const bool isContainer = objectClass == QLatin1String("container");
        const bool isBus = objectClass == QLatin1String("busExt");
        const bool isLine = objectClass == QLatin1String("electric-line")
            || objectClass == QLatin1String("static-line")
            || objectClass == QLatin1String("object_link");
        // Zero for table types, whose content is kept in table and written by serializeScheme
        // afterwards.
        const int objectCount = qMin(type->objectCount, type->objects.size());
        for (int i = 0; i < objectCount; ++i) {
            // attachedToBus is looked at only in the last branch: an ordinary object with the flag
            // gets no element of its own here, while containers, buses and lines are written
            // whatever the flag says.
            CConvertSDE *object = type->objects.at(i);
            if (isContainer) {
                CXmlElement element = outputDocument.createElement(QStringLiteral("Object"));
                // The class comes from the catalogue, but readOneObject creates the container by
                // type number. The two can disagree, so the pointer may be null; the loss is then
                // recorded, not passed over.
                if (object->container)
                    object->container->serialize(outputDocument, element);
                else
                    audit->markLost(object->auditEntry, QStringLiteral("not-a-container"),
                        QCoreApplication::translate("CConversionAudit",
                            "The catalogue makes type %1 a container, but its objects hold no "
                            "content: an empty element is written in its place")
                            .arg(type->typeIndex));
                schemeElement.appendChild(element);
            } else if (isBus) {
                CXmlElement element = outputDocument.createElement(QStringLiteral("Conductor"));
                object->serializeOneBusObject(outputDocument, element);
                schemeElement.appendChild(element);
            } else if (isLine) {
                CXmlElement element = outputDocument.createElement(QStringLiteral("Conductor"));
                object->serializeOneConductor(outputDocument, element);
                schemeElement.appendChild(element);
            } else if (!object->attachedToBus) {
                CXmlElement element = outputDocument.createElement(QStringLiteral("Object"));
                object->serializeOneObject(outputDocument, element);
                schemeElement.appendChild(element);
            }
        }
    }
}

// Title, colour, size text and links are those of the last page read, because readPage overwrites
// them in the model for each page. The pages themselves are written separately from what addPage
// stored.
void CSchModusConverter::serializeSchemeAttributes(CXmlElement schemeElement)
{
    int width = 0;
    int height = 0;
    pageSizeFromText(model->pageSize, &width, &height);
    if (model->pageColor.isEmpty())
        model->pageColor = QStringLiteral("rgb(255,255,255)");

    // The counter and the two links are left out when empty; name and schemeType are written even
    // if they hold no text.
    if (!model->lastSTag.isEmpty())
        schemeElement.setAttribute(QStringLiteral("lastCounter"), model->lastSTag);
    schemeElement.setAttribute(QStringLiteral("name"), model->pageTitle);
    schemeElement.setAttribute(QStringLiteral("schemeType"), model->schemeType);
    schemeElement.setAttribute(
        QStringLiteral("width"), QString::asprintf("%d", model->extent.recordWidth(width)));
    schemeElement.setAttribute(
        QStringLiteral("height"), QString::asprintf("%d", model->extent.recordHeight(height)));
    schemeElement.setAttribute(QStringLiteral("background-color"), model->pageColor);
    if (!model->keyLink.isEmpty())
        schemeElement.setAttribute(QStringLiteral("keyLink"), model->keyLink);
    if (!model->ownerLink.isEmpty())
        schemeElement.setAttribute(QStringLiteral("ownerLink"), model->ownerLink);
}

void CSchModusConverter::noteNodeNumber(int node)
{
    // clear() leaves nodes null, hence the check. The maximum kept there is what
    // collectRunStatistics reports.
    if (nodes)
        nodes->calcMaxNode(node);
}

QColor CSchModusConverter::getColorFromName(QString name)
{
    // No name gives a fully transparent colour, which differs from the opaque black returned below
    // only in its alpha value.
    if (name.isEmpty())
        return QColor(0, 0, 0, 0);
    // Two steps: the style catalogue turns a name into colour text, then that text is parsed. If
    // the parser sets flag, its colour is dropped for opaque black.
    const QString text = colorStyle ? colorStyle->getColorFromName(name) : name;
    bool flag = false;
    const QColor colour = CSvgColorPaintingProperties::GetColorFromString(text, &flag);
    return flag ? QColor(0, 0, 0) : colour;
}

// Replaces a colour that would vanish against the page. When no change is needed the name comes
// back as given, so a caller may receive a style name or an "rgb(...)" text.
QString CSchModusConverter::getColorComparedWithBackground(QString name)
{
    if (name.isEmpty() || name == QLatin1String("none"))
        return name;
    const QColor background
        = model->pageColor.isEmpty() ? QColor(255, 255, 255) : getColorFromName(model->pageColor);
    const QColor colour = getColorFromName(name);
    // All three channels must lie within 5 of the background. On white, 252,253,255 counts as too
    // close and becomes rgb(0,0,0); a channel of 249 is below 250, so that colour is kept.
    auto near = [](int c, int b) { return b - 5 <= c && c <= b + 5; };
    if (!near(colour.red(), background.red()) || !near(colour.green(), background.green())
        || !near(colour.blue(), background.blue()))
        return name;

    // Pure black and pure white need their opposite, since scaling the brightness of black has no
    // effect. Elsewhere the colour moves away from its own end: 100,100,100 on the same grey has a
    // black share of 155, above 128, and is lightened to 150,150,150.
    QColor visible;
    if (background.red() == 0 && background.green() == 0 && background.blue() == 0)
        visible = QColor(255, 255, 255);
    else if (background.red() == 255 && background.green() == 255 && background.blue() == 255)
        visible = QColor(0, 0, 0);
    else if (colour.black() > 128)
        visible = colour.lighter(150);
    else
        visible = colour.darker(150);
    return QString::asprintf("rgb(%d,%d,%d)", visible.red(), visible.green(), visible.blue());
}

bool CSchModusConverter::commitText(const QString &path, const QByteArray &bytes)
{
    return commitText(path, CConvertUtils::writerOf(bytes));
}

// Common end of all saving in this class. The callback produces the content and reports failure by
// returning false. lastErrorText is empty after a success and otherwise tells whether opening or
// writing failed.
bool CSchModusConverter::commitText(
    const QString &path, const std::function<bool(QIODevice *)> &write)
{
    lastErrorText.clear();
    QString reason;
    switch (CConvertUtils::saveFileAtomically(path, write, &reason)) {
    case CConvertUtils::SaveResult::Saved:
        return true;
    case CConvertUtils::SaveResult::NotOpened:
        lastErrorText = tr("Cannot open file %1:\n%2.").arg(path, reason);
        return false;
    case CConvertUtils::SaveResult::NotWritten:
        // Leaves the switch for the shared "cannot write" message below, which therefore also
        // covers any result without a case of its own.
        break;
    }
    lastErrorText = tr("Cannot write file %1:\n%2.").arg(path, reason);
    return false;
}

// The text goes to the file as it is written, never held whole.
bool CSchModusConverter::writeDocument(
    const QString &path, const char *codecName, const CXmlNode &root)
{
    const QByteArray declaration = declarationFor(codecName);
    return commitText(path, [&](QIODevice *file) {
        // A short write of the declaration already counts as failure, and the tree is then not
        // written at all.
        return file->write(declaration) == declaration.size()
            && CXmlWriter().write(root, codecName, file);
    });
}

// The bytes are UTF-8 whatever the text itself declares, and no declaration is added, so the text
// has to bring its own.
bool CSchModusConverter::saveDomDocument(QString text, QString fileName)
{
    return commitText(fileName, text.toUtf8());
}

// Only useful between reading and the point where convertFile empties modusDocument. The suffix
// follows the whole name: "out.xml" gives "out.xmltest".
bool CSchModusConverter::saveOriginalFile()
{
    return writeDocument(
        outputPath + QStringLiteral("test"), "Windows-1251", modusDocument.documentElement());
}

int CSchModusConverter::modusLineNumber(const CXmlNode &node) const
{
    return node.lineNumber();
}

QString CSchModusConverter::domElementToString(QDomElement element)
{
    QString text;
    QTextStream stream(&text);
    element.save(stream, 4);
    stream.flush();
    return text;
}

QString CSchModusConverter::domElementToString(const CXmlElement &element)
{
    // UTF-8 can encode every valid character, so the detour through bytes does not by itself turn
    // characters into references.
    QByteArray bytes;
    CXmlWriter().write(element, "UTF-8", &bytes);
    return QString::fromUtf8(bytes);
}

// ---------------------------------------------------------------- audit

void CSchModusConverter::registerAuditInputs(const CXmlElement &root)
{
    // Emptied even when the audit is off: auditEntryOf then finds nothing and returns -1, and
    // auditUnclaimedAsNotRead has no flags to go through, so the readers need no test of their
    // own.
    auditEntryByNode.clear();
    auditClaimed.clear();
    if (!audit->enabled)
        return;
    // A scheme file is read only under an "SDEDocument" root; a style
    // file's pages are listed whatever its root.
    if (mode == 1 && root.tagName() != QLatin1String("SDEDocument"))
        return;
    const CXmlElement pagesElement = root.firstChildElement(QStringLiteral("Pages"));
    int index = 0;
    for (CXmlElement page = pagesElement.firstChildElement(QStringLiteral("Page")); !page.isNull();
         page = page.nextSiblingElement(QStringLiteral("Page")))
        registerAuditPage(page, index++);
    // auditEntryOf searches by halving, so the pairs must be in order of node index. The flags get
    // one place per audit entry, with the entry number as position.
    std::sort(auditEntryByNode.begin(), auditEntryByNode.end());
    auditClaimed.fill(false, audit->entries().size());
}

// Gives every "SDE" element inside the page its entry, in document order,
// with the Modus type index in force at its level: its own "typ", else that
// of the "Type" element holding it.
void CSchModusConverter::registerAuditPage(const CXmlElement &page, int index)
{
    const QString typeName = QStringLiteral("Type");
    const QString sdeName = QStringLiteral("SDE");
    const QString typ = QStringLiteral("typ");
    const QString sTag = QStringLiteral("sTag");
    // The type in force at each depth, with 0 for the page itself. A "Type" with typ 5 at depth 2
    // gives 0,0,5, so an "SDE" at depth 3 takes 5. The next "Type" at depth 2 starts from the
    // value at depth 1, and the resize drops what lay deeper.
    QVector<int> typeAtLevel(1, 0);
    visitElementsBelow(page, [&](const CXmlElement &element, int depth) {
        int typeIndex = typeAtLevel.at(depth - 1);
        const QString name = element.tagName();
        if (name == typeName) {
            typeIndex = CModusNumber::toInt(element.attributeView(typ));
        } else if (name == sdeName) {
            if (element.hasAttribute(typ))
                typeIndex = CModusNumber::toInt(element.attributeView(typ));
            // A negative line number is stored as 0, which collectTechBlocks treats as unknown.
            const int entry = audit->addInput(
                index, typeIndex, element.attribute(sTag), qMax(0, modusLineNumber(element)));
            auditEntryByNode.append({element.nodeIndex(), entry});
        }
        typeAtLevel.resize(depth + 1);
        typeAtLevel[depth] = typeIndex;
    });
}

int CSchModusConverter::auditEntryOf(const CXmlElement &sde)
{
    // Pairs compare by node index first, and -1 is below every real entry number. The search for
    // (40, -1) therefore stops exactly at a pair such as (40, 3), or at a later node when 40 is
    // not registered.
    const std::pair<int, int> key(sde.nodeIndex(), -1);
    const auto *const found
        = std::lower_bound(auditEntryByNode.cbegin(), auditEntryByNode.cend(), key);
    if (found == auditEntryByNode.cend() || found->first != key.first)
        return -1;
    const int entry = found->second;
    // A lookup counts as reading: it sets the claimed flag. Calling this merely to inspect an
    // element would hide it from auditUnclaimedAsNotRead.
    if (entry >= 0 && entry < auditClaimed.size())
        auditClaimed[entry] = true;
    return entry;
}

void CSchModusConverter::auditLostBelow(
    const CXmlElement &element, const QString &reason, const QString &message)
{
    // Passes on all elements below, not only "SDE" ones; the others come back from the lookup as
    // -1, so markLost has to cope with that number.
    visitElementsBelow(element, [&](const CXmlElement &below, int) {
        audit->markLost(auditEntryOf(below), reason, message);
    });
}

// The objects of a type the catalogue does not know, and whatever they hold
// (counted apart, so that the losses per unknown type count only objects
// of that type).
void CSchModusConverter::auditUnknownTypeObjects(const CXmlElement &typeElement, int typeIndex)
{
    const QString message
        = QCoreApplication::translate("CConversionAudit", "Type %1 is not in the element catalogue")
              .arg(typeIndex);
    const QString nestedMessage = QCoreApplication::translate("CConversionAudit",
        "The object is inside an object of type %1, which is not in the element catalogue")
                                      .arg(typeIndex);
    for (CXmlElement sde = typeElement.firstChildElement(QStringLiteral("SDE")); !sde.isNull();
         sde = sde.nextSiblingElement(QStringLiteral("SDE"))) {
        // The lookup claims the entry as well, so the object keeps this reason and is not marked
        // again as never read. The same holds for the nested ones below.
        audit->markLost(
            auditEntryOf(sde), QString::fromLatin1(CConversionAudit::reasonUnknownType), message);
        auditLostBelow(sde, QStringLiteral("in-unknown-type"), nestedMessage);
    }
}

// "SDE" elements where no reader looks (inside an object that holds no
// objects, or outside a "Type" element) are lost without a reader ever
// seeing them.
void CSchModusConverter::auditUnclaimedAsNotRead()
{
    const QString message = QCoreApplication::translate("CConversionAudit",
        "The object stands where no object is read (inside an object that holds no objects, or "
        "outside a \"Type\" element)");
    // The position in auditClaimed is the entry number itself, so it can be handed straight to
    // markLost.
    for (int entry = 0; entry < auditClaimed.size(); ++entry) {
        if (!auditClaimed.at(entry))
            audit->markLost(entry, QStringLiteral("not-read"), message);
    }
}

// The object's "Tech" and "Tech2" and, for a composite, the "TechData" of
// each of its devices.
void CSchModusConverter::collectTechBlocks(const CConvertSDE *object)
{
    if (!audit->enabled)
        return;
    // value() returns a default entry when the object has none (auditEntry is -1), where at()
    // would be out of range. The block's tag then comes from the object's own id.
    const Audit_Entry_struct entry = audit->entries().value(object->auditEntry);
    auto add = [&](int line, bool bound, const QString &equipment, const QString &rtid) {
        Audit_Tech_struct block;
        block.page = object->page;
        block.typeIndex = object->typeIndex;
        block.tag = object->auditEntry >= 0 ? entry.tag : object->id;
        // The block's own line if it is known, else that of the object holding it.
        block.line = line > 0 ? line : entry.line;
        block.bound = bound;
        if (bound)
            block.equipment = equipment;
        block.rtid = rtid;
        audit->addTechBlock(block);
    };
    for (const CConvertTech *tech : {object->tech, object->tech2}) {
        if (tech)
            add(tech->sourceLine, tech->xsdeFound, tech->xsdeEquip, tech->rtid);
    }
    // Each device gives a block of its own, which countObjects does not count: a composite with
    // three bound devices adds three bound blocks here and nothing there.
    if (object->composite) {
        for (const Modus_Composite_struct *device : qAsConst(object->composite->components))
            add(device->sourceLine, device->techFound, device->techText, device->RTID);
    }
}

void CSchModusConverter::finishAudit()
{
    // The audit lists the devices of composite cells among the blocks too:
    // the figure the summary gives must agree with the list of blocks left
    // unbound beside it.
    if (audit->enabled)
        lastRun.boundTechCount = audit->totals().techBound;
    // A failed check is reported as a diagnostic error; it does not turn a successful conversion
    // into a failed one.
    QString problem;
    if (!audit->checkInvariant(&problem))
        diagnostika->addError(problem, -1, 1);
}

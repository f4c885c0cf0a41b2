/*
 * Loads a "scheme" XML document and turns it into an index of its sdeobject elements, sorted by
 * numeric rtid. Each load takes the same path: clear, parse under the size limit, then fill, which
 * scans the document into temporary records, builds the sorted slots and reads techobjects,
 * measurements and links into them. The look-ups share one search over those slots. The positions
 * that getTechObjInf reports are what getMeasInf takes, so they hold only until the index is
 * cleared or loaded again.
 */
#include "CConvertSivraXSDE.h"

#include "CConvertContext.h"
#include "CModusDomReader.h"

#include <QCoreApplication>
#include <QFile>

#include <algorithm>

namespace {

QString tr(const char *text)
{
    // The class is not a QObject and has no tr() of its own, so the translation context is given
    // by name here.
    return QCoreApplication::translate("CConvertSivraXSDE", text);
}

void setOut(QString *target, const QString &value)
{
    // A null target means the caller does not want that value; the loaders and look-ups rely on
    // this for their optional results.
    if (target)
        *target = value;
}

void setOut(int *target, int value)
{
    if (target)
        *target = value;
}

bool readSource(CModusDomReader *reader, const QString &text, QDomDocument *document,
    QString *message, int *line, int *column)
{
    // Text that is already decoded goes to readText, while bytes and devices go to read. For a
    // QString argument this overload is preferred to the template below because a non-template
    // function wins an equal match.
    return reader->readText(text, document, message, line, column);
}

template<typename Source>
bool readSource(CModusDomReader *reader, Source source, QDomDocument *document, QString *message,
    int *line, int *column)
{
    return reader->read(source, document, message, line, column);
}

// Parses `source` (a text, bytes or an open file) into `document` under the
// limits of every XML input, at most maxInputSize bytes. On failure the
// document is empty and the out-parameters give the parser's message and
// position; on success the message is empty and the position -1.
template<typename Source>
bool parseXml(QDomDocument *document, Source source, qint64 maxInputSize, QString *errorText,
    int *errorLine, int *errorColumn)
{
    QString message;
    int line = -1;
    int column = -1;
    CModusDomReader reader;
    // The limit must be set before the read starts, as the reader is created anew for each parse.
    reader.setMaximumInputSize(maxInputSize);
    if (!readSource(&reader, source, document, &message, &line, &column)) {
        document->clear();
        setOut(errorText, message);
        setOut(errorLine, line);
        setOut(errorColumn, column);
        return false;
    }
    setOut(errorText, QString());
    setOut(errorLine, -1);
    setOut(errorColumn, -1);
    return true;
}

} // namespace

CConvertSivraXSDE::CConvertSivraXSDE(CConvertContext *context) : context(context) { }

CConvertSivraXSDE::~CConvertSivraXSDE()
{
    clear();
}

// ---------------------------------------------------------------- loading

bool CConvertSivraXSDE::readXmlFile(const QString &path, QDomDocument *document, QString *errorText,
    int *errorLine, int *errorColumn, qint64 maxInputSize)
{
    // Emptying the document and setting the position to -1 up front covers the early returns
    // below, which fail before there is any parser position to report.
    document->clear();
    setOut(errorLine, -1);
    setOut(errorColumn, -1);
    if (path.isEmpty()) {
        setOut(errorText, tr("Name of file is empty"));
        return false;
    }
    if (!QFile::exists(path)) {
        setOut(errorText, tr("File %1 does not exists").arg(path));
        return false;
    }
    // The size is checked before the file is opened, and the same limit is handed to the reader
    // afterwards.
    if (!CXmlLimits::fileSizeAllowed(path, maxInputSize, errorText))
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) {
        setOut(errorText, tr("Cannot open file %1:\n%2.").arg(path, file.errorString()));
        return false;
    }
    // The reader works on the open local file, so parsing has to finish before this function
    // returns and the file closes.
    return parseXml(document, &file, maxInputSize, errorText, errorLine, errorColumn);
}

qint64 CConvertSivraXSDE::maxInputSizeOf(const CConvertContext *context)
{
    return context ? context->maxInputSize : CXmlLimits::defaultMaxInputSize;
}

bool CConvertSivraXSDE::read(QString path, QString *errorText, int *errorLine, int *errorColumn)
{
    clear();
    // Indexing runs only after a successful parse, so a parser message in errorText is not
    // overwritten by a later one.
    return readXmlFile(path, &document, errorText, errorLine, errorColumn, maxInputSizeOf(context))
        && indexed(errorText);
}

bool CConvertSivraXSDE::setSivraXSDE(
    QString text, QString *errorText, int *errorLine, int *errorColumn)
{
    clear();
    return parseXml(&document, text, maxInputSizeOf(context), errorText, errorLine, errorColumn)
        && indexed(errorText);
}

bool CConvertSivraXSDE::setSivraXSDE(
    QByteArray bytes, QString *errorText, int *errorLine, int *errorColumn)
{
    clear();
    return parseXml(&document, bytes, maxInputSizeOf(context), errorText, errorLine, errorColumn)
        && indexed(errorText);
}

// The common end of every load once the document is parsed: it is indexed.
// Whatever fails leaves the index empty.
bool CConvertSivraXSDE::indexed(QString *errorText)
{
    QString fillError;
    if (!fill(&fillError)) {
        // The parse has succeeded by now, so line and column already hold -1, which is right for a
        // failure without a position. Clearing also drops the parsed document, not just the
        // half-built index.
        clear();
        setOut(errorText, fillError);
        return false;
    }
    return true;
}

// ---------------------------------------------------------------- indexing

bool CConvertSivraXSDE::hasSchemeElement(const QDomDocument &document, QString *errorText)
{
    // An empty document has a null root element with an empty tag name, so it fails here too. The
    // comparison is case-sensitive.
    if (document.documentElement().tagName() == QLatin1String("scheme"))
        return true;
    setOut(errorText, tr("The XML-document has not tag \"scheme\"."));
    return false;
}

bool CConvertSivraXSDE::fill(QString *errorText)
{
    if (!hasSchemeElement(document, errorText))
        return false;
    substation = document.documentElement().attribute(QStringLiteral("substation"));
    if (!fillTmpSdeObject(errorText))
        return false;
    // The order matters: the slots are built from the temporary records, which can then go because
    // each slot has its own handle to its element. Only after that are the children read through
    // the slots.
    initSortedList();
    clearTmp();
    fillSortedSdeObject();
    return true;
}

bool CConvertSivraXSDE::fillTmpSdeObject(QString *errorText)
{
    clearTmp();
    // Checked again because this step is public and can be called without fill().
    if (!hasSchemeElement(document, errorText))
        return false;
    const QDomElement root = document.documentElement();
    // Only direct children of the root are visited; an sdeobject nested deeper is not indexed.
    for (QDomElement sde = root.firstChildElement(QStringLiteral("sdeobject")); !sde.isNull();
         sde = sde.nextSiblingElement(QStringLiteral("sdeobject"))) {
        const QString rtidText = sde.attribute(QStringLiteral("rtid"));
        if (rtidText.isEmpty())
            continue;
        bool ok = false;
        // The identifier must be a positive decimal int. "12" is kept, while "0", "-3", "0x1F" and
        // a number too large for int are skipped, so a look-up with 0 or -1 finds no object.
        const int rtid = rtidText.toInt(&ok, 10);
        if (!ok || rtid <= 0)
            continue;
        auto *record = new Sivra_sdeobject_tmp_struct;
        record->rtidText = rtidText;
        record->rtid = rtid;
        record->element = sde;
        tmpObjects.append(record);
    }
    tmpCount = tmpObjects.size();
    return true;
}

void CConvertSivraXSDE::initSortedList()
{
    clearSorted();
    QVector<int> identifiers;
    identifiers.reserve(tmpObjects.size());
    for (const Sivra_sdeobject_tmp_struct *record : qAsConst(tmpObjects))
        identifiers.append(record->rtid);
    std::sort(identifiers.begin(), identifiers.end());

    // Each slot gets its rtid before the second pass, because that pass searches the slots
    // themselves and needs them complete and in ascending order.
    sortedObjects.reserve(identifiers.size());
    for (int rtid : qAsConst(identifiers)) {
        auto *slot = new Sivra_sdeobject_struct;
        slot->rtid = rtid;
        sortedObjects.append(slot);
    }
    sortedCount = sortedObjects.size();

    // With a duplicated identifier the search finds the same slot for every
    // record of it: the later record wins and the other slots stay empty.
    for (const Sivra_sdeobject_tmp_struct *record : qAsConst(tmpObjects)) {
        // For the identifiers 7, 3, 7 the slots are 3, 7, 7. The search for 7 tries the middle
        // slot first and returns 1 both times, so the third record overwrites the first and slot 2
        // keeps a null element.
        const int index = getSortedObjectIndex(record->rtid);
        if (index < 0)
            continue;
        Sivra_sdeobject_struct *slot = sortedObjects.at(index);
        slot->rtidText = record->rtidText;
        slot->element = record->element;
        slot->found = true;
    }
}

Sivra_XSDE_techobject_struct *CConvertSivraXSDE::readTechObject(const QDomElement &element) const
{
    // The caller owns the new record. An empty rtid becomes -1, so it does not match a look-up for
    // 0, whereas text that is not a number becomes 0. Unlike an sdeobject, a techobject is kept
    // whatever its rtid.
    auto *tech = new Sivra_XSDE_techobject_struct;
    tech->rtidText = element.attribute(QStringLiteral("rtid"));
    tech->rtid = tech->rtidText.isEmpty() ? -1 : tech->rtidText.toInt();
    tech->equip = element.attribute(QStringLiteral("equip"));
    for (QDomElement m = element.firstChildElement(QStringLiteral("meas")); !m.isNull();
         m = m.nextSiblingElement(QStringLiteral("meas"))) {
        auto *meas = new Sivra_XSDE_meas_struct;
        meas->id = m.attribute(QStringLiteral("id"));
        meas->keyLink = m.attribute(QStringLiteral("keyLink"));
        // Translated once while indexing, so getMeasInf can hand out the stored text as it is.
        meas->prop = CConvertContext::translate(context, m.attribute(QStringLiteral("prop")));
        tech->meas.append(meas);
    }
    tech->measCount = tech->meas.size();
    return tech;
}

void CConvertSivraXSDE::readLinks(Sivra_sdeobject_struct *slot)
{
    for (QDomElement l = slot->element.firstChildElement(QStringLiteral("link")); !l.isNull();
         l = l.nextSiblingElement(QStringLiteral("link"))) {
        const QString type = l.attribute(QStringLiteral("type"));
        const QString resource = l.attribute(QStringLiteral("resource"));
        // Incomplete links are dropped here, so the first stored link, the one getLinkInf reports,
        // has both texts.
        if (type.isEmpty() || resource.isEmpty())
            continue;
        auto *link = new Sivra_XSDE_link_struct;
        link->type = type;
        link->resource = resource;
        slot->links.append(link);
    }
    slot->linkCount = slot->links.size();
}

void CConvertSivraXSDE::fillSortedSdeObject()
{
    // Entries are appended, so this step expects fresh slots from initSortedList; a second run on
    // the same slots would double their contents. Slots without an element are the spare ones of
    // duplicated identifiers.
    for (Sivra_sdeobject_struct *slot : qAsConst(sortedObjects)) {
        if (slot->element.isNull())
            continue;
        for (QDomElement t = slot->element.firstChildElement(QStringLiteral("techobject"));
             !t.isNull(); t = t.nextSiblingElement(QStringLiteral("techobject")))
            slot->techObjects.append(readTechObject(t));
        slot->techCount = slot->techObjects.size();
        readLinks(slot);
    }
}

// ---------------------------------------------------------------- look-ups

int CConvertSivraXSDE::getSortedObjectIndex(int rtid)
{
    const int count = sortedObjects.size();
    if (count == 0)
        return -1;
    // One or two slots are simply compared in turn. With two equal identifiers the first is
    // returned, and since filling and look-ups use this same function they agree on the slot.
    if (count <= 2) {
        for (int i = 0; i < count; ++i) {
            if (sortedObjects.at(i)->rtid == rtid)
                return i;
        }
        return -1;
    }
    int low = 0;
    int high = count - 1;
    // If rtid is present it lies between low and high, which needs the ascending order. In 10, 20,
    // 30, 40 a search for 30 starts at position 1 with 20, moves low to 2 and returns 2.
    while (low <= high) {
        const int middle = (low + high) / 2;
        const int value = sortedObjects.at(middle)->rtid;
        if (rtid > value)
            low = middle + 1;
        else if (rtid < value)
            high = middle - 1;
        else
            return middle;
    }
    return -1;
}

Sivra_XSDE_techobject_struct *CConvertSivraXSDE::findTechObject(
    int objectRtid, int techRtid, int *objectIndex, int *techIndex)
{
    // The two index pointers are written only on a match and are not tested for null, so callers
    // must pass real variables. Among techobjects with the same rtid the first in document order
    // wins.
    const int slotIndex = getSortedObjectIndex(objectRtid);
    if (slotIndex < 0)
        return nullptr;
    const Sivra_sdeobject_struct *slot = sortedObjects.at(slotIndex);
    for (int i = 0; i < slot->techObjects.size(); ++i) {
        Sivra_XSDE_techobject_struct *tech = slot->techObjects.at(i);
        if (tech->rtid == techRtid) {
            *objectIndex = slotIndex;
            *techIndex = i;
            return tech;
        }
    }
    return nullptr;
}

bool CConvertSivraXSDE::getTechObjInf(
    int objectRtid, int techRtid, int *objectIndex, int *techIndex, QString *equip, int *measCount)
{
    int slotIndex = -1;
    int position = -1;
    const Sivra_XSDE_techobject_struct *tech
        = findTechObject(objectRtid, techRtid, &slotIndex, &position);
    // On a miss the outputs are overwritten too, with -1, empty text and 0, so no value from an
    // earlier call survives.
    if (!tech) {
        setOut(objectIndex, -1);
        setOut(techIndex, -1);
        setOut(equip, QString());
        setOut(measCount, 0);
        return false;
    }
    setOut(objectIndex, slotIndex);
    setOut(techIndex, position);
    setOut(equip, tech->equip);
    setOut(measCount, tech->measCount);
    return true;
}

bool CConvertSivraXSDE::getMeasInf(
    int objectIndex, int techIndex, int measIndex, QString *prop, QString *id, QString *keyLink)
{
    // Each position is checked against its own list, so the -1 of a failed getTechObjInf simply
    // gives false. On failure the outputs stay untouched.
    if (objectIndex < 0 || objectIndex >= sortedObjects.size())
        return false;
    const Sivra_sdeobject_struct *slot = sortedObjects.at(objectIndex);
    if (techIndex < 0 || techIndex >= slot->techObjects.size())
        return false;
    const Sivra_XSDE_techobject_struct *tech = slot->techObjects.at(techIndex);
    if (measIndex < 0 || measIndex >= tech->meas.size())
        return false;
    const Sivra_XSDE_meas_struct *meas = tech->meas.at(measIndex);
    setOut(prop, meas->prop);
    setOut(id, meas->id);
    setOut(keyLink, meas->keyLink);
    return true;
}

bool CConvertSivraXSDE::getLinkInf(int objectRtid, QString *type, QString *resource)
{
    const int slotIndex = getSortedObjectIndex(objectRtid);
    // Only the first link is reported, even when the object has several.
    if (slotIndex >= 0 && !sortedObjects.at(slotIndex)->links.isEmpty()) {
        const Sivra_XSDE_link_struct *link = sortedObjects.at(slotIndex)->links.first();
        setOut(type, link->type);
        setOut(resource, link->resource);
        return true;
    }
    setOut(type, QString());
    setOut(resource, QString());
    return false;
}

QString CConvertSivraXSDE::getEquipment(int objectRtid, int techRtid)
{
    int slotIndex = -1;
    int position = -1;
    const Sivra_XSDE_techobject_struct *tech
        = findTechObject(objectRtid, techRtid, &slotIndex, &position);
    // An empty result means either that nothing was found or that the techobject has no equip
    // text; getTechObjInf tells the two apart.
    return tech ? tech->equip : QString();
}

// ---------------------------------------------------------------- clean-up

void CConvertSivraXSDE::clearTmp()
{
    // The records hold only handles to the elements, so deleting them leaves the document's nodes
    // in place.
    qDeleteAll(tmpObjects);
    tmpObjects.clear();
    tmpCount = 0;
}

void CConvertSivraXSDE::clearSorted()
{
    // The structs have no destructors that free their lists, so the contents go first:
    // measurements before their techobject, techobjects and links before their slot.
    for (Sivra_sdeobject_struct *slot : qAsConst(sortedObjects)) {
        for (Sivra_XSDE_techobject_struct *tech : qAsConst(slot->techObjects)) {
            qDeleteAll(tech->meas);
            delete tech;
        }
        qDeleteAll(slot->links);
        delete slot;
    }
    sortedObjects.clear();
    sortedCount = 0;
}

void CConvertSivraXSDE::clear()
{
    // The context is kept, so the object can load again. Positions handed out earlier are no
    // longer valid after this.
    clearTmp();
    clearSorted();
    substation.clear();
    document.clear();
}

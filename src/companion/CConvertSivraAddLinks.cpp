/*
 * Builds an index from equipment keys to the scheme files that refer to them, and saves it as XML.
 * readOneFile gathers the references of one file at a time, and createSortedListOfAllGuid then
 * turns all gathered files into sorted keys with one link record per key and drops the file data.
 * Lookups and saveFile work on that result, so they have to come after the indexing step. The key
 * list and the record list run in parallel: a position found in one is used directly in the other.
 */
#include "CConvertSivraAddLinks.h"

#include "CConvertSivraXSDE.h"
#include "CConvertUtils.h"
#include "CXmlWriter.h"

#include <QDomElement>
#include <QSet>

#include <algorithm>

namespace {

// Number of leading characters of an equipment identifier that form its key.
const int keyLength = 15;

// Lets callers pass null for an output they do not want.
void setOut(QString *target, const QString &value)
{
    if (target)
        *target = value;
}

// Saves what write writes; lastWriteError gets the reason of a failure and
// is cleared by a success.
bool saveWith(const QString &path, const CConvertUtils::FileWriter &write, QString *lastWriteError)
{
    QString reason;
    const bool saved = CConvertUtils::saveFileAtomically(path, write, &reason)
        == CConvertUtils::SaveResult::Saved;
    *lastWriteError = saved ? QString() : reason;
    return saved;
}

// Answers -1 for anything but an ASCII hexadecimal digit, so a caller can tell a bad character
// from the digit 0. Both cases count alike: 'b' and 'B' give 11.
int hexDigitValue(QChar c)
{
    const ushort u = c.unicode();
    if (u >= '0' && u <= '9')
        return u - '0';
    if (u >= 'a' && u <= 'f')
        return u - 'a' + 10;
    if (u >= 'A' && u <= 'F')
        return u - 'A' + 10;
    return -1;
}

} // namespace

CConvertSivraAddLinks::CConvertSivraAddLinks(CConvertContext *context) : context(context) { }

CConvertSivraAddLinks::~CConvertSivraAddLinks()
{
    clear();
}

// ---------------------------------------------------------------- reading

bool CConvertSivraAddLinks::readOneFile(const QString &path, const QString &fileName,
    QString *errorText, int *errorLine, int *errorColumn)
{
    if (!CConvertSivraXSDE::readXmlFile(path, &readDocument, errorText, errorLine, errorColumn,
            CConvertSivraXSDE::maxInputSizeOf(context)))
        return false;

    // The record is owned here until it is appended to files; from then on clearFileVector frees
    // it.
    auto *record = new Sivra_AddLinks_File_struct;
    record->fileName = fileName;
    QString fillError;
    const bool filled = fillOneFile(record, &fillError);
    if (filled) {
        files.append(record);
        fileCount = files.size();
    } else {
        // The references are held by plain pointers, so deleting the record alone would leak those
        // gathered so far.
        qDeleteAll(record->techObjects);
        delete record;
        setOut(errorText, fillError);
    }
    // The parsed tree is dropped whether or not filling worked, as the record holds its own copies
    // of what it needs.
    readDocument.clear();
    return filled;
}

bool CConvertSivraAddLinks::fillOneFile(Sivra_AddLinks_File_struct *file, QString *errorText)
{
    if (!CConvertSivraXSDE::hasSchemeElement(readDocument, errorText))
        return false;
    const QDomElement root = readDocument.documentElement();
    file->substation = root.attribute(QStringLiteral("substation"));
    // Only direct children are visited on both levels: sdeobject under the root and techobject
    // under each sdeobject. Deeper nesting adds no references.
    for (QDomElement sde = root.firstChildElement(QStringLiteral("sdeobject")); !sde.isNull();
         sde = sde.nextSiblingElement(QStringLiteral("sdeobject"))) {
        for (QDomElement tech = sde.firstChildElement(QStringLiteral("techobject")); !tech.isNull();
             tech = tech.nextSiblingElement(QStringLiteral("techobject"))) {
            const QString equip = tech.attribute(QStringLiteral("equip"));
            bool ok = false;
            const qint64 key = getInt64FromGuid(equip, &ok);
            // A block whose identifier gives no key is passed over and does not make the file
            // fail.
            if (!ok)
                continue;
            auto *reference = new Sivra_AddLinks_techobject_struct;
            reference->equip = equip;
            reference->intGuid = key;
            file->techObjects.append(reference);
        }
    }
    file->techObjectCount = file->techObjects.size();
    return true;
}

// ---------------------------------------------------------------- the key

qint64 CConvertSivraAddLinks::getInt64FromGuid(const QString &equip, bool *ok)
{
    if (ok)
        *ok = false;
    // An identifier needs at least 16 characters, one more than the key uses, so a text of exactly
    // 15 digits is refused. This also keeps at(i) below within bounds.
    if (equip.size() <= keyLength)
        return -1;
    // Exactly the first 15 characters, each a hexadecimal digit: no sign, no
    // blanks, no "0x" prefix. 15 digits fit in 60 bits.
    qint64 value = 0;
    for (int i = 0; i < keyLength; ++i) {
        const int digit = hexDigitValue(equip.at(i));
        if (digit < 0)
            return -1;
        // Each step shifts the value by one hexadecimal digit. Thirteen zeros followed by "1A"
        // give 1, then 1 * 16 + 10 = 26.
        value = value * 16 + digit;
    }
    if (ok)
        *ok = true;
    return value;
}

// ---------------------------------------------------------------- the index

void CConvertSivraAddLinks::createSortedListOfAllGuid()
{
    // The order matters: records are made from the sorted keys, references are attached by
    // searching those keys, and the files may go only after their names have been copied. A
    // further call starts again from the files read since, so it replaces the earlier index
    // instead of extending it.
    collectSortedKeys();
    createIndexRecords();
    addReferences();
    clearFileVector();
}

// Every distinct key of every reference, ascending.
void CConvertSivraAddLinks::collectSortedKeys()
{
    guidCount = 0;
    sortedGuids.clear();
    QSet<qint64> seen;
    for (const Sivra_AddLinks_File_struct *file : qAsConst(files)) {
        for (const Sivra_AddLinks_techobject_struct *reference : file->techObjects) {
            if (seen.contains(reference->intGuid))
                continue;
            seen.insert(reference->intGuid);
            sortedGuids.append(reference->intGuid);
        }
    }
    // The binary search in getSortedGuidIndex relies on this ascending order.
    std::sort(sortedGuids.begin(), sortedGuids.end());
    guidCount = sortedGuids.size();
}

// One record is made per key in the same order, so links.at(i) belongs to sortedGuids.at(i).
// Sorting or removing in one list alone would attach references to the wrong equipment.
void CConvertSivraAddLinks::createIndexRecords()
{
    clearLinks();
    links.reserve(sortedGuids.size());
    for (qint64 key : qAsConst(sortedGuids)) {
        auto *record = new Sivra_AddLinks_struct;
        record->intGuid = key;
        links.append(record);
    }
}

void CConvertSivraAddLinks::addReferences()
{
    for (const Sivra_AddLinks_File_struct *file : qAsConst(files)) {
        for (const Sivra_AddLinks_techobject_struct *reference : file->techObjects) {
            const int index = getSortedGuidIndex(static_cast<long long>(reference->intGuid));
            if (index < 0 || index >= links.size())
                continue;
            Sivra_AddLinks_struct *record = links.at(index);
            // Identifiers that agree in their first 15 digits share a record, and the last one met
            // supplies the text kept here.
            record->equip = reference->equip;
            // Names and substations are appended together, so equal positions describe the same
            // reference. A file with two references to one key is listed twice.
            record->files.append(file->fileName);
            record->substations.append(file->substation);
            ++record->linkCount;
        }
    }
}

int CConvertSivraAddLinks::getGuidIndex(long long key)
{
    // Scans from the front, so unlike the search below it does not depend on the sorting. It gives
    // -1 for an absent key.
    return sortedGuids.indexOf(key);
}

int CConvertSivraAddLinks::getSortedGuidIndex(long long key)
{
    const int count = std::min(guidCount, sortedGuids.size());
    if (count <= 0)
        return -1;
    if (count <= 2) {
        for (int i = 0; i < count; ++i) {
            if (sortedGuids.at(i) == key)
                return i;
        }
        return -1;
    }
    // With the keys 10, 20, 30, 40, 50 and a search for 40, the middle is first index 2 (30), so
    // low becomes 3. The next middle is (3 + 4) / 2 = 3, which holds 40 and is returned.
    int low = 0;
    int high = count - 1;
    while (low <= high) {
        const int middle = (low + high) / 2;
        const qint64 value = sortedGuids.at(middle);
        if (key > value)
            low = middle + 1;
        else if (key < value)
            high = middle - 1;
        else
            return middle;
    }
    return -1;
}

int CConvertSivraAddLinks::getSortedGuidIndex(const QString &equip)
{
    bool ok = false;
    const qint64 key = getInt64FromGuid(equip, &ok);
    // An identifier without a valid key gives the same -1 as a key that is not in the index.
    return ok ? getSortedGuidIndex(static_cast<long long>(key)) : -1;
}

QList<QString> CConvertSivraAddLinks::getListOfFiles(
    const QString &equip, const QString &excludeFileName)
{
    QList<QString> result;
    const int index = getSortedGuidIndex(equip);
    if (index < 0 || index >= links.size())
        return result;
    for (const QString &name : qAsConst(links.at(index)->files)) {
        // An empty excludeFileName excludes nothing. Otherwise the comparison is exact, including
        // case, and drops every occurrence of the name.
        if (!excludeFileName.isEmpty() && name == excludeFileName)
            continue;
        result.append(name);
    }
    return result;
}

// ---------------------------------------------------------------- writing

bool CConvertSivraAddLinks::saveFile(const QString &path)
{
    writeDocument.clear();
    CXmlElement root = writeDocument.createElement(QStringLiteral("Sivra_EquipLinks"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("0.1"));
    for (const Sivra_AddLinks_struct *record : qAsConst(links)) {
        CXmlElement equip = writeDocument.createElement(QStringLiteral("Equip"));
        // The key is written in decimal, although it was read from hexadecimal digits.
        equip.setAttribute(QStringLiteral("intGuid"), QString::number(record->intGuid));
        equip.setAttribute(QStringLiteral("equip"), record->equip);
        // The smallest of the three counts bounds the loop, so neither list can be read past its
        // end should they ever differ in length.
        const int count = std::min(
            {record->linkCount, int(record->files.size()), int(record->substations.size())});
        for (int i = 0; i < count; ++i) {
            CXmlElement link = writeDocument.createElement(QStringLiteral("Link"));
            link.setAttribute(QStringLiteral("file"), record->files.at(i));
            link.setAttribute(QStringLiteral("guid"), record->substations.at(i));
            equip.appendChild(link);
        }
        root.appendChild(equip);
    }
    writeDocument.appendChild(root);

    // The root element itself is saved, as one node at the first level, its
    // attributes in the order they were set, straight to the file.
    return saveWith(
        path, [&root](QIODevice *file) { return CXmlWriter().write(root, "UTF-8", file); },
        &lastWriteError);
}

bool CConvertSivraAddLinks::saveDomDocument(const QString &text, const QString &path)
{
    // The text is stored as UTF-8 whatever encoding an XML declaration inside it may name.
    return saveBytes(text.toUtf8(), path);
}

bool CConvertSivraAddLinks::saveBytes(const QByteArray &bytes, const QString &path)
{
    return saveWith(path, CConvertUtils::writerOf(bytes), &lastWriteError);
}

// ---------------------------------------------------------------- clean-up

void CConvertSivraAddLinks::clearFileVector()
{
    // The references go before the file record that lists them, as the record holds the only
    // pointers to them.
    for (Sivra_AddLinks_File_struct *file : qAsConst(files)) {
        qDeleteAll(file->techObjects);
        delete file;
    }
    files.clear();
    fileCount = 0;
}

void CConvertSivraAddLinks::clearLinks()
{
    qDeleteAll(links);
    links.clear();
}

// Files read but not yet indexed belong to the batch being cleared too.
void CConvertSivraAddLinks::clear()
{
    // Keys and records are dropped together to stay in step, so lookups afterwards find nothing.
    // The text in lastWriteError is kept.
    clearFileVector();
    clearLinks();
    sortedGuids.clear();
    guidCount = 0;
    readDocument.clear();
    writeDocument.clear();
}

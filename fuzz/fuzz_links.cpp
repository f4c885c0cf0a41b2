// Reads fuzzed bytes as an XSDE file into the equipment-link index, together
// with a fixed file that shares some identifiers, then queries and saves it.

#include "FuzzSupport.h"

#include "CConvertSivraAddLinks.h"
#include "CSchModusConverter.h"

namespace {

// Two objects with four equipment keys of differing lengths. The first two keys share their first
// 15 digits and part at the 16th (E against F), so a look-up that compares too few digits would
// mix them up.
const char fixedLinks[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<scheme substation="{6A1F0C2E-1B4D-4C8E-9F10-0000000000A0}">
  <sdeobject rtid="1">
    <techobject rtid="1001" equip="C0E003E91B4D4C8E9F10A00000000001"/>
    <techobject rtid="1002" equip="C0E003E91B4D4C8F"/>
  </sdeobject>
  <sdeobject rtid="12">
    <techobject rtid="1201" equip="D1E00001000000000000000000001201"/>
    <techobject rtid="1202" equip="00000000000001000"/>
  </sdeobject>
</scheme>
)";

// One converter serves every input and is never deleted, so its link index carries over from run
// to run unless the harness clears it.
CSchModusConverter &converter()
{
    static CSchModusConverter *instance = new CSchModusConverter();
    return *instance;
}

QString fixedPath()
{
    // The initialiser runs on the first call only: it writes the file once, and later calls just
    // return the path.
    static const QString path = [] {
        const QString file = fuzz::scratchPath(QStringLiteral("fixed.xsde"));
        const QByteArray bytes(fixedLinks);
        fuzz::writeBytes(
            file, reinterpret_cast<const uint8_t *>(bytes.constData()), size_t(bytes.size()));
        return file;
    }();
    return path;
}

// Accepts both outcomes of a read but ties each to the record count. With one file already kept,
// success must leave 2, and a refusal must not. A refusal must also explain itself.
void readFile(CConvertSivraAddLinks *links, const QString &path, const QString &name)
{
    QString errorText;
    int errorLine = 0;
    int errorColumn = 0;
    const int before = links->fileCount;
    const bool read = links->readOneFile(path, name, &errorText, &errorLine, &errorColumn);
    if (read != (links->fileCount == before + 1))
        fuzz::fail("readOneFile's result does not match the files kept");
    if (!read && errorText.isEmpty())
        fuzz::fail("a failed read gave no reason");
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Comes before the converter is built, so that the application object exists and the element
    // library variable is already unset by then.
    fuzz::initialise();
    converter();
    fixedPath();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    CConvertSivraAddLinks *links = converter().sivraAddLinks;
    const QString input = fuzz::scratchPath(QStringLiteral("input.xsde"));
    const QString output = fuzz::scratchPath(QStringLiteral("links.xml"));
    fuzz::writeBytes(input, data, size);

    // The fuzzed file twice, so that every identifier it holds is shared.
    readFile(links, input, QStringLiteral("first.xsde"));
    // Read between the two copies, so its keys meet index data from other files on both sides.
    readFile(links, fixedPath(), QStringLiteral("fixed.xsde"));
    readFile(links, input, QStringLiteral("second.xsde"));
    // Turns the per-file records into the sorted index. From here on the file records must be
    // gone, and links, sortedGuids and guidCount must agree in length.
    links->createSortedListOfAllGuid();
    if (links->fileCount != 0 || !links->files.isEmpty())
        fuzz::fail("the file records outlived the index");
    if (links->links.size() != links->sortedGuids.size() || links->guidCount != links->links.size())
        fuzz::fail("the index and its keys differ in length");

    // The files and substations of a record are parallel lists, hence the equal length. Searching
    // for each record's own key also shows whether the sorted order fits the search.
    for (int i = 0; i < links->links.size(); ++i) {
        const Sivra_AddLinks_struct *record = links->links.at(i);
        if (record->files.size() != record->substations.size())
            fuzz::fail("files and substations of an index record differ in length");
        if (links->getSortedGuidIndex(record->intGuid) < 0)
            fuzz::fail("an indexed key is not found by the binary search");
        // The second argument names the file to leave out; second.xsde holds the same bytes and
        // may still be listed.
        const QList<QString> files
            = links->getListOfFiles(record->equip, QStringLiteral("first.xsde"));
        if (files.contains(QStringLiteral("first.xsde")))
            fuzz::fail("getListOfFiles returned the excluded file");
    }
    // Queries with raw input as the key, at most 64 bytes. Latin-1 maps each byte to one
    // character, so any input makes a valid string, and the explicit length means no terminator is
    // needed.
    Q_UNUSED(links->getListOfFiles(
        QString::fromLatin1(reinterpret_cast<const char *>(data), int(qMin<size_t>(size, 64))),
        QString()));

    // Removes the output of the previous input; otherwise checkOutput could take a stale file for
    // the result of this save.
    fuzz::removeFile(output);
    const bool saved = links->saveFile(output);
    fuzz::checkOutput(saved, output, "Sivra_EquipLinks");
    // Empties the index of the shared converter, so that the next input starts without the keys of
    // this one.
    links->clear();
    return 0;
}

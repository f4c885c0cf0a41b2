// Reads fuzzed bytes into a lean tree with CXmlReader and checks what the
// reader promises: a refusal gives a reason and leaves the document empty,
// an accepted document has an element and none of the canary's text, and
// every document CModusDomReader refuses for one of its own limits or
// checks is refused too (the new reader is at least as strict).

#include "FuzzSupport.h"

#include "CModusDomReader.h"
#include "CXmlDocument.h"
#include "CXmlReader.h"

#include <QDomDocument>
#include <QVector>

namespace {

// The refusals that are the readers' own: limits and invalid text.
bool isOwnRefusal(const QString &error)
{
    static const char *const parts[] = {"nested deeper", "expand to more", "Parameter entities",
        "is not valid in the encoding", "attributes", "longer than", "NUL", "not supported",
        "byte order mark", "declared encoding"};
    for (const char *part : parts) {
        if (error.contains(QLatin1String(part)))
            return true;
    }
    return false;
}

// Every text and attribute value of the tree: none may hold the canary.
void checkTree(CXmlDocument *document)
{
    if (document->documentElement().isNull())
        fuzz::fail("an accepted document has no element");
    QVector<CXmlNode> pending {document->documentElement()};
    while (!pending.isEmpty()) {
        const CXmlNode node = pending.takeLast();
        if (node.isText() && node.nodeValue().contains(QLatin1String(fuzz::canaryText())))
            fuzz::fail("the canary reached a text");
        const CXmlElement element = node.toElement();
        for (int i = 0; i < element.attributeCount(); ++i) {
            if (element.attributeValue(i).contains(QLatin1String(fuzz::canaryText())))
                fuzz::fail("the canary reached an attribute");
        }
        for (CXmlNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
            pending.append(child);
    }
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialise();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes
        = QByteArray::fromRawData(reinterpret_cast<const char *>(data), int(size));
    CXmlReader reader;
    CXmlDocument document;
    QString error;
    int line = 0;
    int column = 0;
    const bool ok = reader.read(bytes, &document, &error, &line, &column);
    if (!ok) {
        if (error.isEmpty())
            fuzz::fail("a refusal gave no reason");
        if (!document.isNull())
            fuzz::fail("a refusal left a document", error);
        if (line < 1 || column < 0)
            fuzz::fail("a refusal gave no place", error);
        return 0;
    }
    checkTree(&document);

    CModusDomReader today;
    QDomDocument dom;
    QString todaysError;
    if (!today.read(bytes, &dom, &todaysError) && isOwnRefusal(todaysError))
        fuzz::fail("accepted what CModusDomReader refuses:", todaysError);
    return 0;
}

// Helpers the tests share: inline XML parsed into documents and elements,
// files written into and read from temporary folders, element catalogues
// loaded into a converter, written attributes in a comparable form, the
// recorded diagnostics, and a converter with one object of one type.
#ifndef MODUSTESTSUPPORT_H
#define MODUSTESTSUPPORT_H

#include "CConvertDiagnostika.h"
#include "CConvertSDE.h"
#include "CConvertType.h"
#include "CSchLibrary.h"
#include "CSchModusConverter.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVector>

#include <memory>

namespace ModusTest {

// ------------------------------------------------------------ inline XML

// A document parsed from inline XML; empty when the text is not well-formed.
inline QDomDocument parsed(const QString &xml)
{
    QDomDocument document;
    document.setContent(xml);
    return document;
}

// The document element of inline XML, null when the text is not
// well-formed; the element keeps its document alive.
inline QDomElement parseElement(const QString &xml)
{
    return parsed(xml).documentElement();
}

// Parses the test's own XML into `document` and returns its document
// element. XML that does not parse is a fault of the test: the run stops.
inline QDomElement parseInto(QDomDocument &document, const QString &xml)
{
    QString error;
    int line = 0;
    int column = 0;
    if (!document.setContent(xml, &error, &line, &column))
        qFatal("test XML does not parse (%d:%d: %s): %s", line, column, qPrintable(error),
            qPrintable(xml));
    return document.documentElement();
}

// The same for XML held as bytes, whose encoding the XML declaration gives.
inline QDomElement parseInto(QDomDocument &document, const QByteArray &xml)
{
    QString error;
    int line = 0;
    int column = 0;
    if (!document.setContent(xml, &error, &line, &column))
        qFatal("test XML does not parse (%d:%d: %s): %s", line, column, qPrintable(error),
            xml.constData());
    return document.documentElement();
}

// Inline XML written as a literal is read as text.
inline QDomElement parseInto(QDomDocument &document, const char *xml)
{
    return parseInto(document, QString::fromUtf8(xml));
}

// A "Type" element of the given index; `attributes` is inserted as written,
// with its leading blank.
inline QDomElement typeElement(int typeIndex, const QByteArray &attributes = QByteArray())
{
    QDomDocument document;
    return parseInto(
        document, "<Type typ=\"" + QByteArray::number(typeIndex) + "\"" + attributes + "/>");
}

// ------------------------------------------------------------ attributes

// Every attribute of the element as "name=value", sorted, so that sets of
// attributes compare equal whatever order the document keeps them in.
inline QStringList attributePairs(const QDomElement &element)
{
    QStringList pairs;
    const QDomNamedNodeMap attributes = element.attributes();
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        pairs << attribute.name() + QLatin1Char('=') + attribute.value();
    }
    pairs.sort();
    return pairs;
}

// The same pairs as one text, separated by ";".
inline QString attributesOf(const QDomElement &element)
{
    return attributePairs(element).join(QLatin1Char(';'));
}

// An expectation in the notation of attributesOf(), written in any order.
inline QString sortedPairs(const QString &pairs)
{
    QStringList parts = pairs.split(QLatin1Char(';'));
    parts.removeAll(QString());
    parts.sort();
    return parts.join(QLatin1Char(';'));
}

// ----------------------------------------------------------------- files

// Writes `content` into the file at `path`, replacing what it held.
inline bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

// Writes a file the test needs into `dir` and returns its path; a test that
// cannot write its own input stops the run.
inline QString writeFixture(
    const QTemporaryDir &dir, const QString &name, const QByteArray &content)
{
    const QString path = dir.filePath(name);
    if (!writeFile(path, content))
        qFatal("cannot write fixture %s", qPrintable(path));
    return path;
}

// The whole content of a file; empty when it cannot be read.
inline QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reads and parses an XML file, such as a converter's output.
inline bool readDocument(const QString &path, QDomDocument *document)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) && document->setContent(&file);
}

// The elements of one tag name anywhere in the document, by their "id"; of
// two with the same id the later one is kept.
inline QHash<QString, QDomElement> elementsById(const QDomDocument &document, const QString &tag)
{
    QHash<QString, QDomElement> byId;
    const QDomNodeList elements = document.elementsByTagName(tag);
    for (int i = 0; i < elements.size(); ++i) {
        const QDomElement element = elements.at(i).toElement();
        byId.insert(element.attribute(QStringLiteral("id")), element);
    }
    return byId;
}

// ------------------------------------------------------------ catalogues

// Writes `catalogue` into `dir` and loads it into the converter's library.
inline bool loadCatalogue(
    CSchModusConverter &converter, const QTemporaryDir &dir, const QByteArray &catalogue)
{
    const QString path = dir.filePath(QStringLiteral("catalogue.xml"));
    return writeFile(path, catalogue) && converter.library->load(path);
}

// The default element catalogue with `entries` (such as "Translate"
// elements) added at its end; empty when the catalogue cannot be read.
inline QByteArray defaultCatalogueWith(const QByteArray &entries)
{
    QByteArray text = readFile(QStringLiteral(CATALOGUE_FILE));
    if (text.isEmpty())
        return text;
    return text.replace("</SchemeElementLibrary>", entries + "</SchemeElementLibrary>");
}

// ----------------------------------------------------------- diagnostics

// The messages of every recorded error in order, and their levels and keys
// when asked for.
inline QStringList errorMessages(
    CConvertDiagnostika &diagnostika, QVector<int> *levels = nullptr, QVector<int> *keys = nullptr)
{
    QStringList messages;
    for (int i = 0; i < diagnostika.getNumberOfErrors(); ++i) {
        const Diagnostika_Errors_struct *error = diagnostika.getErrorByIndex(i);
        messages << error->message;
        if (levels)
            levels->append(error->level);
        if (keys)
            keys->append(error->key);
    }
    return messages;
}

// -------------------------------------------------------------- fixtures

// A converter that knows the default element catalogue, an object type of
// the given index read from it, and one object of that type, which the
// fixture owns; tests add the parts they exercise to the object.
struct ObjectFixture
{
    explicit ObjectFixture(int typeIndex) : type(&converter)
    {
        type.fill(typeElement(typeIndex));
        sde.reset(new CConvertSDE(&converter, &type));
    }

    ObjectFixture(const ObjectFixture &) = delete;
    ObjectFixture &operator=(const ObjectFixture &) = delete;

    CSchModusConverter converter;
    CConvertType type;
    std::unique_ptr<CConvertSDE> sde;
};

} // namespace ModusTest

#endif // MODUSTESTSUPPORT_H

// Helpers the tests share: inline XML parsed into documents and elements,
// files written into and read from temporary folders, element catalogues
// loaded into a converter, written attributes in a comparable form, the
// recorded diagnostics, a converter with one object of one type, schemes
// built in memory, whole conversions, byte texts compared, and runs of the
// command-line tool.
#ifndef MODUSTESTSUPPORT_H
#define MODUSTESTSUPPORT_H

#include "CConversionRun.h"
#include "CConvertComposite.h"
#include "CConvertContainer.h"
#include "CConvertDiagnostika.h"
#include "CConvertSDE.h"
#include "CConvertType.h"
#include "CSchLibrary.h"
#include "CSchLibraryElement.h"
#include "CSchModusConverter.h"
#include "CXmlDocument.h"
#include "CXmlStreamTokenizer.h"
#include "CXmlTreeBuilder.h"
#include "CXmlWriter.h"

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QDirIterator>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QHash>
#include <QPoint>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTextStream>
#include <QVector>
#include <QtTest>

#include <algorithm>
#include <memory>
#include <vector>

namespace ModusTest {

// ------------------------------------------------------------ inline XML

// Parses xml (text, or bytes whose declaration gives the encoding) into
// the lean document, cleared first; false with the reason and position when
// it is not well-formed.
template<typename Xml>
bool parseLean(CXmlDocument &document, const Xml &xml, QString *error = nullptr,
    int *line = nullptr, int *column = nullptr)
{
    CXmlTreeBuilder builder(&document);
    CXmlStreamTokenizer tokenizer;
    if (tokenizer.read(xml, &builder))
        return true;
    document.clear();
    if (error)
        *error = tokenizer.errorString();
    if (line)
        *line = tokenizer.errorLine();
    if (column)
        *column = tokenizer.errorColumn();
    return false;
}

// A CXmlElement does not keep its document alive: the documents the helpers
// below parse live in this pool until the test program ends.
inline CXmlDocument &pooledDocument()
{
    static std::vector<std::unique_ptr<CXmlDocument>> pool;
    pool.push_back(std::make_unique<CXmlDocument>());
    return *pool.back();
}

// A document parsed from inline XML; empty when the text is not well-formed.
// It lives until the test program ends.
inline CXmlDocument &parsed(const QString &xml)
{
    CXmlDocument &document = pooledDocument();
    parseLean(document, xml);
    return document;
}

// The same as a QDom document, for tests that look at written text with QDom.
inline QDomDocument parsedDom(const QString &xml)
{
    QDomDocument document;
    document.setContent(xml);
    return document;
}

// The document element of inline XML, null when the text is not
// well-formed; its document lives until the test program ends.
inline CXmlElement parseElement(const QString &xml)
{
    return parsed(xml).documentElement();
}

// Parses the test's own XML into `document` and returns its document
// element. XML that does not parse is a fault of the test: the run stops.
template<typename Xml> CXmlElement parseInto(CXmlDocument &document, const Xml &xml)
{
    QString error;
    int line = 0;
    int column = 0;
    if (!parseLean(document, xml, &error, &line, &column))
        qFatal("test XML does not parse (%d:%d: %s): %s", line, column, qPrintable(error),
            qPrintable(QString(xml)));
    return document.documentElement();
}

// Inline XML written as a literal is read as text.
inline CXmlElement parseInto(CXmlDocument &document, const char *xml)
{
    return parseInto(document, QString::fromUtf8(xml));
}

// The same into a QDom document.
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

// A "Type" element of the given index; `attributes` is inserted as written,
// with its leading blank. Its document lives until the test program ends.
inline CXmlElement typeElement(int typeIndex, const QByteArray &attributes = QByteArray())
{
    return parseInto(pooledDocument(),
        "<Type typ=\"" + QByteArray::number(typeIndex) + "\"" + attributes + "/>");
}

// An "SDE" element with `attributes` written as given and `children` inside.
inline CXmlElement sdeElement(const QString &attributes, const QString &children = QString())
{
    return parseElement(QStringLiteral("<SDE %1>%2</SDE>").arg(attributes, children));
}

// A "Techs" element with one "TechData" per index of the list, in its order.
inline QString techsWithIndexes(const QStringList &indexes)
{
    QString techs;
    for (const QString &index : indexes)
        techs += QStringLiteral("<TechData index=\"%1\"/>").arg(index);
    return QStringLiteral("<Techs>%1</Techs>").arg(techs);
}

// The indexes 0 to count - 1 as texts.
inline QStringList indexRange(int count)
{
    QStringList result;
    for (int i = 0; i < count; ++i)
        result << QString::number(i);
    return result;
}

// ------------------------------------------------------------- children

// The tag names of the element's child elements, in order; for a QDom
// element and one of the output tree.
template<typename Element> QStringList childTags(const Element &element)
{
    QStringList tags;
    for (Element child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        tags << child.tagName();
    return tags;
}

// The child nodes of a node of the output tree, in order.
inline QVector<CXmlNode> childNodes(const CXmlNode &node)
{
    QVector<CXmlNode> children;
    for (CXmlNode child = node.firstChild(); !child.isNull(); child = child.nextSibling())
        children.append(child);
    return children;
}

// Every element below top with that tag, in document order, as
// QDomElement::elementsByTagName gives them.
inline QVector<CXmlElement> elementsByTagName(const CXmlNode &top, const QString &tag)
{
    QVector<CXmlElement> found;
    QVector<CXmlNode> pending = childNodes(top);
    std::reverse(pending.begin(), pending.end());
    while (!pending.isEmpty()) {
        const CXmlNode node = pending.takeLast();
        const CXmlElement element = node.toElement();
        if (element.isNull())
            continue;
        if (element.tagName() == tag)
            found.append(element);
        QVector<CXmlNode> children = childNodes(node);
        std::reverse(children.begin(), children.end());
        pending += children;
    }
    return found;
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

inline QStringList attributePairs(const CXmlElement &element)
{
    QStringList pairs;
    for (int i = 0; i < element.attributeCount(); ++i)
        pairs << element.attributeName(i) + QLatin1Char('=') + element.attributeValue(i);
    pairs.sort();
    return pairs;
}

// The same pairs as one text, separated by ";".
template<typename Element> QString attributesOf(const Element &element)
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

// Every "*.xml" file below the folders, sorted by path.
inline QStringList xmlFilesUnder(const QStringList &folders)
{
    QStringList files;
    for (const QString &folder : folders) {
        QDirIterator it(
            folder, {QStringLiteral("*.xml")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            files << it.next();
    }
    files.sort();
    return files;
}

// One row per file into a "path" column, named by the file's place in the
// repository.
inline void addPathRows(const QStringList &paths)
{
    const QDir repository(QStringLiteral(TESTS_DIR "/.."));
    for (const QString &path : paths)
        QTest::newRow(qPrintable(repository.relativeFilePath(path))) << path;
}

// A "path" column with one row per .xml file of the examples and the tests:
// the corpus that readers and writers are checked on. Returns the rows added.
inline int addCorpusRows()
{
    QTest::addColumn<QString>("path");
    const QStringList files
        = xmlFilesUnder({QStringLiteral(EXAMPLES_DIR), QStringLiteral(TESTS_DIR)});
    addPathRows(files);
    return files.size();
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

// Writes `catalogue` into `dir` and loads it into the converter's library;
// `error`, when given, receives why that failed.
inline bool loadCatalogue(CSchModusConverter &converter, const QTemporaryDir &dir,
    const QByteArray &catalogue, QString *error = nullptr)
{
    const QString path = dir.filePath(QStringLiteral("catalogue.xml"));
    if (!writeFile(path, catalogue)) {
        if (error)
            *error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return converter.library->load(path, error);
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

// -------------------------------------------------------- style sections

// A scheme file holding `section` under "Styles", where a scheme file
// (mode 1) looks for it.
inline QString schemeWithStyles(const QString &section)
{
    return QStringLiteral("<SDEDocument><Styles>%1</Styles></SDEDocument>").arg(section);
}

// A style file holding `section` directly under its root, where a style
// file (mode 2) looks for it.
inline QString styleFileWith(const QString &section)
{
    return QStringLiteral("<SDEDocument>%1</SDEDocument>").arg(section);
}

// Columns "xml", "mode" and `expectedColumn`, and rows for the places a
// style section can stand: `found` where the kind of file looks for it,
// `missing` where not.
template<typename Expected>
void addStyleSectionRows(const char *expectedColumn, const QString &section, const Expected &found,
    const Expected &missing)
{
    QTest::addColumn<QString>("xml");
    QTest::addColumn<int>("mode");
    QTest::addColumn<Expected>(expectedColumn);
    const QString styles = schemeWithStyles(section);
    const QString direct = styleFileWith(section);
    QTest::newRow("scheme file, Styles") << styles << 1 << found;
    QTest::newRow("style file, direct") << direct << 2 << found;
    QTest::newRow("scheme file without Styles") << direct << 1 << missing;
    QTest::newRow("style file ignores Styles") << styles << 2 << missing;
}

// ------------------------------------------------------------ components

// The "nodes" text every component would be written with.
inline QStringList componentNodes(const QVector<Modus_Composite_struct *> &components)
{
    QStringList result;
    for (const Modus_Composite_struct *component : components) {
        if (component->nodeCount == 1)
            result << QString::number(component->node1);
        else if (component->nodeCount == 2)
            result << QStringLiteral("%1 %2").arg(component->node1).arg(component->node2);
        else
            result << QString();
    }
    return result;
}

// ------------------------------------------------------ schemes in memory

// Library elements made by a test; the converter's types only point to them.
class LibraryElements
{
public:
    LibraryElements() = default;
    LibraryElements(const LibraryElements &) = delete;
    LibraryElements &operator=(const LibraryElements &) = delete;
    ~LibraryElements() { qDeleteAll(owned); }

    // Size and terminal positions in library units (8 per scheme unit); the
    // terminals are numbered from 1 and named "t1", "t2" and so on.
    CSchLibraryElement *make(const QString &name, const QString &objectClass, int width = 8,
        int height = 8, const QVector<QPoint> &terminals = {})
    {
        auto *element = new CSchLibraryElement;
        element->name = name;
        element->objectClass = objectClass;
        element->width = width;
        element->height = height;
        for (int i = 0; i < terminals.size(); ++i) {
            auto *terminal = new Terminal_struct;
            terminal->number = i + 1;
            terminal->name = QStringLiteral("t%1").arg(i + 1);
            terminal->x = terminals.at(i).x();
            terminal->y = terminals.at(i).y();
            element->terminals.append(terminal);
        }
        element->terminalCount = element->terminals.size();
        owned.append(element);
        return element;
    }

private:
    QVector<CSchLibraryElement *> owned;
};

// Hands `type` to the list that owns it, the container's or else the
// converter's, as the page reader does.
inline CConvertType *adoptType(
    CConvertContext &converter, CConvertType *type, CConvertContainer *container = nullptr)
{
    if (container) {
        container->types.append(type);
        container->typeCount = container->types.size();
    } else {
        converter.run()->types.append(type);
        converter.run()->typeCount = converter.run()->types.size();
    }
    return type;
}

// A type of the index bound to `element` (none when null), not yet owned.
inline CConvertType *typeOfElement(
    CConvertContext &converter, int typeIndex, CSchLibraryElement *element)
{
    auto *type = new CConvertType(&converter);
    type->typeIndex = typeIndex;
    type->libraryElement = element;
    type->known = element != nullptr;
    type->elementName = element ? element->name : QString();
    type->objectClass = element ? element->objectClass : QString();
    return type;
}

// The same type, added to the converter's types.
inline CConvertType *addType(
    CSchModusConverter &converter, int typeIndex, CSchLibraryElement *element)
{
    return adoptType(converter, typeOfElement(converter, typeIndex, element));
}

// Gives the object its nodes and their text, as read from "nodes".
inline void setNodes(CConvertSDE *sde, const QVector<int> &nodes)
{
    if (nodes.size() > CConvertSDE::maxNodes)
        qFatal("a test object can have at most %d nodes", CConvertSDE::maxNodes);
    sde->nodeCount = nodes.size();
    QStringList texts;
    for (int i = 0; i < nodes.size(); ++i) {
        sde->nodes[i] = nodes.at(i);
        texts.append(QString::number(nodes.at(i)));
    }
    sde->nodesText = texts.join(QLatin1Char(' '));
}

// Builds schemes in memory the way the page reader leaves them: types read
// from "Type" elements in the converter's list (or a container's), objects
// owned by their types.
class SchemeBuilder
{
public:
    explicit SchemeBuilder(CSchModusConverter *converter) : converter(converter) { }

    // A type of the index with the extra "Type" attributes given as name
    // and value, empty values left out.
    CConvertType *type(int index, CConvertContainer *container = nullptr,
        const QVector<QPair<QString, QString>> &attributes = {})
    {
        CXmlDocument &document = pooledDocument();
        CXmlElement element = document.createElement(QStringLiteral("Type"));
        element.setAttribute(QStringLiteral("typ"), index);
        for (const auto &attribute : attributes) {
            if (!attribute.second.isEmpty())
                element.setAttribute(attribute.first, attribute.second);
        }
        auto *result = new CConvertType(converter);
        result->fill(element);
        return adoptType(*converter, result, container);
    }

    // An object of the type with its id, the same number as its tag, and
    // its nodes.
    CConvertSDE *object(CConvertType *type, const QString &id, const QVector<int> &nodes)
    {
        auto *result = new CConvertSDE(converter, type);
        result->id = id;
        result->tagNumber = id.toInt();
        setNodes(result, nodes);
        type->objects.append(result);
        type->objectCount = type->objects.size();
        return result;
    }

    CConvertContainer *container(CConvertSDE *object)
    {
        object->container = new CConvertContainer(converter, object->type, object);
        return object->container;
    }

    CSchModusConverter *converter;
};

// ----------------------------------------------------------- conversions

// A scheme converted in a temporary folder of its own, and the document
// the conversion wrote.
struct Conversion
{
    // Converts the scheme file at `input` into `outputName` in the folder and
    // reads what was written. Returns what went wrong, empty when the
    // conversion succeeded and wrote a well-formed document.
    QString convert(const QString &input, const QString &outputName)
    {
        if (!dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString output = dir.filePath(outputName);
        if (!converter.convertFile(input, output))
            return QStringLiteral("converting %1 failed: %2").arg(input, converter.lastErrorText);
        const QByteArray content = readFile(output);
        if (content.isEmpty())
            return QStringLiteral("nothing was written to %1").arg(output);
        QString error;
        int line = 0;
        int column = 0;
        if (!document.setContent(content, &error, &line, &column))
            return QStringLiteral("%1 does not parse (%2:%3: %4)")
                .arg(output)
                .arg(line)
                .arg(column)
                .arg(error);
        return QString();
    }

    // Writes `scheme` into the folder as "<name>.xml" and converts it into
    // "<name>.out.xml".
    QString convertText(const QString &name, const QByteArray &scheme)
    {
        if (!dir.isValid())
            return QStringLiteral("no temporary folder");
        const QString input = dir.filePath(name + QStringLiteral(".xml"));
        if (!writeFile(input, scheme))
            return QStringLiteral("cannot write %1").arg(input);
        return convert(input, name + QStringLiteral(".out.xml"));
    }

    QTemporaryDir dir;
    CSchModusConverter converter;
    QDomDocument document;
};

// ------------------------------------------------------------ byte texts

// What QDomNode::save writes through a text stream with the codec, as the
// converter wrote its documents before it had a writer of its own.
inline QByteArray savedByQt(const QDomNode &node, const char *codec, int indent = 4)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QTextStream stream(&buffer);
    stream.setCodec(codec);
    node.save(stream, indent, QDomNode::EncodingFromDocument);
    stream.flush();
    return bytes;
}

// What the converter's writer writes for a node of the output tree.
inline QByteArray writtenText(const CXmlNode &node, const char *codec = "UTF-8", int indent = 4)
{
    QByteArray bytes;
    if (!CXmlWriter().write(node, codec, &bytes, indent))
        return QByteArray("(write failed)");
    return bytes;
}

// The first place two texts differ, with some bytes around it from each
// side under its name, for a readable failure.
inline QByteArray firstDifference(const QByteArray &expected, const QByteArray &actual,
    const char *expectedName, const char *actualName)
{
    int i = 0;
    while (i < expected.size() && i < actual.size() && expected.at(i) == actual.at(i))
        ++i;
    return "at byte " + QByteArray::number(i) + ": " + expectedName + " ["
        + expected.mid(qMax(0, i - 40), 80) + "] " + actualName + " ["
        + actual.mid(qMax(0, i - 40), 80) + "]";
}

// Fails the test where two byte texts differ, naming the first difference.
#define MODUS_COMPARE_BYTES(actual, expected, actualName, expectedName)                            \
    do {                                                                                           \
        const QByteArray a_ = (actual);                                                            \
        const QByteArray e_ = (expected);                                                          \
        if (a_ != e_)                                                                              \
            QFAIL(ModusTest::firstDifference(e_, a_, expectedName, actualName).constData());       \
    } while (false)

// ---------------------------------------------------------- command line

// How a run of a program ended: its exit code (-1 when it did not finish in
// time, -2 when it crashed) and what it wrote.
struct ProgramResult
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Sets the variable naming the element catalogue for the program; empty
// means none, so that the caller's environment does not leak in.
inline void setCatalogueVariable(QProcess &process, const QByteArray &libraryVariable)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(
        QStringLiteral("MODUS2SIVRA_ELEMENT_LIBRARY"), QString::fromLocal8Bit(libraryVariable));
    process.setProcessEnvironment(environment);
}

// Runs the program with the arguments and waits at most `timeoutMs`.
inline ProgramResult runProgram(const QString &program, const QStringList &arguments,
    const QByteArray &libraryVariable, int timeoutMs)
{
    QProcess process;
    setCatalogueVariable(process, libraryVariable);
    process.start(program, arguments);
    ProgramResult result;
    if (!process.waitForFinished(timeoutMs))
        return result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    return result;
}

} // namespace ModusTest

#endif // MODUSTESTSUPPORT_H

/*
 * Loads the catalogue of scheme elements from XML and answers lookups by type index, name or
 * position. A load empties the library, checks the file size, parses the text and builds the
 * elements together with two indexes that point into the owning list. Further catalogues can then
 * be laid over the first, their entries taking precedence. A failure at any stage leaves the
 * library empty with the reason kept in the error text, so it is never half loaded.
 */
#include "CSchLibrary.h"

#include "CModusDomReader.h"
#include "CSchLibraryElement.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QDomElement>
#include <QFile>
#include <QSet>

namespace {

const char libraryEnvironmentVariable[] = "MODUS2SIVRA_ELEMENT_LIBRARY";

// Reads a whole-number attribute. The first failure of an element is kept in
// *problem: the attribute's name and whether it is missing or malformed.
int intAttribute(const QDomElement &element, const QString &name, QString *problem)
{
    // A missing attribute reads as an empty string, which fails the conversion just as malformed
    // text does; hasAttribute() below tells the two apart for the message. The value returned
    // after a failure is 0.
    const QString text = element.attribute(name);
    bool converted = false;
    const int value = text.toInt(&converted, 10);
    if (!converted && problem->isEmpty()) {
        const QString where = element.tagName() == QLatin1String("Terminal")
            ? QCoreApplication::translate("CSchLibrary", "of the terminal at line %1 ")
                  .arg(element.lineNumber())
            : QString();
        *problem = element.hasAttribute(name)
            ? QCoreApplication::translate(
                "CSchLibrary", "attribute \"%1\" %2is \"%3\", not a whole number")
                  .arg(name, where, text)
            : QCoreApplication::translate("CSchLibrary", "attribute \"%1\" %2is missing")
                  .arg(name, where);
    }
    return value;
}

} // namespace

CSchLibrary::CSchLibrary()
{
    // An unset variable and an empty one both select the built-in catalogue. A constructor cannot
    // return the outcome of the load, so a failure shows only in the error text.
    const QByteArray fromEnvironment = qgetenv(libraryEnvironmentVariable);
    if (!fromEnvironment.isEmpty())
        load(QString::fromLocal8Bit(fromEnvironment));
    else
        loadDefault();
}

CSchLibrary::~CSchLibrary()
{
    clear();
}

QString CSchLibrary::defaultCataloguePath()
{
    // The ":/" prefix makes this a Qt resource compiled into the program, not a file on disk.
    return QStringLiteral(":/schmodusconverter/SchemeElementLibrary.xml");
}

bool CSchLibrary::loadDefault(QString *errorOut)
{
    return load(defaultCataloguePath(), errorOut);
}

void CSchLibrary::clear()
{
    // The list is the sole owner; both indexes hold the same pointers and must be emptied with it.
    // The error text, source and layers stay as they are, which lets setFailure() clear first and
    // record the reason afterwards.
    for (CSchLibraryElement *element : qAsConst(elements)) {
        element->clear();
        delete element;
    }
    elements.clear();
    byIndex.clear();
    byName.clear();
    translations.clear();
}

CSchLibraryElement *CSchLibrary::elementAt(int index) const
{
    return index >= 0 && index < elements.size() ? elements.at(index) : nullptr;
}

CSchLibraryElement *CSchLibrary::getElementByModusIndex(int modusIndex)
{
    return byIndex.value(modusIndex, nullptr);
}

CSchLibraryElement *CSchLibrary::getElementByName(const QString &name)
{
    return byName.value(name, nullptr);
}

QString CSchLibrary::getTranslate(const QString &word)
{
    const auto it = translations.constFind(word);
    // An unknown word comes back unchanged, while a word listed with an empty keyword yields that
    // empty keyword.
    return it == translations.constEnd() ? word : it.value();
}

void CSchLibrary::setFailure(const QString &text, QString *out)
{
    clear();
    error = text;
    if (out)
        *out = text;
}

bool CSchLibrary::load(const QString &path, QString *errorOut)
{
    // The old contents go before the new file is looked at, so a failed load does not fall back to
    // the previous catalogue.
    clear();
    layers.clear();
    source = path;
    error.clear();

    QString tooLarge;
    // Checked before readAll() takes the whole file into memory.
    if (!CXmlLimits::fileSizeAllowed(path, maxInputSize, &tooLarge)) {
        setFailure(tooLarge, errorOut);
        return false;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        setFailure(QCoreApplication::translate("CSchLibrary", "Cannot open element library %1: %2")
                       .arg(path, file.errorString()),
            errorOut);
        return false;
    }
    QString reason;
    if (!parse(file.readAll(), &reason)) {
        setFailure(
            QCoreApplication::translate("CSchLibrary", "Element library %1 is not usable: %2")
                .arg(path, reason),
            errorOut);
        return false;
    }
    return true;
}

bool CSchLibrary::parse(const QByteArray &data, QString *reason)
{
    QDomDocument document;
    QString parseError;
    int line = 0;
    int column = 0;
    // The reader refuses, with the position, what is beyond the limits of
    // every XML input; the tree is then Qt's, whose elements know their
    // lines, which the messages below name.
    CModusDomReader reader;
    reader.setNamespaceProcessing(false);
    reader.setMaximumInputSize(maxInputSize);
    if (!reader.read(data, &document, &parseError, &line, &column)
        || !document.setContent(data, false, &parseError, &line, &column)) {
        *reason = QCoreApplication::translate("CSchLibrary", "%1 at line %2, column %3")
                      .arg(parseError)
                      .arg(line)
                      .arg(column);
        return false;
    }
    const QDomElement root = document.documentElement();
    if (root.tagName() != QLatin1String("SchemeElementLibrary")) {
        *reason = QCoreApplication::translate(
            "CSchLibrary", "the document element is \"%1\", not \"SchemeElementLibrary\"")
                      .arg(root.tagName());
        return false;
    }

    for (QDomElement child = root.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (child.tagName() == QLatin1String("Translate")) {
            const QString word = child.attribute(QStringLiteral("word"));
            // The first entry for a word wins within one catalogue.
            if (!translations.contains(word))
                translations.insert(word, child.attribute(QStringLiteral("keyword")));
            continue;
        }
        if (child.tagName() != QLatin1String("Element"))
            continue;

        QString problem;
        auto *element = new CSchLibraryElement;
        // Appended before anything is read, so that the clear() following a failed parse also
        // frees an unfinished element. Terminals are attached at once for the same reason.
        elements.append(element);
        element->name = child.attribute(QStringLiteral("name"));
        element->objectClass = child.attribute(QStringLiteral("class"));
        element->caption = child.attribute(QStringLiteral("caption"));
        element->width = intAttribute(child, QStringLiteral("width"), &problem);
        element->height = intAttribute(child, QStringLiteral("height"), &problem);
        // The index is optional, and an element without one is found by name or position only. An
        // index that is present but malformed still fails the load.
        if (child.hasAttribute(QStringLiteral("modusIndex"))) {
            element->hasModusIndex = true;
            element->modusIndex = intAttribute(child, QStringLiteral("modusIndex"), &problem);
        }
        for (QDomElement t = child.firstChildElement(QStringLiteral("Terminal")); !t.isNull();
             t = t.nextSiblingElement(QStringLiteral("Terminal"))) {
            auto *terminal = new Terminal_struct;
            element->terminals.append(terminal);
            terminal->number = intAttribute(t, QStringLiteral("number"), &problem);
            terminal->name = t.attribute(QStringLiteral("name"));
            terminal->x = intAttribute(t, QStringLiteral("x"), &problem);
            terminal->y = intAttribute(t, QStringLiteral("y"), &problem);
        }
        element->terminalCount = element->terminals.size();
        // Tested before the attribute problems, because their message identifies the element by
        // its name.
        if (element->name.isEmpty()) {
            *reason
                = QCoreApplication::translate("CSchLibrary", "the element at line %1 has no name")
                      .arg(child.lineNumber());
            return false;
        }
        if (!problem.isEmpty()) {
            *reason = QCoreApplication::translate("CSchLibrary", "element \"%1\" at line %2: %3")
                          .arg(element->name)
                          .arg(child.lineNumber())
                          .arg(problem);
            return false;
        }
        // The first element of an index or name wins. If two elements carry index 7, the lookup
        // returns the earlier one, and the later one stays reachable by position.
        if (element->hasModusIndex && !byIndex.contains(element->modusIndex))
            byIndex.insert(element->modusIndex, element);
        if (!byName.contains(element->name))
            byName.insert(element->name, element);
    }
    // Without elements, or without any type index (a misspelt attribute),
    // every object would be dropped as of an unknown type while the run
    // reported success.
    if (elements.isEmpty()) {
        *reason = QCoreApplication::translate(
            "CSchLibrary", "it holds no \"Element\" entries, so no object could be converted");
        return false;
    }
    if (byIndex.isEmpty()) {
        *reason = QCoreApplication::translate("CSchLibrary",
            "none of its \"Element\" entries has a \"modusIndex\", so no object could be "
            "converted");
        return false;
    }
    return true;
}

bool CSchLibrary::loadAdditional(const QString &path, QString *errorOut)
{
    // A library whose own load failed takes no layers; errorOut is left untouched here.
    if (!error.isEmpty())
        return false;
    // Constructing the layer already loads the default or environment catalogue; load() below
    // discards that and reads the given path.
    CSchLibrary layer;
    layer.maxInputSize = maxInputSize;
    if (!layer.load(path)) {
        // A bad layer empties this library too, so a run cannot go on with only part of its
        // catalogues.
        setFailure(layer.errorText(), errorOut);
        return false;
    }
    // The layer's first element of an index or a name takes that index or
    // name over; the elements change owner, not place in memory.
    QSet<int> indexTaken;
    QSet<QString> nameTaken;
    for (CSchLibraryElement *element : qAsConst(layer.elements)) {
        elements.append(element);
        // The set separates duplicates inside the layer from entries of the base. With index 5 in
        // the base and twice in the layer, the first layer element replaces the base entry and the
        // second is only appended. Replaced elements remain in the list, so pointers to them stay
        // valid.
        if (element->hasModusIndex && !indexTaken.contains(element->modusIndex)) {
            indexTaken.insert(element->modusIndex);
            byIndex.insert(element->modusIndex, element);
        }
        if (!nameTaken.contains(element->name)) {
            nameTaken.insert(element->name);
            byName.insert(element->name, element);
        }
    }
    // Both lists hold the elements at this point; without this the layer's destructor would delete
    // those just handed over.
    layer.elements.clear();
    // Unlike a repeated word within one file, a layer's word replaces the existing translation.
    for (auto it = layer.translations.cbegin(); it != layer.translations.cend(); ++it)
        translations.insert(it.key(), it.value());
    layers.append(path);
    return true;
}

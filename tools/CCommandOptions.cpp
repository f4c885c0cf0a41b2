/*
 * Builds the command-line options that several commands share, turns the text of --kind into the
 * converter's input kind, and compares the element classes of a loaded catalogue with a fixed set.
 * The options go into a parser first; once it has parsed, readKind() fetches the value by the
 * option's name, parseKind() maps it, and a value that does not fit is reported on standard error.
 * Apart from two tables built on first use, nothing is kept between calls.
 */
#include "CCommandOptions.h"

#include "CSchLibrary.h"
#include "CSchLibraryElement.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("modus2sivra", text);
}

} // namespace

QCommandLineOption CCommandOptions::kindOption()
{
    return QCommandLineOption(QStringLiteral("kind"),
        tr("Take the inputs as schemes or as style files (default auto: a name containing "
           "\"XStyle\" is a style file)."),
        QStringLiteral("scheme|style|auto"), QStringLiteral("auto"));
}

QCommandLineOption CCommandOptions::libraryAddOption()
{
    return QCommandLineOption(QStringLiteral("library-add"),
        tr("Layer the element catalogue in FILE over the built-in one (its entries win)."),
        QStringLiteral("FILE"));
}

bool CCommandOptions::parseKind(const QString &text, CSchModusConverter::InputKind *kind)
{
    using Kind = CSchModusConverter::InputKind;
    // The lookup is exact and case sensitive: "Scheme" is not found, and *kind then keeps the
    // value the caller gave it.
    static const QHash<QString, Kind> kinds = {{QStringLiteral("auto"), Kind::Auto},
        {QStringLiteral("scheme"), Kind::Scheme}, {QStringLiteral("style"), Kind::Style}};
    const auto found = kinds.constFind(text);
    if (found == kinds.constEnd())
        return false;
    *kind = found.value();
    return true;
}

bool CCommandOptions::readKind(
    const QCommandLineParser &parser, CSchModusConverter::InputKind *kind)
{
    const QString text = parser.value(QStringLiteral("kind"));
    if (parseKind(text, kind))
        return true;
    std::fprintf(stderr, "%s\n",
        qPrintable(tr("modus2sivra: --kind: \"%1\" is not scheme, style or auto").arg(text)));
    return false;
}

QString CCommandOptions::catalogueName(const QString &libraryPath, const QString &addPath)
{
    const QString base = libraryPath.isEmpty() ? tr("built-in") : libraryPath;
    // An empty path stands for a file that was not given: no library and the addition "extra.xml"
    // give "built-in + extra.xml". Both names go into one arg() call, so a "%2" inside the first
    // path is not taken for a placeholder.
    return addPath.isEmpty() ? base : QStringLiteral("%1 + %2").arg(base, addPath);
}

const QSet<QString> &CCommandOptions::objectClasses()
{
    static const QSet<QString> classes = {QStringLiteral("object"), QStringLiteral("object-ka"),
        QStringLiteral("point"), QStringLiteral("container"), QStringLiteral("busExt"),
        QStringLiteral("electric-line"), QStringLiteral("static-line"),
        QStringLiteral("object_link"), QStringLiteral("compositeTP")};
    return classes;
}

QStringList CCommandOptions::unknownClasses(const CSchLibrary &library)
{
    QStringList texts;
    for (int i = 0; i < library.elementCount(); ++i) {
        const CSchLibraryElement *element = library.elementAt(i);
        // The comparison is exact, so an element with an empty class is listed as well.
        if (!objectClasses().contains(element->objectClass))
            texts << tr("element \"%1\" has the unknown class \"%2\"; it is written as it is")
                         .arg(element->name, element->objectClass);
    }
    return texts;
}

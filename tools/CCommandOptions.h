#ifndef CCOMMANDOPTIONS_H
#define CCOMMANDOPTIONS_H

#include "CSchModusConverter.h"

#include <QCommandLineOption>
#include <QSet>
#include <QString>
#include <QStringList>

class QCommandLineParser;
class CSchLibrary;

// The options convert, batch and survey share: the kind of the inputs and
// the element catalogue.
class CCommandOptions
{
public:
    // --kind scheme|style|auto
    static QCommandLineOption kindOption();
    // --library-add FILE
    static QCommandLineOption libraryAddOption();
    // The value of --kind; false, after one line on standard error, for a
    // value other than scheme, style or auto.
    static bool readKind(const QCommandLineParser &parser, CSchModusConverter::InputKind *kind);
    static bool parseKind(const QString &text, CSchModusConverter::InputKind *kind);

    // "built-in", the file, or "built-in + file".
    static QString catalogueName(const QString &libraryPath, const QString &addPath);

    // The object classes the converter acts on.
    static const QSet<QString> &objectClasses();
    // One text per element whose class is not one of them.
    static QStringList unknownClasses(const CSchLibrary &library);
};

#endif // CCOMMANDOPTIONS_H

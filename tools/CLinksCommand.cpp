#include "CLinksCommand.h"
#include "CConsole.h"
#include "CConvertCommand.h"
#include "CInputCheck.h"
#include "CRunInputs.h"

#include "CConvertSivraAddLinks.h"
#include "CConvertSivraXSDE.h"
#include "CSchModusConverter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QSet>

#include <cstdio>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CLinksCommand", text);
}

void print(FILE *stream, const QString &text)
{
    CConsole::printLine(stream, text);
}

} // namespace

QString CLinksCommand::readErrorReason(const QString &text, int line, int column)
{
    if (line > 0)
        return tr("not well-formed XML at line %1, column %2: %3")
            .arg(line)
            .arg(column)
            .arg(text.simplified());
    const QString reason = text.simplified();
    return reason.isEmpty() ? tr("cannot be read") : reason;
}

QString CLinksCommand::sizeLimitFailure(const QString &path, qint64 limit)
{
    // The built-in catalogue (a Qt resource) is part of the tool, not an input.
    const QFileInfo info(path);
    if (limit <= 0 || path.startsWith(QLatin1Char(':')) || !info.isFile() || info.size() <= limit)
        return QString();
    return CInputCheck::sizeLimitReason(info.size(), limit);
}

bool CLinksCommand::loadXsde(CSchModusConverter &converter, const QString &path, QString *error)
{
    const QString tooLarge = sizeLimitFailure(path, converter.maxInputSize);
    if (!tooLarge.isEmpty()) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, tooLarge);
        return false;
    }
    if (!converter.sivraXSDE) {
        if (error)
            *error = QStringLiteral("%1: %2").arg(path, tr("no XSDE index"));
        return false;
    }
    QString text;
    int line = -1;
    int column = -1;
    if (converter.sivraXSDE->read(path, &text, &line, &column)) {
        if (error)
            error->clear();
        return true;
    }
    if (error) {
        const QString reason = readErrorReason(text, line, column);
        *error = path.isEmpty() ? reason : QStringLiteral("%1: %2").arg(path, reason);
    }
    return false;
}

int CLinksCommand::fail(const QString &subject, const QString &reason, int code)
{
    print(stderr, QStringLiteral("modus2sivra: %1: %2").arg(subject, reason));
    return code;
}

int CLinksCommand::run(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("Indexes the equipment identifiers of Sivra XSDE files: writes the "
           "equipment-links document, or prints the files that refer to one identifier."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("links"), tr("The command."));
    parser.addPositionalArgument(
        QStringLiteral("XSDE"), tr("The XSDE files to index."), QStringLiteral("XSDE..."));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
        tr("Write the equipment-links document to OUTPUT."), QStringLiteral("OUTPUT"));
    const QCommandLineOption findOption(QStringLiteral("find"),
        tr("Print the files that refer to the equipment identifier EQUIP."),
        QStringLiteral("EQUIP"));
    const QCommandLineOption maxInputSizeOption(QStringLiteral("max-input-size"),
        tr("Refuse XSDE files larger than SIZE (bytes, or with K, M, G; default 512M)."),
        QStringLiteral("SIZE"), QStringLiteral("512M"));
    parser.addOption(outputOption);
    parser.addOption(findOption);
    parser.addOption(maxInputSizeOption);

    if (!parser.parse(arguments))
        return fail(QStringLiteral("links"), parser.errorText(), UsageError);
    if (parser.isSet(QStringLiteral("help"))) {
        CConsole::printText(stdout, CConvertCommand::helpText(parser, QStringLiteral("links")));
        return Success;
    }
    const QString emptyOption = CConvertCommand::optionWithEmptyValue(parser, {outputOption});
    if (!emptyOption.isEmpty())
        return fail(emptyOption, CConvertCommand::emptyValueReason(), UsageError);
    const QStringList inputs = parser.positionalArguments().mid(1);
    if (inputs.isEmpty()) {
        print(stderr, tr("modus2sivra: links needs at least one XSDE file"));
        CConsole::printText(stderr, CConvertCommand::helpText(parser, QStringLiteral("links")));
        return UsageError;
    }
    if (!parser.isSet(outputOption) && !parser.isSet(findOption)) {
        print(stderr, tr("modus2sivra: links needs -o OUTPUT or --find EQUIP"));
        CConsole::printText(stderr, CConvertCommand::helpText(parser, QStringLiteral("links")));
        return UsageError;
    }

    if (!CInputCheck::parseSize(parser.value(maxInputSizeOption), &maxInputSize))
        return fail(QStringLiteral("--max-input-size"),
            tr("\"%1\" is not a size").arg(parser.value(maxInputSizeOption)), UsageError);

    CConvertSivraAddLinks links(nullptr);
    const QString equip = parser.value(findOption);
    if (parser.isSet(findOption)) {
        bool ok = false;
        links.getInt64FromGuid(equip, &ok);
        if (!ok)
            return fail(equip,
                tr("not an equipment identifier (it needs at least 16 characters, "
                   "the first 15 of them hexadecimal digits)"),
                UsageError);
    }
    const QString output = parser.value(outputOption);
    if (parser.isSet(outputOption)) {
        CRunInputs files;
        for (const QString &input : inputs)
            files.add(input, tr("the XSDE file %1"));
        QString replaced;
        if (files.wouldReplace(output, &replaced))
            return fail(output, tr("the output would overwrite %1").arg(replaced), UsageError);
    }

    const QStringList files = distinctFiles(inputs);
    const int readCount = readFiles(links, files);
    links.createSortedListOfAllGuid();
    int code = readCount == files.size() ? Success : Failed;
    if (parser.isSet(findOption) && find(links, equip) != Success)
        code = Failed;
    if (parser.isSet(outputOption)) {
        // An index of nothing would replace an earlier good one; the files
        // that could not be read have been reported above.
        if (readCount == 0)
            return fail(output, tr("not written: none of the XSDE files could be read"), Failed);
        if (save(links, output) != Success)
            code = Failed;
    }
    return code;
}

QStringList CLinksCommand::distinctFiles(const QStringList &paths)
{
    QStringList files;
    QSet<QString> seen;
    for (const QString &path : paths) {
        const QString identity = CConvertCommand::fileIdentity(path);
        if (seen.contains(identity))
            continue;
        seen.insert(identity);
        files.append(path);
    }
    return files;
}

int CLinksCommand::readFiles(CConvertSivraAddLinks &links, const QStringList &paths)
{
    int readCount = 0;
    for (const QString &path : paths) {
        QString text;
        int line = -1;
        int column = -1;
        const QString tooLarge = sizeLimitFailure(path, maxInputSize);
        if (!tooLarge.isEmpty()) {
            fail(path, tooLarge, Failed);
            continue;
        }
        if (!links.readOneFile(path, QFileInfo(path).fileName(), &text, &line, &column)) {
            fail(path, readErrorReason(text, line, column), Failed);
            continue;
        }
        ++readCount;
    }
    return readCount;
}

int CLinksCommand::find(CConvertSivraAddLinks &links, const QString &equip)
{
    // A file that refers to the identifier several times is printed once.
    QStringList names = links.getListOfFiles(equip, QString());
    names.removeDuplicates();
    for (const QString &name : qAsConst(names))
        print(stdout, name);
    return Success;
}

int CLinksCommand::save(CConvertSivraAddLinks &links, const QString &output)
{
    if (!links.saveFile(output))
        return fail(output,
            tr("cannot write the equipment-links document: %1").arg(links.lastWriteError), Failed);
    return Success;
}

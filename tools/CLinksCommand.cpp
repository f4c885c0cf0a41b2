/*
 * Reads XSDE files into one index of equipment identifiers, then writes that index, prints the
 * files that refer to one identifier, or does both. run() keeps a fixed order: the arguments fill
 * the members, collectFiles() turns the inputs into `files`, readFiles() loads them, and only then
 * is the index sorted, searched and saved. A usage error ends the run before an XSDE file is read,
 * while an unreadable file is noted in `failures` and the others go on. Errors and warnings go to
 * standard error, results to standard output. loadXsde() is no step of this run; it shares the
 * size check and the error wording.
 */
#include "CLinksCommand.h"
#include "CCommandHelp.h"
#include "CConsole.h"
#include "CConvertCommand.h"
#include "CInputCheck.h"
#include "CInputListing.h"
#include "CRunInputs.h"

#include "CConvertSivraAddLinks.h"
#include "CConvertSivraXSDE.h"
#include "CSchModusConverter.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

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

// Callers start `line` at -1, so a failure without a position, such as a file that cannot be
// opened, leaves it there and only the text is used. simplified() folds line breaks, which keeps
// the message on one line.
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

// An empty result means that the size is no reason to refuse the file.
QString CLinksCommand::sizeLimitFailure(const QString &path, qint64 limit)
{
    // The built-in catalogue (a Qt resource) is part of the tool, not an input.
    const QFileInfo info(path);
    // A limit of zero or less switches the check off, and a file exactly as large as the limit
    // passes. A missing path or a folder passes too: the reader that follows reports it.
    if (limit <= 0 || path.startsWith(QLatin1Char(':')) || !info.isFile() || info.size() <= limit)
        return QString();
    return CInputCheck::sizeLimitReason(info.size(), limit);
}

// True only when the file was read into the converter's index. `error` may be null; otherwise it
// is cleared on success and says why on failure.
bool CLinksCommand::loadXsde(CSchModusConverter &converter, const QString &path, QString *error)
{
    // Asked before the reader is called, so a file over the limit is not loaded first and refused
    // afterwards.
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
        // With an empty path the reason stands alone, without a leading colon.
        const QString reason = readErrorReason(text, line, column);
        *error = path.isEmpty() ? reason : QStringLiteral("%1: %2").arg(path, reason);
    }
    return false;
}

// Returns `code` unchanged so that a caller can report and return in one statement. It prints even
// under --quiet and does not add to `failures`: callers that carry on do that themselves.
int CLinksCommand::fail(const QString &subject, const QString &reason, int code)
{
    print(stderr, QStringLiteral("modus2sivra: %1: %2").arg(subject, reason));
    return code;
}

void CLinksCommand::warn(const QString &text)
{
    // Kept even when nothing is printed, because the JSON summary lists the warnings under --quiet
    // too.
    warnings << text;
    if (!quiet)
        print(stderr, tr("modus2sivra: warning: %1").arg(text));
}

// Returns the exit code when the run is over, which includes Success after --help, or -1 to go on.
// run() tells them apart by the sign, so no exit code may be negative.
int CLinksCommand::parseArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("Indexes the equipment identifiers of Sivra XSDE files: writes the "
           "equipment-links document, or prints the files that refer to one identifier."));
    CCommandHelp::addHelpOption(parser);
    parser.addPositionalArgument(QStringLiteral("links"), tr("The command."));
    parser.addPositionalArgument(QStringLiteral("XSDE"),
        tr("XSDE files, or folders searched for *.xsde files."), QStringLiteral("XSDE..."));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
        tr("Write the equipment-links document to OUTPUT."), QStringLiteral("OUTPUT"));
    const QCommandLineOption findOption(QStringLiteral("find"),
        tr("Print the files that refer to the equipment identifier EQUIP."),
        QStringLiteral("EQUIP"));
    const QCommandLineOption rootOption(QStringLiteral("root"),
        tr("Name every file by its path below DIR (default: below the folder given, or the file "
           "name of a file given)."),
        QStringLiteral("DIR"));
    const QCommandLineOption jsonOption(
        QStringLiteral("json"), tr("Print what was done as one JSON object on standard output."));
    const QCommandLineOption quietOption({QStringLiteral("q"), QStringLiteral("quiet")},
        tr("Print no summary and no warnings; errors are still printed."));
    const QCommandLineOption maxInputSizeOption(QStringLiteral("max-input-size"),
        tr("Refuse XSDE files larger than SIZE (bytes, or with K, M, G; default 512M)."),
        QStringLiteral("SIZE"), QStringLiteral("512M"));
    parser.addOptions(
        {outputOption, findOption, rootOption, jsonOption, quietOption, maxInputSizeOption});

    // parse() reports an error to the caller, where process() would end the program itself; this
    // keeps the tool's own wording and exit code. It also leaves --help to be handled here.
    if (!parser.parse(arguments))
        return fail(QStringLiteral("links"), parser.errorText(), UsageError);
    // Comes before the checks for missing inputs and options, so that --help works by itself.
    if (parser.isSet(QStringLiteral("help"))) {
        CConsole::printText(stdout, CCommandHelp::helpText(parser, QStringLiteral("links")));
        return Success;
    }
    // An empty OUTPUT or DIR would later read as "option not given", since run() and
    // collectFiles() test the strings for being empty. An empty --find is left to the identifier
    // test in run().
    const QString emptyOption
        = CConvertCommand::optionWithEmptyValue(parser, {outputOption, rootOption});
    if (!emptyOption.isEmpty())
        return fail(emptyOption, CConvertCommand::emptyValueReason(), UsageError);
    // The first positional argument is the command word "links" itself.
    inputs = parser.positionalArguments().mid(1);
    if (inputs.isEmpty()) {
        print(stderr, tr("modus2sivra: links needs at least one XSDE file"));
        CConsole::printText(stderr, CCommandHelp::helpText(parser, QStringLiteral("links")));
        return UsageError;
    }
    // One of the two is enough, and both may be given together.
    if (!parser.isSet(outputOption) && !parser.isSet(findOption)) {
        print(stderr, tr("modus2sivra: links needs -o OUTPUT or --find EQUIP"));
        CConsole::printText(stderr, CCommandHelp::helpText(parser, QStringLiteral("links")));
        return UsageError;
    }
    // The default takes the same way: "512M" becomes 512 * 1048576 = 536870912 bytes. parseSize()
    // refuses 0, so the limit cannot be switched off from the command line.
    if (!CInputCheck::parseSize(parser.value(maxInputSizeOption), &maxInputSize))
        return fail(QStringLiteral("--max-input-size"),
            tr("\"%1\" is not a size").arg(parser.value(maxInputSizeOption)), UsageError);
    output = parser.value(outputOption);
    equip = parser.value(findOption);
    // Kept beside `equip` because an empty string alone could not tell an empty --find from none.
    findSet = parser.isSet(findOption);
    root = parser.value(rootOption);
    json = parser.isSet(jsonOption);
    quiet = parser.isSet(quietOption);
    if (!root.isEmpty() && !QFileInfo(root).isDir())
        return fail(root,
            QFileInfo::exists(root) ? tr("the root is not a folder")
                                    : tr("the root does not exist"),
            UsageError);
    return -1;
}

int CLinksCommand::run(const QStringList &arguments)
{
    const int parsed = parseArguments(arguments);
    if (parsed >= 0)
        return parsed;

    CConvertSivraAddLinks links(nullptr);
    // Tested before the folders are searched, so a mistyped identifier is refused at once and not
    // after a long read.
    if (findSet) {
        bool ok = false;
        links.getInt64FromGuid(equip, &ok);
        if (!ok)
            return fail(equip,
                tr("not an equipment identifier (it needs at least 16 characters, "
                   "the first 15 of them hexadecimal digits)"),
                UsageError);
    }
    // The reason has already been printed. Refused inputs do not end the run here; only a file
    // outside the root does.
    if (!collectFiles())
        return UsageError;
    if (!output.isEmpty()) {
        // Every file to be read is registered before the output is compared with them, and the
        // comparison comes before reading, so a clash costs no work and no input is written over.
        CRunInputs read;
        for (const Named_File_struct &file : qAsConst(files))
            read.add(file.path, tr("the XSDE file %1"));
        QString replaced;
        if (read.wouldReplace(output, &replaced))
            return fail(output, tr("the output would overwrite %1").arg(replaced), UsageError);
    }

    readCount = readFiles(links);
    // Called once, after the last file, so that it covers all that was read, and before the count,
    // the search and the save.
    links.createSortedListOfAllGuid();
    equipmentCount = links.guidCount;
    // `failures` holds refused inputs as well as files that could not be read. One of them makes
    // the exit code Failed, though the rest is still indexed, searched and saved. An identifier
    // found nowhere does not change the code.
    int code = failures.isEmpty() ? Success : Failed;
    const QStringList found = findSet ? find(links, equip) : QStringList();
    // Becomes true only when save() succeeds. A folder without XSDE files also leaves readCount at
    // 0, and so ends as a failure when an output is asked for.
    bool written = false;
    if (!output.isEmpty()) {
        // An index of nothing would replace an earlier good one; the files
        // that could not be read have been reported above.
        if (readCount == 0)
            code = fail(output, tr("not written: none of the XSDE files could be read"), Failed);
        else if (!(written = save(links, output)))
            code = Failed;
    }
    // Printed after failures too, so the JSON object can name them; the usage errors above return
    // without one.
    printSummary(found, written);
    return code;
}

QVector<Input_Entry_struct> CLinksCommand::listInputs() const
{
    // Files given one by one stay in the order given, so that the same file
    // given twice keeps the name it is first given by.
    QVector<Input_Entry_struct> entries;
    for (const QString &input : inputs) {
        if (QFileInfo(input).isDir()) {
            // Folders are listed one at a time. A single call for all inputs would move links to
            // files behind every later input and so change which name comes first.
            entries += CInputListing::list({input}, QStringLiteral(".xsde"));
            continue;
        }
        // `kind` keeps its default, File, so even a path that does not exist goes on and is
        // reported when it is read.
        Input_Entry_struct entry;
        entry.path = input;
        entry.relative = QFileInfo(input).fileName();
        entries.append(entry);
    }
    return entries;
}

bool CLinksCommand::collectFiles()
{
    // Both live across all the inputs: `seen` finds the same file given twice, `pathByName` finds
    // different files under one name.
    QSet<QString> seen;
    QHash<QString, QString> pathByName;
    const QDir rootDir(root);
    for (const Input_Entry_struct &entry : listInputs()) {
        if (entry.kind == Input_Entry_struct::Refused) {
            failures.append({entry.path, entry.reason});
            // The returned code is not needed: the entry in `failures` decides the exit code
            // later.
            fail(entry.path, entry.reason, Failed);
            continue;
        }
        if (entry.kind == Input_Entry_struct::Skipped) {
            warn(QStringLiteral("%1: %2").arg(entry.path, entry.reason));
            continue;
        }
        QString name = entry.relative;
        if (!root.isEmpty()) {
            // With the root "/d", the file "/d/a/x.xsde" is named "a/x.xsde", whichever input it
            // came from.
            name = rootDir.relativeFilePath(QFileInfo(entry.path).absoluteFilePath());
            // A path that has to climb out of the root begins with "../": from "/d/a" to
            // "/d/b/x.xsde" it is "../b/x.xsde". An absolute result means that there is no
            // relative path at all.
            if (name.startsWith(QLatin1String("../")) || QDir::isAbsolutePath(name)) {
                fail(entry.path, tr("is not inside the root %1").arg(root), UsageError);
                return false;
            }
        }
        addFile(entry.path, name, &seen, &pathByName);
    }
    return true;
}

void CLinksCommand::addFile(const QString &path, const QString &name, QSet<QString> *seen,
    QHash<QString, QString> *pathByName)
{
    const QString identity = CConvertCommand::fileIdentity(path);
    // Dropped without a warning, and the name from the first time stays.
    if (seen->contains(identity))
        return;
    seen->insert(identity);
    const auto named = pathByName->constFind(name);
    // A clash only warns: both files are still read, under the same name. "a/x.xsde" and
    // "b/x.xsde" given one by one are both "x.xsde". The map keeps the first path, so a third such
    // file is compared with that one.
    if (named != pathByName->constEnd())
        warn(tr("\"%1\" names two different files, %2 and %3; give their common folder or "
                "--root to name them apart")
                 .arg(name, named.value(), path));
    else
        pathByName->insert(name, path);
    files.append({path, name});
}

// Returns how many files were read. The others are reported as they fail and added to `failures`.
int CLinksCommand::readFiles(CConvertSivraAddLinks &links)
{
    int count = 0;
    for (const Named_File_struct &file : qAsConst(files)) {
        QString text;
        int line = -1;
        int column = -1;
        QString reason = sizeLimitFailure(file.path, maxInputSize);
        // The size test comes first, so a file over the limit never reaches the reader. An empty
        // `reason` after this line therefore means that reading itself failed.
        if (reason.isEmpty() && links.readOneFile(file.path, file.name, &text, &line, &column)) {
            ++count;
            continue;
        }
        if (reason.isEmpty())
            reason = readErrorReason(text, line, column);
        failures.append({file.path, reason});
        fail(file.path, reason, Failed);
    }
    return count;
}

QStringList CLinksCommand::find(CConvertSivraAddLinks &links, const QString &equip)
{
    // A file that refers to the identifier several times is named once.
    QStringList names = links.getListOfFiles(equip, QString());
    names.removeDuplicates();
    return names;
}

bool CLinksCommand::save(CConvertSivraAddLinks &links, const QString &output)
{
    if (links.saveFile(output))
        return true;
    // Reported here with the index's own write error; the caller only has to set the exit code.
    fail(output, tr("cannot write the equipment-links document: %1").arg(links.lastWriteError),
        Failed);
    return false;
}

void CLinksCommand::printSummary(const QStringList &found, bool written) const
{
    // The JSON object takes the place of the plain lines and is printed under --quiet as well.
    if (json) {
        // This local `root` hides the member of the same name, the --root folder, for the rest of
        // the block.
        QJsonObject root;
        root.insert(QStringLiteral("formatVersion"), 1);
        root.insert(QStringLiteral("files"), readCount);
        root.insert(QStringLiteral("equipment"), equipmentCount);
        QJsonArray failed;
        for (const auto &failure : failures)
            failed.append(QJsonObject {{QStringLiteral("file"), failure.first},
                {QStringLiteral("reason"), failure.second}});
        root.insert(QStringLiteral("failed"), failed);
        root.insert(QStringLiteral("warnings"), QJsonArray::fromStringList(warnings));
        // Both keys are left out without -o, so "written": false means that an output was asked
        // for and not written.
        if (!output.isEmpty()) {
            root.insert(QStringLiteral("output"), output);
            root.insert(QStringLiteral("written"), written);
        }
        if (findSet)
            root.insert(QStringLiteral("find"),
                QJsonObject {{QStringLiteral("equip"), equip},
                    {QStringLiteral("files"), QJsonArray::fromStringList(found)}});
        CConsole::printText(stdout, QString::fromUtf8(QJsonDocument(root).toJson()));
        return;
    }
    // The names are the answer asked for, so --quiet does not hold them back.
    for (const QString &name : found)
        print(stdout, name);
    // The output path is filled in last, so a "%1" within it is not taken for a place to fill.
    if (written && !quiet)
        print(stdout,
            (readCount == 1 ? tr("%1 equipment in %2 file \u2192 %3")
                            : tr("%1 equipment in %2 files \u2192 %3"))
                .arg(equipmentCount)
                .arg(readCount)
                .arg(output));
}

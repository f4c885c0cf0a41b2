/*
 * Reads Modus files and tells what a conversion of them would meet. run() parses the arguments
 * into options, loads the element catalogue, lets a CArchiveSurvey read the inputs and then
 * presents that one survey: as text or JSON on stdout and, with --report, as a JSON file and an
 * HTML page. toJson(), printText() and toHtml() change nothing in the survey and look captions up
 * in the catalogue, so both must be complete before they are called.
 */
#include "CSurveyCommand.h"

#include "CBatchReport.h"
#include "CCommandHelp.h"
#include "CCommandOptions.h"
#include "CConsole.h"
#include "CConvertCommand.h"
#include "CInputCheck.h"
#include "CRunInputs.h"

#include "CSchLibrary.h"
#include "CSchLibraryElement.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QThread>

#include <cstdio>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CSurveyCommand", text);
}

// Text goes out in the encoding of the locale. The JSON of run() does not pass through here,
// because it has to stay UTF-8.
void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

// Gives an empty string for a type the catalogue does not have, so callers need no null check of
// their own.
QString captionOf(CSchLibrary &library, int modusIndex)
{
    const CSchLibraryElement *element = library.getElementByModusIndex(modusIndex);
    return element ? element->caption : QString();
}

// The pointers are only read here. An empty list gives an empty array, so the keys filled from it
// are present in the JSON even when there is nothing to tell.
QJsonArray inputsOf(const QVector<const Survey_File_struct *> &files)
{
    QJsonArray array;
    for (const Survey_File_struct *file : files)
        array.append(file->input);
    return array;
}

// The cells must be finished HTML, as htmlCell() and htmlNumberCell() make them; nothing is
// escaped here.
QString row(const QStringList &cells)
{
    return QStringLiteral("<tr>") + cells.join(QString()) + QStringLiteral("</tr>\n");
}

// The rows are joined with + and not filled in with arg(), so a "%1" in a file name within them
// stays as written.
QString table(const QStringList &header, const QString &rows)
{
    return QStringLiteral("<table class=\"sortable\">") + CBatchReport::htmlHeaderRow(header)
        + QStringLiteral("<tbody>\n") + rows + QStringLiteral("</tbody></table>\n");
}

// Takes plain text and escapes it, unlike row() and table(), whose rows are HTML already.
QString heading(const QString &text)
{
    return QStringLiteral("<h2>%1</h2>\n").arg(CBatchReport::escapeHtml(text));
}

} // namespace

// Fills options and returns -1 when the survey can go on. Otherwise it returns the exit code,
// which for --help is Success, so run() stops on that as well.
int CSurveyCommand::parseArguments(const QStringList &arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(
        tr("Surveys Modus files and folders before a conversion: the type indexes used, "
           "kind mismatches, schemes without their XSDE file, duplicate names, broken files. "
           "Converts nothing."));
    CCommandHelp::addHelpOption(parser);
    parser.addPositionalArgument(QStringLiteral("survey"), tr("The command."));
    parser.addPositionalArgument(QStringLiteral("INPUT"),
        tr("Modus files, or folders searched for *.xml files."), QStringLiteral("INPUT..."));
    const QCommandLineOption xsdeDirOption(QStringLiteral("xsde-dir"),
        tr("Look for each scheme's XSDE file in DIR, as batch does."), QStringLiteral("DIR"));
    const QCommandLineOption libraryOption(QStringLiteral("library"),
        tr("Use the element catalogue in FILE instead of the built-in one."),
        QStringLiteral("FILE"));
    const QCommandLineOption jobsOption({QStringLiteral("j"), QStringLiteral("jobs")},
        tr("Read N files at a time (default: the number of processor cores)."), QStringLiteral("N"),
        QString::number(QThread::idealThreadCount()));
    const QCommandLineOption jsonOption(
        QStringLiteral("json"), tr("Print the survey as one JSON object instead of text."));
    const QCommandLineOption reportOption(QStringLiteral("report"),
        tr("Write the survey to FILE as JSON and beside it as an HTML page (FILE.html: the "
           "page there, the JSON beside it)."),
        QStringLiteral("FILE"));
    parser.addOptions({xsdeDirOption, libraryOption, CCommandOptions::libraryAddOption(),
        CCommandOptions::kindOption(), jobsOption, jsonOption, reportOption});

    // Prints the reason and yields the usage code, so each check below can end the parsing with
    // one return.
    const auto fail = [](const QString &subject, const QString &reason) {
        print(stderr, QStringLiteral("modus2sivra: %1: %2").arg(subject, reason));
        return UsageError;
    };
    if (!parser.parse(arguments))
        return fail(QStringLiteral("survey"), parser.errorText());
    // Stands before the test for inputs, so "survey --help" works without an INPUT.
    if (parser.isSet(QStringLiteral("help"))) {
        CConsole::printText(stdout, CCommandHelp::helpText(parser, QStringLiteral("survey")));
        return Success;
    }
    // The first positional argument is the command word "survey", so the inputs begin after it.
    options.inputs = parser.positionalArguments().mid(1);
    if (options.inputs.isEmpty()) {
        print(stderr, tr("modus2sivra: survey needs at least one INPUT"));
        return UsageError;
    }
    bool ok = false;
    options.jobs = parser.value(jobsOption).toInt(&ok);
    // "-j 0" converts but is out of range, and "-j many" does not convert at all; both end here.
    // The default, the number of cores, goes through the same test.
    if (!ok || options.jobs < 1 || options.jobs > 1024)
        return fail(QStringLiteral("-j"),
            tr("\"%1\" is not a number of jobs from 1 to 1024").arg(parser.value(jobsOption)));
    if (!CCommandOptions::readKind(parser, &options.kind))
        return UsageError;
    options.xsdeDir = parser.value(xsdeDirOption);
    options.libraryPath = parser.value(libraryOption);
    options.libraryAddPath = parser.value(QStringLiteral("library-add"));
    options.reportPath = parser.value(reportOption);
    options.json = parser.isSet(jsonOption);
    // Tested only when the option has a value. A path that exists but is a file gets a different
    // message from one that does not exist.
    if (!options.xsdeDir.isEmpty() && !QFileInfo(options.xsdeDir).isDir())
        return fail(options.xsdeDir,
            QFileInfo::exists(options.xsdeDir) ? tr("the XSDE folder is not a folder")
                                               : tr("the XSDE folder does not exist"));
    return -1;
}

int CSurveyCommand::run(const QStringList &arguments)
{
    const int parsed = parseArguments(arguments);
    if (parsed >= 0)
        return parsed;
    CSchLibrary library;
    QString catalogueFile;
    // An empty reason means the catalogue is loaded; otherwise catalogueFile names the file for
    // the message. Loading comes before the survey, so a bad catalogue ends the run before any
    // input is read.
    const QString catalogueReason = CConvertCommand::loadCatalogue(library, options.libraryPath,
        options.libraryAddPath, CInputCheck::defaultMaxInputSize, &catalogueFile);
    if (!catalogueReason.isEmpty()) {
        print(stderr, QStringLiteral("modus2sivra: %1: %2").arg(catalogueFile, catalogueReason));
        return LibraryFailed;
    }
    CArchiveSurvey survey;
    // run() is given only the inputs and the number of jobs, so the kind and the XSDE folder have
    // to be set before it.
    survey.setKind(options.kind);
    survey.setXsdeDir(options.xsdeDir);
    survey.run(options.inputs, options.jobs);

    const QString catalogue
        = CCommandOptions::catalogueName(options.libraryPath, options.libraryAddPath);
    // With --json this object is all that goes to stdout, so another program can parse the output
    // whole; writeReport() keeps its closing line back for the same reason.
    if (options.json)
        std::fputs(QJsonDocument(toJson(survey, library, catalogue)).toJson().constData(), stdout);
    else
        printText(survey, library);
    // Called after the survey has been printed, and before broken files are looked at: a report
    // that fails does not cost the user the result, and broken inputs do not prevent the report.
    const bool written = writeReport(survey, library);
    return survey.countBroken() > 0 || !written ? SomeBroken : Success;
}

// Returns true when no report was asked for, since run() turns false into the SomeBroken exit
// code.
bool CSurveyCommand::writeReport(const CArchiveSurvey &survey, CSchLibrary &library) const
{
    if (options.reportPath.isEmpty())
        return true;
    const QString catalogue
        = CCommandOptions::catalogueName(options.libraryPath, options.libraryAddPath);
    const QString jsonPath = CBatchReport::jsonPath(options.reportPath);
    const QString htmlPath = CBatchReport::htmlPath(options.reportPath);
    // The report may replace no file the survey reads.
    CRunInputs inputs;
    for (int i = 0; i < survey.fileCount(); ++i)
        inputs.add(survey.fileAt(i)->input, tr("the input %1"));
    // Either path may be empty, as with the built-in catalogue; add() passes over an empty path
    // because identityOf() finds no file for it.
    inputs.add(options.libraryPath, tr("the catalogue %1"));
    inputs.add(options.libraryAddPath, tr("the catalogue %1"));
    QString replaced;
    // The loop finishes before anything is saved, so when one of the two paths is refused the
    // other file is not written either.
    for (const QString &path : {jsonPath, htmlPath}) {
        if (inputs.wouldReplace(path, &replaced)) {
            print(stderr,
                QStringLiteral("modus2sivra: %1: %2")
                    .arg(path, tr("the report would overwrite %1").arg(replaced)));
            return false;
        }
    }
    QString error;
    // The page is saved first; if that fails, the JSON is not tried and the error tells about the
    // page.
    if (!CBatchReport::saveText(htmlPath, toHtml(survey, library, catalogue).toUtf8(), &error)
        || !CBatchReport::saveText(
            jsonPath, QJsonDocument(toJson(survey, library, catalogue)).toJson(), &error)) {
        print(stderr, QStringLiteral("modus2sivra: %1").arg(error));
        return false;
    }
    if (!options.json)
        print(stdout, tr("Report: %1, %2").arg(jsonPath, htmlPath));
    return true;
}

// Serves both stdout and the report file, so the two hold the same data. Some keys of an entry
// appear only when there is something to say, so a reader has to allow for their absence.
QJsonObject CSurveyCommand::toJson(
    const CArchiveSurvey &survey, CSchLibrary &library, const QString &catalogue)
{
    QJsonObject root;
    root.insert(QStringLiteral("formatVersion"), 1);
    root.insert(QStringLiteral("tool"), CSchModusConverter::version());
    root.insert(QStringLiteral("catalogue"), catalogue);
    QJsonObject totals;
    totals.insert(QStringLiteral("files"), survey.fileCount());
    totals.insert(QStringLiteral("schemes"), survey.countSchemes());
    totals.insert(QStringLiteral("broken"), survey.countBroken());
    // JSON numbers are doubles here, which hold whole numbers exactly up to 2 to the power of 53.
    totals.insert(QStringLiteral("bytes"), double(survey.totalBytes()));
    totals.insert(QStringLiteral("objects"), double(survey.totalObjects()));
    // Rounded to whole milliseconds: 1.23456 becomes 1234.56, then 1235, and is written as 1.235.
    totals.insert(QStringLiteral("seconds"), double(qRound64(survey.seconds * 1000)) / 1000);
    root.insert(QStringLiteral("totals"), totals);

    QJsonArray types;
    for (const Survey_Type_struct &type : survey.types()) {
        const CSchLibraryElement *element = library.getElementByModusIndex(type.modusIndex);
        QJsonObject entry;
        entry.insert(QStringLiteral("modusIndex"), type.modusIndex);
        entry.insert(QStringLiteral("known"), element != nullptr);
        // An unknown type gets no caption key at all, which differs from a known type whose
        // caption is empty.
        if (element)
            entry.insert(QStringLiteral("caption"), element->caption);
        entry.insert(QStringLiteral("objects"), type.objects);
        entry.insert(QStringLiteral("schemes"), type.schemes);
        types.append(entry);
    }
    root.insert(QStringLiteral("types"), types);

    QJsonArray files;
    for (int i = 0; i < survey.fileCount(); ++i) {
        const Survey_File_struct *file = survey.fileAt(i);
        QJsonObject entry;
        entry.insert(QStringLiteral("input"), file->input);
        entry.insert(QStringLiteral("kind"),
            file->style ? QStringLiteral("style") : QStringLiteral("scheme"));
        entry.insert(QStringLiteral("bytes"), double(file->size));
        entry.insert(QStringLiteral("objects"), file->objects);
        QJsonObject objectsOfType;
        // JSON keys are text, so the type index is turned into a string: five objects of type 12
        // become "12": 5.
        for (auto it = file->objectsOfType.cbegin(); it != file->objectsOfType.cend(); ++it)
            objectsOfType.insert(QString::number(it.key()), it.value());
        entry.insert(QStringLiteral("objectsOfType"), objectsOfType);
        entry.insert(QStringLiteral("technologicalData"), file->technologicalData);
        if (!file->xsde.isEmpty())
            entry.insert(QStringLiteral("xsde"), file->xsde);
        // The reason is held in the same field for both cases; the skipped flag only chooses the
        // key it is written under.
        if (!file->broken.isEmpty())
            entry.insert(
                file->skipped ? QStringLiteral("skipped") : QStringLiteral("broken"), file->broken);
        if (!file->kindWarning.isEmpty())
            entry.insert(QStringLiteral("kindMismatch"), file->kindWarning);
        files.append(entry);
    }
    root.insert(QStringLiteral("files"), files);
    root.insert(QStringLiteral("kindMismatches"), inputsOf(survey.kindMismatches()));
    root.insert(QStringLiteral("missingXsde"), inputsOf(survey.missingXsde()));
    QJsonArray duplicates;
    for (const QStringList &inputs : survey.duplicateNames())
        duplicates.append(QJsonArray::fromStringList(inputs));
    root.insert(QStringLiteral("duplicateNames"), duplicates);
    return root;
}

void CSurveyCommand::printText(const CArchiveSurvey &survey, CSchLibrary &library) const
{
    print(stdout,
        tr("Files: %1 (%2 schemes, %3 broken), %4, %5 objects")
            .arg(survey.fileCount())
            .arg(survey.countSchemes())
            .arg(survey.countBroken())
            .arg(CInputCheck::sizeText(survey.totalBytes()))
            .arg(survey.totalObjects()));
    print(stdout,
        tr("Catalogue: %1")
            .arg(CCommandOptions::catalogueName(options.libraryPath, options.libraryAddPath)));
    const QVector<Survey_Type_struct> types = survey.types();
    print(stdout, tr("Types: %1").arg(types.size()));
    for (const Survey_Type_struct &type : types) {
        const bool known = library.getElementByModusIndex(type.modusIndex) != nullptr;
        // The widths line the columns up: type 42 is padded on the left to five characters, and a
        // longer number is not cut. The caption is filled in last, so a "%1" in it is not taken
        // for a placeholder.
        print(stdout,
            tr("  typ %1  objects: %2  schemes: %3  %4")
                .arg(type.modusIndex, 5)
                .arg(type.objects, 7)
                .arg(type.schemes, 4)
                .arg(known ? captionOf(library, type.modusIndex) : tr("(unknown)")));
    }
    // The title must still hold a "%1" for the number of files. An empty list prints nothing, not
    // even the title.
    const auto printFiles
        = [](const QString &title, const QVector<const Survey_File_struct *> &files,
              bool withWarning) {
              if (files.isEmpty())
                  return;
              print(stdout, title.arg(files.size()));
              for (const Survey_File_struct *file : files)
                  print(stdout,
                      withWarning ? QStringLiteral("  %1: %2").arg(file->input, file->kindWarning)
                                  : QStringLiteral("  %1").arg(file->input));
          };
    printFiles(tr("Kind by name differs from the content: %1"), survey.kindMismatches(), true);
    // The title is filled in two steps. Here "in %1: %2" gets the folder and a literal "%1",
    // giving for example "in xsde: %1", and printFiles() then puts the count there: "in xsde: 3".
    printFiles(tr("Schemes with technological data but no XSDE file in %1: %2")
                   .arg(survey.xsdeFolder(), QStringLiteral("%1")),
        survey.missingXsde(), false);
    const QVector<QStringList> duplicates = survey.duplicateNames();
    if (!duplicates.isEmpty()) {
        print(stdout, tr("Duplicate scheme names: %1").arg(duplicates.size()));
        for (const QStringList &inputs : duplicates)
            print(stdout, QStringLiteral("  %1").arg(inputs.join(QStringLiteral(", "))));
    }
    if (survey.countBroken() > 0) {
        print(stdout, tr("Broken: %1").arg(survey.countBroken()));
        for (int i = 0; i < survey.fileCount(); ++i) {
            const Survey_File_struct *file = survey.fileAt(i);
            // A skipped file carries its reason in the same field, so the flag has to be tested
            // too. Such files are left out of this list but show up in the JSON and in the notes
            // of the HTML page.
            if (!file->broken.isEmpty() && !file->skipped)
                print(stdout, QStringLiteral("  %1: %2").arg(file->input, file->broken));
        }
    }
    print(stdout, tr("Time: %1 s").arg(QString::asprintf("%.3f", survey.seconds)));
}

// Builds the body section by section, with one rows string used again for each table; it must be
// cleared before the next table or the earlier rows would appear twice.
QString CSurveyCommand::toHtml(
    const CArchiveSurvey &survey, CSchLibrary &library, const QString &catalogue)
{
    using R = CBatchReport;
    // The sentence is put together first and escaped as a whole, so a "<" or "&" in the catalogue
    // name is shown as text. The name is filled in last, after the numbers.
    QString html = QStringLiteral("<p>%1</p>\n")
                       .arg(R::escapeHtml(
                           tr("%1 files (%2 schemes, %3 broken), %4, %5 objects; catalogue: %6")
                               .arg(survey.fileCount())
                               .arg(survey.countSchemes())
                               .arg(survey.countBroken())
                               .arg(CInputCheck::sizeText(survey.totalBytes()))
                               .arg(survey.totalObjects())
                               .arg(catalogue)));
    QString rows;
    for (const Survey_Type_struct &type : survey.types()) {
        const bool known = library.getElementByModusIndex(type.modusIndex) != nullptr;
        // For an unknown type captionOf() gives an empty string, so the caption cell is blank
        // beside the "no".
        rows += row({R::htmlNumberCell(type.modusIndex), R::htmlCell(known ? tr("yes") : tr("no")),
            R::htmlCell(captionOf(library, type.modusIndex)), R::htmlNumberCell(type.objects),
            R::htmlNumberCell(type.schemes)});
    }
    // The five titles stand in the order of the cells above; a column added to one has to be added
    // to the other.
    html += heading(tr("Types"))
        + table({tr("typ"), tr("known"), tr("caption"), tr("objects"), tr("schemes")}, rows);
    rows.clear();
    for (int i = 0; i < survey.fileCount(); ++i) {
        const Survey_File_struct *file = survey.fileAt(i);
        QStringList notes;
        // The reason of a skipped file also lands here. A file with both texts shows them in one
        // cell, parted by a semicolon.
        for (const QString &note : {file->broken, file->kindWarning}) {
            if (!note.isEmpty())
                notes << note;
        }
        // Seven cells, in the order of the seven titles given to table() below.
        rows
            += row({R::htmlCell(file->input), R::htmlCell(file->style ? tr("style") : tr("scheme")),
                R::htmlNumberCell(file->size), R::htmlNumberCell(file->objects),
                R::htmlCell(file->technologicalData ? tr("yes") : tr("no")),
                R::htmlCell(file->xsde), R::htmlCell(notes.join(QStringLiteral("; ")))});
    }
    html += heading(tr("Files"))
        + table({tr("input"), tr("kind"), tr("bytes"), tr("objects"), tr("technological data"),
                    tr("XSDE file"), tr("notes")},
            rows);
    const QVector<const Survey_File_struct *> missing = survey.missingXsde();
    // Unlike the types and the files, this section and the one on duplicates are left out when
    // they are empty.
    if (!missing.isEmpty()) {
        rows.clear();
        for (const Survey_File_struct *file : missing)
            rows += row({R::htmlCell(file->input)});
        html += heading(tr("Schemes with technological data but no XSDE file"))
            + table({tr("input")}, rows);
    }
    const QVector<QStringList> duplicates = survey.duplicateNames();
    if (!duplicates.isEmpty()) {
        rows.clear();
        // The name shown is the file name of the group's first input, so a group must hold at
        // least one; the second cell lists the full paths.
        for (const QStringList &inputs : duplicates)
            rows += row({R::htmlCell(QFileInfo(inputs.first()).fileName()),
                R::htmlCell(inputs.join(QStringLiteral(", ")))});
        html += heading(tr("Duplicate scheme names")) + table({tr("name"), tr("inputs")}, rows);
    }
    return R::htmlPage(tr("modus2sivra survey"), html);
}

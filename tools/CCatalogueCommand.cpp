/*
 * Serves a command with three actions on an XML catalogue of elements: print the built-in one,
 * check a file, or write a starter for an archive. run() looks at the action word and hands the
 * whole argument list to show(), checkFile() or init(), whose return value is the exit code.
 * check() makes one pass over the XML, with an ElementCheck holding the state of the element being
 * read and the findings going into one list. init() surveys the inputs first and passes the result
 * to starterCatalogue(), which adds entries to the built-in text. Findings go to standard output,
 * refusals and warnings to standard error.
 */
#include "CCatalogueCommand.h"

#include "CRunInputs.h"

#include "CArchiveSurvey.h"
#include "CBatchReport.h"
#include "CCommandHelp.h"
#include "CCommandOptions.h"
#include "CConsole.h"
#include "CConvertCommand.h"

#include "CSchLibrary.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QXmlStreamReader>

#include <cstdio>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CCatalogueCommand", text);
}

void print(FILE *stream, const QString &text)
{
    std::fputs(text.toLocal8Bit().constData(), stream);
    std::fputc('\n', stream);
}

// Gives back the code it was handed, so a caller can report and leave in one return statement.
// Both texts go in through one arg() call: with two chained calls, a "%2" inside a path would be
// taken for the second placeholder.
int fail(const QString &subject, const QString &reason, int code)
{
    print(stderr, QStringLiteral("modus2sivra: %1: %2").arg(subject, reason));
    return code;
}

// A whole-number attribute; on a missing or malformed value *problem says
// which and the result is 0.
int wholeNumber(const QXmlStreamAttributes &attributes, const char *name, QString *problem)
{
    const QString key = QLatin1String(name);
    // *problem is written only on a fault and never cleared, so a caller can make several calls
    // with one string and test it once at the end.
    if (!attributes.hasAttribute(key)) {
        *problem = tr("attribute \"%1\" is missing").arg(key);
        return 0;
    }
    const QString text = attributes.value(key).toString();
    bool ok = false;
    // Base 10 is fixed, so "0x10" is refused; so are "12.5" and a number too large for int.
    // toInt() then returns 0, which is the result promised above.
    const int value = text.toInt(&ok, 10);
    if (!ok)
        *problem = tr("attribute \"%1\" is \"%2\", not a whole number").arg(key, text);
    return value;
}

// The checks of one "Element" of a catalogue, its terminals included.
class ElementCheck
{
public:
    // Reads the start tag, on which the reader must still stand, and reports its faults at once.
    // The list of findings belongs to the caller and has to outlive this object.
    ElementCheck(const QXmlStreamReader &reader, QStringList *findings)
        : findings(findings), line(reader.lineNumber())
    {
        const QXmlStreamAttributes attributes = reader.attributes();
        name = attributes.value(QLatin1String("name")).toString();
        objectClass = attributes.value(QLatin1String("class")).toString();
        hasIndex = attributes.hasAttribute(QLatin1String("modusIndex"));
        if (name.isEmpty())
            add(line, tr("the element has no name"));
        if (!attributes.hasAttribute(QLatin1String("class")))
            add(line, tr("element \"%1\": attribute \"class\" is missing").arg(name));
        else if (!CCommandOptions::objectClasses().contains(objectClass))
            add(line,
                tr("element \"%1\": class \"%2\" is not one the converter acts on (%3)")
                    .arg(name, objectClass, knownClasses()));
        // The size has to be known before the first addTerminal(), which measures the terminals
        // against it.
        width = number(attributes, "width");
        height = number(attributes, "height");
        if (hasIndex)
            modusIndex = number(attributes, "modusIndex");
    }

    void addTerminal(const QXmlStreamReader &reader)
    {
        const QXmlStreamAttributes attributes = reader.attributes();
        const int at = int(reader.lineNumber());
        // Counted before any check, so a terminal with a bad attribute still takes its place: if
        // the second is malformed, a third with number 3 is still right.
        ++terminals;
        QString problem;
        // The three reads share one string, so when several attributes are bad the last one is the
        // one reported, and the terminal does not reach the shape.
        const int terminalNumber = wholeNumber(attributes, "number", &problem);
        const int x = wholeNumber(attributes, "x", &problem);
        const int y = wholeNumber(attributes, "y", &problem);
        if (!problem.isEmpty()) {
            add(at, tr("element \"%1\", terminal %2: %3").arg(name).arg(terminals).arg(problem));
            return;
        }
        if (terminalNumber != terminals)
            add(at,
                tr("element \"%1\": terminal %2 of the list has number %3; terminals are "
                   "numbered 1, 2, 3 ... in order")
                    .arg(name)
                    .arg(terminals)
                    .arg(terminalNumber));
        // Points on the border count as inside: in a 32x32 frame 32,16 passes and 33,16 does not.
        if (x < 0 || y < 0 || x > width || y > height)
            add(at,
                tr("element \"%1\": terminal %2 at %3,%4 lies outside the element's %5x%6 frame")
                    .arg(name)
                    .arg(terminalNumber)
                    .arg(x)
                    .arg(y)
                    .arg(width)
                    .arg(height));
        shape += QStringLiteral(" %1:%2,%3").arg(terminalNumber).arg(x).arg(y);
    }

    // What a look-up by name finds: elements of one name must agree on it.
    QString signature() const
    {
        // For a 32x32 element of class "object" with terminals at 0,16 and 32,16 this is "object
        // 32x32 1:0,16 2:32,16". It is complete only once the last terminal has been added.
        return QStringLiteral("%1 %2x%3%4").arg(objectClass).arg(width).arg(height).arg(shape);
    }

    QStringList *findings;
    int line = 0;
    QString name;
    QString objectClass;
    bool hasIndex = false;
    int modusIndex = 0;
    int width = 0;
    int height = 0;

private:
    void add(qint64 at, const QString &text) { *findings << tr("line %1: %2").arg(at).arg(text); }

    int number(const QXmlStreamAttributes &attributes, const char *attribute)
    {
        QString problem;
        const int value = wholeNumber(attributes, attribute, &problem);
        if (!problem.isEmpty())
            add(line, tr("element \"%1\": %2").arg(name, problem));
        return value;
    }

    static QString knownClasses()
    {
        QStringList classes = CCommandOptions::objectClasses().values();
        // Sorted so that the message reads the same whatever order the collection gives its values
        // in.
        classes.sort();
        return classes.join(QStringLiteral(", "));
    }

    int terminals = 0;
    QString shape;
};

} // namespace

// Keeps the nesting depth by hand: the root is 1, "Element" and "Translate" are looked for at 2
// and "Terminal" at 3. The same names at deeper levels are passed over without a finding.
QStringList CCatalogueCommand::check(const QByteArray &catalogue)
{
    QStringList findings;
    const auto add = [&findings](qint64 line, const QString &text) {
        findings << tr("line %1: %2").arg(line).arg(text);
    };
    QXmlStreamReader reader(catalogue);
    QHash<int, int> indexLines; // type index -> line of its first element
    QHash<QString, QPair<int, QString>> names; // name -> line and signature of the first
    int elements = 0;
    int indexed = 0;
    int depth = 0;
    qint64 rootLine = 1;
    ElementCheck *element = nullptr;
    // Waits for the end tag because the signature includes the terminals. The findings still carry
    // the line taken at the start tag.
    const auto finishElement = [&] {
        if (element->hasIndex) {
            ++indexed;
            // The first element with an index keeps the entry, so a third duplicate also points to
            // the first and not to the second.
            const auto first = indexLines.constFind(element->modusIndex);
            if (first != indexLines.constEnd())
                add(element->line,
                    tr("element \"%1\": modusIndex %2 is already given at line %3; only the "
                       "first is used")
                        .arg(element->name)
                        .arg(element->modusIndex)
                        .arg(first.value()));
            else
                indexLines.insert(element->modusIndex, element->line);
        }
        const auto first = names.constFind(element->name);
        if (first == names.constEnd())
            names.insert(element->name, qMakePair(element->line, element->signature()));
        else if (first->second != element->signature())
            add(element->line,
                tr("element \"%1\": the name is already given at line %2 to an element of "
                   "another class, size or terminals; a look-up by name finds only the first")
                    .arg(element->name)
                    .arg(first->first));
        delete element;
        element = nullptr;
    };
    // atEnd() is also true after an error, so malformed XML ends the loop as well.
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isEndElement()) {
            // Tested before the depth goes down, while it is still that of the element being
            // closed. A self-closing "Element" comes here too, as the reader gives it an end
            // token.
            if (depth == 2 && element)
                finishElement();
            --depth;
            continue;
        }
        if (!reader.isStartElement())
            continue;
        ++depth;
        const QStringRef name = reader.name();
        if (depth == 1 && name != QLatin1String("SchemeElementLibrary")) {
            add(reader.lineNumber(),
                tr("the document element is \"%1\", not \"SchemeElementLibrary\"")
                    .arg(name.toString()));
            // With another root the rest would be judged by the wrong rules, so this is the only
            // finding. No element is open yet, so nothing has to be freed.
            return findings;
        }
        if (depth == 1)
            rootLine = reader.lineNumber();
        if (depth == 2 && name == QLatin1String("Element")) {
            ++elements;
            element = new ElementCheck(reader, &findings);
        } else if (depth == 3 && element && name == QLatin1String("Terminal")) {
            element->addTerminal(reader);
        } else if (depth == 2 && name == QLatin1String("Translate")
            && reader.attributes().value(QLatin1String("word")).isEmpty()) {
            add(reader.lineNumber(), tr("a \"Translate\" entry without \"word\""));
        }
    }
    // Not null only when the document broke off inside an "Element"; the end tag would have freed
    // it.
    delete element;
    // After an error the counts are incomplete, so the two tests further down would prove nothing.
    if (reader.hasError()) {
        add(reader.lineNumber(),
            tr("not well-formed XML (column %1): %2")
                .arg(reader.columnNumber())
                .arg(reader.errorString()));
        return findings;
    }
    if (elements == 0)
        add(rootLine, tr("no \"Element\" entries, so no object could be converted"));
    else if (indexed == 0)
        add(rootLine, tr("no \"Element\" has a \"modusIndex\", so no object could be converted"));
    return findings;
}

QByteArray CCatalogueCommand::starterCatalogue(const CArchiveSurvey &survey)
{
    QFile builtIn(CSchLibrary::defaultCataloguePath());
    builtIn.open(QIODevice::ReadOnly);
    QByteArray text = builtIn.readAll();
    // The constructor reads MODUS2SIVRA_ELEMENT_LIBRARY when it is set; the
    // starter lists what the built-in catalogue lacks, so read that one then.
    CSchLibrary library;
    if (library.sourcePath() != CSchLibrary::defaultCataloguePath())
        library.loadDefault();
    QByteArray entries;
    for (const Survey_Type_struct &type : survey.types()) {
        if (library.getElementByModusIndex(type.modusIndex))
            continue;
        const bool sized = type.width > 0 && type.height > 0;
        // Each entry sits inside an XML comment, so it has no effect until a person takes it out.
        // The text between the marks must stay free of "--", which XML forbids in a comment. Type
        // 42 with a 40x20 frame gets modusIndex="42", name="type_42", caption="Type 42",
        // width="40" and height="20".
        entries += QStringLiteral(
            "\n    <!-- typ %1: %2 objects in %3 schemes; %4. Give the element its name, "
            "class, caption, size and terminals, then take it out of this comment.\n"
            "    <Element modusIndex=\"%1\" name=\"type_%1\" class=\"object\" "
            "caption=\"Type %1\" width=\"%5\" height=\"%6\"/>\n    -->\n")
                       .arg(type.modusIndex)
                       .arg(type.objects)
                       .arg(type.schemes)
                       .arg(sized ? tr("the size is the most common frame of its objects")
                                  : tr("its objects give no size, 32x32 is a placeholder"))
                       .arg(sized ? type.width : 32)
                       .arg(sized ? type.height : 32)
                       .toUtf8();
    }
    const QByteArray end = "</SchemeElementLibrary>";
    // The last match is taken, since the closing tag of the root ends the document. Without a
    // match, or with nothing to add, the text is returned as read.
    const int at = text.lastIndexOf(end);
    if (!entries.isEmpty() && at >= 0)
        text.insert(at,
            "    <!-- Types of the archive that this catalogue does not know -->" + entries + "\n");
    return text;
}

int CCatalogueCommand::run(const QStringList &arguments)
{
    const QString action = arguments.value(2);
    const bool help
        = arguments.contains(QStringLiteral("--help")) || arguments.contains(QStringLiteral("-h"));
    // Comes before the test for --help because init() has a parser and a help text of its own.
    if (action == QLatin1String("init"))
        return init(arguments);
    if (help || action.isEmpty()) {
        // Asked for, the help goes to standard output with exit code 0; shown because the action
        // is missing, it goes to standard error with 64. In "catalogue --help" the option itself
        // is the action, so this counts as asked for.
        CConsole::printText(action.isEmpty() ? stderr : stdout,
            CCommandHelp::helpText(
                tr("Usage: modus2sivra catalogue show\n"
                   "       modus2sivra catalogue check FILE\n"
                   "       modus2sivra catalogue init INPUT... -o FILE [--force] [--kind ...] "
                   "[-j N]\n\n"
                   "show prints the built-in element catalogue; check reports what is wrong "
                   "with a catalogue file, with line numbers (exit 0 when clean, 1 with "
                   "findings); init writes a starter catalogue for an archive.\n"),
                QStringLiteral("catalogue")));
        return action.isEmpty() ? UsageError : Success;
    }
    if (action == QLatin1String("show"))
        return show(arguments);
    if (action == QLatin1String("check"))
        return checkFile(arguments);
    return fail(QStringLiteral("catalogue"), tr("\"%1\" is not show, check or init").arg(action),
        UsageError);
}

int CCatalogueCommand::show(const QStringList &arguments)
{
    if (arguments.size() > 3)
        return fail(QStringLiteral("catalogue show"), tr("takes no arguments"), UsageError);
    QFile file(CSchLibrary::defaultCataloguePath());
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.fileName(), file.errorString(), Findings);
    const QByteArray text = file.readAll();
    std::fwrite(text.constData(), 1, size_t(text.size()), stdout);
    return Success;
}

int CCatalogueCommand::checkFile(const QStringList &arguments)
{
    if (arguments.size() != 4)
        return fail(QStringLiteral("catalogue check"), tr("takes exactly one FILE"), UsageError);
    const QString path = arguments.at(3);
    const QFileInfo info(path);
    if (info.isDir())
        return fail(path, tr("is a folder, not a catalogue file"), UsageError);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(path, tr("cannot be opened: %1").arg(file.errorString()), Findings);
    const QStringList findings = check(file.readAll());
    for (const QString &finding : findings)
        print(stdout, QStringLiteral("%1: %2").arg(path, finding));
    if (findings.isEmpty())
        print(stdout, tr("%1: no findings").arg(path));
    return findings.isEmpty() ? Success : Findings;
}

int CCatalogueCommand::init(const QStringList &arguments)
{
    QCommandLineParser parser;
    CCommandHelp::addHelpOption(parser);
    parser.addPositionalArgument(QStringLiteral("INPUT"),
        tr("Modus files, or folders searched for *.xml files."), QStringLiteral("INPUT..."));
    const QCommandLineOption outputOption({QStringLiteral("o"), QStringLiteral("output")},
        tr("Write the starter catalogue to FILE (required)."), QStringLiteral("FILE"));
    const QCommandLineOption forceOption(
        QStringLiteral("force"), tr("Replace FILE when it exists."));
    const QCommandLineOption jobsOption({QStringLiteral("j"), QStringLiteral("jobs")},
        tr("Read N files at a time (default: the number of processor cores)."), QStringLiteral("N"),
        QString::number(QThread::idealThreadCount()));
    parser.addOptions({outputOption, forceOption, jobsOption, CCommandOptions::kindOption()});
    // parse() only records errors, where process() would print them and end the program itself, so
    // the exit code stays in this function's hands.
    if (!parser.parse(arguments))
        return fail(QStringLiteral("catalogue init"), parser.errorText(), UsageError);
    if (parser.isSet(QStringLiteral("help"))) {
        CConsole::printText(
            stdout, CCommandHelp::helpText(parser, QStringLiteral("catalogue init")));
        return Success;
    }
    // The first two positional arguments are the words "catalogue" and "init"; parse() has already
    // dropped the program name.
    const QStringList inputs = parser.positionalArguments().mid(2);
    const QString output = parser.value(outputOption);
    if (inputs.isEmpty() || output.isEmpty())
        return fail(QStringLiteral("catalogue init"), tr("needs at least one INPUT and -o FILE"),
            UsageError);
    bool ok = false;
    const int jobs = parser.value(jobsOption).toInt(&ok);
    if (!ok || jobs < 1 || jobs > 1024)
        return fail(QStringLiteral("-j"),
            tr("\"%1\" is not a number of jobs from 1 to 1024").arg(parser.value(jobsOption)),
            UsageError);
    CSchModusConverter::InputKind kind = CSchModusConverter::InputKind::Auto;
    if (!CCommandOptions::readKind(parser, &kind))
        return UsageError;
    // Refuses before the survey, so no input is read in vain.
    if (QFileInfo::exists(output) && !parser.isSet(forceOption))
        return fail(output, tr("exists; give --force to replace it"), Findings);

    CArchiveSurvey survey;
    survey.setKind(kind);
    survey.setCollectFrameSizes(true);
    survey.run(inputs, jobs);
    CRunInputs read;
    for (int i = 0; i < survey.fileCount(); ++i)
        read.add(survey.fileAt(i)->input, tr("the input %1"));
    QString replaced;
    // Has to follow the run, as the list of input files comes from the survey. An existing output
    // gets this far only with --force, and even then it must not be one of the inputs.
    if (read.wouldReplace(output, &replaced))
        return fail(output, tr("would overwrite %1").arg(replaced), UsageError);
    for (int i = 0; i < survey.fileCount(); ++i) {
        const Survey_File_struct *file = survey.fileAt(i);
        // A file that could not be read brings a warning, not a failure: the starter is still made
        // from the others. Skipped files go unmentioned.
        if (!file->broken.isEmpty() && !file->skipped)
            print(stderr,
                tr("modus2sivra: %1: warning: not read: %2").arg(file->input, file->broken));
    }
    QString error;
    if (!CBatchReport::saveText(output, starterCatalogue(survey), &error)) {
        print(stderr, QStringLiteral("modus2sivra: %1").arg(error));
        return Findings;
    }
    print(stdout, tr("%1 files read -> %2").arg(survey.fileCount()).arg(output));
    return Success;
}

/*
 * Holds one table of commands and derives from it the help a user sees: the short usage list, the
 * help of a command, the man page and the bash completion script. helpText() tidies the text of a
 * QCommandLineParser and appends the examples and exit codes from the table. For the man page and
 * the script, collectHelpTexts() runs the commands with --help while the file-wide pointer
 * "collected" is set, which makes helpText() store its result instead of returning it; optionsIn()
 * then reads the options back out of the stored texts. A mistyped command is matched against the
 * same table.
 */
#include "CCommandHelp.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CCommandHelp", text);
}

const char programName[] = "modus2sivra";

// While the man page or the completion script is being made, the help texts
// of the commands are kept here instead of being printed.
QHash<QString, QString> *collected = nullptr;

// The braces fill name, synopsis, summary, examples and exit codes in that order. The examples
// alternate between a command line and its explanation; the readers take them in pairs, so an
// unpaired last one would not be shown. The order of the entries is the order in the usage list,
// the man page and the completion script.
QVector<Command_Help_struct> makeCommands()
{
    const QString usageError = tr("wrong usage: an unknown option, a missing or wrong value");
    QVector<Command_Help_struct> commands;
    commands.append({QStringLiteral("convert"),
        QStringLiteral("INPUT [-o OUTPUT] [--library FILE] [--library-add FILE] [--xsde FILE] "
                       "[--kind scheme|style|auto] [--audit FILE] [--fail-on-loss] "
                       "[--preview DIR] [--json] [-q | -v]"),
        tr("Convert one Modus scheme or style file."),
        {QStringLiteral("modus2sivra convert scheme.xml"),
            tr("writes scheme.sivra.xml beside the input"),
            QStringLiteral("modus2sivra convert scheme.xml -o out/scheme.xml --xsde scheme.xsde"),
            tr("keeps the equipment recorded in the XSDE file"),
            QStringLiteral("modus2sivra convert Boxstyle-ps7.xml --kind scheme"),
            tr("converts a scheme whose name looks like a style file's as a scheme"),
            QStringLiteral("cat scheme.xml | modus2sivra convert - -o - > scheme.sivra.xml"),
            tr("reads standard input, writes the document to standard output, the summary to "
               "standard error"),
            QStringLiteral("modus2sivra convert scheme.xml --json -q"),
            tr("the summary as one JSON object, nothing else")},
        {{0, tr("converted")},
            {1,
                tr("the input could not be read or converted, or the output "
                   "not written")},
            {2, tr("the element catalogue cannot be used")},
            {3,
                tr("with --fail-on-loss: objects were lost, the document had errors or its "
                   "kind looked wrong")},
            {64, usageError}}});
    commands.append({QStringLiteral("batch"),
        QStringLiteral("INPUT... -d OUTDIR [-j N] [--report FILE] [--xsde-dir DIR] "
                       "[--library FILE] [--library-add FILE] [--kind ...] [--force] "
                       "[--audit-dir DIR] [--fail-on-loss] [--dry-run] [--shard K/N] "
                       "[--preview DIR] [--json] [-q | -v]"),
        tr("Convert every Modus file of folders and files into one output folder."),
        {QStringLiteral("modus2sivra batch archive/ -d converted/ --report report.json"),
            tr("converts the archive on every core, writes report.json and report.html"),
            QStringLiteral("modus2sivra batch archive/ -d converted/ --shard 2/8 --report "
                           "shard-2.json"),
            tr("converts the second of eight stable shares of the archive"),
            QStringLiteral("modus2sivra batch archive/ -d converted/ --dry-run"),
            tr("lists what would be converted or skipped, and why"),
            QStringLiteral("modus2sivra batch archive/ -d converted/ --preview pictures/ "
                           "--report report.html"),
            tr("also draws every scheme; the report shows a thumbnail per file"),
            QStringLiteral("modus2sivra batch archive/ -d converted/ --json | jq .totals"),
            tr("the summary as the report's JSON object, with formatVersion and exitStatus")},
        {{0, tr("every file converted or up to date")},
            {1,
                tr("a file failed, the report was not written, or another batch runs in "
                   "OUTDIR")},
            {2, tr("the element catalogue cannot be used")},
            {3,
                tr("with --fail-on-loss: a file lost objects, had document errors or a kind "
                   "warning")},
            {64, usageError}, {130, tr("interrupted (Ctrl-C or SIGTERM)")}}});
    commands.append({QStringLiteral("links"),
        QStringLiteral("(-o OUTPUT | --find EQUIP) [--root DIR] [--json] [-q] XSDE..."),
        tr("Index the equipment of XSDE files and folders into an equipment-links document."),
        {QStringLiteral("modus2sivra links -o links.xml xsde/"),
            tr("indexes every *.xsde file below xsde/, each named by its path below it"),
            QStringLiteral("modus2sivra links --find C0E003EE1B4D4C8E9F10A00000000006 xsde/"),
            tr("prints the files that refer to one equipment identifier")},
        {{0, tr("every file read, the document written")},
            {1, tr("a file could not be read, or the document not written")}, {64, usageError}}});
    commands.append({QStringLiteral("survey"),
        QStringLiteral("INPUT... [--xsde-dir DIR] [--library FILE] [--library-add FILE] "
                       "[--kind ...] [-j N] [--json] [--report FILE]"),
        tr("Look at an archive before converting it; converts nothing."),
        {QStringLiteral("modus2sivra survey archive/ --xsde-dir xsde/"),
            tr("type indexes, kind mismatches, schemes without their XSDE file"),
            QStringLiteral("modus2sivra survey archive/ --json | jq .totals"),
            tr("the same as one JSON object")},
        {{0, tr("every file read")}, {1, tr("a file could not be read")},
            {2, tr("the element catalogue cannot be used")}, {64, usageError}}});
    commands.append({QStringLiteral("render"),
        QStringLiteral("INPUT -o OUT.svg|OUT.png [--page N] [--width PX] [--audit FILE] "
                       "[--library FILE]"),
        tr("Draw one page of a converted document or of a Modus scheme."),
        {QStringLiteral("modus2sivra render converted/scheme.sivra.xml -o scheme.png"),
            tr("page 1 of the output, fitted into 2000 pixels"),
            QStringLiteral("modus2sivra render scheme.xml -o input.svg --page 2 --audit "
                           "audit.json"),
            tr("page 2 of the input, the lost objects outlined in red")},
        {{0, tr("drawn")},
            {1, tr("not a scheme document, no such page, or the picture not written")},
            {64, usageError}}});
    // The codes here repeat CCatalogueCommand::ExitCode by hand, so a change there has to be made
    // here as well.
    commands.append({QStringLiteral("catalogue"),
        QStringLiteral("show | check FILE | init INPUT... -o FILE [--force]"),
        tr("Print, check or start an element catalogue."),
        {QStringLiteral("modus2sivra catalogue show > catalogue.xml"),
            tr("prints the built-in catalogue"),
            QStringLiteral("modus2sivra catalogue check mine.xml"),
            tr("reports what is wrong with a catalogue, with line numbers"),
            QStringLiteral("modus2sivra catalogue init archive/ -o mine.xml"),
            tr("writes a starter catalogue with an entry for each unknown type")},
        {{0, tr("done; check: no findings")},
            {1, tr("check: findings; init: the file exists or cannot be written")},
            {64, usageError}}});
    // CCatalogueCommand::init() asks helpText() for this very name, so the two words must stay as
    // they are or its examples and exit codes drop out of the help.
    commands.append({QStringLiteral("catalogue init"),
        QStringLiteral("INPUT... -o FILE [--force] [--kind ...] [-j N]"),
        tr("Write a starter catalogue for an archive."),
        {QStringLiteral("modus2sivra catalogue init archive/ -o mine.xml"),
            tr("the built-in catalogue and a commented entry for each unknown type")},
        {{0, tr("written")}, {1, tr("the file exists (without --force) or cannot be written")},
            {64, usageError}}});
    // There is no entry named "report" alone, so this one is listed by usage() in its own right.
    commands.append({QStringLiteral("report merge"),
        QStringLiteral("REPORT.json... --report ALL.json"),
        tr("Join the batch reports of the shards of one archive into one report."),
        {QStringLiteral("modus2sivra report merge shard-*.json --report all.json"),
            tr("writes all.json and all.html")},
        {{0, tr("the report written")},
            {1, tr("a report could not be read, or the report not written")}, {64, usageError}}});
    commands.append({QStringLiteral("help"), QStringLiteral("[COMMAND]"),
        tr("Show the help of a command (the same as COMMAND --help)."),
        {QStringLiteral("modus2sivra help batch"), tr("the options of batch")},
        {{0, tr("the help shown")}, {64, tr("unknown command")}}});
    return commands;
}

// "  -o, --output <OUTPUT>    Write ..." into its names and the start of
// its description.
bool readOptionRow(const QString &line, Help_Option_struct *option)
{
    // Two spaces and a dash start a row; the names then run as far as the first gap of two or more
    // blanks. The description may be missing, in which case the second capture is empty and
    // optionsIn() adds the text from the lines after it.
    static const QRegularExpression row(QStringLiteral("^  (-\\S.*?)(?:\\s{2,}(.*))?$"));
    const QRegularExpressionMatch match = row.match(line);
    if (!match.hasMatch())
        return false;
    option->names.clear();
    option->valueName.clear();
    for (QString name : match.captured(1).split(QStringLiteral(", "))) {
        // "--output <FILE>" has " <" at 8: the value name is the rest from 10, "FILE>", less its
        // last character, and the name is cut to "--output". A row can list several names but
        // keeps one value name.
        const int value = name.indexOf(QStringLiteral(" <"));
        if (value >= 0) {
            option->valueName = name.mid(value + 2).chopped(1);
            name.truncate(value);
        }
        option->names << name.trimmed();
    }
    option->description = match.captured(2).trimmed();
    return true;
}

// The words of `text` in lines of at most 79 columns, the first indented by
// `indent` and the others by `hangingIndent`; a bracketed group ("[-o
// OUTPUT]") is never broken.
QString wrapped(const QString &text, int indent, int hangingIndent)
{
    // A group in round or square brackets is one word, blanks included. The alternatives are tried
    // in order, so the groups must come before the plain run of non-blanks.
    static const QRegularExpression word(QStringLiteral("\\[[^\\]]*\\]|\\([^)]*\\)|\\S+"));
    QString result;
    QString line = QString(indent, QLatin1Char(' '));
    bool empty = true;
    QRegularExpressionMatchIterator it = word.globalMatch(text);
    while (it.hasNext()) {
        const QString next = it.next().captured();
        // The 1 is the blank before the word: a line of 70 takes a word of 8 and ends at 79, while
        // a word of 9 goes to the next line. On an empty line the test is skipped, so a group
        // longer than the width stands alone instead of leaving a blank line before it.
        if (!empty && line.size() + 1 + next.size() > 79) {
            result += line + QLatin1Char('\n');
            line = QString(hangingIndent, QLatin1Char(' '));
            empty = true;
        }
        line += (empty ? QString() : QStringLiteral(" ")) + next;
        empty = false;
    }
    return result + line + QLatin1Char('\n');
}

// "catalogue init" is told about under "catalogue" in the list of commands.
bool isListedUnder(const QString &name, const QVector<Command_Help_struct> &commands)
{
    // "catalogue init" gives "catalogue", which is an entry, so the result is true; "report merge"
    // gives "report", which is none, so it is false. A one-word name equals its own first word and
    // is false too.
    const QString word = name.section(QLatin1Char(' '), 0, 0);
    return word != name
        && std::any_of(commands.cbegin(), commands.cend(),
            [&word](const Command_Help_struct &help) { return help.name == word; });
}

} // namespace

const QVector<Command_Help_struct> &CCommandHelp::commands()
{
    // Built on the first call and kept for the whole run, so pointers into it stay good. The
    // translated texts are fixed at that moment; a translator installed later has no effect on
    // them.
    static const QVector<Command_Help_struct> table = makeCommands();
    return table;
}

// Matches the full name, so "report" gives null while "report merge" is found. The caller does not
// own the result.
const Command_Help_struct *CCommandHelp::command(const QString &name)
{
    for (const Command_Help_struct &help : commands()) {
        if (help.name == name)
            return &help;
    }
    return nullptr;
}

// Goes by first words, so "report" is a command here although command() does not find it.
bool CCommandHelp::isCommand(const QString &word)
{
    return std::any_of(
        commands().cbegin(), commands().cend(), [&word](const Command_Help_struct &help) {
            return help.name.section(QLatin1Char(' '), 0, 0) == word;
        });
}

// An ordinary option, unlike the one from the parser's own addHelpOption(): the command has to
// test for it, as CCatalogueCommand::init() does after parse().
void CCommandHelp::addHelpOption(QCommandLineParser &parser)
{
    parser.addOption(QCommandLineOption({QStringLiteral("h"), QStringLiteral("help")},
        tr("Show this help: the options, examples and exit codes.")));
}

QString CCommandHelp::examplesAndExitCodes(const Command_Help_struct &help)
{
    QString text;
    if (!help.examples.isEmpty()) {
        text += QLatin1Char('\n') + tr("Examples:") + QLatin1Char('\n');
        for (int i = 0; i + 1 < help.examples.size(); i += 2)
            text += QStringLiteral("  %1\n      %2\n")
                        .arg(help.examples.at(i), help.examples.at(i + 1));
    }
    text += QLatin1Char('\n') + tr("Exit codes:") + QLatin1Char('\n');
    // The code is padded on the left to three places, which lines up 0, 64 and 130.
    for (const auto &code : help.exitCodes)
        text += QStringLiteral("  %1  %2\n").arg(code.first, 3).arg(code.second);
    return text;
}

// Rewrites the parser's text for one command, then lets the other overload add the table's part.
// For "catalogue init" the first line "Usage: PATH [options] INPUT..." becomes "Usage: ", the
// program's name and "catalogue init [options] INPUT...".
QString CCommandHelp::helpText(const QCommandLineParser &parser, const QString &command)
{
    QStringList lines = parser.helpText().split(QLatin1Char('\n'));
    // The parser's usage line names the program as it was started (a build
    // path) and puts "[options]" before the command.
    if (!lines.isEmpty() && lines.first().startsWith(QLatin1String("Usage: "))) {
        QString rest = lines.first().mid(int(qstrlen("Usage: ")));
        // Drops the program path up to the first blank; what is left starts with "[options]",
        // which is removed next and put back after the command.
        rest = rest.mid(rest.indexOf(QLatin1Char(' ')) + 1);
        rest.remove(QRegularExpression(QStringLiteral("^\\[options\\] ?")));
        const QString word = command.section(QLatin1Char(' '), 0, 0);
        if (rest == word || rest.startsWith(word + QLatin1Char(' ')))
            rest = rest.mid(word.size()).trimmed();
        lines.first() = QStringLiteral("Usage: %1 %2 [options]%3")
                            .arg(QLatin1String(programName), command,
                                rest.isEmpty() ? QString() : QLatin1Char(' ') + rest);
    }
    // The row of the command's own name among the arguments says nothing.
    const QString commandRow = QStringLiteral("  %1 ").arg(command.section(QLatin1Char(' '), 0, 0));
    lines.erase(std::remove_if(lines.begin(), lines.end(),
                    [&commandRow](const QString &line) {
                        return line.startsWith(commandRow)
                            && line.trimmed().endsWith(QLatin1String("The command."));
                    }),
        lines.end());
    return helpText(lines.join(QLatin1Char('\n')), command);
}

QString CCommandHelp::helpText(const QString &usageAndOptions, const QString &command)
{
    QString text = usageAndOptions;
    // The part appended next begins with a newline that is meant as a blank line, so the text
    // before it has to end its last line.
    if (!text.endsWith(QLatin1Char('\n')))
        text += QLatin1Char('\n');
    const Command_Help_struct *help = CCommandHelp::command(command);
    if (help)
        text += examplesAndExitCodes(*help);
    // The key must be the table's name for the command, since manPage() and completionScript()
    // look the texts up by it. The caller receives an empty string and so has nothing to print.
    if (collected) {
        collected->insert(command, text);
        return QString();
    }
    return text;
}

QString CCommandHelp::usage()
{
    QString text = tr("Usage:") + QLatin1Char('\n');
    for (const Command_Help_struct &help : commands()) {
        if (isListedUnder(help.name, commands()))
            continue;
        // The synopsis wraps with a hanging indent of 8, deeper than the 6 of the summary below
        // it, which keeps the two apart.
        text += wrapped(QStringLiteral("%1 %2 %3")
                            .arg(QLatin1String(programName), help.name, help.synopsis),
                    2, 8)
            + QStringLiteral("      %1\n").arg(help.summary);
    }
    text += QStringLiteral("  %1 --help | --version\n\n").arg(QLatin1String(programName));
    text += tr("Converts Modus scheme files into Sivra scheme documents and Modus style\n"
               "files (a name containing \"XStyle\") into Sivra style-of-scheme documents;\n"
               "indexes XSDE files into an equipment-links document.\n"
               "Run \"modus2sivra help COMMAND\" (or \"modus2sivra COMMAND --help\") for the\n"
               "options, examples and exit codes of a command.\n");
    return text;
}

int CCommandHelp::editDistance(const QString &a, const QString &b)
{
    // Optimal string alignment: insertions, deletions, replacements and
    // swaps of two neighbours each count one.
    const int n = a.size();
    const int m = b.size();
    // d[i][j] is the distance between the first i characters of a and the first j of b. Row and
    // column 0 compare with an empty text, so they count up. An empty a or b skips the main loops
    // and gives the length of the other.
    QVector<QVector<int>> d(n + 1, QVector<int>(m + 1));
    for (int i = 0; i <= n; ++i)
        d[i][0] = i;
    for (int j = 0; j <= m; ++j)
        d[0][j] = j;
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= m; ++j) {
            const int cost = a.at(i - 1) == b.at(j - 1) ? 0 : 1;
            d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost});
            // The last two characters are the same pair crosswise, so one swap on top of the text
            // before them may be cheaper: "btach" to "batch" costs 1, where two replacements would
            // cost 2.
            if (i > 1 && j > 1 && a.at(i - 1) == b.at(j - 2) && a.at(i - 2) == b.at(j - 1))
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    }
    return d[n][m];
}

QString CCommandHelp::nearestCommand(const QString &typed)
{
    QString nearest;
    int best = 3; // more than two edits is another word
    for (const Command_Help_struct &help : commands()) {
        const QString name = help.name.section(QLatin1Char(' '), 0, 0);
        // Only the typed word is lowered; the table's names are lower case already. "surevy" is 1
        // away from "survey" and is accepted, while an empty word is at least 4 away from any name
        // and gives an empty result.
        const int distance = editDistance(typed.toLower(), name);
        // Strictly less, so of two names equally near the earlier in the table wins.
        if (distance < best) {
            best = distance;
            nearest = name;
        }
    }
    return nearest;
}

QString CCommandHelp::unknownCommand(const QString &typed)
{
    const QString nearest = nearestCommand(typed);
    if (nearest.isEmpty())
        return tr("unknown command \"%1\"").arg(typed);
    return tr("unknown command \"%1\"; did you mean \"%2\"?").arg(typed, nearest);
}

QVector<Help_Option_struct> CCommandHelp::optionsIn(const QString &helpText)
{
    // Reads the block between the line "Options:" and the next blank line. Stopping there matters,
    // as the lines after it would otherwise be appended to the last option's description.
    QVector<Help_Option_struct> options;
    bool inOptions = false;
    for (const QString &line : helpText.split(QLatin1Char('\n'))) {
        if (line == QLatin1String("Options:")) {
            inOptions = true;
            continue;
        }
        if (!inOptions)
            continue;
        if (line.trimmed().isEmpty())
            break;
        Help_Option_struct option;
        if (readOptionRow(line, &option))
            options.append(option);
        else if (!options.isEmpty())
            options.last().description += QLatin1Char(' ') + line.trimmed();
    }
    // When the row itself had no description, the joined one starts with a blank.
    for (Help_Option_struct &option : options)
        option.description = option.description.trimmed();
    return options;
}

QHash<QString, QString> CCommandHelp::collectHelpTexts(const CommandRunner &runCommand)
{
    // runCommand must execute the command in this process, for the texts arrive through the
    // pointer set here and not through its output. The pointer goes back to null before the
    // function returns, as the hash it points to is a local.
    QHash<QString, QString> texts;
    collected = &texts;
    for (const Command_Help_struct &help : commands()) {
        if (help.name == QLatin1String("help"))
            continue;
        QStringList arguments {QLatin1String(programName)};
        // For "catalogue init" the runner gets the program's name, "catalogue", "init" and
        // "--help", as if they had been typed.
        arguments += help.name.split(QLatin1Char(' '));
        arguments << QStringLiteral("--help");
        runCommand(arguments);
    }
    collected = nullptr;
    return texts;
}

QString CCommandHelp::manEscaped(const QString &text)
{
    QString escaped = text;
    // Backslashes come first: done after the hyphens, this would escape the backslashes just
    // added. "--json" becomes "\-\-json".
    escaped.replace(QLatin1Char('\\'), QLatin1String("\\e"));
    escaped.replace(QLatin1Char('-'), QLatin1String("\\-"));
    // A line that starts with a dot or an apostrophe is a request to the formatter; the zero-width
    // \& in front turns it into text. Only the start of the string is looked at, so the string has
    // to be a single line.
    if (escaped.startsWith(QLatin1Char('.')) || escaped.startsWith(QLatin1Char('\'')))
        escaped.prepend(QLatin1String("\\&"));
    return escaped;
}

QString CCommandHelp::manPage(const QHash<QString, QString> &helpTexts)
{
    QString page;
    page += QStringLiteral(".TH MODUS2SIVRA 1 \"\" \"modus2sivra %1\" \"User Commands\"\n")
                .arg(QCoreApplication::applicationVersion());
    page += QStringLiteral(".SH NAME\nmodus2sivra \\- %1\n")
                .arg(manEscaped(tr("convert Modus scheme files into Sivra scheme documents")));
    page += QStringLiteral(".SH SYNOPSIS\n");
    for (const Command_Help_struct &help : commands())
        page += QStringLiteral(".B modus2sivra %1\n%2\n.br\n")
                    .arg(manEscaped(help.name), manEscaped(help.synopsis));
    page += QStringLiteral(".SH DESCRIPTION\n%1\n")
                .arg(manEscaped(tr("Converts Modus scheme files into Sivra scheme documents and "
                                   "Modus style files (a name containing \"XStyle\") into Sivra "
                                   "style-of-scheme documents; indexes XSDE files into an "
                                   "equipment-links document. Progress and messages go to "
                                   "standard error.")));
    page += QStringLiteral(".SH COMMANDS\n");
    for (const Command_Help_struct &help : commands()) {
        page += QStringLiteral(".SS \"modus2sivra %1\"\n%2\n")
                    .arg(manEscaped(help.name), manEscaped(help.summary));
        const QStringList lines = helpTexts.value(help.name).split(QLatin1Char('\n'));
        // In a parser's help text the second line is the application description, or blank when
        // none is set. The empty text of "help" splits into one line and is passed over.
        if (lines.size() > 1 && !lines.at(1).trimmed().isEmpty())
            page += QStringLiteral(".PP\n%1\n").arg(manEscaped(lines.at(1)));
        for (const Help_Option_struct &option : optionsIn(helpTexts.value(help.name))) {
            // Escaped before the font codes are added, as manEscaped() would turn their
            // backslashes into printed ones.
            QString names = manEscaped(option.names.join(QStringLiteral(", ")));
            if (!option.valueName.isEmpty())
                names += QStringLiteral(" \\fI%1\\fR").arg(manEscaped(option.valueName));
            page += QStringLiteral(".TP\n\\fB%1\\fR\n%2\n")
                        .arg(names, manEscaped(option.description));
        }
        if (!help.examples.isEmpty()) {
            page += QStringLiteral(".PP\n%1\n").arg(manEscaped(tr("Examples:")));
            for (int i = 0; i + 1 < help.examples.size(); i += 2)
                page += QStringLiteral(".TP\n.B %1\n%2\n")
                            .arg(manEscaped(help.examples.at(i)),
                                manEscaped(help.examples.at(i + 1)));
        }
        page += QStringLiteral(".PP\n%1\n").arg(manEscaped(tr("Exit codes:")));
        for (const auto &code : help.exitCodes)
            page += QStringLiteral(".TP\n.B %1\n%2\n").arg(code.first).arg(manEscaped(code.second));
    }
    page += QStringLiteral(".SH SEE ALSO\n%1\n")
                .arg(manEscaped(tr("The README and the docs folder installed under "
                                   "share/modus2sivra.")));
    return page;
}

QString CCommandHelp::completionScript(const QHash<QString, QString> &helpTexts)
{
    QStringList topCommands;
    QString optionCases;
    QStringList valueOptions;
    QSet<QString> seenValueOptions;
    for (const Command_Help_struct &help : commands()) {
        const QString word = help.name.section(QLatin1Char(' '), 0, 0);
        if (!topCommands.contains(word))
            topCommands << word;
        QStringList names;
        for (const Help_Option_struct &option : optionsIn(helpTexts.value(help.name))) {
            names += option.names;
            if (option.valueName.isEmpty())
                continue;
            for (const QString &name : option.names) {
                // An option such as --kind belongs to several commands; the set keeps it from
                // entering the shell pattern twice, and the list keeps the order of first
                // appearance.
                if (!seenValueOptions.contains(name)) {
                    seenValueOptions.insert(name);
                    valueOptions << name;
                }
            }
        }
        // A command whose text has no "Options:" block, such as "catalogue", gets no case, and
        // $options stays empty for it in the script.
        if (!names.isEmpty())
            optionCases += QStringLiteral("        \"%1\") options=\"%2\" ;;\n")
                               .arg(help.name, names.join(QLatin1Char(' ')));
    }
    QString script;
    // The three placeholders are the commands, the value options joined by "|" into one case
    // pattern, and the option cases. --kind has its own case ahead of that pattern, because the
    // shell takes the first that matches. After another option with a value, or for a word without
    // a leading dash, the reply stays empty and "-o default" falls back to file names. The names
    // "catalogue init" and "report merge" set in the script must equal those in the table, since
    // they select the option case.
    script += QStringLiteral(
        "# bash completion for modus2sivra; made by modus2sivra --generate-completion\n"
        "# from the same source as the commands' --help.\n"
        "_modus2sivra()\n"
        "{\n"
        "    local cur=\"${COMP_WORDS[COMP_CWORD]}\"\n"
        "    local prev=\"${COMP_WORDS[COMP_CWORD-1]}\"\n"
        "    local commands=\"%1\"\n"
        "    COMPREPLY=()\n"
        "    if [[ $COMP_CWORD -eq 1 ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$commands --help --version\" -- \"$cur\"))\n"
        "        return 0\n"
        "    fi\n"
        "    local command=\"${COMP_WORDS[1]}\"\n"
        "    case \"$command\" in\n"
        "        help)\n"
        "            [[ $COMP_CWORD -eq 2 ]] && COMPREPLY=($(compgen -W \"$commands\" -- "
        "\"$cur\"))\n"
        "            return 0 ;;\n"
        "        catalogue)\n"
        "            if [[ $COMP_CWORD -eq 2 ]]; then\n"
        "                COMPREPLY=($(compgen -W \"show check init\" -- \"$cur\"))\n"
        "                return 0\n"
        "            fi\n"
        "            [[ ${COMP_WORDS[2]} == init ]] && command=\"catalogue init\" ;;\n"
        "        report)\n"
        "            if [[ $COMP_CWORD -eq 2 ]]; then\n"
        "                COMPREPLY=($(compgen -W \"merge\" -- \"$cur\"))\n"
        "                return 0\n"
        "            fi\n"
        "            command=\"report merge\" ;;\n"
        "    esac\n"
        "    case \"$prev\" in\n"
        "        --kind) COMPREPLY=($(compgen -W \"scheme style auto\" -- \"$cur\")); return 0 ;;\n"
        "        %2) return 0 ;;\n"
        "    esac\n"
        "    local options=\"\"\n"
        "    case \"$command\" in\n"
        "%3"
        "    esac\n"
        "    if [[ $cur == -* ]]; then\n"
        "        COMPREPLY=($(compgen -W \"$options\" -- \"$cur\"))\n"
        "    fi\n"
        "    return 0\n"
        "}\n"
        "complete -o default -F _modus2sivra modus2sivra\n")
                  .arg(topCommands.join(QLatin1Char(' ')), valueOptions.join(QLatin1Char('|')),
                      optionCases);
    return script;
}

// The help for people and scripts: "help CMD", each command's help with the
// program name, examples and exit codes, a suggestion for a mistyped
// command, and the man page and bash completion made from the same source,
// so that neither misses an option a command's --help lists.
#include "../support/ModusTestSupport.h"
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using Result = ModusTest::ProgramResult;

Result run(const QStringList &arguments)
{
    return ModusTest::runProgram(QStringLiteral(MODUS2SIVRA_CLI), arguments, QByteArray(), 30000);
}

// The arguments that print each command's help.
QList<QStringList> helpCommands()
{
    // Each list ends in "--help", and the callers cut off that last word to get the command's
    // name, so an entry of another shape would break them. A command added here is at once covered
    // by the "help CMD" and man page tests; commandHelp_data keeps its own rows.
    return {{"convert", "--help"}, {"batch", "--help"}, {"links", "--help"}, {"survey", "--help"},
        {"catalogue", "--help"}, {"catalogue", "init", "--help"}, {"report", "merge", "--help"}};
}

// The option names ("-o", "--output") of the "Options:" section of a help.
QStringList optionNames(const QString &help)
{
    static const QRegularExpression name(QStringLiteral("(?:^  |, )(--?[A-Za-z][A-Za-z0-9-]*)"));
    QStringList names;
    const int start = help.indexOf(QStringLiteral("\nOptions:\n"));
    if (start < 0)
        return names;
    const int end = help.indexOf(QStringLiteral("\n\n"), start + 1);
    for (const QString &line : help.mid(start, end - start).split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("  -")))
            continue;
        // The names column ends at the first run of two spaces.
        QRegularExpressionMatchIterator it = name.globalMatch(
            QStringLiteral("  ") + line.trimmed().section(QStringLiteral("  "), 0, 0));
        while (it.hasNext())
            names << it.next().captured(1);
    }
    return names;
}

} // namespace

// Much of the program's text is compared with other text it makes: "help CMD" with the command's
// --help, the man page with the options of the helps, the built files with newly generated ones.
// initTestCase generates the man page and the completion script once, and later tests read these
// files, so a failure there ends the run.
class tst_help : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void helpCommandIsCommandHelp_data();
    void helpCommandIsCommandHelp();
    void commandHelp_data();
    void commandHelp();
    void mistypedCommand_data();
    void mistypedCommand();
    void manPageListsEveryOption();
    void builtManPageIsTheGeneratedOne();
    void completionScriptIsValidBash();
    void completion_data();
    void completion();

private:
    QString complete(const QString &line) const;

    QTemporaryDir dir;
    QString manPage;
    QString completionScript;
};

void tst_help::initTestCase()
{
    QVERIFY(dir.isValid());
    manPage = dir.filePath(QStringLiteral("modus2sivra.1"));
    completionScript = dir.filePath(QStringLiteral("modus2sivra.bash"));
    QCOMPARE(run({QStringLiteral("--generate-man"), manPage}).exitCode, 0);
    QCOMPARE(run({QStringLiteral("--generate-completion"), completionScript}).exitCode, 0);
}

void tst_help::helpCommandIsCommandHelp_data()
{
    QTest::addColumn<QStringList>("help");
    QTest::addColumn<QStringList>("command");

    for (const QStringList &command : helpCommands()) {
        // From {catalogue, init, --help} this makes {help, catalogue, init}: the word help goes in
        // front and --help is dropped.
        QStringList help {QStringLiteral("help")};
        help += command.mid(0, command.size() - 1);
        QTest::newRow(qPrintable(help.join(' '))) << help << command;
    }
    // The bare word report is also accepted and gives the help of its action merge.
    QTest::newRow("help report") << QStringList {"help", "report"}
                                 << QStringList {"report", "merge", "--help"};
}

void tst_help::helpCommandIsCommandHelp()
{
    QFETCH(QStringList, help);
    QFETCH(QStringList, command);

    const Result asked = run(help);
    const Result direct = run(command);
    QCOMPARE(asked.exitCode, 0);
    QCOMPARE(direct.exitCode, 0);
    // Without this, two equal but empty outputs would pass the comparison below.
    QVERIFY(direct.out.contains(QStringLiteral("Exit codes:")));
    QCOMPARE(asked.out, direct.out);
}

// The expected text goes to the end of the first line, so an option or argument missing from the
// usage line fails. The help of catalogue opens with the usage of its action show.
void tst_help::commandHelp_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("usage");

    QTest::newRow("convert") << QStringList {"convert", "--help"}
                             << "Usage: modus2sivra convert [options] INPUT\n";
    QTest::newRow("batch") << QStringList {"batch", "--help"}
                           << "Usage: modus2sivra batch [options] INPUT...\n";
    QTest::newRow("links") << QStringList {"links", "--help"}
                           << "Usage: modus2sivra links [options] XSDE...\n";
    QTest::newRow("survey") << QStringList {"survey", "--help"}
                            << "Usage: modus2sivra survey [options] INPUT...\n";
    QTest::newRow("catalogue") << QStringList {"catalogue", "--help"}
                               << "Usage: modus2sivra catalogue show\n";
    QTest::newRow("catalogue init") << QStringList {"catalogue", "init", "--help"}
                                    << "Usage: modus2sivra catalogue init [options] INPUT...\n";
    QTest::newRow("report merge") << QStringList {"report", "merge", "--help"}
                                  << "Usage: modus2sivra report merge [options] REPORT.json...\n";
}

// The usage line names the program, not the path it was started by; no row
// for Qt's own options or for the command's name; examples and exit codes.
void tst_help::commandHelp()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, usage);

    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 0);
    QVERIFY2(result.out.startsWith(usage), qPrintable(result.out));
    QVERIFY(!result.out.contains(QStringLiteral("--help-all")));
    QVERIFY(!result.out.contains(QStringLiteral("The command.")));
    QVERIFY(!result.out.contains(QStringLiteral(MODUS2SIVRA_CLI)));
    const int examples = result.out.indexOf(QStringLiteral("\nExamples:\n  modus2sivra "));
    const int exitCodes = result.out.indexOf(QStringLiteral("\nExit codes:\n    0  "));
    // indexOf gives -1 for a missing section, which fails one of the two comparisons; otherwise
    // the examples must come before the exit codes.
    QVERIFY2(examples > 0 && exitCodes > examples, qPrintable(result.out));
    QVERIFY(result.out.contains(QStringLiteral("\n   64  wrong usage")));
}

// A suggestion still comes with two letters missing, as in catalog for catalogue. SURVEY differs
// from survey in all six letters, so the search must set case aside, though the command itself is
// not accepted in capitals. For frobnicate the message ends after the name.
void tst_help::mistypedCommand_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("message");

    QTest::newRow("letters swapped") << QStringList {"convret",
        "a.xml"} << "modus2sivra: unknown command \"convret\"; did you mean \"convert\"?";
    QTest::newRow("letter missing")
        << QStringList {"bach"} << "modus2sivra: unknown command \"bach\"; did you mean \"batch\"?";
    QTest::newRow("letter replaced") << QStringList {
        "linls"} << "modus2sivra: unknown command \"linls\"; did you mean \"links\"?";
    QTest::newRow("two letters missing") << QStringList {
        "catalog"} << "modus2sivra: unknown command \"catalog\"; did you mean \"catalogue\"?";
    QTest::newRow("upper case") << QStringList {
        "SURVEY"} << "modus2sivra: unknown command \"SURVEY\"; did you mean \"survey\"?";
    QTest::newRow("nothing near") << QStringList {"frobnicate"}
                                  << "modus2sivra: unknown command \"frobnicate\"";
    QTest::newRow("help of a mistyped command") << QStringList {
        "help", "reprot"} << "modus2sivra: unknown command \"reprot\"; did you mean \"report\"?";
}

void tst_help::mistypedCommand()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, message);

    const Result result = run(arguments);
    QCOMPARE(result.exitCode, 64);
    // Compares the first line in full: more lines may follow, but the row without a suggestion
    // fails if one is added to it.
    QCOMPARE(result.err.section(QLatin1Char('\n'), 0, 0), message);
    QCOMPARE(result.out, QString());
}

// Every option each command's --help lists is in the man page, under the
// command's own heading.
void tst_help::manPageListsEveryOption()
{
    const QString page = QString::fromUtf8(ModusTest::readFile(manPage));
    QVERIFY(page.startsWith(QStringLiteral(".TH MODUS2SIVRA 1 ")));
    // Counts the names compared. A help whose options could not be read yields an empty list, and
    // the loop would pass without checking anything.
    int checked = 0;
    for (const QStringList &arguments : helpCommands()) {
        const QString command = arguments.mid(0, arguments.size() - 1).join(QLatin1Char(' '));
        const QString help = run(arguments).out;
        // The closing quote and the line end keep "catalogue" from matching the heading of
        // "catalogue init".
        const int section = page.indexOf(QStringLiteral(".SS \"modus2sivra %1\"\n").arg(command));
        QVERIFY2(section >= 0, qPrintable(command));
        // Cuts the page at the next such heading, so an option described under a later command
        // does not count; the last section runs to the end of the page.
        const int next = page.indexOf(QStringLiteral(".SS "), section + 1);
        const QString part = page.mid(section, next < 0 ? -1 : next - section);
        for (const QString &name : optionNames(help)) {
            // The man page writes each hyphen with a backslash before it, so --root is looked for
            // as \-\-root. A name may stand right after the mark for bold type or after a comma.
            QString escaped = name;
            escaped.replace(QLatin1Char('-'), QLatin1String("\\-"));
            QVERIFY2(part.contains(QStringLiteral("\\fB") + escaped)
                    || part.contains(QStringLiteral(", ") + escaped),
                qPrintable(command + QLatin1Char(' ') + name));
            ++checked;
        }
    }
    // The options are read from the helps at all.
    QVERIFY(checked > 40);
    // groff is optional: without it this part is left out. With it, -ww turns on all warnings and
    // -z drops the formatted page, so standard error must stay empty.
    const QString groff = QStandardPaths::findExecutable(QStringLiteral("groff"));
    if (!groff.isEmpty()) {
        QProcess process;
        process.start(
            groff, {QStringLiteral("-man"), QStringLiteral("-ww"), QStringLiteral("-z"), manPage});
        QVERIFY(process.waitForFinished(30000));
        QCOMPARE(process.exitCode(), 0);
        QCOMPARE(process.readAllStandardError(), QByteArray());
    }
}

// The build writes the page installed beside the tool from the same source.
void tst_help::builtManPageIsTheGeneratedOne()
{
    // Both files are looked for in the program's own folder and must equal the newly generated
    // ones byte for byte, so a build that did not renew them fails.
    const QDir tools = QFileInfo(QStringLiteral(MODUS2SIVRA_CLI)).dir();
    QCOMPARE(ModusTest::readFile(tools.filePath(QStringLiteral("modus2sivra.1"))),
        ModusTest::readFile(manPage));
    QCOMPARE(ModusTest::readFile(tools.filePath(QStringLiteral("modus2sivra.bash-completion"))),
        ModusTest::readFile(completionScript));
}

void tst_help::completionScriptIsValidBash()
{
    QProcess bash;
    bash.start(QStringLiteral("bash"), {QStringLiteral("-n"), completionScript});
    QVERIFY(bash.waitForFinished(30000));
    QCOMPARE(bash.exitCode(), 0);
    QCOMPARE(bash.readAllStandardError(), QByteArray());
}

// Sources the script in a new bash, sets the variables bash would set and calls the completion
// function itself. For "modus2sivra links --ro" there are three words and COMP_CWORD is 2, the
// index of the last.
QString tst_help::complete(const QString &line) const
{
    // The words of the line as bash hands them to the function; a line
    // ending in a space completes a new, empty word.
    QStringList words = line.split(QLatin1Char(' '));
    QString script = QStringLiteral("source '%1'\nCOMP_WORDS=(").arg(completionScript);
    // The single quotes keep an empty word as an array element of its own. A word holding a single
    // quote would end them early, so the rows do without.
    for (const QString &word : words)
        script += QStringLiteral("'%1' ").arg(word);
    // The replies are joined by spaces in the order the function gives them, so the rows also fix
    // that order, such as convert before catalogue.
    script += QStringLiteral(")\nCOMP_CWORD=%1\n_modus2sivra\necho \"${COMPREPLY[*]}\"\n")
                  .arg(words.size() - 1);
    QProcess bash;
    bash.start(QStringLiteral("bash"), {QStringLiteral("-c"), script});
    // A run that does not finish returns a text no row expects; an empty one would pass the row "a
    // value is a file".
    if (!bash.waitForFinished(30000))
        return QStringLiteral("<timeout>");
    return QString::fromUtf8(bash.readAllStandardOutput()).trimmed();
}

void tst_help::completion_data()
{
    QTest::addColumn<QString>("line");
    QTest::addColumn<QString>("completions");

    QTest::newRow("command") << "modus2sivra con"
                             << "convert";
    QTest::newRow("commands with c") << "modus2sivra c"
                                     << "convert catalogue";
    QTest::newRow("links option") << "modus2sivra links --ro"
                                  << "--root";
    QTest::newRow("batch option") << "modus2sivra batch a -d out --sh"
                                  << "--shard";
    // auto is a value of --kind as well, but does not start with s.
    QTest::newRow("kind values") << "modus2sivra convert a.xml --kind s"
                                 << "scheme style";
    // The value of -o is a path, for which the function itself offers nothing.
    QTest::newRow("a value is a file") << "modus2sivra convert a.xml -o "
                                       << "";
    QTest::newRow("catalogue actions") << "modus2sivra catalogue "
                                       << "show check init";
    QTest::newRow("catalogue init option") << "modus2sivra catalogue init a --fo"
                                           << "--force";
    QTest::newRow("report action") << "modus2sivra report m"
                                   << "merge";
    QTest::newRow("report merge option") << "modus2sivra report merge a.json --rep"
                                         << "--report";
    QTest::newRow("help of a command") << "modus2sivra help ba"
                                       << "batch";
}

void tst_help::completion()
{
    QFETCH(QString, line);
    QFETCH(QString, completions);

    QCOMPARE(complete(line), completions);
}

QTEST_GUILESS_MAIN(tst_help)
#include "tst_help.moc"

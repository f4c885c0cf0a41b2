// "modus2sivra batch --preview DIR": the pictures of every converted scheme
// below DIR as the outputs are below OUTDIR, none for style files and failed
// files, the report's thumbnails and links that resolve from the report's
// folder, previews kept or made again by a re-run, and threads that change
// no byte of them.
#include "../support/ModusTestSupport.h"
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QtTest>

namespace {

// Two known objects and one of the unknown type 9999.
const char lossyScheme[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="A" sSize="100 100"><SDEObjects>
  <Type typ="7"><SDE sTag="1"/><SDE sTag="2"/></Type>
  <Type typ="9999"><SDE sTag="3"/></Type>
</SDEObjects></Page></Pages></SDEDocument>
)";

// One object of typ 7, the type that lossyScheme uses for its two known objects, and nothing of
// type 9999, so a test can use this scheme where no loss should come into play.
const char cleanScheme[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<SDEDocument><Pages><Page title="C" sSize="100 100"><SDEObjects>
  <Type typ="7"><SDE sTag="1"/></Type>
</SDEObjects></Page></Pages></SDEDocument>
)";

using Result = ModusTest::ProgramResult;

} // namespace

// Each test builds its input in a folder of its own below one shared temporary directory, runs the
// program on it with run(), then checks the exit code, the report and the files left on disk.
// init() makes that directory the current one, so relative paths such as "mirror/out" mean the
// same place to the checks and on the command line.
class tst_batch_preview : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, not one test: files of an earlier test or data row are
    // still there for the next. That is why the tests take different top folders ("mirror",
    // "links", "blocked", "rerun-...", "threads", "refused"); a reused name would mix old outputs
    // into a new run.
    QTemporaryDir dir;
    QString startFolder;

    // Makes the missing parent folders first, so callers can name a file in a folder that does not
    // exist yet. A failure ends the whole test program through qFatal, because a QVERIFY in here
    // would return from this helper alone and let the test go on.
    static void write(const QString &path, const QByteArray &content)
    {
        QDir().mkpath(QFileInfo(path).absolutePath());
        if (!ModusTest::writeFile(path, content))
            qFatal("cannot write %s", qPrintable(path));
    }

    static Result run(const QStringList &arguments)
    {
        return ModusTest::runProgram(QStringLiteral(MODUS2SIVRA_CLI),
            QStringList {QStringLiteral("batch")} + arguments, QByteArray(), 180000);
    }

    // Gives paths relative to `root` with forward slashes, such as "sub/b.xml.thumb.svg", so a
    // result can be compared with a literal list. A folder that is missing or empty gives an empty
    // list, so callers must check for the names or the number they expect.
    static QStringList filesBelow(const QString &root)
    {
        // Both absolute: QDir takes a relative path for one below itself.
        const QDir folder(QFileInfo(root).absoluteFilePath());
        QStringList found;
        QDirIterator it(root, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext())
            found << folder.relativeFilePath(QFileInfo(it.next()).absoluteFilePath());
        // QDirIterator promises no order; without the sort the list comparisons would depend on
        // the file system.
        found.sort();
        return found;
    }

    // Every file below `root` with its bytes.
    static QMap<QString, QByteArray> contentsBelow(const QString &root)
    {
        // A QMap keeps its keys sorted, so two snapshots can be compared with == or key list
        // against key list.
        QMap<QString, QByteArray> contents;
        for (const QString &name : filesBelow(root))
            contents.insert(name, ModusTest::readFile(root + QLatin1Char('/') + name));
        return contents;
    }

    // Finds the first entry of the report's "files" whose input ends with `name`. Callers pass a
    // leading slash, as in "/a.xml", so that a longer file name with the same ending does not
    // match. A missing entry and an unreadable report both give an empty object, which a check for
    // an absent key would accept; test isEmpty() first in that case.
    static QJsonObject fileEntry(const QString &reportPath, const QString &name)
    {
        const QJsonObject report
            = QJsonDocument::fromJson(ModusTest::readFile(reportPath)).object();
        for (const QJsonValue &value : report.value(QStringLiteral("files")).toArray()) {
            if (value.toObject().value(QStringLiteral("input")).toString().endsWith(name))
                return value.toObject();
        }
        return QJsonObject();
    }

    // archive/a.xml (a loss), archive/sub/b.xml, archive/sub/container.xml
    // (a link lost inside a container, known only from the audit), a style
    // file and a broken file; in a fresh folder `name` below the test's one.
    QString makeArchive(const QString &name)
    {
        // An absolute path, while the tests name the same folder relatively on the command line;
        // both agree because init() has made `dir` the current folder.
        const QString archive = dir.filePath(name + QStringLiteral("/archive"));
        write(archive + QStringLiteral("/a.xml"), lossyScheme);
        write(archive + QStringLiteral("/sub/b.xml"), cleanScheme);
        write(archive + QStringLiteral("/sub/container.xml"),
            ModusTest::readFile(QStringLiteral(EXAMPLES_DIR "/two-pages-container.xml")));
        write(archive + QStringLiteral("/sub/Net-XStyle.xml"),
            ModusTest::readFile(QStringLiteral(EXAMPLES_DIR "/Network-XStyle.xml")));
        // Cut off before its closing tags, so it is not well-formed XML. This one file makes a
        // batch over the archive end with exit code 1; a test that wants 0 has to remove it.
        write(archive + QStringLiteral("/sub/broken.xml"), "<SDEDocument><Pages>");
        return archive;
    }

private slots:
    // Qt Test calls init() before and cleanup() after each test function, and for a data-driven
    // one around each row.
    void init();
    void cleanup();
    void previewsMirrorTheOutputsOfSchemes();
    void reportLinksResolveFromItsFolder();
    void failedPreviewFailsItsFile();
    void rerunKeepsOrMakesPreviews_data();
    void rerunKeepsOrMakesPreviews();
    void threadsGiveTheSamePreviews();
    void previewFolderThatIsAFileIsRefused();
};

// Relative paths on the command line, as people type them: the previews
// must mirror the outputs all the same.
void tst_batch_preview::init()
{
    QVERIFY(dir.isValid());
    // Must be read before setCurrent() below, or cleanup() would have nothing but the temporary
    // directory to go back to.
    startFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(dir.path()));
}

// Runs after a failed test too, so the current folder is put back in any case. Leaving the
// temporary directory also matters for its removal, since some platforms refuse to delete a
// process's current folder.
void tst_batch_preview::cleanup()
{
    QDir::setCurrent(startFolder);
}

void tst_batch_preview::previewsMirrorTheOutputsOfSchemes()
{
    makeArchive(QStringLiteral("mirror"));
    const Result result
        = run({QStringLiteral("mirror/archive"), QStringLiteral("-d"), QStringLiteral("mirror/out"),
            QStringLiteral("--preview"), QStringLiteral("mirror/pv"), QStringLiteral("--report"),
            QStringLiteral("mirror/report.json"), QStringLiteral("-j"), QStringLiteral("2")});
    QCOMPARE(result.exitCode, 1); // the broken file
    // Schemes only: the style file and the broken file have none.
    QCOMPARE(filesBelow(QStringLiteral("mirror/pv")),
        QStringList({QStringLiteral("a.xml.preview.html"), QStringLiteral("a.xml.thumb.svg"),
            QStringLiteral("sub/b.xml.preview.html"), QStringLiteral("sub/b.xml.thumb.svg"),
            QStringLiteral("sub/container.xml.preview.html"),
            QStringLiteral("sub/container.xml.thumb.svg")}));
    const QString report = QStringLiteral("mirror/report.json");
    // The expected paths below are the preview folder as typed, the input's path below the archive
    // and a suffix: "mirror/pv" + "/sub/b.xml" + ".preview.html". They stay relative, as the
    // argument was.
    const QJsonObject b = fileEntry(report, QStringLiteral("/sub/b.xml"));
    QCOMPARE(b.value(QStringLiteral("preview")).toString(),
        QStringLiteral("mirror/pv/sub/b.xml.preview.html"));
    QCOMPARE(b.value(QStringLiteral("thumbnail")).toString(),
        QStringLiteral("mirror/pv/sub/b.xml.thumb.svg"));
    for (const QString &name : {QStringLiteral("/Net-XStyle.xml"), QStringLiteral("/broken.xml")}) {
        const QJsonObject entry = fileEntry(report, name);
        // Comes before the two checks for absent keys: an entry that was not found is an empty
        // object and would pass them both.
        QVERIFY2(!entry.isEmpty(), qPrintable(name));
        QVERIFY2(!entry.contains(QStringLiteral("preview")), qPrintable(name));
        QVERIFY2(!entry.contains(QStringLiteral("thumbnail")), qPrintable(name));
    }
    // The link lost inside the container is known from the run's audit only:
    // it is outlined in red on the input picture.
    const QByteArray page
        = ModusTest::readFile(QStringLiteral("mirror/pv/sub/container.xml.preview.html"));
    QVERIFY(page.contains("data-outcome=\"lost\" class=\"lost\""));
    QVERIFY(page.contains("<title>"));
    // The thumbnail is the output's first page, small.
    const QByteArray thumbnail = ModusTest::readFile(QStringLiteral("mirror/pv/a.xml.thumb.svg"));
    // Accepts the svg element at the very start or after something else, such as an XML
    // declaration.
    QVERIFY2(thumbnail.startsWith("<svg ") || thumbnail.contains("<svg xmlns"),
        thumbnail.left(200).constData());
    QVERIFY(thumbnail.contains("width=\"200\""));
    QVERIFY(thumbnail.contains("data-page=\"1\""));
}

void tst_batch_preview::reportLinksResolveFromItsFolder()
{
    makeArchive(QStringLiteral("links"));
    // The page in its own folder, away from the previews: its links climb.
    const QString reportPage = QStringLiteral("links/reports/batch.html");
    QCOMPARE(run({QStringLiteral("links/archive"), QStringLiteral("-d"),
                     QStringLiteral("links/out"), QStringLiteral("--preview"),
                     QStringLiteral("links/pv"), QStringLiteral("--report"), reportPage})
                 .exitCode,
        1);
    const QString html = QString::fromUtf8(ModusTest::readFile(reportPage));
    // Captures the page link (1), the picture's source (2), its width (3) and its height (4). The
    // attributes must stand in exactly this order; a change to the report's markup needs the same
    // change here.
    const QRegularExpression cellPattern(QStringLiteral(
        "<td class=\"thumb\"><a href=\"([^\"]+)\"><img class=\"thumb\" src=\"([^\"]+)\" "
        "loading=\"lazy\" width=\"(\\d+)\" height=\"(\\d+)\""));
    QStringList pages;
    QRegularExpressionMatchIterator cells = cellPattern.globalMatch(html);
    while (cells.hasNext()) {
        const QRegularExpressionMatch cell = cells.next();
        const QDir folder(QStringLiteral("links/reports"));
        for (const QString &link : {cell.captured(1), cell.captured(2)}) {
            QVERIFY2(QUrl(link).isRelative(), qPrintable(link));
            // Undoes the percent encoding of the link and resolves it as a browser would from the
            // report's folder: "../pv/a.xml.preview.html" becomes
            // "links/reports/../pv/a.xml.preview.html", which has to be an existing file.
            const QString target = folder.filePath(QUrl::fromPercentEncoding(link.toUtf8()));
            QVERIFY2(QFileInfo(target).isFile(), qPrintable(target));
        }
        QVERIFY(cell.captured(3).toInt() <= 240);
        QVERIFY(cell.captured(4).toInt() <= 160);
        // cleanPath() folds the climb away, "links/reports/../pv/a.xml.preview.html" to
        // "links/pv/a.xml.preview.html", so the list can be compared with paths from the current
        // folder.
        pages << QDir::cleanPath(QStringLiteral("links/reports/") + cell.captured(1));
    }
    pages.sort();
    // Also catches a pattern that matched nothing: the loop would then have checked no link at
    // all, and `pages` would be empty.
    QCOMPARE(pages,
        QStringList({QStringLiteral("links/pv/a.xml.preview.html"),
            QStringLiteral("links/pv/sub/b.xml.preview.html"),
            QStringLiteral("links/pv/sub/container.xml.preview.html")}));
    QVERIFY(html.contains(QStringLiteral("a style file: no picture")));
}

void tst_batch_preview::failedPreviewFailsItsFile()
{
    makeArchive(QStringLiteral("blocked"));
    // A file where the folder of sub/'s previews would go.
    write(QStringLiteral("blocked/pv/sub"), "in the way");
    const QStringList arguments = {QStringLiteral("blocked/archive"), QStringLiteral("-d"),
        QStringLiteral("blocked/out"), QStringLiteral("--preview"), QStringLiteral("blocked/pv"),
        QStringLiteral("--report"), QStringLiteral("blocked/report.json")};
    const Result result = run(arguments);
    // Says little by itself, since the archive's broken file already gives 1. The entry of
    // sub/b.xml below shows that the blocked preview counts as a failure of its own.
    QCOMPARE(result.exitCode, 1);
    const QJsonObject b
        = fileEntry(QStringLiteral("blocked/report.json"), QStringLiteral("/sub/b.xml"));
    QCOMPARE(b.value(QStringLiteral("result")).toString(), QStringLiteral("failed"));
    QVERIFY2(b.value(QStringLiteral("reason"))
                 .toString()
                 .startsWith(QStringLiteral("the preview cannot be made: blocked/pv/sub")),
        qPrintable(b.value(QStringLiteral("reason")).toString()));
    QVERIFY(!b.contains(QStringLiteral("preview")));
    QVERIFY2(result.out.contains(
                 QStringLiteral("blocked/archive/sub/b.xml: the preview cannot be made")),
        qPrintable(result.out));
    // The other folder's scheme is not touched by it.
    QCOMPARE(fileEntry(QStringLiteral("blocked/report.json"), QStringLiteral("/a.xml"))
                 .value(QStringLiteral("result"))
                 .toString(),
        QStringLiteral("converted"));
    // Once the way is clear, the next run makes the missing previews.
    QVERIFY(QFile::remove(QStringLiteral("blocked/pv/sub")));
    // Still 1, because broken.xml is still in the archive; the entry and the thumbnail checked
    // next show that sub/b.xml has recovered.
    QCOMPARE(run(arguments).exitCode, 1);
    QCOMPARE(fileEntry(QStringLiteral("blocked/report.json"), QStringLiteral("/sub/b.xml"))
                 .value(QStringLiteral("result"))
                 .toString(),
        QStringLiteral("converted"));
    QVERIFY(QFileInfo::exists(QStringLiteral("blocked/pv/sub/b.xml.thumb.svg")));
}

// Each row deletes at most one preview file between two runs and names the one input that the
// second run must convert again. `converted` is matched as an ending of the input path, hence its
// leading slash, while `removed` is joined to the preview folder and has none.
void tst_batch_preview::rerunKeepsOrMakesPreviews_data()
{
    QTest::addColumn<QString>("removed"); // below the preview folder; empty: none
    QTest::addColumn<bool>("previewOnRerun");
    QTest::addColumn<QString>("converted"); // the file the re-run converts; empty: none
    QTest::newRow("all there") << QString() << true << QString();
    QTest::newRow("page missing") << "sub/b.xml.preview.html" << true << "/sub/b.xml";
    QTest::newRow("thumbnail missing") << "a.xml.thumb.svg" << true << "/a.xml";
    // Without --preview nothing is asked of the pictures.
    QTest::newRow("no --preview") << "a.xml.thumb.svg" << false << QString();
}

void tst_batch_preview::rerunKeepsOrMakesPreviews()
{
    QFETCH(QString, removed);
    QFETCH(bool, previewOnRerun);
    QFETCH(QString, converted);

    // The row's name becomes part of the folder, "page missing" giving "rerun-page-missing", so no
    // row finds the outputs of another in the shared temporary directory.
    const QString root = QStringLiteral("rerun-")
        + QString::fromLatin1(QTest::currentDataTag()).replace(QLatin1Char(' '), QLatin1Char('-'));
    makeArchive(root);
    // With the broken file gone the runs of this test can be held to exit code 0, and each entry
    // of the report must be either converted or skipped.
    QVERIFY(QFile::remove(root + QStringLiteral("/archive/sub/broken.xml")));
    const QString previews = root + QStringLiteral("/pv");
    const QString report = root + QStringLiteral("/report.json");
    const QStringList arguments = {root + QStringLiteral("/archive"), QStringLiteral("-d"),
        root + QStringLiteral("/out"), QStringLiteral("--report"), report};
    const QStringList withPreview
        = arguments + QStringList({QStringLiteral("--preview"), previews});
    QCOMPARE(run(withPreview).exitCode, 0);
    // Taken before the deletion, so it holds the bytes of the file that the second run has to
    // bring back.
    const QMap<QString, QByteArray> before = contentsBelow(previews);
    if (!removed.isEmpty())
        QVERIFY(QFile::remove(previews + QLatin1Char('/') + removed));

    // The dry run has to come before the real one, which would put the missing file back and leave
    // nothing to announce. It must not make the preview itself either: the run after it is still
    // expected to report the file as converted.
    if (previewOnRerun) {
        const Result plan = run(withPreview + QStringList {QStringLiteral("--dry-run")});
        QCOMPARE(plan.exitCode, 0);
        QCOMPARE(plan.out.count(QStringLiteral("(its preview is missing)")),
            converted.isEmpty() ? 0 : 1);
    }
    // Writes to the same report path as the first run, so the entries read below are those of the
    // second.
    QCOMPARE(run(previewOnRerun ? withPreview : arguments).exitCode, 0);
    const QJsonObject rerun = QJsonDocument::fromJson(ModusTest::readFile(report)).object();
    for (const QJsonValue &value : rerun.value(QStringLiteral("files")).toArray()) {
        const QJsonObject file = value.toObject();
        const QString input = file.value(QStringLiteral("input")).toString();
        // The test for empty is needed because endsWith() is true for an empty string: without it,
        // a row that expects no conversion would expect one of every file.
        const bool again = !converted.isEmpty() && input.endsWith(converted);
        // The style file has no preview and is never converted for one.
        QCOMPARE(file.value(QStringLiteral("result")).toString(),
            again ? QStringLiteral("converted") : QStringLiteral("skipped"));
        const bool scheme = !input.endsWith(QLatin1String("XStyle.xml"));
        // Checks both directions: a skipped scheme still names its thumbnail when --preview is
        // given, and no entry names one without it, even where the picture is still on disk from
        // the first run.
        QCOMPARE(file.contains(QStringLiteral("thumbnail")), previewOnRerun && scheme);
        if (file.contains(QStringLiteral("thumbnail")))
            QVERIFY2(QFileInfo::exists(file.value(QStringLiteral("thumbnail")).toString()),
                qPrintable(input));
    }
    // Equal maps mean that the deleted file came back with the same bytes, the others are
    // unchanged and none was added. Without --preview the deleted file stays away, so the
    // comparison would fail there.
    if (previewOnRerun)
        QCOMPARE(contentsBelow(previews), before);
}

void tst_batch_preview::threadsGiveTheSamePreviews()
{
    const QString archive = dir.filePath(QStringLiteral("threads/archive"));
    for (const QString &name :
        QDir(QStringLiteral(EXAMPLES_DIR)).entryList({QStringLiteral("*.xml")}))
        write(archive + QLatin1Char('/') + name,
            ModusTest::readFile(QStringLiteral(EXAMPLES_DIR "/") + name));
    // Both runs share these arguments and differ in -j alone. The outputs of the first are still
    // in threads/out when the second starts, hence --force.
    const QStringList arguments = {archive, QStringLiteral("-d"), QStringLiteral("threads/out"),
        QStringLiteral("--preview"), QStringLiteral("threads/pv"), QStringLiteral("--force")};
    QCOMPARE(run(arguments + QStringList({QStringLiteral("-j"), QStringLiteral("1")})).exitCode, 0);
    const QMap<QString, QByteArray> single = contentsBelow(QStringLiteral("threads/pv"));
    // Keeps the comparison from passing on two empty or nearly empty folders.
    QVERIFY(single.size() >= 8);
    // Removes the first run's pictures, so that what is read after the second run was written by
    // it and is not left over.
    QVERIFY(QDir(QStringLiteral("threads/pv")).removeRecursively());
    QCOMPARE(run(arguments + QStringList({QStringLiteral("-j"), QStringLiteral("4")})).exitCode, 0);
    const QMap<QString, QByteArray> threaded = contentsBelow(QStringLiteral("threads/pv"));
    // Needed besides the loop, which walks the names of the first run and would miss an extra file
    // from the second.
    QCOMPARE(threaded.keys(), single.keys());
    // Compared file by file so that a failure names the file that differs.
    for (auto it = single.constBegin(); it != single.constEnd(); ++it)
        QVERIFY2(threaded.value(it.key()) == it.value(), qPrintable(it.key()));
}

void tst_batch_preview::previewFolderThatIsAFileIsRefused()
{
    write(QStringLiteral("refused/archive/a.xml"), cleanScheme);
    write(QStringLiteral("refused/pv"), "a file");
    const Result result = run({QStringLiteral("refused/archive"), QStringLiteral("-d"),
        QStringLiteral("refused/out"), QStringLiteral("--preview"), QStringLiteral("refused/pv")});
    // A different code from the 1 of a batch in which a file failed: here the run as a whole is
    // turned down. The archive holds just one clean scheme, so no failing input can blur the
    // result.
    QCOMPARE(result.exitCode, 64);
    QCOMPARE(result.err, QStringLiteral("modus2sivra: refused/pv: the preview folder is a file\n"));
    // The refusal has to come before any work: not even the output folder may have been created.
    QVERIFY(!QFileInfo::exists(QStringLiteral("refused/out")));
}

// Runs the tests with a QCoreApplication, so they need no display.
QTEST_GUILESS_MAIN(tst_batch_preview)
#include "tst_batch_preview.moc"

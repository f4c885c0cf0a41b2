#ifndef CBATCHREPORT_H
#define CBATCHREPORT_H

#include "CConvertDiagnostika.h"
#include "CLossSummary.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class QJsonObject;

// The run figures of one converted scheme, as the converter reported them.
struct Batch_Counts_struct
{
    int objectCount = 0; // objects of the scheme's known types (diagnostics)
    int knownTypeCount = 0; // type records the element library knows
    int typeCount = 0; // type records met in the scheme
    int objectsAllLevels = 0; // objects read, container interiors included
    int boundTechCount = 0; // technological blocks bound to recorded equipment
    int maxNode = 0; // largest node number after renumbering
    int containerCount = 0; // containers expanded, at every level
};

// One input file of a batch. Each record is filled by the one worker that
// converts the file and read by the main thread after the workers are done.
struct Batch_File_struct
{
    enum Result { Pending, Converted, Skipped, Failed };

    QString input; // as shown to the user: the folder given joined with the relative path
    QString output;
    QString relative; // path below the folder given, or the file name
    QString xsde; // the XSDE file bound to the run; empty for none
    Result result = Pending;
    QString reason; // why it failed or was skipped
    QString warning; // what a converted file may have lost, empty when nothing
    bool style = false; // a style file, converted into a style-of-scheme document
    double seconds = 0.0;
    Batch_Counts_struct counts;
    // A copy of the diagnostics' record of the scheme, for the batch-wide merge.
    QVector<Diagnostika_Type_struct> types;
    QVector<Diagnostika_Errors_struct> errors;
    // The objects the input holds of each type the element library does not
    // know; the diagnostics count none, because such objects are not read.
    QHash<int, int> unknownObjects;
    // What the run lost, from the converter's audit.
    Loss_Summary_struct loss;
    // With --preview, a scheme's side-by-side page and the thumbnail of its
    // output's first page (paths as written); empty for none.
    QString preview;
    QString thumbnail;
    // A skipped file whose results (status, figures, diagnostics, losses)
    // come from the batch's record of the run that made its output.
    bool fromRecord = false;
    // The result of the run that made the output: Converted or Failed for
    // a converted, failed or recorded file; Pending when nothing is known.
    Result effectiveResult() const;
    bool hasLosses() const { return effectiveResult() == Converted && loss.lost > 0; }
};

// The report of a batch: per file what became of it, and across the batch
// the object types that no converted scheme could map, merged in input order
// into one diagnostics object exactly as one converter would have built them
// converting the files one after the other. Written as JSON and as a
// self-contained HTML page.
class CBatchReport
{
public:
    CBatchReport();
    ~CBatchReport();

    Batch_File_struct *addFile(
        const QString &input, const QString &relative, const QString &output);
    int fileCount() const { return files.size(); }
    Batch_File_struct *fileAt(int index) const;
    int countResult(Batch_File_struct::Result result) const;
    void clear();

    // Builds `diagnostika` from the converted files, in input order.
    void mergeDiagnostics();
    int getNumberOfUnknownTypes() { return diagnostika.getNumberOfUnknownTypes(); }
    Diagnostika_UnknownType_struct *getUnknownTypeByIndex(int index);
    // Objects of the unknown type in the inputs: in one scheme, and in all.
    int unknownObjectsIn(
        const Diagnostika_UnknownType_struct *unknown, const QString &schemeName) const;
    int unknownObjects(const Diagnostika_UnknownType_struct *unknown) const;
    // The unknown types by the number of schemes, then objects, then index.
    QVector<Diagnostika_UnknownType_struct *> unknownTypesByFrequency();

    QByteArray toJson();
    // Adds the files of a report that toJson() wrote (a shard's report) to
    // this one, with their results, figures, losses, document errors and
    // unknown types; the run's figures become those of the longest shard,
    // the output folders are listed. False with *error for a document that
    // is not such a report. The lost objects themselves are not in the
    // JSON report (they are in each file's audit), only their figures.
    bool appendJson(const QByteArray &json, QString *error);
    // The files in the order of their input paths.
    void sortFilesByInput();
    // Links to the files' pictures are relative to `pageFolder` (the folder
    // the page is written to; the current one when empty).
    QString toHtml(const QString &pageFolder = QString());
    // Writes the HTML page beside `path` (htmlPath), then the JSON to `path`.
    bool write(const QString &path, QString *error);
    // Where the page and the JSON of the report named `reportPath` go.
    static QString htmlPath(const QString &reportPath);
    static QString jsonPath(const QString &reportPath);
    static QString escapeHtml(const QString &text);
    static const char *resultName(Batch_File_struct::Result result);
    // The pieces of the report's page, for the pages of other commands: a
    // whole self-contained page around `body` (its tables of class
    // "sortable" sort by a click on a header), cells and a header row.
    static QString htmlPage(const QString &title, const QString &body);
    static QString htmlCell(const QString &text);
    static QString htmlNumberCell(qint64 value);
    static QString htmlHeaderRow(const QStringList &names);
    // Writes `bytes` to `path` whole or not at all, making its folder.
    static bool saveText(const QString &path, const QByteArray &bytes, QString *error);

    // "converted", "converted with losses" or "failed" (fixed names, as the
    // JSON report writes them); empty for a file skipped without a recorded
    // result or not started.
    static QString statusName(const Batch_File_struct *file);

    // A file's results as the batch's record keeps them, and back.
    static QJsonObject resultsToJson(const Batch_File_struct *file);
    static void resultsFromJson(const QJsonObject &object, Batch_File_struct *file);
    // Files whose run made their output, this time or recorded: the
    // converted ones, those with losses, with document errors or with a
    // kind warning, and the objects lost across them.
    struct Totals
    {
        int converted = 0; // clean: nothing lost
        int withLosses = 0;
        int failed = 0;
        int withErrors = 0;
        int withWarnings = 0;
        int objectsLost = 0;
    };
    Totals totals() const;

    QString outputDir;
    // The catalogue the files were converted with: "built-in", a path, or
    // "built-in + path".
    QString catalogue;
    int jobs = 1;
    bool interrupted = false;
    double seconds = 0.0;

    CBatchReport(const CBatchReport &) = delete;
    CBatchReport &operator=(const CBatchReport &) = delete;

private:
    QJsonObject fileToJson(const Batch_File_struct *file) const;
    QJsonObject unknownTypeToJson(const Diagnostika_UnknownType_struct *unknown) const;
    QString htmlHeadline() const;
    QString htmlSummary() const;
    QString htmlProblems() const;
    QString htmlFiles(const QString &pageFolder) const;
    QString htmlAuditData() const;
    QString htmlUnknownTypes();
    QString htmlChart();
    QString htmlErrors() const;

    QVector<Batch_File_struct *> files; // owned
    QHash<QString, const Batch_File_struct *> byScheme;
    CConvertDiagnostika diagnostika;
    bool merged = false;
};

#endif // CBATCHREPORT_H

#ifndef CBATCHSTATE_H
#define CBATCHSTATE_H

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QtGlobal>

// What one output was made from: the input, its XSDE file and the settings
// of the run, as they were when it was converted, and the output as it was
// written. Times are milliseconds since the epoch (no time zone in them).
struct Batch_Source_struct
{
    QString input; // canonical path
    qint64 inputSize = -1;
    qint64 inputModified = 0;
    QString xsde; // canonical path; empty for none
    qint64 xsdeModified = 0;
    QString settings; // tool version, catalogue, options that change the result
    qint64 outputSize = -1;
    qint64 outputModified = 0;

    bool operator==(const Batch_Source_struct &other) const;
    bool operator!=(const Batch_Source_struct &other) const { return !(*this == other); }
};

// The record a batch keeps in OUTDIR of what each output was made from, so
// that a re-run skips exactly the outputs that are still what converting
// their input now would give: not another input's result written there by
// an earlier batch, not one made with another XSDE file, catalogue, option
// or tool version, not one edited or cut short since.
class CBatchState
{
public:
    // Why an output is (or would be) converted again, or that it is not.
    enum class Staleness {
        UpToDate,
        New, // no output and no record of one
        Unrecorded, // an output the record does not know
        InputChanged,
        OutputChanged, // edited, cut short or missing
        CatalogueOrXsdeChanged,
        OptionChanged,
        ToolChanged
    };
    static QString stalenessText(Staleness staleness);

    // The record's file, hidden in OUTDIR so that it is never an input.
    static QString pathIn(const QString &outputDir);

    // Reads the record of OUTDIR; a missing or unreadable record is empty.
    void load(const QString &outputDir);
    bool save(QString *error) const;

    // The input's and XSDE file's state now; the output part is left empty.
    static Batch_Source_struct describeSources(
        const QString &input, const QString &xsde, const QString &settings);
    // Fills in the output's size and modification time now.
    static void describeOutput(const QString &output, Batch_Source_struct *source);

    // Whether the record holds an entry for the output at all.
    bool knows(const QString &output) const;
    // Whether the output's entry equals what it would be made from now.
    bool isCurrent(const QString &output, const Batch_Source_struct &now) const;
    // What differs between the output's entry and what it would be made
    // from now; New when there is no entry.
    Staleness staleness(const QString &output, const Batch_Source_struct &now) const;
    // Records what the output was made from, and the results of the run
    // that made it (empty when they are not known).
    void record(const QString &output, const Batch_Source_struct &source,
        const QJsonObject &results = QJsonObject());
    QJsonObject resultsOf(const QString &output) const;
    // Whether entries were recorded since the record was loaded.
    bool isModified() const { return modified; }

private:
    QString key(const QString &output) const;

    QString path;
    QString outputDir;
    QHash<QString, Batch_Source_struct> entries; // output relative to OUTDIR
    QHash<QString, QJsonObject> results; // the same key
    bool modified = false;
};

#endif // CBATCHSTATE_H

#ifndef CREPORTCOMMAND_H
#define CREPORTCOMMAND_H

#include <QString>
#include <QStringList>

class CBatchReport;

// "modus2sivra report merge REPORT.json... --report FILE": joins the JSON
// reports of the shards of one archive (batch --shard K/N) into one report,
// JSON and HTML, as one batch over the whole archive would have written it:
// every file with its result, figures, losses and document errors, in the
// order of the input paths, and the unknown types merged across all of
// them. A file met in two reports is an error: the shards of one archive
// never share a file.
class CReportCommand
{
public:
    enum ExitCode { Success = 0, Failed = 1, UsageError = 64 };

    int run(const QStringList &arguments);

private:
    int parseArguments(const QStringList &arguments);
    // Reads every report into `merged`; false after the first that cannot be
    // read or that holds a file of an earlier one.
    bool readReports(CBatchReport &merged);
    int writeReport(CBatchReport &merged);
    int fail(const QString &subject, const QString &reason, int code) const;

    QStringList reports;
    QString reportPath;
    bool quiet = false;
};

#endif // CREPORTCOMMAND_H

#ifndef CCATALOGUECOMMAND_H
#define CCATALOGUECOMMAND_H

#include <QByteArray>
#include <QString>
#include <QStringList>

class CArchiveSurvey;

// "modus2sivra catalogue show | check FILE | init INPUT... -o FILE [--force]":
// prints the built-in element catalogue, checks a catalogue file, or writes
// a starter catalogue for an archive: the built-in one with a commented entry
// for each type index of the archive that it does not know.
class CCatalogueCommand
{
public:
    enum ExitCode { Success = 0, Findings = 1, UsageError = 64 };

    int run(const QStringList &arguments);

    // What is wrong with a catalogue, one "line N: ..." text per finding, in
    // the order of the file; empty for a clean catalogue.
    static QStringList check(const QByteArray &catalogue);
    // The built-in catalogue with a commented entry per type index of the
    // survey it does not know.
    static QByteArray starterCatalogue(const CArchiveSurvey &survey);

private:
    int show(const QStringList &arguments);
    int checkFile(const QStringList &arguments);
    int init(const QStringList &arguments);
};

#endif // CCATALOGUECOMMAND_H

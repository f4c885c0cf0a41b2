#ifndef CSURVEYCOMMAND_H
#define CSURVEYCOMMAND_H

#include "CArchiveSurvey.h"

#include <QJsonObject>
#include <QString>
#include <QStringList>

class CSchLibrary;

// "modus2sivra survey INPUT... [--xsde-dir DIR] [--library FILE]
// [--library-add FILE] [--kind ...] [-j N] [--json] [--report FILE]": what an
// archive holds before it is converted: the type indexes used, with their
// objects and schemes and whether the catalogue knows them; files whose kind
// by name disagrees with their content; schemes with technological data but
// no XSDE file; duplicate scheme names; sizes and object counts; broken
// files. Converts nothing and writes nothing but the report asked for.
class CSurveyCommand
{
public:
    enum ExitCode { Success = 0, SomeBroken = 1, LibraryFailed = 2, UsageError = 64 };

    int run(const QStringList &arguments);

    // The survey as one versioned JSON object ("formatVersion": 1).
    static QJsonObject toJson(
        const CArchiveSurvey &survey, CSchLibrary &library, const QString &catalogue);
    static QString toHtml(
        const CArchiveSurvey &survey, CSchLibrary &library, const QString &catalogue);

private:
    struct Options
    {
        QStringList inputs;
        QString xsdeDir;
        QString libraryPath;
        QString libraryAddPath;
        QString reportPath;
        CSchModusConverter::InputKind kind = CSchModusConverter::InputKind::Auto;
        int jobs = 1;
        bool json = false;
    };

    int parseArguments(const QStringList &arguments);
    void printText(const CArchiveSurvey &survey, CSchLibrary &library) const;
    bool writeReport(const CArchiveSurvey &survey, CSchLibrary &library) const;

    Options options;
};

#endif // CSURVEYCOMMAND_H

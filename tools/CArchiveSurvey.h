#ifndef CARCHIVESURVEY_H
#define CARCHIVESURVEY_H

#include "CSchModusConverter.h"

#include <QHash>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVector>

// What one file of an archive holds, found in one streaming pass.
struct Survey_File_struct
{
    QString input; // as shown to the user: the folder given joined with the relative path
    QString relative; // below the folder given, or the file name
    qint64 size = 0; // bytes
    bool style = false; // taken as a style file (by the kind given or by the name)
    QString broken; // why it cannot be read; empty when it can
    bool skipped = false; // listed but not read (a link to a folder, the same file again)
    int objects = 0; // objects on pages and inside containers
    QHash<int, int> objectsOfType; // type index -> objects
    bool technologicalData = false; // some object carries a "Tech" block
    QString kindWarning; // what converting it as its kind would lose
    QString xsde; // the XSDE file found for it; empty for none
    // Per type index: frame size (width, height in library units) -> objects.
    QHash<int, QMap<QPair<int, int>, int>> frameSizes;
};

// One type index across the archive.
struct Survey_Type_struct
{
    int modusIndex = 0;
    int objects = 0;
    int schemes = 0;
    // The most common frame size of its objects, in library units; 0 x 0
    // when no object gives one.
    int width = 0;
    int height = 0;
};

// The survey of an archive: the files of the inputs (listed as batch lists
// them) read on several threads, nothing converted and nothing written.
// The figures do not depend on the catalogue; the caller says what it knows.
class CArchiveSurvey
{
public:
    CArchiveSurvey() = default;
    ~CArchiveSurvey();

    void setKind(CSchModusConverter::InputKind value) { kind = value; }
    void setXsdeDir(const QString &dir) { xsdeDir = dir; }
    // Frame sizes are collected for a starter catalogue only.
    void setCollectFrameSizes(bool collect) { collectFrameSizes = collect; }

    // Lists the inputs and reads every file on up to `jobs` threads.
    void run(const QStringList &inputs, int jobs);
    // Reads one file into `file` (its input, relative path and kind set).
    static void surveyFile(Survey_File_struct *file, bool frameSizes);

    int fileCount() const { return files.size(); }
    const Survey_File_struct *fileAt(int index) const { return files.value(index); }
    int countSchemes() const;
    int countBroken() const;
    qint64 totalBytes() const;
    qint64 totalObjects() const;
    // Every type index met, by index.
    QVector<Survey_Type_struct> types() const;
    // Files whose kind by name disagrees with their content.
    QVector<const Survey_File_struct *> kindMismatches() const;
    // Schemes with technological data but no XSDE file in the XSDE folder;
    // empty without a folder.
    QVector<const Survey_File_struct *> missingXsde() const;
    // File names (letter case ignored) shared by several schemes, by name;
    // each with the inputs of that name in input order.
    QVector<QStringList> duplicateNames() const;
    QString xsdeFolder() const { return xsdeDir; }
    double seconds = 0.0;

    CArchiveSurvey(const CArchiveSurvey &) = delete;
    CArchiveSurvey &operator=(const CArchiveSurvey &) = delete;

private:
    void listFiles(const QStringList &inputs);
    void readFiles(int jobs);
    void findXsdeFiles();

    QVector<Survey_File_struct *> files; // owned, in input order
    CSchModusConverter::InputKind kind = CSchModusConverter::InputKind::Auto;
    QString xsdeDir;
    bool collectFrameSizes = false;
};

#endif // CARCHIVESURVEY_H

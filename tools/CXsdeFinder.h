#ifndef CXSDEFINDER_H
#define CXSDEFINDER_H

#include <QHash>
#include <QString>

// Finds the XSDE file of a scheme in an XSDE folder: DIR/<relative path with
// base name>.xsde, else DIR/<base name>.xsde; each matched exactly first,
// then ignoring letter case (archives copied from Windows name the same file
// in any letter case). Each folder is listed once, however many schemes look
// into it. Not for use from several threads at once.
class CXsdeFinder
{
public:
    explicit CXsdeFinder(const QString &xsdeDir = QString()) : dir(xsdeDir) { }

    QString folder() const { return dir; }
    // The XSDE file of the scheme at `relative` (below the folder given, or
    // the file name); empty for none or without a folder.
    QString find(const QString &relative);
    // `name` in `folder`, matched exactly, else ignoring letter case.
    QString fileInFolder(const QString &folder, const QString &name);

private:
    QString dir;
    // Folder -> lower-case file name -> the file's own name.
    QHash<QString, QHash<QString, QString>> folderListings;
};

#endif // CXSDEFINDER_H

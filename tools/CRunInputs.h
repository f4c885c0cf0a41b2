#ifndef CRUNINPUTS_H
#define CRUNINPUTS_H

#include <QHash>
#include <QPair>
#include <QString>

// The files one run reads (or must otherwise keep: the batch's record),
// each with what it is to the run ("the input", "the XSDE file"), so that
// no output of the run replaces one of them. Files are known by their device
// and inode: a symbolic link, a hard link or another spelling of the path
// ("dir/../file", "./file") is the same file.
class CRunInputs
{
public:
    // Adds the file at `path` (nothing when it does not exist: then no
    // output can replace it). `what` names it in messages, a "%1" in it
    // standing for the path: "the XSDE file %1".
    void add(const QString &path, const QString &what);
    // Adds every file in the folder and its subfolders.
    void addFolder(const QString &folder, const QString &what);

    // Whether writing `output` would replace one of the files; *what (when
    // given) then names that file ("the input a.xml").
    bool wouldReplace(const QString &output, QString *what = nullptr) const;

    bool isEmpty() const { return files.isEmpty(); }

private:
    using Identity = QPair<quint64, quint64>; // device, inode
    static bool identityOf(const QString &path, Identity *identity);

    QHash<Identity, QString> files; // -> what the file is, as first added
};

#endif // CRUNINPUTS_H

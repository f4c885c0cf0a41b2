#ifndef CINPUTLISTING_H
#define CINPUTLISTING_H

#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// One entry met while listing the inputs of a run over many files.
struct Input_Entry_struct
{
    enum Kind {
        File, // a Modus file to take (it may still be a broken symbolic link)
        Refused, // cannot be taken: `reason` says why
        Skipped // deliberately not taken: `reason` says why
    };

    QString path; // as shown to the user: the folder given joined with `relative`
    QString relative; // below the folder given, or the file name
    Kind kind = File;
    QString reason;
};

// The files of the inputs of a batch, a survey or links: files as given,
// folders searched for *.xml files (or another suffix) at any depth, in a
// stable order. Unreadable
// folders, names the system cannot decode and symbolic links to folders are
// listed with a reason, never passed over. Symbolic links to files come
// after every file of every input, so a file met both under its own name and
// through a link keeps its own name.
class CInputListing
{
public:
    // `excluded` leaves files out of the folders searched (a batch's earlier
    // outputs written into them); inputs named one by one are always taken.
    static QVector<Input_Entry_struct> list(const QStringList &inputs,
        const std::function<bool(const QString &path)> &excluded = nullptr);
    // The same with the folders searched for files whose names end in
    // `suffix` (".xsde"), in any letter case.
    static QVector<Input_Entry_struct> list(const QStringList &inputs, const QString &suffix,
        const std::function<bool(const QString &path)> &excluded = nullptr);

private:
    using Links = QVector<Input_Entry_struct>;
    static void addFolder(const QString &folder, const QString &suffix,
        const std::function<bool(const QString &path)> &excluded,
        QVector<Input_Entry_struct> *entries, Links *links);
};

#endif // CINPUTLISTING_H

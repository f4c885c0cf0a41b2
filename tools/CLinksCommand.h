#ifndef CLINKSCOMMAND_H
#define CLINKSCOMMAND_H

#include "CInputListing.h"

#include <QHash>
#include <QPair>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtGlobal>

class CConvertSivraAddLinks;
class CSchModusConverter;

// "modus2sivra links -o OUTPUT XSDE..." indexes the equipment of many XSDE
// files and writes the equipment-links document; "modus2sivra links --find
// EQUIP XSDE..." prints the files that refer to one equipment identifier.
// An input may be a folder, searched for *.xsde files at any depth as batch
// searches its inputs. A file found in a folder is named by its path below
// that folder ("north/ps8.xsde"), so the files of a nested archive keep
// apart; a file given by itself is named by its file name; with --root DIR
// every file is named by its path below DIR. Two different files under one
// name are a warning. A file given more than once (also under another name:
// a symbolic link, "dir/../file") is indexed once, under the name first
// given. A file that cannot be read is reported on stderr and the others are
// still indexed; the exit code is then 1. When no file could be read, OUTPUT
// is not written (an earlier index there is kept).
class CLinksCommand
{
public:
    enum ExitCode { Success = 0, Failed = 1, UsageError = 64 };

    int run(const QStringList &arguments);

    // Loads the XSDE file at `path` into the converter's XSDE index, so that
    // the next conversion binds its objects to the equipment recorded there.
    // On failure *error (when given) is "PATH: reason", with the line and
    // column for a document that is not well-formed.
    static bool loadXsde(CSchModusConverter &converter, const QString &path, QString *error);

    // Why the file at `path` is refused under the input-size limit (see
    // --max-input-size); empty when it is not a file larger than `limit`.
    static QString sizeLimitFailure(const QString &path, qint64 limit);

    // One-line reason for a failed read: the text, with the position when
    // there is one.
    static QString readErrorReason(const QString &text, int line, int column);

private:
    // A file to index and the name the links document gives it.
    struct Named_File_struct
    {
        QString path;
        QString name;
    };

    int parseArguments(const QStringList &arguments);
    // The files of the inputs, each once, with their names; false after a
    // usage error (a file outside --root).
    bool collectFiles();
    // The files of the folders given (searched for *.xsde) and the files given.
    QVector<Input_Entry_struct> listInputs() const;
    void addFile(const QString &path, const QString &name, QSet<QString> *seen,
        QHash<QString, QString> *pathByName);
    // Indexes the files; returns how many could be read.
    int readFiles(CConvertSivraAddLinks &links);
    QStringList find(CConvertSivraAddLinks &links, const QString &equip);
    bool save(CConvertSivraAddLinks &links, const QString &output);
    void printSummary(const QStringList &found, bool written) const;
    void warn(const QString &text);
    int fail(const QString &subject, const QString &reason, int code);

    QStringList inputs;
    QString output;
    QString equip;
    QString root;
    bool findSet = false;
    bool json = false;
    bool quiet = false;
    qint64 maxInputSize = 0;

    QVector<Named_File_struct> files;
    QStringList warnings;
    QVector<QPair<QString, QString>> failures; // path, reason
    int readCount = 0;
    int equipmentCount = 0;
};

#endif // CLINKSCOMMAND_H

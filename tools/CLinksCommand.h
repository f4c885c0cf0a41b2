#ifndef CLINKSCOMMAND_H
#define CLINKSCOMMAND_H

#include <QString>
#include <QStringList>
#include <QtGlobal>

class CConvertSivraAddLinks;
class CSchModusConverter;

// "modus2sivra links -o OUTPUT XSDE..." indexes the equipment of many XSDE
// files and writes the equipment-links document; "modus2sivra links --find
// EQUIP XSDE..." prints the files that refer to one equipment identifier.
// Files are named by their file name, without their folder; a file given
// more than once (also under another name: a symbolic link, "dir/../file")
// is indexed once, under the name first given. A file that cannot be read
// is reported on stderr and the others are still indexed; the exit code is
// then 1. When no file could be read, OUTPUT is not written (an earlier
// index there is kept).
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
    // The paths without the ones naming a file already named before.
    static QStringList distinctFiles(const QStringList &paths);
    // Indexes the files; returns how many could be read.
    int readFiles(CConvertSivraAddLinks &links, const QStringList &paths);
    int find(CConvertSivraAddLinks &links, const QString &equip);
    int save(CConvertSivraAddLinks &links, const QString &output);
    int fail(const QString &subject, const QString &reason, int code);

    qint64 maxInputSize = 0;
};

#endif // CLINKSCOMMAND_H

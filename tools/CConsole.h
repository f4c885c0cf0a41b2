#ifndef CCONSOLE_H
#define CCONSOLE_H

#include <QByteArray>
#include <QString>

#include <cstdio>

// The tool's lines on standard output and standard error. A file name may
// hold any byte but '/' and NUL, so a line naming a file is escaped on a
// terminal: a name cannot move the cursor, clear the screen or pretend to be
// another line. A failed write to standard output (a full disk, a closed
// pipe) is remembered with the system's reason, so that the run can end
// with an error instead of a result nobody received.
class CConsole
{
public:
    // Writes the line and a line feed; on a terminal with control
    // characters escaped (see escaped()).
    static void printLine(FILE *stream, const QString &line);
    // Writes text of several lines as it is (help texts, which hold no
    // file names).
    static void printText(FILE *stream, const QString &text);
    // The text with a line feed shown as "\n" and every other control
    // character (U+0000 to U+001F, U+007F) as "\xNN".
    static QString escaped(const QString &text);
    // The text as a line on `stream` shows it: escaped on a terminal.
    static QString shown(FILE *stream, const QString &text);

    // Flushes standard output. False when it, or any earlier write to
    // standard output, failed; *reason is then the system's reason.
    static bool flushStandardOutput(QString *reason);

    // Reads all of standard input into *bytes, at most `limit` bytes (no
    // limit when it is 0 or less): input beyond it is not read and *reason
    // says so. False with the system's reason when reading fails.
    static bool readStandardInput(qint64 limit, QByteArray *bytes, QString *reason);
    // Writes the bytes to standard output as they are and flushes it.
    static bool writeStandardOutput(const QByteArray &bytes, QString *reason);

    // Copies the file to standard output, piece by piece.
    static bool copyToStandardOutput(const QString &path, QString *reason);

    // Creates the folder and its parents; on failure *reason is the
    // system's reason ("Not a directory", "No space left on device").
    static bool makeFolder(const QString &folder, QString *reason);

    // Keeps the command line's arguments whose bytes are not valid in the
    // system's encoding: Qt decodes them with replacement characters, and a
    // file of that name can then be neither found nor opened.
    static void takeArguments(int argc, char **argv);
    static bool isUndecodableArgument(const QString &argument);
    // Why a file whose name the system's encoding cannot decode is refused.
    static QString undecodableNameReason();
};

#endif // CCONSOLE_H

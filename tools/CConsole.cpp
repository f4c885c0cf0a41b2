/*
 * Writes and reads the process's standard streams, keeps the first error of standard output for
 * the end of the run, and holds helpers for folders and for file names the system's encoding
 * cannot represent. Text lines, raw bytes and copied files end in stdio calls whose failures on
 * standard output go to one shared atomic value, which flushStandardOutput() turns into a reason.
 * takeArguments() must run before isUndecodableArgument() can recognise anything, because it fills
 * the set that the latter searches.
 */
#include "CConsole.h"

#include "CInputCheck.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <limits>
#include <unistd.h>

namespace {

// errno of the first failed write to standard output; 0 while none failed.
std::atomic<int> outputError {0};

QSet<QString> &undecodableArguments()
{
    // A static local is built on first use, so it does not depend on the order in which static
    // objects of the program are made.
    static QSet<QString> arguments;
    return arguments;
}

void noteOutputError(FILE *stream)
{
    if (stream != stdout)
        return;
    int expected = 0;
    // The exchange succeeds only while the value is still 0, so a later error cannot replace the
    // first one. EIO stands in when errno is 0, because a stored 0 would mean that nothing failed.
    outputError.compare_exchange_strong(expected, errno != 0 ? errno : EIO);
}

void write(FILE *stream, const QByteArray &bytes, bool lineFeed)
{
    // Cleared so that an errno left by some earlier call is not recorded as the reason of this
    // write.
    errno = 0;
    if (std::fputs(bytes.constData(), stream) == EOF
        || (lineFeed && std::fputc('\n', stream) == EOF))
        noteOutputError(stream);
}

} // namespace

void CConsole::printLine(FILE *stream, const QString &line)
{
    write(stream, shown(stream, line).toLocal8Bit(), true);
}

void CConsole::printText(FILE *stream, const QString &text)
{
    write(stream, text.toLocal8Bit(), true);
}

QString CConsole::escaped(const QString &text)
{
    QString result;
    result.reserve(text.size());
    // A tab (code 9) becomes "\x09": two hexadecimal digits, filled with a zero. A backslash stays
    // as it is, so the result is for reading and cannot be converted back reliably.
    for (const QChar c : text) {
        const ushort code = c.unicode();
        if (code == '\n')
            result += QLatin1String("\\n");
        else if (code < 0x20 || code == 0x7F)
            result += QStringLiteral("\\x%1").arg(code, 2, 16, QLatin1Char('0'));
        else
            result += c;
    }
    return result;
}

QString CConsole::shown(FILE *stream, const QString &text)
{
    return isatty(fileno(stream)) ? escaped(text) : text;
}

bool CConsole::flushStandardOutput(QString *reason)
{
    errno = 0;
    // The flush can succeed although an earlier write failed; the stream's error flag stays set
    // and still shows that.
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        noteOutputError(stdout);
    const int error = outputError.load();
    if (error == 0)
        return true;
    if (reason)
        *reason = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

bool CConsole::readStandardInput(qint64 limit, QByteArray *bytes, QString *reason)
{
    // Read in pieces so that input far over the limit is never held: one
    // byte past the limit is enough to refuse it.
    // A byte array holds less than 2 GiB, whatever the limit.
    const qint64 largest = std::numeric_limits<int>::max() - 1;
    // A limit of 10 gives a ceiling of 10 and 11 wanted bytes: 10 bytes followed by the end of
    // input are accepted, an eleventh byte ends the loop and is refused. The ceiling stays one
    // below the largest int so that this extra byte still fits.
    const qint64 ceiling = limit > 0 ? qMin(limit, largest) : largest;
    const qint64 wanted = ceiling + 1;
    const qint64 pieceSize = 1 << 16;
    bytes->clear();
    for (;;) {
        // The last piece shrinks to what is still wanted: with 70000 bytes wanted, the first read
        // asks for 65536 and, if it is filled, the next for 4464.
        const size_t piece = size_t(qMin(pieceSize, wanted - bytes->size()));
        if (piece == 0)
            break;
        const int start = bytes->size();
        bytes->resize(start + int(piece));
        errno = 0;
        const ssize_t got = ::read(STDIN_FILENO, bytes->data() + start, piece);
        // A signal interrupted the read before any byte arrived. The buffer is cut back to its
        // real content and the read is tried again.
        if (got < 0 && errno == EINTR) {
            bytes->resize(start);
            continue;
        }
        if (got < 0) {
            bytes->resize(start);
            *reason = QCoreApplication::translate("modus2sivra", "cannot be read: %1")
                          .arg(QString::fromLocal8Bit(std::strerror(errno)));
            return false;
        }
        bytes->resize(start + int(got));
        // Zero bytes mean the end of input, the only way to succeed. A short read from a pipe is
        // not the end, so the loop goes on after it.
        if (got == 0)
            return true;
    }
    bytes->clear();
    *reason = QCoreApplication::translate(
        "modus2sivra", "is more than the input-size limit of %1 (see --max-input-size)")
                  .arg(CInputCheck::limitText(ceiling));
    return false;
}

bool CConsole::writeStandardOutput(const QByteArray &bytes, QString *reason)
{
    errno = 0;
    if (std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout) == size_t(bytes.size())
        && std::fflush(stdout) == 0)
        return true;
    noteOutputError(stdout);
    if (reason)
        *reason = QString::fromLocal8Bit(std::strerror(errno != 0 ? errno : EIO));
    return false;
}

bool CConsole::copyToStandardOutput(const QString &path, QString *reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        *reason = file.errorString();
        return false;
    }
    while (!file.atEnd()) {
        const QByteArray piece = file.read(1 << 20);
        // An empty piece alone proves no failure; the file's error state decides.
        if (piece.isEmpty() && file.error() != QFileDevice::NoError) {
            *reason = file.errorString();
            return false;
        }
        if (!writeStandardOutput(piece, reason))
            return false;
    }
    return true;
}

bool CConsole::makeFolder(const QString &folder, QString *reason)
{
    errno = 0;
    if (QDir().mkpath(folder))
        return true;
    const int error = errno != 0 ? errno : EIO;
    *reason = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

void CConsole::takeArguments(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        const QByteArray bytes(argv[i]);
        const QString decoded = QFile::decodeName(bytes);
        // Encoding the decoded name again gives the original bytes only if decoding lost nothing.
        // The decoded text is what gets stored, since callers ask with that form.
        if (QFile::encodeName(decoded) != bytes)
            undecodableArguments().insert(decoded);
    }
}

bool CConsole::isUndecodableArgument(const QString &argument)
{
    return undecodableArguments().contains(argument);
}

QString CConsole::undecodableNameReason()
{
    // The translation context here is "CBatchCommand", not "modus2sivra" as in the other messages,
    // so a translation is looked up there.
    return QCoreApplication::translate(
        "CBatchCommand", "the file name is not valid in the system's encoding; rename the file");
}

#include "CConsole.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSet>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace {

// errno of the first failed write to standard output; 0 while none failed.
std::atomic<int> outputError {0};

QSet<QString> &undecodableArguments()
{
    static QSet<QString> arguments;
    return arguments;
}

void noteOutputError(FILE *stream)
{
    if (stream != stdout)
        return;
    int expected = 0;
    outputError.compare_exchange_strong(expected, errno != 0 ? errno : EIO);
}

void write(FILE *stream, const QByteArray &bytes, bool lineFeed)
{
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
    if (std::fflush(stdout) != 0 || std::ferror(stdout))
        noteOutputError(stdout);
    const int error = outputError.load();
    if (error == 0)
        return true;
    if (reason)
        *reason = QString::fromLocal8Bit(std::strerror(error));
    return false;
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
    return QCoreApplication::translate(
        "CBatchCommand", "the file name is not valid in the system's encoding; rename the file");
}

#include "CBatchProgress.h"
#include "CConsole.h"

#include <QCoreApplication>

#include <sys/ioctl.h>
#include <unistd.h>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CBatchProgress", text);
}

QString elapsedText(qint64 milliseconds)
{
    const qint64 seconds = milliseconds / 1000;
    if (seconds >= 3600)
        return QString::asprintf(
            "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
    return QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
}

// The end of a long path, which is the part that tells files apart.
QString fitted(const QString &text, int width)
{
    if (width <= 1)
        return QString();
    if (text.size() <= width)
        return text;
    return QChar(0x2026) + text.right(width - 1);
}

} // namespace

CBatchProgress::CBatchProgress(FILE *stream, int total)
    : CBatchProgress(stream, total, isatty(fileno(stream)) != 0)
{ }

CBatchProgress::CBatchProgress(FILE *stream, int total, bool terminal)
    : stream(stream), total(total), terminal(terminal)
{
    clock.start();
}

CBatchProgress::~CBatchProgress()
{
    finish();
}

int CBatchProgress::doneCount() const
{
    const std::lock_guard<std::mutex> locker(mutex);
    return done;
}

void CBatchProgress::started(const QString &file)
{
    const std::lock_guard<std::mutex> locker(mutex);
    current = file;
    if (terminal)
        draw();
}

void CBatchProgress::finished(const Batch_File_struct &file)
{
    const std::lock_guard<std::mutex> locker(mutex);
    ++done;
    QString word;
    switch (file.result) {
    case Batch_File_struct::Converted:
        word = file.hasLosses() ? QStringLiteral("LOSSES %1").arg(file.loss.lost)
                                : QStringLiteral("OK");
        break;
    case Batch_File_struct::Skipped:
        word = QStringLiteral("SKIPPED");
        break;
    default:
        word = QStringLiteral("FAILED");
        break;
    }
    QString line = QStringLiteral("[%1/%2] %3 %4").arg(done).arg(total).arg(word, file.input);
    const QString reason = file.reason.isEmpty() ? file.warning : file.reason;
    if (!reason.isEmpty())
        line += QStringLiteral(" (%1)").arg(reason.simplified());
    // A terminal shows the bar; only failures and losses need a line of
    // their own there.
    if (!terminal || file.result == Batch_File_struct::Failed || file.hasLosses())
        printLine(line);
    if (terminal)
        draw();
}

void CBatchProgress::note(const QString &text)
{
    const std::lock_guard<std::mutex> locker(mutex);
    printLine(text);
    if (terminal)
        draw();
}

void CBatchProgress::refresh()
{
    const std::lock_guard<std::mutex> locker(mutex);
    if (terminal)
        draw();
}

void CBatchProgress::finish()
{
    const std::lock_guard<std::mutex> locker(mutex);
    clearBar();
    closed = true;
}

void CBatchProgress::printLine(const QString &text)
{
    clearBar();
    CConsole::printLine(stream, text);
    std::fflush(stream);
}

QString CBatchProgress::barText() const
{
    const int barWidth = 24;
    const int filled = total > 0 ? done * barWidth / total : barWidth;
    const qint64 milliseconds = clock.elapsed();
    const double rate = milliseconds > 0 ? done * 1000.0 / milliseconds : 0.0;
    const QString head
        = QStringLiteral("[%1%2] %3/%4 ")
              .arg(QString(filled, QLatin1Char('#')), QString(barWidth - filled, QLatin1Char('.')))
              .arg(done)
              .arg(total);
    const QString tail = QStringLiteral("  %1  %2")
                             .arg(elapsedText(milliseconds),
                                 tr("%1 files/s").arg(QString::asprintf("%.1f", rate)));
    const int room = terminalWidth(stream) - 1 - head.size() - tail.size();
    return head + fitted(CConsole::escaped(current), room) + tail;
}

void CBatchProgress::draw()
{
    if (closed)
        return;
    std::fprintf(stream, "\r%s\033[K", barText().toLocal8Bit().constData());
    std::fflush(stream);
    drawn = true;
}

void CBatchProgress::clearBar()
{
    if (!drawn)
        return;
    std::fputs("\r\033[K", stream);
    std::fflush(stream);
    drawn = false;
}

int CBatchProgress::terminalWidth(FILE *stream)
{
    winsize size = {};
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col >= 20)
        return size.ws_col;
    return 80;
}

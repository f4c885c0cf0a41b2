/*
 * Shows a batch's progress on a stream, either as one bar redrawn in place or as plain lines. The
 * public calls update the counts and print under one mutex; the private methods take no lock and
 * expect the caller to hold it. A line is printed only after clearBar() has removed the bar, and
 * the caller then draws the bar again. finish(), which the destructor also calls, clears the bar
 * and stops further drawing.
 */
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

// The end of a long path, which is the part that tells files apart.
QString fitted(const QString &text, int width)
{
    // The ellipsis takes one place: a text of 10 characters in a width of 6 becomes the ellipsis
    // and the last 5. A negative width, from a narrow terminal, gives nothing.
    if (width <= 1)
        return QString();
    if (text.size() <= width)
        return text;
    return QChar(0x2026) + text.right(width - 1);
}

} // namespace

CBatchProgress::CBatchProgress(FILE *stream, int total, qint64 totalBytes, Detail detail)
    : CBatchProgress(stream, total, totalBytes, detail, isatty(fileno(stream)) != 0)
{ }

CBatchProgress::CBatchProgress(
    FILE *stream, int total, qint64 totalBytes, Detail detail, bool terminal)
    : stream(stream)
    , total(total)
    , totalBytes(totalBytes)
    , detail(detail)
    , terminal(terminal && detail != Detail::Quiet)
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

void CBatchProgress::finished(const Batch_File_struct &file, qint64 bytes)
{
    const std::lock_guard<std::mutex> locker(mutex);
    ++done;
    bytesDone += bytes;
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
    // The reason wins over the warning; simplified() below turns line breaks into spaces, so that
    // a file keeps to one line.
    const QString reason = file.reason.isEmpty() ? file.warning : file.reason;
    if (!reason.isEmpty())
        line += QStringLiteral(" (%1)").arg(reason.simplified());
    // A terminal shows the bar; only failures and losses need a line of
    // their own there, unless every file is asked for. Quiet, only the
    // failures are told.
    const bool failed = file.result == Batch_File_struct::Failed;
    // Quiet, a failure is the tool's one error line.
    if (detail == Detail::Quiet)
        line = QStringLiteral("modus2sivra: %1: %2").arg(file.input, reason.simplified());
    const bool shown = detail == Detail::Quiet
        ? failed
        : !terminal || detail == Detail::Verbose || failed || file.hasLosses();
    if (shown)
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
    // With 5 of 20 files done, 5 * 24 / 20 fills 6 of the 24 places; an empty batch shows a full
    // bar instead of dividing by zero.
    const int filled = total > 0 ? done * barWidth / total : barWidth;
    const qint64 milliseconds = clock.elapsed();
    const double rate = milliseconds > 0 ? done * 1000.0 / milliseconds : 0.0;
    const QString head
        = QStringLiteral("[%1%2] %3/%4 ")
              .arg(QString(filled, QLatin1Char('#')), QString(barWidth - filled, QLatin1Char('.')))
              .arg(done)
              .arg(total);
    const QString tail = QStringLiteral("  %1  %2  %3")
                             .arg(CProgressPace::durationText(milliseconds),
                                 tr("%1 files/s").arg(QString::asprintf("%.1f", rate)),
                                 CProgressPace::etaText(CProgressPace::remaining(
                                     bytesDone, totalBytes, milliseconds)));
    // One column stays free so that the line does not wrap, as a carriage return could then not go
    // back to its start. The path gets what head and tail leave, which may be nothing.
    const int room = terminalWidth(stream) - 1 - head.size() - tail.size();
    return head + fitted(CConsole::escaped(current), room) + tail;
}

void CBatchProgress::draw(bool force)
{
    // While no bar is on screen a forced redraw is asked for, so that one cleared for a printed
    // line comes back at once.
    if (closed || !pace.shouldRedraw(clock.elapsed(), force || !drawn))
        return;
    // The erase code after the text removes what a longer earlier bar left at the right.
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
    // A failed query or a width under 20 columns, such as 0, falls back to 80.
    if (ioctl(fileno(stream), TIOCGWINSZ, &size) == 0 && size.ws_col >= 20)
        return size.ws_col;
    return 80;
}

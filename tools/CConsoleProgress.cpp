#include "CConsoleProgress.h"
#include "CConsole.h"

#include <unistd.h>

CConsoleProgress::CConsoleProgress(FILE *stream, const QString &label, bool enabled)
    : stream(stream)
    , label(CConsole::escaped(label))
    , active(enabled && isatty(fileno(stream)) != 0)
{
    clock.start();
}

CConsoleProgress::~CConsoleProgress()
{
    finish();
}

void CConsoleProgress::setProgress(int percent)
{
    const int bounded = qBound(0, percent, 100);
    // A step of the percentage is drawn when a redraw is due; the figures
    // in between are skipped.
    if (!active || bounded == lastPercent || !pace.shouldRedraw(clock.elapsed()))
        return;
    lastPercent = bounded;
    const int width = 30;
    const qint64 elapsed = clock.elapsed();
    const int filled = bounded * width / 100;
    const QString bar
        = QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('.'));
    const QString times = QStringLiteral("%1  %2").arg(CProgressPace::durationText(elapsed),
        CProgressPace::etaText(CProgressPace::remaining(bounded, 100, elapsed)));
    std::fprintf(stream, "\r%s [%s] %3d%%  %s\033[K", qPrintable(label), qPrintable(bar), bounded,
        qPrintable(times));
    std::fflush(stream);
    drawn = true;
}

void CConsoleProgress::finish()
{
    if (active && drawn) {
        // Clear the bar so that the next line starts on an empty line.
        std::fprintf(stream, "\r\033[K");
        std::fflush(stream);
    }
    drawn = false;
}

#include "CConsoleProgress.h"
#include "CConsole.h"

#include <unistd.h>

CConsoleProgress::CConsoleProgress(FILE *stream, const QString &label)
    : stream(stream), label(CConsole::escaped(label)), active(isatty(fileno(stream)) != 0)
{ }

CConsoleProgress::~CConsoleProgress()
{
    finish();
}

void CConsoleProgress::setProgress(int percent)
{
    if (!active)
        return;
    const int width = 30;
    const int bounded = qBound(0, percent, 100);
    const int filled = bounded * width / 100;
    const QString bar
        = QString(filled, QLatin1Char('#')) + QString(width - filled, QLatin1Char('.'));
    std::fprintf(stream, "\r%s [%s] %3d%%", qPrintable(label), qPrintable(bar), bounded);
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

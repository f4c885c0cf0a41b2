#ifndef CPROGRESSPACE_H
#define CPROGRESSPACE_H

#include <QString>
#include <QtGlobal>

// The pace of a progress bar: how often it may be redrawn and how long the
// rest of the work will take. Times are milliseconds on any clock the
// caller keeps (an elapsed timer in the tool, a fake one in a test), so the
// rules are checked without waiting.
class CProgressPace
{
public:
    // At most ten redraws a second: a terminal that is redrawn faster only
    // flickers, and a slow terminal (a remote session) holds the run up.
    static constexpr qint64 redrawInterval = 100;

    // Whether a redraw at `now` is due; true for the first one, and when
    // `force`d (after the bar was cleared for a line of its own, so it does
    // not stay away). A redraw that is due is counted as done.
    bool shouldRedraw(qint64 now, bool force = false)
    {
        if (!force && drawnOnce && now - lastRedraw < redrawInterval)
            return false;
        drawnOnce = true;
        lastRedraw = now;
        return true;
    }

    // The time left at the rate so far: `done` of `total` units (bytes)
    // took `elapsed`. -1 while nothing is done or nothing is known.
    static qint64 remaining(qint64 done, qint64 total, qint64 elapsed)
    {
        if (done <= 0 || total <= 0 || elapsed < 0)
            return -1;
        if (done >= total)
            return 0;
        return qint64(double(elapsed) * double(total - done) / double(done) + 0.5);
    }

    // "mm:ss", or "h:mm:ss" from an hour on.
    static QString durationText(qint64 milliseconds)
    {
        const qint64 seconds = milliseconds / 1000;
        if (seconds >= 3600)
            return QString::asprintf(
                "%lld:%02lld:%02lld", seconds / 3600, seconds / 60 % 60, seconds % 60);
        return QString::asprintf("%02lld:%02lld", seconds / 60, seconds % 60);
    }

    // "ETA mm:ss", or "ETA --:--" while it cannot be told.
    static QString etaText(qint64 remainingMilliseconds)
    {
        return remainingMilliseconds < 0
            ? QStringLiteral("ETA --:--")
            : QStringLiteral("ETA %1").arg(durationText(remainingMilliseconds));
    }

private:
    bool drawnOnce = false;
    qint64 lastRedraw = 0;
};

#endif // CPROGRESSPACE_H

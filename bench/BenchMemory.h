// Peak memory and fresh-heap time of a piece of work, each measured once in
// a child process (fork) so that the heap of the benchmark before it does
// not hide or add to the figure. Linux only (/proc/self).
#ifndef BENCHMEMORY_H
#define BENCHMEMORY_H

#include <QElapsedTimer>
#include <QFile>
#include <QList>

#include <functional>
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

namespace BenchMemory {

inline long statusKiB(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = status.readAll().split('\n');
    for (const QByteArray &line : lines) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').first().toLong();
    }
    return 0;
}

// The value `measure` returns when run once in a child process, after the
// free memory of the inherited heap went back to the system (or the work
// would reuse it unseen and start on a warm heap).
template<typename T> inline T inChild(const std::function<T()> &measure)
{
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return T(-1);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        malloc_trim(0);
        const T value = measure();
        if (write(pipeEnds[1], &value, sizeof value) != sizeof value)
            _exit(1);
        _exit(0);
    }
    close(pipeEnds[1]);
    T value = T(-1);
    if (read(pipeEnds[0], &value, sizeof value) != sizeof value)
        value = T(-1);
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return value;
}

// Memory the work adds at its peak, in MiB: the high-water mark is reset
// (clear_refs), and the mark after the work less the resident size before
// it is the figure.
inline double peakMiB(const std::function<void()> &work)
{
    return inChild<long>([&work]() {
        QFile reset(QStringLiteral("/proc/self/clear_refs"));
        if (reset.open(QIODevice::WriteOnly))
            reset.write("5");
        reset.close();
        const long before = statusKiB("VmRSS:");
        work();
        return statusKiB("VmHWM:") - before;
    }) / 1024.0;
}

// Seconds the work takes once on a trimmed heap: about what a process of
// its own takes (the heap grows and its pages are touched for the first
// time), where the iterations of a benchmark reuse the heap of the ones
// before.
inline double freshSeconds(const std::function<void()> &work)
{
    return inChild<double>([&work]() {
        QElapsedTimer clock;
        clock.start();
        work();
        return clock.nsecsElapsed() / 1e9;
    });
}

} // namespace BenchMemory

#endif // BENCHMEMORY_H

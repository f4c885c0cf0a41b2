/*
 * Makes the output folder, opens a lock file in it and takes an exclusive flock() on that file
 * without waiting; the descriptor is kept until the destructor closes it.
 */
#include "CBatchLock.h"

#include "CConsole.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

CBatchLock::~CBatchLock()
{
    if (descriptor >= 0)
        ::close(descriptor); // releases the lock
}

QString CBatchLock::pathIn(const QString &outputDir)
{
    return QDir::cleanPath(outputDir + QStringLiteral("/.modus2sivra-batch.lock"));
}

CBatchLock::Result CBatchLock::lock(const QString &outputDir, QString *reason)
{
    QString folderReason;
    if (!CConsole::makeFolder(outputDir, &folderReason)) {
        if (reason)
            *reason = folderReason;
        return Result::Failed;
    }
    const QByteArray path = QFile::encodeName(pathIn(outputDir));
    // O_CLOEXEC keeps a program started by exec from inheriting the descriptor, which would hold
    // the lock after this process has ended.
    const int fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(errno));
        return Result::Failed;
    }
    int status;
    do
        status = ::flock(fd, LOCK_EX | LOCK_NB);
    while (status != 0 && errno == EINTR);
    if (status != 0) {
        // Kept aside because close() may overwrite errno, on which the choice between Busy and
        // Failed rests.
        const int error = errno;
        ::close(fd);
        if (error == EWOULDBLOCK)
            return Result::Busy;
        if (reason)
            *reason = QString::fromLocal8Bit(std::strerror(error));
        return Result::Failed;
    }
    descriptor = fd;
    return Result::Locked;
}

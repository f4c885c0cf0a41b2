/*
 * Remembers which files a run must keep and tells whether an output path leads to one of them.
 * add() and wouldReplace() both compare through identityOf(), so files have to be added before the
 * outputs are checked.
 */
#include "CRunInputs.h"

#include <QDirIterator>
#include <QFile>

#include <sys/stat.h>

bool CRunInputs::identityOf(const QString &path, Identity *identity)
{
    // stat follows symbolic links: a link to an input is that input.
    struct stat status = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return false;
    *identity = Identity(quint64(status.st_dev), quint64(status.st_ino));
    return true;
}

void CRunInputs::add(const QString &path, const QString &what)
{
    Identity identity;
    if (identityOf(path, &identity) && !files.contains(identity))
        files.insert(identity, what.contains(QLatin1String("%1")) ? what.arg(path) : what);
}

void CRunInputs::addFolder(const QString &folder, const QString &what)
{
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System,
        QDirIterator::Subdirectories | QDirIterator::FollowSymlinks);
    while (it.hasNext())
        add(it.next(), what);
}

bool CRunInputs::wouldReplace(const QString &output, QString *what) const
{
    Identity identity;
    // An output that does not exist yet has no identity, so it replaces nothing and may be
    // written.
    if (!identityOf(output, &identity))
        return false;
    // The lookup ignores spelling, so "./a.xml" finds an input added as "a.xml".
    const auto it = files.constFind(identity);
    if (it == files.constEnd())
        return false;
    if (what)
        *what = it.value();
    return true;
}

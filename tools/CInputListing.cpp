/*
 * Turns the paths given to a run into one ordered list of entries, each to be taken, refused or
 * skipped. list() hands folders to addFolder() and appends other paths as they are; both put links
 * to files into a second list, which is joined on after the last input. For a folder, one walk
 * sorts what it meets into separate string lists, and entries are made from them only once the
 * walk is over and the lists are sorted, so the order does not depend on the file system. Names Qt
 * cannot represent come from a second, byte-wise read of the folders.
 */
#include "CInputListing.h"

#include "CConsole.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <dirent.h>
#include <sys/stat.h>

namespace {

// Texts are looked up under the context "CBatchCommand", not under this class's name, so their
// translations have to be filed there.
QString tr(const char *text)
{
    return QCoreApplication::translate("CBatchCommand", text);
}

// Entries of the folder whose names' bytes are not valid in the system's
// encoding: Qt cannot list or open them (archives copied from Windows hold
// Windows-1251 names), so they are looked for byte-wise and shown with the
// undecodable bytes replaced. Folders among them, and the files whose names
// end in `suffix`.
void findUndecodableNames(
    const QString &folder, const QByteArray &suffix, QStringList *folders, QStringList *files)
{
    const QByteArray encodedFolder = QFile::encodeName(folder);
    DIR *directory = opendir(encodedFolder.constData());
    if (!directory)
        return;
    while (const dirent *entry = readdir(directory)) {
        const QByteArray bytes(entry->d_name);
        // Leaves out "." and ".." and also hidden names, as the walk in addFolder() does by not
        // asking for QDir::Hidden.
        if (bytes.startsWith('.'))
            continue;
        const QString decoded = QFile::decodeName(bytes);
        // A name that comes back unchanged can be opened by Qt and is left to the walk. In UTF-8 a
        // lone byte E9 decodes to the replacement character, which encodes to the three bytes EF
        // BF BD: the name differs and is kept here.
        if (QFile::encodeName(decoded) == bytes)
            continue;
        struct stat status = {};
        const QByteArray full = encodedFolder + '/' + bytes;
        // lstat() does not follow links, so a link to a folder is not counted as a folder and gets
        // the suffix test like a file. That test lowers only the name: `suffix` must arrive in
        // lower case.
        if (lstat(full.constData(), &status) == 0 && S_ISDIR(status.st_mode))
            *folders << decoded;
        else if (bytes.toLower().endsWith(suffix))
            *files << decoded;
    }
    closedir(directory);
}

Input_Entry_struct entry(const QString &path, const QString &relative,
    Input_Entry_struct::Kind kind = Input_Entry_struct::File, const QString &reason = QString())
{
    Input_Entry_struct result;
    result.path = path;
    result.relative = relative;
    result.kind = kind;
    result.reason = reason;
    return result;
}

} // namespace

QVector<Input_Entry_struct> CInputListing::list(
    const QStringList &inputs, const std::function<bool(const QString &path)> &excluded)
{
    return list(inputs, QStringLiteral(".xml"), excluded);
}

QVector<Input_Entry_struct> CInputListing::list(const QStringList &inputs, const QString &suffix,
    const std::function<bool(const QString &path)> &excluded)
{
    QVector<Input_Entry_struct> entries;
    Links links; // taken after every input's files
    for (const QString &input : inputs) {
        const QFileInfo info(input);
        // isDir() follows links, so a folder given through a link is searched, unlike a linked
        // folder met further down. A broken link fails exists() and stays among the files.
        if (info.isDir())
            addFolder(input, suffix, excluded, &entries, &links);
        else if (info.isSymLink() && info.exists())
            links.append(entry(input, info.fileName()));
        else
            entries.append(entry(input, info.fileName()));
    }
    entries += links;
    return entries;
}

void CInputListing::addFolder(const QString &folder, const QString &suffix,
    const std::function<bool(const QString &path)> &excluded, QVector<Input_Entry_struct> *entries,
    Links *links)
{
    const QByteArray lowerSuffix = suffix.toLower().toUtf8();
    // Made absolute, like the paths compared with it, so the relative names come out the same
    // however the folder was given: with "../in", the file "../in/a/b.xml" is "a/b.xml".
    const QDir root(QFileInfo(folder).absoluteFilePath());
    const auto relativeOf
        = [&root](const QFileInfo &info) { return root.relativeFilePath(info.absoluteFilePath()); };
    // Read permission gives the names in a folder; opening what they name needs execute permission
    // as well.
    const auto listable
        = [](const QFileInfo &info) { return info.isReadable() && info.isExecutable(); };
    if (!listable(QFileInfo(folder))) {
        // `relative` stays empty here, which CInputShard::select() relies on: it then hashes the
        // path instead.
        entries->append(
            entry(folder, QString(), Input_Entry_struct::Refused, tr("the folder cannot be read")));
        return;
    }
    QStringList files;
    QStringList fileLinks;
    QStringList unreadable;
    QStringList undecodable;
    QStringList undecodableFolders;
    QStringList folderLinks;
    const auto lookForUndecodable = [&](const QString &path, const QString &relative) {
        QStringList folders;
        QStringList names;
        findUndecodableNames(path, lowerSuffix, &folders, &names);
        for (const QString &name : qAsConst(folders))
            undecodableFolders << QDir::cleanPath(relative + QLatin1Char('/') + name);
        for (const QString &name : qAsConst(names))
            undecodable << QDir::cleanPath(relative + QLatin1Char('/') + name);
    };
    // The walk below yields only what is inside the folder, never the folder itself, so its own
    // level is looked at here.
    lookForUndecodable(folder, QString());
    // QDir::System makes the walk list broken links too. Without FollowSymlinks it does not
    // descend into linked folders, so a link back to a parent cannot make it loop.
    QDirIterator it(folder, QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    // Below a folder that can be listed but not entered the names are known
    // but nothing can be opened: the folder is reported once, its entries not.
    QStringList closedFolders;
    const auto insideClosedFolder = [&closedFolders](const QString &path) {
        return std::any_of(closedFolders.cbegin(), closedFolders.cend(),
            [&path](const QString &closed) { return path.startsWith(closed); });
    };
    while (it.hasNext()) {
        const QString path = it.next();
        if (insideClosedFolder(path))
            continue;
        const QFileInfo info = it.fileInfo();
        // Has to come before the plain folder test, since isDir() is true for a link to a folder
        // as well.
        if (info.isDir() && info.isSymLink()) {
            folderLinks << relativeOf(info);
            continue;
        }
        if (info.isDir()) {
            if (!listable(info)) {
                unreadable << relativeOf(info);
                // The closing slash keeps the prefix test to this folder: "in/a/" matches
                // "in/a/x.xml" but not "in/ab/x.xml".
                closedFolders << path + QLatin1Char('/');
            } else {
                lookForUndecodable(path, relativeOf(info));
            }
            continue;
        }
        // `excluded` is given the path as the walk builds it, beginning with the folder as given,
        // not the relative one. An empty function excludes nothing.
        if (it.fileName().endsWith(suffix, Qt::CaseInsensitive) && !(excluded && excluded(path)))
            (info.isSymLink() ? fileLinks : files) << relativeOf(info);
    }
    files.sort();
    fileLinks.sort();
    unreadable.sort();
    undecodable.sort();
    undecodableFolders.sort();
    // Joins to the folder as the user wrote it, not to the absolute `root`, so a relative input is
    // shown with relative paths.
    const auto inFolder = [&folder](const QString &relative) {
        return QDir::cleanPath(folder + QLatin1Char('/') + relative);
    };
    const auto refuse = [&](const QString &relative, const QString &reason) {
        entries->append(entry(inFolder(relative), relative, Input_Entry_struct::Refused, reason));
    };
    // Refused entries come first, then skipped links, then files, each group sorted by itself.
    for (const QString &relative : qAsConst(unreadable))
        refuse(relative, tr("the folder cannot be read"));
    for (const QString &relative : qAsConst(undecodableFolders))
        refuse(relative,
            tr("the folder name is not valid in the system's encoding, so nothing in it is "
               "converted; rename the folder"));
    for (const QString &relative : qAsConst(undecodable))
        refuse(relative, CConsole::undecodableNameReason());
    folderLinks.sort();
    for (const QString &relative : qAsConst(folderLinks))
        entries->append(entry(inFolder(relative), relative, Input_Entry_struct::Skipped,
            tr("a symbolic link to a folder is not followed; give the folder itself")));
    for (const QString &relative : qAsConst(files))
        entries->append(entry(inFolder(relative), relative));
    // Given to the caller's list instead of `entries`, because files of later inputs still have to
    // come before them.
    for (const QString &relative : qAsConst(fileLinks))
        links->append(entry(inFolder(relative), relative));
}

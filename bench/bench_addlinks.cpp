// Indexing cost of the equipment-link index: 1,000 XSDE files holding
// 100,000 distinct equipment identifiers (150 references per file, a third
// of them shared with the previous file). Reading the files and building the
// index are timed separately; the index must be built in well under a
// second, so the run fails when it takes more than one.
#include "CConvertSivraAddLinks.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>

namespace {

// The sizes depend on each other: 1,000 files with 100 identifiers of their own make the 100,000
// that the index must hold. sharedPerFile can be at most half of ownPerFile, since writeFile()
// repeats every second identifier of the previous file.
const int fileCount = 1000;
const int ownPerFile = 100;
const int sharedPerFile = 50;
// Applies to building the index alone; the reading time is printed but has no limit.
const qint64 budgetMs = 1000;

// Different numbers give different keys, as the largest value, 99,999 * 7919 + 1 = 791,892,082,
// still fits in an int. Number 1 gives 7920, written as eleven zeros and 1ef0.
QString equipment(int number)
{
    // 15 hexadecimal digits of key, then a tail that does not count.
    return QStringLiteral("%1%2")
        .arg(number * 7919 + 1, 15, 16, QLatin1Char('0'))
        .arg(QStringLiteral("9F10A0000000000000"));
}

bool writeFile(const QString &path, int file)
{
    QString text = QStringLiteral("<scheme substation=\"{S%1}\">\n").arg(file);
    int rtid = 1;
    auto add = [&text, &rtid](int number) {
        text += QStringLiteral("<sdeobject rtid=\"%1\"><techobject rtid=\"1\" equip=\"%2\"/>"
                               "</sdeobject>\n")
                    .arg(rtid++)
                    .arg(equipment(number));
    };
    for (int i = 0; i < ownPerFile; ++i)
        add(file * ownPerFile + i);
    // Adding fileCount keeps the left side from being -1 for file 0, whose previous file is 999.
    const int previous = (file + fileCount - 1) % fileCount;
    // Takes the even numbers of that file: file 1 repeats 0, 2, 4 and so on up to 98.
    for (int i = 0; i < sharedPerFile; ++i)
        add(previous * ownPerFile + i * 2);
    text += QStringLiteral("</scheme>\n");
    QFile out(path);
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return out.write(text.toUtf8()) > 0;
}

} // namespace

// Returns 2 when the files cannot be written or read, and 1 when a check of the index fails.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "bench_addlinks: no temporary folder\n");
        return 2;
    }
    QStringList paths;
    for (int f = 0; f < fileCount; ++f) {
        const QString path = dir.filePath(QStringLiteral("scheme-%1.xsde").arg(f));
        if (!writeFile(path, f)) {
            std::fprintf(stderr, "bench_addlinks: cannot write %s\n", qPrintable(path));
            return 2;
        }
        paths << path;
    }

    CConvertSivraAddLinks links(nullptr);
    QElapsedTimer timer;
    // Started after the files are written, so generating them is not timed.
    timer.start();
    for (int f = 0; f < fileCount; ++f) {
        QString error;
        int line = 0;
        int column = 0;
        if (!links.readOneFile(
                paths.at(f), QStringLiteral("scheme-%1.xsde").arg(f), &error, &line, &column)) {
            std::fprintf(
                stderr, "bench_addlinks: %s: %s\n", qPrintable(paths.at(f)), qPrintable(error));
            return 2;
        }
    }
    // restart() returns the time so far and begins again at zero, which keeps reading out of the
    // index time.
    const qint64 readMs = timer.restart();
    links.createSortedListOfAllGuid();
    const qint64 indexMs = timer.elapsed();

    // Counts distinct identifiers: the 150,000 references must come down to 100,000.
    const int expected = fileCount * ownPerFile;
    std::printf("bench_addlinks: %d files, %d identifiers: read %lld ms, index %lld ms\n",
        fileCount, links.guidCount, static_cast<long long>(readMs),
        static_cast<long long>(indexMs));
    if (links.guidCount != expected) {
        std::fprintf(stderr, "bench_addlinks: %d identifiers indexed, %d expected\n",
            links.guidCount, expected);
        return 1;
    }
    // Number 0 belongs to file 0 and is the first that file 1 repeats.
    if (links.getListOfFiles(equipment(0), QString()).size() != 2) {
        std::fprintf(stderr, "bench_addlinks: identifier 0 is not shared by two files\n");
        return 1;
    }
    if (indexMs > budgetMs) {
        std::fprintf(stderr, "bench_addlinks: indexing took %lld ms, more than %lld ms\n",
            static_cast<long long>(indexMs), static_cast<long long>(budgetMs));
        return 1;
    }
    return 0;
}

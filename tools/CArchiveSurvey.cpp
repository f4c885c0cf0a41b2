/*
 * Surveys an archive of Modus files: it gathers what each one holds and adds up figures across
 * them. run() drives the steps in a fixed order: listFiles() makes one record per entry,
 * readFiles() fills the records on several threads, and findXsdeFiles() then looks up companions
 * for the schemes that proved readable. The records in `files` are the only state these steps pass
 * on, and a non-empty `broken` in one of them keeps a file from being read. The counting and
 * listing methods compute their answers from the records at each call, so they are meaningful only
 * after run() has returned.
 */
#include "CArchiveSurvey.h"

#include "CConvertCommand.h"
#include "CInputCheck.h"
#include "CInputListing.h"
#include "CModusSurvey.h"
#include "CXsdeFinder.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <limits>
#include <thread>
#include <vector>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CArchiveSurvey", text);
}

// The frame of an object drawn from its points ("x y,x y,..." in Modus
// units), in library units; false when the points span no area.
bool frameOfPoints(const QString &points, QPair<int, int> *size)
{
    double minX = std::numeric_limits<double>::max();
    // The bounds start inverted, so the first point replaces all four of them.
    double minY = minX;
    double maxX = -minX;
    double maxY = -minX;
    int count = 0;
    for (const QStringRef &point : points.splitRef(QLatin1Char(','))) {
        const QVector<QStringRef> xy = point.split(QLatin1Char(' '));
        if (xy.size() != 2)
            continue;
        const double x = xy.at(0).toDouble();
        const double y = xy.at(1).toDouble();
        minX = std::min(minX, x);
        maxX = std::max(maxX, x);
        minY = std::min(minY, y);
        maxY = std::max(maxY, y);
        ++count;
    }
    // A straight horizontal or vertical line is refused here, and *size is then left untouched.
    // Points "0 0,10 5" span 10 by 5 and give 80 x 40.
    if (count < 2 || maxX <= minX || maxY <= minY)
        return false;
    *size = qMakePair(qRound((maxX - minX) * 8), qRound((maxY - minY) * 8));
    return true;
}

} // namespace

CArchiveSurvey::~CArchiveSurvey()
{
    qDeleteAll(files);
    files.clear();
}

// Writes to nothing but the record passed in, which lets several threads run it at once on
// different records.
void CArchiveSurvey::surveyFile(Survey_File_struct *file, bool frameSizes)
{
    const QFileInfo info(file->input);
    file->size = info.size();
    // The largest possible limit is passed, so the survey turns no file away for its size.
    if (!CInputCheck::check(file->input, &file->broken, std::numeric_limits<qint64>::max()))
        return;
    const CModusSurvey::Content content = CModusSurvey::walk(
        file->input,
        [file, frameSizes](int typeIndex, const CModusSurvey::Element &object) {
            ++file->objects;
            ++file->objectsOfType[typeIndex];
            QPair<int, int> size;
            if (frameSizes && frameOfPoints(object.attribute("points"), &size))
                ++file->frameSizes[typeIndex][size];
        },
        [file](int, const CModusSurvey::Element &child) {
            // One such child is enough; the flag is not reset by later objects.
            if (child.hasName("Tech"))
                file->technologicalData = true;
        });
    file->broken = content.error;
    if (!file->broken.isEmpty()) {
        // What was found before the error would count a file no conversion
        // can read.
        file->objects = 0;
        file->objectsOfType.clear();
        file->frameSizes.clear();
        file->technologicalData = false;
        return;
    }
    file->kindWarning = CModusSurvey::kindMismatchText(file->style, content.pages, file->objects);
}

void CArchiveSurvey::run(const QStringList &inputs, int jobs)
{
    QElapsedTimer clock;
    clock.start();
    // The list must be complete before the threads start, because they index it without a lock.
    listFiles(inputs);
    readFiles(jobs);
    findXsdeFiles();
    if (kind != CSchModusConverter::InputKind::Auto) {
        // The kind was said, not guessed from the name.
        for (Survey_File_struct *file : qAsConst(files))
            file->kindWarning.clear();
    }
    seconds = clock.nsecsElapsed() / 1e9;
}

void CArchiveSurvey::listFiles(const QStringList &inputs)
{
    QSet<QString> seen;
    for (const Input_Entry_struct &entry : CInputListing::list(inputs)) {
        auto *file = new Survey_File_struct;
        files.append(file);
        file->input = entry.path;
        file->relative = entry.relative;
        file->style = CSchModusConverter::isStyleFile(entry.path, kind);
        // A refused entry has a reason but is not marked skipped, so countBroken() includes it; a
        // skipped one is left out.
        if (entry.kind == Input_Entry_struct::Refused) {
            file->broken = entry.reason;
        } else if (entry.kind == Input_Entry_struct::Skipped) {
            file->skipped = true;
            file->broken = entry.reason;
        } else {
            // Compared by identity rather than by path, so a file reached by two paths is read
            // once: the first entry keeps it and later ones are listed as skipped.
            const QString identity = CConvertCommand::fileIdentity(entry.path);
            if (seen.contains(identity)) {
                file->skipped = true;
                file->broken = tr("the same file as another input");
            }
            seen.insert(identity);
        }
    }
}

void CArchiveSurvey::readFiles(int jobs)
{
    std::atomic<int> next {0};
    const auto work = [this, &next] {
        // fetch_add gives each index to exactly one thread. The counter runs past the end by one
        // step per thread, which ends their loops.
        for (int i = next.fetch_add(1); i < files.size(); i = next.fetch_add(1)) {
            Survey_File_struct *file = files.at(i);
            if (file->broken.isEmpty())
                surveyFile(file, collectFrameSizes);
        }
    };
    std::vector<std::thread> threads;
    // The calling thread works too, so 8 jobs for 3 files start 2 extra threads. With no files the
    // count is still 1 and work() returns at once.
    const int count = std::max(1, std::min(jobs, int(files.size())));
    for (int i = 1; i < count; ++i)
        threads.emplace_back(work);
    work();
    // Every thread must be joined before `next` goes out of scope, since they hold it by
    // reference.
    for (std::thread &thread : threads)
        thread.join();
}

void CArchiveSurvey::findXsdeFiles()
{
    if (xsdeDir.isEmpty())
        return;
    CXsdeFinder finder(xsdeDir);
    for (Survey_File_struct *file : qAsConst(files)) {
        // Tests `broken` after reading, so files that failed while being read are passed over as
        // well.
        if (file->broken.isEmpty() && !file->style)
            file->xsde = finder.find(file->relative);
    }
}

// Skipped entries drop out through the reason stored in `broken`.
int CArchiveSurvey::countSchemes() const
{
    return int(std::count_if(files.cbegin(), files.cend(),
        [](const Survey_File_struct *file) { return file->broken.isEmpty() && !file->style; }));
}

int CArchiveSurvey::countBroken() const
{
    return int(std::count_if(files.cbegin(), files.cend(),
        [](const Survey_File_struct *file) { return !file->broken.isEmpty() && !file->skipped; }));
}

// Files that failed while being read still count with their size; refused entries were never
// measured and add 0.
qint64 CArchiveSurvey::totalBytes() const
{
    qint64 bytes = 0;
    for (const Survey_File_struct *file : files)
        bytes += file->skipped ? 0 : file->size;
    return bytes;
}

qint64 CArchiveSurvey::totalObjects() const
{
    qint64 objects = 0;
    for (const Survey_File_struct *file : files)
        objects += file->objects;
    return objects;
}

QVector<Survey_Type_struct> CArchiveSurvey::types() const
{
    QMap<int, Survey_Type_struct> byIndex;
    QHash<int, QMap<QPair<int, int>, int>> sizes;
    for (const Survey_File_struct *file : files) {
        // A type occurs once per file in this hash, so each step adds one scheme. With 3 objects
        // in one file and 2 in another, the type ends with 5 objects in 2 schemes.
        for (auto it = file->objectsOfType.cbegin(); it != file->objectsOfType.cend(); ++it) {
            Survey_Type_struct &type = byIndex[it.key()];
            type.modusIndex = it.key();
            type.objects += it.value();
            ++type.schemes;
        }
        for (auto it = file->frameSizes.cbegin(); it != file->frameSizes.cend(); ++it) {
            QMap<QPair<int, int>, int> &counts = sizes[it.key()];
            for (auto size = it->cbegin(); size != it->cend(); ++size)
                counts[size.key()] += size.value();
        }
    }
    QVector<Survey_Type_struct> result;
    for (Survey_Type_struct type : qAsConst(byIndex)) {
        // The most common size; of equally common ones the smallest.
        int best = 0;
        // Empty for a type without any frame, which leaves width and height at 0.
        const QMap<QPair<int, int>, int> counts = sizes.value(type.modusIndex);
        for (auto size = counts.cbegin(); size != counts.cend(); ++size) {
            // The map runs by width, then height, and a tie does not replace the earlier size: 80
            // x 40 and 160 x 80 with 3 objects each give 80 x 40.
            if (size.value() > best) {
                best = size.value();
                type.width = size.key().first;
                type.height = size.key().second;
            }
        }
        result.append(type);
    }
    return result;
}

// The pointers returned belong to the survey and must not outlive it.
QVector<const Survey_File_struct *> CArchiveSurvey::kindMismatches() const
{
    QVector<const Survey_File_struct *> result;
    for (const Survey_File_struct *file : files) {
        if (!file->kindWarning.isEmpty())
            result.append(file);
    }
    return result;
}

QVector<const Survey_File_struct *> CArchiveSurvey::missingXsde() const
{
    QVector<const Survey_File_struct *> result;
    if (xsdeDir.isEmpty())
        return result;
    for (const Survey_File_struct *file : files) {
        // A scheme without technological data is not reported, even when no XSDE file was found
        // for it.
        if (file->broken.isEmpty() && !file->style && file->technologicalData
            && file->xsde.isEmpty())
            result.append(file);
    }
    return result;
}

QVector<QStringList> CArchiveSurvey::duplicateNames() const
{
    QMap<QString, QStringList> byName;
    for (const Survey_File_struct *file : files) {
        // Broken files take part too, as their names still clash. The folder is dropped and the
        // case folded, so a/Main.xml and b/main.xml share one entry.
        if (!file->skipped && !file->style)
            byName[QFileInfo(file->relative).fileName().toLower()] << file->input;
    }
    QVector<QStringList> result;
    for (const QStringList &inputs : qAsConst(byName)) {
        if (inputs.size() > 1)
            result.append(inputs);
    }
    return result;
}

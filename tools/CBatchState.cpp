/*
 * Decides whether a batch output still matches what it was made from, by comparing stored file
 * stamps and settings with those of the present. load() reads the JSON record into two hashes, one
 * of sources and one of run results, which share a key: the output's path relative to the output
 * folder. It has to come first, because it sets the folder that keys are computed from and the
 * path that save() writes to. A caller builds the present state with describeSources() and
 * describeOutput(), then passes it to staleness() or isCurrent(). record() changes the hashes in
 * memory only, and save() puts them on disk.
 */
#include "CBatchState.h"

#include "CConvertCommand.h"
#include "CConvertUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <algorithm>

#include <sys/stat.h>

namespace {

// load() treats a record with another number as empty, so staleness() then answers Unrecorded for
// each output that exists.
const int stateVersion = 1;

// CBatchState is not a QObject and has no tr() of its own, so the translation context is named
// here.
QString tr(const char *text)
{
    return QCoreApplication::translate("CBatchState", text);
}

// A file's size and modification time from one stat call; size -1 and
// time 0 for a file that is not there. The time is taken from the epoch as
// the file system keeps it: QFileInfo::lastModified() goes through local
// time, which looks at the time zone files again for every file, and would
// come back to the same milliseconds.
struct File_Stamp_struct
{
    qint64 size = -1;
    qint64 modifiedMs = 0;
};

File_Stamp_struct stampOf(const QString &path)
{
    File_Stamp_struct stamp;
    struct stat status = {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &status) != 0)
        return stamp;
    stamp.size = qint64(status.st_size);
    // Whole milliseconds, with the rest of the nanoseconds cut off: 12 s and 345678901 ns give
    // 12345. The seconds are widened before the multiplication so that it is done in 64 bits.
    stamp.modifiedMs
        = qint64(status.st_mtim.tv_sec) * 1000 + qint64(status.st_mtim.tv_nsec) / 1000000;
    return stamp;
}

QJsonObject toJson(const Batch_Source_struct &source)
{
    QJsonObject object;
    object.insert(QStringLiteral("input"), source.input);
    object.insert(QStringLiteral("inputSize"), QString::number(source.inputSize));
    object.insert(QStringLiteral("inputModified"), QString::number(source.inputModified));
    object.insert(QStringLiteral("xsde"), source.xsde);
    object.insert(QStringLiteral("xsdeModified"), QString::number(source.xsdeModified));
    object.insert(QStringLiteral("settings"), source.settings);
    object.insert(QStringLiteral("outputSize"), QString::number(source.outputSize));
    object.insert(QStringLiteral("outputModified"), QString::number(source.outputModified));
    return object;
}

// Must read the same keys that toJson() writes. A number that is missing or is not text becomes 0,
// not the -1 that marks an absent file.
Batch_Source_struct fromJson(const QJsonObject &object)
{
    // 64-bit numbers are kept as text: JSON numbers are doubles.
    const auto number = [&object](const char *name) {
        return object.value(QLatin1String(name)).toString().toLongLong();
    };
    Batch_Source_struct source;
    source.input = object.value(QStringLiteral("input")).toString();
    source.inputSize = number("inputSize");
    source.inputModified = number("inputModified");
    source.xsde = object.value(QStringLiteral("xsde")).toString();
    source.xsdeModified = number("xsdeModified");
    source.settings = object.value(QStringLiteral("settings")).toString();
    source.outputSize = number("outputSize");
    source.outputModified = number("outputModified");
    return source;
}

} // namespace

bool Batch_Source_struct::operator==(const Batch_Source_struct &other) const
{
    return input == other.input && inputSize == other.inputSize
        && inputModified == other.inputModified && xsde == other.xsde
        && xsdeModified == other.xsdeModified && settings == other.settings
        && outputSize == other.outputSize && outputModified == other.outputModified;
}

QString CBatchState::pathIn(const QString &outputDir)
{
    return QDir::cleanPath(outputDir + QStringLiteral("/.modus2sivra-batch.json"));
}

void CBatchState::load(const QString &folder)
{
    outputDir = QFileInfo(folder).absoluteFilePath();
    path = pathIn(folder);
    // Emptied before anything can fail, so each early return below leaves an empty record rather
    // than entries of a folder loaded earlier.
    entries.clear();
    results.clear();
    modified = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Text that does not parse gives an empty object, whose version reads as 0; the check below
    // therefore also turns away damaged files.
    const QJsonObject root = QJsonDocument::fromJson(file.readAll()).object();
    if (root.value(QStringLiteral("version")).toInt() != stateVersion)
        return;
    const QJsonObject outputs = root.value(QStringLiteral("outputs")).toObject();
    for (auto it = outputs.constBegin(); it != outputs.constEnd(); ++it) {
        const QJsonObject entry = it.value().toObject();
        entries.insert(it.key(), fromJson(entry));
        // The results sit inside the entry in the file but in their own hash in memory. An entry
        // without them gets no place in that hash, and resultsOf() answers with an empty object.
        const QJsonObject recorded = entry.value(QStringLiteral("results")).toObject();
        if (!recorded.isEmpty())
            results.insert(it.key(), recorded);
    }
}

// Writes all entries, not just the new ones, and sets *error only on failure; the pointer must not
// be null. The modified flag stays as it is, since only load() clears it.
bool CBatchState::save(QString *error) const
{
    // A JSON object keeps its keys sorted: added in that order, each one
    // goes to the end instead of moving all that follow it.
    QStringList keys = entries.keys();
    std::sort(keys.begin(), keys.end());
    QJsonObject outputs;
    for (const QString &name : qAsConst(keys)) {
        QJsonObject entry = toJson(entries.value(name));
        const auto recorded = results.constFind(name);
        if (recorded != results.constEnd())
            entry.insert(QStringLiteral("results"), recorded.value());
        outputs.insert(name, entry);
    }
    QJsonObject root;
    root.insert(QStringLiteral("version"), stateVersion);
    root.insert(QStringLiteral("outputs"), outputs);
    QString reason;
    if (CConvertUtils::saveFileAtomically(path, QJsonDocument(root).toJson(), &reason)
        == CConvertUtils::SaveResult::Saved)
        return true;
    *error = tr("%1: cannot be written: %2").arg(path, reason);
    return false;
}

// An input that cannot be examined gets size -1 and time 0. Without an XSDE file both its fields
// keep their defaults, so two runs without one compare equal. Only the time of the XSDE file is
// kept, not its size.
Batch_Source_struct CBatchState::describeSources(
    const QString &input, const QString &xsde, const QString &settings)
{
    Batch_Source_struct source;
    const File_Stamp_struct inputStamp = stampOf(input);
    source.input = CConvertCommand::fileIdentity(input);
    source.inputSize = inputStamp.size;
    source.inputModified = inputStamp.modifiedMs;
    if (!xsde.isEmpty()) {
        source.xsde = CConvertCommand::fileIdentity(xsde);
        source.xsdeModified = stampOf(xsde).modifiedMs;
    }
    source.settings = settings;
    return source;
}

// Call it before staleness(), which reads a negative output size as a missing output, and again
// after a conversion, before record(), so that the entry holds the stamp of the file just written.
void CBatchState::describeOutput(const QString &output, Batch_Source_struct *source)
{
    const File_Stamp_struct stamp = stampOf(output);
    source->outputSize = stamp.size;
    source->outputModified = stamp.modifiedMs;
}

// With the folder /data/out, the output /data/out/a/b.xml gets the key a/b.xml. Both sides are
// made absolute first, so a relative and an absolute spelling of one output find the same entry.
QString CBatchState::key(const QString &output) const
{
    return QDir(outputDir).relativeFilePath(QFileInfo(output).absoluteFilePath());
}

bool CBatchState::knows(const QString &output) const
{
    return entries.contains(key(output));
}

bool CBatchState::isCurrent(const QString &output, const Batch_Source_struct &now) const
{
    return staleness(output, now) == Staleness::UpToDate;
}

void CBatchState::record(
    const QString &output, const Batch_Source_struct &source, const QJsonObject &recorded)
{
    const QString name = key(output);
    entries.insert(name, source);
    // Results of an earlier run are dropped when none are given; otherwise they would stay
    // attached to the new source.
    if (recorded.isEmpty())
        results.remove(name);
    else
        results.insert(name, recorded);
    modified = true;
}

QJsonObject CBatchState::resultsOf(const QString &output) const
{
    return results.value(key(output));
}

namespace {

// The settings are "tool V; catalogue PATH TIME; bind-terminals B": the
// part that differs names the cause.
QHash<QString, QString> settingParts(const QString &settings)
{
    QHash<QString, QString> parts;
    // "tool 2; catalogue /c/lib 17" gives "tool" -> "tool 2" and "catalogue" -> "catalogue /c/lib
    // 17". The value is the whole part, so a change in either path or time makes it differ.
    for (const QString &part : settings.split(QStringLiteral("; ")))
        parts.insert(part.section(QLatin1Char(' '), 0, 0), part);
    return parts;
}

} // namespace

// The first difference found is the answer, so the order of the checks is a ranking: when both the
// input and the catalogue changed, the result is InputChanged. UpToDate is reached only after each
// field has compared equal, which is the same condition as operator==.
CBatchState::Staleness CBatchState::staleness(
    const QString &output, const Batch_Source_struct &now) const
{
    const auto it = entries.constFind(key(output));
    // Without an entry, the output's size tells the two cases apart: -1 means there is no file
    // yet, anything else a file that the record does not know.
    if (it == entries.constEnd())
        return now.outputSize < 0 ? Staleness::New : Staleness::Unrecorded;
    const Batch_Source_struct &was = it.value();
    if (was.input != now.input || was.inputSize != now.inputSize
        || was.inputModified != now.inputModified)
        return Staleness::InputChanged;
    if (was.outputSize != now.outputSize || was.outputModified != now.outputModified)
        return Staleness::OutputChanged;
    if (was.xsde != now.xsde || was.xsdeModified != now.xsdeModified)
        return Staleness::CatalogueOrXsdeChanged;
    if (was.settings == now.settings)
        return Staleness::UpToDate;
    // A part found in only one of the two settings compares with an empty string and so counts as
    // changed.
    const QHash<QString, QString> before = settingParts(was.settings);
    const QHash<QString, QString> after = settingParts(now.settings);
    if (before.value(QStringLiteral("tool")) != after.value(QStringLiteral("tool")))
        return Staleness::ToolChanged;
    if (before.value(QStringLiteral("catalogue")) != after.value(QStringLiteral("catalogue")))
        return Staleness::CatalogueOrXsdeChanged;
    // The settings differ, but neither in the tool nor in the catalogue part, so whatever remains
    // is reported as an option.
    return Staleness::OptionChanged;
}

QString CBatchState::stalenessText(Staleness staleness)
{
    switch (staleness) {
    case Staleness::UpToDate:
        return tr("up to date");
    case Staleness::New:
        return tr("new");
    case Staleness::Unrecorded:
        return tr("output not in the batch's record");
    case Staleness::InputChanged:
        return tr("input changed");
    case Staleness::OutputChanged:
        return tr("output edited or missing");
    case Staleness::CatalogueOrXsdeChanged:
        return tr("catalogue or XSDE file changed");
    case Staleness::OptionChanged:
        return tr("option changed");
    case Staleness::ToolChanged:
        return tr("tool version changed");
    }
    // The switch has no default, so compilers can warn when a new Staleness value lacks a text; a
    // value outside the enumeration ends here with an empty string.
    return QString();
}

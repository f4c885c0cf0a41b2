/*
 * Gathers the outcome of the files of a batch and turns it into a JSON report and a self-contained
 * HTML page, and reads such JSON back to join several reports. Files are added with addFile() and
 * filled in by the caller; toJson() and toHtml() then run mergeDiagnostics() unless the merged
 * flag says it is done. The outcome totals go by effectiveResult(), which treats an up-to-date
 * file with a record as converted. A file's index in the list ties its audit link to its entry in
 * the embedded audit data.
 */
#include "CBatchReport.h"
#include "CConsole.h"

#include "CConvertUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <algorithm>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CBatchReport", text);
}

// Seconds to the millisecond, so that the report does not pretend to more.
double roundedSeconds(double seconds)
{
    // 1.23456 s becomes 1234.56, is rounded to 1235 and is returned as 1.235.
    return double(qRound64(seconds * 1000.0)) / 1000.0;
}

QString secondsText(double seconds)
{
    // Three decimals and a point whatever the locale, so that the page's script can read the cell
    // as a number when it sorts the column.
    return QString::asprintf("%.3f", seconds);
}

// Escapes its text, so callers pass it raw; markup passed here would show up as text.
QString cell(const QString &text)
{
    return QStringLiteral("<td>%1</td>").arg(CBatchReport::escapeHtml(text));
}

QString pathCell(const QString &path)
{
    return QStringLiteral("<td class=\"path\">%1</td>").arg(CBatchReport::escapeHtml(path));
}

// Writes bare digits without group separators: the script compares cells with Number(), and a
// separator would make it fall back to comparing text.
QString numberCell(qint64 value)
{
    return QStringLiteral("<td class=\"n\">%1</td>").arg(value);
}

// The script finds the headers through the table's head section and sorts by a header's position,
// so the names must stand in the same order as the cells of the rows.
QString headerRow(const QStringList &names)
{
    QString row = QStringLiteral("<thead><tr>");
    for (const QString &name : names)
        row += QStringLiteral("<th>%1</th>").arg(CBatchReport::escapeHtml(name));
    return row + QStringLiteral("</tr></thead>\n");
}

// Lines of HTML, one below the other: the first ten, the rest folded
// behind "show all" (a plain <details>, which needs no script).
QString foldedList(const QStringList &lines)
{
    // The lines are joined as they are, so they must be escaped already. With 12 lines, 10 are
    // shown and the other 2 are folded behind a summary that says "show all 12".
    const int shown = 10;
    if (lines.size() <= shown)
        return lines.join(QStringLiteral("<br>"));
    return lines.mid(0, shown).join(QStringLiteral("<br>"))
        + QStringLiteral("<details><summary>%1</summary>%2</details>")
              .arg(
                  CBatchReport::escapeHtml(
                      QCoreApplication::translate("CBatchReport", "show all %1").arg(lines.size())),
                  lines.mid(shown).join(QStringLiteral("<br>")));
}

// The first ten rows of a long table are shown, the rest behind a button
// the page's script adds.
QString sortableTable(const QString &id, const QStringList &names, const QString &rows)
{
    // The id is filled in before the header and rows are appended, so a percent sign in a file
    // name or message is not taken for a placeholder. The rows must be finished table rows.
    return QStringLiteral("<table id=\"%1\" class=\"sortable\">\n").arg(id) + headerRow(names)
        + QStringLiteral("<tbody>\n") + rows + QStringLiteral("</tbody></table>\n");
}

QString heading(const QString &title, int count)
{
    return QStringLiteral("<h2>%1 (%2)</h2>\n").arg(CBatchReport::escapeHtml(title)).arg(count);
}

// The keys are the ones resultsFromJson() looks up; a key renamed in just one of the two would
// read back as zero, false or empty.
QJsonArray typesToJson(const QVector<Diagnostika_Type_struct> &types)
{
    QJsonArray list;
    for (const Diagnostika_Type_struct &type : types)
        list.append(QJsonObject {{QStringLiteral("index"), type.modusIndex},
            {QStringLiteral("caption"), type.caption}, {QStringLiteral("count"), type.count},
            {QStringLiteral("known"), type.known}});
    return list;
}

// The scheme name is left out, since resultsFromJson() sets it to the file's input path.
QJsonArray errorsToJson(const QVector<Diagnostika_Errors_struct> &errors)
{
    QJsonArray list;
    for (const Diagnostika_Errors_struct &error : errors)
        list.append(QJsonObject {{QStringLiteral("message"), error.message},
            {QStringLiteral("key"), error.key}, {QStringLiteral("level"), error.level}});
    return list;
}

QJsonObject countsToJson(const Batch_Counts_struct &counts)
{
    QJsonObject figures;
    figures.insert(QStringLiteral("objects"), counts.objectCount);
    figures.insert(QStringLiteral("knownTypes"), counts.knownTypeCount);
    figures.insert(QStringLiteral("types"), counts.typeCount);
    figures.insert(QStringLiteral("objectsAtAllLevels"), counts.objectsAllLevels);
    figures.insert(QStringLiteral("boundTechBlocks"), counts.boundTechCount);
    figures.insert(QStringLiteral("largestNode"), counts.maxNode);
    figures.insert(QStringLiteral("containers"), counts.containerCount);
    return figures;
}

// Reads what countsToJson() wrote under the same names. A figure that is missing or not a number
// becomes 0, the default of toInt().
Batch_Counts_struct countsFromJson(const QJsonObject &figures)
{
    const auto number
        = [&figures](const char *name) { return figures.value(QLatin1String(name)).toInt(); };
    Batch_Counts_struct counts;
    counts.objectCount = number("objects");
    counts.knownTypeCount = number("knownTypes");
    counts.typeCount = number("types");
    counts.objectsAllLevels = number("objectsAtAllLevels");
    counts.boundTechCount = number("boundTechBlocks");
    counts.maxNode = number("largestNode");
    counts.containerCount = number("containers");
    return counts;
}

// The page is read on screens up to 1280 px wide: nothing in it may be
// wider (long paths and messages wrap).
const char pageStyle[]
    = "*{box-sizing:border-box}"
      "body{font-family:sans-serif;margin:0 auto;padding:1em 1.5em;max-width:1280px;color:#222;"
      "line-height:1.35}"
      "h1{font-size:1.45em;margin:.2em 0}h2{font-size:1.15em;margin:1.6em 0 .4em}"
      "p.sub{color:#555;margin:.2em 0 1em;overflow-wrap:anywhere}"
      ".headline{display:flex;flex-wrap:wrap;gap:.8em;margin:1em 0}"
      ".figure{border:1px solid #ccc;border-radius:6px;padding:.5em 1em;min-width:9em;"
      "background:#fafafa}"
      ".figure .value{display:block;font-size:2em;font-weight:bold}"
      ".figure .label{color:#444}"
      ".figure.good .value{color:#1d7a35}.figure.warn .value{color:#b35c00}"
      ".figure.bad .value{color:#b3261e}.figure.zero .value{color:#888}"
      ".verdict{padding:.6em 1em;border-radius:6px;margin:.6em 0}"
      ".verdict.good{background:#e6f4ea}.verdict.bad{background:#fde8e8}"
      ".note{color:#555}"
      "table{border-collapse:collapse;margin:.5em 0;max-width:100%}"
      "th,td{border:1px solid #ccc;padding:.2em .5em;text-align:left;vertical-align:top;"
      "overflow-wrap:anywhere}"
      "th{background:#eee;cursor:pointer;user-select:none;overflow-wrap:normal}"
      "td.path{min-width:16em}"
      "th.asc::after{content:' \\25B2'}th.desc::after{content:' \\25BC'}"
      "td.n{text-align:right;font-variant-numeric:tabular-nums;overflow-wrap:normal}"
      "tr.failed td{background:#fde8e8}tr.skipped td{color:#555}"
      "td.losses{background:#fff1e0}td.nowrap{white-space:nowrap;overflow-wrap:normal}"
      "td.why{min-width:14em}td.status{min-width:11em}"
      "td.thumb{width:212px;padding:4px}td.thumb a{font-size:.85em}"
      "img.thumb{display:block;width:200px;height:125px;object-fit:contain;background:#fff;"
      "border:1px solid #bbb;margin-bottom:2px}"
      "tr.extra{display:none}table.expanded tr.extra{display:table-row}"
      "button.more{margin:.2em 0 .8em}summary{cursor:pointer;color:#1a4f9c}"
      "#audit{position:fixed;top:2em;left:50%;transform:translateX(-50%);width:min(1100px,94vw);"
      "max-height:85vh;overflow:auto;background:#fff;border:2px solid #b35c00;border-radius:6px;"
      "padding:.5em 1em;box-shadow:0 4px 24px rgba(0,0,0,.35)}"
      "#audit[hidden]{display:none}#audit h2{margin-top:.4em;overflow-wrap:anywhere}"
      ".chart{margin:.5em 0}.row{display:flex;align-items:center;margin:2px 0}"
      ".label{width:14em;text-align:right;padding-right:.5em;white-space:nowrap;overflow:hidden}"
      ".figure .label{width:auto;text-align:left;padding:0;white-space:normal}"
      ".bar{background:#4a7fc1;height:1.1em;min-width:2px}"
      ".value{padding-left:.4em;font-size:.9em}.figure .value{padding-left:0}";

// Run first, so that any later script error is recorded on the page itself
// (a headless browser reads it back from the DOM).
const char errorScript[]
    = "window.addEventListener('error',function(e){var b=document.body;"
      "b.dataset.errors=(b.dataset.errors?b.dataset.errors+' | ':'')+e.message;});";

// Sorts a table by the clicked header: numbers as numbers, text as text,
// empty cells first; a second click reverses the order. A table of more
// than ten rows shows the first ten and a button for the rest. A link to
// #audit-N shows the lost objects of file N from the embedded data.
const char pageScript[]
    = "var shown=10;"
      "function compareCells(x,y){if(x===y)return 0;if(x==='')return -1;if(y==='')return 1;"
      "var nx=Number(x),ny=Number(y);"
      "if(!isNaN(nx)&&!isNaN(ny))return nx-ny;return x.localeCompare(y);}"
      "function markExtra(table){var rows=table.tBodies[0].rows;"
      "for(var i=0;i<rows.length;i++)rows[i].classList.toggle('extra',i>=shown);}"
      "document.querySelectorAll('table.sortable').forEach(function(table){"
      "var heads=table.tHead.rows[0].cells;"
      "Array.prototype.forEach.call(heads,function(th,column){"
      "th.addEventListener('click',function(){"
      "var ascending=!th.classList.contains('asc');"
      "Array.prototype.forEach.call(heads,function(h){h.classList.remove('asc','desc');});"
      "th.classList.add(ascending?'asc':'desc');"
      "var body=table.tBodies[0];var rows=Array.prototype.slice.call(body.rows);"
      "function key(row){var c=row.cells[column];return c?c.textContent.trim():'';}"
      "rows.sort(function(a,b){var r=compareCells(key(a),key(b));return ascending?r:-r;});"
      "rows.forEach(function(row){body.appendChild(row);});markExtra(table);"
      "});});"
      "var count=table.tBodies[0].rows.length;if(count<=shown)return;"
      "markExtra(table);var button=document.createElement('button');"
      "button.className='more';button.type='button';"
      "var more='Show all '+count+' rows',less='Show the first '+shown+' rows only';"
      "button.textContent=more;button.addEventListener('click',function(){"
      "var open=table.classList.toggle('expanded');button.textContent=open?less:more;});"
      "table.parentNode.insertBefore(button,table.nextSibling);});"
      "var auditData=document.getElementById('audit-data');"
      "var audits=auditData?JSON.parse(auditData.textContent):{};"
      "function cellOf(row,text){var td=document.createElement('td');"
      "td.textContent=String(text);row.appendChild(td);}"
      "function showAudit(){var m=/^#audit-(\\d+)$/.exec(location.hash);"
      "var panel=document.getElementById('audit');if(!panel)return;"
      "if(!m||!audits[m[1]]){panel.hidden=true;return;}"
      "var audit=audits[m[1]];document.getElementById('audit-file').textContent=audit.file;"
      "var body=document.getElementById('audit-objects');body.textContent='';"
      "audit.objects.forEach(function(o){var row=document.createElement('tr');"
      "cellOf(row,o.page);cellOf(row,o.type);cellOf(row,o.tag);cellOf(row,o.line);"
      "cellOf(row,o.reason);cellOf(row,o.message);body.appendChild(row);});"
      "document.getElementById('audit-more').textContent=audit.more>0?"
      "'... and '+audit.more+' more: the whole list is in the file\\u2019s audit "
      "(--audit-dir).':'';"
      "panel.hidden=false;}"
      "window.addEventListener('hashchange',showAudit);showAudit();"
      "var thumbs=document.querySelectorAll('img.thumb');"
      "function countThumbs(){var n=0;thumbs.forEach(function(i){"
      "if(i.complete&&i.naturalWidth>0)n++;});"
      "document.body.dataset.thumbnails=n+'/'+thumbs.length;}"
      "thumbs.forEach(function(i){i.addEventListener('load',countThumbs);});"
      "if(thumbs.length)countThumbs();"
      "document.body.dataset.width=String(document.documentElement.scrollWidth);"
      "document.body.dataset.ready='1';";

} // namespace

CBatchReport::CBatchReport() : diagnostika(nullptr) { }

CBatchReport::~CBatchReport()
{
    clear();
}

// The report owns its records, so pointers from addFile() and fileAt() dangle after this. byScheme
// points into the records and is therefore emptied with them. The output folder, catalogue, time
// and job count stay as they are.
void CBatchReport::clear()
{
    qDeleteAll(files);
    files.clear();
    byScheme.clear();
    diagnostika.clear();
    merged = false;
}

// Creates a record owned by the report and appends it. The returned pointer stays good while more
// files are added, because the list holds pointers and not the records themselves; it ends with
// clear() or the report.
Batch_File_struct *CBatchReport::addFile(
    const QString &input, const QString &relative, const QString &output)
{
    auto *file = new Batch_File_struct;
    file->input = input;
    file->relative = relative;
    file->output = output;
    files.append(file);
    return file;
}

Batch_File_struct *CBatchReport::fileAt(int index) const
{
    return index >= 0 && index < files.size() ? files.at(index) : nullptr;
}

// Counts the stored result, not the effective one: a file skipped with recorded results counts as
// Skipped here, but as converted in totals().
int CBatchReport::countResult(Batch_File_struct::Result result) const
{
    return int(std::count_if(files.cbegin(), files.cend(),
        [result](const Batch_File_struct *file) { return file->result == result; }));
}

// These names do three jobs: they are the report's "result" values, resultFromName() reads them
// back, and htmlFiles() uses them as row classes, some of which pageStyle colours. Changing one
// touches all three.
const char *CBatchReport::resultName(Batch_File_struct::Result result)
{
    switch (result) {
    case Batch_File_struct::Converted:
        return "converted";
    case Batch_File_struct::Skipped:
        return "skipped";
    case Batch_File_struct::Failed:
        return "failed";
    case Batch_File_struct::Pending:
        break;
    }
    return "not-started";
}

// Tells the state of the output whichever run made it: a skipped file with recorded results counts
// as converted. A file skipped without a record is treated as pending, so it adds to none of the
// outcome totals.
Batch_File_struct::Result Batch_File_struct::effectiveResult() const
{
    if (result == Skipped)
        return fromRecord ? Converted : Pending;
    return result;
}

// Works on the effective result, so a skipped file with a record can read "converted with losses".
// Pending gives an empty string, for which fileToJson() leaves the key out and htmlFiles() shows
// the plain result name.
QString CBatchReport::statusName(const Batch_File_struct *file)
{
    switch (file->effectiveResult()) {
    case Batch_File_struct::Converted:
        return file->hasLosses() ? QStringLiteral("converted with losses")
                                 : QStringLiteral("converted");
    case Batch_File_struct::Failed:
        return QStringLiteral("failed");
    default:
        break;
    }
    return QString();
}

// Puts each file by its effective result into at most one of failed, withLosses and converted;
// pending files are in none. withErrors and withWarnings are counted on top: a converted file with
// 3 lost objects and one document error adds 1 to withLosses, 1 to withErrors and 3 to
// objectsLost, and nothing to converted.
CBatchReport::Totals CBatchReport::totals() const
{
    Totals totals;
    for (const Batch_File_struct *file : files) {
        const Batch_File_struct::Result result = file->effectiveResult();
        if (result == Batch_File_struct::Failed)
            ++totals.failed;
        if (result != Batch_File_struct::Converted)
            continue;
        if (file->hasLosses())
            ++totals.withLosses;
        else
            ++totals.converted;
        if (!file->errors.isEmpty())
            ++totals.withErrors;
        if (!file->warning.isEmpty())
            ++totals.withWarnings;
        totals.objectsLost += file->loss.lost;
    }
    return totals;
}

// The results of one file in the form resultsFromJson() restores. Unlike fileToJson() it keeps the
// known types too, with captions and counts, and leaves out what belongs to a single run, such as
// the paths, the time and the reason.
QJsonObject CBatchReport::resultsToJson(const Batch_File_struct *file)
{
    QJsonObject object;
    object.insert(QStringLiteral("status"), statusName(file));
    object.insert(
        QStringLiteral("kind"), file->style ? QStringLiteral("style") : QStringLiteral("scheme"));
    object.insert(QStringLiteral("counts"), countsToJson(file->counts));
    object.insert(QStringLiteral("types"), typesToJson(file->types));
    object.insert(QStringLiteral("errors"), errorsToJson(file->errors));
    if (!file->warning.isEmpty())
        object.insert(QStringLiteral("warning"), file->warning);
    // In the order of the types, not of the table's hashing, which differs
    // from one process to the next: the same results give the same record.
    QList<int> types = file->unknownObjects.keys();
    std::sort(types.begin(), types.end());
    QJsonArray unknown;
    for (const int type : qAsConst(types))
        unknown.append(QJsonObject {{QStringLiteral("type"), type},
            {QStringLiteral("objects"), file->unknownObjects.value(type)}});
    object.insert(QStringLiteral("unknownObjects"), unknown);
    object.insert(QStringLiteral("loss"), CLossSummary::toJson(file->loss, true));
    return object;
}

// Restores what resultsToJson() stored and marks the file as filled from a record. Lists and
// tables are cleared first, so old entries do not mix with the new ones; absent keys read as
// empty, 0 or false. The result, time, reason and paths are not touched and remain the caller's to
// set.
void CBatchReport::resultsFromJson(const QJsonObject &object, Batch_File_struct *file)
{
    file->fromRecord = true;
    file->style = object.value(QStringLiteral("kind")).toString() == QLatin1String("style");
    file->counts = countsFromJson(object.value(QStringLiteral("counts")).toObject());
    file->types.clear();
    for (const QJsonValue value : object.value(QStringLiteral("types")).toArray()) {
        const QJsonObject type = value.toObject();
        Diagnostika_Type_struct entry;
        entry.modusIndex = type.value(QStringLiteral("index")).toInt();
        entry.caption = type.value(QStringLiteral("caption")).toString();
        entry.count = type.value(QStringLiteral("count")).toInt();
        entry.known = type.value(QStringLiteral("known")).toBool();
        file->types.append(entry);
    }
    file->errors.clear();
    for (const QJsonValue value : object.value(QStringLiteral("errors")).toArray()) {
        const QJsonObject error = value.toObject();
        Diagnostika_Errors_struct entry;
        entry.message = error.value(QStringLiteral("message")).toString();
        // Not stored in the JSON: the error belongs to this file, so its input path serves as the
        // scheme name.
        entry.schemeName = file->input;
        entry.key = error.value(QStringLiteral("key")).toInt();
        entry.level = error.value(QStringLiteral("level")).toInt();
        file->errors.append(entry);
    }
    file->warning = object.value(QStringLiteral("warning")).toString();
    file->unknownObjects.clear();
    for (const QJsonValue value : object.value(QStringLiteral("unknownObjects")).toArray())
        file->unknownObjects.insert(value.toObject().value(QStringLiteral("type")).toInt(),
            value.toObject().value(QStringLiteral("objects")).toInt());
    file->loss = CLossSummary::fromJson(object.value(QStringLiteral("loss")).toObject());
}

// Builds one diagnosis over the whole batch from the records. Only effectively converted files
// take part, skipped ones with recorded results among them. It starts from empty, so it can be run
// again after files were added or reordered.
void CBatchReport::mergeDiagnostics()
{
    diagnostika.clear();
    byScheme.clear();
    for (int i = 0; i < files.size(); ++i) {
        const Batch_File_struct *file = files.at(i);
        if (file->effectiveResult() != Batch_File_struct::Converted)
            continue;
        // addType() and addError() are given no scheme, so they must come between this call and
        // endConvertScheme() for the same file.
        diagnostika.addScheme(file->input, i);
        for (const Diagnostika_Type_struct &type : file->types)
            diagnostika.addType(type.modusIndex, type.caption, type.count, type.known);
        for (const Diagnostika_Errors_struct &error : file->errors)
            diagnostika.addError(error.message, error.key, error.level);
        diagnostika.endConvertScheme();
        // When two records have the same input path, the first one answers for that path in
        // unknownObjectsIn().
        if (!byScheme.contains(file->input))
            byScheme.insert(file->input, file);
    }
    diagnostika.fillUnknownTypes();
    merged = true;
}

Diagnostika_UnknownType_struct *CBatchReport::getUnknownTypeByIndex(int index)
{
    diagnostika.getNumberOfUnknownTypes();
    return diagnostika.getUnknownTypeByIndex(index);
}

// The count comes from the file's own record, found by its input path. A path with no merged
// record, or a type the file has no count for, gives 0.
int CBatchReport::unknownObjectsIn(
    const Diagnostika_UnknownType_struct *unknown, const QString &schemeName) const
{
    const Batch_File_struct *file = byScheme.value(schemeName);
    return file ? file->unknownObjects.value(unknown->modusIndex) : 0;
}

// Adds up the type's objects over the schemes listed for it: 4 in one scheme and 3 in another give
// 7.
int CBatchReport::unknownObjects(const Diagnostika_UnknownType_struct *unknown) const
{
    int total = 0;
    for (const Diagnostika_Scheme_UnknownType_struct *scheme : unknown->schemes)
        total += unknownObjectsIn(unknown, scheme->schemeName);
    return total;
}

QVector<Diagnostika_UnknownType_struct *> CBatchReport::unknownTypesByFrequency()
{
    QVector<Diagnostika_UnknownType_struct *> sorted;
    const int count = getNumberOfUnknownTypes();
    sorted.reserve(count);
    // Worked out once per type, since the comparison below would otherwise add up the schemes of
    // both types each time it needs them.
    QHash<const Diagnostika_UnknownType_struct *, int> objects;
    for (int i = 0; i < count; ++i) {
        Diagnostika_UnknownType_struct *unknown = getUnknownTypeByIndex(i);
        sorted.append(unknown);
        objects.insert(unknown, unknownObjects(unknown));
    }
    // More schemes first, then more objects, then the lower index: type 40 in 4 schemes comes
    // before types 7 and 12 in 3 each, and of these the one with 9 objects comes before the one
    // with 5. The index decides last, so ties have a fixed order.
    std::stable_sort(sorted.begin(), sorted.end(),
        [&objects](
            const Diagnostika_UnknownType_struct *a, const Diagnostika_UnknownType_struct *b) {
            if (a->schemeCount != b->schemeCount)
                return a->schemeCount > b->schemeCount;
            if (objects.value(a) != objects.value(b))
                return objects.value(a) > objects.value(b);
            return a->modusIndex < b->modusIndex;
        });
    return sorted;
}

// ---------------------------------------------------------------- JSON

QJsonObject CBatchReport::fileToJson(const Batch_File_struct *file) const
{
    QJsonObject object;
    object.insert(QStringLiteral("input"), file->input);
    object.insert(QStringLiteral("output"), file->output);
    // The result is what this run did, the status what state the output is in: an up-to-date file
    // with a record has "skipped" here and "converted" or "converted with losses" below.
    object.insert(QStringLiteral("result"), QLatin1String(resultName(file->result)));
    const QString status = statusName(file);
    if (!status.isEmpty())
        object.insert(QStringLiteral("status"), status);
    if (file->fromRecord)
        object.insert(QStringLiteral("fromRecord"), true);
    object.insert(
        QStringLiteral("kind"), file->style ? QStringLiteral("style") : QStringLiteral("scheme"));
    object.insert(QStringLiteral("seconds"), roundedSeconds(file->seconds));
    if (!file->xsde.isEmpty())
        object.insert(QStringLiteral("xsde"), file->xsde);
    if (!file->reason.isEmpty())
        object.insert(QStringLiteral("reason"), file->reason);
    if (!file->warning.isEmpty())
        object.insert(QStringLiteral("warning"), file->warning);
    if (!file->preview.isEmpty())
        object.insert(QStringLiteral("preview"), file->preview);
    if (!file->thumbnail.isEmpty())
        object.insert(QStringLiteral("thumbnail"), file->thumbnail);
    // A file that failed or was not started has no counts or losses to tell, so the keys are
    // missing rather than zero.
    if (file->effectiveResult() == Batch_File_struct::Converted) {
        object.insert(QStringLiteral("counts"), countsToJson(file->counts));
        QJsonArray unknown;
        for (const Diagnostika_Type_struct &type : file->types) {
            if (!type.known)
                unknown.append(type.modusIndex);
        }
        object.insert(QStringLiteral("unknownTypes"), unknown);
        object.insert(QStringLiteral("loss"), CLossSummary::toJson(file->loss, false));
    }
    object.insert(QStringLiteral("errors"), errorsToJson(file->errors));
    return object;
}

// Each scheme is named by the file's input path, the key by which appendJson() finds a file's
// object count again.
QJsonObject CBatchReport::unknownTypeToJson(const Diagnostika_UnknownType_struct *unknown) const
{
    QJsonObject object;
    object.insert(QStringLiteral("index"), unknown->modusIndex);
    object.insert(QStringLiteral("caption"), unknown->caption);
    object.insert(QStringLiteral("schemeCount"), unknown->schemeCount);
    object.insert(QStringLiteral("objects"), unknownObjects(unknown));
    QJsonArray schemes;
    for (const Diagnostika_Scheme_UnknownType_struct *scheme : unknown->schemes) {
        QJsonObject entry;
        entry.insert(QStringLiteral("scheme"), scheme->schemeName);
        entry.insert(QStringLiteral("objects"), unknownObjectsIn(unknown, scheme->schemeName));
        schemes.append(entry);
    }
    object.insert(QStringLiteral("schemes"), schemes);
    return object;
}

QByteArray CBatchReport::toJson()
{
    // The unknown types and their object counts come from the merged diagnosis, so it has to match
    // the present list of files before anything is written.
    if (!merged)
        mergeDiagnostics();
    QJsonObject totals;
    totals.insert(QStringLiteral("files"), files.size());
    // These four split the files by what the run did; the figures below, from totals(), go by the
    // state of the outputs. Of 10 files with 6 converted, 3 skipped with records and 1 failed, one
    // of the nine having losses, "converted" is 6, "clean" 8 and "withLosses" 1.
    totals.insert(QStringLiteral("converted"), countResult(Batch_File_struct::Converted));
    totals.insert(QStringLiteral("skipped"), countResult(Batch_File_struct::Skipped));
    totals.insert(QStringLiteral("failed"), countResult(Batch_File_struct::Failed));
    totals.insert(QStringLiteral("notStarted"), countResult(Batch_File_struct::Pending));
    // this-> is needed because the local JSON object hides the method of the same name.
    const Totals outcome = this->totals();
    totals.insert(QStringLiteral("clean"), outcome.converted);
    totals.insert(QStringLiteral("withLosses"), outcome.withLosses);
    totals.insert(QStringLiteral("withErrors"), outcome.withErrors);
    totals.insert(QStringLiteral("withWarnings"), outcome.withWarnings);
    totals.insert(QStringLiteral("objectsLost"), outcome.objectsLost);

    QJsonArray fileList;
    for (const Batch_File_struct *file : files)
        fileList.append(fileToJson(file));
    QJsonArray unknownList;
    const int unknownCount = getNumberOfUnknownTypes();
    for (int i = 0; i < unknownCount; ++i)
        unknownList.append(unknownTypeToJson(getUnknownTypeByIndex(i)));

    QJsonObject root;
    // appendJson() refuses a document whose "tool" value is not exactly this one, so both must
    // change together. QJsonObject keeps its keys sorted, so the order of these inserts does not
    // show in the text.
    root.insert(QStringLiteral("tool"), QStringLiteral("modus2sivra batch"));
    root.insert(QStringLiteral("version"), QCoreApplication::applicationVersion());
    root.insert(QStringLiteral("outputDir"), outputDir);
    root.insert(QStringLiteral("catalogue"), catalogue);
    root.insert(QStringLiteral("jobs"), jobs);
    root.insert(QStringLiteral("interrupted"), interrupted);
    root.insert(QStringLiteral("seconds"), roundedSeconds(seconds));
    root.insert(QStringLiteral("totals"), totals);
    root.insert(QStringLiteral("files"), fileList);
    root.insert(QStringLiteral("unknownTypes"), unknownList);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

namespace {

// The reverse of resultName(), comparing with its texts so that the two cannot drift apart.
// "not-started" and a name unknown here both give Pending.
Batch_File_struct::Result resultFromName(const QString &name)
{
    for (const auto result :
        {Batch_File_struct::Converted, Batch_File_struct::Skipped, Batch_File_struct::Failed}) {
        if (name == QLatin1String(CBatchReport::resultName(result)))
            return result;
    }
    return Batch_File_struct::Pending;
}

// The caption and the objects per scheme of each unknown type of a report.
struct Report_UnknownType_struct
{
    QString caption;
    QHash<QString, int> objectsByScheme;
};

QHash<int, Report_UnknownType_struct> unknownTypesFromJson(const QJsonArray &list)
{
    QHash<int, Report_UnknownType_struct> types;
    for (const QJsonValue &value : list) {
        const QJsonObject type = value.toObject();
        // The index operator makes the entry when it is new; an index listed twice is joined into
        // one entry, with the later caption.
        Report_UnknownType_struct &entry = types[type.value(QStringLiteral("index")).toInt()];
        entry.caption = type.value(QStringLiteral("caption")).toString();
        for (const QJsonValue &scheme : type.value(QStringLiteral("schemes")).toArray())
            entry.objectsByScheme.insert(
                scheme.toObject().value(QStringLiteral("scheme")).toString(),
                scheme.toObject().value(QStringLiteral("objects")).toInt());
    }
    return types;
}

} // namespace

// Adds the files of another report to this one. Both checks come before the first change, so a
// false return leaves this report as it was. *error is written on failure and must not be null.
bool CBatchReport::appendJson(const QByteArray &json, QString *error)
{
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(json, &parseError);
    if (parseError.error != QJsonParseError::NoError) {
        *error
            = tr("not JSON: %1 at offset %2").arg(parseError.errorString()).arg(parseError.offset);
        return false;
    }
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("tool")).toString() != QLatin1String("modus2sivra batch")) {
        *error = tr("not a batch report of modus2sivra");
        return false;
    }
    // The folders are kept as one text joined by commas, which is split again to see whether this
    // one is named already: "a" and "b", then "a" again, stays "a, b".
    const QString folder = root.value(QStringLiteral("outputDir")).toString();
    if (outputDir.isEmpty())
        outputDir = folder;
    else if (!outputDir.split(QStringLiteral(", ")).contains(folder))
        outputDir += QStringLiteral(", ") + folder;
    // Shards converted with other catalogues are named together.
    const QString shardCatalogue = root.value(QStringLiteral("catalogue")).toString();
    if (catalogue.isEmpty())
        catalogue = shardCatalogue;
    else if (!shardCatalogue.isEmpty()
        && !catalogue.split(QStringLiteral("; ")).contains(shardCatalogue))
        catalogue += QStringLiteral("; ") + shardCatalogue;
    // The largest job count and the longest time are taken, not the sums: shards with 4 and 8 jobs
    // that took 60 and 90 s read as 8 jobs and 90 s. One interrupted shard marks the whole report.
    jobs = qMax(jobs, root.value(QStringLiteral("jobs")).toInt());
    interrupted = interrupted || root.value(QStringLiteral("interrupted")).toBool();
    seconds = qMax(seconds, root.value(QStringLiteral("seconds")).toDouble());

    // Read before the files, whose entries look up their captions and object counts in it.
    const QHash<int, Report_UnknownType_struct> unknownTypes
        = unknownTypesFromJson(root.value(QStringLiteral("unknownTypes")).toArray());
    for (const QJsonValue &value : root.value(QStringLiteral("files")).toArray()) {
        const QJsonObject object = value.toObject();
        // The relative path stays empty, as fileToJson() does not write it.
        Batch_File_struct *file = addFile(object.value(QStringLiteral("input")).toString(),
            QString(), object.value(QStringLiteral("output")).toString());
        // Must come before the assignments below: it sets fromRecord to true whatever the file,
        // and the report's own value then replaces that.
        resultsFromJson(object, file);
        file->result = resultFromName(object.value(QStringLiteral("result")).toString());
        file->fromRecord = object.value(QStringLiteral("fromRecord")).toBool();
        file->seconds = object.value(QStringLiteral("seconds")).toDouble();
        file->xsde = object.value(QStringLiteral("xsde")).toString();
        file->reason = object.value(QStringLiteral("reason")).toString();
        file->preview = object.value(QStringLiteral("preview")).toString();
        file->thumbnail = object.value(QStringLiteral("thumbnail")).toString();
        // The report names a converted file's unknown types; their captions
        // and objects are in its list of unknown types.
        for (const QJsonValue &index : object.value(QStringLiteral("unknownTypes")).toArray()) {
            const auto type = unknownTypes.constFind(index.toInt());
            Diagnostika_Type_struct entry;
            entry.modusIndex = index.toInt();
            entry.known = false;
            // A type missing from the report's list still becomes an entry, without a caption, so
            // that the file goes on showing it as unknown.
            if (type != unknownTypes.constEnd()) {
                entry.caption = type->caption;
                const auto objects = type->objectsByScheme.constFind(file->input);
                if (objects != type->objectsByScheme.constEnd() && objects.value() > 0)
                    file->unknownObjects.insert(entry.modusIndex, objects.value());
            }
            file->types.append(entry);
        }
    }
    // The diagnosis was built without the files just added, so the next toJson() or toHtml() must
    // build it again.
    merged = false;
    return true;
}

void CBatchReport::sortFilesByInput()
{
    // Stable, so that records with the same input keep the order in which they were added, and
    // mergeDiagnostics() goes on preferring the first. Positions change here, so an index kept
    // from before may name another file.
    std::stable_sort(files.begin(), files.end(),
        [](const Batch_File_struct *a, const Batch_File_struct *b) { return a->input < b->input; });
    merged = false;
}

// ---------------------------------------------------------------- HTML

QString CBatchReport::escapeHtml(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        // Looking at one character at a time means that the ampersands written here are not
        // escaped a second time. Both kinds of quotes are replaced too, so the result can also
        // stand inside a quoted attribute value.
        switch (c.unicode()) {
        case '&':
            escaped += QLatin1String("&amp;");
            break;
        case '<':
            escaped += QLatin1String("&lt;");
            break;
        case '>':
            escaped += QLatin1String("&gt;");
            break;
        case '"':
            escaped += QLatin1String("&quot;");
            break;
        case '\'':
            escaped += QLatin1String("&#39;");
            break;
        default:
            // Control characters other than white space have no place in a page.
            if (c.unicode() < 0x20 && c != QLatin1Char('\n') && c != QLatin1Char('\t'))
                escaped += QChar(0xFFFD);
            else
                escaped += c;
        }
    }
    return escaped;
}

QString CBatchReport::htmlHeadline() const
{
    const Totals outcome = totals();
    QString html = QStringLiteral("<div class=\"headline\" id=\"headline\">\n");
    // A value of 0 gets the neutral "zero" class whatever the tone, so that "0 failed" does not
    // stand out in the colour of a failure.
    auto figure = [&html](const char *id, int value, const QString &label, const char *tone) {
        html += QStringLiteral("<div class=\"figure %1\"><span class=\"value\" id=\"%2\">%3</span>"
                               "<span class=\"label\">%4</span></div>\n")
                    .arg(QLatin1String(value == 0 ? "zero" : tone), QLatin1String(id))
                    .arg(value)
                    .arg(escapeHtml(label));
    };
    figure("h-files", files.size(), tr("files"), "");
    figure("h-clean", outcome.converted, tr("converted clean"), "good");
    figure("h-losses", outcome.withLosses, tr("converted with losses"), "warn");
    figure("h-failed", outcome.failed, tr("failed"), "bad");
    figure("h-lost", outcome.objectsLost, tr("objects lost"), "warn");
    html += QStringLiteral("</div>\n");

    // Each part counts files, and one file can be in several: a file with losses and a document
    // error is named in both, so the numbers need not add up to the number of files affected.
    QStringList problems;
    if (outcome.failed > 0)
        problems << tr("%1 failed").arg(outcome.failed);
    if (outcome.withLosses > 0)
        problems << tr("%1 with losses").arg(outcome.withLosses);
    if (outcome.withErrors > 0)
        problems << tr("%1 with document errors").arg(outcome.withErrors);
    if (outcome.withWarnings > 0)
        problems << tr("%1 with a kind warning").arg(outcome.withWarnings);
    if (problems.isEmpty())
        html += QStringLiteral("<p class=\"verdict good\" id=\"verdict\">%1</p>\n")
                    .arg(escapeHtml(tr("No problems: every file was converted without losing an "
                                       "object.")));
    else
        html += QStringLiteral("<p class=\"verdict bad\" id=\"verdict\">%1</p>\n")
                    .arg(escapeHtml(tr("Files: %1. The problem files are listed first, below.")
                                        .arg(problems.join(QStringLiteral(", ")))));
    // Goes by fromRecord and not by the result, as the note speaks of recorded results, which a
    // file skipped without a record does not have.
    int recorded = 0;
    for (const Batch_File_struct *file : files)
        recorded += file->fromRecord ? 1 : 0;
    if (recorded > 0)
        html += QStringLiteral("<p class=\"note\">%1</p>\n")
                    .arg(escapeHtml(tr("%1 files were up to date and not converted again; their "
                                       "results are those recorded when their outputs were made, "
                                       "marked \u201cskipped (up to date)\u201d.")
                                        .arg(recorded)));
    return html;
}

// Lists the stored results of the run, in contrast to the headline: skipped files have a row of
// their own here. Pending files get theirs only when the run was interrupted.
QString CBatchReport::htmlSummary() const
{
    QString html = QStringLiteral("<h2>%1</h2>\n<table class=\"summary\"><tbody>\n")
                       .arg(escapeHtml(tr("The run")));
    auto row = [&html](const QString &name, const QString &value) {
        html += QStringLiteral("<tr><th>%1</th><td>%2</td></tr>\n")
                    .arg(escapeHtml(name), escapeHtml(value));
    };
    row(tr("Files"), QString::number(files.size()));
    row(tr("Converted"), QString::number(countResult(Batch_File_struct::Converted)));
    row(tr("Skipped (up to date)"), QString::number(countResult(Batch_File_struct::Skipped)));
    row(tr("Failed"), QString::number(countResult(Batch_File_struct::Failed)));
    if (interrupted)
        row(tr("Not started (interrupted)"),
            QString::number(countResult(Batch_File_struct::Pending)));
    row(tr("Output folder"), outputDir);
    row(tr("Catalogue"), catalogue);
    row(tr("Worker threads"), QString::number(jobs));
    row(tr("Time"), tr("%1 s").arg(secondsText(seconds)));
    return html + QStringLiteral("</tbody></table>\n");
}

namespace {

// The index must be the file's position in the report's list: htmlAuditData() uses it as the key,
// and the page's script takes it from the address's fragment to fill the panel.
QString auditLink(int index, const QString &text)
{
    return QStringLiteral("<a href=\"#audit-%1\">%2</a>")
        .arg(index)
        .arg(CBatchReport::escapeHtml(text));
}

// A link to `path` from a page in `pageFolder`: relative, so that the
// report and the pictures can be moved together, and percent-encoded.
QString relativeLink(const QString &pageFolder, const QString &path)
{
    // An empty page folder stands for the current one. From a page in /out, the picture /out/p/a
    // b.svg becomes p/a%20b.svg; the slash is exempt from encoding so that it still separates
    // folders.
    const QDir folder(pageFolder.isEmpty() ? QDir::currentPath() : pageFolder);
    const QString relative = folder.relativeFilePath(QFileInfo(path).absoluteFilePath());
    return CBatchReport::escapeHtml(QString::fromLatin1(QUrl::toPercentEncoding(relative, "/")));
}

// The thumbnail of a file's output, a link to its side-by-side page.
QString pictureCell(const Batch_File_struct *file, const QString &pageFolder)
{
    // Both files are needed, the page as the link's target and the thumbnail as its picture;
    // otherwise the cell stays without a picture, to keep the columns in line.
    if (file->preview.isEmpty() || file->thumbnail.isEmpty())
        return QStringLiteral("<td class=\"thumb note\">%1</td>")
            .arg(file->style ? CBatchReport::escapeHtml(
                     QCoreApplication::translate("CBatchReport", "a style file: no picture"))
                             : QString());
    const QString page = relativeLink(pageFolder, file->preview);
    // All four texts go into one arg() call, which replaces in a single pass. Encoded links
    // contain sequences such as %20, which a further arg() could take for a placeholder. The fixed
    // size keeps the table from jumping when a lazily loaded picture arrives.
    return QStringLiteral("<td class=\"thumb\"><a href=\"%1\"><img class=\"thumb\" src=\"%2\" "
                          "loading=\"lazy\" width=\"200\" height=\"125\" alt=\"%3\"></a>"
                          "<a href=\"%1\">%4</a></td>")
        .arg(page, relativeLink(pageFolder, file->thumbnail),
            CBatchReport::escapeHtml(
                QCoreApplication::translate("CBatchReport", "page 1 of %1").arg(file->output)),
            CBatchReport::escapeHtml(
                QCoreApplication::translate("CBatchReport", "input and output side by side")));
}

QString skippedMark(const Batch_File_struct *file)
{
    return file->fromRecord ? QCoreApplication::translate("CBatchReport", "skipped (up to date)")
                            : QCoreApplication::translate("CBatchReport", "converted now");
}

} // namespace

// Goes over the files once and fills three tables side by side, as a file can have both losses and
// a warning; a table without rows is left out with its heading. The document errors come from
// htmlErrors(), between the losses and the warnings.
QString CBatchReport::htmlProblems() const
{
    QString failed;
    QString lossy;
    QString warnings;
    int failedCount = 0;
    int lossyCount = 0;
    int warningCount = 0;
    for (int i = 0; i < files.size(); ++i) {
        const Batch_File_struct *file = files.at(i);
        if (file->effectiveResult() == Batch_File_struct::Failed) {
            ++failedCount;
            failed += QStringLiteral("<tr>") + pathCell(file->input) + cell(file->reason)
                + QStringLiteral("</tr>\n");
        }
        if (file->hasLosses()) {
            ++lossyCount;
            // Links with i, the position in the whole list, and not with the row's number in this
            // table, because the audit data is keyed that way.
            lossy += QStringLiteral("<tr><td class=\"path\">%1</td>").arg(auditLink(i, file->input))
                + numberCell(file->loss.lost)
                + QStringLiteral("<td class=\"why\">%1</td><td class=\"nowrap\">%2</td></tr>\n")
                      .arg(escapeHtml(CLossSummary::reasonsText(file->loss)),
                          escapeHtml(skippedMark(file)));
        }
        if (!file->warning.isEmpty() && file->effectiveResult() == Batch_File_struct::Converted) {
            ++warningCount;
            warnings += QStringLiteral("<tr>") + pathCell(file->input) + cell(file->warning)
                + QStringLiteral("</tr>\n");
        }
    }
    QString html;
    if (failedCount > 0)
        html += heading(tr("Failed files"), failedCount)
            + sortableTable(QStringLiteral("failed-files"), {tr("File"), tr("Reason")}, failed);
    if (lossyCount > 0) {
        html += heading(tr("Files with losses"), lossyCount)
            + QStringLiteral("<p class=\"note\">%1</p>\n")
                  .arg(escapeHtml(tr("Objects of these inputs are not in their outputs. Click a "
                                     "file to list its lost objects.")))
            + sortableTable(QStringLiteral("lossy-files"),
                {tr("File"), tr("Objects lost"), tr("Why"), tr("This run")}, lossy);
        // An empty panel that the page's script fills from the audit data and shows when the
        // address ends in #audit-N. The Close link leads to the table, whose fragment does not
        // match that pattern, so the script hides the panel again. The ids must match those in
        // pageScript.
        html += QStringLiteral("<section id=\"audit\" hidden><h2>%1 <span id=\"audit-file\"></span>"
                               "</h2>\n<table id=\"audit-table\">")
                    .arg(escapeHtml(tr("Lost objects of")))
            + headerRow(
                {tr("Page"), tr("Type"), tr("Tag"), tr("Line"), tr("Reason"), tr("Message")})
            + QStringLiteral("<tbody id=\"audit-objects\"></tbody></table>\n"
                             "<p class=\"note\" id=\"audit-more\"></p>"
                             "<p><a href=\"#lossy-files\">%1</a></p></section>\n")
                  .arg(escapeHtml(tr("Close")));
    }
    html += htmlErrors();
    if (warningCount > 0)
        html += heading(tr("Kind warnings"), warningCount)
            + sortableTable(QStringLiteral("kind-warnings"), {tr("File"), tr("Warning")}, warnings);
    return html;
}

QString CBatchReport::htmlFiles(const QString &pageFolder) const
{
    // The picture column exists only when at least one file has a preview. The header below and
    // the cells in the loop both go by this flag, or the columns would shift against their names.
    const bool pictures = std::any_of(files.cbegin(), files.cend(),
        [](const Batch_File_struct *file) { return !file->preview.isEmpty(); });
    QString html = QStringLiteral("<h2>%1</h2>\n<table id=\"files\" class=\"sortable\">\n")
                       .arg(escapeHtml(tr("All files")));
    QStringList columns = {tr("Input and output"), tr("Status"), tr("Lost"), tr("Objects"),
        tr("Bound tech blocks"), tr("Errors"), tr("Seconds"), tr("Reason or warning")};
    if (pictures)
        columns.prepend(tr("Output, page 1"));
    html += headerRow(columns);
    html += QStringLiteral("<tbody>\n");
    for (int i = 0; i < files.size(); ++i) {
        const Batch_File_struct *file = files.at(i);
        // The row's class and the fallback text use the run's own result, so an up-to-date file's
        // row is greyed even though its status reads "converted".
        const QString result = QLatin1String(resultName(file->result));
        const bool converted = file->effectiveResult() == Batch_File_struct::Converted;
        QString status = statusName(file);
        if (status.isEmpty())
            status = result;
        // Both branches give escaped text, since auditLink() escapes its own; the status is put
        // into the row as it is.
        status = file->hasLosses() ? auditLink(i, status) : escapeHtml(status);
        if (file->fromRecord)
            status += QStringLiteral("<br><span class=\"note\">%1</span>")
                          .arg(escapeHtml(tr("skipped (up to date)")));
        html += QStringLiteral("<tr class=\"%1\">").arg(result);
        if (pictures)
            html += pictureCell(file, pageFolder);
        html += QStringLiteral("<td class=\"path\">%1<br><span class=\"note\">%2</span></td>")
                    .arg(escapeHtml(file->input), escapeHtml(file->output));
        html += QStringLiteral("<td class=\"status%1\">%2</td>")
                    .arg(QLatin1String(file->hasLosses() ? " losses" : ""), status);
        // Without a conversion the three figures are unknown and not zero. The empty cells keep
        // the later columns in place, and the script puts them before the numbers when it sorts
        // upwards.
        if (converted)
            html += numberCell(file->loss.lost) + numberCell(file->counts.objectCount)
                + numberCell(file->counts.boundTechCount);
        else
            html += QStringLiteral("<td></td>").repeated(3);
        html += numberCell(file->errors.size())
            + QStringLiteral("<td class=\"n\">%1</td>").arg(secondsText(file->seconds))
            + cell(file->reason.isEmpty() ? file->warning : file->reason)
            + QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</tbody></table>\n");
}

// Embeds the lost objects of each lossy file, keyed by the file's position as text, which is what
// the audit links carry. Files without losses have no entry, and the script hides the panel for a
// number it does not find.
QString CBatchReport::htmlAuditData() const
{
    QJsonObject audits;
    for (int i = 0; i < files.size(); ++i) {
        const Batch_File_struct *file = files.at(i);
        if (!file->hasLosses())
            continue;
        QJsonArray objects;
        for (const Loss_Object_struct &object : file->loss.objects)
            objects.append(CLossSummary::objectToJson(object));
        // The list may hold fewer objects than were lost: with 250 lost and 200 listed, "more" is
        // 50 and the panel says so under the table.
        audits.insert(QString::number(i),
            QJsonObject {{QStringLiteral("file"), file->input},
                {QStringLiteral("objects"), objects},
                {QStringLiteral("more"), file->loss.lost - file->loss.objects.size()}});
    }
    // "<" only occurs inside strings, where \u003c reads the same: no text
    // of an input can end the script block ("</script>") or open a comment.
    QString json = QString::fromUtf8(QJsonDocument(audits).toJson(QJsonDocument::Compact));
    json.replace(QLatin1Char('<'), QLatin1String("\\u003c"));
    return QStringLiteral("<script type=\"application/json\" id=\"audit-data\">%1</script>\n")
        .arg(json);
}

// Relies on the merged diagnosis, which toHtml() has brought up to date before calling it.
QString CBatchReport::htmlUnknownTypes()
{
    QString html = QStringLiteral("<h2>%1</h2>\n").arg(escapeHtml(tr("Unknown types")));
    const int count = getNumberOfUnknownTypes();
    if (count == 0)
        return html
            + QStringLiteral("<p>%1</p>\n").arg(escapeHtml(tr("None: every type was converted.")));
    html += QStringLiteral("<p>%1</p>\n")
                .arg(escapeHtml(tr("Types the element library does not know; their objects were "
                                   "not converted.")));
    html += htmlChart();
    html += QStringLiteral("<table id=\"unknown-types\" class=\"sortable\">\n");
    html += headerRow(
        {tr("Type index"), tr("Caption"), tr("Schemes"), tr("Objects"), tr("In schemes")});
    html += QStringLiteral("<tbody>\n");
    for (int i = 0; i < count; ++i) {
        const Diagnostika_UnknownType_struct *unknown = getUnknownTypeByIndex(i);
        // Each line is escaped here because foldedList() joins its lines as finished HTML.
        QStringList schemes;
        for (const Diagnostika_Scheme_UnknownType_struct *scheme : unknown->schemes)
            schemes << escapeHtml(QStringLiteral("%1 (%2)")
                                      .arg(scheme->schemeName)
                                      .arg(unknownObjectsIn(unknown, scheme->schemeName)));
        html += QStringLiteral("<tr>") + numberCell(unknown->modusIndex) + cell(unknown->caption)
            + numberCell(unknown->schemeCount) + numberCell(unknownObjects(unknown))
            + QStringLiteral("<td>%1</td>").arg(foldedList(schemes)) + QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</tbody></table>\n");
}

QString CBatchReport::htmlChart()
{
    // The twenty most frequent unknown types, by the number of schemes.
    const int shown = 20;
    const QVector<Diagnostika_UnknownType_struct *> sorted = unknownTypesByFrequency();
    // The first type has the largest scheme count, as the list is sorted by it. The value is at
    // least 1, so that the division below cannot have a zero divisor.
    const int largest = sorted.isEmpty() ? 1 : qMax(1, sorted.first()->schemeCount);
    QString html = QStringLiteral("<div class=\"chart\" id=\"unknown-chart\">\n");
    for (int i = 0; i < sorted.size() && i < shown; ++i) {
        const Diagnostika_UnknownType_struct *unknown = sorted.at(i);
        // The longest bar takes 60 percent of the row, leaving room for the label and the figures:
        // 5 schemes against a largest of 20 give 15.0.
        const double width = 60.0 * unknown->schemeCount / largest;
        html += QStringLiteral("<div class=\"row\"><span class=\"label\">%1</span>"
                               "<span class=\"bar\" style=\"width:%2%\"></span>"
                               "<span class=\"value\">%3</span></div>\n")
                    .arg(escapeHtml(tr("typ %1").arg(unknown->modusIndex)))
                    .arg(QString::asprintf("%.1f", width))
                    .arg(escapeHtml(tr("schemes: %1, objects: %2")
                                        .arg(unknown->schemeCount)
                                        .arg(unknownObjects(unknown))));
    }
    return html + QStringLiteral("</div>\n");
}

QString CBatchReport::htmlErrors() const
{
    // The rows are built first because the heading carries their number; without rows the whole
    // section is left out. Errors are listed whatever the file's result, while withErrors in
    // totals() counts converted files only.
    QString rows;
    int count = 0;
    for (const Batch_File_struct *file : files) {
        for (const Diagnostika_Errors_struct &error : file->errors) {
            rows += QStringLiteral("<tr>") + pathCell(file->input) + numberCell(error.key)
                + numberCell(error.level) + cell(error.message) + QStringLiteral("</tr>\n");
            ++count;
        }
    }
    if (count == 0)
        return QString();
    return heading(tr("Document errors"), count)
        + sortableTable(
            QStringLiteral("errors"), {tr("File"), tr("Key"), tr("Level"), tr("Message")}, rows);
}

// Puts the sections together after bringing the merged diagnosis up to date, which
// htmlUnknownTypes() reads. pageFolder is where the page will be saved: links to pictures are made
// relative to it, so they would not lead there from a page saved in another folder.
QString CBatchReport::toHtml(const QString &pageFolder)
{
    if (!merged)
        mergeDiagnostics();
    QString html = QStringLiteral("<p class=\"sub\">%1</p>\n")
                       .arg(escapeHtml(tr("Output folder %1; %2 s with %3 worker threads.")
                                           .arg(outputDir, secondsText(seconds))
                                           .arg(jobs)));
    if (interrupted)
        html += QStringLiteral("<p class=\"verdict bad\"><strong>%1</strong></p>\n")
                    .arg(escapeHtml(tr("The batch was interrupted; run it again to convert the "
                                       "files not started.")));
    html += htmlHeadline();
    // Right below the headline, whose verdict tells the reader that the problem files come first.
    html += htmlProblems();
    html += htmlUnknownTypes();
    html += htmlFiles(pageFolder);
    html += htmlSummary();
    // Must be in the body, which htmlPage() puts before pageScript: that script reads the data as
    // soon as it runs.
    html += htmlAuditData();
    return htmlPage(tr("modus2sivra batch report"), html);
}

// One self-contained page: script errors are recorded on the page itself
// (a headless browser reads them back), tables of class "sortable" sort by
// a click on a header and fold after ten rows.
QString CBatchReport::htmlPage(const QString &title, const QString &body)
{
    // The body is appended and not passed through arg(), so a "%1" in a file name stays as it is.
    // Title, style and error script go in with one call, which does not look for placeholders in
    // the texts it has just inserted; the style has percent signs of its own.
    return QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">\n"
                          "<meta name=\"viewport\" content=\"width=device-width\">\n"
                          "<title>%1</title>\n<style>%2</style>\n</head><body>\n"
                          "<script>%3</script>\n<h1>%1</h1>\n")
               .arg(escapeHtml(title), QLatin1String(pageStyle), QLatin1String(errorScript))
        + body
        + QStringLiteral("<script>%1</script>\n</body></html>\n").arg(QLatin1String(pageScript));
}

// Opens the file's own cell() to other code, so that pages built with htmlPage() get the same
// escaping.
QString CBatchReport::htmlCell(const QString &text)
{
    return cell(text);
}

QString CBatchReport::htmlNumberCell(qint64 value)
{
    return numberCell(value);
}

QString CBatchReport::htmlHeaderRow(const QStringList &names)
{
    return headerRow(names);
}

// ---------------------------------------------------------------- files

// The name given to --report chooses by its extension: "x.html" is the
// page, with the JSON beside it as "x.json"; any other name ("x.json", "x")
// is the JSON, with the page beside it as "x.html".
QString CBatchReport::htmlPath(const QString &reportPath)
{
    // Letter case is ignored: "run.HTML" is returned as it is. "run.json" loses its last 5
    // characters and becomes "run.html", while "run.txt", whose ending is not special, becomes
    // "run.txt.html".
    if (reportPath.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
        return reportPath;
    QString base = reportPath;
    if (base.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        base.chop(5);
    return base + QStringLiteral(".html");
}

QString CBatchReport::jsonPath(const QString &reportPath)
{
    // "run.html" loses its last 5 characters and becomes "run.json". Other names are returned
    // unchanged, and since they do not end in ".html" they cannot equal what htmlPath() gives for
    // them.
    if (!reportPath.endsWith(QLatin1String(".html"), Qt::CaseInsensitive))
        return reportPath;
    return reportPath.left(reportPath.size() - 5) + QStringLiteral(".json");
}

// The folder is taken from the absolute path, so a bare file name is saved in the current one.
// Both failures fill *error, which must not be null, with the path and the cause.
bool CBatchReport::saveText(const QString &path, const QByteArray &bytes, QString *error)
{
    const QString folder = QFileInfo(path).absolutePath();
    QString reason;
    if (!CConsole::makeFolder(folder, &reason)) {
        *error = tr("%1: cannot create the folder %2: %3").arg(path, folder, reason);
        return false;
    }
    if (CConvertUtils::saveFileAtomically(path, bytes, &reason)
        != CConvertUtils::SaveResult::Saved) {
        *error = tr("%1: cannot be written: %2").arg(path, reason);
        return false;
    }
    return true;
}

bool CBatchReport::write(const QString &path, QString *error)
{
    // The page first: when it cannot be written the JSON is left as it was
    // too, so the two never describe different runs because of a failure
    // of the second.
    const QString page = htmlPath(path);
    // toHtml() gets the page's absolute folder to make its picture links relative to. The JSON is
    // only attempted when the page was saved, and it reuses the diagnosis that toHtml() has
    // merged.
    return saveText(page, toHtml(QFileInfo(page).absolutePath()).toUtf8(), error)
        && saveText(jsonPath(path), toJson(), error);
}

#include "CBatchReport.h"
#include "CConsole.h"

#include "CConvertUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("CBatchReport", text);
}

// Seconds to the millisecond, so that the report does not pretend to more.
double roundedSeconds(double seconds)
{
    return double(qRound64(seconds * 1000.0)) / 1000.0;
}

QString secondsText(double seconds)
{
    return QString::asprintf("%.3f", seconds);
}

QString cell(const QString &text)
{
    return QStringLiteral("<td>%1</td>").arg(CBatchReport::escapeHtml(text));
}

QString numberCell(qint64 value)
{
    return QStringLiteral("<td class=\"n\">%1</td>").arg(value);
}

QString headerRow(const QStringList &names)
{
    QString row = QStringLiteral("<thead><tr>");
    for (const QString &name : names)
        row += QStringLiteral("<th>%1</th>").arg(CBatchReport::escapeHtml(name));
    return row + QStringLiteral("</tr></thead>\n");
}

const char pageStyle[]
    = "body{font-family:sans-serif;margin:1.5em;color:#222}"
      "h1{font-size:1.4em}h2{font-size:1.15em;margin-top:1.6em}"
      "table{border-collapse:collapse;margin:.5em 0}"
      "th,td{border:1px solid #ccc;padding:.2em .5em;text-align:left;vertical-align:top}"
      "th{background:#eee;cursor:pointer;user-select:none}"
      "th.asc::after{content:' \\25B2'}th.desc::after{content:' \\25BC'}"
      "td.n{text-align:right;font-variant-numeric:tabular-nums}"
      "tr.failed td{background:#fde8e8}tr.skipped td{color:#777}"
      ".chart{margin:.5em 0}.row{display:flex;align-items:center;margin:2px 0}"
      ".label{width:14em;text-align:right;padding-right:.5em;white-space:nowrap;overflow:hidden}"
      ".bar{background:#4a7fc1;height:1.1em;min-width:2px}"
      ".value{padding-left:.4em;font-size:.9em}";

// Sorts a table by the clicked header: numbers as numbers, text as text,
// empty cells first; a second click reverses the order.
const char sortScript[]
    = "function compareCells(x,y){if(x===y)return 0;if(x==='')return -1;if(y==='')return 1;"
      "var nx=Number(x),ny=Number(y);"
      "if(!isNaN(nx)&&!isNaN(ny))return nx-ny;return x.localeCompare(y);}"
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
      "rows.forEach(function(row){body.appendChild(row);});"
      "});});});";

} // namespace

CBatchReport::CBatchReport() : diagnostika(nullptr) { }

CBatchReport::~CBatchReport()
{
    clear();
}

void CBatchReport::clear()
{
    qDeleteAll(files);
    files.clear();
    byScheme.clear();
    diagnostika.clear();
    merged = false;
}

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

int CBatchReport::countResult(Batch_File_struct::Result result) const
{
    return int(std::count_if(files.cbegin(), files.cend(),
        [result](const Batch_File_struct *file) { return file->result == result; }));
}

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

void CBatchReport::mergeDiagnostics()
{
    diagnostika.clear();
    byScheme.clear();
    for (int i = 0; i < files.size(); ++i) {
        const Batch_File_struct *file = files.at(i);
        if (file->result != Batch_File_struct::Converted)
            continue;
        diagnostika.addScheme(file->input, i);
        for (const Diagnostika_Type_struct &type : file->types)
            diagnostika.addType(type.modusIndex, type.caption, type.count, type.known);
        for (const Diagnostika_Errors_struct &error : file->errors)
            diagnostika.addError(error.message, error.key, error.level);
        diagnostika.endConvertScheme();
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

int CBatchReport::unknownObjectsIn(
    const Diagnostika_UnknownType_struct *unknown, const QString &schemeName) const
{
    const Batch_File_struct *file = byScheme.value(schemeName);
    return file ? file->unknownObjects.value(unknown->modusIndex) : 0;
}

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
    QHash<const Diagnostika_UnknownType_struct *, int> objects;
    for (int i = 0; i < count; ++i) {
        Diagnostika_UnknownType_struct *unknown = getUnknownTypeByIndex(i);
        sorted.append(unknown);
        objects.insert(unknown, unknownObjects(unknown));
    }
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
    object.insert(QStringLiteral("result"), QLatin1String(resultName(file->result)));
    object.insert(
        QStringLiteral("kind"), file->style ? QStringLiteral("style") : QStringLiteral("scheme"));
    object.insert(QStringLiteral("seconds"), roundedSeconds(file->seconds));
    if (!file->xsde.isEmpty())
        object.insert(QStringLiteral("xsde"), file->xsde);
    if (!file->reason.isEmpty())
        object.insert(QStringLiteral("reason"), file->reason);
    if (!file->warning.isEmpty())
        object.insert(QStringLiteral("warning"), file->warning);
    if (file->result == Batch_File_struct::Converted) {
        const Batch_Counts_struct &counts = file->counts;
        QJsonObject figures;
        figures.insert(QStringLiteral("objects"), counts.objectCount);
        figures.insert(QStringLiteral("knownTypes"), counts.knownTypeCount);
        figures.insert(QStringLiteral("types"), counts.typeCount);
        figures.insert(QStringLiteral("objectsAtAllLevels"), counts.objectsAllLevels);
        figures.insert(QStringLiteral("boundTechBlocks"), counts.boundTechCount);
        figures.insert(QStringLiteral("largestNode"), counts.maxNode);
        figures.insert(QStringLiteral("containers"), counts.containerCount);
        object.insert(QStringLiteral("counts"), figures);
        QJsonArray unknown;
        for (const Diagnostika_Type_struct &type : file->types) {
            if (!type.known)
                unknown.append(type.modusIndex);
        }
        object.insert(QStringLiteral("unknownTypes"), unknown);
    }
    QJsonArray errors;
    for (const Diagnostika_Errors_struct &error : file->errors) {
        QJsonObject entry;
        entry.insert(QStringLiteral("message"), error.message);
        entry.insert(QStringLiteral("key"), error.key);
        entry.insert(QStringLiteral("level"), error.level);
        errors.append(entry);
    }
    object.insert(QStringLiteral("errors"), errors);
    return object;
}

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
    if (!merged)
        mergeDiagnostics();
    QJsonObject totals;
    totals.insert(QStringLiteral("files"), files.size());
    totals.insert(QStringLiteral("converted"), countResult(Batch_File_struct::Converted));
    totals.insert(QStringLiteral("skipped"), countResult(Batch_File_struct::Skipped));
    totals.insert(QStringLiteral("failed"), countResult(Batch_File_struct::Failed));
    totals.insert(QStringLiteral("notStarted"), countResult(Batch_File_struct::Pending));

    QJsonArray fileList;
    for (const Batch_File_struct *file : files)
        fileList.append(fileToJson(file));
    QJsonArray unknownList;
    const int unknownCount = getNumberOfUnknownTypes();
    for (int i = 0; i < unknownCount; ++i)
        unknownList.append(unknownTypeToJson(getUnknownTypeByIndex(i)));

    QJsonObject root;
    root.insert(QStringLiteral("tool"), QStringLiteral("modus2sivra batch"));
    root.insert(QStringLiteral("version"), QCoreApplication::applicationVersion());
    root.insert(QStringLiteral("outputDir"), outputDir);
    root.insert(QStringLiteral("jobs"), jobs);
    root.insert(QStringLiteral("interrupted"), interrupted);
    root.insert(QStringLiteral("seconds"), roundedSeconds(seconds));
    root.insert(QStringLiteral("totals"), totals);
    root.insert(QStringLiteral("files"), fileList);
    root.insert(QStringLiteral("unknownTypes"), unknownList);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

// ---------------------------------------------------------------- HTML

QString CBatchReport::escapeHtml(const QString &text)
{
    QString escaped;
    escaped.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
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

QString CBatchReport::htmlSummary() const
{
    QString html = QStringLiteral("<table class=\"summary\"><tbody>\n");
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
    row(tr("Worker threads"), QString::number(jobs));
    row(tr("Time"), tr("%1 s").arg(secondsText(seconds)));
    return html + QStringLiteral("</tbody></table>\n");
}

QString CBatchReport::htmlFiles() const
{
    QString html = QStringLiteral("<h2>%1</h2>\n<table id=\"files\" class=\"sortable\">\n")
                       .arg(escapeHtml(tr("Files")));
    html += headerRow({tr("Input"), tr("Output"), tr("Result"), tr("Seconds"), tr("Objects"),
        tr("Known types"), tr("Types"), tr("Bound tech blocks"), tr("Largest node"),
        tr("Containers"), tr("Errors"), tr("Reason")});
    html += QStringLiteral("<tbody>\n");
    for (const Batch_File_struct *file : files) {
        const QString result = QLatin1String(resultName(file->result));
        html += QStringLiteral("<tr class=\"%1\">").arg(result);
        html += cell(file->input) + cell(file->output) + cell(result);
        html += QStringLiteral("<td class=\"n\">%1</td>").arg(secondsText(file->seconds));
        if (file->result == Batch_File_struct::Converted) {
            const Batch_Counts_struct &counts = file->counts;
            html += numberCell(counts.objectCount) + numberCell(counts.knownTypeCount)
                + numberCell(counts.typeCount) + numberCell(counts.boundTechCount)
                + numberCell(counts.maxNode) + numberCell(counts.containerCount);
        } else {
            html += QStringLiteral("<td></td>").repeated(6);
        }
        html += numberCell(file->errors.size())
            + cell(file->reason.isEmpty() ? file->warning : file->reason);
        html += QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</tbody></table>\n");
}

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
        QStringList schemes;
        for (const Diagnostika_Scheme_UnknownType_struct *scheme : unknown->schemes)
            schemes << escapeHtml(QStringLiteral("%1 (%2)")
                                      .arg(scheme->schemeName)
                                      .arg(unknownObjectsIn(unknown, scheme->schemeName)));
        html += QStringLiteral("<tr>") + numberCell(unknown->modusIndex) + cell(unknown->caption)
            + numberCell(unknown->schemeCount) + numberCell(unknownObjects(unknown))
            + QStringLiteral("<td>%1</td>").arg(schemes.join(QStringLiteral("<br>")))
            + QStringLiteral("</tr>\n");
    }
    return html + QStringLiteral("</tbody></table>\n");
}

QString CBatchReport::htmlChart()
{
    // The twenty most frequent unknown types, by the number of schemes.
    const int shown = 20;
    const QVector<Diagnostika_UnknownType_struct *> sorted = unknownTypesByFrequency();
    const int largest = sorted.isEmpty() ? 1 : qMax(1, sorted.first()->schemeCount);
    QString html = QStringLiteral("<div class=\"chart\" id=\"unknown-chart\">\n");
    for (int i = 0; i < sorted.size() && i < shown; ++i) {
        const Diagnostika_UnknownType_struct *unknown = sorted.at(i);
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
    QString html = QStringLiteral("<h2>%1</h2>\n").arg(escapeHtml(tr("Errors in the documents")));
    QString rows;
    for (const Batch_File_struct *file : files) {
        for (const Diagnostika_Errors_struct &error : file->errors)
            rows += QStringLiteral("<tr>") + cell(file->input) + numberCell(error.key)
                + numberCell(error.level) + cell(error.message) + QStringLiteral("</tr>\n");
    }
    if (rows.isEmpty())
        return html + QStringLiteral("<p>%1</p>\n").arg(escapeHtml(tr("None.")));
    html += QStringLiteral("<table id=\"errors\" class=\"sortable\">\n");
    html += headerRow({tr("File"), tr("Key"), tr("Level"), tr("Message")});
    return html + QStringLiteral("<tbody>\n") + rows + QStringLiteral("</tbody></table>\n");
}

QString CBatchReport::toHtml()
{
    if (!merged)
        mergeDiagnostics();
    QString html;
    if (interrupted)
        html += QStringLiteral("<p><strong>%1</strong></p>\n")
                    .arg(escapeHtml(tr("The batch was interrupted; run it again to convert the "
                                       "files not started.")));
    html += htmlSummary();
    html += htmlUnknownTypes();
    html += htmlFiles();
    html += htmlErrors();
    return htmlPage(tr("modus2sivra batch report"), html);
}

QString CBatchReport::htmlPage(const QString &title, const QString &body)
{
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">\n"
                          "<title>%1</title>\n<style>%2</style>\n</head><body>\n"
                          "<h1>%1</h1>\n")
               .arg(escapeHtml(title), QLatin1String(pageStyle))
        + body
        + QStringLiteral("<script>%1</script>\n</body></html>\n").arg(QLatin1String(sortScript));
}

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

QString CBatchReport::htmlPath(const QString &jsonPath)
{
    QString base = jsonPath;
    if (base.endsWith(QLatin1String(".json"), Qt::CaseInsensitive))
        base.chop(5);
    return base + QStringLiteral(".html");
}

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
    return saveText(htmlPath(path), toHtml().toUtf8(), error) && saveText(path, toJson(), error);
}

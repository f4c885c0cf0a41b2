/*
 * Reads table elements of the Modus document into heap records and later writes them as Object
 * elements with a grid of cells. A call to fill adds one table and works through its points, line
 * style, columns and cells; serialize then goes over the collected tables and leaves them in
 * place. The cells of a table form one flat list in column order, and the writer cuts that list
 * into columns by the row count. Problems found on the way become notes on the table and do not
 * stop the conversion. The context may be null, in which case defaults stand in for what it would
 * supply.
 */
#include "CConvertTable.h"

#include "CConversionAudit.h"
#include "CConversionRun.h"
#include "CConvertContext.h"
#include "CConvertDiagnostika.h"
#include "CConvertSDE.h"
#include "CConvertSdeCustomValue.h"
#include "CConvertType.h"
#include "CConvertUtils.h"

#include <QCoreApplication>
#include <QStringList>

#include <cmath>
#include <limits>

namespace {

// A coordinate of the Modus document; anything that is not a finite number
// reads as 0.
float coordinate(const QString &text)
{
    bool ok = false;
    // A successful parse is not enough, because toFloat also accepts texts such as "nan" and
    // "inf".
    const float value = text.toFloat(&ok);
    return ok && std::isfinite(value) ? value : 0.0f;
}

// Truncation toward zero that stays defined for values outside the int range.
int truncated(float value)
{
    // Finite coordinates can still become infinite when they are scaled by 8, and a difference of
    // two infinities is not a number; both end up as 0 here.
    if (!std::isfinite(value))
        return 0;
    // As a float the int maximum rounds up to 2147483648, which no longer fits an int, so the
    // comparison must include equality. The next smaller float, 2147483520, converts normally.
    if (value >= float(std::numeric_limits<int>::max()))
        return std::numeric_limits<int>::max();
    if (value <= float(std::numeric_limits<int>::min()))
        return std::numeric_limits<int>::min();
    return int(value);
}

} // namespace

CConvertTable::CConvertTable(CConvertContext *context) : context(context) { }

CConvertTable::~CConvertTable()
{
    clear();
}

void CConvertTable::deleteTable(Modus_Table_struct *table)
{
    if (!table)
        return;
    // The records have no destructors of their own, so the points, the cells and the custom values
    // inside the cells must be deleted before the table that holds the pointers.
    qDeleteAll(table->points);
    table->points.clear();
    for (Modus_Cell_struct *cell : qAsConst(table->cells)) {
        if (cell->customValue) {
            cell->customValue->clear();
            delete cell->customValue;
        }
        delete cell;
    }
    table->cells.clear();
    delete table;
}

void CConvertTable::clear()
{
    for (Modus_Table_struct *table : qAsConst(tables))
        deleteTable(table);
    // The list is emptied right after the deletions so that no dangling pointers remain and the
    // object can be filled again.
    tables.clear();
    count = 0;
}

// Keeps the note with the table and reports it to the diagnostics, keyed by
// the line of the table element in the Modus document.
void CConvertTable::addNote(Modus_Table_struct *table, const QString &note)
{
    // Notes are joined without a separator. This copy is kept even when there is no context or no
    // diagnostics object to report to.
    table->errors += note;
    if (context && context->diagnostika)
        context->diagnostika->addError(note, table->lineNumber, 1);
}

// An edge that is not a finite number says nothing about the extent.
void CConvertTable::raiseExtent(const Modus_Table_struct *table)
{
    if (context) {
        // The far edge is the origin plus the size. As the size is the difference between the
        // first two points, this comes back to the second point, even when it lies left of or
        // above the first.
        context->pageExtent().raise(
            table->x + table->width, table->y + table->height, CPageExtent::Guard::Finite);
    }
}

// ---------------------------------------------------------------- reading

void CConvertTable::fill(CXmlElement tableElement, CConvertType *type)
{
    auto *table = new Modus_Table_struct;
    // Owned by the collection from the start.
    tables.append(table);
    count = tables.size();

    // The line number must be set before the points are read, because fillPoints puts it into its
    // notes.
    table->lineNumber
        = context ? context->modusLineNumber(tableElement) : tableElement.lineNumber();
    table->pageIndex = context ? context->run()->pageIndex : 0;
    table->auditEntry = context ? context->auditEntryOf(tableElement) : -1;
    table->sTag = tableElement.attribute(QStringLiteral("sTag"));
    table->bgColor = tableElement.attribute(QStringLiteral("bgColor"));
    if (!table->bgColor.isEmpty())
        table->bgColor = CConvertContext::translate(context, table->bgColor);
    table->detailLevel = tableElement.attribute(QStringLiteral("detLev"));
    // The element's own detail level wins; the one of the type is used only when the attribute is
    // missing or empty and a type was given.
    if (table->detailLevel.isEmpty() && type)
        table->detailLevel = type->detLev;
    // A table without a Tech child simply gets an empty RTID, since the lookup on a null element
    // yields no text.
    table->RTID
        = tableElement.firstChildElement(QStringLiteral("Tech")).attribute(QStringLiteral("RTID"));

    fillPoints(tableElement, table);
    fillLineStyle(tableElement, table);

    const CXmlElement lines = tableElement.firstChildElement(QStringLiteral("Lines"));
    if (!lines.isNull()) {
        table->linesCountText = lines.attribute(QStringLiteral("linesCount"));
        // The text is kept for writing and the number for checking and laying out cells. Text that
        // is not a whole number gives 0 rows, and then no cells are written.
        table->rows = table->linesCountText.toInt();
    }
    const CXmlElement columns = tableElement.firstChildElement(QStringLiteral("Collumns"));
    if (!columns.isNull()) {
        table->collCountText = columns.attribute(QStringLiteral("collCount"));
        table->columns = table->collCountText.toInt();
        // Cells are read regardless of the announced counts; the comparison with rows and columns
        // waits until the table is written.
        fillCells(columns, table);
    }
}

void CConvertTable::fillPoints(const CXmlElement &tableElement, Modus_Table_struct *table)
{
    const QString pointsText = tableElement.attribute(QStringLiteral("points"));
    // A table without points has nothing to report.
    if (pointsText.isEmpty())
        return;
    // The expected form is "x y,x y". For "10 20,110 70" the points become (80, 160) and (880,
    // 560), which gives x 80, y 160, width 800 and height 400.
    const QStringList parts = pointsText.split(QLatin1Char(','));
    for (const QString &part : parts) {
        const QStringList xy = part.split(QLatin1Char(' '));
        // Exactly one space may separate the two numbers. A doubled space gives three parts and a
        // trailing comma an empty pair; each is noted and skipped, while the remaining pairs are
        // still read.
        if (xy.size() != 2) {
            addNote(table,
                QCoreApplication::translate("CConvertTable", "Incorrect \"points\" at line: %1")
                    .arg(table->lineNumber));
            continue;
        }
        auto *point = new Modus_Point_struct;
        // Source coordinates are multiplied by 8 to get output units.
        point->x = coordinate(xy.at(0)) * 8;
        point->y = coordinate(xy.at(1)) * 8;
        table->points.append(point);
    }
    // With fewer than two usable points the position and size stay 0, and the page extent is left
    // alone at this stage.
    if (table->points.size() < 2)
        return;
    const Modus_Point_struct *first = table->points.at(0);
    const Modus_Point_struct *second = table->points.at(1);
    // The first two points are taken as opposite corners without sorting them, so width or height
    // is negative when the second lies before the first. Further points do not affect the
    // rectangle but are still written in the points list.
    table->x = first->x;
    table->y = first->y;
    table->width = second->x - first->x;
    table->height = second->y - first->y;
    raiseExtent(table);
}

void CConvertTable::fillLineStyle(const CXmlElement &tableElement, Modus_Table_struct *table) const
{
    const CXmlElement lineStyle = tableElement.firstChildElement(QStringLiteral("LineStyle"));
    // Without a LineStyle element colour and width stay empty; the defaults below apply only when
    // the element exists but lacks a value.
    if (lineStyle.isNull())
        return;
    table->lineColor = CConvertContext::colourOf(context, lineStyle, QStringLiteral("color"));
    if (table->lineColor.isEmpty())
        table->lineColor = QStringLiteral("rgb(0,0,0)");
    table->lineWidth = lineStyle.attribute(QStringLiteral("width"));
    if (table->lineWidth.isEmpty())
        table->lineWidth = QStringLiteral("1");
}

void CConvertTable::fillCells(const CXmlElement &columnsElement, Modus_Table_struct *table)
{
    int column = 0;
    // The column number advances in the loop header, so a column skipped for lacking Cells still
    // uses up its number. It adds nothing to the flat cell list, though.
    for (CXmlElement columnElement = columnsElement.firstChildElement(QStringLiteral("Collumn"));
         !columnElement.isNull();
         columnElement = columnElement.nextSiblingElement(QStringLiteral("Collumn")), ++column) {
        const CXmlElement cells = columnElement.firstChildElement(QStringLiteral("Cells"));
        if (cells.isNull())
            continue;
        int row = 0;
        for (CXmlElement cellElement = cells.firstChildElement(QStringLiteral("cell"));
             !cellElement.isNull();
             cellElement = cellElement.nextSiblingElement(QStringLiteral("cell")), ++row)
            table->cells.append(readCell(cellElement, column, row));
    }
}

Modus_Cell_struct *CConvertTable::readCell(const CXmlElement &cellElement, int column, int row)
{
    auto *cell = new Modus_Cell_struct;
    cell->column = column;
    cell->row = row;
    cell->merge = cellElement.attribute(QStringLiteral("merge"));
    cell->sTag = cellElement.attribute(QStringLiteral("sTag"));
    cell->inText = cellElement.attribute(QStringLiteral("inText"));
    cell->orient = cellElement.attribute(QStringLiteral("orient"));
    cell->scale = cellElement.attribute(QStringLiteral("scale"));
    cell->layer = cellElement.attribute(QStringLiteral("Layer"));
    cell->layerBg = cellElement.attribute(QStringLiteral("layerBg"));
    // This colour lasts only for cells without a GridProp child, because fillGridProp replaces it
    // in both of its branches.
    cell->textColor = CConvertContext::colourOf(context, cellElement, QStringLiteral("color"));
    cell->RTID
        = cellElement.firstChildElement(QStringLiteral("Tech")).attribute(QStringLiteral("RTID"));
    fillStartLinks(cellElement, cell);

    const CXmlElement gridProp = cellElement.firstChildElement(QStringLiteral("GridProp"));
    if (!gridProp.isNull()) {
        fillGridProp(gridProp, cell);
    } else {
        // Without its own font a cell is written in the default font size.
        cell->fontSizeText = QStringLiteral("8");
        cell->fontSize = 8;
    }

    // The custom value object is created only on demand, so a null pointer means the cell has
    // none. It is given the whole cell element, not the customValue child.
    if (!cellElement.firstChildElement(QStringLiteral("customValue")).isNull()) {
        cell->customValue = new CConvertSdeCustomValue(context);
        cell->customValue->fill(cellElement);
    }
    return cell;
}

void CConvertTable::fillGridProp(const CXmlElement &gridProp, Modus_Cell_struct *cell) const
{
    cell->bgColor = CConvertContext::colourOf(context, gridProp, QStringLiteral("bgColor"));
    cell->alignHor = gridProp.attribute(QStringLiteral("alignHor"));
    cell->alignVert = gridProp.attribute(QStringLiteral("alignVert"));
    cell->fontStyle = gridProp.attribute(QStringLiteral("fontStyle"));
    cell->fontFace = gridProp.attribute(QStringLiteral("fontFace"));
    // The default face applies only to cells with a GridProp; the others keep an empty face.
    if (cell->fontFace.isEmpty())
        cell->fontFace = QStringLiteral("Arial Unicode MS");
    const CXmlElement font = gridProp.firstChildElement(QStringLiteral("Font"));
    // Without a Font child the size falls back to 8 and the text to black, even if the cell itself
    // named a colour.
    if (font.isNull()) {
        cell->fontSizeText = QStringLiteral("8");
        cell->fontSize = 8;
        cell->textColor = QStringLiteral("rgb(0,0,0)");
    } else {
        cell->fontSizeText = font.attribute(QStringLiteral("size"));
        // Only whole numbers are understood: "12" gives 12, while a missing size or "10.5" gives
        // 0.
        cell->fontSize = cell->fontSizeText.toInt();
        cell->textColor = CConvertContext::colourOf(context, font, QStringLiteral("color"));
    }
}

void CConvertTable::fillStartLinks(const CXmlElement &cellElement, Modus_Cell_struct *cell)
{
    // Any "StartLinks" child may carry the link, as on ordinary objects.
    CConvertSDE::startLinkTarget(cellElement, context, &cell->linkToPage);
}

// ---------------------------------------------------------------- writing

void CConvertTable::serialize(CXmlDocument &doc, CXmlElement schemeElement)
{
    // Elements are handed to the helpers by value and filled there, which works because the copies
    // refer to the same node.
    for (Modus_Table_struct *table : qAsConst(tables)) {
        CXmlElement object = doc.createElement(QStringLiteral("Object"));
        serializeAttribures(object, table);
        // The audit entry was looked up while reading; marking it here ties the source element to
        // the Object written for it.
        if (context)
            context->audit->markWritten(table->auditEntry, object.tagName(), table->sTag);

        CXmlElement propertyView = doc.createElement(QStringLiteral("Property_View"));
        serializeProperty_View(propertyView, table);
        object.appendChild(propertyView);

        CXmlElement propertyTech = doc.createElement(QStringLiteral("Property_Tech"));
        serializeProperty_Tech(propertyTech, table);
        object.appendChild(propertyTech);

        // The check runs on every serialize call, so writing the same tables twice also adds the
        // same note twice.
        checkCellCount(table);
        serializeCells(doc, object, table);
        schemeElement.appendChild(object);
    }
}

void CConvertTable::serializeAttribures(CXmlElement object, Modus_Table_struct *table)
{
    object.setAttribute(QStringLiteral("id"), table->sTag);
    object.setAttribute(QStringLiteral("lib-element"), QStringLiteral("table"));
    object.setAttribute(QStringLiteral("lib-item-class"), QStringLiteral("table"));
    // Positions and sizes lose their fraction toward zero: 12.9 is written as 12 and -0.5 as 0.
    object.setAttribute(QStringLiteral("x"), QString::asprintf("%d", truncated(table->x)));
    object.setAttribute(QStringLiteral("y"), QString::asprintf("%d", truncated(table->y)));
    object.setAttribute(QStringLiteral("width"), QString::asprintf("%d", truncated(table->width)));
    object.setAttribute(
        QStringLiteral("height"), QString::asprintf("%d", truncated(table->height)));
    // The extent is raised from the float values rather than the truncated ones. Tables with fewer
    // than two points take part here too, with an edge at 0.
    raiseExtent(table);
}

void CConvertTable::serializeProperty_View(CXmlElement propertyView, Modus_Table_struct *table)
{
    // The page is written only when it is not 0, so a missing attribute stands for page index 0.
    if (table->pageIndex != 0)
        propertyView.setAttribute(QStringLiteral("page"), QString::number(table->pageIndex));
    propertyView.setAttribute(QStringLiteral("detail-level"), table->detailLevel);
    // Both counts are written as the source text, not as the parsed numbers, so a malformed count
    // passes through unchanged.
    propertyView.setAttribute(QStringLiteral("num-columns"), table->collCountText);
    propertyView.setAttribute(QStringLiteral("num-rows"), table->linesCountText);
    propertyView.setAttribute(QStringLiteral("line-color"), table->lineColor);
    propertyView.setAttribute(QStringLiteral("background-color"), table->bgColor);
    propertyView.setAttribute(QStringLiteral("line-width"), table->lineWidth);
    QStringList points;
    points.reserve(table->points.size());
    // All points that could be read appear here, already scaled, in the same "x y,x y" form as the
    // source.
    for (const Modus_Point_struct *point : qAsConst(table->points))
        points.append(QString::asprintf("%d %d", truncated(point->x), truncated(point->y)));
    propertyView.setAttribute(QStringLiteral("points"), points.join(QLatin1Char(',')));
}

void CConvertTable::serializeProperty_Tech(CXmlElement propertyTech, Modus_Table_struct *table)
{
    CConvertUtils::setIfNotEmpty(propertyTech, QStringLiteral("RTID"), table->RTID);
}

void CConvertTable::checkCellCount(Modus_Table_struct *table)
{
    // The product is formed in 64 bits because two int counts can overflow an int: 100000 rows by
    // 100000 columns make 10000000000. With 3 rows, 2 columns and 5 cells, 6 differs from 5 and a
    // note is added.
    const qint64 expected = qint64(table->rows) * qint64(table->columns);
    if (expected == qint64(table->cells.size()))
        return;
    addNote(table,
        QCoreApplication::translate("CConvertTable",
            "For \"table\" in line :%1 number of cells is "
            "not correct. Rows: %2, Columns: %3, Cells: %4.")
            .arg(table->lineNumber)
            .arg(table->rows)
            .arg(table->columns)
            .arg(table->cells.size()));
}

// Writes the grid column by column: the cell at position r + c * rows of the
// cells read fills row r of column c. Positions without a cell are left out,
// and so are columns without any cell; surplus cells are not written. The
// work follows the cells read, never the counts written in the document.
void CConvertTable::serializeCells(CXmlDocument &doc, CXmlElement object, Modus_Table_struct *table)
{
    // Apart from skipping an empty grid, this keeps the remainder below from dividing by zero.
    if (table->rows <= 0 || table->columns <= 0)
        return;
    const qint64 rows = table->rows;
    // With 3 rows, 2 columns and 5 cells this is 5: columns start at positions 0 and 3, and the
    // second gets only two cells. With 7 cells it is 6, and the last cell is dropped.
    const qint64 positions = qMin(rows * qint64(table->columns), qint64(table->cells.size()));
    CXmlElement column;
    for (qint64 position = 0; position < positions; ++position) {
        if (position % rows == 0) {
            column = doc.createElement(QStringLiteral("Column"));
            object.appendChild(column);
        }
        CXmlElement cellElement = doc.createElement(QStringLiteral("cell"));
        // The narrowing to int loses nothing, as the position is below the size of the cell list.
        serializeCell(doc, cellElement, table->cells.at(int(position)));
        column.appendChild(cellElement);
    }
}

void CConvertTable::serializeCell(
    CXmlDocument &doc, CXmlElement cellElement, const Modus_Cell_struct *cell)
{
    // These are the indexes counted while reading the source, not ones derived from the position
    // in the flat list.
    cellElement.setAttribute(QStringLiteral("numColumn"), QString::number(cell->column));
    cellElement.setAttribute(QStringLiteral("numRow"), QString::number(cell->row));
    CConvertUtils::setIfNotEmpty(cellElement, QStringLiteral("merge"), cell->merge);
    CConvertUtils::setIfNotEmpty(cellElement, QStringLiteral("id"), cell->sTag);
    CConvertUtils::setIfNotEmpty(cellElement, QStringLiteral("RTID"), cell->RTID);
    CConvertUtils::setIfNotEmpty(cellElement, QStringLiteral("orient"), cell->orient);
    CConvertUtils::setIfNotEmpty(cellElement, QStringLiteral("alignHor"), cell->alignHor);
    CConvertUtils::setIfNotEmpty(cellElement, QStringLiteral("alignVert"), cell->alignVert);
    CConvertUtils::setIfNotEmpty(cellElement, QStringLiteral("scale"), cell->scale);
    CConvertUtils::setIfNotEmpty(cellElement, QStringLiteral("Layer"), cell->layer);
    CConvertUtils::setIfNotEmpty(cellElement, QStringLiteral("layerBg"), cell->layerBg);
    CConvertUtils::setIfNotEmpty(cellElement, QStringLiteral("linkToPage"), cell->linkToPage);
    CConvertUtils::setIfNotEmpty(cellElement, QStringLiteral("font-family"), cell->fontFace);
    // Unlike the optional values around it, the size is set unconditionally, even when it is 0.
    cellElement.setAttribute(QStringLiteral("font-size"), QString::number(cell->fontSize));
    // The style text is split into attributes by the shared helper, so without a context or its
    // utils the cell carries no font style.
    if (context && context->utils)
        context->utils->setFontStyleAttributes(cellElement, cell->fontStyle);
    CConvertUtils::setIfNotEmpty(cellElement, QStringLiteral("text-color"), cell->textColor);
    CConvertUtils::setIfNotEmpty(cellElement, QStringLiteral("bgColor"), cell->bgColor);
    CConvertUtils::setIfNotEmpty(cellElement, QStringLiteral("inText"), cell->inText);
    if (cell->customValue)
        cell->customValue->serializeCustomValueTags(doc, cellElement);
}

/*
 * Declares the records for tables, their points and their cells, and the collection that reads and
 * writes them. Ownership runs downward through raw pointers: the collection owns the tables, a
 * table its points and cells, and a cell its optional custom value. The records do not clean up
 * after themselves, so a table must be released through the collection.
 */
#ifndef CCONVERTTABLE_H
#define CCONVERTTABLE_H

#include <QString>
#include <QVector>

#include "CXmlDocument.h"

class CConvertSdeCustomValue;
class CConvertType;
class CConvertContext;

// One point of a table, in output units.
struct Modus_Point_struct
{
    float x = 0;
    float y = 0;
};

// One text cell of a table.
struct Modus_Cell_struct
{
    // Zero-based place in the source, counted among the sibling columns and cells.
    int column = 0;
    int row = 0;
    QString merge;
    // Filled from the StartLinks children of the cell.
    QString linkToPage;
    QString sTag;
    QString RTID;
    QString orient;
    QString alignHor;
    QString alignVert;
    QString fontStyle;
    QString fontFace;
    QString fontSizeText;
    // Parsed from the size text; this number is what gets written.
    int fontSize = 0;
    QString textColor;
    QString bgColor;
    QString scale;
    QString layer;
    QString layerBg;
    QString inText;
    CConvertSdeCustomValue *customValue = nullptr; // owned
};

// One table object (Modus type index 313).
struct Modus_Table_struct
{
    QString sTag;
    int pageIndex = 0;
    // Stays -1 when the table was read without a context.
    int auditEntry = -1;
    QString RTID;
    // Position of the first point; the size is the signed offset from there to the second.
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    // Counts are held twice, as source text for the output and as a number for the cell layout.
    QString linesCountText;
    int rows = 0;
    QString collCountText;
    int columns = 0;
    QString detailLevel;
    QString bgColor;
    QString lineColor;
    QString lineWidth;
    QVector<Modus_Point_struct *> points; // owned
    QVector<Modus_Cell_struct *> cells; // owned
    // Notes gathered while reading and writing, joined without a separator.
    QString errors;
    int lineNumber = -1; // of the table element in the Modus document
};

// Table objects of a scheme, collected over all pages and written after all
// other objects, one "Object" per table.
class CConvertTable
{
public:
    explicit CConvertTable(CConvertContext *context);
    ~CConvertTable();

    // Adds one table and keeps those already read; type may be null.
    void fill(CXmlElement tableElement, CConvertType *type);
    void fillStartLinks(const CXmlElement &cellElement, Modus_Cell_struct *cell);
    void serialize(CXmlDocument &doc, CXmlElement schemeElement);
    void serializeAttribures(CXmlElement object, Modus_Table_struct *table);
    void serializeProperty_View(CXmlElement propertyView, Modus_Table_struct *table);
    void serializeProperty_Tech(CXmlElement propertyTech, Modus_Table_struct *table);
    void clear();

    // Mirrors the length of the table list; fill and clear update it.
    int count = 0;
    QVector<Modus_Table_struct *> tables; // owned
    CConvertContext *context = nullptr; // not owned

    // Copying is ruled out because two collections would delete the same tables.
    CConvertTable(const CConvertTable &) = delete;
    CConvertTable &operator=(const CConvertTable &) = delete;

private:
    void addNote(Modus_Table_struct *table, const QString &note);
    void raiseExtent(const Modus_Table_struct *table);
    void fillPoints(const CXmlElement &tableElement, Modus_Table_struct *table);
    void fillLineStyle(const CXmlElement &tableElement, Modus_Table_struct *table) const;
    void fillCells(const CXmlElement &columnsElement, Modus_Table_struct *table);
    Modus_Cell_struct *readCell(const CXmlElement &cellElement, int column, int row);
    void fillGridProp(const CXmlElement &gridProp, Modus_Cell_struct *cell) const;
    void checkCellCount(Modus_Table_struct *table);
    void serializeCells(CXmlDocument &doc, CXmlElement object, Modus_Table_struct *table);
    void serializeCell(CXmlDocument &doc, CXmlElement cellElement, const Modus_Cell_struct *cell);
    static void deleteTable(Modus_Table_struct *table);
};

#endif // CCONVERTTABLE_H

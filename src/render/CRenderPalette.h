#ifndef CRENDERPALETTE_H
#define CRENDERPALETTE_H

#include "CRenderUtf8.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QVector>

#include <vector>

class CXmlElement;

// A named line style of a scheme document with its inherited values resolved.
struct Render_Line_Style_struct
{
    QString color;
    QString width;
    QString style;
};

// The colours and line styles a scheme document defines: its colour styles,
// voltage classes and line-style table, so that the picture shows a
// "10kV" or a "#Own" in the colour the document gives it.
class CRenderPalette
{
public:
    // Reads "ColorStyle", "VoltageClass" and "TableLineStyles" of a scheme
    // document's root element.
    void read(const CXmlElement &root);
    void clear();

    // A colour text of the document as a colour: "rgb(r,g,b)", "#rrggbb", an
    // SVG name, a colour-style or voltage-class name (also "#name"). Empty,
    // "none", "transparent" and what cannot be resolved give an invalid colour.
    QColor color(const QString &text) const;
    // The same, with `fallback` when the text gives no colour.
    QColor color(const QString &text, const QColor &fallback) const;
    // The same for a text that is not copied unless it is new.
    QColor color(QStringView text) const;
    QColor color(QStringView text, const QColor &fallback) const;
    // The same for a value of a page tree, as UTF-8.
    QColor color(const CRenderUtf8 &text) const;
    QColor color(const CRenderUtf8 &text, const QColor &fallback) const;
    // The named style with one level of inheritance resolved; null when the
    // table has no such name.
    const Render_Line_Style_struct *lineStyle(const QString &name) const;
    const Render_Line_Style_struct *lineStyle(const CRenderUtf8 &name) const;
    // Dash pattern of a style name ("DashLine", "DotLine", ...), in units of
    // the line width; empty for a solid line.
    static QVector<double> dashPattern(QStringView style);
    static QVector<double> dashPattern(const CRenderUtf8 &style);

private:
    QColor directColor(const QString &text) const;
    QColor resolve(const QString &text) const;

    QHash<QString, QString> namedColors; // colour styles, then voltage classes
    int resolvedIndex(const CRenderUtf8 &text) const;
    void remember(const QByteArray &text, const QColor &color) const;
    void placeResolved(int index) const;

    // A document uses few colours, many times: the colour of each text met,
    // found through an open-addressing table of their indexes.
    struct Resolved_Color_struct
    {
        QByteArray text; // UTF-8
        QColor color;
    };
    mutable std::vector<Resolved_Color_struct> resolvedColors;
    mutable std::vector<int> resolvedSlots;
    mutable int lastResolved = -1; // the entry found last, -1: none
    QHash<QString, Render_Line_Style_struct> lineStyles;
    // The style found last by its UTF-8 name (null: none yet).
    mutable QByteArray lastStyleName;
    mutable const Render_Line_Style_struct *lastStyle = nullptr;
};

#endif // CRENDERPALETTE_H

#ifndef CSVGCOLORPAINTINGPROPERTIES_H
#define CSVGCOLORPAINTINGPROPERTIES_H

#include <QColor>
#include <QString>

// Colour parsing of the element library.
class CSvgColorPaintingProperties
{
public:
    // Understands "rgb(r,g,b)" (blanks allowed around the numbers, each
    // 0..255), "#rgb", "#rrggbb", the SVG colour names and "transparent".
    // Anything else sets *flag (when given) and returns an invalid colour.
    static QColor GetColorFromString(const QString &text, bool *flag);
};

#endif // CSVGCOLORPAINTINGPROPERTIES_H

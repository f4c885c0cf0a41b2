#ifndef CRENDERSVGNUMBER_H
#define CRENDERSVGNUMBER_H

// The numbers of an SVG picture, written straight into a buffer that has
// room for `MaxLength` more bytes. Each returns the end of what it wrote.
class CRenderSvgNumber
{
public:
    enum : int { MaxLength = 24 };

    // A coordinate kept usable (CRenderScene::clampCoordinate), with two
    // decimals at most and no trailing zeros: "-7.25", "2.1", "120"; what
    // rounds to zero is "0", without a sign.
    static char *writeCoordinate(char *to, double value);
    // An entry of a transform matrix: as writeCoordinate when the value has
    // two decimals at most and lies inside the coordinate limit, otherwise
    // eight significant digits (QByteArray::number(value, 'g', 8)), so that
    // rotations keep a frame's corners; negative zero stays "-0".
    static char *writeMatrixValue(char *to, double value);
    // A whole number in (-1000000, 1000000), as writeCoordinate writes it.
    static char *writeWhole(char *to, int value);
};

#endif // CRENDERSVGNUMBER_H

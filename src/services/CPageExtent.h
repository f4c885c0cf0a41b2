#ifndef CPAGEEXTENT_H
#define CPAGEEXTENT_H

// How far the objects of the page being read, or of the scheme being
// written, reach to the right and down, in output units. Readers and writers
// raise it as they meet an object's far edges; the page record and the
// scheme take their size from it.
class CPageExtent
{
public:
    // Which edges an object may raise the extent with.
    enum class Guard {
        None, // every edge, as written
        Finite, // an edge that is a finite number
        Recordable, // a finite edge the page record can hold: not the frame
                    // of an object without points, near 1e30
    };

    // The extent before any object raised it.
    static constexpr float none = -1e15f;
    // An extent beyond this counts as no extent when a size is taken from it
    // (a page is never this large; an object without points gives ~1e30).
    static constexpr float maxPageExtent = 100000.0f;
    // What a page record can hold: an int, less the margin added to it.
    static constexpr double maxRecordable = 2147483647.0 - 20.0;
    // The margin added to the extent in a page record and the scheme's size.
    static constexpr int margin = 20;

    float maxX = none;
    float maxY = none;

    void raise(float right, float bottom, Guard guard);
    void reset();
    // The width and height a page record or the scheme is written with: the
    // extent where it is usable, else the page's "sSize" (fallback), each
    // plus the margin.
    int recordWidth(int fallback) const;
    int recordHeight(int fallback) const;

private:
    static bool passes(float value, Guard guard);
    static int recordSize(float extent, int fallback);
};

#endif // CPAGEEXTENT_H

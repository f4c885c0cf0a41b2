/*
 * Keeps the farthest right and bottom edges as running maxima from a large negative start, and
 * turns each into a whole-number size plus margin when one is asked for.
 */
#include "CPageExtent.h"

#include <cmath>

bool CPageExtent::passes(float value, Guard guard)
{
    switch (guard) {
    case Guard::None:
        return true;
    case Guard::Finite:
        return std::isfinite(value);
    case Guard::Recordable:
        return std::isfinite(value) && double(value) <= maxRecordable;
    }
    return true;
}

void CPageExtent::raise(float right, float bottom, Guard guard)
{
    if (passes(right, guard) && right > maxX)
        maxX = right;
    if (passes(bottom, guard) && bottom > maxY)
        maxY = bottom;
}

void CPageExtent::reset()
{
    maxX = none;
    maxY = none;
}

int CPageExtent::recordSize(float extent, int fallback)
{
    // Below 0 includes the untouched start value. 100000 still counts and gives 100020; 100001
    // takes the fallback.
    if (extent < 0 || extent > maxPageExtent)
        return int(float(fallback)) + margin; // as the size was kept: a float
    return int(extent) + margin;
}

int CPageExtent::recordWidth(int fallback) const
{
    return recordSize(maxX, fallback);
}

int CPageExtent::recordHeight(int fallback) const
{
    return recordSize(maxY, fallback);
}

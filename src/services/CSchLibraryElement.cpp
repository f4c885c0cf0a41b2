/*
 * Frees the terminals and symbol primitives that a library element owns.
 */
#include "CSchLibraryElement.h"

CSchLibraryElement::~CSchLibraryElement()
{
    clear();
}

void CSchLibraryElement::clear()
{
    qDeleteAll(terminals);
    terminals.clear();
    terminalCount = 0;
    qDeleteAll(symbol);
    symbol.clear();
}

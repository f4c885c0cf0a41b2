// Converts fuzzed bytes as a Modus style file: the file name holds "XStyle",
// so only the style tables are read and a style-of-scheme document written.

#include "FuzzConvert.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialise();
    fuzz::converter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::convertBytes(data, size, QStringLiteral("Network-XStyle.xml"), "Sivra_StyleOfScheme");
    return 0;
}

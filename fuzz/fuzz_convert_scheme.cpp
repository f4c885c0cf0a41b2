// Converts fuzzed bytes as a Modus scheme file.

#include "FuzzConvert.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initialise();
    fuzz::converter();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::convertBytes(data, size, QStringLiteral("scheme.xml"), "Sivra_Document");
    return 0;
}

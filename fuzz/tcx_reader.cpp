// The TCX reader through the XML dispatch (seeds and dictionary of TCX files).
#include "fuzz/support/XMLReaderFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::importXMLOnce(data, size);
}

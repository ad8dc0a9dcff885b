// The GPX reader on files read in chunks against the whole file (seeds and dictionary of GPX files).
#include "fuzz/support/XMLChunksFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::compareImportInChunks(data, size);
}

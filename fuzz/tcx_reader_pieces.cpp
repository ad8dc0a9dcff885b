// The TCX reader on files read in pieces against the whole file (seeds and dictionary of TCX files).
#include "fuzz/support/XMLPiecesFuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzsupport::compareImportInPieces(data, size);
}

#pragma once

// The targets of single XML readers (GPX, TCX): the input goes through the XML root dispatch, as
// format detection hands XML over, into a reused collector; any bytes import or are refused
// without a crash, and every activity made keeps a track that can be walked. The targets differ
// in their seeds and dictionaries, which lead the fuzzer into one reader's elements.

#include "fuzz/support/FuzzSupport.h"
#include "fuzz/support/ImportFuzzSupport.h"

#include "src/core/import/xml/KesaXMLImport.h"

namespace fuzzsupport {

inline int importXMLOnce(const uint8_t* data, size_t size)
{
    KesaDataImport& collector = reusedCollector();
    KesaXMLImport::importXMLData(collector, bytes(data, size));
    (void)walkCollectedTracks(collector);
    requireConsistentImport(collector);
    return 0;
}

} // namespace fuzzsupport

#pragma once

#include "src/core/import/KesaImportReaderRegistry.h"

// Adds the program's readers to the registry in the order format detection tries them: the FIT
// reader, the XML dispatch (by root element), the JSON dispatch (by wrapper key), the
// line-oriented dispatch (CSV, NMEA and the other line formats).
void registerBuiltInImportReaders(KesaImportReaderRegistry& registry);

// A new registry holding the built-in readers (one per import collector: readers keep state).
KesaImportReaderRegistryPtr makeBuiltInImportReaderRegistry();

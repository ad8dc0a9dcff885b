#pragma once

// The store's archive classes: the document root (KesaData), its members (activity types,
// equipment and maintenance checks, events, route segments, the zones distribution index,
// auxiliary properties, activity groups).
namespace core_store {

// Registers every archive class of the store and of every library below it: all the classes a
// document, a peer message or an import of a document can hold. This is the program's one call:
// make it once at start-up (test programs from their main, fuzz targets from their set-up, benches
// and tools before their first archive), before the first archive is read or written and before
// any worker starts. Repeated calls are free, any thread.
void registerArchiveClasses();

} // namespace core_store

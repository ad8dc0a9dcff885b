#pragma once

// The archive classes of the document's item collections: activity types, events and route
// segments, with the classes of the libraries below them.
namespace core_store_collections {

// Registers them once (repeated calls are free, any thread); see core_store::registerArchiveClasses
// for when a program calls it.
void registerArchiveClasses();

} // namespace core_store_collections

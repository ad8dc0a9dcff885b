#pragma once

// The archive classes of the group trees (the group node, which stores the user-defined groups),
// with the classes of the libraries below them.
namespace core_store_groups {

// Registers them once (repeated calls are free, any thread); see core_store::registerArchiveClasses
// for when a program calls it.
void registerArchiveClasses();

} // namespace core_store_groups

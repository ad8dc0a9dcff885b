#pragma once

// The archive classes of the equipment (the collection, its items and their maintenance checks),
// with the classes of the libraries below them.
namespace core_store_equipment {

// Registers them once (repeated calls are free, any thread); see core_store::registerArchiveClasses
// for when a program calls it.
void registerArchiveClasses();

} // namespace core_store_equipment

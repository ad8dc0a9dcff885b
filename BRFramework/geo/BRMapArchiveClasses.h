#pragma once

// The geography library's archive classes: the region index and its parts (countries, divisions, cities,
// extents), as the shipped region files and the region data builder store them.
namespace BRFramework_geo {

// Registers every archive class of the library and of the graphics and foundation libraries below
// it; call once at start-up, before the first region file is read or written. Repeated calls are
// free, any thread.
void registerArchiveClasses();

} // namespace BRFramework_geo

#pragma once

// The graphics library's archive classes: NSColor (ColorObject).
namespace platform_graphics {

// Registers every archive class of the library and of the foundation below it; call once at
// start-up, before the first archive is read or written. Repeated calls are free, any thread.
void registerArchiveClasses();

} // namespace platform_graphics

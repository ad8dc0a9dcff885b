#pragma once

// The foundation library's archive classes: the value types of ArchiveTypes.h (URL, UUID,
// decimal number, null, attributed strings) and the predicate classes of Predicate.h. The
// strings, numbers, dates, data and collections are coded by the archiver itself and need no entry.
//
// Unlike the libraries above it, the foundation's classes also register themselves before main
// runs: the unarchiver keeps unknown classes as archived objects of ArchiveTypes.cpp, so that file
// is in every program that reads an archive, and predicates decode wherever they are linked in.
// This entry point pulls both files in and registers them in a program that names neither.
namespace platform_foundation {

// Registers every archive class of the library; repeated calls are free, any thread.
void registerArchiveClasses();

} // namespace platform_foundation

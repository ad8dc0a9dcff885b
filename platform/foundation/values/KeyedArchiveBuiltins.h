#pragma once

// Internal to the keyed archiver: the value classes it codes itself (ArchiveClass::builtin).
namespace platform::archivebuiltin {

enum : int {
    kNone = 0,
    kString,
    kMutableString,
    kNumber,
    kDate,
    kData,
    kMutableData,
    kArray,
    kMutableArray,
    kDictionary,
    kMutableDictionary,
    kSet,
    kMutableSet,
};

} // namespace platform::archivebuiltin

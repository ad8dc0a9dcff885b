#pragma once

namespace platform {

// What archivers and unarchivers have in common: the variant flags that travel with one coder
// while it encodes (model encoders consult them to pick the variant they write).
class Coder {
public:
    bool legacySync = false;          // write the variant of the older sync format
    bool networkSync = false;         // write for a peer: tracks go inline
    bool thumbnailGeneration = false; // draw fresh track thumbnails while writing
};

} // namespace platform

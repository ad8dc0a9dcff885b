#pragma once

#include "platform/foundation/values/Coder.h"

// The variant flags that travel with one archiver: which form of the model an encoder writes.
// They belong to the coder object itself, are set and cleared around one encoding pass on the
// thread that encodes, and are never seen by another coder. A fresh coder reads false for all.

// The older sync format (one archiver per activity; the compressed track's own archiver).
inline bool encodeForLegacySyncing(const platform::Coder& coder) { return coder.legacySync; }
inline void setEncodeForLegacySyncing(platform::Coder& coder, bool flag) { coder.legacySync = flag; }

// A peer on the local network: the track goes inline.
inline bool encodeForNetworkSyncing(const platform::Coder& coder) { return coder.networkSync; }
inline void setEncodeForNetworkSyncing(platform::Coder& coder, bool flag) { coder.networkSync = flag; }

// Fresh track thumbnails drawn while writing (only together with network syncing).
inline bool encodeShouldGenerateThumbnails(const platform::Coder& coder) { return coder.thumbnailGeneration; }
inline void setEncodeShouldGenerateThumbnails(platform::Coder& coder, bool flag)
{
    coder.thumbnailGeneration = flag;
}

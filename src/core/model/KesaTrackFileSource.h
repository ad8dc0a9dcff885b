#pragma once

#include "platform/foundation/files/FileWrapper.h"

#include <QString>
#include <cstdint>
#include <functional>

class Activity;

// Where the track coordinator finds the stored track of an activity: the document's package.
class KesaTrackFileSource {
public:
    virtual ~KesaTrackFileSource() = default;
    // The package's track file of the activity with that id (a keyed archive holding the compressed
    // track under "compressedTrackCache"); nullptr when there is none. Called from the main thread
    // and from the track coordinator's callers on other threads, so implementations guard what
    // they read.
    virtual platform::FileWrapperPtr trackWrapperForUniqueId(const QString& uniqueId) const
    {
        (void)uniqueId;
        return nullptr;
    }

    // A track file, and what goes with it when it belongs to a newer summary than the one the
    // activity holds: another program saved the activity after the document was opened read-only,
    // and the source read that summary again with its track. Such a track is installed only as the
    // activity takes that summary (takeSummary, main thread, right before the track is installed):
    // the activity then shows the new pair whole. takeSummary answers false when the activity can
    // no longer take it (edited here since, say); the track is not installed then.
    struct StoredTrack {
        platform::FileWrapperPtr file;
        int64_t summaryPointCount = -1; // the point count of the summary read again
        std::function<bool(Activity&)> takeSummary;
    };
    // The same questions as trackWrapperForUniqueId, with the summary a track may need.
    virtual StoredTrack storedTrackForUniqueId(const QString& uniqueId) const
    {
        return {trackWrapperForUniqueId(uniqueId), -1, {}};
    }

    // The track file of the activity could not be read (why says how): the source reports it to
    // the user and keeps the file. Called from whichever thread loaded the track.
    virtual void trackFileCouldNotBeRead(const QString& uniqueId, const QString& why) const
    {
        (void)uniqueId;
        (void)why;
    }
};

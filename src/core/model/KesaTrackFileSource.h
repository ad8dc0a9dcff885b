#pragma once

#include "platform/foundation/files/FileWrapper.h"

#include <QString>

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
    // The track file of the activity could not be read (why says how): the source reports it to
    // the user and keeps the file. Called from whichever thread loaded the track.
    virtual void trackFileCouldNotBeRead(const QString& uniqueId, const QString& why) const
    {
        (void)uniqueId;
        (void)why;
    }
};

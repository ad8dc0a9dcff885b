#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Object.h"
#include "src/core/TrackPoint.h"

#include <QString>
#include <cstdint>
#include <optional>

// What the parts of an activity (laps, the weather record) ask of the activity that owns them,
// and what the activity asks of the calculations, the data store and the importer. The activity
// and those services implement these interfaces; tests replace them with small fakes, so that
// each piece can be built and tested before the others exist.

// The owning activity as its laps see it.
class KesaLapOwner {
public:
    virtual ~KesaLapOwner() = default;

    // The activity as an object: keys a lap forwards ("extents", "date", "hasTrackData"...)
    // are read from (and "editable" written to) it through key-value access.
    virtual platform::Object& lapOwnerObject() = 0;

    virtual std::optional<platform::Date> date() const = 0;
    // Valid without the track.
    virtual int64_t numberOfTrackPoints() const = 0;
    // Loads the track on the calling thread when it is not loaded yet.
    virtual void makeTrackAvailableImmediately() = 0;
    // The loaded track (empty when it is not loaded).
    virtual const TrackPointVector& trackPoints() const = 0;
    // The time of day of a date in the activity's time zone.
    virtual QString timeOfDayStringInTimezoneWithDate(platform::Date date) const = 0;
    // Seconds per kilometre, or per 100 m for swimming activities; 0 for no speed.
    virtual double paceOrSwimPaceForSpeed(std::optional<double> speed) const = 0;
};

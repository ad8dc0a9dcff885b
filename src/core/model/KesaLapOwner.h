#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Object.h"
#include "src/core/model/TrackPoint.h"

#include <QString>
#include <cstdint>
#include <optional>

// The owning activity as its laps see it. The activity implements it; lap tests replace it with a
// small fake, so that laps can be built and tested without an activity.
class KesaLapOwner {
public:
    virtual ~KesaLapOwner() = default;

    // The activity as an object: keys a lap forwards ("extents", "date", "hasTrackData"...)
    // are read from (and "editable" written to) it through key-value access.
    virtual platform::Object& lapOwnerObject() = 0;

    virtual std::optional<platform::Date> date() const = 0;
    // Valid without the track.
    virtual int64_t numberOfTrackPoints() const = 0;
    // Loads the track on the calling thread when it is not loaded yet; true when it asked for a load.
    virtual bool makeTrackAvailableImmediately() = 0;
    // The loaded track (empty when it is not loaded).
    virtual const TrackPointVector& trackPoints() const = 0;
    // The time of day of a date in the activity's time zone.
    virtual QString timeOfDayStringInTimezoneWithDate(platform::Date date) const = 0;
    // Seconds per kilometre or mile, or for swimming activities per 100 m or 100 yd, as the unit
    // choices (kUnitOption... bits) say; 0 for no speed.
    virtual double paceOrSwimPaceForSpeed(std::optional<double> speed, int64_t unitOptions) const = 0;
};

#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/FileWrapper.h"
#include "platform/foundation/Object.h"
#include "platform/foundation/Value.h"
#include "platform/graphics/Color.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/model/TrackPoint.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// What the parts of an activity (laps, the weather record) ask of the activity that owns them,
// and what the activity asks of the calculations and the data store. The activity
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
    // Loads the track on the calling thread when it is not loaded yet; true when it asked for a load.
    virtual bool makeTrackAvailableImmediately() = 0;
    // The loaded track (empty when it is not loaded).
    virtual const TrackPointVector& trackPoints() const = 0;
    // The time of day of a date in the activity's time zone.
    virtual QString timeOfDayStringInTimezoneWithDate(platform::Date date) const = 0;
    // Seconds per kilometre, or per 100 m for swimming activities; 0 for no speed.
    virtual double paceOrSwimPaceForSpeed(std::optional<double> speed) const = 0;
};

// ---------------------------------------------------------------------------------------------
// What the activity asks of its neighbours. Activity holds these as plain pointers that its owner
// sets; none of them is needed to create, archive or compare an activity.

class Activity;
class LapMetrics;
class KesaAthlete;
class KesaDocumentPreferences;

// Loads and releases the tracks of a document's activities.
class KesaTrackCoordinator {
public:
    virtual ~KesaTrackCoordinator() = default;
    // Queues one background load (ignored while one is pending or when there is no source); the
    // result is installed with Activity::setTrack on the main thread.
    virtual void makeTrackAvailableForActivity(Activity& activity) = 0;
    // Cancels a pending load, decodes on the calling thread and installs the result there.
    virtual void makeTrackAvailableForActivityImmediately(Activity& activity) = 0;
    // Returns a decoded copy without installing it and without touching a pending load (a pure
    // read, callable from a worker); nullopt when the track cannot be read.
    virtual std::optional<TrackPointVector> loadTrackForActivityImmediately(Activity& activity) = 0;
    // Cancels and forgets a pending load.
    virtual void relinquishTrackForActivity(Activity& activity) = 0;
};

// The document (the training data store) as its activities see it.
class KesaDocumentServices {
public:
    virtual ~KesaDocumentServices() = default;
    virtual KesaTrackCoordinator* trackCoordinator() = 0;
    // nullptr for an unknown id.
    virtual std::shared_ptr<KesaActivityType> activityTypeForId(const QString& typeId) const = 0;
    // The names of the items with those ids in their order, unknown ids skipped, joined with the
    // localized list separator; a null text when no id names an item.
    virtual QString makeEquipmentListForIds(const QStringList& ids) const = 0;
    // The ids of every part reachable from the given items, without the items themselves.
    virtual QStringList findPartsOf(const QStringList& ids) const = 0;
    // The unique ids of the activities the latest import added.
    virtual QStringList latestImportActivityIds() const = 0;
    // Whether the activity came with the latest import (a set lookup in the document).
    // (The default looks the id up in latestImportActivityIds.)
    virtual bool isLatestImportActivity(const Activity& activity) const;
    virtual KesaAthlete* athlete() const = 0;
    virtual KesaDocumentPreferences* preferences() const = 0;
    // The package's track file of the activity with that id (a keyed archive holding the compressed
    // track under "compressedTrackCache"); nullptr when the document has none. Called from the
    // main thread and from the track coordinator's callers on other threads.
    virtual platform::FileWrapperPtr trackWrapperForUniqueId(const QString& uniqueId) const
    {
        Q_UNUSED(uniqueId);
        return nullptr;
    }
    // The type with that id or, failing that, with that name; nothing is created.
    virtual std::shared_ptr<KesaActivityType> activityTypeForIdOrName(const QString& idOrName) const
    {
        return activityTypeForId(idOrName);
    }
    // The type a new activity gets when nothing better is known; nullptr when there is none.
    virtual std::shared_ptr<KesaActivityType> defaultActivityType() const { return nullptr; }
    // Kilograms of the equipment items with those ids and of all their parts (an id given twice
    // counts twice, a part reached twice once; unknown ids and missing weights count 0). A
    // document without an equipment collection weighs nothing.
    virtual double weightForEquipmentWithIds(const QStringList& ids) const
    {
        Q_UNUSED(ids);
        return 0;
    }
    // Whether speeds of that type are shown as pace; no without activity types.
    virtual bool usesPaceForActivityType(const QString& typeId) const
    {
        Q_UNUSED(typeId);
        return false;
    }
    // The training-load measure of the activity's type (KesaIntensityAssignment: 0 none, 1 run
    // pace, 2 power, 3 swim pace, 4 TRIMP); none without activity types.
    virtual int32_t intensityAssignmentForActivity(const Activity& activity) const
    {
        Q_UNUSED(activity);
        return 0;
    }
};

// The activity calculations: summary values, laps, power, stops, elevation, best efforts and
// heart-rate variability. All of them need the track loaded unless said otherwise.
class KesaActivityCalculations {
public:
    virtual ~KesaActivityCalculations() = default;
    virtual void calculatePropertiesForAthlete(Activity& activity, KesaAthlete* athlete,
                                               KesaDocumentPreferences* preferences, bool calculateEffort) = 0;
    virtual void calculateSimplifiedPropertiesUsingTrackDataForAthlete(Activity& activity, KesaAthlete* athlete,
                                                                       KesaDocumentPreferences* preferences,
                                                                       bool calculateEffort) = 0;
    virtual void updatePropertiesForLap(Activity& activity, LapMetrics& lap, KesaAthlete* athlete) = 0;
    // One undoable change named "UNDO:Power Calculation" each.
    virtual void calculatePower(Activity& activity) = 0;
    virtual void resetPower(Activity& activity) = 0;
    virtual void addPowerSegments(Activity& activity) = 0;
    virtual void removePowerSegments(Activity& activity) = 0;
    // Sets *hasLongIntervals (when given) once an interval longer than the long-gap limit is met;
    // never resets it.
    virtual void findStopsWithThreshold(Activity& activity, double threshold, bool useMetrics,
                                        bool* hasLongIntervals) = 0;
    virtual void clearAllStops(Activity& activity) = 0;
    // Writes the corrected altitude of the points; the raw altitude stays as recorded.
    virtual void smoothenTrack(TrackPointVector& track) = 0;
    virtual void calculateSegmentsWithAthlete(Activity& activity, KesaAthlete* athlete) = 0;
    // From the activity's gzip-compressed RR intervals (no track needed); nullopt without data or
    // without a positive result.
    virtual std::optional<double> heartrateVariabilityFromCompressedRRData(const Activity& activity) = 0;
};

// ---------------------------------------------------------------------------------------------
// What the history charts read of the document beyond the activities themselves.

class KesaDocumentZonesCounter;

// The document's activity types, as charts colour and name them.
class KesaActivityTypesServices {
public:
    virtual ~KesaActivityTypesServices() = default;
    virtual platform::Color colorForId(const QString& typeId) const = 0;
    virtual QString localizedNameForId(const QString& typeId) const = 0;
};

// The zone index: the zone counters stored per activity, added up over a list of activities.
class KesaZonesDistributionIndexServices {
public:
    virtual ~KesaZonesDistributionIndexServices() = default;
    // Per zone index and sign, the sum of the stored counters of those activities for the basis
    // and chart type; null when none of them has a stored counter.
    virtual std::shared_ptr<KesaDocumentZonesCounter>
    accumulatedZonesCounterForActivities(const std::vector<std::shared_ptr<Activity>>& activities, int32_t chartBasis,
                                         int32_t chartType) const = 0;
};

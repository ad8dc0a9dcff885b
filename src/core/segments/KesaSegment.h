#pragma once

#include "platform/foundation/values/Observable.h"
#include "src/core/model/GeoMapExtents.h"
#include "src/core/model/TrackPoint.h"
#include "src/core/segments/KesaSegmentMatchInfo.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class KesaSegment;
using KesaSegmentPtr = std::shared_ptr<KesaSegment>;

// A route segment: a thinned line of coordinates with its start and end, its box, its length,
// elevation and gradient values, a climb category, and every pass of every activity through it
// (ranked 1..n by speed after each change of the passes). Made from a track range or from a web
// service's description. Changed on the main thread only; the matcher (isContainedInTrack) only
// reads the segment and may run on a worker.
class KesaSegment : public platform::Observable {
public:
    // Not found, for point indexes.
    static constexpr int64_t kNotFound = std::numeric_limits<int64_t>::max();
    // Degrees by which boxes are widened on every side, and within which a track point counts as
    // being at a segment's start or end (about 50 m).
    static constexpr double kMatchDegrees = 0.00045;

    // An empty segment (for the archive): no id until read.
    KesaSegment() = default;
    // A new segment with a new unique id and no passes.
    KesaSegment(QString name, GeoCoordinatePtr startLocation, GeoCoordinatePtr endLocation, GeoMapExtentsPtr extents,
                std::vector<GeoCoordinatePtr> filteredTrack);
    static KesaSegmentPtr initWithName(QString name, GeoCoordinatePtr startLocation, GeoCoordinatePtr endLocation,
                                       GeoMapExtentsPtr extents, std::vector<GeoCoordinatePtr> filteredTrack);
    // The segment from a web service's segment description (a JSON object read by
    // platform::valueFromJson): see the .cpp for the keys read. A value of the wrong kind counts as
    // absent; nullptr without "id" or with fewer than 3 points in the line (a line that does not
    // decode has none).
    static KesaSegmentPtr segmentWithStravaJSON(const platform::ValueDictionary& description);
    const char* className() const override { return "KesaSegment"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();
    // The values a user can change, which the collection records for undo (the line, its ends and
    // its box never change after making; the passes are the collection's own matter).
    static const QStringList& observedKeys();

    // Copies of every field but the unique id (the copy has none); the pass list holds the same
    // pass objects.
    KesaSegmentPtr copy() const;

    const QString& uniqueId() const { return m_uniqueId; }
    const QString& name() const { return m_name; }
    void setName(const QString& name) { changeValue(QStringLiteral("name"), m_name, name); }
    const GeoCoordinatePtr& startLocation() const { return m_startLocation; }
    const GeoCoordinatePtr& endLocation() const { return m_endLocation; }
    const GeoMapExtentsPtr& extents() const { return m_extents; }
    const std::vector<GeoCoordinatePtr>& track() const { return m_track; }

    // Metres.
    std::optional<double> distance() const { return m_distance; }
    void setDistance(std::optional<double> v) { changeValue(QStringLiteral("distance"), m_distance, v); }
    std::optional<double> elevationLowest() const { return m_elevationLowest; }
    void setElevationLowest(std::optional<double> v) { changeValue(QStringLiteral("elevationLowest"), m_elevationLowest, v); }
    std::optional<double> elevationHighest() const { return m_elevationHighest; }
    void setElevationHighest(std::optional<double> v) { changeValue(QStringLiteral("elevationHighest"), m_elevationHighest, v); }
    std::optional<double> ascent() const { return m_ascent; }
    void setAscent(std::optional<double> v) { changeValue(QStringLiteral("ascent"), m_ascent, v); }
    std::optional<double> descent() const { return m_descent; }
    void setDescent(std::optional<double> v) { changeValue(QStringLiteral("descent"), m_descent, v); }
    // Fractions: 0.05 is 5 %.
    std::optional<double> gradientAverage() const { return m_gradientAverage; }
    void setGradientAverage(std::optional<double> v) { changeValue(QStringLiteral("gradientAverage"), m_gradientAverage, v); }
    std::optional<double> gradientMax() const { return m_gradientMax; }
    void setGradientMax(std::optional<double> v) { changeValue(QStringLiteral("gradientMax"), m_gradientMax, v); }
    // The web service's star count and id; nullopt for segments made from an activity.
    std::optional<double> rating() const { return m_rating; }
    void setRating(std::optional<double> v) { changeValue(QStringLiteral("rating"), m_rating, v); }
    std::optional<int64_t> stravaId() const { return m_stravaId; }
    void setStravaId(std::optional<int64_t> v) { changeValue(QStringLiteral("stravaId"), m_stravaId, v); }

    // Climb category 0 (hardest) to 5 from distance x average gradient in percent.
    int64_t category() const;
    QString categoryDescription() const;

    const std::vector<KesaSegmentMatchInfoPtr>& matches() const { return m_matches; }
    // Appends the passes and re-ranks all.
    void addMatchInfos(const std::vector<KesaSegmentMatchInfoPtr>& infos);
    // Removes the passes of the activity and re-ranks.
    void removeMatchesForActivityId(const QString& activityId);
    // Ranks 1..n: higher speed first, on equal speed the longer duration first.
    void updateRanks();

    // The passes of the track through the segment (each with this segment's id, not yet attached
    // to an activity); nullopt when there is none. A segment without a positive length has no
    // pass. Reads only the segment and the track.
    std::optional<std::vector<KesaSegmentMatchInfoPtr>> isContainedInTrack(const TrackPointVector& track) const;

    // The matcher's point search: from *fromIndex on, the closest point of the first run of valid
    // points inside `box` that come ever closer to `location` (within kMatchDegrees) once at least
    // `minimumDistance` metres were travelled. With stopIfOutsideSegment a point outside the box
    // ends the search without a result. When found: *fromIndex = the run's first point,
    // *firstIndexOutsideTarget = the point that ended the run (the point count at the track's end),
    // *totalDistance = metres from the search's first point to the found one. kNotFound otherwise,
    // with the outputs untouched.
    static int64_t nextMatchingTrackPointIndexForLocation(const GeoCoordinate& location, const TrackPointVector& track,
                                                          const GeoMapExtents& box, double minimumDistance,
                                                          bool stopIfOutsideSegment, int64_t* fromIndex,
                                                          int64_t* firstIndexOutsideTarget, double* totalDistance);

    // "{ segment: %@; name: %@; matches: %@ }"
    QString description() const;

    // Keyed form: "uniqueId", "name", "startLocation", "endLocation", "extents", "track",
    // "distance", "elevationLowest", "elevationHighest", "ascent", "descent", "gradientAverage",
    // "gradientMax", "rating", "stravaId", "matches", each written also when nil.
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

private:
    // The optional numbers of the stored form, by key, in stored order.
    struct NumberField {
        const char* key;
        std::optional<double> KesaSegment::*field;
    };
    static const NumberField kNumberFields[8];

    QString m_uniqueId;
    QString m_name;
    GeoCoordinatePtr m_startLocation;
    GeoCoordinatePtr m_endLocation;
    GeoMapExtentsPtr m_extents;
    std::vector<GeoCoordinatePtr> m_track;
    std::optional<double> m_distance;
    std::optional<double> m_elevationLowest;
    std::optional<double> m_elevationHighest;
    std::optional<double> m_ascent;
    std::optional<double> m_descent;
    std::optional<double> m_gradientAverage;
    std::optional<double> m_gradientMax;
    std::optional<double> m_rating;
    std::optional<int64_t> m_stravaId;
    std::vector<KesaSegmentMatchInfoPtr> m_matches;
};

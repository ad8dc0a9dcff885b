#pragma once

#include "platform/foundation/values/Value.h"
#include "src/core/model/SummaryValues.h"
#include "src/core/model/TrackPoint.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class Activity;
class KesaAthlete;
class TrackPointMarker;

// The metric lines of a stretch of one activity's track, as the chart and the map show them in a
// bubble beside a selection or a marker: each line a platform::ValueDictionary with its text under
// BRMarkerMetricTextInfoKey and either a glyph under kBRMarkerMetricSymbolInfoKey (from the shared
// metric symbol table) or, for a key without a glyph, the white-tinted image "am_" + key under
// BRMarkerMetricImageInfoKey.
//
// Lines come in a fixed order of metric keys ("laps", "duration", "distance", "average" (pace),
// "speed", "elevation", "gradient", "time" (of day), "coordinate", "coordinate_empty",
// "heartrate", "calories", "cadence", "power", "power_effective", "energy"), each only when its
// text exists. A request does one statistics pass over its range (the activity's quick
// statistics) and keeps no cache; each request replaces the list of the one before and hands out a
// copy. The activity must have its track loaded; an index outside the track gives no lines.
//
// Main thread only (unit names and choices are read from the application settings).
class KesaQuickMetricsController {
public:
    // Which lines a request wants; the three requests fill them as their callers need.
    struct Flags {
        bool showDuration = false, showPace = false, showSpeed = false, showDistance = false;
        bool relativeToPreviousMarker = false, showCoordinate = false, showTimeOfDay = false;
        bool showAltitude = false, showGradient = false, showHeartrate = false, showCadence = false;
        bool showPower = false, showCalories = false, showLapNumber = false;
    };

    // The athlete (may be null) gives calories and effective power.
    explicit KesaQuickMetricsController(std::shared_ptr<KesaAthlete> athlete);

    const std::shared_ptr<Activity>& activity() const { return m_activity; }
    void setActivity(std::shared_ptr<Activity> activity) { m_activity = std::move(activity); }
    const std::shared_ptr<KesaAthlete>& athlete() const { return m_athlete; }
    void setAthlete(std::shared_ptr<KesaAthlete> athlete) { m_athlete = std::move(athlete); }
    // The lines of the last request.
    const platform::ValueArray& metrics() const { return m_metrics; }

    // A track range, or a single point when from equals to (chart and map selections, point
    // bubbles). usePace: the caller's choice for the activity's type.
    platform::ValueArray quickMetricsFromIndex(int64_t from, int64_t to, bool usePace);
    // The shorter list of a route segment's bubble over the pass's range.
    platform::ValueArray segmentQuickMetricsFromIndex(int64_t from, int64_t to, bool usePace);
    // The lap ending at index: from 0 when absolute, else from the split point that starts the lap
    // (0 when there is none before it).
    platform::ValueArray lapMetricsAtIndex(int64_t index, bool absolute, bool usePace);

    // A user marker's label: the lines its switches choose, from the track's start to the marker, or
    // from previousMarkerIndex (the marker before it on the track, 0 for none) when its values are
    // relative to the previous marker.
    platform::ValueArray markerMetrics(const TrackPointMarker& marker, int64_t previousMarkerIndex);

    // A lap's number counts the split points before its end. Between beginCountingLapsInOrder and
    // endCountingLapsInOrder (one placement of lap bubbles, during which the caller changes no track
    // point), a lap ending at or after the one asked before it on the same track array is counted on
    // from there instead of from the track's start; any other request counts from the start again.
    void beginCountingLapsInOrder();
    void endCountingLapsInOrder();
    bool isCountingLapsInOrder() const { return m_lapCount.has_value(); }

    // Clears the list and fills it for the range with the flags.
    void updateMetricsFromIndex(int64_t from, int64_t to, const Flags& flags);
    // Appends one line; nothing when the text is null.
    void addMetricNamed(const QString& key, const QString& text);

private:
    // The range's quick statistics, or only its distances, durations and average speed when the
    // flags show no other figure of a range.
    SummaryValues statisticsFor(const Activity& activity, int64_t from, int64_t to, bool pointMode,
                                const Flags& flags) const;
    // Split points in [0, end) of the activity's points.
    int64_t splitPointsBefore(const TrackPointVector& track, int64_t end);
    // The last split point in [0, end) of the activity's points, which starts the lap ending at
    // end; -1 when there is none.
    int64_t lapStartBefore(const TrackPointVector& track, int64_t end);
    // Set by beginCountingLapsInOrder. No default member initialisers: with them, clang takes the
    // nested struct for one that cannot be made without arguments while the class is incomplete.
    struct LapCount {
        const TrackPoint* points;
        size_t size;
        int64_t end, splits;
        int64_t lastSplit; // the last split point in [0, end), -1 for none
    };

    std::optional<LapCount> m_lapCount; // engaged while counting laps in order
    std::shared_ptr<KesaAthlete> m_athlete;
    std::shared_ptr<Activity> m_activity;
    platform::ValueArray m_metrics;
};

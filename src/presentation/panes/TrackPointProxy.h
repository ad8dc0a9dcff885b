#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"
#include "platform/graphics/Color.h"
#include "src/core/model/TrackPoint.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <vector>

class Activity;

// Which channels an activity's track carries: a row shows a channel only when its activity has it.
struct TrackPointChannels {
    bool altitude = false, heartrate = false, cadence = false, power = false, distance = false, speed = false;
    bool temperature = false, verticalOscillation = false, stanceTime = false, leftRightBalance = false;
    static TrackPointChannels ofActivity(const Activity& activity);
};

// One row of the track-point editor: a copy of one track point's values, taken when the row is
// shown, with the values derived from the points before it. Absent values are nullopt: a channel
// the activity lacks, a coordinate that is not valid (latitude or longitude 0), a derived value
// that cannot be measured.
struct TrackPointProxy {
    int64_t index = 0; // in the activity's track
    int64_t displayIndex() const { return index + 1; }

    std::optional<platform::Date> timeStamp;
    bool isForcedStop = false, isSplitPoint = false, isIgnored = false;
    std::optional<double> latitude, longitude, altitudeRaw, altitude; // degrees, metres
    std::optional<double> heartrate, cadence, power, distance, speed, temperature;
    std::optional<double> verticalOscillation, stanceTime, leftRightBalance;

    // Metres, seconds and metres per second.
    std::optional<double> distanceFromStart, distanceFromLastPoint;
    std::optional<double> durationSinceStart, durationSinceLastPoint;
    std::optional<double> speedSinceLastPoint;

    // The point carries its values from before its first edit.
    bool pointBackupAvailable = false;

    // The value of a row property by its name ("index", "timeStamp", "latitude", ...,
    // "isForcedStop", "pointBackupAvailable"): a number, a date or a boolean; null when absent or
    // unknown. "index" answers the display index.
    platform::Value valueForKey(const QString& key) const;
    // The label colour, red once the point has a backup.
    platform::Color pointTextColor() const;

    // The row properties the user edits, each written back to its point.
    static const QStringList& editableKeys();
    // The point's key path of an editable row property: "coordinate." + key for the coordinate's
    // values ("isIgnored", "latitude", "longitude", "altitudeRaw", "altitude"), else the key.
    static QString trackPointKeyPath(const QString& key);
};

// The rows of one track. The costly part of a row, the distance of its point from the last
// usable point before it, is kept per point and measured again only for points that change (and
// the usable point after each); the running sums, durations and speeds are a plain pass over
// those steps. A row itself is made when asked (row), from the track as it is then.
//
// rebuild takes a whole new track; update takes the indexes of changed points of a track of the
// same length (another length rebuilds). The track handed to row must be the one last given.
// Not thread-safe; used on the main thread by the editor.
class TrackPointRows {
public:
    void rebuild(std::span<const TrackPoint> track, const TrackPointChannels& channels);
    void update(std::span<const TrackPoint> track, const std::set<int64_t>& changedIndexes);
    void clear();

    int64_t count() const { return int64_t(m_step.size()); }
    const TrackPointChannels& channels() const { return m_channels; }
    // The row of the point at index (0 <= index < count()).
    TrackPointProxy row(std::span<const TrackPoint> track, int64_t index) const;

private:
    double stepTo(std::span<const TrackPoint> track, int64_t index) const;
    void accumulate(std::span<const TrackPoint> track);

    TrackPointChannels m_channels;
    // NaN stands for "no value" in these per-point arrays.
    std::vector<double> m_step;             // metres from the last usable point (usable points only)
    std::vector<double> m_fromStart;        // running sum of the steps (usable points only)
    std::vector<double> m_speed;            // step / seconds since the last usable point
    std::vector<double> m_sinceStart;       // seconds since the first time stamp (timed points only)
    std::vector<double> m_sinceLast;        // seconds since the last timed point (timed points only)
};

// The editor's commands and when they may run: on the first selected row's track index k of a
// track of n points.
enum class TrackEditorCommand { TrimBefore, TrimAfter, RestoreFromBackup, SplitAt };
struct TrackEditorCommandRules {
    // firstIndex: nullopt when no row is selected.
    static bool isEnabled(TrackEditorCommand command, std::optional<int64_t> firstIndex, int64_t count,
                          bool selectionHasBackups);
    // The split button: a split that leaves both pieces more than the shared point (1 <= k < n - 1).
    static bool isSplitButtonEnabled(std::optional<int64_t> firstIndex, int64_t count);
};

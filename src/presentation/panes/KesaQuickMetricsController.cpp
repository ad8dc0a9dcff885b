/*
 * Turns a stretch of an activity's track, or a single point of it, into an ordered list of text
 * lines with a symbol or image. The public requests differ in the flags they set and the start
 * index they pick; they meet in updateMetricsFromIndex, which takes one set of statistics, formats
 * the wanted figures and appends those that have a text. Lap requests can also share a running
 * split count, which yields both a lap's start and its number. An activity has to be set first,
 * since without one the list stays empty.
 */
#include "src/presentation/panes/KesaQuickMetricsController.h"

#include "BRFramework/controls/BRMarkerMetricsDrawer.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/text/TimeZone.h"
#include "src/core/calculations/KesaDataCalculations.h"
#include "src/core/model/Activity.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/model/KesaResources.h"
#include "src/core/model/TrackPointMarker.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/units/CoordinateValueTransformer.h"
#include "src/core/units/DistanceValueTransformer.h"
#include "src/core/units/EnergyValueTransformer.h"
#include "src/core/units/PercentValueTransformer.h"
#include "src/core/units/SpeedValueTransformer.h"
#include "src/core/units/TimeIntervalValueTransformer.h"

#include <algorithm>

namespace {

// The texts of one request, by metric key, in the order the lines appear.
struct MetricTexts {
    // A string left null means no line, because addMetricNamed skips it; an empty but non-null
    // text would still make one. coordinate holds the latitude and coordinateEmpty the longitude,
    // so a position takes two lines.
    QString laps, duration, distance, average, speed, elevation, gradient, time, coordinate, coordinateEmpty;
    QString heartrate, calories, cadence, power, powerEffective, energy;
};

QString text(const char* key) { return platform::localized(QString::fromUtf8(key)); }

// For transformers whose number goes into a format with its own precision, such as %.1f; those
// that produce finished text are read with toString instead.
double transformedNumber(const platform::ValueTransformer& transformer, double value)
{
    return transformer.transformedValue(platform::Value(value)).toDouble();
}

QString smallDistanceText(double metres)
{
    DistanceValueTransformer small;
    small.setUsesSmallUnit(true);
    // The doubled backslash keeps the escape as plain characters in the key, so the lookup key
    // holds the backslash itself and not the character it names.
    return platform::format(text("METR-SDIST:%.0f\\U200A%@"), transformedNumber(small, metres),
                            AppPreferences::sharedPreferences().smallDistanceUnitName());
}

QString timeOfDayText(const Activity& activity, platform::Date date)
{
    platform::TimeZone zone = platform::TimeZone::local();
    // The local zone stays in force both when the activity names no zone and when its name is not
    // recognised.
    if (!activity.timeZoneName().isEmpty())
        if (auto named = platform::TimeZone::fromName(activity.timeZoneName())) zone = *named;
    platform::DateFormatter formatter(platform::Locale::current(), zone);
    formatter.setDateStyle(platform::DateFormatter::Style::None);
    formatter.setTimeStyle(platform::DateFormatter::Style::Medium);
    return formatter.stringFromDate(date);
}

QString coordinateText(const TrackPoint& point, bool latitude)
{
    CoordinateValueTransformer transformer;
    // One axis per call: the caller asks twice, once for each of its two coordinate lines.
    if (latitude) transformer.setLatitudeOnly(true);
    else transformer.setLongitudeOnly(true);
    return transformer.transformedValue(platform::Value(std::make_shared<GeoCoordinate>(point.coordinate()))).toString();
}

} // namespace

KesaQuickMetricsController::KesaQuickMetricsController(std::shared_ptr<KesaAthlete> athlete)
    : m_athlete(std::move(athlete))
{
}

platform::ValueArray KesaQuickMetricsController::quickMetricsFromIndex(int64_t from, int64_t to, bool usePace)
{
    Flags flags;
    flags.showDuration = flags.showDistance = flags.relativeToPreviousMarker = true;
    flags.showPace = usePace;
    flags.showSpeed = !usePace;
    flags.showTimeOfDay = flags.showAltitude = flags.showGradient = flags.showHeartrate = true;
    flags.showCadence = flags.showPower = flags.showCalories = true;
    updateMetricsFromIndex(from, to, flags);
    return m_metrics;
}

platform::ValueArray KesaQuickMetricsController::segmentQuickMetricsFromIndex(int64_t from, int64_t to, bool usePace)
{
    // Gradient and power need the full statistics, so this shorter list does not take the
    // distances-only route in statisticsFor.
    Flags flags;
    flags.showDuration = flags.showDistance = flags.relativeToPreviousMarker = true;
    flags.showPace = usePace;
    flags.showSpeed = !usePace;
    flags.showGradient = flags.showPower = true;
    updateMetricsFromIndex(from, to, flags);
    return m_metrics;
}

platform::ValueArray KesaQuickMetricsController::lapMetricsAtIndex(int64_t index, bool absolute, bool usePace)
{
    int64_t from = 0;
    // lapStartBefore answers -1 when no split point precedes the index, and updateMetricsFromIndex
    // rejects negative indexes, so the first lap is clamped to start at 0.
    if (!absolute && m_activity) from = std::max<int64_t>(0, lapStartBefore(m_activity->trackPoints(), index));
    Flags flags;
    flags.showDuration = flags.showDistance = flags.relativeToPreviousMarker = true;
    flags.showPace = usePace;
    flags.showSpeed = !usePace;
    flags.showLapNumber = true;
    updateMetricsFromIndex(from, index, flags);
    return m_metrics;
}

platform::ValueArray KesaQuickMetricsController::markerMetrics(const TrackPointMarker& marker,
                                                               int64_t previousMarkerIndex)
{
    Flags flags;
    flags.showDuration = marker.showDuration();
    flags.showPace = marker.showPace();
    flags.showSpeed = marker.showSpeed();
    flags.showDistance = marker.showDistance();
    flags.relativeToPreviousMarker = marker.relativeToPreviousMarker();
    flags.showCoordinate = marker.showCoordinate();
    flags.showTimeOfDay = marker.showTimeOfDay();
    flags.showAltitude = marker.showAltitude();
    flags.showGradient = marker.showGradient();
    flags.showHeartrate = marker.showHeartrate();
    flags.showCadence = marker.showCadence();
    flags.showPower = marker.showPower();
    flags.showCalories = marker.showCalories();
    // previousMarkerIndex is ignored for a marker with absolute values. A marker at index 0 then
    // gives from == to and is shown as a single point.
    updateMetricsFromIndex(marker.relativeToPreviousMarker() ? previousMarkerIndex : 0, marker.index(), flags);
    return m_metrics;
}

void KesaQuickMetricsController::beginCountingLapsInOrder()
{
    // The null track pointer matches no loaded track, so the first request starts a fresh count.
    m_lapCount.emplace(LapCount{nullptr, 0, 0, 0, -1});
}

void KesaQuickMetricsController::endCountingLapsInOrder() { m_lapCount.reset(); }

// Needs 0 <= end <= track.size(), which both callers check beforehand. With split points at 10 and
// 25, an end of 20 gives 1; a following end of 30 looks only at points 20 to 29, finds 25 and
// gives 2.
int64_t KesaQuickMetricsController::splitPointsBefore(const TrackPointVector& track, int64_t end)
{
    if (!m_lapCount) {
        return int64_t(
            std::count_if(track.begin(), track.begin() + end, [](const TrackPoint& p) { return p.isSplitPoint(); }));
    }
    LapCount& count = *m_lapCount;
    // The running count holds only for the same array and an end that does not go back. The array
    // is known by address and size alone, so a split flag changed in place while counting would go
    // unnoticed.
    if (count.points != track.data() || count.size != track.size() || end < count.end)
        count = {track.data(), track.size(), 0, 0, -1};
    for (int64_t i = count.end; i < end; ++i) {
        if (!track[size_t(i)].isSplitPoint()) continue;
        ++count.splits;
        count.lastSplit = i;
    }
    // end itself is not counted yet, so the next request starts with it. Asking for the same end
    // again scans nothing, which makes the lap number free after lapStartBefore.
    count.end = end;
    return count.splits;
}

int64_t KesaQuickMetricsController::lapStartBefore(const TrackPointVector& track, int64_t end)
{
    // Counting in order, the count that numbers the lap has passed its start already.
    if (!m_lapCount || end < 1 || end > int64_t(track.size()))
        return m_activity->activityTrack().trackPointStartIndexForLapEndingAtIndex(end - 1);
    // Called for its effect on lastSplit; the returned count is not needed here. The range test
    // above keeps the scan inside the track. With splits at 10 and 25, the lap ending at 25 starts
    // at 10, as 25 itself is excluded.
    splitPointsBefore(track, end);
    return m_lapCount->lastSplit;
}

SummaryValues KesaQuickMetricsController::statisticsFor(const Activity& activity, int64_t from, int64_t to,
                                                        bool pointMode, const Flags& flags) const
{
    // Lap numbers, coordinates and the time of day are read from the points themselves.
    const bool distancesAlone = !pointMode && !flags.showAltitude && !flags.showGradient && !flags.showHeartrate &&
                                !flags.showCadence && !flags.showPower && !flags.showCalories;
    const KesaDataCalculations& calculations = KesaDataCalculations::shared();
    // Lap requests over more than one point come this way. A new flag whose figure comes from the
    // statistics must be added to the condition above, or its value may be missing here.
    if (distancesAlone) return calculations.quickDistancesInTrack(activity, activity.trackPoints(), from, to);
    return calculations.quickStatsInTrack(activity, activity.trackPoints(), from, to, pointMode, m_athlete.get());
}

void KesaQuickMetricsController::updateMetricsFromIndex(int64_t from, int64_t to, const Flags& flags)
{
    // Cleared before the checks, so a rejected request leaves an empty list and not the lines of
    // the one before.
    m_metrics.clear();
    if (!m_activity) return;
    const Activity& activity = *m_activity;
    const TrackPointVector& track = activity.trackPoints();
    const int64_t n = int64_t(track.size());
    if (from < 0 || to < 0 || from >= n || to >= n) return;

    const int64_t hi = std::max(from, to);
    // Absolute values are marked by lo == hi, which makes the statistics below start at 0.
    // Relative from 40 to 10 gives lo 10 and hi 40, while pTo stays point 10. Absolute from 0 to
    // 500 gives lo and hi 500, statistics over 0 to 500, and pointMode false.
    const int64_t lo = flags.relativeToPreviousMarker ? std::min(from, to) : hi;
    const bool pointMode = from == to;
    const SummaryValues q = statisticsFor(activity, lo == hi ? 0 : lo, hi, pointMode, flags);
    const TrackPoint& pFrom = track[size_t(from)];
    const TrackPoint& pTo = track[size_t(to)];
    const auto type = activity.activityType();
    const bool nautical = type && type->usesNauticalUnits();
    const AppPreferences& units = AppPreferences::sharedPreferences();
    const double averageSpeed = q.averageSpeed.value_or(0);
    const double duration = q.duration.value_or(0);

    MetricTexts t;
    if (flags.showLapNumber && type && type->hasParts()) {
        // The lap's own end point is not counted: with splits at 10 and 25, the lap ending at 25
        // has one split before it and is number 2.
        const int64_t k = 1 + splitPointsBefore(track, to);
        t.laps = platform::format(text("COLLECTION-PART:%@ %ld"), type->localizedActivityPartName(), k);
    }
    if (flags.showDuration && duration > 0) {
        TimeIntervalValueTransformer transformer;
        transformer.setShortFormatUnits(true);
        t.duration = transformer.transformedValue(platform::Value(duration)).toString();
    }
    if (flags.showPace && averageSpeed > 0)
        t.average = platform::format(text("METR-PACE:%@\\U200A%@"),
                                     PaceValueTransformer().transformedValue(platform::Value(averageSpeed)).toString(),
                                     units.shortPaceUnitName());
    if (flags.showSpeed && averageSpeed > 0) {
        SpeedValueTransformer transformer;
        transformer.setUsesNauticalUnits(nautical);
        t.speed = platform::format(text("METR-SPEED:%.1f\\U200A%@"), transformedNumber(transformer, averageSpeed),
                                   nautical ? units.nauticalSpeedUnitName() : units.speedUnitName());
    }
    // Unlike duration, pace and speed, distance has no test for a positive value, so a missing one
    // is shown as zero.
    if (flags.showDistance) {
        DistanceValueTransformer transformer;
        transformer.setUsesNauticalUnits(nautical);
        t.distance = platform::format(text("METR-DIST:%.2f\\U200A%@"),
                                      transformedNumber(transformer, q.distance.value_or(0)),
                                      nautical ? units.nauticalDistanceUnitName() : units.distanceUnitName());
    }
    if (flags.showCoordinate) {
        t.coordinate = coordinateText(pTo, true);
        t.coordinateEmpty = coordinateText(pTo, false);
    }
    if (flags.showTimeOfDay && pTo.timeStamp()) t.time = timeOfDayText(activity, *pTo.timeStamp());
    // A single point shows its altitude; a range shows ascent and descent instead.
    if (flags.showAltitude) {
        t.elevation = pointMode ? smallDistanceText(pFrom.coordinate().altitude())
                                : platform::format(text("METR-TWOVAL:%@\\U200A/\\U200A%@"),
                                                   smallDistanceText(q.ascent.value_or(0)),
                                                   smallDistanceText(q.descent.value_or(0)));
    }
    if (flags.showGradient) {
        // Tests lo == hi and not pointMode, so an absolute marker shows the gradient at its own
        // place, although its heart rate, cadence and power are averages from the start.
        const double gradient = lo == hi ? KesaDataCalculations::gradientAtTrackIndex(activity, hi)
                                         : q.averageGradient.value_or(0);
        t.gradient = platform::format(text("METR-GRAD:%.1f\\U200A%%"), transformedNumber(GradientValueTransformer(), gradient));
    }
    if (flags.showHeartrate) {
        const int64_t hr = pointMode ? pTo.heartrate().value_or(0) : q.averageHeartrate.value_or(0);
        // Readings below 20, including a missing one taken as 0, give no line. Cadence has no such
        // floor and can show 0.
        if (activity.hasHeartrateInformation() && hr >= 20) t.heartrate = platform::format(text("METR-HRv:%ld\\U200Abpm"), hr);
    }
    if (flags.showCadence && activity.hasCadenceInformation()) {
        const int64_t cadence = pointMode ? pTo.cadence().value_or(0) : q.averageCadence.value_or(0);
        t.cadence = platform::format(text("METR-CADv:%ld\\U200Arpm"), cadence);
    }
    // The end point's power must be valid even when the figure is a range's average. Effective
    // power and energy depend on this flag too.
    if (flags.showPower && activity.hasPowerInformation() && pTo.isPowerValid()) {
        const int64_t power = pointMode ? pTo.power().value_or(0) : q.averagePower.value_or(0);
        t.power = platform::format(text("METR-POWv:%ld\\U200AWatt"), power);
        if (q.effectivePower.value_or(0) > 0)
            t.powerEffective = platform::format(text("METR-POWv:%ld\\U200AWatt"), *q.effectivePower);
        t.energy = platform::format(text("METR-ENE:%.0f\\U200AkJ"),
                                    transformedNumber(EnergyValueTransformer(), q.totalEnergy.value_or(0)));
    }
    if (flags.showCalories && q.calories.value_or(0) > 0)
        t.calories = platform::format(text("METR-CALv:%ld\\U200Akcal"), *q.calories);

    // The order here is the order on screen, and each key also selects the symbol or image. The
    // pointers refer to t, which outlives the loop.
    const std::pair<const char*, const QString*> lines[] = {
        {"laps", &t.laps},           {"duration", &t.duration},
        {"distance", &t.distance},   {"average", &t.average},
        {"speed", &t.speed},         {"elevation", &t.elevation},
        {"gradient", &t.gradient},   {"time", &t.time},
        {"coordinate", &t.coordinate}, {"coordinate_empty", &t.coordinateEmpty},
        {"heartrate", &t.heartrate}, {"calories", &t.calories},
        {"cadence", &t.cadence},     {"power", &t.power},
        {"power_effective", &t.powerEffective}, {"energy", &t.energy},
    };
    for (const auto& [key, value] : lines) addMetricNamed(QString::fromLatin1(key), *value);
}

void KesaQuickMetricsController::addMetricNamed(const QString& key, const QString& value)
{
    if (value.isNull()) return;
    platform::ValueDictionary line;
    line.insert(BRMarkerMetricTextInfoKey, value);
    KesaResources& resources = KesaResources::sharedResources();
    // A glyph wins over an image. A key with neither still gets its line, with text only.
    const QString symbol = resources.metricSymbols().value(key);
    if (!symbol.isEmpty()) {
        line.insert(kBRMarkerMetricSymbolInfoKey, symbol);
    } else if (const auto image = resources.tintedImageNamed(QStringLiteral("am_") + key,
                                                             platform::Color::calibratedWhite(1.0), QSize())) {
        line.insert(BRMarkerMetricImageInfoKey, platform::Value(std::make_shared<BRMarkerMetricImage>(*image)));
    }
    m_metrics.push_back(platform::Value(std::move(line)));
}

/*
 * Turns activities and athlete data into keyed status entries, and those entries into short
 * display texts. Activities are first summed into a totals object, or best efforts into lowest and
 * highest values; the results are then formatted and inserted one key at a time, optionally
 * against an earlier set of properties. Keys without meaningful data are left out, and the text
 * functions at the end rely on that by skipping absent entries. Number and unit formats come from
 * the text table and the preferences, so the same data can read differently between users.
 */
#include "src/presentation/panes/KesaDataStatusSummaries.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/units/DistanceValueTransformer.h"
#include "src/core/units/TimeIntervalValueTransformer.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace statussummaries {

using K = KesaDataStatusKey;

QString text(const char* key) { return platform::localized(QString::fromUtf8(key)); }

// The number goes through the transformer and the unit name comes from the preferences; the
// looked-up format must take them in this order, a floating-point number and then a string.
QString distanceText(double metres)
{
    DistanceValueTransformer transformer;
    const double shown = transformer.transformedValue(platform::Value(metres)).toDouble();
    return platform::format(text("METR-DIST:%.2f\\U200A%@"), shown, AppPreferences::sharedPreferences().distanceUnitName());
}

// Used for ascent and descent: the transformer's small unit and no decimals. A descent total
// arrives negative and is passed on with its sign.
QString smallDistanceText(double metres)
{
    DistanceValueTransformer transformer;
    transformer.setUsesSmallUnit(true);
    const double shown = transformer.transformedValue(platform::Value(metres)).toDouble();
    return platform::format(text("METR-SDIST:%.0f\\U200A%@"), shown,
                            AppPreferences::sharedPreferences().smallDistanceUnitName());
}

// The flag drives two opposite transformer settings: long format on means short units off, and the
// reverse.
QString durationText(double seconds, bool longIntervalFormat)
{
    TimeIntervalValueTransformer transformer;
    transformer.setLongFormat(longIntervalFormat);
    transformer.setShortFormatUnits(!longIntervalFormat);
    return transformer.transformedValue(platform::Value(seconds)).toString();
}

// Seconds per 1000 m, whatever the distance unit.
QString paceText(double metresPerSecond)
{
    // A speed of 4 m/s gives 1000 / 4 = 250 seconds, so a higher speed gives a smaller number.
    return TimeIntervalValueTransformer().transformedValue(platform::Value(1000.0 / metresPerSecond)).toString();
}

// The conversion cuts off the fraction, so 249.9 is shown as 249.
QString powerText(double watts) { return platform::format(text("METR-POW:%ld\\U200AW"), int64_t(watts)); }

// Running sums over a set of activities. Distances are in metres and durations in seconds; oldest
// and newest stay empty until a dated activity is added.
struct ActivityTotals {
    int64_t count = 0;
    int64_t withDistance = 0, withDuration = 0;
    double distance = 0, farthest = 0, duration = 0, longest = 0, ascent = 0, descent = 0;
    int64_t calories = 0;
    std::optional<platform::Date> oldest, newest;

    void add(const Activity& activity)
    {
        // A missing distance or duration counts as 0, so the activity still raises the count
        // without changing the sums.
        const double d = activity.distance().value_or(0.0);
        const double t = activity.duration().value_or(0.0);
        ++count;
        farthest = std::max(farthest, d);
        longest = std::max(longest, t);
        // These two counters are the divisors of the averages, so activities without a distance or
        // duration do not pull them down.
        if (d > 0) ++withDistance;
        if (t > 0) ++withDuration;
        // Undated activities leave the date span alone. The first dated one sets both ends, so
        // oldest and newest are either both present or both empty.
        if (const std::optional<platform::Date> date = activity.date()) {
            if (!oldest || *oldest > *date) oldest = date;
            if (!newest || *newest < *date) newest = date;
        }
        distance += d;
        duration += t;
        // Ascent is summed as positive and descent as negative, whatever sign is stored: descents
        // of 120 and -80 give -200. The checks in activityProperties rely on these signs.
        ascent += std::fabs(activity.ascent().value_or(0.0));
        descent -= std::fabs(activity.descent().value_or(0.0));
        calories += activity.calories().value_or(0);
    }
    // Distances of 10000, none and 20000 give 30000 / 2 = 15000, not 10000. With nothing to divide
    // by, the average is 0.
    double averageDistance() const { return withDistance > 0 ? distance / double(withDistance) : 0.0; }
    double averageDuration() const { return withDuration > 0 ? duration / double(withDuration) : 0.0; }
};

// Builds the entries from finished totals. A total of zero produces no entry, so a reader must
// treat an absent key as no data.
KesaDataStatusPropertiesPtr activityProperties(const ActivityTotals& totals, bool longFormat,
                                               const KesaDataStatusProperties* comparison)
{
    auto result = std::make_shared<KesaDataStatusProperties>();
    const auto add = [&](K key, const platform::Value& value, std::optional<QString> formatted) {
        KesaDataStatusSummaries::addStatusToDictionary(*result, key, value, std::move(formatted), comparison);
    };
    // The count is entered even when it is 0; the text blocks read it to decide whether there is
    // anything to report.
    add(K::NumberOfActivities, platform::Value(totals.count), platform::format(QStringLiteral("%ld"), totals.count));
    // The date bypasses the shared helper and gets no formatted text, comparison text or relative
    // change, so displaying it is up to the reader.
    if (totals.oldest) result->insert({K::OldestActivityDate, statusKeyName(K::OldestActivityDate),
                                       platform::Value(*totals.oldest), std::nullopt, std::nullopt, std::nullopt});
    if (totals.distance > 0) {
        add(K::TotalDistance, platform::Value(totals.distance), distanceText(totals.distance));
        add(K::MaxDistance, platform::Value(totals.farthest), distanceText(totals.farthest));
        add(K::AverageDistance, platform::Value(totals.averageDistance()), distanceText(totals.averageDistance()));
    }
    if (totals.duration > 0) {
        add(K::TotalDuration, platform::Value(totals.duration), durationText(totals.duration, longFormat));
        add(K::MaxDuration, platform::Value(totals.longest), durationText(totals.longest, longFormat));
        add(K::AverageDuration, platform::Value(totals.averageDuration()), durationText(totals.averageDuration(), longFormat));
    }
    if (totals.ascent > 0) add(K::TotalAscent, platform::Value(totals.ascent), smallDistanceText(totals.ascent));
    if (totals.descent < 0) add(K::TotalDescent, platform::Value(totals.descent), smallDistanceText(totals.descent));
    if (totals.calories > 0)
        add(K::TotalCalories, platform::Value(totals.calories),
            platform::format(text("METR-CALv:%ld\\U200Akcal"), totals.calories));
    // The level needs some duration and a date span; activities without dates alone give no level.
    if (totals.duration > 0 && totals.oldest && totals.newest) {
        const double level = KesaDataStatusSummaries::activityLevel(totals.duration, *totals.oldest, *totals.newest);
        add(K::AthleteActivityLevel, platform::Value(level), platform::formatC(text("METR-ACTLV:%.1f"), level));
    }
    return result;
}

// Lowest and highest value of the qualifying best efforts.
struct Extremes {
    // The starting values mark the empty state: any ordinary value lowers the one and any positive
    // value raises the other.
    double lowest = std::numeric_limits<double>::max();
    double highest = 0;
    void add(double v)
    {
        lowest = std::min(lowest, v);
        highest = std::max(highest, v);
    }
    // True once a positive value has been added; zeros alone leave highest at 0 and give no
    // entries.
    bool exists() const { return lowest < std::numeric_limits<double>::max() && highest > 0; }
};

// The longest flat effort counts under either unit setting, while distance efforts count only for
// the unit system in use.
bool isSpeedSegment(int32_t type, bool metric)
{
    return type == KesaActivitySegmentTypeLongestFlat ||
           type == (metric ? KesaActivitySegmentTypeMetricDistance : KesaActivitySegmentTypeMileDistance);
}

// Unlike speed, power has no type that counts under both unit settings.
bool isPowerSegment(int32_t type, bool metric)
{
    return type == (metric ? KesaActivitySegmentTypePowerMetricDistance : KesaActivitySegmentTypePowerMileDistance);
}

// Best efforts shorter than this say little about the athlete's range.
constexpr double kShortestQualifyingSegment = 1000.0;

} // namespace statussummaries

// (Helpers above are named by their namespace: this file may share a unity unit with others.)

const KesaDataStatusEntry* KesaDataStatusProperties::entry(KesaDataStatusKey key) const
{
    // The pointer leads into the stored list, so do not keep it across an insert, which may
    // overwrite that entry.
    for (const KesaDataStatusEntry& e : m_entries)
        if (e.key == key) return &e;
    return nullptr;
}

const KesaDataStatusEntry* KesaDataStatusProperties::entry(const QString& keyText) const
{
    // Text that names no key gives null, the same answer as a known key without an entry.
    const std::optional<KesaDataStatusKey> key = statusKeyFromText(keyText);
    return key ? entry(*key) : nullptr;
}

void KesaDataStatusProperties::insert(KesaDataStatusEntry entry)
{
    // Keeps at most one entry per key. A replacement stays at the old position, while a new key
    // goes to the end, so the order is that of first insertion.
    for (KesaDataStatusEntry& e : m_entries)
        if (e.key == entry.key) {
            e = std::move(entry);
            return;
        }
    m_entries.push_back(std::move(entry));
}

// Returns the change as a fraction: 12000 against 10000 gives 0.2, and 8000 gives -0.2. Without a
// comparison entry, or with a base of 0, there is no ratio and the result is NaN.
double KesaDataStatusSummaries::compareStatusWithKey(KesaDataStatusKey key, double value,
                                                     const KesaDataStatusProperties* comparison)
{
    const KesaDataStatusEntry* compared = comparison ? comparison->entry(key) : nullptr;
    const double base = compared ? compared->value.toDouble() : 0.0;
    if (base != 0.0) return value / base - 1.0; // a NaN base is not 0 and gives NaN
    return std::nan("");
}

void KesaDataStatusSummaries::addStatusToDictionary(KesaDataStatusProperties& properties, KesaDataStatusKey key,
                                                    const platform::Value& value, std::optional<QString> formattedValue,
                                                    const KesaDataStatusProperties* comparison)
{
    KesaDataStatusEntry entry{key, statusKeyName(key), value, std::move(formattedValue), std::nullopt, std::nullopt};
    // Without a formatted value, both the comparison text and the relative change stay unset.
    if (entry.formattedValue) {
        const KesaDataStatusEntry* compared = comparison ? comparison->entry(key) : nullptr;
        // The earlier text comes first, then the new one; without an earlier text the new one
        // stands alone.
        entry.formattedWithComparisonValue =
            compared && compared->formattedValue
                ? platform::formatC(QStringLiteral("%@ -> %@"), *compared->formattedValue, *entry.formattedValue)
                : *entry.formattedValue;
        // This is set even when there is nothing to compare with and then holds NaN, so readers
        // must test for NaN as well as for an empty optional.
        entry.relativeChange = compareStatusWithKey(key, value.toDouble(), comparison);
    }
    properties.insert(std::move(entry));
}

// Rates training by hours per week on a scale from 0 to 10. For example, 36000 seconds over
// exactly 14 days are 10 hours in 2 weeks, or 5 hours a week, which gives level 7.5.
double KesaDataStatusSummaries::activityLevel(double totalDuration, platform::Date oldest, platform::Date newest)
{
    // A started day counts in full, so 13.2 days become 14.
    const double days = std::ceil(newest.timeIntervalSinceDate(oldest) / 86400.0);
    double weeks = days / 7.0;
    // With a single activity, or equal dates, the span is 0 and would divide by zero, so a full
    // week is used. Two hours in one activity give level 6, but the same two hours split over two
    // activities some hours apart span one day, count as 14 hours a week and give 9.5.
    if (weeks == 0) weeks = 1;
    const double hoursPerWeek = totalDuration / 3600.0 / weeks;
    static constexpr struct {
        double hours;
        double level;
    } kLevels[] = {{15, 10}, {13, 9.5}, {11, 9}, {9, 8.5}, {7, 8},   {5, 7.5},  {3, 7},
                   {1, 6},   {0.8, 5},  {0.7, 4}, {0.5, 3}, {0.25, 2}};
    // The rows must stay sorted from high to low, because the first threshold reached decides.
    // Anything above 0 but below 0.25 hours gives 1.
    for (const auto& row : kLevels)
        if (hoursPerWeek >= row.hours) return row.level;
    return hoursPerWeek > 0 ? 1 : 0;
}

KesaDataStatusSummaries::Activities KesaDataStatusSummaries::activitiesMatching(const platform::PredicatePtr& filter) const
{
    // No filter means every activity, here and in the other filter methods.
    if (!filter) return m_data.activities();
    Activities result;
    for (const ActivityPtr& activity : m_data.activities())
        if (filter->evaluateWithObject(platform::Value(platform::ObjectPtr(activity)))) result.push_back(activity);
    return result;
}

KesaDataStatusPropertiesPtr KesaDataStatusSummaries::activityStatusPropertiesWithActivities(
    const Activities& activities, bool longIntervalFormat, const KesaDataStatusProperties* comparison) const
{
    statussummaries::ActivityTotals totals;
    // Null entries in the caller's list are skipped and do not count as activities.
    for (const ActivityPtr& activity : activities)
        if (activity) totals.add(*activity);
    return statussummaries::activityProperties(totals, longIntervalFormat, comparison);
}

KesaDataStatusPropertiesPtr KesaDataStatusSummaries::activityStatusPropertiesWithFilter(
    const platform::PredicatePtr& filter, bool longIntervalFormat, const KesaDataStatusProperties* comparison) const
{
    // Matching activities are added straight to the totals, which avoids building the list
    // activitiesMatching would return.
    statussummaries::ActivityTotals totals;
    for (const ActivityPtr& activity : m_data.activities())
        if (!filter || filter->evaluateWithObject(platform::Value(platform::ObjectPtr(activity)))) totals.add(*activity);
    return statussummaries::activityProperties(totals, longIntervalFormat, comparison);
}

KesaDataStatusPropertiesPtr KesaDataStatusSummaries::performanceStatusPropertiesWithFilter(
    const platform::PredicatePtr& filter, std::optional<platform::Date> endDate,
    const KesaDataStatusProperties* comparison) const
{
    // Read once, so the whole pass picks best efforts for one unit system.
    const bool metric = AppPreferences::sharedPreferences().metricUnitsForDistance();
    statussummaries::Extremes speed, power;
    for (const ActivityPtr& activity : m_data.activities()) {
        if (filter && !filter->evaluateWithObject(platform::Value(platform::ObjectPtr(activity)))) continue;
        const auto& segments = activity->bestSegments();
        // An activity without best efforts adds nothing to either range but does not end the
        // search.
        if (!segments) continue;
        for (const KesaActivitySegmentPtr& segment : *segments) {
            // A segment of exactly 1000 still qualifies.
            if (!segment || segment->units() < statussummaries::kShortestQualifyingSegment) continue;
            if (statussummaries::isSpeedSegment(segment->type(), metric)) speed.add(segment->value());
            else if (statussummaries::isPowerSegment(segment->type(), metric)) power.add(segment->value());
        }
    }
    auto result = std::make_shared<KesaDataStatusProperties>();
    const auto add = [&](KesaDataStatusKey key, double value, QString formatted) {
        addStatusToDictionary(*result, key, platform::Value(value), std::move(formatted), comparison);
    };
    // The entry values are speeds while the texts are times per 1000 m, so the two run in opposite
    // directions. With speeds of 2.5 and 5 m/s, MinimumPace holds 2.5 and is formatted from 400
    // seconds, and MaximumPace holds 5 and is formatted from 200 seconds.
    if (speed.exists()) {
        add(KesaDataStatusKey::MinimumPace, speed.lowest, statussummaries::paceText(speed.lowest));
        add(KesaDataStatusKey::MaximumPace, speed.highest, statussummaries::paceText(speed.highest));
    }
    if (power.exists()) {
        add(KesaDataStatusKey::MinimumPower, power.lowest, statussummaries::powerText(power.lowest));
        add(KesaDataStatusKey::MaximumPower, power.highest, statussummaries::powerText(power.highest));
    }
    // The thresholds come from the athlete's history, looked up with the end date; the activity
    // filter has no effect on them. Pace and power are looked up separately, so they may come from
    // different items, and either can be absent.
    if (const std::shared_ptr<KesaAthlete>& athlete = m_data.athlete()) {
        if (const auto item = athlete->itemWithValueForKey(u"lactateThresholdPace", endDate))
            if (const std::optional<double> pace = item->lactateThresholdPace())
                add(KesaDataStatusKey::AthleteLactateThresholdPace, *pace, statussummaries::paceText(*pace));
        if (const auto item = athlete->itemWithValueForKey(u"lactateThresholdPower", endDate))
            if (const std::optional<double> watts = item->lactateThresholdPower())
                add(KesaDataStatusKey::AthleteLactateThresholdPower, *watts, statussummaries::powerText(*watts));
    }
    return result;
}

KesaDataStatusPropertiesPtr KesaDataStatusSummaries::statusPropertiesWithFilter(
    const platform::PredicatePtr& filter, bool longIntervalFormat, std::optional<platform::Date> endDate,
    const KesaDataStatusProperties* comparison) const
{
    // Starts from a copy of the activity entries and adds the performance entries behind them. The
    // two sets share no key, so nothing is overwritten. The filter runs over the activities twice,
    // once for each set.
    auto result = std::make_shared<KesaDataStatusProperties>(
        *activityStatusPropertiesWithFilter(filter, longIntervalFormat, comparison));
    const KesaDataStatusPropertiesPtr performance = performanceStatusPropertiesWithFilter(filter, endDate, comparison);
    for (const KesaDataStatusEntry& entry : performance->entries()) result->insert(entry);
    return result;
}

void KesaDataStatusSummaries::addStatusText(const std::optional<QString>& text, QStringList& blocks)
{
    // An entry without formatted text, such as the oldest date, adds no block.
    if (text) blocks.append(*text);
}

QStringList KesaDataStatusSummaries::activityStatusTextBlocksWithProperties(const KesaDataStatusProperties& properties,
                                                                            KesaStatusMessageVerbosity verbosity)
{
    // Properties without a count entry are treated like a count of 0.
    const KesaDataStatusEntry* countEntry = properties.entry(KesaDataStatusKey::NumberOfActivities);
    const int64_t n = countEntry ? countEntry->value.toInt() : 0;
    // The single block returned here also becomes the whole message when the blocks are joined.
    if (n < 1) return {statussummaries::text("no activities")};

    QStringList blocks{platform::format(statussummaries::text("UI-STATUS:%ld %@"), n, statussummaries::text(n == 1 ? "activity" : "activities"))};
    std::vector<KesaDataStatusKey> keys;
    // Level 0 gives distance and duration, 2 adds calories, ascent and descent, and 3 leaves only
    // the count. Any other value, including 1, gives distance, duration and calories. The blocks
    // appear in the order listed here.
    switch (verbosity) {
    case 0: keys = {KesaDataStatusKey::TotalDistance, KesaDataStatusKey::TotalDuration}; break;
    case 2: keys = {KesaDataStatusKey::TotalDistance, KesaDataStatusKey::TotalDuration, KesaDataStatusKey::TotalCalories, KesaDataStatusKey::TotalAscent, KesaDataStatusKey::TotalDescent}; break;
    case 3: break;
    default: keys = {KesaDataStatusKey::TotalDistance, KesaDataStatusKey::TotalDuration, KesaDataStatusKey::TotalCalories}; break;
    }
    // Totals of zero have no entry and drop out: at level 0, activities with a duration but no
    // distance give just the count and the duration.
    for (KesaDataStatusKey key : keys)
        if (const KesaDataStatusEntry* entry = properties.entry(key)) addStatusText(entry->formattedValue, blocks);
    return blocks;
}

QString KesaDataStatusSummaries::statusMessageTextWithProperties(const KesaDataStatusProperties& properties,
                                                                 KesaStatusMessageVerbosity verbosity)
{
    // The separator comes from the text table too, so it can differ by language.
    return activityStatusTextBlocksWithProperties(properties, verbosity).join(statussummaries::text("UI-STATUS:, "));
}

QString KesaDataStatusSummaries::activityStatusMessageWithActivities(const Activities& activities,
                                                                     KesaStatusMessageVerbosity verbosity) const
{
    // Messages use the long interval format, while the separate text blocks below use the short
    // one. No comparison is passed because only the plain formatted values are read.
    return statusMessageTextWithProperties(*activityStatusPropertiesWithActivities(activities, true, nullptr), verbosity);
}

QString KesaDataStatusSummaries::activityStatusMessageWithFilter(const platform::PredicatePtr& filter,
                                                                 KesaStatusMessageVerbosity verbosity) const
{
    return statusMessageTextWithProperties(*activityStatusPropertiesWithFilter(filter, true, nullptr), verbosity);
}

QStringList KesaDataStatusSummaries::activityStatusTextBlocksWithActivities(const Activities& activities,
                                                                            KesaStatusMessageVerbosity verbosity) const
{
    // The temporary properties live until the whole call has returned, so passing them by
    // reference is valid; the returned list holds its own strings.
    return activityStatusTextBlocksWithProperties(*activityStatusPropertiesWithActivities(activities, false, nullptr),
                                                  verbosity);
}

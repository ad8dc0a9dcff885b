// Athlete charts: the date-sorted athlete log as one point per entry on a time line, long gaps
// between entries filled with empty points per calendar day.

#include "src/core/charts/KesaDataCruncher.h"

#include "BRFramework/BRDateArithmetic.h"
#include "platform/foundation/values/Log.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/units/Units.h"

#include <cmath>
#include <limits>

namespace {

// Stands for a missing value, so that a point keeps one value per key even where the log has none.
constexpr double kAthleteLogNaN = std::numeric_limits<double>::quiet_NaN();

int64_t athleteLogSeconds(double secondsSinceReference)
{
    // Cuts towards zero, so 10.9 becomes 10 and -1.5, a date before the reference date, becomes
    // -1.
    return int64_t(std::trunc(secondsSinceReference));
}

} // namespace

// Each dated entry becomes a point that lasts until the next dated entry, or only until the next
// day starts when two or more days lie between them; fillGapInVitals covers the rest. Values
// missing in an entry are carried over from earlier entries through m_lastValidVitals.
KesaChartSeries KesaDataCruncher::calendarChartForAthleteHistoryWithChartType(
    KLChartType type, const QStringList& keys, double additionalParameter,
    const KesaAthleteWeightHistoryItem* referenceItem, std::optional<platform::Date>* firstDateInTimeline)
{
    if (!BR_ASSERT(KLIsAthleteChartType(type) && "Illegal chart type: Activity chart types not allowed here"))
        return {};
    // Carried values belong to one chart. They are cleared here and again before returning, so
    // that none reaches the next chart.
    m_lastValidVitals = {};
    KesaChartSeries vitals;
    const double weightFactor =
        units::isIncludedUnitFlag(m_unitOptions, kUnitOptionMetricWeight) ? 1.0 : units::kPoundsPerKilogram;
    const platform::Calendar calendar = platform::Calendar::current();

    for (size_t k = 0; k < m_weightHistory.size(); ++k) {
        const KesaAthleteWeightHistoryItem* item = m_weightHistory[k].get();
        if (!item || !item->date()) continue;
        const platform::Date date = *item->date();
        // Written only while the caller's date is still empty, so a date passed in is kept.
        if (firstDateInTimeline && !*firstDateInTimeline) *firstDateInTimeline = date;
        std::optional<platform::Date> next;
        // Skips null and undated entries, so the point reaches to the next entry that has a place
        // on the time line.
        for (size_t later = k + 1; later < m_weightHistory.size() && !next; ++later)
            if (m_weightHistory[later]) next = m_weightHistory[later]->date();
        // The last entry has no successor and gets a width of one second, which also sends it into
        // the short branch below.
        if (!next) next = date.dateByAddingTimeInterval(1);

        const int64_t days =
            deltaForGap(calendar.components(platform::Calendar::Day, date, *next), KesaHistoryIntervalDaily);
        // Monday 08:00 to Tuesday 20:00 is one whole day and gives one point of 36 hours. Monday
        // 08:00 to Wednesday 09:00 is two days: a point of 16 hours, then empty points of 24 and 9
        // hours.
        if (days < 2) {
            addVitalForItem(*item, vitals, date, next->timeIntervalSinceDate(date), keys, type, weightFactor,
                            additionalParameter, referenceItem);
        } else {
            const platform::Date nextDay = startOfNextDay(date, calendar);
            addVitalForItem(*item, vitals, date, nextDay.timeIntervalSinceDate(date), keys, type, weightFactor,
                            additionalParameter, referenceItem);
            fillGapInVitals(vitals, keys.size(), nextDay, next->timeIntervalSinceDate(nextDay), calendar);
        }
    }
    m_lastValidVitals = {};
    return vitals;
}

void KesaDataCruncher::addVitalForItem(const KesaAthleteWeightHistoryItem& item, KesaChartSeries& vitals,
                                       platform::Date date, double units, const QStringList& keys, KLChartType type,
                                       double weightFactor, double additionalParameter,
                                       const KesaAthleteWeightHistoryItem* referenceItem)
{
    // values.front() below needs at least one value, and there is one per key.
    if (keys.isEmpty()) return;
    const std::vector<double> values =
        vitalValuesOfItem(item, keys, type, weightFactor, additionalParameter, referenceItem);
    const int64_t start = athleteLogSeconds(date.timeIntervalSinceReferenceDate);
    // The end is computed from the cut start: a start of 100.7 with 50.6 units runs from 100 to
    // 150, while the units keep their fraction.
    BRChartPoint point = BRChartPoint::chartDataPointWithValue(values.front(), QString(), units, start,
                                                               athleteLogSeconds(double(start) + units));
    for (size_t k = 1; k < values.size(); ++k) point.addSecondaryValue(values[k]);
    vitals.push_back(std::move(point));
}

// Returns one value per key in key order, so a position in the result identifies its key. A value
// is looked up in the entry, then among the carried values, then in the reference item.
std::vector<double> KesaDataCruncher::vitalValuesOfItem(const KesaAthleteWeightHistoryItem& item,
                                                        const QStringList& keys, KLChartType type,
                                                        double weightFactor, double additionalParameter,
                                                        const KesaAthleteWeightHistoryItem* referenceItem)
{
    const auto metric = [this](int64_t flag) { return units::isIncludedUnitFlag(m_unitOptions, flag); };
    std::vector<double> values;
    values.reserve(size_t(keys.size()));
    for (const QString& key : keys) {
        std::optional<double> found = item.valueForKey(key);
        if (!found && m_lastValidVitals.contains(key)) found = m_lastValidVitals.value(key).toDouble();
        if (!found && referenceItem) found = referenceItem->valueForKey(key);
        if (!found) {
            values.push_back(kAthleteLogNaN);
            continue;
        }
        // Stored before the conversion, because a carried value goes through the switch again. A
        // value from the reference item is stored too and is carried from then on.
        m_lastValidVitals.insert(key, platform::Value(*found));
        const double v = *found;
        double shown = v;
        switch (type) {
        case KLAthleteWeightChartType:
        case KLAthleteBoneChartType:
        case KLAthleteMuscleChartType: shown = v * weightFactor; break;
        case KLAthleteBMIChartType:
            // A value of 81 with a parameter of 1.8 gives 81 / 3.24 = 25. A parameter of 0 or less
            // leaves the value as it is, which avoids a division by zero.
            shown = additionalParameter > 0 ? v / (additionalParameter * additionalParameter) : v;
            break;
        case KLLTPChartType:
            // A threshold speed of 0 has no pace.
            shown = v > 0 ? 1000.0 / v * (metric(kUnitOptionMetricSpeed) ? 1.0 : units::kKilometresPerMile)
                          : kAthleteLogNaN;
            break;
        case KLAthleteCholesterolChartType:
            // Triglycerides have a different molar mass from cholesterol, so the key chooses the
            // factor.
            if (!metric(kUnitOptionMetricCholesterol))
                shown = v * (key == QLatin1String("cholesterolTriglyceride") ? units::kTriglycerideMgdlPerMmoll
                                                                             : units::kCholesterolMgdlPerMmoll);
            break;
        case KLAthleteBloodSugarChartType:
            if (!metric(kUnitOptionMetricBloodSugar)) shown = v * units::kBloodSugarMgdlPerMmoll;
            break;
        case KLLTSwimPChartType:
            // Time per 100 metres: a speed of 1.25 gives 80 seconds. The yard factor shortens that
            // to the time for 100 yards.
            shown = v > 0 ? 100.0 / v * (metric(kUnitOptionMetricSwimDistance) ? 1.0 : units::kMetresPerYard)
                          : kAthleteLogNaN;
            break;
        default:
            // The remaining athlete types reach this default on purpose and are shown unconverted;
            // only an activity type is rejected.
            if (!KLIsAthleteChartType(type)) {
                BR_ASSERT(false && "Illegal chart type: Activity chart types not allowed here");
                shown = kAthleteLogNaN;
            }
            break;
        }
        values.push_back(shown);
    }
    return values;
}

void KesaDataCruncher::fillGapInVitals(KesaChartSeries& vitals, int64_t numberOfValues, platform::Date fromDate,
                                       double totalUnits, const platform::Calendar& calendar)
{
    platform::Date gapStart = fromDate;
    double rest = totalUnits;
    platform::Date day = startOfDay(gapStart, calendar);
    while (rest > 0) {
        // A calendar step instead of 86400 seconds, so days with a clock change get their real
        // length.
        day = calendar.dateByAddingUnit(platform::Calendar::Day, 1, day);
        const double toMidnight = day.timeIntervalSinceDate(gapStart);
        // Ends the loop if the calendar does not move forward; otherwise rest would not shrink and
        // the loop would not end.
        if (!(toMidnight > 0)) break;
        const double units = rest > toMidnight ? toMidnight : rest;
        const int64_t start = athleteLogSeconds(gapStart.timeIntervalSinceReferenceDate);
        BRChartPoint point = BRChartPoint::chartDataPointWithValue(kAthleteLogNaN, QString(), units, start,
                                                                   athleteLogSeconds(double(start) + units));
        // Gap points carry as many values as entry points, so the secondary series stay aligned.
        // The count starts at 1 because the first value is already in the point.
        for (int64_t k = 1; k < numberOfValues; ++k) point.addSecondaryValue(kAthleteLogNaN);
        vitals.push_back(std::move(point));
        rest -= units;
        gapStart = day;
    }
}

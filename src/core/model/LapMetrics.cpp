/*
 * Gives a lap its keyed properties, its archived form and the answers it takes from its activity.
 * The rows in Declared tie each stored field to its key, and the setters, the encoder, the decoder
 * and the property table all work through those rows. Dates and converted paces go through the
 * plain pointer m_activity, which may be null, so each use checks it first. A decoded lap has no
 * activity until setActivity is called; until then its dates are empty and its converted paces are
 * 0.
 */
#include "src/core/model/LapMetrics.h"

#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"
#include "src/core/model/CurrentUnitsProperty.h"
#include "src/core/model/KesaLapOwner.h"
#include "src/core/model/SummaryValueRows.h"

#include <QSet>

using platform::Value;

namespace {

// Keys an activity answers that a lap passes on to its activity.
const QSet<QString>& forwardedKeys()
{
    // Built once, at the first lookup. Of these keys only "editable" can also be written through a
    // lap; a write to another one ends in Observable.
    static const QSet<QString> keys = {
        QStringLiteral("extents"), QStringLiteral("startLocation"), QStringLiteral("endLocation"),
        QStringLiteral("timeZoneName"), QStringLiteral("editable"), QStringLiteral("peakAltitude"),
        QStringLiteral("trainingIntensity"), QStringLiteral("trainingStressLevel"), QStringLiteral("trimp"),
        QStringLiteral("hasTrackData"), QStringLiteral("hasTrackDataCoordinatesInformation"),
        QStringLiteral("hasDistanceInformation"), QStringLiteral("hasDurationInformation"),
        QStringLiteral("hasHeartrateInformation"), QStringLiteral("hasCadenceInformation"),
        QStringLiteral("hasPowerInformation"), QStringLiteral("hasWeatherInformation"),
        QStringLiteral("hasTrackTimingInformation"), QStringLiteral("hasTrackDataAndTimingInformation"),
        QStringLiteral("hasDistanceAndTimingInformation"), QStringLiteral("hasSpeedAndTimingInformation"),
        QStringLiteral("hasTemperatureInformation"), QStringLiteral("hasTrackDataAndElevationInformation"),
        QStringLiteral("hasElevationInformation"), QStringLiteral("hasHeartrateTrackInformation"),
        QStringLiteral("hasCadenceTrackInformation"), QStringLiteral("hasPowerTrackInformation"),
        QStringLiteral("hasPowerAndTimingInformation"), QStringLiteral("hasVerticalOscillationInformation"),
        QStringLiteral("hasStanceTimeInformation"), QStringLiteral("hasLeftRightBalanceInformation"),
        QStringLiteral("hasGearInformation")};
    return keys;
}

// Keys of an activity that a lap answers with null.
const QSet<QString>& nullKeys()
{
    // Looked up after forwardedKeys(), so a key put in both sets would be forwarded. A key listed
    // here gets an empty Value instead of reaching Observable's handling of undefined keys.
    static const QSet<QString> keys = {
        QStringLiteral("laps"), QStringLiteral("lapsForOutline"), QStringLiteral("location"),
        QStringLiteral("trimmedLocation"), QStringLiteral("route"), QStringLiteral("trimmedRoute"),
        QStringLiteral("locationAndRoute"), QStringLiteral("trimmedLocationAndRoute"),
        QStringLiteral("activityTypeId"), QStringLiteral("localizedActivityType"), QStringLiteral("mood"),
        QStringLiteral("constitution"), QStringLiteral("intensity"), QStringLiteral("weatherData"),
        QStringLiteral("equipment"), QStringLiteral("equipmentIds"), QStringLiteral("notes"),
        QStringLiteral("plainNotes"), QStringLiteral("tags"), QStringLiteral("tagList"),
        QStringLiteral("regionInfoCountryCode"), QStringLiteral("regionInfoDivision"),
        QStringLiteral("regionInfoCity"), QStringLiteral("regionInfoCountryCodeDivisionPath"),
        QStringLiteral("regionInfoCountryCodeDivisionCityPath"),
        QStringLiteral("regionInfoCountryCodeDivisionCityLocationPath"),
        QStringLiteral("regionInfoCountryCodeDivisionCityLocationRoutePath"), QStringLiteral("heartrateVariability")};
    return keys;
}

} // namespace

// One row per stored property, in archive order; the summary values an activity also holds come
// from the shared rows, with the lap's integer effective power between their two lists.
struct LapMetrics::Declared {
    using C = LapMetrics;
    using Archived = platform::Archived;
    // For fields that sit directly in the lap. Fields inside m_values or m_exercise use
    // heldProperty, which also takes the member that holds them.
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;
    static constexpr Row<int64_t> trackStartIndex{"trackStartIndex", &C::m_trackStartIndex};
    static constexpr Row<int64_t> trackEndIndex{"trackEndIndex", &C::m_trackEndIndex};
    static constexpr Row<int64_t> lapNumber{"lapNumber", &C::m_lapNumber};
    using Values = SummaryValueRows<C, &C::m_values>;
    // No separate archive key is given here, unlike the "n"-prefixed summary rows, so this value
    // is stored under its own name, as totalEnergy is.
    static constexpr auto effectivePower = platform::heldProperty("effectivePower", &SummaryValues::effectivePower, &C::m_values);
    static constexpr auto exerciseGroup = platform::heldProperty("exerciseGroup", &LapExercise::group, &C::m_exercise);
    static constexpr auto isActiveExercise = platform::heldProperty("isActiveExercise", &LapExercise::isActive, &C::m_exercise);
    static constexpr auto numberOfExerciseUnits = platform::heldProperty("numberOfExerciseUnits", &LapExercise::numberOfUnits, &C::m_exercise);
    static constexpr auto exerciseDescription = platform::heldProperty("exerciseDescription", &LapExercise::description, &C::m_exercise);

    // Encoding and decoding both walk this list, and the property table takes its rows from it. A
    // new stored field therefore needs its row here, or it is neither written nor read back.
    static constexpr platform::DeclaredProperties all{
        trackStartIndex, trackEndIndex, lapNumber, Values::totals, effectivePower, Values::motion,
        exerciseGroup,   isActiveExercise, numberOfExerciseUnits, exerciseDescription};
};

LapMetricsPtr LapMetrics::lapMetricsWithActivity(KesaLapOwner* activity, int64_t startIndex, int64_t endIndex,
                                                 int64_t lapNumber)
{
    // The lap keeps the raw pointer only, so the activity must outlive it or be replaced through
    // setActivity. The indexes are taken unchecked; startDate() tests the start index when it
    // needs it.
    return std::make_shared<LapMetrics>(activity, startIndex, endIndex, lapNumber);
}

bool LapMetrics::hasNoData() const
{
    const SummaryValues& v = m_values;
    // Tests presence, not size: a stored 0 counts as data, so a lap holding only a rawDuration of
    // 0 gives false.
    return !v.rawDuration && !v.rawDistance && !v.duration && !v.distance && !v.minSpeed && !v.maxSpeed &&
           !v.averageSpeed && !v.ascent && !v.descent && !v.averageHeartrate && !v.minHeartrate && !v.maxHeartrate &&
           !v.calories && !v.averageCadence && !v.minCadence && !v.maxCadence && !v.averagePower && !v.minPower &&
           !v.maxPower && !v.effectivePower;
}

std::optional<platform::Date> LapMetrics::date() const { return m_activity ? m_activity->date() : std::nullopt; }

std::optional<platform::Date> LapMetrics::startDate() const
{
    if (!m_activity) return std::nullopt;
    const int64_t count = m_activity->numberOfTrackPoints();
    // The range is tested against the count first, so that a track is not loaded for an index
    // outside it. With 500 points, index 499 goes on to the load, while 500 or -1 gets the
    // activity's date.
    if (count > 0 && m_trackStartIndex >= 0 && m_trackStartIndex < count) {
        // The load comes before the track is read, so that the size test below sees the loaded
        // points.
        m_activity->makeTrackAvailableImmediately();
        const TrackPointVector& track = m_activity->trackPoints();
        // The count may be ahead of a track that failed to load.
        if (m_trackStartIndex < int64_t(track.size())) return track[size_t(m_trackStartIndex)].timeStamp();
        // Here the activity's date is not used as a fallback. With a count of 500 but an empty
        // track, index 0 ends here without a date.
        return std::nullopt;
    }
    // Laps of an activity without track points all get this same date, whatever their number.
    return m_activity->date();
}

QString LapMetrics::timeOfDayString() const
{
    const auto start = startDate();
    // The activity makes the text, while timeOfDay() splits the same date with the current
    // calendar, so the two need not show the same hour.
    if (!m_activity || !start) return QString();
    return m_activity->timeOfDayStringInTimezoneWithDate(*start);
}

std::optional<platform::Date> LapMetrics::timeOfDay() const
{
    const auto start = startDate();
    if (!start) return std::nullopt;
    const platform::Calendar calendar = platform::Calendar::current();
    const auto all = calendar.components(
        platform::Calendar::Hour | platform::Calendar::Minute | platform::Calendar::Second, *start);
    // Year, month and day stay unset, so starts at 07:15:30 on two different days give the same
    // result and laps can be compared by clock time alone.
    platform::DateComponents c;
    c.hour = all.hour;
    c.minute = all.minute;
    c.second = all.second;
    return calendar.dateFromComponents(c);
}

// Minimum and maximum follow the speed, not the size of the pace. By paceFor in the header, a
// lowest speed of 2.5 gives 400 and a highest of 5 gives 200, so the minimum pace is the larger
// number. An absent speed is handed to the activity as it is.
double LapMetrics::minPaceOrSwimPace(int64_t unitOptions) const
{
    return m_activity ? m_activity->paceOrSwimPaceForSpeed(m_values.minSpeed, unitOptions) : 0;
}
double LapMetrics::maxPaceOrSwimPace(int64_t unitOptions) const
{
    return m_activity ? m_activity->paceOrSwimPaceForSpeed(m_values.maxSpeed, unitOptions) : 0;
}
double LapMetrics::averagePaceOrSwimPace(int64_t unitOptions) const
{
    return m_activity ? m_activity->paceOrSwimPaceForSpeed(m_values.averageSpeed, unitOptions) : 0;
}

Value LapMetrics::valueForUndefinedKey(const QString& key) const
{
    // The answer is that of the whole activity, not of the lap's track range: "peakAltitude" is
    // the activity's own value.
    if (forwardedKeys().contains(key)) return m_activity ? m_activity->lapOwnerObject().valueForKey(key) : Value();
    if (nullKeys().contains(key)) return Value();
    // Unlike the null keys, these two give a typed value, so a reader that expects a bool or a
    // number gets one.
    if (key == u"sticky") return false;
    if (key == u"rating") return 0;
    return Observable::valueForUndefinedKey(key);
}

void LapMetrics::setValueForUndefinedKey(const Value& value, const QString& key)
{
    if (key == u"editable") {
        // Without an activity the write is dropped silently, and the return keeps it from reaching
        // Observable.
        if (m_activity) m_activity->lapOwnerObject().setValueForKey(value, key);
        return;
    }
    Observable::setValueForUndefinedKey(value, key);
}

const platform::PropertyTable& LapMetrics::staticPropertyTable()
{
    using L = LapMetrics;
    static const platform::PropertyTable table = [] {
        // Starts from a copy of Observable's table, so the inherited keys stay available beside
        // the lap's own.
        platform::PropertyTable t(Observable::staticPropertyTable());
        // The pace methods that need unitOptions go in through inCurrentUnits, since a read by key
        // has no argument to pass. The dependsOn entries link each pace to the speed it is
        // computed from: minSpeed serves both minPace and minPaceOrSwimPace. A new derived key
        // needs such an entry if its observers are to follow its source.
        Declared::all.addTo(t)
            .property("startDate", &L::startDate)
            .property("date", &L::date)
            .property("dateDependingOnSelectionOrderIndex", &L::dateDependingOnSelectionOrderIndex)
            .property("timeOfDayString", &L::timeOfDayString)
            .property("timeOfDay", &L::timeOfDay)
            .property("minPace", &L::minPace)
            .property("maxPace", &L::maxPace)
            .property("averagePace", &L::averagePace)
            .computed<L>("minPaceOrSwimPace", inCurrentUnits(&L::minPaceOrSwimPace))
            .computed<L>("maxPaceOrSwimPace", inCurrentUnits(&L::maxPaceOrSwimPace))
            .computed<L>("averagePaceOrSwimPace", inCurrentUnits(&L::averagePaceOrSwimPace))
            .property("hasNoData", &L::hasNoData)
            .property("isLap", &L::isLap)
            .dependsOn("dateDependingOnSelectionOrderIndex", {QStringLiteral("date")})
            .dependsOn("minPace", platform::declaredKeys(Declared::Values::minSpeed))
            .dependsOn("maxPace", platform::declaredKeys(Declared::Values::maxSpeed))
            .dependsOn("averagePace", platform::declaredKeys(Declared::Values::averageSpeed))
            .dependsOn("minPaceOrSwimPace", platform::declaredKeys(Declared::Values::minSpeed))
            .dependsOn("maxPaceOrSwimPace", platform::declaredKeys(Declared::Values::maxSpeed))
            .dependsOn("averagePaceOrSwimPace", platform::declaredKeys(Declared::Values::averageSpeed));
        return t;
    }();
    return table;
}

void LapMetrics::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::all.encode(*this, coder);
}

bool LapMetrics::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // Decoding has to precede the sign step below, which turns 120 into -120, keeps -35 and 0, and
    // leaves an absent descent absent.
    Declared::all.decode(*this, coder);
    // Descents are stored as 0 or less; older versions wrote some as positive numbers.
    if (m_values.descent && *m_values.descent > 0) m_values.descent = -*m_values.descent;
    // Failure is asked for only after the rows were decoded, so a false result can come with a
    // partly filled lap.
    return !coder.hasFailed();
}

void LapMetrics::setTrackStartIndex(int64_t v) { Declared::trackStartIndex.set(*this, v); }
void LapMetrics::setTrackEndIndex(int64_t v) { Declared::trackEndIndex.set(*this, v); }
void LapMetrics::setLapNumber(int64_t v) { Declared::lapNumber.set(*this, v); }
// Makes one setter per summary value, matching the header's declarations: the entry for descent
// becomes setDescent, which sets through Declared::Values::descent. The second definition below
// differs in using rows that sit in Declared itself. Passing nullopt makes a value unknown again.
#define LAP_VALUE(T, name, Name)                                                                          \
    void LapMetrics::set##Name(std::optional<T> v) { Declared::Values::name.set(*this, v); }
// Each name in this list needs a row of the same name in SummaryValueRows, or the expansion does
// not compile.
SUMMARY_VALUES(LAP_VALUE)
#undef LAP_VALUE
#define LAP_VALUE(T, name, Name)                                                                          \
    void LapMetrics::set##Name(std::optional<T> v) { Declared::name.set(*this, v); }
LAP_VALUE(int64_t, effectivePower, EffectivePower)
LAP_VALUE(int64_t, exerciseGroup, ExerciseGroup)
LAP_VALUE(bool, isActiveExercise, IsActiveExercise)
LAP_VALUE(double, numberOfExerciseUnits, NumberOfExerciseUnits)
#undef LAP_VALUE
void LapMetrics::setExerciseDescription(const QString& v) { Declared::exerciseDescription.set(*this, v); }

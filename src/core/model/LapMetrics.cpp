#include "src/core/model/LapMetrics.h"

#include "platform/foundation/ArchiveClassRegistry.h"
#include "platform/foundation/Calendar.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyTable.h"
#include "src/core/model/KesaLapOwner.h"

#include <QSet>
#include <mutex>

using platform::Value;

namespace {

// Keys an activity answers that a lap passes on to its activity.
const QSet<QString>& forwardedKeys()
{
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

Value lapValue(const std::optional<double>& v) { return v ? Value(*v) : Value(); }
Value lapValue(const std::optional<int64_t>& v) { return v ? Value(static_cast<long long>(*v)) : Value(); }
Value lapValue(const std::optional<bool>& v) { return v ? Value(*v) : Value(); }

template <class T> std::optional<T> numberAs(const Value& v)
{
    if (v.isNull()) return std::nullopt;
    if constexpr (std::is_same_v<T, double>) return v.toDouble();
    else if constexpr (std::is_same_v<T, bool>) return v.toBool();
    else return v.toInt();
}

} // namespace

LapMetricsPtr LapMetrics::lapMetricsWithActivity(KesaLapOwner* activity, int64_t startIndex, int64_t endIndex,
                                                 int64_t lapNumber)
{
    return std::make_shared<LapMetrics>(activity, startIndex, endIndex, lapNumber);
}

void LapMetrics::registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] { platform::ArchiveClassRegistry::registerClass<LapMetrics>("LapMetrics"); });
}

bool LapMetrics::hasNoData() const
{
    return !m_rawDuration && !m_rawDistance && !m_duration && !m_distance && !m_minSpeed && !m_maxSpeed &&
           !m_averageSpeed && !m_ascent && !m_descent && !m_averageHeartrate && !m_minHeartrate &&
           !m_maxHeartrate && !m_calories && !m_averageCadence && !m_minCadence && !m_maxCadence &&
           !m_averagePower && !m_minPower && !m_maxPower && !m_effectivePower;
}

std::optional<platform::Date> LapMetrics::date() const { return m_activity ? m_activity->date() : std::nullopt; }

std::optional<platform::Date> LapMetrics::startDate() const
{
    if (!m_activity) return std::nullopt;
    const int64_t count = m_activity->numberOfTrackPoints();
    if (count > 0 && m_trackStartIndex >= 0 && m_trackStartIndex < count) {
        m_activity->makeTrackAvailableImmediately();
        const TrackPointVector& track = m_activity->trackPoints();
        // The count may be ahead of a track that failed to load.
        if (m_trackStartIndex < int64_t(track.size())) return track[size_t(m_trackStartIndex)].timeStamp();
        return std::nullopt;
    }
    return m_activity->date();
}

QString LapMetrics::timeOfDayString() const
{
    const auto start = startDate();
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
    platform::DateComponents c;
    c.hour = all.hour;
    c.minute = all.minute;
    c.second = all.second;
    return calendar.dateFromComponents(c);
}

double LapMetrics::minPaceOrSwimPace() const { return m_activity ? m_activity->paceOrSwimPaceForSpeed(m_minSpeed) : 0; }
double LapMetrics::maxPaceOrSwimPace() const { return m_activity ? m_activity->paceOrSwimPaceForSpeed(m_maxSpeed) : 0; }
double LapMetrics::averagePaceOrSwimPace() const
{
    return m_activity ? m_activity->paceOrSwimPaceForSpeed(m_averageSpeed) : 0;
}

Value LapMetrics::valueForUndefinedKey(const QString& key) const
{
    if (forwardedKeys().contains(key)) return m_activity ? m_activity->lapOwnerObject().valueForKey(key) : Value();
    if (nullKeys().contains(key)) return Value();
    if (key == u"sticky") return false;
    if (key == u"rating") return 0;
    return Observable::valueForUndefinedKey(key);
}

void LapMetrics::setValueForUndefinedKey(const Value& value, const QString& key)
{
    if (key == u"editable") {
        if (m_activity) m_activity->lapOwnerObject().setValueForKey(value, key);
        return;
    }
    Observable::setValueForUndefinedKey(value, key);
}

const platform::PropertyTable& LapMetrics::staticPropertyTable()
{
    using L = LapMetrics;
    static const platform::PropertyTable table = platform::PropertyTable(Observable::staticPropertyTable())
        .property("trackStartIndex", &L::trackStartIndex, &L::setTrackStartIndex)
        .property("trackEndIndex", &L::trackEndIndex, &L::setTrackEndIndex)
        .property("lapNumber", &L::lapNumber, &L::setLapNumber)
        .property("rawDuration", &L::rawDuration, &L::setRawDuration)
        .property("duration", &L::duration, &L::setDuration)
        .property("rawDistance", &L::rawDistance, &L::setRawDistance)
        .property("distance", &L::distance, &L::setDistance)
        .property("minSpeed", &L::minSpeed, &L::setMinSpeed)
        .property("maxSpeed", &L::maxSpeed, &L::setMaxSpeed)
        .property("averageSpeed", &L::averageSpeed, &L::setAverageSpeed)
        .property("ascent", &L::ascent, &L::setAscent)
        .property("descent", &L::descent, &L::setDescent)
        .property("averageHeartrate", &L::averageHeartrate, &L::setAverageHeartrate)
        .property("minHeartrate", &L::minHeartrate, &L::setMinHeartrate)
        .property("maxHeartrate", &L::maxHeartrate, &L::setMaxHeartrate)
        .property("calories", &L::calories, &L::setCalories)
        .property("averageCadence", &L::averageCadence, &L::setAverageCadence)
        .property("minCadence", &L::minCadence, &L::setMinCadence)
        .property("maxCadence", &L::maxCadence, &L::setMaxCadence)
        .property("averagePower", &L::averagePower, &L::setAveragePower)
        .property("minPower", &L::minPower, &L::setMinPower)
        .property("maxPower", &L::maxPower, &L::setMaxPower)
        .property("totalEnergy", &L::totalEnergy, &L::setTotalEnergy)
        .property("effectivePower", &L::effectivePower, &L::setEffectivePower)
        .property("exerciseGroup", &L::exerciseGroup, &L::setExerciseGroup)
        .property("isActiveExercise", &L::isActiveExercise, &L::setIsActiveExercise)
        .property("numberOfExerciseUnits", &L::numberOfExerciseUnits, &L::setNumberOfExerciseUnits)
        .property("exerciseDescription", &L::exerciseDescription, &L::setExerciseDescription)
        .property("startDate", &L::startDate)
        .property("date", &L::date)
        .property("dateDependingOnSelectionOrderIndex", &L::dateDependingOnSelectionOrderIndex)
        .property("timeOfDayString", &L::timeOfDayString)
        .property("timeOfDay", &L::timeOfDay)
        .property("minPace", &L::minPace)
        .property("maxPace", &L::maxPace)
        .property("averagePace", &L::averagePace)
        .property("minPaceOrSwimPace", &L::minPaceOrSwimPace)
        .property("maxPaceOrSwimPace", &L::maxPaceOrSwimPace)
        .property("averagePaceOrSwimPace", &L::averagePaceOrSwimPace)
        .property("hasNoData", &L::hasNoData)
        .property("isLap", &L::isLap)
        .dependsOn("dateDependingOnSelectionOrderIndex", {QStringLiteral("date")})
        .dependsOn("minPace", {QStringLiteral("minSpeed")})
        .dependsOn("maxPace", {QStringLiteral("maxSpeed")})
        .dependsOn("averagePace", {QStringLiteral("averageSpeed")})
        .dependsOn("minPaceOrSwimPace", {QStringLiteral("minSpeed")})
        .dependsOn("maxPaceOrSwimPace", {QStringLiteral("maxSpeed")})
        .dependsOn("averagePaceOrSwimPace", {QStringLiteral("averageSpeed")});
    return table;
}

void LapMetrics::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeInteger(m_trackStartIndex, u"trackStartIndex");
    coder.encodeInteger(m_trackEndIndex, u"trackEndIndex");
    coder.encodeInteger(m_lapNumber, u"lapNumber");
    coder.encodeObject(lapValue(m_averageHeartrate), u"naverageHeartrate");
    coder.encodeObject(lapValue(m_minHeartrate), u"nminHeartrate");
    coder.encodeObject(lapValue(m_maxHeartrate), u"nmaxHeartrate");
    coder.encodeObject(lapValue(m_calories), u"ncalories");
    coder.encodeObject(lapValue(m_averageCadence), u"naverageCadence");
    coder.encodeObject(lapValue(m_minCadence), u"nminCadence");
    coder.encodeObject(lapValue(m_maxCadence), u"nmaxCadence");
    coder.encodeObject(lapValue(m_averagePower), u"naveragePower");
    coder.encodeObject(lapValue(m_minPower), u"nminPower");
    coder.encodeObject(lapValue(m_maxPower), u"nmaxPower");
    coder.encodeObject(lapValue(m_totalEnergy), u"totalEnergy");
    coder.encodeObject(lapValue(m_effectivePower), u"effectivePower");
    coder.encodeObject(lapValue(m_rawDuration), u"nrawDuration");
    coder.encodeObject(lapValue(m_duration), u"nduration");
    coder.encodeObject(lapValue(m_rawDistance), u"nrawDistance");
    coder.encodeObject(lapValue(m_distance), u"ndistance");
    coder.encodeObject(lapValue(m_minSpeed), u"nminSpeed");
    coder.encodeObject(lapValue(m_maxSpeed), u"nmaxSpeed");
    coder.encodeObject(lapValue(m_averageSpeed), u"naverageSpeed");
    coder.encodeObject(lapValue(m_ascent), u"nascent");
    coder.encodeObject(lapValue(m_descent), u"ndescent");
    coder.encodeObject(lapValue(m_exerciseGroup), u"exerciseGroup");
    coder.encodeObject(lapValue(m_isActiveExercise), u"isActiveExercise");
    coder.encodeObject(lapValue(m_numberOfExerciseUnits), u"numberOfExerciseUnits");
    coder.encodeObject(m_exerciseDescription.isNull() ? Value() : Value(m_exerciseDescription), u"exerciseDescription");
}

bool LapMetrics::initWithCoder(platform::KeyedUnarchiver& coder)
{
    const auto n = [&coder](const char16_t* key) { return coder.decodeObjectOfClass("NSNumber", key); };
    m_trackStartIndex = coder.decodeIntegerForKey(u"trackStartIndex");
    m_trackEndIndex = coder.decodeIntegerForKey(u"trackEndIndex");
    m_lapNumber = coder.decodeIntegerForKey(u"lapNumber");
    m_averageHeartrate = numberAs<int64_t>(n(u"naverageHeartrate"));
    m_minHeartrate = numberAs<int64_t>(n(u"nminHeartrate"));
    m_maxHeartrate = numberAs<int64_t>(n(u"nmaxHeartrate"));
    m_calories = numberAs<int64_t>(n(u"ncalories"));
    m_averageCadence = numberAs<int64_t>(n(u"naverageCadence"));
    m_minCadence = numberAs<int64_t>(n(u"nminCadence"));
    m_maxCadence = numberAs<int64_t>(n(u"nmaxCadence"));
    m_averagePower = numberAs<int64_t>(n(u"naveragePower"));
    m_minPower = numberAs<int64_t>(n(u"nminPower"));
    m_maxPower = numberAs<int64_t>(n(u"nmaxPower"));
    m_totalEnergy = numberAs<double>(n(u"totalEnergy"));
    m_effectivePower = numberAs<int64_t>(n(u"effectivePower"));
    m_rawDuration = numberAs<double>(n(u"nrawDuration"));
    m_duration = numberAs<double>(n(u"nduration"));
    m_rawDistance = numberAs<double>(n(u"nrawDistance"));
    m_distance = numberAs<double>(n(u"ndistance"));
    m_minSpeed = numberAs<double>(n(u"nminSpeed"));
    m_maxSpeed = numberAs<double>(n(u"nmaxSpeed"));
    m_averageSpeed = numberAs<double>(n(u"naverageSpeed"));
    m_ascent = numberAs<double>(n(u"nascent"));
    m_descent = numberAs<double>(n(u"ndescent"));
    // Descents are stored as 0 or less; older versions wrote some as positive numbers.
    if (m_descent && *m_descent > 0) m_descent = -*m_descent;
    m_exerciseGroup = numberAs<int64_t>(n(u"exerciseGroup"));
    m_isActiveExercise = numberAs<bool>(n(u"isActiveExercise"));
    m_numberOfExerciseUnits = numberAs<double>(n(u"numberOfExerciseUnits"));
    const Value description = coder.decodeObjectOfClass("NSString", u"exerciseDescription");
    m_exerciseDescription = description.isString() ? description.toString() : QString();
    return !coder.hasFailed();
}

/*
 * Turns the values of an activity, a lap or a piece of equipment into localized texts stored by
 * key. For an activity or lap, the update call sets a pointer for its duration, a MetricsUpdate
 * collects the texts group by group, and the finished map replaces the old one as a whole. A null
 * text means "not available" and its key is left out. The mutex guards only the map, not the
 * pointers to the current activity and lap, so two such updates of one object must not overlap.
 */
#include "src/core/charts/KesaDataMetrics.h"

#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/NumberFormatter.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/units/CoordinateValueTransformer.h"
#include "src/core/units/EnergyValueTransformer.h"
#include "src/core/units/FriendlyTimeOfDayValueTransformer.h"
#include "src/core/model/LapMetrics.h"
#include "src/core/units/SpeedValueTransformer.h"
#include "src/core/units/TemperatureValueTransformer.h"
#include "src/core/units/TimeIntervalValueTransformer.h"
#include "src/core/units/Units.h"

#include <cmath>
#include <map>
#include <memory>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The result often serves as a format string, so a translation has to keep the placeholders in the
// number and types the callers pass.
QString metricsText(const char* key) { return platform::localized(QString::fromUtf8(key)); }

// The values of an activity or a lap that the texts are made of.
struct MetricsValues {
    // Both functions below fill this struct by position. Neighbouring fields share a type, so a
    // changed order here would still compile and silently swap values; change all three together.
    std::optional<platform::Date> date, startDate;
    std::optional<double> duration, rawDuration, distance, rawDistance, minSpeed, maxSpeed, averageSpeed, ascent,
        descent, totalEnergy, effectivePower;
    std::optional<int64_t> averageHeartrate, calories, averageCadence, averagePower;
};

MetricsValues metricsValuesOf(const Activity& a)
{
    return {a.date(),         a.startDate(),   a.duration(),        a.rawDuration(),      a.distance(),
            a.rawDistance(),  a.minSpeed(),    a.maxSpeed(),        a.averageSpeed(),     a.ascent(),
            a.descent(),      a.totalEnergy(), a.effectivePower(),  a.averageHeartrate(), a.calories(),
            a.averageCadence(), a.averagePower()};
}

MetricsValues metricsValuesOf(const LapMetrics& l)
{
    std::optional<double> effective;
    // Converted only when present, so that an absent power stays absent instead of turning into 0.
    if (l.effectivePower()) effective = double(*l.effectivePower());
    return {l.date(),         l.startDate(),   l.duration(),       l.rawDuration(),      l.distance(),
            l.rawDistance(),  l.minSpeed(),    l.maxSpeed(),       l.averageSpeed(),     l.ascent(),
            l.descent(),      l.totalEnergy(), effective,          l.averageHeartrate(), l.calories(),
            l.averageCadence(), l.averagePower()};
}

// Anything but a string becomes a null text, which keeps its key out of the finished map.
QString metricsTextOf(const platform::Value& value) { return value.isString() ? value.toString() : QString(); }

QString metricsTwoValues(const QString& first, const QString& second)
{
    return platform::format(metricsText("METR-TWOVAL:%@\\U200A/\\U200A%@"), first, second);
}

// An empty name leads to the computer's own zone, which is also what a lap without an activity
// gets.
QString metricsTimeZoneName(const Activity* activity) { return activity ? activity->timeZoneName() : QString(); }

// The date formatters of one thread by styles and zone name, for the current locale and the
// computer's zone they were made under. Few combinations occur (two styles, the zones of a
// document's activities); past kMostKept they are all forgotten and made again as needed.
class KeptDateFormatters {
public:
    // The reference points into the map and may dangle after the next call, which can clear it.
    // Use it at once or copy the formatter.
    const platform::DateFormatter& formatter(platform::DateFormatter::Style dateStyle,
                                             platform::DateFormatter::Style timeStyle, const QString& zoneName)
    {
        platform::Locale locale = platform::Locale::current();
        const QString localeName = locale.identifier();
        const QString localZoneName = platform::TimeZone::local().name();
        // Kept formatters have their locale and zone built in. Comparing the names on every call
        // lets a change of either take effect with the next text.
        if (localeName != m_localeName || localZoneName != m_localZoneName) {
            m_formatters.clear();
            m_localeName = localeName;
            m_localZoneName = localZoneName;
        }
        Key key{static_cast<int>(dateStyle), static_cast<int>(timeStyle), zoneName};
        auto found = m_formatters.find(key);
        if (found != m_formatters.end()) return found->second;
        // Checked only after the lookup has failed, so a hit never clears anything. With 32 kept,
        // the next new combination empties the map and becomes its sole entry.
        if (m_formatters.size() >= kMostKept) m_formatters.clear();
        platform::DateFormatter made(locale, zoneNamed(zoneName));
        made.setDateStyle(dateStyle);
        made.setTimeStyle(timeStyle);
        return m_formatters.emplace(std::move(key), std::move(made)).first->second;
    }

private:
    using Key = std::tuple<int, int, QString>;
    static constexpr size_t kMostKept = 32;

    static platform::TimeZone zoneNamed(const QString& name)
    {
        // An unknown name is treated like an empty one and falls back to the local zone.
        if (!name.isEmpty())
            if (auto zone = platform::TimeZone::fromName(name)) return *zone;
        return platform::TimeZone::local();
    }

    QString m_localeName;
    QString m_localZoneName;
    std::map<Key, platform::DateFormatter> m_formatters;
};


// One update of an activity's or a lap's texts, a step per group of metrics. Made and used inside
// KesaDataMetrics::updateProperties on the caller's thread.
class MetricsUpdate {
public:
    // Needs a lap or an activity: without a lap the activity is dereferenced. If both are given,
    // the numbers come from the lap, while type, place, time zone and weather come from the
    // activity.
    MetricsUpdate(const KesaDataMetrics& owner, Activity* activity, LapMetrics* lap)
        : m_owner(owner), m_activity(activity), m_lap(lap),
          m_values(lap ? metricsValuesOf(*lap) : metricsValuesOf(*activity)),
          m_type(activity ? activity->activityType() : nullptr), m_swim(m_type && m_type->isSwimmingActivity()),
          m_nautical(m_type && m_type->usesNauticalUnits()),
          m_activeLap(lap && lap->isActiveExercise().value_or(false)), m_restingSwimLap(lap && m_swim && !m_activeLap),
          m_combined(!owner.skipCombinedMetrics()), m_unitOptions(owner.unitOptions()),
          m_hasDuration(m_values.duration.value_or(0) > 0), m_hasDistance(m_values.distance.value_or(0) > 0),
          m_speedUnit(unitName(m_nautical ? UnitName::NauticalSpeed : UnitName::Speed))
    {
        // The same transformer serves the activity's speeds and the wind speed, so both follow the
        // nautical setting.
        m_speeds.setUnitOptions(m_unitOptions);
        m_speeds.setUsesNauticalUnits(m_nautical);
    }

    KesaDataMetrics::Metrics run()
    {
        addPlaceAndDate();
        addTimes();
        addDistances();
        // Has to run before addSpeeds, which joins the ascent and descent texts made here into the
        // elevation text.
        addElevation();
        addSpeeds();
        addVitals();
        addPowerAndEnergy();
        addWeather();
        addSwimLap();
        KesaDataMetrics::Metrics metrics;
        // Null texts are dropped here, so the steps may add them without checking. If a key was
        // added more than once, the last non-null text wins.
        for (const auto& [key, text] : m_texts)
            if (!text.isNull()) metrics[QString::fromLatin1(key)] = text;
        return metrics;
    }

private:
    // The key asked for here is not necessarily the key stored: "distanceRaw" governs
    // "totalDistance", and "power" also governs the energy texts.
    bool supports(const char* key) const { return m_owner.isSupportedMetric(QString::fromLatin1(key)); }
    QString unitName(UnitName name) const { return units::unitName(name, m_unitOptions); }
    // Only the pointer to the key is kept until run has finished, so keys should be string
    // literals or live at least that long.
    void add(const char* key, const QString& text) { m_texts.emplace_back(key, text); }

    // Where and when.
    void addPlaceAndDate()
    {
        const QString locationAndRoute = m_activity ? m_activity->trimmedLocationAndRoute() : QString();
        QString dateText;
        if (m_values.date) {
            const auto style = m_owner.useShortDateStyle() ? platform::DateFormatter::Style::Short
                                                           : platform::DateFormatter::Style::Medium;
            dateText = KesaDataMetrics::keptDateFormatter(style, platform::DateFormatter::Style::None,
                                                          metricsTimeZoneName(m_activity))
                           .stringFromDate(*m_values.date);
        }
        QString location = locationAndRoute;
        // The place text falls back to the date, and only without a date to the centre of the
        // track's extents. "locationOnly" below gets no such substitute.
        if (location.isEmpty()) location = dateText;
        if (location.isEmpty() && m_activity && m_activity->extents()) {
            CoordinateValueTransformer coordinates;
            location = metricsTextOf(coordinates.transformedValue(platform::Value(m_activity->extents()->center())));
        }
        add("location", location);
        add("locationOnly", locationAndRoute);
        if (m_lap && m_type) {
            const QString part = m_type->localizedActivityPartName();
            const QString group = m_type->localizedExerciseGroupName();
            // Exercise groups are counted from 0 but shown from 1, so group 0 reads as 1, and so
            // does an absent group. Without a part name there is no lap text at all.
            if (!part.isEmpty() && !group.isEmpty())
                add("laps", platform::format(metricsText("COLLECTION-PART:%@ %ld/%@ %ld"), part, m_lap->lapNumber(),
                                             group, m_lap->exerciseGroup().value_or(0) + 1));
            else if (!part.isEmpty())
                add("laps", platform::format(metricsText("COLLECTION-PART:%@ %ld"), part, m_lap->lapNumber()));
        }
        // Only added beside a real place, since otherwise "location" already shows the date.
        if (!locationAndRoute.isEmpty()) add("date-inline", dateText);
        add("date", dateText);
    }

    // Durations, the friendly time of day and the start time.
    void addTimes()
    {
        if (supports("duration")) {
            TimeIntervalValueTransformer durations;
            durations.setUnitOptions(m_unitOptions);
            durations.setShortFormatUnits(true);
            // The raw duration is shown only if the plain duration is above zero, whereas
            // "duration" itself is written even when it is 0.
            if (m_hasDuration && m_values.rawDuration)
                add("totalDuration", metricsTextOf(durations.transformedValue(platform::Value(*m_values.rawDuration))));
            if (m_values.duration)
                add("duration", metricsTextOf(durations.transformedValue(platform::Value(*m_values.duration))));
        }
        if (supports("timeOfDay") && m_values.date) {
            FriendlyTimeOfDayValueTransformer timeOfDay;
            add("timeOfDay", metricsTextOf(timeOfDay.transformedValue(platform::Value(*m_values.date))));
        }
        if (supports("time") && m_values.startDate) {
            // With the date style None the text holds just the time of day, in the activity's zone
            // if it has one.
            const auto& formatter = KesaDataMetrics::keptDateFormatter(
                platform::DateFormatter::Style::None, platform::DateFormatter::Style::Short, metricsTimeZoneName(m_activity));
            add("time", formatter.stringFromDate(*m_values.startDate));
        }
    }

    // Distances by the type's units: swim distances, nautical miles or the distance unit.
    QString distanceText(double metres) const
    {
        double value;
        QString unit;
        // Swimming is tested first, so a type that is both swimming and nautical gets swim
        // distances.
        if (m_swim) {
            const bool metric = units::isIncludedUnitFlag(m_unitOptions, kUnitOptionMetricSwimDistance);
            value = units::swimDistanceFromMetres(metres, metric);
            unit = unitName(UnitName::SwimDistance);
        } else if (m_nautical) {
            value = units::nauticalMilesFromMetres(metres);
            unit = unitName(UnitName::NauticalDistance);
        } else {
            value = units::distanceFromMetres(metres, units::isIncludedUnitFlag(m_unitOptions, kUnitOptionMetricDistance));
            unit = unitName(UnitName::Distance);
        }
        return platform::format(metricsText("METR-DIST:%.2f\\U200A%@"), value, unit);
    }

    void addDistances()
    {
        // A resting swim lap gets no distance texts, neither raw nor plain.
        if (m_restingSwimLap) return;
        // The raw distance is shown whenever it is present, even as 0; the plain one must be above
        // zero.
        if (supports("distanceRaw") && m_values.rawDistance) add("totalDistance", distanceText(*m_values.rawDistance));
        if (supports("distance") && m_hasDistance) add("distance", distanceText(*m_values.distance));
    }

    QString smallDistanceText(double metres) const
    {
        const bool metric = units::isIncludedUnitFlag(m_unitOptions, kUnitOptionMetricElevation);
        return platform::format(metricsText("METR-SDIST:%.0f\\U200A%@"), units::smallDistanceFromMetres(metres, metric),
                                unitName(UnitName::SmallDistance));
    }

    void addElevation()
    {
        // One non-zero value is enough to write both texts: an ascent of 120 with no descent gives
        // 120 and 0. The pair is therefore either complete or null on both sides, as the combined
        // text expects.
        if (supports("ascent") && (m_values.ascent.value_or(0) != 0 || m_values.descent.value_or(0) != 0)) {
            m_ascentText = smallDistanceText(m_values.ascent.value_or(0));
            m_descentText = smallDistanceText(m_values.descent.value_or(0));
        }
        add("ascent", m_ascentText);
        add("descent", m_descentText);
    }

    QString speedText(std::optional<double> speed) const
    {
        // An absent speed goes in as an empty value. Whatever does not come out as a number yields
        // a null text and so no entry.
        const auto value = m_speeds.transformedValue(speed ? platform::Value(*speed) : platform::Value());
        if (!value.isNumber()) return QString();
        return platform::format(metricsText("METR-SPEED:%.1f\\U200A%@"), value.toDouble(), m_speedUnit);
    }

    // Speeds and paces, and the combined elevation text that tiles show beside them.
    void addSpeeds()
    {
        // The transformer is chosen once here; the two lambdas below then work for swimming and
        // other types alike.
        std::unique_ptr<PaceValueTransformer> paces =
            m_swim ? std::make_unique<SwimPaceValueTransformer>() : std::make_unique<PaceValueTransformer>();
        paces->setUnitOptions(m_unitOptions);
        const QString paceUnit = unitName(m_swim ? UnitName::SwimPace : UnitName::Pace);
        // An absent speed is passed as 0, and it is left to the transformer whether that has a
        // pace. If it returns no string, the result is null.
        const auto plainPaceText = [&](std::optional<double> speed) {
            return metricsTextOf(paces->transformedValue(platform::Value(speed.value_or(0))));
        };
        const auto paceText = [&](std::optional<double> speed) {
            const QString pace = plainPaceText(speed);
            return pace.isNull() ? QString() : platform::format(metricsText("METR-PACE:%@\\U200A%@"), pace, paceUnit);
        };
        QString minSpeed, maxSpeed, avgSpeed, avgPace, minPace, maxPace, avgSpeedPace, avgPaceSpeed;
        // An average needs both time and distance. If either is missing, or the lap is a resting
        // one, the texts stay null and none of the speed or pace keys appear.
        if (supports("speed") && m_hasDuration && m_hasDistance && !m_restingSwimLap) {
            minSpeed = speedText(m_values.minSpeed);
            maxSpeed = speedText(m_values.maxSpeed);
            avgSpeed = speedText(m_values.averageSpeed);
            avgPace = paceText(m_values.averageSpeed);
            // The minimum pace belongs to the minimum speed, so it is the slowest one and has the
            // larger time: 2.5 m/s is 6:40 per kilometre, 4 m/s is 4:10.
            minPace = paceText(m_values.minSpeed);
            maxPace = paceText(m_values.maxSpeed);
            if (m_combined) {
                // The pace goes into the combined texts without its unit, while the speed keeps
                // its own.
                const QString pace = plainPaceText(m_values.averageSpeed);
                avgSpeedPace = metricsTwoValues(pace, avgSpeed);
                avgPaceSpeed = metricsTwoValues(avgSpeed, pace);
            }
        }
        add("minSpeed", minSpeed);
        add("maxSpeed", maxSpeed);
        add("avgSpeed", avgSpeed);
        add("avgPace", avgPace);
        add("minPace", minPace);
        add("maxPace", maxPace);
        // The texts exist only if "ascent" is supported, so a configuration with "elevation" alone
        // produces no combined text.
        if (m_combined && !m_ascentText.isNull() && !m_descentText.isNull() && supports("elevation"))
            add("elevation", metricsTwoValues(m_ascentText, m_descentText));
        add("avgSpeedPace", avgSpeedPace);
        add("avgPaceSpeed", avgPaceSpeed);
    }

    // Heart rate, calories and cadence.
    void addVitals()
    {
        const bool hasHeartrate = m_values.averageHeartrate.value_or(0) > 0;
        const int64_t calories = m_values.calories.value_or(0);
        if (m_combined && supports("vitals")) {
            // With a heart rate the calories are shown beside it even if they are 0. Without one,
            // calories stand alone, and only from 1 upwards.
            if (hasHeartrate)
                add("vitals",
                    metricsTwoValues(platform::format(metricsText("METR-HR:%ld\\U200Ab"), *m_values.averageHeartrate),
                                     platform::format(metricsText("METR-CAL:%ld\\U200Ak"), calories)));
            else if (calories >= 1)
                add("vitals", platform::format(metricsText("METR-CALv:%ld\\U200Akcal"), calories));
        }
        // The single texts do not depend on the combined setting, so a heart rate can appear both
        // here and in "vitals".
        if (supports("heartrate") && hasHeartrate)
            add("heartrate", platform::format(metricsText("METR-HRv:%ld\\U200Abpm"), *m_values.averageHeartrate));
        if (supports("calories") && calories >= 1)
            add("calories", platform::format(metricsText("METR-CALv:%ld\\U200Akcal"), calories));
        if (supports("cadence") && m_values.averageCadence.value_or(0) > 0)
            add("cadence",
                platform::format(metricsText(m_owner.useLongUnits() ? "METR-CADv:%ld\\U200Arpm" : "METR-CAD:%ld\\U200Ar"),
                                 *m_values.averageCadence));
    }

    void addPowerAndEnergy()
    {
        // Energy has no switch of its own: without "power" neither it nor the combined text is
        // made.
        if (!supports("power")) return;
        QString powerText, energyText;
        const char* powerFormat = m_owner.useLongUnits() ? "METR-POWv:%ld\\U200AWatt" : "METR-POW:%ld\\U200AW";
        const bool hasPower = m_values.averagePower.value_or(0) > 0;
        if (hasPower) powerText = platform::format(metricsText(powerFormat), *m_values.averagePower);
        add("power", powerText);
        // Effective power is given only alongside an average power. The cast cuts off decimals,
        // 211.8 becoming 211, and the lower bound of 1 keeps a fraction from showing as 0.
        if (hasPower && m_values.effectivePower.value_or(0) >= 1)
            add("power_effective", platform::format(metricsText(powerFormat), int64_t(*m_values.effectivePower)));
        if (m_values.totalEnergy.value_or(0) > 0) {
            EnergyValueTransformer energy;
            const auto kilojoules = energy.transformedValue(platform::Value(*m_values.totalEnergy));
            energyText = platform::format(metricsText("METR-ENE:%.0f\\U200AkJ"), kilojoules.toDouble());
        }
        add("energy", energyText);
        if (m_combined) {
            // If just one of the two exists, the combined text is that one alone; if neither does,
            // it is null and the key is dropped.
            if (!powerText.isNull() && !energyText.isNull())
                add("powerAndEnergy", metricsTwoValues(powerText, energyText));
            else
                add("powerAndEnergy", powerText.isNull() ? energyText : powerText);
        }
    }

    void addWeather()
    {
        // Weather is read from the activity, so a lap shows it only when its own activity could be
        // found.
        const auto weather = m_activity ? m_activity->weatherData() : nullptr;
        if (!weather) return;
        if (supports("temperature") && weather->temperature()) {
            TemperatureValueTransformer temperatures;
            temperatures.setUnitOptions(m_unitOptions);
            const auto value = temperatures.transformedValue(platform::Value(*weather->temperature()));
            add("temperature", platform::format(metricsText("METR-TEMP:%.1f\\U200A%@"), value.toDouble(),
                                                unitName(UnitName::Temperature)));
        }
        // Goes through speedText, so wind is shown in the same unit as the other speeds.
        if (supports("windSpeed") && weather->windSpeed()) add("windSpeed", speedText(weather->windSpeed()));
    }

    void addSwimLap()
    {
        if (!m_lap || !m_swim || !supports("swim")) return;
        if (m_activeLap) {
            // An active lap without a count shows 0 strokes. A resting lap gets the fixed text
            // below and no stroke type.
            add("swimStrokes", platform::format(metricsText("SWIM:%ld Strokes"),
                                                int64_t(m_lap->numberOfExerciseUnits().value_or(0))));
            add("swimStrokeType", m_lap->exerciseDescription());
        } else {
            add("swimStrokes", metricsText("SWIM:Inactive"));
        }
    }

    // Members are initialised in the order declared here, and later ones read earlier ones: the
    // swim flags need m_type, the resting flag needs m_activeLap, and the speed unit needs
    // m_nautical and m_unitOptions. Keep that order when adding fields.
    const KesaDataMetrics& m_owner;
    Activity* const m_activity;
    LapMetrics* const m_lap;
    const MetricsValues m_values;
    const std::shared_ptr<KesaActivityType> m_type;
    const bool m_swim, m_nautical, m_activeLap, m_restingSwimLap, m_combined;
    const int64_t m_unitOptions;
    const bool m_hasDuration, m_hasDistance;
    SpeedValueTransformer m_speeds;
    const QString m_speedUnit;
    QString m_ascentText, m_descentText;
    std::vector<std::pair<const char*, QString>> m_texts;
};

} // namespace

KesaDataMetrics::KesaDataMetrics(int64_t unitOptions, std::optional<QSet<QString>> configuration)
    : m_unitOptions(unitOptions), m_config(std::move(configuration))
{
}

// No configuration at all means every metric is supported, while an empty set means none is.
bool KesaDataMetrics::isSupportedMetric(const QString& key) const { return !m_config || m_config->contains(key); }

// Adds to the current map or overwrites one entry. A null text is ignored and does not remove an
// existing one. The next update replaces the whole map, so the entry lasts only until then.
void KesaDataMetrics::addPropertyNamed(const QString& key, const QString& text)
{
    if (text.isNull()) return;
    std::lock_guard lock(m_metricsMutex);
    m_metrics[key] = text;
}

// The reference belongs to the calling thread's set: do not hand it to another thread or keep it
// past the next call on this one.
const platform::DateFormatter& KesaDataMetrics::keptDateFormatter(platform::DateFormatter::Style dateStyle,
                                                                 platform::DateFormatter::Style timeStyle,
                                                                 const QString& timeZoneName)
{
    // One set per thread, so that updates on two threads never share a formatter.
    thread_local KeptDateFormatters kept;
    return kept.formatter(dateStyle, timeStyle, timeZoneName);
}

Activity* KesaDataMetrics::currentActivity() const
{
    if (m_activity) return m_activity;
    // The cast gives null when the lap belongs to something other than an Activity; the update
    // then works from the lap's values alone.
    return m_lap ? dynamic_cast<Activity*>(m_lap->activity()) : nullptr;
}

// Returns a copy made under the lock, so the caller can walk through it while another thread
// installs a new map.
KesaDataMetrics::Metrics KesaDataMetrics::metrics() const
{
    std::lock_guard lock(m_metricsMutex);
    return m_metrics;
}

void KesaDataMetrics::setMetrics(Metrics metrics)
{
    std::lock_guard lock(m_metricsMutex);
    // The map is exchanged in one go, so a reader sees the old texts or the new ones, never a
    // mixture.
    m_metrics = std::move(metrics);
}

QString KesaDataMetrics::metric(const QString& key) const
{
    std::lock_guard lock(m_metricsMutex);
    const auto found = m_metrics.find(key);
    // An unknown key yields a null string, the same answer as for a metric that had no value.
    return found == m_metrics.end() ? QString() : found->second;
}

void KesaDataMetrics::updateForActivityOrLap(Activity& activity)
{
    // The pointer is held only for the duration of the update, so the object keeps no reference to
    // an activity that may be gone later.
    m_activity = &activity;
    m_lap = nullptr;
    updateProperties();
    m_activity = nullptr;
}

void KesaDataMetrics::updateForActivityOrLap(LapMetrics& lap)
{
    // Cleared because currentActivity prefers m_activity; left set, it would pair the lap with the
    // wrong activity.
    m_activity = nullptr;
    m_lap = &lap;
    updateProperties();
    m_lap = nullptr;
}

void KesaDataMetrics::updateProperties()
{
    // All formatting happens before setMetrics takes the lock, so readers are blocked only while
    // the map is moved in. Either the activity or the lap must be set at this point.
    setMetrics(MetricsUpdate(*this, currentActivity(), currentLap()).run());
}

// Builds its map directly, without consulting the configuration, so equipment texts do not depend
// on which metrics are supported.
void KesaDataMetrics::updateForEquipment(const KesaDataMetricsEquipment& item)
{
    Metrics metrics;
    const auto add = [&metrics](const char* key, const QString& text) {
        if (!text.isNull()) metrics[QString::fromLatin1(key)] = text;
    };
    add("name", item.name());
    add("brand", item.brand());
    add("nameAndBrand", item.nameAndBrand());
    if (const auto date = item.date()) {
        // The empty zone name selects the computer's zone, as equipment brings none of its own.
        add("date", keptDateFormatter(platform::DateFormatter::Style::Medium, platform::DateFormatter::Style::None, {})
                        .stringFromDate(*date));
    }
    const bool metricDistance = units::isIncludedUnitFlag(m_unitOptions, kUnitOptionMetricDistance);
    // Distance, duration and usage count are always written, an absent value as 0. For an
    // activity, a distance that is absent or 0 is left out instead.
    add("distance", platform::format(metricsText("METR-DIST:%.2f\\U200A%@"),
                                     units::distanceFromMetres(item.distance().value_or(0), metricDistance),
                                     units::unitName(UnitName::Distance, m_unitOptions)));
    TimeIntervalValueTransformer durations;
    durations.setUnitOptions(m_unitOptions);
    add("duration", metricsTextOf(durations.transformedValue(platform::Value(item.duration().value_or(0)))));
    add("usageCount", platform::format(metricsText("METR-EQUSE:%ldx"), item.usageCount().value_or(0)));

    const double ascent = item.ascent().value_or(0);
    const double descent = item.descent().value_or(0);
    // As with activities, one non-zero value brings both texts, and here the combined one as well.
    if (ascent != 0 || descent != 0) {
        const bool metric = units::isIncludedUnitFlag(m_unitOptions, kUnitOptionMetricElevation);
        const auto text = [&](double metres) {
            return platform::format(metricsText("METR-SDIST:%.0f\\U200A%@"), units::smallDistanceFromMetres(metres, metric),
                                    units::unitName(UnitName::SmallDistance, m_unitOptions));
        };
        add("ascent", text(ascent));
        add("descent", text(descent));
        add("elevation", metricsTwoValues(text(ascent), text(descent)));
    }

    QString priceText;
    // A price that is absent or 0 leaves the text null instead of showing an amount of zero.
    if (item.price().value_or(0) > 0) {
        const platform::NumberFormatter currency(platform::NumberFormatter::Style::Currency);
        priceText = currency.stringFromNumber(*item.price());
    }
    const QString store = item.store();
    // Price and store share one entry: both are joined, a store alone stands by itself, and with
    // neither the key is left out.
    if (!store.isEmpty())
        priceText = priceText.isEmpty() ? store : platform::format(metricsText("METR-EQSTORE:%@ @ %@"), priceText, store);
    add("price", priceText);
    setMetrics(std::move(metrics));
}

#include "src/core/charts/KesaDataMetrics.h"

#include "platform/foundation/DateFormatter.h"
#include "platform/foundation/Format.h"
#include "platform/foundation/NumberFormatter.h"
#include "platform/foundation/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/units/CoordinateValueTransformer.h"
#include "src/core/units/EnergyValueTransformer.h"
#include "src/core/units/FriendlyTimeOfDayValueTransformer.h"
#include "src/core/model/LapMetrics.h"
#include "src/core/units/SpeedValueTransformer.h"
#include "src/core/units/TemperatureValueTransformer.h"
#include "src/core/units/TimeIntervalValueTransformer.h"
#include "src/core/units/Units.h"

#include <cmath>

namespace {

QString metricsText(const char* key) { return platform::localized(QString::fromUtf8(key)); }

// The values of an activity or a lap that the texts are made of.
struct MetricsValues {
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
    if (l.effectivePower()) effective = double(*l.effectivePower());
    return {l.date(),         l.startDate(),   l.duration(),       l.rawDuration(),      l.distance(),
            l.rawDistance(),  l.minSpeed(),    l.maxSpeed(),       l.averageSpeed(),     l.ascent(),
            l.descent(),      l.totalEnergy(), effective,          l.averageHeartrate(), l.calories(),
            l.averageCadence(), l.averagePower()};
}

QString metricsTextOf(const platform::Value& value) { return value.isString() ? value.toString() : QString(); }

QString metricsTwoValues(const QString& first, const QString& second)
{
    return platform::format(metricsText("METR-TWOVAL:%@\\U200A/\\U200A%@"), first, second);
}

platform::TimeZone metricsTimeZone(const Activity* activity)
{
    if (activity && !activity->timeZoneName().isEmpty())
        if (auto zone = platform::TimeZone::fromName(activity->timeZoneName())) return *zone;
    return platform::TimeZone::local();
}

} // namespace

KesaDataMetrics::KesaDataMetrics(std::optional<QSet<QString>> configuration) : m_config(std::move(configuration)) {}

bool KesaDataMetrics::isSupportedMetric(const QString& key) const { return !m_config || m_config->contains(key); }

void KesaDataMetrics::addPropertyNamed(const QString& key, const QString& text)
{
    if (text.isNull()) return;
    std::lock_guard lock(m_metricsMutex);
    m_metrics[key] = text;
}

platform::DateFormatter& KesaDataMetrics::dateFormatter()
{
    // Each update sets the zone and the style before use: one formatter per thread, so that
    // updates on two threads never reconfigure a formatter the other is using.
    thread_local platform::DateFormatter formatter = [] {
        platform::DateFormatter f;
        f.setDateStyle(platform::DateFormatter::Style::Medium);
        f.setTimeStyle(platform::DateFormatter::Style::None);
        return f;
    }();
    return formatter;
}

platform::DateFormatter& KesaDataMetrics::timeFormatter()
{
    thread_local platform::DateFormatter formatter = [] {
        platform::DateFormatter f;
        f.setDateStyle(platform::DateFormatter::Style::None);
        f.setTimeStyle(platform::DateFormatter::Style::Short);
        return f;
    }();
    return formatter;
}

Activity* KesaDataMetrics::currentActivity() const
{
    if (m_activity) return m_activity;
    return m_lap ? dynamic_cast<Activity*>(m_lap->activity()) : nullptr;
}

KesaDataMetrics::Metrics KesaDataMetrics::metrics() const
{
    std::lock_guard lock(m_metricsMutex);
    return m_metrics;
}

void KesaDataMetrics::setMetrics(Metrics metrics)
{
    std::lock_guard lock(m_metricsMutex);
    m_metrics = std::move(metrics);
}

QString KesaDataMetrics::metric(const QString& key) const
{
    std::lock_guard lock(m_metricsMutex);
    const auto found = m_metrics.find(key);
    return found == m_metrics.end() ? QString() : found->second;
}

void KesaDataMetrics::updateForActivityOrLap(Activity& activity)
{
    m_activity = &activity;
    m_lap = nullptr;
    updateProperties();
    m_activity = nullptr;
}

void KesaDataMetrics::updateForActivityOrLap(LapMetrics& lap)
{
    m_activity = nullptr;
    m_lap = &lap;
    updateProperties();
    m_lap = nullptr;
}

void KesaDataMetrics::updateProperties()
{
    Activity* activity = currentActivity();
    LapMetrics* lap = currentLap();
    const MetricsValues v = lap ? metricsValuesOf(*lap) : metricsValuesOf(*activity);
    const auto type = activity ? activity->activityType() : nullptr;
    const bool swim = type && type->isSwimmingActivity();
    const bool nautical = type && type->usesNauticalUnits();
    const bool activeLap = lap && lap->isActiveExercise().value_or(false);
    const bool restingSwimLap = lap && swim && !activeLap;
    const bool combined = !m_skipCombinedMetrics;
    const auto& preferences = AppPreferences::sharedPreferences();
    const int64_t unitOptions = units::currentUnitOptions();

    std::vector<std::pair<const char*, QString>> texts;
    const auto add = [&texts](const char* key, const QString& text) { texts.emplace_back(key, text); };

    // Where and when.
    const QString locationAndRoute = activity ? activity->trimmedLocationAndRoute() : QString();
    QString dateText;
    if (v.date) {
        auto& formatter = dateFormatter();
        formatter.setTimeZone(metricsTimeZone(activity));
        formatter.setDateStyle(m_useShortDateStyle ? platform::DateFormatter::Style::Short
                                                   : platform::DateFormatter::Style::Medium);
        dateText = formatter.stringFromDate(*v.date);
    }
    QString location = locationAndRoute;
    if (location.isEmpty()) location = dateText;
    if (location.isEmpty() && activity && activity->extents()) {
        CoordinateValueTransformer coordinates;
        location = metricsTextOf(coordinates.transformedValue(platform::Value(activity->extents()->center())));
    }
    add("location", location);
    add("locationOnly", locationAndRoute);
    if (lap && type) {
        const QString part = type->localizedActivityPartName();
        const QString group = type->localizedExerciseGroupName();
        if (!part.isEmpty() && !group.isEmpty())
            add("laps", platform::format(metricsText("COLLECTION-PART:%@ %ld/%@ %ld"), part, lap->lapNumber(), group,
                                         lap->exerciseGroup().value_or(0) + 1));
        else if (!part.isEmpty())
            add("laps", platform::format(metricsText("COLLECTION-PART:%@ %ld"), part, lap->lapNumber()));
    }
    if (!locationAndRoute.isEmpty()) add("date-inline", dateText);
    add("date", dateText);

    const bool hasDuration = v.duration.value_or(0) > 0;
    const bool hasDistance = v.distance.value_or(0) > 0;
    if (isSupportedMetric(QStringLiteral("duration"))) {
        TimeIntervalValueTransformer durations;
        durations.setShortFormatUnits(true);
        if (hasDuration && v.rawDuration)
            add("totalDuration", metricsTextOf(durations.transformedValue(platform::Value(*v.rawDuration))));
        if (v.duration) add("duration", metricsTextOf(durations.transformedValue(platform::Value(*v.duration))));
    }
    if (isSupportedMetric(QStringLiteral("timeOfDay")) && v.date) {
        FriendlyTimeOfDayValueTransformer timeOfDay;
        add("timeOfDay", metricsTextOf(timeOfDay.transformedValue(platform::Value(*v.date))));
    }
    if (isSupportedMetric(QStringLiteral("time")) && v.startDate) {
        auto& formatter = timeFormatter();
        formatter.setTimeZone(metricsTimeZone(activity));
        add("time", formatter.stringFromDate(*v.startDate));
    }

    // Distances by the type's units: swim distances, nautical miles or the distance unit.
    const auto distanceText = [&](double metres) {
        double value;
        QString unit;
        if (swim) {
            const bool metric = units::isIncludedUnitFlag(unitOptions, kUnitOptionMetricSwimDistance);
            value = units::swimDistanceFromMetres(metres, metric);
            unit = preferences.swimDistanceUnitName();
        } else if (nautical) {
            value = units::nauticalMilesFromMetres(metres);
            unit = preferences.nauticalDistanceUnitName();
        } else {
            value = units::distanceFromMetres(metres, units::isIncludedUnitFlag(unitOptions, kUnitOptionMetricDistance));
            unit = preferences.distanceUnitName();
        }
        return platform::format(metricsText("METR-DIST:%.2f\\U200A%@"), value, unit);
    };
    if (!restingSwimLap) {
        if (isSupportedMetric(QStringLiteral("distanceRaw")) && v.rawDistance)
            add("totalDistance", distanceText(*v.rawDistance));
        if (isSupportedMetric(QStringLiteral("distance")) && hasDistance) add("distance", distanceText(*v.distance));
    }

    const auto smallDistanceText = [&](double metres) {
        const bool metric = units::isIncludedUnitFlag(unitOptions, kUnitOptionMetricElevation);
        return platform::format(metricsText("METR-SDIST:%.0f\\U200A%@"), units::smallDistanceFromMetres(metres, metric),
                                preferences.smallDistanceUnitName());
    };
    QString ascentText, descentText;
    if (isSupportedMetric(QStringLiteral("ascent")) &&
        (v.ascent.value_or(0) != 0 || v.descent.value_or(0) != 0)) {
        ascentText = smallDistanceText(v.ascent.value_or(0));
        descentText = smallDistanceText(v.descent.value_or(0));
    }
    add("ascent", ascentText);
    add("descent", descentText);

    // Speeds and paces.
    SpeedValueTransformer speeds;
    speeds.setUsesNauticalUnits(nautical);
    const QString speedUnit = nautical ? preferences.nauticalSpeedUnitName() : preferences.speedUnitName();
    const auto speedText = [&](std::optional<double> speed) {
        const auto value = speeds.transformedValue(speed ? platform::Value(*speed) : platform::Value());
        if (!value.isNumber()) return QString();
        return platform::format(metricsText("METR-SPEED:%.1f\\U200A%@"), value.toDouble(), speedUnit);
    };
    std::unique_ptr<PaceValueTransformer> paces =
        swim ? std::make_unique<SwimPaceValueTransformer>() : std::make_unique<PaceValueTransformer>();
    const QString paceUnit = swim ? preferences.swimPaceUnitName() : preferences.paceUnitName();
    const auto plainPaceText = [&](std::optional<double> speed) {
        return metricsTextOf(paces->transformedValue(platform::Value(speed.value_or(0))));
    };
    const auto paceText = [&](std::optional<double> speed) {
        const QString pace = plainPaceText(speed);
        return pace.isNull() ? QString() : platform::format(metricsText("METR-PACE:%@\\U200A%@"), pace, paceUnit);
    };
    QString minSpeed, maxSpeed, avgSpeed, avgPace, minPace, maxPace, avgSpeedPace, avgPaceSpeed;
    if (isSupportedMetric(QStringLiteral("speed")) && hasDuration && hasDistance && !restingSwimLap) {
        minSpeed = speedText(v.minSpeed);
        maxSpeed = speedText(v.maxSpeed);
        avgSpeed = speedText(v.averageSpeed);
        avgPace = paceText(v.averageSpeed);
        minPace = paceText(v.minSpeed);
        maxPace = paceText(v.maxSpeed);
        if (combined) {
            const QString pace = plainPaceText(v.averageSpeed);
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
    if (combined && !ascentText.isNull() && !descentText.isNull() && isSupportedMetric(QStringLiteral("elevation")))
        add("elevation", metricsTwoValues(ascentText, descentText));
    add("avgSpeedPace", avgSpeedPace);
    add("avgPaceSpeed", avgPaceSpeed);

    // Heart rate, calories, cadence, power and energy.
    const bool hasHeartrate = v.averageHeartrate.value_or(0) > 0;
    const int64_t calories = v.calories.value_or(0);
    if (combined && isSupportedMetric(QStringLiteral("vitals"))) {
        if (hasHeartrate)
            add("vitals", metricsTwoValues(platform::format(metricsText("METR-HR:%ld\\U200Ab"), *v.averageHeartrate),
                                           platform::format(metricsText("METR-CAL:%ld\\U200Ak"), calories)));
        else if (calories >= 1)
            add("vitals", platform::format(metricsText("METR-CALv:%ld\\U200Akcal"), calories));
    }
    if (isSupportedMetric(QStringLiteral("heartrate")) && hasHeartrate)
        add("heartrate", platform::format(metricsText("METR-HRv:%ld\\U200Abpm"), *v.averageHeartrate));
    if (isSupportedMetric(QStringLiteral("calories")) && calories >= 1)
        add("calories", platform::format(metricsText("METR-CALv:%ld\\U200Akcal"), calories));
    if (isSupportedMetric(QStringLiteral("cadence")) && v.averageCadence.value_or(0) > 0)
        add("cadence", platform::format(metricsText(m_useLongUnits ? "METR-CADv:%ld\\U200Arpm" : "METR-CAD:%ld\\U200Ar"),
                                        *v.averageCadence));
    QString powerText, energyText;
    if (isSupportedMetric(QStringLiteral("power"))) {
        const char* powerFormat = m_useLongUnits ? "METR-POWv:%ld\\U200AWatt" : "METR-POW:%ld\\U200AW";
        const bool hasPower = v.averagePower.value_or(0) > 0;
        if (hasPower) powerText = platform::format(metricsText(powerFormat), *v.averagePower);
        add("power", powerText);
        if (hasPower && v.effectivePower.value_or(0) >= 1)
            add("power_effective", platform::format(metricsText(powerFormat), int64_t(*v.effectivePower)));
        if (v.totalEnergy.value_or(0) > 0) {
            EnergyValueTransformer energy;
            const auto kilojoules = energy.transformedValue(platform::Value(*v.totalEnergy));
            energyText = platform::format(metricsText("METR-ENE:%.0f\\U200AkJ"), kilojoules.toDouble());
        }
        add("energy", energyText);
        if (combined) {
            if (!powerText.isNull() && !energyText.isNull())
                add("powerAndEnergy", metricsTwoValues(powerText, energyText));
            else
                add("powerAndEnergy", powerText.isNull() ? energyText : powerText);
        }
    }

    // Weather.
    const auto weather = activity ? activity->weatherData() : nullptr;
    if (weather && isSupportedMetric(QStringLiteral("temperature")) && weather->temperature()) {
        TemperatureValueTransformer temperatures;
        const auto value = temperatures.transformedValue(platform::Value(*weather->temperature()));
        add("temperature", platform::format(metricsText("METR-TEMP:%.1f\\U200A%@"), value.toDouble(),
                                            preferences.temperatureUnitName()));
    }
    if (weather && isSupportedMetric(QStringLiteral("windSpeed")) && weather->windSpeed())
        add("windSpeed", speedText(weather->windSpeed()));

    // Swimming laps.
    if (lap && swim && isSupportedMetric(QStringLiteral("swim"))) {
        if (activeLap) {
            add("swimStrokes", platform::format(metricsText("SWIM:%ld Strokes"),
                                                int64_t(lap->numberOfExerciseUnits().value_or(0))));
            add("swimStrokeType", lap->exerciseDescription());
        } else {
            add("swimStrokes", metricsText("SWIM:Inactive"));
        }
    }

    Metrics metrics;
    for (const auto& [key, text] : texts)
        if (!text.isNull()) metrics[QString::fromLatin1(key)] = text;
    setMetrics(std::move(metrics));
}

void KesaDataMetrics::updateForEquipment(const KesaDataMetricsEquipment& item)
{
    const auto& preferences = AppPreferences::sharedPreferences();
    const int64_t unitOptions = units::currentUnitOptions();
    Metrics metrics;
    const auto add = [&metrics](const char* key, const QString& text) {
        if (!text.isNull()) metrics[QString::fromLatin1(key)] = text;
    };
    add("name", item.name());
    add("brand", item.brand());
    add("nameAndBrand", item.nameAndBrand());
    if (const auto date = item.date()) {
        auto& formatter = dateFormatter();
        formatter.setTimeZone(platform::TimeZone::local());
        formatter.setDateStyle(platform::DateFormatter::Style::Medium);
        formatter.setTimeStyle(platform::DateFormatter::Style::None);
        add("date", formatter.stringFromDate(*date));
    }
    const bool metricDistance = units::isIncludedUnitFlag(unitOptions, kUnitOptionMetricDistance);
    add("distance", platform::format(metricsText("METR-DIST:%.2f\\U200A%@"),
                                     units::distanceFromMetres(item.distance().value_or(0), metricDistance),
                                     preferences.distanceUnitName()));
    TimeIntervalValueTransformer durations;
    add("duration", metricsTextOf(durations.transformedValue(platform::Value(item.duration().value_or(0)))));
    add("usageCount", platform::format(metricsText("METR-EQUSE:%ldx"), item.usageCount().value_or(0)));

    const double ascent = item.ascent().value_or(0);
    const double descent = item.descent().value_or(0);
    if (ascent != 0 || descent != 0) {
        const bool metric = units::isIncludedUnitFlag(unitOptions, kUnitOptionMetricElevation);
        const auto text = [&](double metres) {
            return platform::format(metricsText("METR-SDIST:%.0f\\U200A%@"), units::smallDistanceFromMetres(metres, metric),
                                    preferences.smallDistanceUnitName());
        };
        add("ascent", text(ascent));
        add("descent", text(descent));
        add("elevation", metricsTwoValues(text(ascent), text(descent)));
    }

    QString priceText;
    if (item.price().value_or(0) > 0) {
        const platform::NumberFormatter currency(platform::NumberFormatter::Style::Currency);
        priceText = currency.stringFromNumber(*item.price());
    }
    const QString store = item.store();
    if (!store.isEmpty())
        priceText = priceText.isEmpty() ? store : platform::format(metricsText("METR-EQSTORE:%@ @ %@"), priceText, store);
    add("price", priceText);
    setMetrics(std::move(metrics));
}

/*
 * Computes what the weather popover shows: the condition choice, the feels-like text, the heading
 * and the visible buttons. selectionForCondition and conditionForChoice are counterparts, one
 * turning a stored name into indexes and the other turning indexes back into a name, so both must
 * be given the same groups in the same order. headingForActivity collects date, region path and
 * start coordinate and leaves the choice among them to headingWithDate. No state is kept between
 * calls; only applyManualEntryDefaults changes its argument.
 */
#include "src/presentation/browsing/WeatherViewRules.h"

#include "BRFramework/geo/BRMapCountryCode.h"
#include "BRFramework/geo/BRMapCountryIndex.h"
#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/units/CoordinateValueTransformer.h"
#include "src/core/units/TemperatureValueTransformer.h"

namespace WeatherViewRules {

namespace {

QString text(const char* key) { return platform::localized(QString::fromUtf8(key)); }

} // namespace

// Three entries give 1, one or two give 0. An empty group also gives 0, so a caller must rule that
// out before indexing.
size_t shownEntryIndex(const std::vector<LocalizedNameMapPtr>& group) { return group.size() > 2 ? 1 : 0; }

ConditionSelection selectionForCondition(const ConditionGroups& groups, const QString& condition, bool fallBackToLastGroup)
{
    // A null condition skips the search and goes straight to the fallback; an empty but non-null
    // one is still compared.
    if (!condition.isNull()) {
        for (size_t g = 0; g < groups.size(); ++g) {
            const auto& group = groups[g];
            for (size_t e = 0; e < group.size(); ++e) {
                if (!group[e] || group[e]->name() != condition) continue;
                ConditionSelection selection{g, std::nullopt};
                // A match at entry 2 of a three-entry group gives modifier 2; a single-entry group
                // leaves it unset, as there is nothing to choose.
                if (group.size() >= 2) selection.modifier = e;
                return selection;
            }
        }
    }
    if (fallBackToLastGroup && !groups.empty()) return ConditionSelection{groups.size() - 1, std::nullopt};
    return {};
}

QString conditionForChoice(const ConditionGroups& groups, size_t group, std::optional<size_t> modifier)
{
    if (group >= groups.size() || groups[group].empty()) return QString();
    const auto& entries = groups[group];
    // No modifier becomes entries.size(), one past the end, so the next test catches both a
    // missing and a too large one. With three entries, 5 or none gives entry 1, while 2 stays 2.
    size_t entry = modifier.value_or(entries.size());
    if (entry >= entries.size()) entry = shownEntryIndex(entries);
    return entries[entry] ? entries[entry]->name() : QString();
}

void applyManualEntryDefaults(KesaWeatherData& record)
{
    if (!record.hasCondition()) record.setCondition(QStringLiteral("clear"));
    if (!record.hasWindDirection()) record.setWindDirection(QStringLiteral("NONE"));
}

QString feelsLikeText(const KesaWeatherData& record)
{
    const std::optional<double> apparent = record.apparentTemperature();
    if (!apparent) return QString();
    const TemperatureDisplayValueTransformer transformer;
    return platform::format(text("UI:Weather:Label:Feels Like %@"), transformer.transformedValue(platform::Value(*apparent)));
}

QString formattedCoordinate(const BRMapCoordinate* coordinate)
{
    if (!coordinate || !coordinate->isValid()) return QString();
    // The transformer reads the "latitude" and "longitude" keys of a model coordinate.
    const auto copy = std::make_shared<GeoCoordinate>(coordinate->latitude(), coordinate->longitude(), 0, 0);
    return CoordinateValueTransformer().transformedValue(platform::Value(std::static_pointer_cast<platform::Object>(copy))).toString();
}

QString formatDate(std::optional<platform::Date> date)
{
    if (!date) return QString();
    platform::DateFormatter formatter;
    formatter.setDateStyle(platform::DateFormatter::Style::Medium);
    formatter.setTimeStyle(platform::DateFormatter::Style::None);
    return formatter.stringFromDate(*date);
}

BRMapCoordinatePtr startCoordinateOfActivity(const Activity& activity)
{
    const GeoCoordinatePtr start = activity.startLocation();
    if (!start || !start->isValid()) return nullptr;
    BRMapCoordinatePtr coordinate = BRMapCoordinate::mapCoordinateWithLatitude(start->latitude(), start->longitude(), 0);
    // The map coordinate applies its own validity test, so a start that passed the first check can
    // still give null.
    return coordinate->isValid() ? coordinate : nullptr;
}

QString headingWithDate(const QString& dateText, const QString& regionPath, const QString& coordinateText)
{
    QString place = regionPath;
    // Null and empty texts count alike here, so callers can pass the null results of formatDate
    // and formattedCoordinate unchecked.
    if (place.isEmpty()) place = coordinateText;
    if (place.isEmpty()) place = text("GRP:Location unknown");
    if (!dateText.isEmpty()) return platform::format(text("UI:Weather:Label:Conditions on %@ in %@"), dateText, place);
    return platform::format(text("UI:Weather:Label:Conditions in %@"), place);
}

QString headingForActivity(const Activity& activity)
{
    std::optional<QString> countryName;
    const QString code = activity.regionInfoCountryCode().trimmed();
    if (!code.isEmpty()) {
        // The index is searched with the trimmed, upper-case code, so " de " is looked up as "DE".
        // A code it does not know leaves countryName unset.
        const BRMapCountryCodePtr country = BRMapCountryIndex::countryISOIndex().value(code.toUpper());
        if (country) countryName = country->localizedName();
    }
    const QString path = activity.regionPathWithSeparator(text("UI:OSX:Label:Region-Path:Sentence:,"), true, false, false,
                                                          true, countryName);
    const BRMapCoordinatePtr start = startCoordinateOfActivity(activity);
    return headingWithDate(formatDate(activity.date()), path, formattedCoordinate(start.get()));
}

QString headingForLocation(const QString& location)
{
    if (location.isEmpty()) return QString();
    return platform::format(text("UI:Weather:Label:Current Conditions in %@"), location);
}

PopoverControls controlsForState(const PopoverState& state)
{
    PopoverControls controls;
    // For an empty, editable record with a coordinate, a configured service and no earlier
    // success, manual entry and refetch show together; once fetching is true, progress alone
    // remains.
    controls.manualEntryVisible = !state.fetching && !state.hasAnyWeatherInformation && state.editable;
    controls.progressVisible = state.fetching;
    controls.refetchVisible = state.hasCoordinate && state.serviceConfigured && !state.fetching && !state.didGatherWeatherData;
    return controls;
}

} // namespace WeatherViewRules

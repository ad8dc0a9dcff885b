#pragma once

#include "BRFramework/geo/BRMapCoordinate.h"
#include "platform/foundation/values/Date.h"
#include "src/core/model/KesaWeatherData.h"
#include "src/core/settings/LocalizedNameMap.h"

#include <QString>
#include <memory>
#include <optional>
#include <vector>

class Activity;

// The weather popover's rules without widgets: the condition groups behind the condition pop-up
// and its light / normal / heavy modifier, the heading, the feels-like text and which buttons show.
namespace WeatherViewRules {

// The condition groups (AppPreferences::weatherCarouselData): each one entry, or three ordered
// light, normal, heavy; the last group holds "unknown".
using ConditionGroups = std::vector<std::vector<LocalizedNameMapPtr>>;

// The entry a group shows in the pop-up: the middle one of a group of more than two, else the first.
size_t shownEntryIndex(const std::vector<LocalizedNameMapPtr>& group);

// The pop-up item (group index) and modifier segment (entry index, only in groups of two or more
// entries) of a condition.
struct ConditionSelection {
    std::optional<size_t> group;
    std::optional<size_t> modifier;
    bool operator==(const ConditionSelection&) const = default;
};
// The first group holding the condition. Unmatched: with fallBackToLastGroup the last group without
// modifier (a condition no group knows reads as "unknown"), else nothing; no groups: nothing.
ConditionSelection selectionForCondition(const ConditionGroups& groups, const QString& condition,
                                         bool fallBackToLastGroup);

// The condition a choice stores: entry `modifier` of group `group`; without a modifier, or one the
// group does not have, the middle entry of a group of more than two, else its first. Null for a
// group that does not exist.
QString conditionForChoice(const ConditionGroups& groups, size_t group, std::optional<size_t> modifier);

// Manual entry on a record: a missing condition becomes "clear", a missing wind direction "NONE".
void applyManualEntryDefaults(KesaWeatherData& record);

// "UI:Weather:Label:Feels Like %@" with the apparent temperature in the current temperature unit;
// empty when the record has no apparent temperature.
QString feelsLikeText(const KesaWeatherData& record);

// --- Headings ---
// A valid coordinate as text (decimal degrees with hemispheres); null for none or an invalid one.
QString formattedCoordinate(const BRMapCoordinate* coordinate);
// The date in the medium date style without time (current zone); null without a date.
QString formatDate(std::optional<platform::Date> date);
// Place: the region path (reversed from the city, long country name), else the start coordinate,
// else "GRP:Location unknown"; with a date "Conditions on <date> in <place>", else "Conditions in".
QString headingForActivity(const Activity& activity);
QString headingWithDate(const QString& dateText, const QString& regionPath, const QString& coordinateText);
// "UI:Weather:Label:Current Conditions in %@"; null without a location.
QString headingForLocation(const QString& location);
// The map coordinate of the activity's valid start location; null without one.
BRMapCoordinatePtr startCoordinateOfActivity(const Activity& activity);

// --- The popover's buttons ---
struct PopoverState {
    bool hasCoordinate = false;
    bool serviceConfigured = false; // the weather service's address and key are set
    bool fetching = false;
    bool didGatherWeatherData = false;
    bool hasAnyWeatherInformation = false;
    bool editable = false;
};
struct PopoverControls {
    bool manualEntryVisible = false;
    bool progressVisible = false;
    bool refetchVisible = false;
    bool operator==(const PopoverControls&) const = default;
};
// Manual entry only while no request runs, the record is empty and the view editable; progress
// while a request runs; fetch again with a coordinate and a configured service, no request running
// and none succeeded yet.
PopoverControls controlsForState(const PopoverState& state);

} // namespace WeatherViewRules

#pragma once

#include "platform/foundation/values/Value.h"
#include "BRFramework/geo/BRMapCountryIndex.h"
#include "src/core/model/Activity.h"

#include <QString>
#include <optional>
#include <span>
#include <vector>

// Where an activity took place, named by the offline region index (BRMapCountryIndex): a country
// code, a division and the nearest city, found from the start location, else the end location,
// else the first track point that lies in a division. The results are the activity's stored
// region fields, written through its setters (so observed and undoable like any edit).
// Main thread, like every change of an activity; no state of its own.
class ActivityRegion {
public:
    // Keys of the region information dictionary (each present only when its field is set).
    static constexpr const char* kRegionInfoStartLocationKey = "kActivityRegionInfoDictionaryStartLocationKey";
    static constexpr const char* kRegionInfoEndLocationKey = "kActivityRegionInfoDictionaryEndLocationKey";
    static constexpr const char* kRegionInfoCountryCodeKey = "kActivityRegionInfoDictionaryCountryCodeKey";
    static constexpr const char* kRegionInfoDivisionKey = "kActivityRegionInfoDictionaryDivisionKey";
    static constexpr const char* kRegionInfoCityKey = "kActivityRegionInfoDictionaryCityKey";

    static bool hasRegionInformation(const Activity& activity);
    static bool hasFullRegionInformation(const Activity& activity);
    static bool hasCountryDivisionRegionInformation(const Activity& activity);

    // For an activity without track coordinates: start and end become the coordinate when both
    // are unset or both are set and equal; when they differ they stay.
    static void updateStartEndLocationForTrackLessActivity(Activity& activity, const GeoCoordinatePtr& coordinate);
    // Start and end become the coordinate of the set city of the set division, else the centre of
    // the division's first polygon; nothing when the division is not found (or without an index).
    static void autoSetStartEndLocationToCityCoordinate(Activity& activity);
    static void autoSetStartEndLocationToCityCoordinate(Activity& activity, const BRMapCountryIndex* index);

    // Determines country code, division and city (nothing without a stored start location, or
    // with a country code already set unless forced). The track is the last resort.
    static void updateRegionInformation(Activity& activity, bool force, std::span<const TrackPoint> track = {});
    // The same against another index (nothing without one).
    static void updateRegionInformation(Activity& activity, bool force, std::span<const TrackPoint> track,
                                        const BRMapCountryIndex* index);
    // The division of the first track point with a valid coordinate that lies in one of the
    // candidates; *infoIndex gets that candidate's position.
    static BRMapCountryDivisionPtr mapCountryDivisionUsingTrack(std::span<const TrackPoint> track,
                                                                const BRMapCountryIndex& index,
                                                                const std::vector<BRMapPolygonInfo>& candidates,
                                                                size_t* infoIndex);

    // The stored locations and region fields; nullopt when none is set.
    static std::optional<platform::ValueDictionary> regionInfoDictionary(const Activity& activity);
    // Sets each field whose key is present, through its setter.
    static void copyRegionInformationFromInfoDictionary(Activity& activity, const platform::ValueDictionary& info);

    // Activity::regionPathWithSeparator, the long form naming the country by its display name.
    static QString regionPathWithSeparator(const Activity& activity, const QString& separator, bool includeCity,
                                           bool includeLocation, bool includeRoute, bool reverse, bool longCountry);
};

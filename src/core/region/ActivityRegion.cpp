// Where the activity took place: country, division and city from the offline region index, and
// its start and end for activities without a track.
#include "src/core/region/ActivityRegion.h"

#include "platform/foundation/values/DebugLog.h"
#include "platform/foundation/values/Log.h"

#include <QDateTime>

using platform::Value;

namespace {

BRMapCoordinate mapCoordinateOf(const GeoCoordinate& coordinate)
{
    return BRMapCoordinate(coordinate.latitude(), coordinate.longitude(), 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Start and end

void ActivityRegion::updateStartEndLocationForTrackLessActivity(Activity& activity, const GeoCoordinatePtr& coordinate)
{
    if (activity.hasTrackFlag(TrackFlagCoordinates)) return;
    const GeoCoordinatePtr& start = activity.storedStartLocation();
    const GeoCoordinatePtr& end = activity.storedEndLocation();
    // Both tests are taken before the first setter runs, because setting the start changes what is
    // being compared. With only one location set neither test holds, and the activity stays as it
    // is.
    const bool bothUnset = !start && !end;
    const bool bothEqual = start && end && start->isEqualToCoordinate(*end);
    if (!bothUnset && !bothEqual) return;
    // Both setters get the same pointer, so the pair stays equal and a later call with another
    // coordinate can move it again.
    activity.setStartLocation(coordinate);
    activity.setEndLocation(coordinate);
}

void ActivityRegion::autoSetStartEndLocationToCityCoordinate(Activity& activity)
{
    autoSetStartEndLocationToCityCoordinate(activity, BRMapCountryIndex::sharedIndex().get());
}

void ActivityRegion::autoSetStartEndLocationToCityCoordinate(Activity& activity, const BRMapCountryIndex* index)
{
    // A city is not required here, since the division's outline can supply a coordinate without
    // one.
    if (!index || !hasCountryDivisionRegionInformation(activity)) return;
    // The code comes from the document: the index names a file only for codes it holds.
    const auto division = index->divisionInCountryWithCode(activity.regionInfoCountryCode(), activity.regionInfoDivision());
    if (!division) return;
    BRMapCoordinatePtr coordinate;
    if (!activity.regionInfoCity().isEmpty()) {
        if (const auto city = division->cityNamed(activity.regionInfoCity())) coordinate = city->coordinate();
    }
    // Reached without a city name, with a name the division does not hold, or with a city that has
    // no coordinate: the polygon's centre stands in for all three.
    if (!coordinate) {
        if (const auto extents = division->firstPolygonExtents()) coordinate = extents->center();
    }
    if (!coordinate) return;
    const auto location = GeoCoordinate::fromBRMapCoordinate(*coordinate);
    // Unlike updateStartEndLocationForTrackLessActivity, this replaces start and end without
    // looking at their old values or at the track flag.
    activity.setStartLocation(location);
    activity.setEndLocation(location);
}

// ---------------------------------------------------------------------------------------------
// Region

bool ActivityRegion::hasRegionInformation(const Activity& activity)
{
    return !activity.regionInfoCountryCode().isEmpty() || !activity.regionInfoDivision().isEmpty() ||
           !activity.regionInfoCity().isEmpty();
}

bool ActivityRegion::hasFullRegionInformation(const Activity& activity)
{
    return !activity.regionInfoCountryCode().isEmpty() && !activity.regionInfoDivision().isEmpty() &&
           !activity.regionInfoCity().isEmpty();
}

// The minimum needed to look up a division in the index; autoSetStartEndLocationToCityCoordinate
// depends on it.
bool ActivityRegion::hasCountryDivisionRegionInformation(const Activity& activity)
{
    return !activity.regionInfoCountryCode().isEmpty() && !activity.regionInfoDivision().isEmpty();
}

void ActivityRegion::updateRegionInformation(Activity& activity, bool force, std::span<const TrackPoint> track)
{
    updateRegionInformation(activity, force, track, BRMapCountryIndex::sharedIndex().get());
}

// Works in two stages: the start selects candidate polygons, then start, end and track are tried
// in that order until one lies in a candidate's division. The fields are written only at the very
// end, so a failed search keeps the old region, even when forced.
void ActivityRegion::updateRegionInformation(Activity& activity, bool force, std::span<const TrackPoint> track,
                                             const BRMapCountryIndex* index)
{
    const GeoCoordinatePtr& startLocation = activity.storedStartLocation();
    // The country code alone decides whether a region counts as known: a division or city stored
    // without a code does not stop the update and is overwritten.
    if (!index || !startLocation || (!activity.regionInfoCountryCode().isEmpty() && !force)) return;
    const BRMapCoordinate start = mapCoordinateOf(*startLocation);
    const auto candidates = index->polygonInfoForCountryDivisionPolygonsContainingCoordinate(start);
    // With no candidates the search ends here, because the end and the track would be tested
    // against this same empty list.
    if (candidates.empty()) return;

    // End and track points are tested against the start's candidates.
    size_t infoIndex = SIZE_MAX;
    auto division = index->divisionContainingCoordinate(start, candidates, &infoIndex);
    const GeoCoordinatePtr& endLocation = activity.storedEndLocation();
    // The end is tried only when the start lies in no division, so for a route across a border the
    // start's side wins.
    if (!division && endLocation && endLocation->isValid())
        division = index->divisionContainingCoordinate(mapCoordinateOf(*endLocation), candidates, &infoIndex);
    if (!division && !track.empty()) {
        const std::optional<platform::Date> date = activity.date();
        // The usual way for a loop that starts and ends outside every division's outline: a note, no fault.
        BR_DEBUG_LOG("Region information update for activity %s (%s) unsuccessful using start/end location, now using "
                     "track coordinates",
                     qPrintable(activity.uniqueId()),
                     date ? qPrintable(QDateTime::fromSecsSinceEpoch(qint64(date->timeIntervalSince1970()), Qt::UTC)
                                           .toString(Qt::ISODate))
                          : "");
        division = mapCountryDivisionUsingTrack(track, *index, candidates, &infoIndex);
    }
    // infoIndex starts as SIZE_MAX, which is not below any list size, so this test also keeps
    // candidates[infoIndex] within bounds if no position was reported.
    if (!division || infoIndex >= candidates.size()) return;

    double distance = 0;
    // The city is the one nearest to the start, also when the division was found through the end
    // or a track point.
    const auto city = division->nearestCity(start, &distance);
    activity.setRegionInfoCountryCode(candidates[infoIndex].countryCode);
    activity.setRegionInfoDivision(division->name());
    // Without a city a null text is written, so that a city from an earlier region does not remain
    // beside the new division.
    activity.setRegionInfoCity(city ? city->name() : QString());
}

BRMapCountryDivisionPtr ActivityRegion::mapCountryDivisionUsingTrack(std::span<const TrackPoint> track,
                                                                     const BRMapCountryIndex& index,
                                                                     const std::vector<BRMapPolygonInfo>& candidates,
                                                                     size_t* infoIndex)
{
    // Counts only the points with a valid coordinate, from 1, so the logged number is not the
    // index in the track: if two points without a coordinate come first and the third one hits,
    // the log says #1.
    long count = 0;
    for (const TrackPoint& point : track) {
        if (!point.hasValidCoordinate()) continue;
        ++count;
        const BRMapCoordinate coordinate(point.latitude(), point.longitude(), 0);
        // The first hit wins and the rest of the track is not read, so *infoIndex belongs to the
        // division returned.
        if (auto division = index.divisionContainingCoordinate(coordinate, candidates, infoIndex)) {
            BR_LOG("Found region information using coordinate #%ld", count);
            return division;
        }
    }
    return nullptr;
}

std::optional<platform::ValueDictionary> ActivityRegion::regionInfoDictionary(const Activity& activity)
{
    platform::ValueDictionary info;
    if (const GeoCoordinatePtr& start = activity.storedStartLocation())
        info.insert(QString::fromLatin1(kRegionInfoStartLocationKey), Value(start));
    if (const GeoCoordinatePtr& end = activity.storedEndLocation())
        info.insert(QString::fromLatin1(kRegionInfoEndLocationKey), Value(end));
    const auto text = [&](const char* key, const QString& value) {
        // Tests for null, not for empty: a field holding an empty text still gets its key, and
        // copying the dictionary to another activity carries the empty text over.
        if (!value.isNull()) info.insert(QString::fromLatin1(key), Value(value));
    };
    text(kRegionInfoCountryCodeKey, activity.regionInfoCountryCode());
    text(kRegionInfoDivisionKey, activity.regionInfoDivision());
    text(kRegionInfoCityKey, activity.regionInfoCity());
    if (info.isEmpty()) return std::nullopt;
    return info;
}

void ActivityRegion::copyRegionInformationFromInfoDictionary(Activity& activity, const platform::ValueDictionary& info)
{
    const auto text = [&](const char* key, void (Activity::*set)(const QString&)) {
        const QString k = QString::fromLatin1(key);
        // An absent key leaves the field alone, while a key whose value is no text sets a null
        // text. A dictionary with only the city key therefore changes only the city.
        if (info.contains(k)) (activity.*set)(info.value(k).isString() ? info.value(k).toString() : QString());
    };
    text(kRegionInfoCountryCodeKey, &Activity::setRegionInfoCountryCode);
    text(kRegionInfoDivisionKey, &Activity::setRegionInfoDivision);
    text(kRegionInfoCityKey, &Activity::setRegionInfoCity);
    const QString startKey = QString::fromLatin1(kRegionInfoStartLocationKey);
    if (info.contains(startKey)) activity.setStartLocation(info.value(startKey).toObject<GeoCoordinate>());
    const QString endKey = QString::fromLatin1(kRegionInfoEndLocationKey);
    if (info.contains(endKey)) activity.setEndLocation(info.value(endKey).toObject<GeoCoordinate>());
}

QString ActivityRegion::regionPathWithSeparator(const Activity& activity, const QString& separator, bool includeCity,
                                                bool includeLocation, bool includeRoute, bool reverse, bool longCountry)
{
    // Stays unset when the short form is wanted, the code is blank or the ISO index has no record
    // for it; the activity's own method then gets no display name.
    std::optional<QString> countryName;
    const QString code = activity.regionInfoCountryCode().trimmed();
    if (longCountry && !code.isEmpty()) {
        if (const auto record = BRMapCountryIndex::countryISOIndex().value(code)) countryName = record->localizedName();
    }
    return activity.regionPathWithSeparator(separator, includeCity, includeLocation, includeRoute, reverse, countryName);
}

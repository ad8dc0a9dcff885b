// Where the activity took place (country, division and city from the offline region index), its
// start and end for activities without a track, its location and route texts, its equipment and
// its tags.
#include "src/core/model/Activity.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/text/TextTable.h"

#include <QDateTime>
#include <algorithm>

using platform::Value;

namespace {

// Trimmed of white space and line breaks; a null text stays null.
QString trimmedText(const QString& text)
{
    return text.isNull() ? QString() : text.trimmed();
}

// "first" followed by "TAGLIST:, %@" applied to each further item.
QString joinedList(const QStringList& items)
{
    if (items.isEmpty()) return {};
    const QString more = platform::localized(QStringLiteral("TAGLIST:, %@"));
    QString text = items.front();
    for (qsizetype i = 1; i < items.size(); ++i) text += platform::format(more, items[i]);
    return text;
}

QString joinedLocationAndRoute(const QString& location, const QString& route)
{
    if (location.isEmpty()) return route.isEmpty() ? QString() : route;
    if (route.isEmpty()) return location;
    return platform::format(platform::localized(QStringLiteral("METR_LOC:%@, %@")), location, route);
}

BRMapCoordinate mapCoordinateOf(const GeoCoordinate& coordinate)
{
    return BRMapCoordinate(coordinate.latitude(), coordinate.longitude(), 0);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Start and end

GeoCoordinatePtr Activity::startLocation() const
{
    if (m_startLocation) return m_startLocation;
    if (m_extents && m_extents->isValid()) return m_extents->center();
    return nullptr;
}

GeoCoordinatePtr Activity::endLocation() const
{
    return m_endLocation ? m_endLocation : startLocation();
}

void Activity::updateStartEndLocationForTrackLessActivity(const GeoCoordinatePtr& coordinate)
{
    if (hasTrackDataCoordinatesInformation()) return;
    const bool bothUnset = !m_startLocation && !m_endLocation;
    const bool bothEqual = m_startLocation && m_endLocation && m_startLocation->isEqualToCoordinate(*m_endLocation);
    if (!bothUnset && !bothEqual) return;
    setStartLocation(coordinate);
    setEndLocation(coordinate);
}

void Activity::autoSetStartEndLocationToCityCoordinate()
{
    autoSetStartEndLocationToCityCoordinate(BRMapCountryIndex::sharedIndex().get());
}

void Activity::autoSetStartEndLocationToCityCoordinate(const BRMapCountryIndex* index)
{
    if (!index || !hasCountryDivisionRegionInformation()) return;
    // The code comes from the document: the index names a file only for codes it holds.
    const auto division = index->divisionInCountryWithCode(m_regionInfoCountryCode, m_regionInfoDivision);
    if (!division) return;
    BRMapCoordinatePtr coordinate;
    if (!m_regionInfoCity.isEmpty()) {
        if (const auto city = division->cityNamed(m_regionInfoCity)) coordinate = city->coordinate();
    }
    if (!coordinate) {
        if (const auto extents = division->firstPolygonExtents()) coordinate = extents->center();
    }
    if (!coordinate) return;
    const auto location = GeoCoordinate::fromBRMapCoordinate(*coordinate);
    setStartLocation(location);
    setEndLocation(location);
}

// ---------------------------------------------------------------------------------------------
// Region

bool Activity::hasRegionInformation() const
{
    return !m_regionInfoCountryCode.isEmpty() || !m_regionInfoDivision.isEmpty() || !m_regionInfoCity.isEmpty();
}

bool Activity::hasFullRegionInformation() const
{
    return !m_regionInfoCountryCode.isEmpty() && !m_regionInfoDivision.isEmpty() && !m_regionInfoCity.isEmpty();
}

bool Activity::hasCountryDivisionRegionInformation() const
{
    return !m_regionInfoCountryCode.isEmpty() && !m_regionInfoDivision.isEmpty();
}

void Activity::updateRegionInformation(bool force, std::span<const TrackPoint> track)
{
    updateRegionInformation(force, track, BRMapCountryIndex::sharedIndex().get());
}

void Activity::updateRegionInformation(bool force, std::span<const TrackPoint> track, const BRMapCountryIndex* index)
{
    if (!index || !m_startLocation || (!m_regionInfoCountryCode.isEmpty() && !force)) return;
    const BRMapCoordinate start = mapCoordinateOf(*m_startLocation);
    const auto candidates = index->polygonInfoForCountryDivisionPolygonsContainingCoordinate(start);
    if (candidates.empty()) return;

    // End and track points are tested against the start's candidates.
    size_t infoIndex = SIZE_MAX;
    auto division = index->divisionContainingCoordinate(start, candidates, &infoIndex);
    if (!division && m_endLocation && m_endLocation->isValid())
        division = index->divisionContainingCoordinate(mapCoordinateOf(*m_endLocation), candidates, &infoIndex);
    if (!division && !track.empty()) {
        platform::logText(QStringLiteral("Region information update for activity %1 (%2) unsuccessful using "
                                         "start/end location, now using track coordinates")
                              .arg(m_uniqueId, m_date ? QDateTime::fromSecsSinceEpoch(qint64(m_date->timeIntervalSince1970()), Qt::UTC).toString(Qt::ISODate) : QString()));
        division = mapCountryDivisionUsingTrack(track, *index, candidates, &infoIndex);
    }
    if (!division || infoIndex >= candidates.size()) return;

    double distance = 0;
    const auto city = division->nearestCity(start, &distance);
    setRegionInfoCountryCode(candidates[infoIndex].countryCode);
    setRegionInfoDivision(division->name());
    setRegionInfoCity(city ? city->name() : QString());
}

BRMapCountryDivisionPtr Activity::mapCountryDivisionUsingTrack(std::span<const TrackPoint> track,
                                                               const BRMapCountryIndex& index,
                                                               const std::vector<BRMapPolygonInfo>& candidates,
                                                               size_t* infoIndex)
{
    long count = 0;
    for (const TrackPoint& point : track) {
        if (!point.hasValidCoordinate()) continue;
        ++count;
        const BRMapCoordinate coordinate(point.latitude(), point.longitude(), 0);
        if (auto division = index.divisionContainingCoordinate(coordinate, candidates, infoIndex)) {
            BR_LOG("Found region information using coordinate #%ld", count);
            return division;
        }
    }
    return nullptr;
}

std::optional<platform::ValueDictionary> Activity::regionInfoDictionary() const
{
    platform::ValueDictionary info;
    if (m_startLocation) info.insert(QString::fromLatin1(kRegionInfoStartLocationKey), Value(m_startLocation));
    if (m_endLocation) info.insert(QString::fromLatin1(kRegionInfoEndLocationKey), Value(m_endLocation));
    if (!m_regionInfoCountryCode.isNull())
        info.insert(QString::fromLatin1(kRegionInfoCountryCodeKey), Value(m_regionInfoCountryCode));
    if (!m_regionInfoDivision.isNull())
        info.insert(QString::fromLatin1(kRegionInfoDivisionKey), Value(m_regionInfoDivision));
    if (!m_regionInfoCity.isNull()) info.insert(QString::fromLatin1(kRegionInfoCityKey), Value(m_regionInfoCity));
    if (info.isEmpty()) return std::nullopt;
    return info;
}

void Activity::copyRegionInformationFromInfoDictionary(const platform::ValueDictionary& info)
{
    const auto text = [&](const char* key, void (Activity::*set)(const QString&)) {
        const QString k = QString::fromLatin1(key);
        if (info.contains(k)) (this->*set)(info.value(k).isString() ? info.value(k).toString() : QString());
    };
    text(kRegionInfoCountryCodeKey, &Activity::setRegionInfoCountryCode);
    text(kRegionInfoDivisionKey, &Activity::setRegionInfoDivision);
    text(kRegionInfoCityKey, &Activity::setRegionInfoCity);
    const QString startKey = QString::fromLatin1(kRegionInfoStartLocationKey);
    if (info.contains(startKey)) setStartLocation(info.value(startKey).toObject<GeoCoordinate>());
    const QString endKey = QString::fromLatin1(kRegionInfoEndLocationKey);
    if (info.contains(endKey)) setEndLocation(info.value(endKey).toObject<GeoCoordinate>());
}

QString Activity::regionPathWithSeparator(const QString& separator, bool includeCity, bool includeLocation,
                                          bool includeRoute, bool reverse, bool longCountry) const
{
    QString country = trimmedText(m_regionInfoCountryCode);
    if (longCountry && !country.isEmpty()) {
        if (const auto record = BRMapCountryIndex::countryISOIndex().value(country)) country = record->localizedName();
    }
    if (country.isEmpty() || trimmedText(m_regionInfoDivision).isEmpty()) return country;

    const QString parts[] = {country, trimmedText(m_regionInfoDivision),
                             includeCity ? trimmedText(m_regionInfoCity) : QString(),
                             includeLocation ? trimmedText(m_location) : QString(),
                             includeRoute ? trimmedText(m_route) : QString()};
    QStringList chain;
    for (const QString& part : parts) {
        if (part.isEmpty()) break;
        chain.append(part);
    }
    if (reverse) std::reverse(chain.begin(), chain.end());
    return chain.join(separator);
}

QString Activity::regionInfoCountryCodeDivisionPath() const
{
    return regionPathWithSeparator(QStringLiteral("."), false, false, false, false, false);
}

QString Activity::regionInfoCountryCodeDivisionCityPath() const
{
    return regionPathWithSeparator(QStringLiteral("."), true, false, false, false, false);
}

QString Activity::regionInfoCountryCodeDivisionCityLocationPath() const
{
    return regionPathWithSeparator(QStringLiteral("."), true, true, false, false, false);
}

QString Activity::regionInfoCountryCodeDivisionCityLocationRoutePath() const
{
    return regionPathWithSeparator(QStringLiteral("."), true, true, true, false, false);
}

// ---------------------------------------------------------------------------------------------
// Location and route

QString Activity::trimmedLocation() const
{
    return trimmedText(m_location);
}

QString Activity::trimmedRoute() const
{
    return trimmedText(m_route);
}

QString Activity::locationAndRoute() const
{
    return joinedLocationAndRoute(m_location, m_route);
}

QString Activity::trimmedLocationAndRoute() const
{
    return joinedLocationAndRoute(trimmedLocation(), trimmedRoute());
}

// ---------------------------------------------------------------------------------------------
// Equipment

QString Activity::equipment() const
{
    if (!m_kesaData || !m_equipmentIds || m_equipmentIds->isEmpty()) return {};
    return m_kesaData->makeEquipmentListForIds(*m_equipmentIds);
}

void Activity::toggleEquipmentId(const QString& equipmentId)
{
    const bool used = m_equipmentIds && m_equipmentIds->contains(equipmentId);
    switchEquipmentId(equipmentId, !used, used);
}

void Activity::switchEquipmentId(const QString& equipmentId, bool include, bool exclude)
{
    const QStringList parts = m_kesaData ? m_kesaData->findPartsOf({equipmentId}) : QStringList();
    const bool used = m_equipmentIds && m_equipmentIds->contains(equipmentId);
    if (used && exclude) {
        QStringList ids = *m_equipmentIds;
        ids.removeAll(equipmentId);
        for (const QString& part : parts) ids.removeAll(part);
        setEquipmentIds(ids.isEmpty() ? std::nullopt : std::optional<QStringList>(ids));
    } else if (!used && include) {
        QStringList ids = m_equipmentIds.value_or(QStringList());
        ids.append(equipmentId);
        ids.append(parts);
        setEquipmentIds(ids);
    }
}

void Activity::setEquipmentIds(const QStringList& ids, const QSet<QString>& changeSet)
{
    for (const QString& id : m_equipmentIds.value_or(QStringList())) {
        if (changeSet.contains(id) && !ids.contains(id)) switchEquipmentId(id, false, true);
    }
    for (const QString& id : ids) {
        if (!m_equipmentIds || !m_equipmentIds->contains(id)) switchEquipmentId(id, true, false);
    }
}

void Activity::removeEquipment(const QString& equipmentId)
{
    if (!m_equipmentIds) return;
    QStringList ids = *m_equipmentIds;
    ids.removeAll(equipmentId);
    setEquipmentIds(ids.isEmpty() ? std::nullopt : std::optional<QStringList>(ids));
}

// ---------------------------------------------------------------------------------------------
// Tags

QString Activity::tagList() const
{
    return m_tags ? joinedList(*m_tags) : QString();
}

void Activity::setTagList(const QString& text)
{
    QStringList tags;
    for (const QString& piece : text.split(u',')) {
        const QString tag = piece.trimmed();
        if (!tag.isEmpty()) tags.append(tag);
    }
    setTags(tags.isEmpty() ? std::nullopt : std::optional<QStringList>(tags));
}

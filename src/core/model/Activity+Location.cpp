// Where the activity took place as its stored fields tell it (start and end, the region path,
// location and route texts), its equipment and its tags. Finding the region from the region
// index is ActivityRegion's.
#include "src/core/model/Activity.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"

#include <algorithm>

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

// The localized pattern is applied only when both texts are there, so a single one comes back
// without a stray comma.
QString joinedLocationAndRoute(const QString& location, const QString& route)
{
    if (location.isEmpty()) return route.isEmpty() ? QString() : route;
    if (route.isEmpty()) return location;
    return platform::format(platform::localized(QStringLiteral("METR_LOC:%@, %@")), location, route);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Start and end

GeoCoordinatePtr Activity::startLocation() const
{
    // A stored start wins. Otherwise the centre of valid extents stands in for it, and null means
    // that the place is unknown.
    if (m_startLocation) return m_startLocation;
    if (m_extents && m_extents->isValid()) return m_extents->center();
    return nullptr;
}

// Falls back through startLocation(), so an activity that has only extents reports their centre as
// both start and end.
GeoCoordinatePtr Activity::endLocation() const
{
    return m_endLocation ? m_endLocation : startLocation();
}

// ---------------------------------------------------------------------------------------------
// Region path

QString Activity::regionPathWithSeparator(const QString& separator, bool includeCity, bool includeLocation,
                                          bool includeRoute, bool reverse, const std::optional<QString>& countryName) const
{
    // The given country name replaces the code only when a code is stored, so a name alone never
    // makes up a country. Without a division the country is returned by itself, even when city,
    // location or route are filled in.
    QString country = trimmedText(m_regionInfoCountryCode);
    if (countryName && !country.isEmpty()) country = *countryName;
    if (country.isEmpty() || trimmedText(m_regionInfoDivision).isEmpty()) return country;

    const QString parts[] = {country, trimmedText(m_regionInfoDivision),
                             includeCity ? trimmedText(m_regionInfoCity) : QString(),
                             includeLocation ? trimmedText(m_location) : QString(),
                             includeRoute ? trimmedText(m_route) : QString()};
    QStringList chain;
    for (const QString& part : parts) {
        // The path ends at the first empty part, so a later part is never mistaken for a higher
        // level. With country "AT", division "Tirol", no city and location "Hut", the separator
        // "." gives "AT.Tirol". A part switched off by its flag is empty too, so includeLocation
        // has no effect without includeCity.
        if (part.isEmpty()) break;
        chain.append(part);
    }
    if (reverse) std::reverse(chain.begin(), chain.end());
    return chain.join(separator);
}

QString Activity::regionInfoCountryCodeDivisionPath() const
{
    return regionPathWithSeparator(QStringLiteral("."), false, false, false, false);
}

QString Activity::regionInfoCountryCodeDivisionCityPath() const
{
    return regionPathWithSeparator(QStringLiteral("."), true, false, false, false);
}

QString Activity::regionInfoCountryCodeDivisionCityLocationPath() const
{
    return regionPathWithSeparator(QStringLiteral("."), true, true, false, false);
}

QString Activity::regionInfoCountryCodeDivisionCityLocationRoutePath() const
{
    return regionPathWithSeparator(QStringLiteral("."), true, true, true, false);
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

// Joins the stored texts untrimmed: a location of spaces only still counts as present here, while
// trimmedLocationAndRoute() drops it.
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

// Passes exactly one of include and exclude as true, so switchEquipmentId either adds or removes.
void Activity::toggleEquipmentId(const QString& equipmentId)
{
    const bool used = m_equipmentIds && m_equipmentIds->contains(equipmentId);
    switchEquipmentId(equipmentId, !used, used);
}

// Does nothing when the item is already in the wanted state. Its parts, as far as m_kesaData knows
// them, come and go with it.
void Activity::switchEquipmentId(const QString& equipmentId, bool include, bool exclude)
{
    const QStringList parts = m_kesaData ? m_kesaData->findPartsOf({equipmentId}) : QStringList();
    const bool used = m_equipmentIds && m_equipmentIds->contains(equipmentId);
    if (used && exclude) {
        QStringList ids = *m_equipmentIds;
        ids.removeAll(equipmentId);
        for (const QString& part : parts) ids.removeAll(part);
        // An emptied list is stored as nullopt, the same state as an activity that never had
        // equipment.
        setEquipmentIds(ids.isEmpty() ? std::nullopt : std::optional<QStringList>(ids));
    } else if (!used && include) {
        QStringList ids = m_equipmentIds.value_or(QStringList());
        ids.append(equipmentId);
        ids.append(parts);
        setEquipmentIds(ids);
    }
}

// Removes only ids named in changeSet, but adds every id that is missing. With A and B in use, ids
// {C} and changeSet {A}, A goes, B stays and C is added.
void Activity::setEquipmentIds(const QStringList& ids, const QSet<QString>& changeSet)
{
    // value_or gives a list of its own to walk, as switchEquipmentId replaces m_equipmentIds
    // during the loop.
    for (const QString& id : m_equipmentIds.value_or(QStringList())) {
        if (changeSet.contains(id) && !ids.contains(id)) switchEquipmentId(id, false, true);
    }
    // Membership is tested against the current list each time, so a part that came in with an
    // earlier item is not switched on again.
    for (const QString& id : ids) {
        if (!m_equipmentIds || !m_equipmentIds->contains(id)) switchEquipmentId(id, true, false);
    }
}

// Takes out this id alone; unlike switchEquipmentId, it leaves the item's parts in the list.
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

// Blank pieces are dropped and the order is kept: "run, , hill " gives "run" and "hill". A text
// without any tag stores nullopt and not an empty list.
void Activity::setTagList(const QString& text)
{
    QStringList tags;
    for (const QString& piece : text.split(u',')) {
        const QString tag = piece.trimmed();
        if (!tag.isEmpty()) tags.append(tag);
    }
    setTags(tags.isEmpty() ? std::nullopt : std::optional<QStringList>(tags));
}

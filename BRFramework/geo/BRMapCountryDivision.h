#pragma once

#include "BRFramework/geo/BRMapCity.h"
#include "BRFramework/geo/BRMapPackedPolygon.h"
#include "platform/foundation/values/Observable.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <vector>

class BRMapCountryDivision;
using BRMapCountryDivisionPtr = std::shared_ptr<BRMapCountryDivision>;

// An administrative division of a country (state, province, county): its name, its outline
// polygons and its cities.
//
// The polygons exist in two forms kept in the same order: packed (polygonsData, see
// BRMapPackedPolygon.h), which is what files hold and every lookup tests in place, and unpacked
// (polygons, coordinate objects), which only the building operations use. A division read from a
// file is packed only until restorePolygons().
//
// Lookups (containsCoordinate, extents, nearestCity, cityNamed and the name lists) change nothing
// and may run on several threads at once. The building operations change the division and are for
// one thread with no lookups running.
//
// Stored form: "name" (text), "polygons" (array of packed blocks), "cities" (array of BRMapCity,
// absent without cities). Reading refuses a packed block that is not a whole number of vertices.
class BRMapCountryDivision : public platform::Observable {
public:
    BRMapCountryDivision() = default;
    BRMapCountryDivision(QString name, std::vector<BRMapPolygon> polygons);
    static BRMapCountryDivisionPtr divisionWithName(QString name, std::vector<BRMapPolygon> polygons);

    const char* className() const override { return "BRMapCountryDivision"; }
    // Packs the unpacked polygons first when no packed form exists yet.
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    // --- Lookups ---------------------------------------------------------------------------------

    // Even-odd test against packed polygon number index; false for an index beyond the polygons.
    bool containsCoordinate(const BRMapCoordinate& coordinate, size_t index) const;
    bool containsPoint(double latitude, double longitude, size_t index) const;
    static bool polygonsDataContainsCoordinate(const QByteArray& data, const BRMapCoordinate& coordinate);
    static bool polygonContainsCoordinate(const BRMapPolygon& polygon, const BRMapCoordinate& coordinate);

    // From the unpacked polygon when there is one, else from the packed one; nullptr for an index
    // outside the polygons.
    BRMapExtentsPtr extentsOfPolygonAtIndex(size_t index) const;
    BRMapExtentsPtr firstPolygonExtents() const { return extentsOfPolygonAtIndex(0); }
    static BRMapExtentsPtr extentsWithPolygonData(const QByteArray& data) { return BRMapPackedPolygonExtents(data); }

    // The city nearest to coordinate by ellipsoidal distance (the first of equally near ones), with
    // its distance in *distance; nullptr and *distance untouched when the division has no city at
    // a finite distance.
    BRMapCityPtr nearestCity(const BRMapCoordinate& coordinate, double* distance) const;
    // The first city whose name equals name ignoring case.
    BRMapCityPtr cityNamed(const QString& name) const;
    QString localizedNameForCity(const BRMapCity& city) const { return city.name(); }
    // City names in the user's collation order; nullopt when the division has no cities.
    std::optional<QStringList> localizedCityNames() const;

    const QString& name() const { return m_name; }
    // The unpacked polygons; nullopt in a division read from a file until restorePolygons().
    const std::optional<std::vector<BRMapPolygon>>& polygons() const { return m_polygons; }
    const QList<QByteArray>& polygonsData() const { return m_polygonsData; }
    const std::vector<BRMapCityPtr>& cities() const { return m_cities; }
    // Another division this one lies in; not owned, and nothing in the program sets it.
    BRMapCountryDivision* containerDivision() const { return m_containerDivision; }
    void setContainerDivision(BRMapCountryDivision* division) { m_containerDivision = division; }

    // --- Building ----------------------------------------------------------------------------------

    // Appends the polygons to the unpacked ones (observers of "polygons" are told).
    void addPolygons(std::vector<BRMapPolygon> polygons);
    void addCity(BRMapCityPtr city);
    // The union of the unpacked polygons' extents; extents without corners when there are none.
    BRMapExtentsPtr fullExtents() const;
    // Packs every unpacked polygon, replacing the packed form.
    void makePolygonsData();
    static QByteArray dataFromPolygon(const BRMapPolygon& polygon) { return BRMapPackedPolygonFromPolygon(polygon); }
    // nullopt and *error for a block that is not a whole number of vertices.
    static std::optional<BRMapPolygon> polygonFromData(const QByteArray& data, platform::Error* error = nullptr)
    {
        return BRMapPolygonFromPackedPolygon(data, error);
    }
    // Rebuilds the unpacked polygons from the packed ones. A block that does not unpack (only a
    // division made in memory can hold one) becomes an empty polygon, so both forms stay aligned by
    // index; the result is then false.
    bool restorePolygons();
    // Drops the unpacked polygons when a packed form exists.
    void purgePolygons();
    // True when every vertex of one of other's polygons lies in one of this division's packed
    // polygons (only vertices are tested). Unpacks other for the test and releases it again.
    bool containsDivision(BRMapCountryDivision& other) const;

private:
    QString m_name;
    std::optional<std::vector<BRMapPolygon>> m_polygons;
    QList<QByteArray> m_polygonsData;
    std::vector<BRMapCityPtr> m_cities;
    BRMapCountryDivision* m_containerDivision = nullptr;
};

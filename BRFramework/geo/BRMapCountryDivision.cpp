/*
 * Holds a division's outlines and cities, answers point and city queries, and converts the
 * outlines between their packed and unpacked forms. Reading an archive fills the packed blocks,
 * which the point tests use by index. Building works the other way: addPolygons collects unpacked
 * polygons and makePolygonsData packs them. The two forms are not synchronised automatically, so
 * after a change to one, the caller must convert before using the other. No locks are taken here.
 */
#include "BRFramework/geo/BRMapCountryDivision.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/text/StringCompare.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

BRMapCountryDivision::BRMapCountryDivision(QString name, std::vector<BRMapPolygon> polygons)
    : m_name(std::move(name)), m_polygons(std::move(polygons))
{
}

BRMapCountryDivisionPtr BRMapCountryDivision::divisionWithName(QString name, std::vector<BRMapPolygon> polygons)
{
    return std::make_shared<BRMapCountryDivision>(std::move(name), std::move(polygons));
}

void BRMapCountryDivision::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(platform::Value(m_name), u"name");
    platform::ValueArray blocks;
    // With no packed blocks, the polygons are packed on the fly without storing the result, which
    // keeps this method const. Existing blocks win otherwise, so polygons added after packing
    // reach the archive only after another makePolygonsData.
    if (m_polygonsData.isEmpty() && m_polygons) {
        for (const auto& polygon : *m_polygons) blocks.emplace_back(dataFromPolygon(polygon));
    } else {
        for (const auto& data : m_polygonsData) blocks.emplace_back(data);
    }
    coder.encodeObject(platform::Value(std::move(blocks)), u"polygons");
    if (!m_cities.empty()) {
        platform::ValueArray cities;
        cities.reserve(m_cities.size());
        for (const auto& city : m_cities) cities.emplace_back(city);
        coder.encodeObject(platform::Value(std::move(cities)), u"cities");
    }
}

bool BRMapCountryDivision::initWithCoder(platform::KeyedUnarchiver& coder)
{
    const platform::Value name = coder.decodeObjectOfClass("NSString", u"name");
    // The name is required because BRMapCountry indexes divisions by it and the world index refers
    // to them by it.
    if (!name.isString()) {
        coder.failWithText(QStringLiteral("A country division has no name"));
        return false;
    }
    m_name = name.toString();

    const platform::Value polygons = coder.decodeObjectOfClasses({"NSArray", "NSData"}, u"polygons");
    for (const auto& block : polygons.toArray()) {
        // Blocks are checked before they are stored because lookups later test them in place. One
        // malformed block fails the whole division; skipping it would shift the indexes of the
        // blocks behind it.
        if (!block.isData() || !BRMapPackedPolygonIsWellFormed(block.toData())) {
            coder.failWithText(QStringLiteral("Incorrect polygon data length in division %1").arg(m_name));
            return false;
        }
        m_polygonsData.append(block.toData());
    }

    const platform::Value cities = coder.decodeObjectOfClasses({"NSArray", "BRMapCity"}, u"cities");
    for (const auto& city : cities.toArray()) {
        if (auto c = city.toObject<BRMapCity>()) m_cities.push_back(std::move(c));
    }
    return !coder.hasFailed();
}

bool BRMapCountryDivision::containsPoint(double latitude, double longitude, size_t index) const
{
    // Only packed blocks count here: a division that was just built answers false for every index
    // until makePolygonsData has run.
    if (index >= size_t(m_polygonsData.size())) return false;
    return BRMapPackedPolygonContainsPoint(m_polygonsData[qsizetype(index)], latitude, longitude);
}

bool BRMapCountryDivision::containsCoordinate(const BRMapCoordinate& coordinate, size_t index) const
{
    return containsPoint(coordinate.latitude(), coordinate.longitude(), index);
}

bool BRMapCountryDivision::polygonsDataContainsCoordinate(const QByteArray& data, const BRMapCoordinate& coordinate)
{
    return BRMapPackedPolygonContainsPoint(data, coordinate.latitude(), coordinate.longitude());
}

bool BRMapCountryDivision::polygonContainsCoordinate(const BRMapPolygon& polygon, const BRMapCoordinate& coordinate)
{
    return BRMapPolygonContainsPoint(polygon, coordinate.latitude(), coordinate.longitude());
}

BRMapExtentsPtr BRMapCountryDivision::extentsOfPolygonAtIndex(size_t index) const
{
    // Once unpacked polygons exist they alone decide, even for an index that only the packed form
    // would have.
    if (m_polygons) return index < m_polygons->size() ? BRMapPolygonExtents((*m_polygons)[index]) : nullptr;
    if (index < size_t(m_polygonsData.size())) return BRMapPackedPolygonExtents(m_polygonsData[qsizetype(index)]);
    return nullptr;
}

namespace {

// Great-circle distance on a sphere of the mean earth radius: within 0.6 % of the ellipsoidal
// distance, and a few times cheaper to compute.
double sphericalDistance(double latitude1, double longitude1, double latitude2, double longitude2)
{
    constexpr double kRadians = M_PI / 180.0;
    constexpr double kMeanEarthRadius = 6371008.8;
    // This is the haversine formula: h is the squared half chord on a unit sphere. For two points
    // one degree of latitude apart on a meridian, h is about 0.0000762 and the result about 111195
    // m.
    const double sinLatitude = std::sin((latitude2 - latitude1) * kRadians / 2);
    const double sinLongitude = std::sin((longitude2 - longitude1) * kRadians / 2);
    const double h = sinLatitude * sinLatitude +
                     std::cos(latitude1 * kRadians) * std::cos(latitude2 * kRadians) * sinLongitude * sinLongitude;
    // Rounding can lift the root slightly above 1 for nearly opposite points, where asin would
    // give NaN; the minimum prevents that.
    return 2 * kMeanEarthRadius * std::asin(std::min(1.0, std::sqrt(h)));
}

// Cities whose spherical distance exceeds the shortest one by more than this share cannot be
// the nearest by ellipsoidal distance (twice the largest difference between the two measures).
constexpr double kSphericalMargin = 1.012;

} // namespace

BRMapCityPtr BRMapCountryDivision::nearestCity(const BRMapCoordinate& coordinate, double* distance) const
{
    // A division may hold hundreds of cities: a cheap first pass leaves the ellipsoidal distance
    // to the few that can be nearest. Invalid positions measure 0 to everything (distanceTo), so
    // with one among them every city is measured, as without the first pass.
    const bool prefilter = coordinate.isValid() && m_cities.size() > 8;
    std::vector<double> rough;
    double roughShortest = DBL_MAX;
    if (prefilter) {
        rough.reserve(m_cities.size());
        for (const auto& city : m_cities) {
            const auto& c = city->coordinate();
            // An entry is added even for a city without a coordinate, so that rough[i] matches
            // m_cities[i]. DBL_MAX keeps such a city from lowering the shortest distance.
            const double d = !c ? DBL_MAX
                             : c->isValid()
                                 ? sphericalDistance(c->latitude(), c->longitude(), coordinate.latitude(),
                                                     coordinate.longitude())
                                 : 0;
            rough.push_back(d);
            roughShortest = std::min(roughShortest, d);
        }
    }
    BRMapCityPtr best;
    double shortest = DBL_MAX;
    for (size_t i = 0; i < m_cities.size(); ++i) {
        const auto& city = m_cities[i];
        if (!city->coordinate()) continue;
        // With a shortest rough distance of 10000 m, cities up to 10121 m go on to the exact
        // measurement. The extra metre keeps the limit from collapsing to zero when a city lies at
        // the coordinate itself.
        if (prefilter && rough[i] > roughShortest * kSphericalMargin + 1) continue;
        const double d = city->coordinate()->distanceTo(coordinate);
        if (d < shortest) {
            best = city;
            shortest = d;
        }
    }
    if (best && distance) *distance = shortest;
    return best;
}

BRMapCityPtr BRMapCountryDivision::cityNamed(const QString& name) const
{
    for (const auto& city : m_cities) {
        if (platform::caseInsensitiveCompare(city->name(), name) == 0) return city;
    }
    return nullptr;
}

std::optional<QStringList> BRMapCountryDivision::localizedCityNames() const
{
    if (m_cities.empty()) return std::nullopt;
    QStringList names;
    names.reserve(qsizetype(m_cities.size()));
    for (const auto& city : m_cities) names.append(localizedNameForCity(*city));
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return platform::localizedCompare(a, b) < 0; });
    return names;
}

void BRMapCountryDivision::addPolygons(std::vector<BRMapPolygon> polygons)
{
    // The two notifications must enclose the change, so a new early return between them would
    // leave observers with an unfinished change.
    willChange(QStringLiteral("polygons"));
    if (!m_polygons) {
        // Even an empty vector sets the optional here, after which the division counts as having
        // unpacked polygons.
        m_polygons = std::move(polygons);
    } else {
        m_polygons->insert(m_polygons->end(), std::make_move_iterator(polygons.begin()),
                           std::make_move_iterator(polygons.end()));
    }
    didChange(QStringLiteral("polygons"));
}

void BRMapCountryDivision::addCity(BRMapCityPtr city)
{
    m_cities.push_back(std::move(city));
}

BRMapExtentsPtr BRMapCountryDivision::fullExtents() const
{
    auto extents = std::make_shared<BRMapExtents>();
    if (!m_polygons) return extents;
    for (const auto& polygon : *m_polygons) {
        if (auto e = BRMapPolygonExtents(polygon)) extents->expandByAddingExtents(e.get());
    }
    return extents;
}

void BRMapCountryDivision::makePolygonsData()
{
    // The packed form is cleared even if there is nothing to pack from, so a division read from a
    // file needs restorePolygons first or it loses its outlines.
    m_polygonsData.clear();
    if (!m_polygons) return;
    for (const auto& polygon : *m_polygons) m_polygonsData.append(dataFromPolygon(polygon));
}

bool BRMapCountryDivision::restorePolygons()
{
    std::vector<BRMapPolygon> polygons;
    polygons.reserve(size_t(m_polygonsData.size()));
    bool allRead = true;
    for (const auto& data : m_polygonsData) {
        auto polygon = polygonFromData(data);
        allRead = allRead && polygon.has_value();
        polygons.push_back(polygon ? std::move(*polygon) : BRMapPolygon{});
    }
    m_polygons = std::move(polygons);
    return allRead;
}

void BRMapCountryDivision::purgePolygons()
{
    // Without packed blocks the unpacked polygons are the sole copy of the outline and are
    // therefore kept.
    if (!m_polygonsData.isEmpty()) m_polygons.reset();
}

bool BRMapCountryDivision::containsDivision(BRMapCountryDivision& other) const
{
    // The other division must already be packed: this call replaces its unpacked polygons with
    // whatever its packed blocks contain.
    other.restorePolygons();
    bool contains = false;
    for (const auto& data : m_polygonsData) {
        for (const auto& polygon : *other.polygons()) {
            // all_of is true for an empty range, so without this check an empty polygon would
            // count as contained.
            if (polygon.empty()) continue;
            // The vertices must all lie in the same packed polygon. If three of four lie in one
            // block and the fourth in another, the polygon does not count as contained.
            contains = std::all_of(polygon.begin(), polygon.end(), [&](const BRMapCoordinatePtr& vertex) {
                return BRMapPackedPolygonContainsPoint(data, vertex->latitude(), vertex->longitude());
            });
            if (contains) break;
        }
        if (contains) break;
    }
    // This also drops unpacked polygons that the other division held before the call, so
    // references to them must not be kept across it.
    other.purgePolygons();
    return contains;
}

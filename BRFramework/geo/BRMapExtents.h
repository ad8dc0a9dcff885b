#pragma once

#include "BRFramework/geo/BRMapCoordinate.h"

#include <QString>
#include <QStringView>
#include <memory>
#include <span>
#include <vector>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}

// A rectangle of coordinates given by its south-west and north-east corners. Nothing forces the
// corners into order and nothing wraps across the 180° meridian: every test compares plain numbers.
// Extents made with the plain constructor have no corners; the union operations can grow them.
class BRMapExtents : public platform::Object {
public:
    BRMapExtents() = default;
    // Keeps both corner objects as given.
    BRMapExtents(BRMapCoordinatePtr southWest, BRMapCoordinatePtr northEast);

    static BRMapExtentsPtr mapExtentsWithSouthWest(BRMapCoordinatePtr southWest, BRMapCoordinatePtr northEast);
    // Extents 0.00225 degrees either way around the coordinate (about 250 m), at its altitude.
    static BRMapExtentsPtr fiveHundretMeterPointExtents(const BRMapCoordinate& coordinate);

    const char* className() const override { return "BRMapExtents"; }

    // New extents holding copies of both corners.
    BRMapExtentsPtr copy() const;

    // "swLat,swLon,neLat,neLon": exactly four comma-separated parts, each read by its leading
    // number (0 when it has none); nullptr for any other number of parts.
    static BRMapExtentsPtr mapExtentsWithText(const QString& text);
    // The number a text starts with, as the extents texts read it: leading white space skipped,
    // then the longest decimal number (C locale); 0 when the text does not start with one.
    static double leadingDoubleValue(QStringView text);

    BRMapExtentsPtr mapExtentsByApplyingOffsetLatitude(double deltaLatitude, double deltaLongitude,
                                                       double deltaAltitude) const;
    // Scales the spans by the factor about the centre (logs the old and new extents).
    BRMapExtentsPtr mapExtentsByApplyingScalingSpan(double factor) const;

    // Unions; nullptr when there is no coordinate (or no corner) to cover.
    static BRMapExtentsPtr mapExtentsWithTracks(std::span<const std::vector<BRMapCoordinatePtr>> tracks);
    // Indexes first..last inclusive; nullptr when first > last. Indexes past the end are ignored.
    static BRMapExtentsPtr mapExtentsWithTrack(std::span<const BRMapCoordinatePtr> track, size_t first, size_t last);
    static BRMapExtentsPtr mapExtentsWithTrack(std::span<const BRMapCoordinatePtr> track);
    static BRMapExtentsPtr mapExtentsWithExtents(std::span<const BRMapExtentsPtr> extents);
    BRMapExtentsPtr mapExtentsByAddingExtents(const BRMapExtents* other) const;
    void expandByAddingExtents(const BRMapExtents* other);
    void expandByAddingCoordinate(const BRMapCoordinatePtr& coordinate);

    // A new coordinate at the mean latitude, longitude and altitude of the corners.
    BRMapCoordinatePtr center() const;
    double latitudeSpan() const { return neLatitude() - swLatitude(); }
    double longitudeSpan() const { return neLongitude() - swLongitude(); }
    double diameterDegress() const;

    // Linear mappings between these extents and a rectangle showing them (y grows northwards).
    platform::Point mappingOfCoordinate(const BRMapCoordinate& coordinate, const platform::Rect& bounds) const;
    platform::Rect mappingOfExtents(const BRMapExtents& other, const platform::Rect& bounds) const;
    platform::Rect projectedExtentsRectFromExtents(const BRMapExtents& extents, const platform::Rect& frame) const;
    BRMapCoordinatePtr mappingOfPoint(platform::Point point, const platform::Rect& bounds) const;

    // Borders count as inside; extents that share only an edge intersect.
    bool containsCoordinate(const BRMapCoordinate& coordinate) const;
    bool intersectsExtents(const BRMapExtents& other) const;

    QString description() const;

    // Stored form: the four corner numbers (altitudes and the centre map point are not stored).
    // Read corners have altitude 0 and are normalised; absent keys read as 0.
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    const BRMapCoordinatePtr& southWest() const { return m_southWest; }
    const BRMapCoordinatePtr& northEast() const { return m_northEast; }
    platform::Point centerMapPoint() const { return m_centerMapPoint; }
    void setCenterMapPoint(platform::Point point) { m_centerMapPoint = point; }

    // Keys of the stored form.
    static constexpr const char* kSouthWestLatitudeKey = "sw_lat";
    static constexpr const char* kSouthWestLongitudeKey = "sw_lon";
    static constexpr const char* kNorthEastLatitudeKey = "ne_lat";
    static constexpr const char* kNorthEastLongitudeKey = "ne_lon";

private:
    // A missing corner reads as (0, 0, 0).
    double swLatitude() const { return m_southWest ? m_southWest->latitude() : 0; }
    double swLongitude() const { return m_southWest ? m_southWest->longitude() : 0; }
    double neLatitude() const { return m_northEast ? m_northEast->latitude() : 0; }
    double neLongitude() const { return m_northEast ? m_northEast->longitude() : 0; }

    BRMapCoordinatePtr m_southWest;
    BRMapCoordinatePtr m_northEast;
    platform::Point m_centerMapPoint;
};

#pragma once

#include "src/core/model/GeoCoordinate.h"

#include <QString>
#include <memory>
#include <span>

class BRMapExtents;
class GeoMapExtents;
class TrackPoint;
using GeoMapExtentsPtr = std::shared_ptr<GeoMapExtents>;

// The model's bounding box: a south-west and a north-east coordinate, grown point by point from a
// track. West is simply the smaller longitude; the 180° meridian gets no special handling.
class GeoMapExtents : public platform::Object {
public:
    // Two new coordinates at (0, 0): invalid and empty.
    GeoMapExtents();
    // Keeps the two coordinate objects themselves: growing the extents changes them.
    GeoMapExtents(GeoCoordinatePtr southWest, GeoCoordinatePtr northEast);

    static GeoMapExtentsPtr geoMapExtentsWithSouthWest(GeoCoordinatePtr southWest, GeoCoordinatePtr northEast);
    // "swLat,swLon,neLat,neLon" (altitudes 0); any other number of parts gives the empty extents.
    static GeoMapExtentsPtr geoMapExtentsWithText(const QString& text);
    // Grown by takeNoteOfNewCoordinate over the coordinates (null entries are skipped).
    static GeoMapExtentsPtr geoMapExtentsWithCoordinates(std::span<const GeoCoordinatePtr> coordinates);
    // The same over the coordinates of a track's points, or of the points fromIndex to toIndex
    // (both included; nothing is taken when toIndex is smaller, and indexes outside the track
    // are left out).
    static GeoMapExtentsPtr geoMapExtentsWithTrack(std::span<const TrackPoint> track);
    static GeoMapExtentsPtr geoMapExtentsWithTrack(std::span<const TrackPoint> track, int64_t fromIndex,
                                                   int64_t toIndex);
    // The overlap of two extents; nullptr when either is empty or they only touch.
    static GeoMapExtentsPtr geoMapExtentsByIntersectingExtents(const GeoMapExtents& first,
                                                               const GeoMapExtents& second);

    const char* className() const override { return "GeoMapExtents"; }

    GeoMapExtentsPtr copy() const;

    const GeoCoordinatePtr& southWest() const { return m_southWest; }
    const GeoCoordinatePtr& northEast() const { return m_northEast; }

    // Valid when at least one corner is valid.
    bool isValid() const { return m_southWest->isValid() || m_northEast->isValid(); }
    // Empty unless south-west lies strictly below and left of north-east and the extents are valid.
    bool isEmpty() const;
    // Latitude and longitude of both corners to 0 (altitudes stay).
    void makeEmpty();

    GeoCoordinatePtr center() const;
    double deltaLatitude() const { return m_northEast->latitude() - m_southWest->latitude(); }
    double deltaLongitude() const { return m_northEast->longitude() - m_southWest->longitude(); }
    // Square metres: geodesic length of the southern edge times that of the eastern edge.
    double area() const;

    void expandByLatitude(double latitudeMargin, double longitudeMargin);
    GeoMapExtentsPtr extentsByExpandingLatitude(double latitudeMargin, double longitudeMargin) const;

    // Growth: a valid coordinate widens valid extents; extents that are not yet valid restart at
    // the coordinate (whatever it is, see resetObservedCoordinatesWith).
    void takeNoteOfCoordinate(const GeoCoordinate& coordinate);
    void resetObservedCoordinatesWith(const GeoCoordinate& coordinate);
    void takeNoteOfNewCoordinate(const GeoCoordinate& coordinate);
    // takeNoteOfNewCoordinate for the coordinate of each point that has a valid one, in order, in
    // one pass: the corners are read once and written once (a track being built is noted in runs
    // of thousands of points).
    void takeNoteOfNewPoints(std::span<const TrackPoint> points);

    // Borders count as inside.
    bool isCoordinateInExtents(const GeoCoordinate& coordinate) const;
    // Whether one of the receiver's four corners lies inside the other extents (one-sided).
    bool overlapsWith(const GeoMapExtents& other) const;
    bool containsExtents(const GeoMapExtents& other) const;
    // Geodesic distance between the centres.
    double distanceTo(const GeoMapExtents& other) const;
    // Proximity class: 0 a centre lies inside the other, 1 overlapping, 2 centres closer than
    // 1 km, 3 otherwise or when a centre is not valid.
    int compare(const GeoMapExtents& other) const;
    // Intersection area as a fraction (0..1) of the receiver's own area.
    double overlappingAreaPercentWithExtents(const GeoMapExtents& other) const;

    QString description() const;

    // Stored form: the objects "southWest" and "northEast". A corner missing from an archive reads
    // as a coordinate at (0, 0).
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    // The map framework's extents; nullptr unless both corners are valid.
    std::shared_ptr<::BRMapExtents> BRMapExtents() const;
    // The other direction: corners converted by GeoCoordinate::fromBRMapCoordinate.
    static GeoMapExtentsPtr fromBRMapExtents(const ::BRMapExtents& extents);

private:
    GeoCoordinatePtr m_southWest;
    GeoCoordinatePtr m_northEast;
};

/*
 * Converts division outlines between coordinate lists and packed bytes, and answers point and
 * bounds questions about either form. The packed questions read the doubles straight from the
 * block, so no coordinate object is made for a vertex. Both point tests run the same even-odd loop
 * and differ only in the accessor that fetches a vertex by index. The vertex walk does not check
 * the block's length, so each public function that takes a block tests it first.
 */
#include "BRFramework/geo/BRMapPackedPolygon.h"

#include "platform/foundation/values/Error.h"

#include <QtEndian>
#include <bit>
#include <cstring>

namespace {

struct Vertex {
    double longitude;
    double latitude;
};

double readDouble(const char* bytes)
{
    // The bytes are copied because a position inside a block need not be aligned for a double, and
    // reading through a cast pointer would also break the aliasing rules.
    quint64 bits;
    std::memcpy(&bits, bytes, sizeof bits);
    return std::bit_cast<double>(qFromLittleEndian(bits));
}

void appendDouble(QByteArray& data, double value)
{
    const quint64 bits = qToLittleEndian(std::bit_cast<quint64>(value));
    data.append(reinterpret_cast<const char*>(&bits), sizeof bits);
}

// Walks the vertices of a well-formed block without making coordinate objects.
template <class F>
void forEachVertex(const QByteArray& data, F&& f)
{
    const char* bytes = data.constData();
    // The division drops a remainder: 40 bytes would give two vertices and ignore the last 8
    // bytes. Callers therefore refuse such blocks beforehand.
    const qsizetype count = data.size() / kBRMapPackedVertexSize;
    for (qsizetype i = 0; i < count; ++i) {
        const char* v = bytes + i * kBRMapPackedVertexSize;
        f(Vertex{readDouble(v), readDouble(v + 8)});
    }
}

// The even-odd rule over any sequence of vertices reachable by index.
template <class VertexAt>
bool evenOdd(qsizetype count, VertexAt vertexAt, double y, double x)
{
    if (count < 3) return false;
    bool inside = false;
    // Starting from the last vertex makes the closing edge the first one tested. A closing copy of
    // the first vertex only adds an edge of zero length, whose ends lie on the same side of y.
    Vertex previous = vertexAt(count - 1);
    for (qsizetype i = 0; i < count; ++i) {
        const Vertex current = vertexAt(i);
        const double xi = current.longitude, yi = current.latitude;
        const double xj = previous.longitude, yj = previous.latitude;
        // The first comparison holds only when yi and yj differ, so the division after it never
        // has a zero divisor. For the square with corners 0 and 4 and the point x = 1, y = 2, the
        // edge at longitude 4 crosses at 4 and flips the state, the edge at longitude 0 does not,
        // and one flip means inside.
        if ((y < yi) != (y < yj) && x < (y - yi) * (xj - xi) / (yj - yi) + xi) inside = !inside;
        previous = current;
    }
    return inside;
}

BRMapExtentsPtr extentsOf(double minLatitude, double minLongitude, double maxLatitude, double maxLongitude)
{
    return BRMapExtents::mapExtentsWithSouthWest(
        BRMapCoordinate::mapCoordinateWithLatitude(minLatitude, minLongitude, 0),
        BRMapCoordinate::mapCoordinateWithLatitude(maxLatitude, maxLongitude, 0));
}

} // namespace

QByteArray BRMapPackedPolygonFromPolygon(std::span<const BRMapCoordinatePtr> polygon)
{
    QByteArray data;
    data.reserve(qsizetype(polygon.size()) * kBRMapPackedVertexSize);
    for (const auto& coordinate : polygon) {
        // A null entry still takes its 16 bytes, as (0, 0), so vertex i of the block stays entry i
        // of the list.
        appendDouble(data, coordinate ? coordinate->longitude() : 0);
        appendDouble(data, coordinate ? coordinate->latitude() : 0);
    }
    return data;
}

std::optional<BRMapPolygon> BRMapPolygonFromPackedPolygon(const QByteArray& data, platform::Error* error)
{
    if (!BRMapPackedPolygonIsWellFormed(data)) {
        platform::setError(error, QString::fromLatin1(platform::kCocoaErrorDomain), platform::kFileReadCorruptFileError,
                           QStringLiteral("Incorrect polygon data length: %1 bytes").arg(data.size()));
        return std::nullopt;
    }
    BRMapPolygon polygon;
    polygon.reserve(size_t(data.size() / kBRMapPackedVertexSize));
    forEachVertex(data, [&](Vertex v) {
        // The block stores longitude first while the factory takes latitude first, so the order is
        // swapped here.
        polygon.push_back(BRMapCoordinate::mapCoordinateWithLatitude(v.latitude, v.longitude, 0));
    });
    return polygon;
}

bool BRMapPackedPolygonContainsPoint(const QByteArray& data, double latitude, double longitude)
{
    if (!BRMapPackedPolygonIsWellFormed(data)) return false;
    const char* bytes = data.constData();
    return evenOdd(
        data.size() / kBRMapPackedVertexSize,
        [bytes](qsizetype i) {
            const char* v = bytes + i * kBRMapPackedVertexSize;
            return Vertex{readDouble(v), readDouble(v + 8)};
        },
        latitude, longitude);
}

bool BRMapPolygonContainsPoint(std::span<const BRMapCoordinatePtr> polygon, double latitude, double longitude)
{
    return evenOdd(
        qsizetype(polygon.size()),
        [polygon](qsizetype i) {
            const auto& c = polygon[size_t(i)];
            // A null entry counts as (0, 0), just as packing writes it, so a list and its packed
            // block give the same answer.
            return c ? Vertex{c->longitude(), c->latitude()} : Vertex{0, 0};
        },
        latitude, longitude);
}

BRMapExtentsPtr BRMapPackedPolygonExtents(const QByteArray& data)
{
    // An empty block passes the length test and needs its own check; otherwise the starting zeros
    // would come out as extents at (0, 0).
    if (!BRMapPackedPolygonIsWellFormed(data) || data.isEmpty()) return nullptr;
    double minLat = 0, minLon = 0, maxLat = 0, maxLon = 0;
    bool first = true;
    forEachVertex(data, [&](Vertex v) {
        // The first vertex sets all four limits. Starting from the zeros would stretch an outline
        // between latitudes 47 and 55 down to 0.
        if (first) {
            minLat = maxLat = v.latitude;
            minLon = maxLon = v.longitude;
            first = false;
            return;
        }
        minLat = std::min(minLat, v.latitude);
        maxLat = std::max(maxLat, v.latitude);
        minLon = std::min(minLon, v.longitude);
        maxLon = std::max(maxLon, v.longitude);
    });
    return extentsOf(minLat, minLon, maxLat, maxLon);
}

BRMapExtentsPtr BRMapPolygonExtents(std::span<const BRMapCoordinatePtr> polygon)
{
    return BRMapExtents::mapExtentsWithTrack(polygon);
}

/*
 * Archives, compares and converts a position made of four doubles and an ignored flag. The archive
 * has two forms: plain doubles announced by a mark, or 8-byte blocks without it. readFields is the
 * quick reader for the plain form and leaves the object untouched when it declines; initWithCoder
 * reads both. Distance in metres, equality, hash text and the conversion to a map coordinate go
 * through isValid, so an ignored or zero position is treated as absent there, while compare and
 * distanceDegreesTo use the bare numbers.
 */
#include "src/core/model/GeoCoordinate.h"

#include "BRFramework/BRNumbers.h"
#include "BRFramework/geo/BRGeodesy.h"
#include "BRFramework/geo/BRMapCoordinate.h"
#include "src/core/model/KesaCoderSyncFlags.h"
#include "platform/foundation/text/FixedText.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"

#include <QtEndian>
#include <cfloat>
#include <cmath>
#include <iterator>
#include <span>

namespace {

// The largest single-precision value, as the model has always reported a distance it could not
// compute.
constexpr double kUnsettledDistance = double(FLT_MAX);

// These strings are the stored names of the fields: changing one cuts off the values already
// archived under it.
constexpr const char* kGeoDoublesKey = "GD";
constexpr const char* kLatitudeKey = "latitude";
constexpr const char* kLongitudeKey = "longitude";
constexpr const char* kAltitudeRawKey = "altitudeRaw";
constexpr const char* kAltitudeKey = "altitude";
constexpr const char* kIsIgnoredKey = "isIgnored";

// The byte order is fixed, so a block reads the same on any machine. The uninitialized bytes are
// all overwritten by the 8-byte double.
QByteArray littleEndianBlock(double value)
{
    QByteArray block(8, Qt::Uninitialized);
    qToLittleEndian(value, block.data());
    return block;
}

// The number in a legacy block; 0 when the key is absent or the block is not 8 bytes long.
double numberFromBlock(platform::KeyedUnarchiver& coder, const platform::DecodeKey& key)
{
    if (!coder.containsValueForKey(key)) return 0;
    const QByteArray block = coder.decodeBytesForKey(key);
    // The conversion reads 8 bytes whatever the block's size, so the length has to be checked
    // first.
    if (block.size() != 8) return 0;
    return qFromLittleEndian<double>(block.constData());
}

} // namespace

void GeoCoordinate::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    const std::pair<const char*, double> numbers[] = {
        {kLatitudeKey, m_latitude}, {kLongitudeKey, m_longitude}, {kAltitudeRawKey, m_altitudeRaw},
        {kAltitudeKey, m_altitude}};
    if (encodeForLegacySyncing(coder)) {
        for (const auto& [key, value] : numbers) coder.encodeBytes(littleEndianBlock(value), key);
    } else {
        // The readers choose the form by this mark; without it they would look for blocks. The
        // legacy branch must not write it.
        coder.encodeBool(true, kGeoDoublesKey);
        // Zeros are left out, which relies on an absent number being read back as 0. An altitude
        // of 0 thus costs no entry, while NaN, being unequal to 0, is written.
        for (const auto& [key, value] : numbers)
            if (value != 0) coder.encodeDouble(value, key);
    }
    if (m_isIgnored) coder.encodeBool(true, kIsIgnoredKey);
}

namespace {

// Read from every point of a track: numbered once, and found in each coordinate all together
// instead of one by one. The four numbers first, in the order of their fields.
constexpr size_t kDoublesKeyIndex = 4, kIsIgnoredKeyIndex = 5;
std::span<const platform::ArchiveReadKey> coordinateKeys()
{
    using Key = platform::ArchiveReadKey;
    // The order is a contract: the first four match the fields arrays of both readers, and the
    // last two match kDoublesKeyIndex and kIsIgnoredKeyIndex. A new key also needs an entry in the
    // reads table of readFields.
    static const Key keys[] = {Key(kLatitudeKey), Key(kLongitudeKey),  Key(kAltitudeRawKey),
                               Key(kAltitudeKey), Key(kGeoDoublesKey), Key(kIsIgnoredKey)};
    return keys;
}

} // namespace

bool GeoCoordinate::readFields(platform::KeyedUnarchiver& coder, const platform::FieldValue& object)
{
    using Read = platform::FieldRead;
    static constexpr Read reads[] = {{Read::Double}, {Read::Double}, {Read::Double},
                                     {Read::Double}, {Read::Bool},   {Read::Bool}};
    const std::span<const platform::ArchiveReadKey> keys = coordinateKeys();
    static_assert(std::size(reads) == kIsIgnoredKeyIndex + 1);
    platform::FieldValue values[std::size(reads)];
    // Values land in a local array first, so a refusal here or below leaves the members as they
    // were and initWithCoder can start afresh.
    if (!coder.readFields(coder.findKeysIn(object, keys), reads, values)) return false;
    const bool doubles = values[kDoublesKeyIndex].integer() != 0;
    double* const fields[] = {&m_latitude, &m_longitude, &m_altitudeRaw, &m_altitude};
    // The numbers of the legacy form are blocks, which the reads here do not take.
    for (size_t i = 0; i < 4; ++i)
        if (!doubles && values[i].stored) return false;
    // Reached without the mark only if no number is stored at all; initWithCoder would read such a
    // coordinate as zeros as well.
    for (size_t i = 0; i < 4; ++i) *fields[i] = values[i].real();
    m_isIgnored = values[kIsIgnoredKeyIndex].integer() != 0;
    return true;
}

// Looks up the six keys once, then reads each number in the form the mark selects. A missing block
// or one of the wrong length becomes 0 without reporting a failure; false comes only from the
// coder's own state, and by then the members have been assigned.
bool GeoCoordinate::initWithCoder(platform::KeyedUnarchiver& coder)
{
    const platform::FoundKeys key = coder.findKeys(coordinateKeys());
    double* const fields[] = {&m_latitude, &m_longitude, &m_altitudeRaw, &m_altitude};
    const bool doubles = coder.decodeBoolForKey(key[kDoublesKeyIndex]);
    for (size_t i = 0; i < 4; ++i)
        *fields[i] = doubles ? coder.decodeDoubleForKey(key[i]) : numberFromBlock(coder, key[i]);
    m_isIgnored = coder.decodeBoolForKey(key[kIsIgnoredKeyIndex]);
    return !coder.hasFailed();
}

GeoCoordinatePtr GeoCoordinate::geoCoordinateWithLatitude(double latitude, double longitude, double altitude)
{
    return std::make_shared<GeoCoordinate>(latitude, longitude, altitude, altitude);
}

// The constructor takes no ignored flag, so copying an ignored position with non-zero latitude and
// longitude yields a valid one. A caller that needs the flag must set it on the copy.
GeoCoordinatePtr GeoCoordinate::copy() const
{
    return std::make_shared<GeoCoordinate>(m_latitude, m_longitude, m_altitudeRaw, m_altitude);
}

const platform::PropertyTable& GeoCoordinate::staticPropertyTable()
{
    // Starts from a copy of the base class's table, so inherited properties stay reachable, and is
    // built once on first use.
    static const platform::PropertyTable table = platform::PropertyTable(Object::staticPropertyTable())
        .property("latitude", &GeoCoordinate::latitude, &GeoCoordinate::setLatitude)
        .property("longitude", &GeoCoordinate::longitude, &GeoCoordinate::setLongitude)
        .property("altitudeRaw", &GeoCoordinate::altitudeRaw, &GeoCoordinate::setAltitudeRaw)
        .property("altitude", &GeoCoordinate::altitude, &GeoCoordinate::setAltitude)
        .property("isIgnored", &GeoCoordinate::isIgnored, &GeoCoordinate::setIsIgnored);
    return table;
}

void GeoCoordinate::setNilValueForKey(const QString& key)
{
    // Clearing latitude or longitude this way also makes the coordinate invalid, since 0 stands
    // for no position.
    if (key == u"latitude") m_latitude = 0;
    else if (key == u"longitude") m_longitude = 0;
    else if (key == u"altitudeRaw") m_altitudeRaw = 0;
    else if (key == u"altitude") m_altitude = 0;
    else Object::setNilValueForKey(key);
}

double GeoCoordinate::distanceTo(const GeoCoordinate& other) const
{
    // The 0 for an invalid end equals the answer for coinciding points, so callers that must tell
    // them apart need to ask isValid first.
    if (!isValid() || !other.isValid()) return 0;
    const auto distance = BRVincentyDistance(m_latitude, m_longitude, other.m_latitude, other.m_longitude);
    return distance ? *distance : kUnsettledDistance;
}

// Treats degrees as plane units and ignores validity: 3 degrees of latitude and 4 of longitude
// give 5, wherever on the globe they lie.
double GeoCoordinate::distanceDegreesTo(const GeoCoordinate& other) const
{
    const double dLat = other.m_latitude - m_latitude;
    const double dLon = other.m_longitude - m_longitude;
    if (dLat == 0 && dLon == 0) return 0;
    return std::sqrt(dLat * dLat + dLon * dLon);
}

// The first difference decides. The corrected altitude and the ignored flag do not count, so 0
// does not mean that two coordinates are identical.
int GeoCoordinate::compare(const GeoCoordinate& other) const
{
    if (int c = BRCompareDoubles(m_latitude, other.m_latitude)) return c;
    if (int c = BRCompareDoubles(m_longitude, other.m_longitude)) return c;
    return BRCompareDoubles(m_altitudeRaw, other.m_altitudeRaw);
}

// Exact comparison without tolerance. An ignored or zero coordinate is not equal even to itself,
// unlike in compare.
bool GeoCoordinate::isEqualToCoordinate(const GeoCoordinate& other) const
{
    return isValid() && other.isValid() && m_latitude == other.m_latitude && m_longitude == other.m_longitude;
}

std::optional<QString> GeoCoordinate::newHashableString() const
{
    std::string text;
    if (!appendHashableText(text)) return std::nullopt;
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

bool GeoCoordinate::appendHashableText(std::string& out) const
{
    // The text is not zero-terminated; its length comes from the returned end, and an end equal to
    // the start means no text. Latitude 47.5, longitude 8.25 and raw altitude 400 give
    // "c47.5000000/8.2500000A400.00"; once ignored, the same point gives "A400.00".
    char buffer[kHashableTextRoom];
    HashableTextMemo memo;
    const char* end = writeHashableText(buffer, isValid(), m_latitude, m_longitude, m_altitudeRaw, memo);
    out.append(buffer, size_t(end - buffer));
    return end != buffer;
}

QString GeoCoordinate::description() const
{
    return platform::formatC(QStringLiteral("((lat: %.6f; lon: %.6f))"), m_latitude, m_longitude);
}

std::shared_ptr<BRMapCoordinate> GeoCoordinate::BRMapCoordinate() const
{
    if (!isValid()) return nullptr;
    // Inside the class the plain name means this method, so the leading :: is needed to reach the
    // map framework's class.
    return ::BRMapCoordinate::mapCoordinateWithLatitude(m_latitude, m_longitude, m_altitude);
}

// A round trip through the map coordinate loses the raw altitude: raw 410 and corrected 400 come
// back as 400 in both.
GeoCoordinatePtr GeoCoordinate::fromBRMapCoordinate(const ::BRMapCoordinate& coordinate)
{
    return geoCoordinateWithLatitude(coordinate.latitude(), coordinate.longitude(), coordinate.altitude());
}

#pragma once

#include "platform/foundation/text/FixedText.h"
#include "platform/foundation/values/Object.h"

#include <QString>
#include <memory>
#include <optional>
#include <string>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
struct FieldValue;
}
class BRMapCoordinate;
class GeoCoordinate;
using GeoCoordinatePtr = std::shared_ptr<GeoCoordinate>;

// The model's position: latitude and longitude in degrees on WGS-84, the altitude as recorded and
// the corrected altitude, and a flag by which the user excludes the position. (0, 0) always means
// "no position": a coordinate is usable only when neither latitude nor longitude is 0 and it is
// not ignored. Stored import hashes depend on exactly this rule.
class GeoCoordinate : public platform::Object {
public:
    GeoCoordinate() = default;
    GeoCoordinate(double latitude, double longitude, double altitudeRaw, double altitude)
        : m_latitude(latitude), m_longitude(longitude), m_altitudeRaw(altitudeRaw), m_altitude(altitude)
    {
    }
    // Raw and corrected altitude both set to the altitude.
    static GeoCoordinatePtr geoCoordinateWithLatitude(double latitude, double longitude, double altitude);

    const char* className() const override { return "GeoCoordinate"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    // The same four doubles; the copy is never ignored.
    GeoCoordinatePtr copy() const;

    double latitude() const { return m_latitude; }
    void setLatitude(double latitude) { m_latitude = latitude; }
    double longitude() const { return m_longitude; }
    void setLongitude(double longitude) { m_longitude = longitude; }
    double altitudeRaw() const { return m_altitudeRaw; }
    void setAltitudeRaw(double altitude) { m_altitudeRaw = altitude; }
    double altitude() const { return m_altitude; }
    void setAltitude(double altitude) { m_altitude = altitude; }
    bool isIgnored() const { return m_isIgnored; }
    void setIsIgnored(bool ignored) { m_isIgnored = ignored; }

    // Assigning nil to one of the four numbers sets it to 0; other keys take the general path.
    void setNilValueForKey(const QString& key) override;

    double conditionalAltitude(bool raw) const { return raw ? m_altitudeRaw : m_altitude; }

    // NaN counts as non-zero in both tests.
    bool isCoordinateValid() const { return m_latitude != 0 && m_longitude != 0; }
    bool isValid() const { return !m_isIgnored && isCoordinateValid(); }

    // Metres on WGS-84 (Vincenty), rounded to the millimetre; 0 when either coordinate is not
    // valid or both coincide; 3.4028234663852886e38 when the iteration does not settle.
    double distanceTo(const GeoCoordinate& other) const;
    // Planar distance in degrees.
    double distanceDegreesTo(const GeoCoordinate& other) const;

    // -1, 0 or 1 by latitude, then longitude, then raw altitude.
    int compare(const GeoCoordinate& other) const;
    // Both valid with equal latitude and longitude; altitudes are not compared.
    bool isEqualToCoordinate(const GeoCoordinate& other) const;
    bool isSouthWestOf(const GeoCoordinate& other) const
    {
        return m_longitude <= other.m_longitude && m_latitude <= other.m_latitude;
    }
    bool isNorthEastOf(const GeoCoordinate& other) const
    {
        return m_longitude >= other.m_longitude && m_latitude >= other.m_latitude;
    }

    // This coordinate's share of an activity's import hash: "c<lat>/<lon>A<raw alt>" when valid,
    // "A<raw alt>" when not valid but the raw altitude is not 0, otherwise nothing.
    std::optional<QString> newHashableString() const;
    // The same text appended to out as ASCII bytes; false (and nothing appended) for no text.
    bool appendHashableText(std::string& out) const;
    // The same text of a coordinate given by its parts (valid as isValid says), written at `out`,
    // which must have kHashableTextRoom bytes of room; answers the text's end (`out` for none).
    // For loops that write the texts of many points one after another: an altitude the memo saw
    // last has its text copied (see platform::RepeatedFixedText). Positions are written anew: at
    // the centimetre their texts resolve, the positions of a track seldom repeat.
    struct HashableTextMemo {
        platform::RepeatedFixedText<2> altitudeRaw;
        void forget() { altitudeRaw.forget(); }
    };
    // Inline: a track's loop writes one for every point.
    [[gnu::always_inline]] static char* writeHashableText(char* out, bool valid, double latitude, double longitude,
                                                          double altitudeRaw, HashableTextMemo& memo)
    {
        // "c%.7f/%.7fA%.2f" or "A%.2f" in the C locale, built without format parsing.
        if (valid) {
            *out++ = 'c';
            out = platform::writeFixedC<7>(out, latitude);
            *out++ = '/';
            out = platform::writeFixedC<7>(out, longitude);
        } else if (altitudeRaw == 0) {
            return out;
        }
        *out++ = 'A';
        return memo.altitudeRaw.write(out, altitudeRaw);
    }
    static constexpr size_t kHashableTextRoom = 2 * platform::fixedCTextRoom(7) + platform::fixedCTextRoom(2) + 3;

    QString description() const;

    // Stored form. Normally "GD" = true and each of the four numbers as a double when it is not 0;
    // for the legacy sync format each number always, as an 8-byte little-endian block. "isIgnored"
    // only when set. Reading takes a block only when it is exactly 8 bytes long.
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);
    // Reads the coordinate as initWithCoder would, from its object that the unarchiver's readFields
    // read in the form it decodes in place; false, with nothing read, when any of its fields is in
    // another form (initWithCoder then reads it).
    bool readFields(platform::KeyedUnarchiver& coder, const platform::FieldValue& object);

    // The map framework's coordinate at the corrected altitude; nullptr when not valid.
    std::shared_ptr<::BRMapCoordinate> BRMapCoordinate() const;
    // The other direction: a coordinate at the map coordinate's latitude, longitude and altitude.
    static GeoCoordinatePtr fromBRMapCoordinate(const ::BRMapCoordinate& coordinate);

private:
    double m_latitude = 0;
    double m_longitude = 0;
    double m_altitudeRaw = 0;
    double m_altitude = 0;
    bool m_isIgnored = false;
};

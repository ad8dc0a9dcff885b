#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/Object.h"
#include "platform/foundation/values/Value.h"
#include "src/core/model/GeoCoordinate.h"

#include <QAnyStringView>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace platform {
class FoundKeys;
class KeyedUnarchiver;
}

// The integer view of a point's three flags, used by the stored form.
enum TrackPointFlags : int64_t {
    TrackPointFlagSplitPoint = 1,
    TrackPointFlagForcedStop = 2,
    TrackPointFlagStop = 4,
};

// The bits of an activity's track flags (Activity::trackFlags, stored with the activity): which
// channels its track carries. Every bit but TrackFlagComputed is set once at least two points
// qualify (TrackPoint::updateTrackFlags); the comment says what qualifies a point. 0x100 is unused.
enum TrackFlag : uint64_t {
    TrackFlagComputed = 0x1,              // the flags were computed
    TrackFlagTiming = 0x2,                // time stamps
    TrackFlagCoordinatesAndTiming = 0x4,  // valid coordinates with time stamps
    TrackFlagCoordinates = 0x8,           // valid coordinates
    TrackFlagDistanceAndTiming = 0x10,    // a recorded distance with time stamps
    TrackFlagSpeedAndTiming = 0x20,       // a recorded speed with time stamps
    TrackFlagSpeed = 0x40,                // a recorded speed
    TrackFlagTemperature = 0x80,          // a temperature above absolute zero
    TrackFlagElevationWithCoordinates = 0x200,// a non-zero altitude at a valid coordinate
    TrackFlagRawElevation = 0x400,        // a non-zero altitude as recorded
    TrackFlagPowerAndTiming = 0x800,      // power with time stamps
    TrackFlagHeartrate = 0x1000,          // a heart rate of at least 21 bpm
    TrackFlagCadence = 0x2000,            // a cadence
    TrackFlagPower = 0x4000,              // power
    TrackFlagVerticalOscillation = 0x8000,// vertical oscillation
    TrackFlagStanceTime = 0x10000,        // stance time
    TrackFlagLeftRightBalance = 0x20000,  // left/right balance
    TrackFlagGear = 0x40000,              // gear information
    TrackFlagDistance = 0x80000,          // a recorded distance
};

// Counters of one track-flags computation, one per flag, all zero at the start: a flag is set only
// once a second point qualifies for it.
struct TrackFlagsContext {
    int64_t timeStamps = 0;                 // TrackFlagTiming
    int64_t coordinatesWithTime = 0;        // TrackFlagCoordinatesAndTiming
    int64_t coordinates = 0;                // TrackFlagCoordinates
    int64_t distanceWithTime = 0;           // TrackFlagDistanceAndTiming
    int64_t distance = 0;                   // TrackFlagDistance
    int64_t speedWithTime = 0;              // TrackFlagSpeedAndTiming
    int64_t speed = 0;                      // TrackFlagSpeed
    int64_t temperature = 0;                // TrackFlagTemperature
    int64_t elevationWithCoordinates = 0;   // TrackFlagElevationWithCoordinates
    int64_t rawElevation = 0;               // TrackFlagRawElevation
    int64_t powerWithTime = 0;              // TrackFlagPowerAndTiming
    int64_t heartrate = 0;                  // TrackFlagHeartrate
    int64_t cadence = 0;                    // TrackFlagCadence
    int64_t power = 0;                      // TrackFlagPower
    int64_t verticalOscillation = 0;        // TrackFlagVerticalOscillation
    int64_t stanceTime = 0;                 // TrackFlagStanceTime
    int64_t leftRightBalance = 0;           // TrackFlagLeftRightBalance
    int64_t gear = 0;                       // TrackFlagGear
};

// The values of one new track point as a file or a service gives them, for appending it to an
// activity (Activity::addTrackPointWithTimestamp). Named fields, so that a reader states what it
// has ({.timeStamp = t, .heartrate = hr}) and leaves the rest absent.
struct TrackPointValues {
    // Every field has an initialiser, so that naming only some draws no missing-initialiser warning.
    std::optional<platform::Date> timeStamp = std::nullopt;
    double offset = 0;    // seconds: where a split lies relative to this point's time, 0 for none
    double latitude = 0;  // degrees; latitude and longitude 0 mean no position
    double longitude = 0;
    double altitude = 0;  // metres, taken as both the raw and the corrected altitude
    std::optional<double> distance = std::nullopt;
    std::optional<double> speed = std::nullopt;
    std::optional<double> temperature = std::nullopt;
    std::optional<int64_t> heartrate = std::nullopt;
    std::optional<int64_t> cadence = std::nullopt;
    std::optional<int64_t> power = std::nullopt;
    bool isSplit = false;
    bool forcedStop = false;
};

// One sample of an activity's track: when, where, and the value of every channel the device
// delivered at that moment.
//
// A track holds tens of thousands of these, so a point is a compact value (136 bytes, no heap
// allocation unless it carries a backup) kept in a std::vector by its activity; code that edits a
// point addresses it by its index in the track. The coordinate is stored inline (coordinate()
// hands out a GeoCoordinate made from it); absent optional channels are marked in a presence
// mask, so an absent value is never confused with 0. Integer channels are kept in 32 bits
// (larger values are clamped). The backup, the point as it was before its first edit, is shared
// and immutable: copying a point copies a pointer.
class TrackPoint {
    struct ReadFields; // what decoding reads of a point (see readFields)

public:
    // Every channel absent, no time stamp, an empty coordinate. (The plain creation of the model,
    // which stamps the current time, is withCurrentDate().)
    TrackPoint() = default;
    // A reader's new point: its one altitude as both the raw and the corrected altitude, no flags
    // (the track decides the marks once it knows how the point joins it). Made where it stays: an
    // import builds one in its track for every record it reads. Inline, so that a reader whose
    // values and append are inline too writes each value straight into the stored point, without
    // a copy of the values on the way.
    [[gnu::always_inline]] explicit TrackPoint(const TrackPointValues& v)
        : m_timeStamp(v.timeStamp ? v.timeStamp->timeIntervalSinceReferenceDate : 0.0), m_timeStampOffset(v.offset),
          m_latitude(v.latitude), m_longitude(v.longitude), m_altitudeRaw(v.altitude), m_altitude(v.altitude),
          m_distance(v.distance.value_or(0.0)), m_speed(v.speed.value_or(0.0)),
          m_temperature(v.temperature.value_or(0.0)), m_heartrate(storedChannel(v.heartrate)),
          m_cadence(storedChannel(v.cadence)), m_power(storedChannel(v.power)),
          m_present(uint16_t((v.timeStamp ? int(kTimeStamp) : 0) | (v.distance ? int(kDistance) : 0) |
                             (v.speed ? int(kSpeed) : 0) | (v.temperature ? int(kTemperature) : 0) |
                             (v.heartrate ? int(kHeartrate) : 0) | (v.cadence ? int(kCadence) : 0) |
                             (v.power ? int(kPower) : 0)))
    {
    }
    // A point as decoding read it (only the decoding can name what it read): made where it stays.
    explicit TrackPoint(const ReadFields& read);

    // An empty point stamped with the current date and time.
    static TrackPoint withCurrentDate();
    // Time stamp, offset, position with raw and corrected altitude, then the six channels.
    static TrackPoint initWithTimeStamp(std::optional<platform::Date> timeStamp, double offset, double latitude,
                                        double longitude, double altitudeRaw, double altitude,
                                        std::optional<double> distance, std::optional<double> speed,
                                        std::optional<double> temperature, std::optional<int64_t> heartrate,
                                        std::optional<int64_t> cadence, std::optional<int64_t> power);
    // The same with one altitude used as both the raw and the corrected altitude.
    static TrackPoint initWithGPSTime(std::optional<platform::Date> timeStamp, double offset, double latitude,
                                      double longitude, double altitude, std::optional<double> distance,
                                      std::optional<double> speed, std::optional<double> temperature,
                                      std::optional<int64_t> heartrate, std::optional<int64_t> cadence,
                                      std::optional<int64_t> power);
    // A point at `ratio` (0 = a, 1 = b) between two points: no offset, no flags, no backup.
    static TrackPoint initWithApproximationBetween(const TrackPoint& a, const TrackPoint& b, double ratio);
    TrackPoint approximateTrackPointTo(const TrackPoint& other, double ratio) const
    {
        return initWithApproximationBetween(*this, other, ratio);
    }
    // The model's copy: every value and flag, but no backup and a coordinate that is not ignored.
    // (A plain C++ copy keeps everything, backup included.)
    TrackPoint copy() const;

    // Time.
    std::optional<platform::Date> timeStamp() const
    {
        return has(kTimeStamp) ? std::optional<platform::Date>(platform::Date(m_timeStamp)) : std::nullopt;
    }
    bool hasTimeStamp() const { return has(kTimeStamp); }
    void setTimeStamp(const std::optional<platform::Date>& timeStamp);
    // Moves the time stamp by the seconds (nothing without a time stamp).
    void offsetTimeStamp(double seconds)
    {
        if (has(kTimeStamp)) m_timeStamp += seconds;
    }
    double timeStampOffset() const { return m_timeStampOffset; }
    void setTimeStampOffset(double offset) { m_timeStampOffset = offset; }

    // Position.
    GeoCoordinate coordinate() const;
    void setCoordinate(const GeoCoordinate& coordinate);
    double latitude() const { return m_latitude; }
    void setLatitude(double v) { m_latitude = v; }
    double longitude() const { return m_longitude; }
    void setLongitude(double v) { m_longitude = v; }
    double altitudeRaw() const { return m_altitudeRaw; }
    void setAltitudeRaw(double v) { m_altitudeRaw = v; }
    double altitude() const { return m_altitude; }
    void setAltitude(double v) { m_altitude = v; }
    bool isCoordinateIgnored() const { return m_flags & kIgnored; }
    void setCoordinateIgnored(bool ignored) { setFlag(kIgnored, ignored); }
    // The coordinate rule: not ignored and neither latitude nor longitude 0.
    bool hasValidCoordinate() const { return !isCoordinateIgnored() && m_latitude != 0 && m_longitude != 0; }

    // Channels. The optional accessors say "absent" with nullopt; the ...Value() forms give 0 for
    // an absent value (for loops that have already tested validity).
    std::optional<double> distance() const { return opt(kDistance, m_distance); }
    void setDistance(std::optional<double> v) { put(kDistance, m_distance, v); }
    double distanceValue() const { return has(kDistance) ? m_distance : 0.0; }
    std::optional<double> speed() const { return opt(kSpeed, m_speed); }
    void setSpeed(std::optional<double> v) { put(kSpeed, m_speed, v); }
    double speedValue() const { return has(kSpeed) ? m_speed : 0.0; }
    std::optional<double> temperature() const { return opt(kTemperature, m_temperature); }
    void setTemperature(std::optional<double> v) { put(kTemperature, m_temperature, v); }
    double temperatureValue() const { return has(kTemperature) ? m_temperature : 0.0; }
    std::optional<int64_t> heartrate() const { return optInt(kHeartrate, m_heartrate); }
    void setHeartrate(std::optional<int64_t> v) { putInt(kHeartrate, m_heartrate, v); }
    int64_t heartrateValue() const { return has(kHeartrate) ? m_heartrate : 0; }
    std::optional<int64_t> cadence() const { return optInt(kCadence, m_cadence); }
    void setCadence(std::optional<int64_t> v) { putInt(kCadence, m_cadence, v); }
    int64_t cadenceValue() const { return has(kCadence) ? m_cadence : 0; }
    std::optional<int64_t> power() const { return optInt(kPower, m_power); }
    void setPower(std::optional<int64_t> v) { putInt(kPower, m_power, v); }
    int64_t powerValue() const { return has(kPower) ? m_power : 0; }
    // Metres.
    std::optional<double> verticalOscillation() const { return opt(kVerticalOscillation, m_verticalOscillation); }
    void setVerticalOscillation(std::optional<double> v) { put(kVerticalOscillation, m_verticalOscillation, v); }
    // Seconds.
    std::optional<double> stanceTime() const { return opt(kStanceTime, m_stanceTime); }
    void setStanceTime(std::optional<double> v) { put(kStanceTime, m_stanceTime, v); }
    // The left side's share in percent.
    std::optional<double> leftRightBalance() const { return opt(kLeftRightBalance, m_leftRightBalance); }
    void setLeftRightBalance(std::optional<double> v) { put(kLeftRightBalance, m_leftRightBalance, v); }

    // Gear state packed into the low 32 bits: front number, front teeth, rear number, rear teeth.
    int64_t gearInfo() const { return m_gearInfo; }
    void setGearInfo(int64_t gearInfo) { m_gearInfo = gearInfo; }
    void setGearInfoFrontNumber(int64_t frontNumber, int64_t frontToothCount, int64_t rearNumber,
                                int64_t rearToothCount);
    int gearInfoFrontNumber() const { return int(m_gearInfo & 0xff); }
    int gearInfoFrontToothCount() const { return int((m_gearInfo >> 8) & 0xff); }
    int gearInfoRearNumber() const { return int((m_gearInfo >> 16) & 0xff); }
    int gearInfoRearToothCount() const { return int((m_gearInfo >> 24) & 0xff); }

    // Flags.
    bool isStop() const { return m_flags & kStop; }
    void setIsStop(bool v) { setFlag(kStop, v); }
    bool isForcedStop() const { return m_flags & kForcedStop; }
    void setIsForcedStop(bool v) { setFlag(kForcedStop, v); }
    bool isSplitPoint() const { return m_flags & kSplitPoint; }
    void setIsSplitPoint(bool v) { setFlag(kSplitPoint, v); }
    int64_t pointFlags() const { return m_flags & (kSplitPoint | kForcedStop | kStop); }
    // Other bits are ignored.
    void setPointFlags(int64_t flags);

    // Channel validity: heart rate counts from 20, cadence and power from 0, the rest when present.
    bool isDistanceValid() const { return has(kDistance); }
    bool isSpeedValid() const { return has(kSpeed); }
    bool isTemperatureValid() const { return has(kTemperature); }
    bool isHeartrateValid() const { return has(kHeartrate) && m_heartrate > 19; }
    bool isCadenceValid() const { return has(kCadence) && m_cadence >= 0; }
    bool isPowerValid() const { return has(kPower) && m_power >= 0; }
    bool isVerticalOscillationValid() const { return has(kVerticalOscillation); }
    bool isStanceTimeValid() const { return has(kStanceTime); }
    bool isLeftRightBalanceValid() const { return has(kLeftRightBalance); }
    bool isGearInfoValid() const { return m_gearInfo > 0; }

    // Backup: the point as it was before its first edit.
    const TrackPoint* backup() const { return m_backup.get(); }
    const std::shared_ptr<const TrackPoint>& sharedBackup() const { return m_backup; }
    void setBackup(std::shared_ptr<const TrackPoint> backup) { m_backup = std::move(backup); }
    bool needsBackup() const { return !m_backup; }
    bool backupAvailable() const { return bool(m_backup); }
    // A copy for the backup. Asking a point that already has one is a programming error.
    TrackPoint makeBackup() const;

    // Fills what this point lacks from a sample taken at the same time; overwrites nothing.
    void updateWithDataFromPoint(const TrackPoint& other);
    // This point's step of the track-flags computation.
    void updateTrackFlags(int64_t* flags, TrackFlagsContext* context) const;

    // Geodesic metres between the coordinates, or the difference of the distances (absent = 0).
    double distanceTo(const TrackPoint& other, bool usingCoordinates) const;
    // -1, 0 or 1: time stamp, coordinate, then the channels (absent numbers count as 0).
    int compare(const TrackPoint& other) const;
    // This point's share of the activity's import hash; nullopt with nothing to contribute.
    std::optional<QString> newHashableString() const;
    // The same text appended to out as ASCII bytes; false (and nothing appended) for no text.
    bool appendHashableText(std::string& out) const;
    // The same text written at `out`, which must have kHashableTextRoom bytes of room; answers the
    // text's end (`out` for no text). For loops that write the texts of many points one after
    // another into one buffer: values the memo saw last have their texts copied (see
    // platform::RepeatedFixedText; forget() when the texts move).
    struct HashableTextMemo {
        GeoCoordinate::HashableTextMemo coordinate;
        platform::RepeatedFixedText<2> distance, speed;
        platform::RepeatedFixedText<1> temperature;
        void forget() { coordinate.forget(), distance.forget(), speed.forget(), temperature.forget(); }
    };
    char* writeHashableText(char* out, HashableTextMemo& memo) const;
    static constexpr size_t kHashableTextRoom =
        GeoCoordinate::kHashableTextRoom + 3 * (platform::fixedCTextRoom(2) + 2) + 3 * 24;
    QString debugDescription() const;

    // Key-value access for the track editor and undo: "timeStamp", "timeStampOffset",
    // "coordinate", "coordinate.latitude" (and .longitude, .altitudeRaw, .altitude, .isIgnored),
    // the channel names, "isStop", "isForcedStop", "isSplitPoint", "pointFlags", "gearInfo",
    // "backup" (a TrackPointBox object or null) and "backupAvailable" (read only). A null value
    // clears an optional channel and sets a scalar to 0 / false. Unknown keys read null and are
    // refused (false) on writing.
    platform::Value valueForKeyPath(const QString& keyPath) const;
    bool setValueForKeyPath(const platform::Value& value, const QString& keyPath);
    // The key paths restored from a backup, in restoring order.
    static const QStringList& restorableKeyPaths();

    // Every field, the backup compared by value.
    bool operator==(const TrackPoint& other) const;
    bool operator!=(const TrackPoint& other) const { return !(*this == other); }

    // Stored form (the archive class "TrackPoint", a TrackPointBox).
    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    // A whole track as an array of "TrackPoint" objects under key, and back. Decoding accepts
    // only arrays of track points; nullopt when the archive holds something else or is damaged
    // (the coder then says why). A missing key or a null reference gives an empty track.
    static void encodeTrack(platform::KeyedArchiver& coder, std::span<const TrackPoint> track, QAnyStringView key,
                            platform::KeyedArchiver::Mutability mutability = platform::KeyedArchiver::Mutability::Mutable);
    static std::optional<std::vector<TrackPoint>> decodeTrack(platform::KeyedUnarchiver& coder, QAnyStringView key);
    // A point from a value holding a TrackPointBox; nullopt for anything else.
    static std::optional<TrackPoint> fromValue(const platform::Value& value);
    platform::Value toValue() const;

private:
    // initWithCoder's reads in one pass (KeyedUnarchiver::readFields) into *read, for the points as
    // this program writes them, from which TrackPoint(*read) makes the point; false for any other,
    // which readKeyByKey then reads into a point made by default.
    static bool readFields(platform::KeyedUnarchiver& coder, const platform::FoundKeys& key, ReadFields* read);
    static uint16_t presentOf(const ReadFields& read);
    static uint8_t flagsOf(const ReadFields& read);
    bool readKeyByKey(platform::KeyedUnarchiver& coder, const platform::FoundKeys& key);
    // A point decoded from the coder's keys appended to track, made where it is kept.
    static bool decodeInto(platform::KeyedUnarchiver& coder, std::vector<TrackPoint>& track);
    enum Presence : uint16_t {
        kTimeStamp = 1 << 0,
        kDistance = 1 << 1,
        kSpeed = 1 << 2,
        kTemperature = 1 << 3,
        kHeartrate = 1 << 4,
        kCadence = 1 << 5,
        kPower = 1 << 6,
        kVerticalOscillation = 1 << 7,
        kStanceTime = 1 << 8,
        kLeftRightBalance = 1 << 9,
    };
    enum Flag : uint8_t { kSplitPoint = 1, kForcedStop = 2, kStop = 4, kIgnored = 8 };

    // An integer channel in its 32 bits, larger values clamped; 0 when absent.
    static int32_t storedChannel(const std::optional<int64_t>& v)
    {
        constexpr int64_t lo = std::numeric_limits<int32_t>::min();
        constexpr int64_t hi = std::numeric_limits<int32_t>::max();
        return v ? int32_t(std::clamp(*v, lo, hi)) : 0;
    }
    bool has(uint16_t bit) const { return m_present & bit; }
    void mark(uint16_t bit, bool on) { m_present = on ? uint16_t(m_present | bit) : uint16_t(m_present & ~bit); }
    void setFlag(uint8_t bit, bool on) { m_flags = on ? uint8_t(m_flags | bit) : uint8_t(m_flags & ~bit); }
    std::optional<double> opt(uint16_t bit, double v) const { return has(bit) ? std::optional<double>(v) : std::nullopt; }
    std::optional<int64_t> optInt(uint16_t bit, int32_t v) const
    {
        return has(bit) ? std::optional<int64_t>(v) : std::nullopt;
    }
    void put(uint16_t bit, double& field, const std::optional<double>& v)
    {
        field = v.value_or(0.0);
        mark(bit, v.has_value());
    }
    void putInt(uint16_t bit, int32_t& field, const std::optional<int64_t>& v);

    double m_timeStamp = 0;
    double m_timeStampOffset = 0;
    double m_latitude = 0;
    double m_longitude = 0;
    double m_altitudeRaw = 0;
    double m_altitude = 0;
    double m_distance = 0;
    double m_speed = 0;
    double m_temperature = 0;
    double m_verticalOscillation = 0;
    double m_stanceTime = 0;
    double m_leftRightBalance = 0;
    int64_t m_gearInfo = 0;
    std::shared_ptr<const TrackPoint> m_backup;
    int32_t m_heartrate = 0;
    int32_t m_cadence = 0;
    int32_t m_power = 0;
    uint16_t m_present = 0;
    uint8_t m_flags = 0;
};

using TrackPointVector = std::vector<TrackPoint>;

// A track point as an object: how a point travels inside archives and platform::Values (the
// "backup" key, undo records). It either owns its point or, while encoding, refers to one that
// outlives the archiver's use of it.
class TrackPointBox : public platform::Object {
public:
    TrackPointBox() = default;
    explicit TrackPointBox(TrackPoint point) : m_point(std::move(point)) {}
    static std::shared_ptr<TrackPointBox> referring(const TrackPoint& point);

    const char* className() const override { return "TrackPoint"; }
    const TrackPoint& point() const { return m_ref ? *m_ref : m_point; }

    void encodeWithCoder(platform::KeyedArchiver& coder) const { point().encodeWithCoder(coder); }
    bool initWithCoder(platform::KeyedUnarchiver& coder);

private:
    TrackPoint m_point;
    const TrackPoint* m_ref = nullptr;
};

/*
 * Holds one sample of a track and does the work on it: building, interpolating, merging,
 * comparing, hashing, reading and writing by key, and archiving. A measurement is a plain field
 * plus a bit in m_present, so a measured 0 and a missing value stay apart, and code that writes a
 * field has to keep its bit in step. Decoding first tries one pass over the known keys, which
 * builds the point straight from the fields read; when that pass declines, a new point is filled
 * key by key. Both ways must give the same point for the same stored data. Whole tracks go through
 * the same per-point code, written without boxes and read into one vector.
 */
#include "src/core/model/TrackPoint.h"

#include "BRFramework/BRNumbers.h"
#include "platform/foundation/text/FixedText.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/Log.h"
#include "src/core/model/KesaCoderSyncFlags.h"
#include "src/core/units/Units.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

using platform::Value;

namespace {

// Eleven days of points a second: a stored array claiming more is not reserved for ahead.
constexpr size_t kMostPointsReservedAhead = size_t(1) << 20;

// These texts name the fields in stored tracks, and most of them serve as key paths below as well.
// Changing one makes the values already stored under it unreadable.
const QString kPointCoordinateKey = QStringLiteral("coordinate");
const QString kPointTimeStampKey = QStringLiteral("timeStamp");
const QString kPointTimeStampOffsetKey = QStringLiteral("timeStampOffset");
const QString kPointDistanceKey = QStringLiteral("distance");
const QString kPointSpeedKey = QStringLiteral("speed");
const QString kPointTemperatureKey = QStringLiteral("temperature");
// The channels are stored as number objects under names of their own, apart from the plain
// integers of the older form. The readers tell the two forms apart by whether the older heart rate
// key is there.
const QString kPointNHeartrateKey = QStringLiteral("nheartrate");
const QString kPointNCadenceKey = QStringLiteral("ncadence");
const QString kPointNPowerKey = QStringLiteral("npower");
// One word for the three flags whose own keys follow. A point is written with either the word or
// the three booleans, and the readers prefer the word when it is stored.
const QString kPointPointFlagsKey = QStringLiteral("pointFlags");
const QString kPointIsStopKey = QStringLiteral("isStop");
const QString kPointIsForcedStopKey = QStringLiteral("isForcedStop");
const QString kPointIsSplitPointKey = QStringLiteral("isSplitPoint");
const QString kPointBackupKey = QStringLiteral("backup");
const QString kPointVerticalOscillationKey = QStringLiteral("verticalOscillation");
const QString kPointStanceTimeKey = QStringLiteral("stanceTime");
// Holds the left share, while the older balance key holds the right share as an integer, hence the
// separate name.
const QString kPointBalanceLeftBasedKey = QStringLiteral("leftRightBalance_leftBased");
const QString kPointGearInfoKey = QStringLiteral("gearInfo");
// Read, never written.
const QString kPointLegacyHeartrateKey = QStringLiteral("heartrate");
// Looked at only when the older heart rate key is stored too; without that key the number objects
// are read instead.
const QString kPointLegacyCadenceKey = QStringLiteral("cadence");
const QString kPointLegacyPowerKey = QStringLiteral("power");
const QString kPointLegacyBalanceKey = QStringLiteral("leftRightBalance");

// Interpolation of one value between two points; only one present gives that one.
std::optional<double> approximateDoubleNumber(std::optional<double> from, std::optional<double> to, double r)
{
    // The two plain doubles of a coordinate also come through here, and for them the result always
    // has a value.
    if (!from && !to) return std::nullopt;
    if (!from) return to;
    if (!to) return from;
    // With from 10, to 20 and r 0.25 this is 5 - 2.5 = 2.5, and the result is 12.5. An r of 0
    // gives the first value.
    double d = *to * r - *from * r;
    // Small and negative differences go through a scaled form, as stored tracks were made with it.
    if (*to - *from < 0.000001) d = (*to * 1000.0 - *from * 1000.0) * r / 1000.0;
    return *from + d;
}

// The whole-number counterpart, for heart rate, cadence and power; one value alone is again taken
// as it is, whatever r is.
std::optional<int64_t> approximateIntegerNumber(std::optional<int64_t> from, std::optional<int64_t> to, double r)
{
    if (!from && !to) return std::nullopt;
    if (!from) return to;
    if (!to) return from;
    // The step is cut towards zero, so the result leans to the first value: from 100 to 103 at 0.5
    // the step 1.5 becomes 1 and gives 101, while from 103 to 100 the step -1.5 becomes -1 and
    // gives 102.
    return *from + int64_t(std::trunc(double(*to) * r - r * double(*from)));
}

// A null value must become an absent measurement here, because a 0 would set the presence bit and
// count as measured.
std::optional<double> trackPointDouble(const Value& v)
{
    if (v.isNull()) return std::nullopt;
    return v.toDouble();
}

std::optional<int64_t> trackPointInteger(const Value& v)
{
    if (v.isNull()) return std::nullopt;
    return v.toInt();
}

// The way back from an optional to a value: absent becomes a null value, so a missing measurement
// survives a round trip through the key paths.
Value trackPointDoubleValue(std::optional<double> v) { return v ? Value(*v) : Value(); }
Value trackPointIntegerValue(std::optional<int64_t> v) { return v ? Value(static_cast<long long>(*v)) : Value(); }

} // namespace

// Sets the time stamp alone; everything else keeps the defaults of a new point.
TrackPoint TrackPoint::withCurrentDate()
{
    TrackPoint p;
    p.setTimeStamp(platform::Date::now());
    return p;
}

TrackPoint TrackPoint::initWithTimeStamp(std::optional<platform::Date> timeStamp, double offset, double latitude,
                                         double longitude, double altitudeRaw, double altitude,
                                         std::optional<double> distance, std::optional<double> speed,
                                         std::optional<double> temperature, std::optional<int64_t> heartrate,
                                         std::optional<int64_t> cadence, std::optional<int64_t> power)
{
    // Written field by field with the presence bits gathered in one word: an import makes one of
    // these for every record it reads.
    TrackPoint p;
    // Both lambdas below add to this word through a reference, and it reaches the point in a
    // single store at the end.
    uint16_t present = 0;
    const auto real = [&present](uint16_t bit, double& field, const std::optional<double>& v) {
        // An absent value leaves 0 in the field with its bit clear; a measured 0 leaves the same
        // field with its bit set. The bit alone tells them apart.
        field = v.value_or(0.0);
        if (v) present |= bit;
    };
    const auto whole = [&present](uint16_t bit, int32_t& field, const std::optional<int64_t>& v) {
        // storedChannel brings the 64-bit value into the 32-bit field; the bit is taken from the
        // optional, not from the stored number.
        field = storedChannel(v);
        if (v) present |= bit;
    };
    p.m_timeStamp = timeStamp ? timeStamp->timeIntervalSinceReferenceDate : 0.0;
    if (timeStamp) present |= kTimeStamp;
    p.m_timeStampOffset = offset;
    p.m_latitude = latitude;
    p.m_longitude = longitude;
    p.m_altitudeRaw = altitudeRaw;
    p.m_altitude = altitude;
    real(kDistance, p.m_distance, distance);
    real(kSpeed, p.m_speed, speed);
    real(kTemperature, p.m_temperature, temperature);
    whole(kHeartrate, p.m_heartrate, heartrate);
    whole(kCadence, p.m_cadence, cadence);
    whole(kPower, p.m_power, power);
    // Until this store the point does not report the measurements written above as present, so it
    // has to come after the last of them.
    p.m_present = present;
    return p;
}

TrackPoint TrackPoint::initWithGPSTime(std::optional<platform::Date> timeStamp, double offset, double latitude,
                                       double longitude, double altitude, std::optional<double> distance,
                                       std::optional<double> speed, std::optional<double> temperature,
                                       std::optional<int64_t> heartrate, std::optional<int64_t> cadence,
                                       std::optional<int64_t> power)
{
    // There is one altitude here, and it fills both the raw and the other altitude field.
    return initWithTimeStamp(timeStamp, offset, latitude, longitude, altitude, altitude, distance, speed, temperature,
                             heartrate, cadence, power);
}

// Makes the point a fraction r of the way from a to b. Positions are interpolated directly,
// measurements through the optional getters, so that a value only one point has is taken over
// unchanged. The time stamp offset, the flags and the backup are taken from neither point.
TrackPoint TrackPoint::initWithApproximationBetween(const TrackPoint& a, const TrackPoint& b, double r)
{
    TrackPoint p;
    const bool aValid = a.hasValidCoordinate();
    const bool bValid = b.hasValidCoordinate();
    if (aValid && bValid) {
        // Both arguments are plain doubles, never absent, so the optional that comes back has a
        // value and can be dereferenced.
        p.m_latitude = *approximateDoubleNumber(a.m_latitude, b.m_latitude, r);
        p.m_longitude = *approximateDoubleNumber(a.m_longitude, b.m_longitude, r);
        p.m_altitudeRaw = *approximateDoubleNumber(a.m_altitudeRaw, b.m_altitudeRaw, r);
        p.m_altitude = *approximateDoubleNumber(a.m_altitude, b.m_altitude, r);
    } else if (aValid || bValid) {
        // With one valid position there is nothing to interpolate towards: its latitude, longitude
        // and both altitudes are copied as a set, whatever r is.
        const TrackPoint& v = aValid ? a : b;
        p.m_latitude = v.m_latitude;
        p.m_longitude = v.m_longitude;
        p.m_altitudeRaw = v.m_altitudeRaw;
        p.m_altitude = v.m_altitude;
    } else {
        // Without any valid position the raw altitude is the one part of the coordinate that is
        // carried over.
        p.m_altitudeRaw = *approximateDoubleNumber(a.m_altitudeRaw, b.m_altitudeRaw, r);
    }
    // Without a first time stamp there is none; without a second the interval counts as 0.
    if (a.hasTimeStamp()) {
        // With a at 100 s, b at 104 s and r 0.25 the interval is 4 and the new point lies at 101
        // s.
        const double interval = b.hasTimeStamp() ? b.m_timeStamp - a.m_timeStamp : 0.0;
        p.setTimeStamp(platform::Date(a.m_timeStamp + r * interval));
    }
    // From here on the setters also record whether there is a value: if neither point has a
    // distance, the new one has none either.
    p.setDistance(approximateDoubleNumber(a.distance(), b.distance(), r));
    p.setSpeed(approximateDoubleNumber(a.speed(), b.speed(), r));
    p.setTemperature(approximateDoubleNumber(a.temperature(), b.temperature(), r));
    // If only b has a heart rate, say 140, the new point gets 140 for every r.
    p.setHeartrate(approximateIntegerNumber(a.heartrate(), b.heartrate(), r));
    p.setCadence(approximateIntegerNumber(a.cadence(), b.cadence(), r));
    p.setPower(approximateIntegerNumber(a.power(), b.power(), r));
    p.setVerticalOscillation(approximateDoubleNumber(a.verticalOscillation(), b.verticalOscillation(), r));
    p.setStanceTime(approximateDoubleNumber(a.stanceTime(), b.stanceTime(), r));
    p.setLeftRightBalance(approximateDoubleNumber(a.leftRightBalance(), b.leftRightBalance(), r));
    // The gear word packs four numbers and cannot be interpolated, so it is taken whole: from a
    // when valid there, otherwise from b, whatever b holds.
    p.m_gearInfo = a.isGearInfoValid() ? a.m_gearInfo : b.m_gearInfo;
    return p;
}

// Copies the point without its backup and with the coordinate no longer marked as ignored. The
// original keeps both, since only the copy's reference to the backup is dropped.
TrackPoint TrackPoint::copy() const
{
    TrackPoint p = *this;
    p.m_backup.reset();
    p.setFlag(kIgnored, false);
    return p;
}

void TrackPoint::setTimeStamp(const std::optional<platform::Date>& timeStamp)
{
    // An absent time stamp is stored as 0, not left at its old value: operator== compares this
    // field even when the presence bit is clear.
    m_timeStamp = timeStamp ? timeStamp->timeIntervalSinceReferenceDate : 0.0;
    mark(kTimeStamp, timeStamp.has_value());
}

// Builds a new object from the point's fields on each call, so changing the result does not change
// the point; setCoordinate writes it back.
GeoCoordinate TrackPoint::coordinate() const
{
    GeoCoordinate c(m_latitude, m_longitude, m_altitudeRaw, m_altitude);
    c.setIsIgnored(isCoordinateIgnored());
    return c;
}

// Replaces the whole position, the ignored mark included: a coordinate that is not ignored clears
// the mark this point had.
void TrackPoint::setCoordinate(const GeoCoordinate& c)
{
    m_latitude = c.latitude();
    m_longitude = c.longitude();
    m_altitudeRaw = c.altitudeRaw();
    m_altitude = c.altitude();
    setCoordinateIgnored(c.isIgnored());
}

// Writes a channel and its presence bit together, the pairing that the rest of the code relies on.
void TrackPoint::putInt(uint16_t bit, int32_t& field, const std::optional<int64_t>& v)
{
    field = storedChannel(v);
    mark(bit, v.has_value());
}

// Packs the gears into one word, 8 bits each: front number lowest, then front teeth, rear number
// and rear teeth. Front 2 with 50 teeth and rear 5 with 17 teeth give 0x11053202. A word of 0
// counts as no gear elsewhere in the class.
void TrackPoint::setGearInfoFrontNumber(int64_t frontNumber, int64_t frontToothCount, int64_t rearNumber,
                                        int64_t rearToothCount)
{
    // The masks keep a number from spilling into its neighbour; of a number above 255 only the low
    // 8 bits remain, so 256 becomes 0. The shifts work on 64 bits, so even a rear tooth count
    // above 127 leaves the word positive, as the gear test in updateTrackFlags needs.
    m_gearInfo = (frontNumber & 0xff) | ((frontToothCount & 0xff) << 8) | ((rearNumber & 0xff) << 16) |
                 ((rearToothCount & 0xff) << 24);
}

// Sets all three flags from the word, so a bit that is missing there clears its flag. The ignored
// mark of the coordinate is not among them and stays as it is.
void TrackPoint::setPointFlags(int64_t flags)
{
    setIsSplitPoint(flags & TrackPointFlagSplitPoint);
    setIsForcedStop(flags & TrackPointFlagForcedStop);
    setIsStop(flags & TrackPointFlagStop);
}

// Gives the copy that is to become the backup; the point itself is not changed, so the caller has
// to store the result. Since copy() drops any backup, the copy does not carry an older one along.
TrackPoint TrackPoint::makeBackup() const
{
    if (m_backup)
        platform::assertionFailed("Backup must be nil when backing up track point", __PRETTY_FUNCTION__, __FILE__,
                                  __LINE__);
    return copy();
}

// Fills gaps from another point. A measurement this point already has is kept, also when it is 0,
// because the presence bits decide and not the numbers. Time stamp, offset, flags and backup are
// left alone.
void TrackPoint::updateWithDataFromPoint(const TrackPoint& o)
{
    if (!hasValidCoordinate() && o.hasValidCoordinate()) {
        m_latitude = o.m_latitude;
        m_longitude = o.m_longitude;
        // Altitudes have no presence bit, so 0 stands for a missing one, and a raw altitude this
        // point already has is kept.
        if (m_altitudeRaw == 0) m_altitudeRaw = o.m_altitudeRaw;
    } else if (hasValidCoordinate() && m_altitude == 0 && o.m_altitudeRaw != 0) {
        m_altitudeRaw = o.m_altitudeRaw;
    }
    // Field and bit are set together, and only when this point lacks the value and the other has
    // it.
    const auto fill = [&](uint16_t bit, double& field, double other) {
        if (!has(bit) && o.has(bit)) {
            field = other;
            mark(bit, true);
        }
    };
    // The same for the 32-bit channels. The other point's field is already in stored form, so it
    // is copied without going through storedChannel.
    const auto fillInt = [&](uint16_t bit, int32_t& field, int32_t other) {
        if (!has(bit) && o.has(bit)) {
            field = other;
            mark(bit, true);
        }
    };
    fill(kDistance, m_distance, o.m_distance);
    fill(kSpeed, m_speed, o.m_speed);
    fill(kTemperature, m_temperature, o.m_temperature);
    fillInt(kHeartrate, m_heartrate, o.m_heartrate);
    fillInt(kCadence, m_cadence, o.m_cadence);
    fillInt(kPower, m_power, o.m_power);
    fill(kVerticalOscillation, m_verticalOscillation, o.m_verticalOscillation);
    fill(kStanceTime, m_stanceTime, o.m_stanceTime);
    fill(kLeftRightBalance, m_leftRightBalance, o.m_leftRightBalance);
    // The gear word has no presence bit either; 0 is its missing value.
    if (m_gearInfo == 0 && o.m_gearInfo != 0) m_gearInfo = o.m_gearInfo;
}

// Called for one point after another with the same flags and context, it finds out what kinds of
// data a track holds. A kind counts once two points have it; they need not be neighbours. Flags
// are added and not taken away, so the order of the points does not matter.
void TrackPoint::updateTrackFlags(int64_t* flags, TrackFlagsContext* c) const
{
    // The first qualifying point turns the counter from 0 to 1, the second finds 1 and sets the
    // flag. Heart rates of 0, 120 and 130 thus set it at the third point. Once the flag is set,
    // further points return at once.
    const auto step = [flags](int64_t flag, int64_t& counter, bool qualifies) {
        if ((*flags & flag) || !qualifies) return;
        if (counter == 1)
            *flags |= flag;
        else
            counter = 1;
    };
    const bool valid = hasValidCoordinate();
    // The combined kinds need both values in the same point: a track with times in some points and
    // distances only in others gets no distance-and-timing flag. They therefore have counters of
    // their own.
    if (hasTimeStamp()) {
        step(TrackFlagTiming, c->timeStamps, true);
        step(TrackFlagCoordinatesAndTiming, c->coordinatesWithTime, valid);
        step(TrackFlagDistanceAndTiming, c->distanceWithTime, distanceValue() > 0);
        step(TrackFlagSpeedAndTiming, c->speedWithTime, speedValue() > 0);
        step(TrackFlagPowerAndTiming, c->powerWithTime, double(powerValue()) > 0);
    }
    // These steps ask for no time stamp, so a planned route without times still gets its
    // coordinate and distance flags.
    step(TrackFlagCoordinates, c->coordinates, valid);
    step(TrackFlagDistance, c->distance, distanceValue() > 0);
    step(TrackFlagSpeed, c->speed, speedValue() > 0);
    // The temperature is in degrees Celsius, so a value at or below absolute zero does not count.
    // A temperature of 0 does, which is why the test is not for a positive number.
    step(TrackFlagTemperature, c->temperature, has(kTemperature) && m_temperature > -units::kKelvinAtZeroCelsius);
    // An altitude of exactly 0 counts as no altitude, here and for the raw one in the next step.
    step(TrackFlagElevationWithCoordinates, c->elevationWithCoordinates, valid && m_altitude != 0);
    step(TrackFlagRawElevation, c->rawElevation, m_altitudeRaw != 0);
    // A heart rate of 20 or less stays in the point but does not make the track one with heart
    // rates.
    step(TrackFlagHeartrate, c->heartrate, has(kHeartrate) && m_heartrate >= 21);
    step(TrackFlagCadence, c->cadence, cadenceValue() > 0);
    step(TrackFlagPower, c->power, powerValue() > 0);
    // For this value and the next two, being present is enough; unlike distance, speed or cadence,
    // a 0 qualifies.
    step(TrackFlagVerticalOscillation, c->verticalOscillation, has(kVerticalOscillation));
    step(TrackFlagStanceTime, c->stanceTime, has(kStanceTime));
    step(TrackFlagLeftRightBalance, c->leftRightBalance, has(kLeftRightBalance));
    // The packed word is positive as soon as one of its four numbers is not 0.
    step(TrackFlagGear, c->gear, m_gearInfo > 0);
}

// Gives either the distance between the two positions or the difference of the distances along the
// track. The second is signed, this point minus the other: a point at 1200 m compared with one at
// 1500 m gives -300.
double TrackPoint::distanceTo(const TrackPoint& other, bool usingCoordinates) const
{
    if (usingCoordinates) return coordinate().distanceTo(other.coordinate());
    return distanceValue() - other.distanceValue();
}

// Orders by time first, then by position and then by the measurements; the first difference
// decides. Flags, time stamp offset and backup take no part, so a result of 0 does not mean that
// operator== holds.
int TrackPoint::compare(const TrackPoint& o) const
{
    // A point without a time stamp sorts before one with.
    if (hasTimeStamp() != o.hasTimeStamp()) return hasTimeStamp() ? 1 : -1;
    // At this point either both time stamps are present or both are missing. Missing ones are
    // stored as 0 and compare equal, which leaves the decision to the position.
    if (int r = BRCompareDoubles(m_timeStamp, o.m_timeStamp)) return r;
    if (int r = coordinate().compare(o.coordinate())) return r;
    if (int r = BRCompareIntegers(heartrateValue(), o.heartrateValue())) return r;
    if (int r = BRCompareIntegers(cadenceValue(), o.cadenceValue())) return r;
    if (int r = BRCompareIntegers(powerValue(), o.powerValue())) return r;
    if (int r = BRCompareDoubles(distanceValue(), o.distanceValue())) return r;
    if (int r = BRCompareDoubles(speedValue(), o.speedValue())) return r;
    if (int r = BRCompareDoubles(temperatureValue(), o.temperatureValue())) return r;
    // In this and the next two comparisons an absent value ranks the same as 0.
    if (int r = BRCompareDoubles(verticalOscillation().value_or(0), o.verticalOscillation().value_or(0))) return r;
    if (int r = BRCompareDoubles(stanceTime().value_or(0), o.stanceTime().value_or(0))) return r;
    if (int r = BRCompareDoubles(leftRightBalance().value_or(0), o.leftRightBalance().value_or(0))) return r;
    return BRCompareIntegers(m_gearInfo, o.m_gearInfo);
}

// Gives no value, rather than an empty text, for a point that has nothing to hash. The text is
// plain ASCII, so Latin-1 converts it unchanged.
std::optional<QString> TrackPoint::newHashableString() const
{
    std::string text;
    if (!appendHashableText(text)) return std::nullopt;
    return QString::fromLatin1(text.data(), qsizetype(text.size()));
}

// Appends the text to what out already holds and returns false, leaving out as it was, when the
// point has nothing to write.
bool TrackPoint::appendHashableText(std::string& out) const
{
    // writeHashableText is told no size, so this room has to hold the longest text it can produce;
    // a part added there may need a larger constant.
    char buffer[kHashableTextRoom];
    // Lives for this one call, so nothing carries over from one point to the next here.
    HashableTextMemo memo;
    const char* end = writeHashableText(buffer, memo);
    out.append(buffer, size_t(end - buffer));
    return end != buffer;
}

namespace {

// The texts of 0 to 999, each as the bytes of one word (the first digit lowest) with its length
// in the top byte.
constexpr std::array<uint32_t, 1000> kSmallNumberTexts = [] {
    std::array<uint32_t, 1000> texts{};
    for (uint32_t v = 0; v < 1000; ++v) {
        uint32_t text = 0, length = 0;
        // The scale starts at the highest digit, so a number gets no leading zeros and 0 still
        // gets one digit. For 42 it runs through 10 and 1, giving '4' in the lowest byte and '2'
        // in the next.
        for (uint32_t rest = v, scale = v >= 100 ? 100 : v >= 10 ? 10 : 1; scale > 0; rest %= scale, scale /= 10)
            text |= ('0' + rest / scale) << (8 * length++);
        // Three digits fill at most the lower 24 bits, which leaves the top byte free for the
        // length. The entry for 42 is 0x02003234.
        texts[v] = text | length << 24;
    }
    return texts;
}();

// The decimal text of v (as std::to_chars writes it) at `out`, which has 21 bytes of room; the
// values of a point's channels (below 1000) from the table.
char* writeChannelNumber(char* out, int64_t v)
{
    // Seen as unsigned, a negative number is far above 1000 and takes the general way as well. The
    // table needs a little-endian machine, where the lowest byte of the word, the first digit,
    // comes first in memory. The longest 64-bit number has 20 characters with its sign and so fits
    // the 21 bytes.
    if (uint64_t(v) >= 1000 || std::endian::native != std::endian::little) return std::to_chars(out, out + 21, v).ptr;
    const uint32_t text = kSmallNumberTexts[size_t(v)];
    std::memcpy(out, &text, sizeof text); // the length byte lands after the digits, inside the room
    // Moves on by the digits alone: for 42 four bytes were written but the end is out + 2, and the
    // next part overwrites the rest.
    return out + (text >> 24);
}

} // namespace

// Writes the text at out and returns its end, which is out itself when there is nothing to write;
// no terminating zero is added. A point without a valid coordinate, with distance 12.5 and heart
// rate 140, gives "D12.50;H140". Time stamp, gear, balance, vertical oscillation and stance time
// do not enter it. Changing the order or the formats changes the hash of data that has not
// changed.
char* TrackPoint::writeHashableText(char* out, HashableTextMemo& memo) const
{
    // The parts "<coordinate>", "D%.2f", "S%.2f", "H%ld", "C%ld", "P%ld", "T%.1f" (C locale) of the
    // values present, joined by ";".
    char* p = GeoCoordinate::writeHashableText(out, hasValidCoordinate(), m_latitude, m_longitude, m_altitudeRaw,
                                               memo.coordinate);
    // Having moved past out is the sign that a part came before, so no separator precedes the
    // first part, whichever one that is.
    const auto tag = [out](char* at, char name) {
        if (at != out) *at++ = ';';
        *at++ = name;
        return at;
    };
    // The presence bits decide, so a measured 0 is written as "D0.00" while a missing distance
    // leaves no trace.
    if (has(kDistance)) p = memo.distance.write(tag(p, 'D'), m_distance);
    if (has(kSpeed)) p = memo.speed.write(tag(p, 'S'), m_speed);
    if (has(kHeartrate)) p = writeChannelNumber(tag(p, 'H'), m_heartrate);
    if (has(kCadence)) p = writeChannelNumber(tag(p, 'C'), m_cadence);
    if (has(kPower)) p = writeChannelNumber(tag(p, 'P'), m_power);
    if (has(kTemperature)) p = memo.temperature.write(tag(p, 'T'), m_temperature);
    return p;
}

QString TrackPoint::debugDescription() const
{
    // Absent values arrive here as null values, so each line is printed whether or not the point
    // has the measurement.
    const auto num = [](const Value& v) { return platform::valueDescription(v); };
    QString s = QStringLiteral("<TrackPoint> {\n");
    s += QStringLiteral("  coordinate: ") + coordinate().description() + QLatin1Char('\n');
    s += QStringLiteral("  timeStamp: ") + num(hasTimeStamp() ? Value(platform::Date(m_timeStamp)) : Value()) +
         QLatin1Char('\n');
    s += QStringLiteral("  distance: ") + num(trackPointDoubleValue(distance())) + QLatin1Char('\n');
    s += QStringLiteral("  speed: ") + num(trackPointDoubleValue(speed())) + QLatin1Char('\n');
    s += QStringLiteral("  temperature: ") + num(trackPointDoubleValue(temperature())) + QLatin1Char('\n');
    s += QStringLiteral("  heartrate: ") + num(trackPointIntegerValue(heartrate())) + QLatin1Char('\n');
    s += QStringLiteral("  cadence: ") + num(trackPointIntegerValue(cadence())) + QLatin1Char('\n');
    s += QStringLiteral("  power: ") + num(trackPointIntegerValue(power())) + QLatin1Char('\n');
    s += QStringLiteral("  verticalOscillation: ") + num(trackPointDoubleValue(verticalOscillation())) + QLatin1Char('\n');
    s += QStringLiteral("  stanceTime: ") + num(trackPointDoubleValue(stanceTime())) + QLatin1Char('\n');
    s += QStringLiteral("  leftRightBalance: ") + num(trackPointDoubleValue(leftRightBalance())) + QLatin1Char('\n');
    // Prints the packed word as one number, not the four gear numbers in it.
    s += platform::formatC(QStringLiteral("  gearInfo: %ld\n"), m_gearInfo);
    s += QLatin1Char('}');
    return s;
}

// ---- key-value access

const QStringList& TrackPoint::restorableKeyPaths()
{
    // Each path here has to be known to both valueForKeyPath and setValueForKeyPath, or its value
    // could not be read and put back. Time stamp, gear and stop flag can be reached by key too but
    // are not in the list.
    static const QStringList paths = {
        QStringLiteral("coordinate.isIgnored"), QStringLiteral("coordinate.latitude"),
        QStringLiteral("coordinate.longitude"), QStringLiteral("coordinate.altitudeRaw"),
        QStringLiteral("coordinate.altitude"), QStringLiteral("heartrate"), QStringLiteral("cadence"),
        QStringLiteral("power"), QStringLiteral("distance"), QStringLiteral("speed"), QStringLiteral("temperature"),
        QStringLiteral("verticalOscillation"), QStringLiteral("stanceTime"), QStringLiteral("leftRightBalance"),
        QStringLiteral("isForcedStop"), QStringLiteral("isSplitPoint")};
    return paths;
}

// Reads a value by name. An unknown name gives a null value, just as an absent measurement does,
// so the result does not tell the two apart.
Value TrackPoint::valueForKeyPath(const QString& k) const
{
    if (k == u"coordinate.latitude") return m_latitude;
    if (k == u"coordinate.longitude") return m_longitude;
    if (k == u"coordinate.altitudeRaw") return m_altitudeRaw;
    if (k == u"coordinate.altitude") return m_altitude;
    if (k == u"coordinate.isIgnored") return isCoordinateIgnored();
    // The plain names mean the current channel here, although in the archive the same words are
    // the keys of the older form.
    if (k == u"heartrate") return trackPointIntegerValue(heartrate());
    if (k == u"cadence") return trackPointIntegerValue(cadence());
    if (k == u"power") return trackPointIntegerValue(power());
    if (k == kPointDistanceKey) return trackPointDoubleValue(distance());
    if (k == kPointSpeedKey) return trackPointDoubleValue(speed());
    if (k == kPointTemperatureKey) return trackPointDoubleValue(temperature());
    if (k == kPointVerticalOscillationKey) return trackPointDoubleValue(verticalOscillation());
    if (k == kPointStanceTimeKey) return trackPointDoubleValue(stanceTime());
    // This is the left-based share, not the right-based number that the older archives keep under
    // the same word.
    if (k == u"leftRightBalance") return trackPointDoubleValue(leftRightBalance());
    if (k == kPointIsForcedStopKey) return isForcedStop();
    if (k == kPointIsSplitPointKey) return isSplitPoint();
    if (k == kPointIsStopKey) return isStop();
    if (k == kPointPointFlagsKey) return static_cast<long long>(pointFlags());
    if (k == kPointGearInfoKey) return static_cast<long long>(m_gearInfo);
    if (k == kPointTimeStampKey) return hasTimeStamp() ? Value(platform::Date(m_timeStamp)) : Value();
    if (k == kPointTimeStampOffsetKey) return m_timeStampOffset;
    // The backup is handed out as a boxed copy, so the const point shared by copies of this one
    // cannot be changed through it.
    if (k == kPointBackupKey) return m_backup ? Value(std::make_shared<TrackPointBox>(*m_backup)) : Value();
    // Can be read but not set: setValueForKeyPath has no branch for it.
    if (k == u"backupAvailable") return backupAvailable();
    if (k == kPointCoordinateKey) {
        // A new object holding the present values; changing it has no effect on the point until it
        // is set again under this key.
        auto c = std::make_shared<GeoCoordinate>(m_latitude, m_longitude, m_altitudeRaw, m_altitude);
        c->setIsIgnored(isCoordinateIgnored());
        return Value(c);
    }
    return {};
}

// Sets a value by name and returns false, with the point unchanged, for an unknown name or a
// backup that is not a track point. For the optional measurements and the time stamp, a null value
// removes what was there.
bool TrackPoint::setValueForKeyPath(const Value& v, const QString& k)
{
    if (k == u"coordinate.latitude") m_latitude = v.toDouble();
    else if (k == u"coordinate.longitude") m_longitude = v.toDouble();
    else if (k == u"coordinate.altitudeRaw") m_altitudeRaw = v.toDouble();
    else if (k == u"coordinate.altitude") m_altitude = v.toDouble();
    else if (k == u"coordinate.isIgnored") setCoordinateIgnored(v.toBool());
    else if (k == u"heartrate") setHeartrate(trackPointInteger(v));
    else if (k == u"cadence") setCadence(trackPointInteger(v));
    else if (k == u"power") setPower(trackPointInteger(v));
    else if (k == kPointDistanceKey) setDistance(trackPointDouble(v));
    else if (k == kPointSpeedKey) setSpeed(trackPointDouble(v));
    else if (k == kPointTemperatureKey) setTemperature(trackPointDouble(v));
    else if (k == kPointVerticalOscillationKey) setVerticalOscillation(trackPointDouble(v));
    else if (k == kPointStanceTimeKey) setStanceTime(trackPointDouble(v));
    else if (k == u"leftRightBalance") setLeftRightBalance(trackPointDouble(v));
    else if (k == kPointIsForcedStopKey) setIsForcedStop(v.toBool());
    else if (k == kPointIsSplitPointKey) setIsSplitPoint(v.toBool());
    else if (k == kPointIsStopKey) setIsStop(v.toBool());
    else if (k == kPointPointFlagsKey) setPointFlags(v.toInt());
    else if (k == kPointGearInfoKey) m_gearInfo = v.toInt();
    else if (k == kPointTimeStampOffsetKey) m_timeStampOffset = v.toDouble();
    else if (k == kPointTimeStampKey) setTimeStamp(v.isNull() ? std::nullopt : std::optional<platform::Date>(v.toDate()));
    else if (k == kPointBackupKey) {
        // Null removes the backup, a boxed point replaces it, and anything else is refused and
        // leaves the old backup in place.
        if (v.isNull()) {
            m_backup.reset();
        } else if (auto p = fromValue(v)) {
            // A new object is made instead of changing the old one, because copies of this point
            // may still share that one.
            m_backup = std::make_shared<const TrackPoint>(std::move(*p));
        } else {
            return false;
        }
    } else if (k == kPointCoordinateKey) {
        auto c = v.toObject<GeoCoordinate>();
        // A value that holds no coordinate resets the position to a default one, and the ignored
        // mark with it.
        setCoordinate(c ? *c : GeoCoordinate());
    } else {
        return false;
    }
    return true;
}

bool TrackPoint::operator==(const TrackPoint& o) const
{
    // The same object, or none on both sides, settles it without a closer look; otherwise two
    // separate backups are equal when their contents are.
    const bool sameBackup = m_backup == o.m_backup || (m_backup && o.m_backup && *m_backup == *o.m_backup);
    // Fields of absent values are compared as well, so an absent value has to leave the same
    // filler in both points. The numbers must match exactly, with no tolerance.
    return m_present == o.m_present && m_flags == o.m_flags && m_timeStamp == o.m_timeStamp &&
           m_timeStampOffset == o.m_timeStampOffset && m_latitude == o.m_latitude && m_longitude == o.m_longitude &&
           m_altitudeRaw == o.m_altitudeRaw && m_altitude == o.m_altitude && m_distance == o.m_distance &&
           m_speed == o.m_speed && m_temperature == o.m_temperature &&
           m_verticalOscillation == o.m_verticalOscillation && m_stanceTime == o.m_stanceTime &&
           m_leftRightBalance == o.m_leftRightBalance && m_gearInfo == o.m_gearInfo &&
           m_heartrate == o.m_heartrate && m_cadence == o.m_cadence && m_power == o.m_power && sameBackup;
}

// ---- stored form

void TrackPoint::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    // The point's own coordinate, which nothing else refers to: written without a shared object.
    GeoCoordinate c(m_latitude, m_longitude, m_altitudeRaw, m_altitude);
    // The constructor takes the four numbers only, so the ignored mark has to be added before the
    // coordinate is written.
    c.setIsIgnored(isCoordinateIgnored());
    coder.encodeUnsharedObject(c.className(), kPointCoordinateKey, [&c](platform::KeyedArchiver& a) { c.encodeWithCoder(a); });
    // A missing time stamp is written as a null object under its key, unlike the measurements
    // below, which leave their key out.
    if (hasTimeStamp())
        coder.encodeDateObject(platform::Date(m_timeStamp), kPointTimeStampKey);
    else
        coder.encodeObject(Value(), kPointTimeStampKey);
    // An offset of 0 is left out to save room; it has no presence bit, so both readers simply take
    // the number they get.
    if (m_timeStampOffset != 0) coder.encodeDouble(m_timeStampOffset, kPointTimeStampOffsetKey);
    // Here the presence bit decides and not the value: a distance of 0 is written and comes back
    // as measured.
    if (has(kDistance)) coder.encodeNumberObject(m_distance, kPointDistanceKey);
    if (has(kSpeed)) coder.encodeNumberObject(m_speed, kPointSpeedKey);
    if (has(kTemperature)) coder.encodeNumberObject(m_temperature, kPointTemperatureKey);
    // The channels must not be written under the older plain names: finding the older heart rate
    // key makes both readers take all three channels from the older integers.
    if (has(kHeartrate)) coder.encodeNumberObject(int64_t(m_heartrate), kPointNHeartrateKey);
    if (has(kCadence)) coder.encodeNumberObject(int64_t(m_cadence), kPointNCadenceKey);
    if (has(kPower)) coder.encodeNumberObject(int64_t(m_power), kPointNPowerKey);
    // The receiver in this mode gets three separate booleans instead of the word. Writing both
    // would be pointless for our own readers, which ignore the booleans as soon as the word is
    // stored.
    if (encodeForLegacySyncing(coder)) {
        coder.encodeBool(isStop(), kPointIsStopKey);
        coder.encodeBool(isForcedStop(), kPointIsForcedStopKey);
        coder.encodeBool(isSplitPoint(), kPointIsSplitPointKey);
    } else {
        coder.encodeInteger(pointFlags(), kPointPointFlagsKey);
    }
    // The box only points at the backup, which saves a copy; m_backup keeps the point alive while
    // it is being written.
    if (m_backup) coder.encodeObject(Value(TrackPointBox::referring(*m_backup)), kPointBackupKey);
    if (has(kVerticalOscillation)) coder.encodeNumberObject(m_verticalOscillation, kPointVerticalOscillationKey);
    if (has(kStanceTime)) coder.encodeNumberObject(m_stanceTime, kPointStanceTimeKey);
    if (has(kLeftRightBalance)) coder.encodeNumberObject(m_leftRightBalance, kPointBalanceLeftBasedKey);
    if (m_gearInfo != 0) coder.encodeInteger(m_gearInfo, kPointGearInfoKey);
}

namespace {

// The keys read from every point of a track: numbered once, and found in each point all together
// instead of one by one.
// clang-format off
struct K {
    // These numbers index the keys in pointKeys, the kinds of read in readFields and the values
    // read. A new key has to go into the same place in all three lists: the static_asserts check
    // the lengths, not the order.
    enum : size_t {
        coordinate, timeStamp, timeStampOffset, distance, speed, temperature, nheartrate, ncadence, npower,
        pointFlags, isStop, isForcedStop, isSplitPoint, backup, verticalOscillation, stanceTime, balanceLeftBased,
        gearInfo, heartrate, cadence, power, balance, count
    };
};
// The list is made at the first call and lives until the program ends, so the span that is
// returned stays valid.
std::span<const platform::ArchiveReadKey> pointKeys()
{
    using Key = platform::ArchiveReadKey;
    static const Key keys[] = {
        Key(kPointCoordinateKey), Key(kPointTimeStampKey), Key(kPointTimeStampOffsetKey), Key(kPointDistanceKey),
        Key(kPointSpeedKey), Key(kPointTemperatureKey), Key(kPointNHeartrateKey), Key(kPointNCadenceKey),
        Key(kPointNPowerKey), Key(kPointPointFlagsKey), Key(kPointIsStopKey), Key(kPointIsForcedStopKey),
        Key(kPointIsSplitPointKey), Key(kPointBackupKey), Key(kPointVerticalOscillationKey), Key(kPointStanceTimeKey),
        Key(kPointBalanceLeftBasedKey), Key(kPointGearInfoKey), Key(kPointLegacyHeartrateKey),
        Key(kPointLegacyCadenceKey), Key(kPointLegacyPowerKey), Key(kPointLegacyBalanceKey)};
    static_assert(std::size(keys) == K::count);
    return keys;
}
// clang-format on

std::optional<int64_t> givenInteger(const platform::FieldValue& v)
{
    // Keeps a field without a value apart from a stored 0, which integer() alone could not do.
    return v.given ? std::optional<int64_t>(v.integer()) : std::nullopt;
}

} // namespace

// The fields of a point as readFields reads them, before the point is made from them.
struct TrackPoint::ReadFields {
    // Indexed by the numbers in K; own is filled only when a coordinate is stored and otherwise
    // stays a default one.
    platform::FieldValue v[K::count];
    GeoCoordinate own;
};

// Reads all fields of a point in one go. False means that the point is not in the expected form or
// has a backup; what read holds by then may be incomplete and must not be used, and the caller
// goes on with readKeyByKey.
bool TrackPoint::readFields(platform::KeyedUnarchiver& coder, const platform::FoundKeys& key, ReadFields* read)
{
    // Each key as the reads of initWithCoder below read it (the older keys all as plain integers).
    using Read = platform::FieldRead;
    // clang-format off
    static constexpr Read reads[] = {
        {Read::UnsharedObject, "GeoCoordinate"}, {Read::DateObject}, {Read::Double}, {Read::NumberObjectAsDouble},
        {Read::NumberObjectAsDouble}, {Read::NumberObjectAsDouble}, {Read::NumberObjectAsInteger},
        {Read::NumberObjectAsInteger}, {Read::NumberObjectAsInteger}, {Read::Int64}, {Read::Bool}, {Read::Bool},
        {Read::Bool}, {Read::Stored}, {Read::NumberObjectAsDouble}, {Read::NumberObjectAsDouble},
        {Read::NumberObjectAsDouble}, {Read::Int64}, {Read::Int64}, {Read::Int64}, {Read::Int64}, {Read::Int64}};
    // clang-format on
    static_assert(std::size(reads) == K::count);
    // The entries mean something only after coder.readFields has succeeded, so that call has to
    // stay first in the condition below.
    const platform::FieldValue* const v = read->v;
    // A backup is a point of its own, decoded the usual way.
    return coder.readFields(key, reads, read->v) && !v[K::backup].stored &&
           (!v[K::coordinate].stored || read->own.readFields(coder, v[K::coordinate]));
}

namespace {

// Gives absent real values the filler 0 that the setters and operator== expect.
double givenRealOr0(const platform::FieldValue& f)
{
    return f.given ? f.real() : 0.0;
}

// A channel as initWithCoder reads it: the oldest form, plain integers, has out-of-range values
// meaning "none".
std::optional<int64_t> readChannel(const platform::FieldValue* v, size_t legacy, int64_t least, size_t current)
{
    // The older heart rate key decides for all three channels, not just for its own, exactly as in
    // readKeyByKey. Without it the number object is taken, absent if none was given.
    if (!v[K::heartrate].stored) return givenInteger(v[current]);
    const int64_t value = v[legacy].integer();
    // With a least value of 20 a stored heart rate of 0 means none, while with a least value of 0
    // a cadence of 0 is a measurement and -1 means none.
    return value >= least ? std::optional<int64_t>(value) : std::nullopt;
}

std::optional<int64_t> readHeartrate(const platform::FieldValue* v)
{
    // The limit of 20 has to match the one in readKeyByKey, or the same stored point would differ
    // between the two ways of reading.
    return readChannel(v, K::heartrate, 20, K::nheartrate);
}
std::optional<int64_t> readCadence(const platform::FieldValue* v)
{
    return readChannel(v, K::cadence, 0, K::ncadence);
}
std::optional<int64_t> readPower(const platform::FieldValue* v)
{
    return readChannel(v, K::power, 0, K::npower);
}

} // namespace

// Every field written once, from its initialiser, straight where the point is kept: nothing is
// cleared first, and the presence bits and flags are gathered in a word each.
TrackPoint::TrackPoint(const ReadFields& read)
    : m_timeStamp(givenRealOr0(read.v[K::timeStamp])), m_timeStampOffset(read.v[K::timeStampOffset].real()),
      m_latitude(read.own.latitude()), m_longitude(read.own.longitude()), m_altitudeRaw(read.own.altitudeRaw()),
      m_altitude(read.own.altitude()), m_distance(givenRealOr0(read.v[K::distance])),
      m_speed(givenRealOr0(read.v[K::speed])), m_temperature(givenRealOr0(read.v[K::temperature])),
      m_verticalOscillation(givenRealOr0(read.v[K::verticalOscillation])),
      m_stanceTime(givenRealOr0(read.v[K::stanceTime])),
      // Stored right-based in the older form.
      m_leftRightBalance(read.v[K::balance].stored ? double(100 - read.v[K::balance].integer())
                                                   : givenRealOr0(read.v[K::balanceLeftBased])),
      m_gearInfo(read.v[K::gearInfo].integer()), m_heartrate(storedChannel(readHeartrate(read.v))),
      m_cadence(storedChannel(readCadence(read.v))), m_power(storedChannel(readPower(read.v))),
      m_present(presentOf(read)), m_flags(flagsOf(read))
{
}

// Works out the presence bits from the same tests that the constructor uses for the fields. If the
// two drift apart, a point could report a value it only holds as filler, or hide one it has.
uint16_t TrackPoint::presentOf(const ReadFields& read)
{
    const platform::FieldValue* const v = read.v;
    const auto bit = [](bool on, uint16_t bit) { return on ? bit : uint16_t(0); };
    // The older integer balance counts as soon as its key is stored; the left-based number has to
    // be given.
    return bit(v[K::timeStamp].given, kTimeStamp) | bit(v[K::distance].given, kDistance) |
           bit(v[K::speed].given, kSpeed) | bit(v[K::temperature].given, kTemperature) |
           bit(readHeartrate(v).has_value(), kHeartrate) | bit(readCadence(v).has_value(), kCadence) |
           bit(readPower(v).has_value(), kPower) | bit(v[K::verticalOscillation].given, kVerticalOscillation) |
           bit(v[K::stanceTime].given, kStanceTime) |
           bit(v[K::balance].stored || v[K::balanceLeftBased].given, kLeftRightBalance);
}

// Gathers the flags of a point read in one pass; the ignored mark comes from the coordinate, the
// other three from the point's own keys.
uint8_t TrackPoint::flagsOf(const ReadFields& read)
{
    const platform::FieldValue* const v = read.v;
    uint8_t flags = read.own.isIgnored() ? kIgnored : 0;
    // The stored bits are used directly, so kSplitPoint, kForcedStop and kStop must have the same
    // values as the TrackPointFlag constants that setPointFlags tests. The mask keeps other bits
    // of the stored word from setting the ignored mark.
    if (v[K::pointFlags].stored)
        return uint8_t(flags | (v[K::pointFlags].integer() & (kSplitPoint | kForcedStop | kStop)));
    // Reached only without the flags word: points written for the older syncing form carry these
    // three booleans instead.
    if (v[K::isStop].integer() != 0) flags |= kStop;
    if (v[K::isForcedStop].integer() != 0) flags |= kForcedStop;
    if (v[K::isSplitPoint].integer() != 0) flags |= kSplitPoint;
    return flags;
}

bool TrackPoint::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // The points as this program writes them are read in one pass; any other key by key.
    const platform::FoundKeys key = coder.findKeys(pointKeys());
    // A success replaces the whole point, so nothing that it held before, such as a backup,
    // remains.
    if (ReadFields read; readFields(coder, key, &read)) {
        *this = TrackPoint(read);
        return true;
    }
    *this = TrackPoint();
    // The reset just before is needed because readKeyByKey leaves alone what it does not find:
    // without it an old coordinate, channel or backup would stay in the point.
    return readKeyByKey(coder, key);
}

// Decodes a point straight into the end of the track, with the same two ways as initWithCoder, so
// that no point has to be made and then moved in.
bool TrackPoint::decodeInto(platform::KeyedUnarchiver& coder, std::vector<TrackPoint>& track)
{
    const platform::FoundKeys key = coder.findKeys(pointKeys());
    if (ReadFields read; readFields(coder, key, &read)) {
        // The point is built in its place in the vector by the constructor that takes the fields
        // read.
        track.emplace_back(read);
        return true;
    }
    // The point is added before it is read, so after a failure a half-read one is left at the end;
    // decodeTrack then gives up the whole track.
    return track.emplace_back().readKeyByKey(coder, key);
}

// Fills a new point one key at a time and handles what the single pass declines, such as a backup
// or a shared coordinate. The point must be fresh, since absent parts are not cleared.
bool TrackPoint::readKeyByKey(platform::KeyedUnarchiver& coder, const platform::FoundKeys& key)
{
    // The point's own coordinate, as this program writes it, is decoded without an object of its own.
    GeoCoordinate own;
    const std::optional<bool> inPlace = coder.decodeUnsharedObject(
        "GeoCoordinate", key[K::coordinate], [&own](platform::KeyedUnarchiver& c) { return own.initWithCoder(c); });
    // There are three outcomes: read in place, failed while reading, or no value when the
    // coordinate is not stored in that form. Only the last goes on to the general way of decoding
    // an object.
    if (inPlace) {
        if (!*inPlace) return false;
        setCoordinate(own);
    } else if (auto c = coder.decodeObjectOfClass<GeoCoordinate>("GeoCoordinate", key[K::coordinate])) {
        // If this finds no coordinate either, the point keeps its default position, and that alone
        // is no failure.
        setCoordinate(*c);
    }
    setTimeStamp(coder.decodeDateObject(key[K::timeStamp]));
    m_timeStampOffset = coder.decodeDoubleForKey(key[K::timeStampOffset]);
    setDistance(coder.decodeNumberObjectAsDouble(key[K::distance]));
    setSpeed(coder.decodeNumberObjectAsDouble(key[K::speed]));
    setTemperature(coder.decodeNumberObjectAsDouble(key[K::temperature]));
    // One key decides for the three channels, because the older form stored them together as plain
    // integers.
    if (coder.containsValueForKey(key[K::heartrate])) {
        // The oldest form: plain integers, out-of-range values meaning "none".
        const int64_t hr = coder.decodeIntegerForKey(key[K::heartrate]);
        const int64_t cad = coder.decodeIntegerForKey(key[K::cadence]);
        const int64_t pow = coder.decodeIntegerForKey(key[K::power]);
        // A value below its limit is simply not set, which leaves the channel absent in a fresh
        // point.
        if (hr >= 20) setHeartrate(hr);
        if (cad >= 0) setCadence(cad);
        if (pow >= 0) setPower(pow);
    } else {
        setHeartrate(coder.decodeNumberObjectAsInteger(key[K::nheartrate]));
        setCadence(coder.decodeNumberObjectAsInteger(key[K::ncadence]));
        setPower(coder.decodeNumberObjectAsInteger(key[K::npower]));
    }
    // The word has priority over the booleans, and setPointFlags does not touch the ignored mark
    // that came with the coordinate above.
    if (coder.containsValueForKey(key[K::pointFlags])) {
        setPointFlags(coder.decodeIntegerForKey(key[K::pointFlags]));
    } else {
        setIsStop(coder.decodeBoolForKey(key[K::isStop]));
        setIsForcedStop(coder.decodeBoolForKey(key[K::isForcedStop]));
        setIsSplitPoint(coder.decodeBoolForKey(key[K::isSplitPoint]));
    }
    // The box decodes its point through initWithCoder, so a backup goes through the same two ways
    // of reading. It is then copied into an object that copies of this point can share.
    if (auto box = coder.decodeObjectOfClass<TrackPointBox>("TrackPoint", key[K::backup]))
        m_backup = std::make_shared<const TrackPoint>(box->point());
    setVerticalOscillation(coder.decodeNumberObjectAsDouble(key[K::verticalOscillation]));
    setStanceTime(coder.decodeNumberObjectAsDouble(key[K::stanceTime]));
    // The older form gives the right share as a whole number: 48 on the right becomes 52 on the
    // left.
    if (coder.containsValueForKey(key[K::balance])) {
        // Stored right-based.
        setLeftRightBalance(double(100 - coder.decodeIntegerForKey(key[K::balance])));
    } else {
        setLeftRightBalance(coder.decodeNumberObjectAsDouble(key[K::balanceLeftBased]));
    }
    m_gearInfo = coder.decodeInt64ForKey(key[K::gearInfo]);
    // The single reads do not report errors one by one; the coder remembers a failure and it is
    // checked once here.
    return !coder.hasFailed();
}

namespace {

// Starts loading the archiver's places for the numbers encodeWithCoder writes of point (the
// fields that most often hold a new number). Inlined always (U64Map::prefetch).
Q_ALWAYS_INLINE void prefetchEncoding(const TrackPoint& point, const platform::KeyedArchiver& coder)
{
    // These calls only prepare the look-ups and write nothing, so a field missing from this list
    // costs time but does not change the archive.
    coder.prefetchDouble(point.latitude());
    coder.prefetchDouble(point.longitude());
    coder.prefetchDouble(point.altitudeRaw());
    coder.prefetchDouble(point.altitude());
    // Absent values are passed over, since encodeWithCoder writes no number for them.
    if (const auto timeStamp = point.timeStamp()) coder.prefetchDate(*timeStamp);
    if (const auto distance = point.distance()) coder.prefetchDouble(*distance);
    if (const auto speed = point.speed()) coder.prefetchDouble(*speed);
}

} // namespace

void TrackPoint::encodeTrack(platform::KeyedArchiver& coder, std::span<const TrackPoint> track, QAnyStringView key,
                             platform::KeyedArchiver::Mutability mutability)
{
    // Each point is a box of its own that nothing else refers to: written straight from the point,
    // without making the box.
    // Most of a point's numbers are new to the archive, and each new one is looked for in tables of
    // megabytes: the next point's places are loaded while this one is written.
    coder.encodeArrayOfUnsharedObjects(track.size(), "TrackPoint", key, mutability,
                                       [track](size_t i, platform::KeyedArchiver& c) {
                                           // The last point has no successor, and without the test
                                           // the span would be read beyond its end.
                                           if (i + 1 < track.size()) prefetchEncoding(track[i + 1], c);
                                           track[i].encodeWithCoder(c);
                                       });
}

// Reads a track and gives no value when decoding fails. A key that holds null gives an empty track
// instead, so callers can tell a missing track from a damaged one.
std::optional<std::vector<TrackPoint>> TrackPoint::decodeTrack(platform::KeyedUnarchiver& coder, QAnyStringView key)
{
    const platform::ArchiveClassList classes{"NSArray", "NSMutableArray", "TrackPoint"};
    std::vector<TrackPoint> track;
    // Takes a member that comes as a finished object, in either way of reading below, and copies
    // its point into the track. Anything that is not a track point makes the whole decode fail.
    const auto other = [&](const Value& item) {
        auto box = item.toObject<TrackPointBox>();
        if (!box) {
            coder.failWithText(QStringLiteral("The track holds something other than track points"));
            return false;
        }
        track.push_back(box->point());
        return true;
    };
    // The points as this program writes them, each an object of its own that nothing else refers
    // to, are decoded straight into the track.
    const std::optional<bool> inPlace = coder.decodeArrayOfUnsharedObjects(
        classes, "TrackPoint", key,
        // A count beyond any real track is not reserved for: the members, read one by one, tell.
        [&](size_t count) { track.reserve(std::min(count, kMostPointsReservedAhead)); },
        [&](platform::KeyedUnarchiver& c) { return decodeInto(c, track); }, other);
    // No value means that the array was not read in place. The track must still be empty then,
    // because the code below appends to it.
    if (inPlace) {
        if (!*inPlace) return std::nullopt;
        return track;
    }
    // The general way: the array is decoded as objects first and the points are copied out of
    // their boxes.
    const Value v = coder.decodeObjectOfClasses(classes, key);
    if (coder.hasFailed()) return std::nullopt;
    // Nothing stored under the key counts as a track without points.
    if (v.isNull()) return track;
    if (!v.isArray()) {
        coder.failWithText(QStringLiteral("The track is not an array of track points"));
        return std::nullopt;
    }
    const platform::ValueArray& items = v.toArray();
    // The array is already in memory here, so its size is real and needs no upper limit.
    track.reserve(items.size());
    for (const Value& item : items)
        if (!other(item)) return std::nullopt;
    return track;
}

// Gives no value for anything but a boxed point, which is how setValueForKeyPath recognises a
// wrong backup.
std::optional<TrackPoint> TrackPoint::fromValue(const Value& value)
{
    if (auto box = value.toObject<TrackPointBox>()) return box->point();
    return std::nullopt;
}

// Boxes a copy, so later changes to this point do not show in the value.
Value TrackPoint::toValue() const { return Value(std::make_shared<TrackPointBox>(*this)); }

// Makes a box that points at the given point instead of copying it. The box does not keep the
// point alive, so it must not outlast it; encodeWithCoder uses it just for the time of one write.
std::shared_ptr<TrackPointBox> TrackPointBox::referring(const TrackPoint& point)
{
    auto box = std::make_shared<TrackPointBox>();
    box->m_ref = &point;
    return box;
}

bool TrackPointBox::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // A box made by referring() must let go of the outside point first, because the decoded one
    // goes into the box's own m_point.
    m_ref = nullptr;
    return m_point.initWithCoder(coder);
}

/*
 * Pulls the messages out of a FIT file held whole in memory and turns them into delegate calls.
 * decodeData loops over KesaFitDecoderRead, dispatchMessage picks a handler by message number, and
 * the handler reads its fields through fieldValue, which takes offset and type from the message
 * table at compile time. Handlers depend on message order through shared members: laps wait for
 * later records, and timer events decide whether records count. Looks elsewhere in the file run on
 * a decoder state of their own, so the main pass keeps its place. The status that ends a pass
 * becomes the error in failure.
 */
#include "src/core/import/fit/GarminFitDecoder.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"

#include <algorithm>
#include <cstring>
#include <type_traits>

namespace {

namespace F = KesaFitField;

// FIT positions are signed 32-bit fractions of a half circle: 2147483647 is 180 degrees, so
// 1073741824 comes out as about 90.
constexpr double kSemicirclesToDegrees = 180.0 / 2147483647.0;

// The 0 for a missing field is not told apart from a type here; fieldValue relies on its offset
// assertion to refuse such a field.
constexpr uint8_t tableBaseType(const KesaFitMessageDefinition& entry, uint8_t fieldNumber)
{
    for (const auto& field : entry.fields)
        if (field.number == fieldNumber) return field.baseType;
    return 0;
}

// Element `index` of a field of a message record (KesaFitMessageDefinition.h), read by the table's
// base type; nullopt when it holds the type's invalid value. Message and field are checked against
// the table when this compiles.
template <uint16_t Message, uint8_t Field>
std::optional<int64_t> fieldValue(const uint8_t* record, size_t index = 0)
{
    constexpr size_t entryIndex = KesaFitMessageDefinitionIndex(Message);
    static_assert(entryIndex < kKesaFitMessageDefinitions.size(), "message not in the table");
    constexpr const KesaFitMessageDefinition& entry = kKesaFitMessageDefinitions[entryIndex];
    constexpr uint8_t offset = KesaFitFieldOffset(entry, Field);
    static_assert(offset != kKesaFitNoField, "field not in the table");
    constexpr uint8_t baseType = tableBaseType(entry, Field);
    constexpr size_t size = KesaFitBaseTypeSize(baseType);
    const uint8_t* p = record + offset + index * size;
    uint64_t raw = 0;
    // The least significant byte comes first in the record: bytes 0x34 0x12 give 0x1234.
    for (size_t i = 0; i < size; ++i) raw |= uint64_t(p[i]) << (8 * i);
    // Compared as a raw bit pattern, so this has to come before the sign is extended below.
    if (raw == KesaFitBaseTypeInvalidValue(baseType)) return std::nullopt;
    constexpr uint8_t number = baseType & kKesaFitBaseTypeNumberMask;
    if constexpr (number == KesaFitBaseSInt8 || number == (KesaFitBaseSInt16 & kKesaFitBaseTypeNumberMask) ||
                  number == (KesaFitBaseSInt32 & kKesaFitBaseTypeNumberMask)) {
        // Moves the value's top bit to bit 63 and back, so that the right shift copies the sign.
        // For a two-byte 0xFFFE the shift is 48 and the result is -2; without it the value would
        // read as 65534.
        const unsigned shift = unsigned(64 - 8 * size);
        return int64_t(raw << shift) >> shift;
    }
    return int64_t(raw);
}

// The divisor is applied first and the offset taken off afterwards. An altitude stored as 2600
// with divisor 5 and offset 500 gives 2600 / 5 - 500 = 20.
template <uint16_t Message, uint8_t Field>
std::optional<double> scaledValue(const uint8_t* record, double divisor, double offset = 0)
{
    const auto value = fieldValue<Message, Field>(record);
    if (!value) return std::nullopt;
    return double(*value) / divisor - offset;
}

// An enumeration, 255 (its invalid value) when missing.
template <uint16_t Message, uint8_t Field>
uint8_t enumValue(const uint8_t* record)
{
    return uint8_t(fieldValue<Message, Field>(record).value_or(0xFF));
}

// The later of two times; either alone when the other is missing.
std::optional<platform::Date> laterOf(std::optional<platform::Date> a, std::optional<platform::Date> b)
{
    if (a && b) return std::max(*a, *b);
    return a ? a : b;
}

QString errorText(const char* key) { return platform::localized(QString::fromLatin1(key)); }

} // namespace

bool GarminFitDecoder::isValidFitData(const QByteArray& data, platform::Error* error)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(data.constData());
    // A header size, then ".FIT" at the end of the smallest header.
    const bool fitHeader = data.size() >= 12 && bytes[0] >= 12 && std::memcmp(bytes + 8, ".FIT", 4) == 0;
    // The size test comes first in the condition, so the marker at bytes 8 to 11 is not read from
    // shorter data.
    if (!fitHeader)
        return platform::setError(error, QString::fromLatin1(kGarminFitDecoderErrorDomain),
                                  static_cast<long long>(GarminFitDecoderErrorCode::NotFitFile),
                                  errorText("FIT:The file is not a FIT file."));
    // At least 12 bytes are known to be there, so taking off the two checksum bytes cannot wrap
    // below zero.
    const size_t n = size_t(data.size()) - 2;
    if (KesaFitCRC16(0, bytes, n) == uint16_t(bytes[n] | bytes[n + 1] << 8)) return true;
    return platform::setError(error, QString::fromLatin1(kGarminFitDecoderErrorDomain),
                              static_cast<long long>(GarminFitDecoderErrorCode::CRCMismatch),
                              errorText("FIT:The file is damaged: its checksum does not match its contents."));
}

std::optional<platform::Date> GarminFitDecoder::timestampForFitDateTime(uint32_t fitTime)
{
    if (fitTime == kKesaFitInvalidTime) return std::nullopt;
    // Widened to 64 bits before the epoch offset is added, because a late 32-bit time plus the
    // offset would wrap.
    return platform::Date::fromUnixTime(double(int64_t(fitTime) + kKesaFitEpochUnixOffset));
}

namespace {

// The error of a pass that did not end at the end of the file.
bool failure(FitDecodeStatus status, const KesaFitDecoderState& state, platform::Error* error)
{
    using Code = GarminFitDecoderErrorCode;
    const auto fail = [&](Code code, QString text) {
        return platform::setError(error, QString::fromLatin1(kGarminFitDecoderErrorDomain), static_cast<long long>(code),
                                  std::move(text));
    };
    switch (status) {
    case FitDecodeStatus::EndOfFile: return true;
    // The callers hand over the whole file at once, so a reader asking for more means that the
    // file has ended too early. If it was still in the header, nothing shows that this is a FIT
    // file at all.
    case FitDecodeStatus::Continue:
        if (state.decodeState == KesaFitDecoderState::DecodeState::FileHeader)
            return fail(Code::NotFitFile, errorText("FIT:The file is not a FIT file."));
        // The expected size is the position reached plus the bytes still owed: stopping at 1000
        // with 234 left reports 1000 of 1234 bytes.
        return fail(Code::Truncated, platform::format(errorText("FIT:The file is cut short: it ends after %lld of %lld bytes."),
                                                      int64_t(state.fileOffset),
                                                      int64_t(state.fileOffset) + state.fileBytesLeft));
    case FitDecodeStatus::NotFitFile: return fail(Code::NotFitFile, errorText("FIT:The file is not a FIT file."));
    case FitDecodeStatus::ProtocolVersionNotSupported:
        // The version byte holds the major number in its high four bits and the minor in its low
        // four, so 0x20 reads as 2.0.
        return fail(Code::ProtocolVersionNotSupported,
                    platform::format(errorText("FIT:The file uses FIT protocol version %ld.%ld, which cannot be read."),
                                     int64_t(state.messageBuffer[1] >> 4), int64_t(state.messageBuffer[1] & 0x0F)));
    // Error leaves its reason in state.error, which is sorted out below. MessageReady does not end
    // either caller's loop and is listed to complete the switch.
    case FitDecodeStatus::Error:
    case FitDecodeStatus::MessageReady: break;
    }
    switch (state.error) {
    case KesaFitDecoderError::CRCMismatch:
        return fail(Code::CRCMismatch, errorText("FIT:The file is damaged: its checksum does not match its contents."));
    case KesaFitDecoderError::UnknownBaseType:
        return fail(Code::UnknownBaseType,
                    platform::format(errorText("FIT:The file is damaged: a field of an unknown type ends at byte %lld."),
                                     int64_t(state.fileOffset)));
    // An error without a recorded reason is reported like data that end inside a record, so a
    // failed pass still gets a code.
    case KesaFitDecoderError::EndsInsideRecord:
    case KesaFitDecoderError::None: break;
    }
    return fail(Code::EndsInsideRecord,
                platform::format(errorText("FIT:The file is damaged: its data end inside a record (byte %lld)."),
                                 int64_t(state.fileOffset)));
}

bool emptyFile(platform::Error* error)
{
    return platform::setError(error, QString::fromLatin1(kGarminFitDecoderErrorDomain),
                              static_cast<long long>(GarminFitDecoderErrorCode::EmptyFile),
                              errorText("FIT:The file is empty."));
}

const uint8_t* bytesOf(const QByteArray& data) { return reinterpret_cast<const uint8_t*>(data.constData()); }

} // namespace

bool GarminFitDecoder::checkData(const QByteArray& data, platform::Error* error)
{
    if (data.isEmpty()) return emptyFile(error);
    KesaFitDecoderState state;
    KesaFitDecoderReset(state, true, KesaFitDecoderMode::Check);
    FitDecodeStatus status;
    // The body is empty on purpose: messages are stepped over, and what counts is the status that
    // ends the loop.
    while ((status = KesaFitDecoderRead(state, bytesOf(data), size_t(data.size()))) == FitDecodeStatus::MessageReady) {}
    return failure(status, state, error);
}

bool GarminFitDecoder::breaksOff(const platform::Error& error)
{
    return error.domain == QLatin1String(kGarminFitDecoderErrorDomain) &&
           (error.code == static_cast<long long>(GarminFitDecoderErrorCode::Truncated) ||
            error.code == static_cast<long long>(GarminFitDecoderErrorCode::EndsInsideRecord));
}

qsizetype GarminFitDecoder::chainedFileLength(const QByteArray& data, qsizetype offset)
{
    const qsizetype left = data.size() - offset;
    const uint8_t* bytes = bytesOf(data) + offset;
    constexpr qsizetype kSmallestHeader = 12;
    // Fewer than 12 bytes or no header here means that the rest is one piece. With an offset
    // inside the data the length is above zero on both returns, so a caller stepping from file to
    // file moves forward.
    if (left < kSmallestHeader || bytes[0] < kSmallestHeader || std::memcmp(bytes + 8, ".FIT", 4) != 0) return left;
    // Header, data and two checksum bytes: a 14-byte header stating 1000 data bytes gives 1016.
    // The cast of the top byte makes the size unsigned, so a large one does not turn negative when
    // widened.
    const int64_t stated = int64_t(bytes[0]) + int64_t(bytes[4] | bytes[5] << 8 | bytes[6] << 16 | uint32_t(bytes[7]) << 24) + 2;
    // A stated size past the end is cut to what is there, so the caller can slice with the result.
    return qsizetype(std::min<int64_t>(stated, left));
}

bool GarminFitDecoder::decodeData(const QByteArray& data, platform::Error* error, Checksum checksum)
{
    if (data.isEmpty()) return emptyFile(error);
    // Set for the length of the loop, because handlers and the delegate may look through the file
    // by way of dateForFitTime and nextSessionStartTimestamp.
    m_data = &data;
    KesaFitDecoderReset(m_state, true,
                        checksum == Checksum::Verify ? KesaFitDecoderMode::Decode : KesaFitDecoderMode::DecodeChecked);
    FitDecodeStatus status;
    while ((status = KesaFitDecoderRead(m_state, bytesOf(data), size_t(data.size()))) == FitDecodeStatus::MessageReady)
        dispatchMessage();
    // The bytes belong to the caller and may go away after this call; with the pointer cleared,
    // later look-ups answer nullopt.
    m_data = nullptr;
    return failure(status, m_state, error);
}

std::optional<platform::Date> GarminFitDecoder::nextSessionStartTimestamp()
{
    if (!m_data) return std::nullopt;
    KesaFitDecoderState state = m_state; // resumes after the session being reported
    // This copy is thrown away after the look ahead, so it leaves the checksum to the main pass.
    state.mode = KesaFitDecoderMode::DecodeChecked;
    while (KesaFitDecoderRead(state, bytesOf(*m_data), size_t(m_data->size())) == FitDecodeStatus::MessageReady) {
        if (KesaFitDecoderGlobalMessageNumber(state) != KesaFitMesgSession) continue;
        // The first session found ends the search even when its start is missing; a later session
        // is not tried in its place.
        return dateForFitTime(fieldValue<KesaFitMesgSession, F::Session::startTime>(state.messageBuffer.data()));
    }
    return std::nullopt;
}

// Turns a time field into a date. Values at or above kKesaFitLowestUTCTime are taken as UTC; lower
// ones are moved by the file's correlation if it has one, and otherwise converted as written.
std::optional<platform::Date> GarminFitDecoder::dateForFitTime(std::optional<int64_t> fitTime)
{
    if (!fitTime) return std::nullopt;
    if (*fitTime < kKesaFitLowestUTCTime) {
        if (!m_lookedForSystemTimeOffset) {
            // Marked before the result is known, so a file without a correlation is searched once
            // and not again for each of its device times.
            m_lookedForSystemTimeOffset = true;
            m_systemTimeOffset = findSystemTimeOffset();
        }
        // If a correlation pairs device time 1000 with UTC 1000000000, the offset is 999999000 and
        // device time 1060 becomes 1000000060.
        if (m_systemTimeOffset) return timestampForFitDateTime(uint32_t(*fitTime + *m_systemTimeOffset));
    }
    return timestampForFitDateTime(uint32_t(*fitTime));
}

std::optional<int64_t> GarminFitDecoder::findSystemTimeOffset() const
{
    // A pass of its own: the correlation may come after the first device times it concerns.
    if (!m_data) return std::nullopt;
    constexpr uint16_t C = KesaFitMesgTimestampCorrelation;
    KesaFitDecoderState state;
    // A fresh state starts from the beginning of the file. Using m_state here would lose the
    // message that is being handled.
    KesaFitDecoderReset(state, true, KesaFitDecoderMode::DecodeChecked);
    while (KesaFitDecoderRead(state, bytesOf(*m_data), size_t(m_data->size())) == FitDecodeStatus::MessageReady) {
        if (KesaFitDecoderGlobalMessageNumber(state) != C) continue;
        const uint8_t* m = state.messageBuffer.data();
        const auto utc = fieldValue<C, F::timestamp>(m);
        const auto system = fieldValue<C, F::TimestampCorrelation::systemTimestamp>(m);
        // Both times must be present, and the UTC one must lie in the UTC range, or it would map
        // one device clock to another. A correlation that fails this is passed over and the search
        // goes on.
        if (utc && system && *utc >= kKesaFitLowestUTCTime) return *utc - *system;
    }
    return std::nullopt;
}

void GarminFitDecoder::dispatchMessage()
{
    // The handlers call the delegate without a check of their own and rely on this one. Without a
    // delegate they do not run, so start time, laps and intervals are not collected either.
    if (!m_delegate) return;
    const uint8_t* message = m_state.messageBuffer.data();
    switch (KesaFitDecoderGlobalMessageNumber(m_state)) {
    case KesaFitMesgFileId: foundFileId(message); break;
    case KesaFitMesgActivity: foundActivity(message); break;
    case KesaFitMesgSession: foundSession(message); break;
    case KesaFitMesgLap: foundLap(message); break;
    case KesaFitMesgLength: foundLength(message); break;
    case KesaFitMesgRecord: foundRecord(message); break;
    case KesaFitMesgEvent: foundEvent(message); break;
    case KesaFitMesgWeightScale: foundWeightScale(message); break;
    case KesaFitMesgBloodPressure: foundBloodPressure(message); break;
    case KesaFitMesgHrv: foundHrv(message); break;
    default: break; // known to the byte decoder, not used
    }
}

void GarminFitDecoder::foundFileId(const uint8_t* m)
{
    m_delegate->garminFitDecoderWillProcessFile(*this, fileTypeCode(enumValue<KesaFitMesgFileId, F::FileId::type>(m)));
}

void GarminFitDecoder::foundActivity(const uint8_t* m)
{
    // A file with several activities starts each one afresh.
    m_lapTimestamps.clear();
    const auto time = dateForFitTime(fieldValue<KesaFitMesgActivity, F::timestamp>(m));
    // The start time and intervals gathered so far go to the delegate before they are cleared for
    // the next activity.
    m_delegate->garminFitDecoderFoundActivityWithTimestamp(*this, time, m_startTimestamp, m_RRData);
    m_startTimestamp.reset();
    m_RRData.clear();
}

void GarminFitDecoder::foundSession(const uint8_t* m)
{
    constexpr uint16_t S = KesaFitMesgSession;
    GarminFitSession session;
    session.timestamp = dateForFitTime(fieldValue<S, F::Session::startTime>(m));
    // Stored in thousandths of a second: 90500 is 90.5 s.
    const auto elapsed = scaledValue<S, F::Session::totalElapsedTime>(m, 1000);
    std::optional<platform::Date> startPlusElapsed;
    if (session.timestamp && elapsed) startPlusElapsed = session.timestamp->dateByAddingTimeInterval(*elapsed);
    const auto messageTime = dateForFitTime(fieldValue<S, F::timestamp>(m));
    // The message's own time is preferred as the end; start plus elapsed time stands in when it is
    // missing.
    session.endTimestamp = messageTime ? messageTime : startPlusElapsed;
    session.totalDistance = scaledValue<S, F::Session::totalDistance>(m, 100);
    session.totalTime = scaledValue<S, F::Session::totalTimerTime>(m, 1000);
    session.totalCalories = fieldValue<S, F::Session::totalCalories>(m);
    session.sport = sportCode(enumValue<S, F::Session::sport>(m));
    session.subSport = subSportCode(enumValue<S, F::Session::subSport>(m));
    // The delegate gets the start time as it stood before this session, so it is empty for a first
    // session without an earlier timer start. Any start it sets during the call is kept by the
    // test below.
    m_delegate->garminFitDecoderFoundSessionWithTimestamp(*this, session, m_startTimestamp, m_RRData);
    if (!m_startTimestamp) m_startTimestamp = session.timestamp;
    // Compressed distances start again from zero for the records that follow a session message.
    m_accumulatedDistance16 = 0;
    m_lastDistance16 = 0;
}

// Reports a lap and queues its time for foundRecord, which marks a following point as a lap start.
// The later of the message time and the start time is used, and a lap with neither is dropped
// without being queued.
void GarminFitDecoder::foundLap(const uint8_t* m)
{
    constexpr uint16_t L = KesaFitMesgLap;
    const auto time =
        laterOf(dateForFitTime(fieldValue<L, F::timestamp>(m)), dateForFitTime(fieldValue<L, F::Lap::startTime>(m)));
    if (!time) return;
    m_lapTimestamps.push_back(*time);
    GarminFitLap lap;
    lap.timestamp = *time;
    lap.totalTime = scaledValue<L, F::Lap::totalTimerTime>(m, 1000);
    lap.distance = scaledValue<L, F::Lap::totalDistance>(m, 100);
    lap.avgSpeed = scaledValue<L, F::Lap::avgSpeed>(m, 1000);
    lap.maxSpeed = scaledValue<L, F::Lap::maxSpeed>(m, 1000);
    lap.calories = fieldValue<L, F::Lap::totalCalories>(m);
    lap.avgHeartrate = fieldValue<L, F::Lap::avgHeartRate>(m);
    lap.maxHeartrate = fieldValue<L, F::Lap::maxHeartRate>(m);
    lap.avgCadence = fieldValue<L, F::Lap::avgCadence>(m);
    lap.maxCadence = fieldValue<L, F::Lap::maxCadence>(m);
    lap.avgPower = fieldValue<L, F::Lap::avgPower>(m);
    lap.maxPower = fieldValue<L, F::Lap::maxPower>(m);
    lap.totalAscent = fieldValue<L, F::Lap::totalAscent>(m);
    lap.totalDescent = fieldValue<L, F::Lap::totalDescent>(m);
    // A missing stroke is 255 and gets the name for none; a number outside the known strokes
    // leaves the field empty.
    lap.swimStroke = swimStrokeName(enumValue<L, F::Lap::swimStroke>(m));
    m_delegate->garminFitDecoderFoundLapWithTimestamp(*this, lap);
}

void GarminFitDecoder::foundLength(const uint8_t* m)
{
    constexpr uint16_t L = KesaFitMesgLength;
    const auto time =
        laterOf(dateForFitTime(fieldValue<L, F::timestamp>(m)), dateForFitTime(fieldValue<L, F::Length::startTime>(m)));
    if (!time) return;
    GarminFitLength length;
    length.timestamp = *time;
    length.totalTime = scaledValue<L, F::Length::totalTimerTime>(m, 1000);
    length.totalStrokes = fieldValue<L, F::Length::totalStrokes>(m);
    length.avgSpeed = scaledValue<L, F::Length::avgSpeed>(m, 1000);
    length.calories = fieldValue<L, F::Length::totalCalories>(m);
    length.swimStroke = swimStrokeName(enumValue<L, F::Length::swimStroke>(m));
    length.cadence = fieldValue<L, F::Length::avgSwimmingCadence>(m);
    // A missing length type reads as 255 and so counts as not active.
    length.active = enumValue<L, F::Length::lengthType>(m) == KesaFitValue::lengthTypeActive;
    m_delegate->garminFitDecoderFoundLengthWithTimestamp(*this, length);
}

// Builds one point from a record and passes it on if it has a time and at least one useful value.
// The distance counters are updated early, while the lap queue and the stop mark are used up after
// the last early return.
void GarminFitDecoder::foundRecord(const uint8_t* m)
{
    // Records written while the timer is stopped are left out altogether; a timer start lets them
    // in again.
    if (m_currentlyStopped) return;
    constexpr uint16_t R = KesaFitMesgRecord;
    GarminFitCoordinate point;
    if (const auto lat = fieldValue<R, F::Record::positionLat>(m)) point.latitude = double(*lat) * kSemicirclesToDegrees;
    if (const auto lon = fieldValue<R, F::Record::positionLong>(m)) point.longitude = double(*lon) * kSemicirclesToDegrees;
    // Altitude is stored in fifths of a metre above -500 m, so that heights below sea level fit an
    // unsigned field.
    point.altitude = scaledValue<R, F::Record::altitude>(m, 5, 500);

    // Compressed speed and distance: 12 bits of speed in 1/100 m/s, then 12 bits of distance in
    // 1/16 m that wrap at 256 m.
    constexpr uint8_t compressedOffset = KesaFitFieldOffset(kKesaFitMessageDefinitions[KesaFitMessageDefinitionIndex(R)], F::Record::compressedSpeedDistance);
    const uint8_t* c = m + compressedOffset;
    // The field is three packed bytes, read by hand, and it is missing when all three are 0xFF.
    // When present, it takes the place of the plain distance and speed fields.
    if (c[0] != 0xFF || c[1] != 0xFF || c[2] != 0xFF) {
        // The middle byte is shared: its low half tops the speed, its high half is the bottom of
        // the distance. Bytes 0x2C 0x31 0x02 give speed 0x12C = 300, or 3 m/s, and distance 0x023
        // = 35, or 2.1875 m.
        point.speed = double(((c[1] & 0x0F) << 8) | c[0]) / 100.0;
        const uint32_t distance16 = uint32_t(c[2]) << 4 | c[1] >> 4;
        // The mask makes the step right across a wrap: from 4090 to 10 the difference is -4080,
        // which masks to 16, one metre further. A step of 256 m or more between two records cannot
        // be told from a shorter one.
        m_accumulatedDistance16 += (distance16 - m_lastDistance16) & 0xFFF;
        m_lastDistance16 = distance16;
        point.distance = double(m_accumulatedDistance16) / 16.0;
    } else {
        point.distance = scaledValue<R, F::Record::distance>(m, 100);
        point.speed = scaledValue<R, F::Record::speed>(m, 1000);
    }
    point.heartrate = fieldValue<R, F::Record::heartRate>(m);
    point.cadence = fieldValue<R, F::Record::cadence>(m);
    point.power = fieldValue<R, F::Record::power>(m);
    if (const auto temperature = fieldValue<R, F::Record::temperature>(m)) point.temperature = double(*temperature);
    // Stored in tenths of a millimetre, so 850 becomes 0.085 m; stance time below goes from tenths
    // of a millisecond to seconds in the same way.
    point.verticalOscillation = scaledValue<R, F::Record::verticalOscillation>(m, 10000);
    point.stanceTime = scaledValue<R, F::Record::stanceTime>(m, 10000);
    // Bit 7 says the percentage (low 7 bits) is the right side's.
    if (const auto balance = fieldValue<R, F::Record::leftRightBalance>(m)) {
        // What is stored is the share of the side opposite the right when bit 7 is set: 180 is the
        // flag plus 52, giving 100 - 52 = 48. Shares above 100 are dropped.
        const int64_t percent = *balance & 0x7F;
        if (percent <= 100) point.leftRightBalance = (*balance & 0x80) ? 100 - percent : percent;
    }

    const auto time = dateForFitTime(fieldValue<R, F::timestamp>(m));
    // A compressed distance has been added to the total above, so the next point still includes
    // the stretch of a record dropped here.
    if (!time) return;
    // A zero in position or altitude counts as no reading, whereas distance, speed, cadence and
    // power count even at zero. Temperature is not in the list, so a record with nothing else is
    // dropped. A heart rate below the limit does not keep a point, but is still passed on if
    // another value does.
    const bool hasValue = (point.latitude.value_or(0) != 0 && point.longitude.value_or(0) != 0) || point.distance ||
                          point.speed || point.altitude.value_or(0) != 0 ||
                          point.heartrate.value_or(0) >= kGarminFitLowestHeartrate || point.cadence || point.power ||
                          point.verticalOscillation || point.stanceTime || point.leftRightBalance;
    if (!hasValue) return;
    point.timestamp = *time;
    const bool lapStart = !m_lapTimestamps.empty();
    // One queued lap is used per accepted point. If two laps came in before a record, the next two
    // points are both marked, and the offset tells how far the lap's time lies from the point's.
    if (lapStart) {
        point.offset = m_lapTimestamps.front().timeIntervalSinceDate(*time);
        m_lapTimestamps.pop_front();
    }
    // The two marks are stored together: a delegate that copies both reads them as one word, which
    // the processor takes from a store of both at once but not from two stores of one byte each.
    point.isLapStart = lapStart;
    point.forcedStop = m_markNextPointAsStop;
    // Cleared once a point carries it. Records dropped above leave it set, so the mark is not lost
    // with them.
    m_markNextPointAsStop = false;
    m_delegate->garminFitDecoderFoundCoordinateWithTimestamp(*this, point);
}

void GarminFitDecoder::foundEvent(const uint8_t* m)
{
    constexpr uint16_t E = KesaFitMesgEvent;
    const auto time = dateForFitTime(fieldValue<E, F::timestamp>(m));
    const auto data = fieldValue<E, F::Event::data>(m);
    switch (enumValue<E, F::Event::event>(m)) {
    case KesaFitValue::eventFrontGearChange:
    case KesaFitValue::eventRearGearChange: {
        if (!data) return; // no gears to report
        GarminFitGearChange change;
        // Four gear values share one number, lowest byte first: 0x32021C05 is rear gear 5 with 28
        // teeth and front gear 2 with 50 teeth.
        change.rearNumber = *data & 0xFF;
        change.rearToothCount = (*data >> 8) & 0xFF;
        change.frontNumber = (*data >> 16) & 0xFF;
        change.frontToothCount = (*data >> 24) & 0xFF;
        // Gear changes are reported even without a time, unlike recovery heart rates below.
        change.timestamp = time;
        m_delegate->garminFitDecoderGearChangedToFrontToothCount(*this, change);
        return;
    }
    case KesaFitValue::eventRecoveryHr: {
        const auto data16 = fieldValue<E, F::Event::data16>(m);
        std::optional<int64_t> heartrate;
        // The wide data field is tried first and the 16-bit one second; a value below the lowest
        // accepted heart rate counts as missing in both.
        if (data.value_or(0) >= kGarminFitLowestHeartrate) heartrate = data;
        else if (data16.value_or(0) >= kGarminFitLowestHeartrate) heartrate = data16;
        if (heartrate && time) m_delegate->garminFitDecoderFoundRecoveryHeartrate(*this, *heartrate, *time);
        return;
    }
    case KesaFitValue::eventTimer:
        switch (enumValue<E, F::Event::eventType>(m)) {
        case KesaFitValue::eventTypeStart:
            // Only a start that follows a stop marks the next point. The first start of a
            // recording finds the timer not stopped and leaves no mark.
            if (m_currentlyStopped) {
                m_currentlyStopped = false;
                m_markNextPointAsStop = true;
            }
            // A start time set earlier, by a timer, a session or the delegate, is kept when the
            // timer is resumed.
            if (!m_startTimestamp) m_startTimestamp = time;
            return;
        // Of the timer event types handled here, this one makes foundRecord skip records; types
        // other than it and the start change nothing.
        case KesaFitValue::eventTypeStopAll: m_currentlyStopped = true; return;
        default: return;
        }
    default: return;
    }
}

void GarminFitDecoder::foundWeightScale(const uint8_t* m)
{
    constexpr uint16_t W = KesaFitMesgWeightScale;
    const auto date = dateForFitTime(fieldValue<W, F::timestamp>(m));
    if (!date) return;
    GarminFitWeightScaleRecord record;
    record.date = *date;
    record.weight = scaledValue<W, F::WeightScale::weight>(m, 100);
    record.fatPercent = scaledValue<W, F::WeightScale::percentFat>(m, 100);
    record.waterPercent = scaledValue<W, F::WeightScale::percentHydration>(m, 100);
    record.visceralFatMass = scaledValue<W, F::WeightScale::visceralFatMass>(m, 100);
    record.boneMass = scaledValue<W, F::WeightScale::boneMass>(m, 100);
    record.muscleMass = scaledValue<W, F::WeightScale::muscleMass>(m, 100);
    // The two daily energy values are stored in quarters: 6400 is 1600.
    record.bmr = scaledValue<W, F::WeightScale::basalMet>(m, 4);
    record.amr = scaledValue<W, F::WeightScale::activeMet>(m, 4);
    record.physique = fieldValue<W, F::WeightScale::physiqueRating>(m);
    record.metabolicAge = fieldValue<W, F::WeightScale::metabolicAge>(m);
    record.visceralFatRating = fieldValue<W, F::WeightScale::visceralFatRating>(m);
    const bool hasValue = record.weight || record.fatPercent || record.waterPercent || record.visceralFatMass ||
                          record.boneMass || record.muscleMass || record.bmr || record.amr || record.physique ||
                          record.metabolicAge || record.visceralFatRating;
    // A message that holds just a time is not reported, so the delegate can count on at least one
    // value.
    if (hasValue) m_delegate->garminFitDecoderFoundWeightScaleRecordWithDate(*this, record);
}

void GarminFitDecoder::foundBloodPressure(const uint8_t* m)
{
    constexpr uint16_t B = KesaFitMesgBloodPressure;
    const auto date = dateForFitTime(fieldValue<B, F::timestamp>(m));
    if (!date) return;
    GarminFitBloodPressureRecord record;
    record.date = *date;
    // The heart rate is kept only when the message says that it is an average; with another or a
    // missing type it stays empty. The record itself is reported even if its pressures are
    // missing.
    if (enumValue<B, F::BloodPressure::heartRateType>(m) == KesaFitValue::heartRateTypeAverage)
        record.heartrate = fieldValue<B, F::BloodPressure::heartRate>(m);
    record.systolicPressure = fieldValue<B, F::BloodPressure::systolicPressure>(m);
    record.diastolicPressure = fieldValue<B, F::BloodPressure::diastolicPressure>(m);
    m_delegate->garminFitDecoderFoundBloodPressureRecordWithDate(*this, record);
}

// Adds a message's intervals to m_RRData in file order. They are handed over with the next session
// or activity, and foundActivity clears them.
void GarminFitDecoder::foundHrv(const uint8_t* m)
{
    constexpr const KesaFitMessageDefinition& entry = kKesaFitMessageDefinitions[KesaFitMessageDefinitionIndex(KesaFitMesgHrv)];
    // The number of slots comes from the field's size, so 10 bytes of two-byte values would make
    // 5. This takes the interval field to be the first in the table entry.
    constexpr size_t count = entry.fields[0].size / KesaFitBaseTypeSize(entry.fields[0].baseType);
    // Unused slots hold the invalid value and are skipped one by one, so a gap does not end the
    // loop.
    for (size_t i = 0; i < count; ++i)
        if (const auto rr = fieldValue<KesaFitMesgHrv, F::Hrv::time>(m, i)) m_RRData.push_back(uint16_t(*rr));
}

int GarminFitDecoder::sportCode(uint8_t fitSport)
{
    // generic 0 .. training 10, then walking 11 (no code), cross-country skiing 12 .. paddling 19.
    static_assert(GarminFitSportGeneric == 0 + 2 && GarminFitSportTraining == 10 + 2);
    // The assertions pin the ends of both runs. The codes between them must stay consecutive and
    // in FIT order, because they are reached by adding to the number.
    static_assert(GarminFitSportCrossCountrySkiing == 12 + 1 && GarminFitSportPaddling == 19 + 1);
    // Running on by 2 leaves room for the codes of none and invalid. After the gap at 11 the shift
    // is 1, so 10 becomes 12 and 12 becomes 13.
    if (fitSport <= 10) return fitSport + 2;
    if (fitSport == 11) return GarminFitSportNone;
    if (fitSport <= 19) return fitSport + 1;
    // A missing sport and one without a code are kept apart: 255 is invalid, other numbers such as
    // 20 are none.
    return fitSport == 0xFF ? GarminFitSportInvalid : GarminFitSportNone;
}

int GarminFitDecoder::subSportCode(uint8_t fitSubSport)
{
    static_assert(GarminFitSubSportGeneric == 0 + 2 && GarminFitSubSportIndoorWalking == 27 + 2);
    // One unbroken run shifted by 2, so 27 becomes 29. Numbers above it have no code until the
    // list is extended together with the assertion.
    if (fitSubSport <= 27) return fitSubSport + 2;
    return fitSubSport == 0xFF ? GarminFitSubSportInvalid : GarminFitSubSportNone;
}

uint64_t GarminFitDecoder::fileTypeCode(uint8_t fitFileType)
{
    // Mapped one by one, since the numbers have gaps and the codes do not follow from them.
    // Unlisted numbers give none, which differs from the missing value 255.
    switch (fitFileType) {
    case 1: return GarminFitFileDevice;
    case 2: return GarminFitFileSettings;
    case 3: return GarminFitFileSport;
    case KesaFitValue::fileActivity: return GarminFitFileActivity;
    case 5: return GarminFitFileWorkout;
    case 6: return GarminFitFileCourse;
    case 7: return GarminFitFileSchedules;
    case KesaFitValue::fileWeight: return GarminFitFileWeight;
    case 10: return GarminFitFileTotals;
    case 11: return GarminFitFileGoals;
    case KesaFitValue::fileBloodPressure: return GarminFitFileBloodPressure;
    case KesaFitValue::fileMonitoringA: return GarminFitFileMonitoringA;
    case KesaFitValue::fileMonitoringB: return GarminFitFileMonitoringB;
    case 20: return GarminFitFileActivitySummary;
    case KesaFitValue::fileMonitoringDaily: return GarminFitFileMonitoringDaily;
    case 0xFF: return GarminFitFileInvalid;
    default: return GarminFitFileNone;
    }
}

std::optional<QString> GarminFitDecoder::swimStrokeName(uint8_t fitSwimStroke)
{
    static constexpr const char* keys[] = {"SWIM:Freestyle", "SWIM:Backstroke", "SWIM:Breaststroke",
                                           "SWIM:Butterfly", "SWIM:Drill",      "SWIM:Mixed"};
    // The stroke number is the index into keys, so their order is fixed: 2 is breaststroke. The
    // bound check keeps 6 and above out of the array.
    if (fitSwimStroke < std::size(keys)) return platform::localized(QString::fromLatin1(keys[fitSwimStroke]));
    if (fitSwimStroke == 0xFF) return platform::localized(QStringLiteral("SWIM:None"));
    return std::nullopt;
}

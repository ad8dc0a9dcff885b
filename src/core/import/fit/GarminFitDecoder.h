#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Error.h"
#include "src/core/import/fit/GarminFitDecoderDelegate.h"
#include "src/core/import/fit/KesaFitDecoder.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <deque>
#include <optional>

inline constexpr const char* kGarminFitDecoderErrorDomain = "GarminFitDecoderErrorDomain";

// Why a FIT file was not decoded (codes of kGarminFitDecoderErrorDomain).
enum class GarminFitDecoderErrorCode : long long {
    EmptyFile = 1,
    NotFitFile = 2,                  // the header is not that of a FIT file
    ProtocolVersionNotSupported = 3, // protocol major version 3 or higher
    Truncated = 4,                   // the file ends before the size its header states
    EndsInsideRecord = 5,            // the data end inside a record
    CRCMismatch = 6,                 // the file's CRC does not match its bytes
    UnknownBaseType = 7,             // a byte-swapped field of a type the protocol does not define
};

// Turns the messages of one FIT file into calls of its delegate: activities, sessions, laps,
// pool-swim lengths, records, timer, recovery and gear events, R-R intervals, and the body values
// of weight-scale and blood-pressure files. It keeps the little state that spans messages (the
// start time, pending lap times, whether the timer is stopped, the distance of compressed records,
// the R-R intervals), converts field values into the model's units and maps FIT enumerations to
// the program's codes. Every other message is decoded and dropped.
//
// A file is decoded in one pass, up to its end or up to its first damage: what came before a
// break has been passed to the delegate when decodeData answers false, so the caller decides what
// to keep (checkData tells what is wrong with a file without reporting anything). Files of
// protocol versions 1 and 2 are read (developer data fields are skipped).
//
// Times below kKesaFitLowestUTCTime are the device's own clock (a camera's, for instance); when
// the file has a timestamp-correlation message anywhere, they are moved by the difference it
// states, so that every time the delegate receives is UTC. Without one they stay as written.
//
// One decoder decodes one file, on one thread; several decoders may decode at the same time.
class GarminFitDecoder {
public:
    GarminFitDecoder() = default;
    GarminFitDecoder(const GarminFitDecoder&) = delete;
    GarminFitDecoder& operator=(const GarminFitDecoder&) = delete;

    // Not owned; must outlive decodeData.
    GarminFitDecoderDelegate* delegate() const { return m_delegate; }
    void setDelegate(GarminFitDecoderDelegate* delegate) { m_delegate = delegate; }

    // Bytes that start with a FIT header and whose last two (little-endian) are the FIT CRC of all
    // the others. Otherwise error (when given) is NotFitFile, or CRCMismatch when the bytes start
    // with a FIT header. Bytes of other formats are told by their first twelve alone: no CRC is
    // computed over them (nor taken for a FIT file when their last two bytes happen to match it).
    static bool isValidFitData(const QByteArray& data, platform::Error* error = nullptr);
    // Whether the file decodes to its end with a good CRC, reporting nothing; otherwise error (when
    // given) says what is wrong, with the codes and texts of decodeData.
    static bool checkData(const QByteArray& data, platform::Error* error = nullptr);
    // Whether a file that failed with this error breaks off (cut short, or its data end inside a
    // record): what lies before the break is as the device wrote it.
    static bool breaksOff(const platform::Error& error);
    // A FIT file may hold several FIT files one after another. The bytes of the one that starts at
    // `offset` (0 <= offset < data.size()): header, data and CRC as its header states them, cut at
    // the end of the data; everything from `offset` on when the bytes there are no FIT header.
    static qsizetype chainedFileLength(const QByteArray& data, qsizetype offset);

    // Whether decodeData works out the file's CRC. A caller that has checked it already
    // (isValidFitData) spares the second computation.
    enum class Checksum { Verify, VerifiedByCaller };
    // Decodes the file and calls the delegate for every message up to the file's end or its first
    // damage. True when the file decoded to its end (with a good CRC, unless the caller verified
    // it); otherwise error (when given) says why, and the messages before the damage have been
    // passed.
    bool decodeData(const QByteArray& data, platform::Error* error = nullptr, Checksum checksum = Checksum::Verify);

    // The date of a FIT time (seconds since 1989-12-31 00:00:00 UTC), nullopt for the invalid time.
    static std::optional<platform::Date> timestampForFitDateTime(uint32_t fitTime);
    // The same for a time of the file being decoded: a device time is moved to UTC by the file's
    // timestamp correlation, when it has one.
    std::optional<platform::Date> dateForFitTime(std::optional<int64_t> fitTime);

    // The start time of the next session message of the file after the one being reported (only
    // inside garminFitDecoderFoundSessionWithTimestamp); nullopt when none follows or it states no
    // start. Reads the rest of the file up to it without reporting anything: for files that write
    // their sessions after all records, where it comes at once.
    std::optional<platform::Date> nextSessionStartTimestamp();

    // Start of the activity: the first timer start or the first session's start.
    std::optional<platform::Date> startTimestamp() const { return m_startTimestamp; }
    void setStartTimestamp(std::optional<platform::Date> date) { m_startTimestamp = date; }
    // R-R intervals collected since the last activity message; empty for none.
    const GarminFitRRData& RRData() const { return m_RRData; }
    void setRRData(GarminFitRRData data) { m_RRData = std::move(data); }

    // The program's codes of FIT enumerations.
    static int sportCode(uint8_t fitSport);
    static int subSportCode(uint8_t fitSubSport);
    static uint64_t fileTypeCode(uint8_t fitFileType);
    // The localised name of a FIT swim stroke, nullopt for an unknown stroke.
    static std::optional<QString> swimStrokeName(uint8_t fitSwimStroke);

private:
    void dispatchMessage();
    void foundFileId(const uint8_t* message);
    void foundActivity(const uint8_t* message);
    void foundSession(const uint8_t* message);
    void foundLap(const uint8_t* message);
    void foundLength(const uint8_t* message);
    void foundRecord(const uint8_t* message);
    void foundEvent(const uint8_t* message);
    void foundWeightScale(const uint8_t* message);
    void foundBloodPressure(const uint8_t* message);
    void foundHrv(const uint8_t* message);
    // Seconds from the device's clock to UTC, from the file's first timestamp-correlation message.
    std::optional<int64_t> findSystemTimeOffset() const;

    GarminFitDecoderDelegate* m_delegate = nullptr;
    std::deque<platform::Date> m_lapTimestamps;
    bool m_currentlyStopped = false;
    bool m_markNextPointAsStop = false;
    std::optional<platform::Date> m_startTimestamp;
    GarminFitRRData m_RRData;
    uint32_t m_accumulatedDistance16 = 0; // distance of compressed records, 1/16 m
    uint32_t m_lastDistance16 = 0;        // last 12-bit distance of a compressed record
    KesaFitDecoderState m_state;
    // The file being decoded (only inside decodeData), looked through for a timestamp correlation
    // at the first device time.
    const QByteArray* m_data = nullptr;
    bool m_lookedForSystemTimeOffset = false;
    std::optional<int64_t> m_systemTimeOffset;
};

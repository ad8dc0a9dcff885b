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
// A file is decoded whole or not at all: decodeData first runs the byte decoder over the whole file
// and reports nothing unless it reaches the end with a good CRC; only then does it decode again
// and call the delegate. Files of protocol versions 1 and 2 are read (developer data fields are
// skipped).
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

    // At least 3 bytes whose last two (little-endian) are the FIT CRC of all the others. Otherwise
    // error (when given) is NotFitFile, or CRCMismatch when the bytes start with a FIT header.
    static bool isValidFitData(const QByteArray& data, platform::Error* error = nullptr);
    // Decodes the file and calls the delegate. True when the file decoded to its end with a good
    // CRC; otherwise nothing was passed to the delegate and error (when given) says why.
    bool decodeData(const QByteArray& data, platform::Error* error = nullptr);

    // The date of a FIT time (seconds since 1989-12-31 00:00:00 UTC), nullopt for the invalid time.
    static std::optional<platform::Date> timestampForFitDateTime(uint32_t fitTime);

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

    GarminFitDecoderDelegate* m_delegate = nullptr;
    std::deque<platform::Date> m_lapTimestamps;
    bool m_currentlyStopped = false;
    bool m_markNextPointAsStop = false;
    std::optional<platform::Date> m_startTimestamp;
    GarminFitRRData m_RRData;
    uint32_t m_accumulatedDistance16 = 0; // distance of compressed records, 1/16 m
    uint32_t m_lastDistance16 = 0;        // last 12-bit distance of a compressed record
    KesaFitDecoderState m_state;
};

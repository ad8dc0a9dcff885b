#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Error.h"
#include "src/core/import/ImportedActivity.h"
#include "src/core/import/KesaImportReader.h"
#include "src/core/import/fit/GarminFitDecoderDelegate.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// Reads FIT files for an import sink: activity files become activities with their track
// points, splits, the device's laps or pool-swim lengths, running dynamics, gear changes and R-R
// intervals; weight-scale, blood-pressure and recovery-heart-rate values become athlete-log
// entries. It is the delegate of the GarminFitDecoder it makes for each file.
//
// A file is recognised when it decodes to its end with a good CRC and gives an activity or a log
// entry, or when it is a weight or monitoring file (which may hold nothing the import takes).
// A file that breaks off (cut short, its data ending inside a record, or damaged part-way in a
// file whose CRC holds) is read up to the break: what came before it is taken, and the sink hears
// that the file was read in part and why. A file damaged where nothing before it is whole, or
// whose bytes were changed inside (its CRC fails, yet it runs to its end), gives nothing:
// lastError() says why, and the reason is logged and noted when the bytes start like a FIT file.
//
// A file may hold several FIT files one after another (a chain). Each is read as a file of its
// own, by the rules above: every intact one is taken, and a damaged one gives what came before its
// damage, with its own reason, named by its place in the chain ("Part 2 of the file (from byte
// N): ..."). Reading goes on after a damaged file whose header states its length; after bytes
// that are no FIT header it stops. What was read whole is never refused: the chain is then read in
// part.
//
// Each session finishes an activity from the records and laps read since the previous one; those
// later than the session's end wait for the sessions after it (files that write every session
// after all records).
//
// The working state below lives for one file (the flags) or one activity (the activity being
// read with its totals and laps, sport, lap times, swim lengths, pending gear).
// Made once, used by one import thread at a time. While a long track is read, a helper thread
// digests its import hash from the points already final (ImportedActivity's hash stream); the
// stream ends before importData returns.
class KesaFitImportReader final : public KesaImportReader, private GarminFitDecoderDelegate {
public:
    QString formatName() const override { return QStringLiteral("fit"); }
    bool importData(KesaImportSink& sink, const QByteArray& data, const QString& localPath) override;

    // Why the last file given to importData was refused or read only in part; not set after a file
    // that decoded.
    const platform::Error& lastError() const { return m_lastError; }

    // The name of the activity type of a FIT sport and sub-sport (GarminFitSportCode and
    // GarminFitSubSportCode), nullopt when the file's sport says nothing about the type.
    static std::optional<QString> activityTypeIdFromGarminFitSport(int sport, int subSport);

private:
    // Finishes the activity read so far: with its track, or without one from the pending totals
    // and the lap list (pool swims, files with laps but no records).
    void importGarminFitActivityWithStartTimestamp(std::optional<platform::Date> startTimestamp, int sport, int subSport,
                                                   const GarminFitRRData& rrData);
    // The state of one activity (its points stay until it is handed over).
    void resetStoredProperties();
    // Gives the last track point the pending gear change when all four values are there.
    void updateCurrentTrackpointWithPendingGearInfo();
    void addLogEntry(std::shared_ptr<class KesaAthleteWeightHistoryItem> item);
    // Moves the laps whose times are later than `time` (with their times) out of the activity's.
    void takeLapsAfter(platform::Date time, platform::ValueArray& laps, std::vector<platform::Date>& lapTimestamps);
    // What became of one FIT file of a chain: decoded to its end; damaged (what came before the
    // damage was taken); or no FIT file at all.
    enum class PartOutcome { Whole, Damaged, NotFit };
    // Reads one FIT file of the chain into the sink; *damage says why when it is not whole.
    PartOutcome importPart(const QByteArray& data, platform::Error* damage);
    // Notes lastError with the sink as the reason the file was not read; false.
    bool refuse(KesaImportSink& sink) const;

    void garminFitDecoderFoundActivityWithTimestamp(GarminFitDecoder& decoder, std::optional<platform::Date> timestamp,
                                                    std::optional<platform::Date> startTimestamp,
                                                    const GarminFitRRData& rrData) override;
    void garminFitDecoderFoundSessionWithTimestamp(GarminFitDecoder& decoder, const GarminFitSession& session,
                                                   std::optional<platform::Date> startTimestamp,
                                                   const GarminFitRRData& rrData) override;
    void garminFitDecoderFoundLapWithTimestamp(GarminFitDecoder& decoder, const GarminFitLap& lap) override;
    void garminFitDecoderFoundLengthWithTimestamp(GarminFitDecoder& decoder, const GarminFitLength& length) override;
    void garminFitDecoderFoundCoordinateWithTimestamp(GarminFitDecoder& decoder, const GarminFitCoordinate& point) override;
    void garminFitDecoderFoundWeightScaleRecordWithDate(GarminFitDecoder& decoder,
                                                        const GarminFitWeightScaleRecord& record) override;
    void garminFitDecoderWillProcessFile(GarminFitDecoder& decoder, uint64_t fileType) override;
    void garminFitDecoderFoundBloodPressureRecordWithDate(GarminFitDecoder& decoder,
                                                          const GarminFitBloodPressureRecord& record) override;
    void garminFitDecoderFoundRecoveryHeartrate(GarminFitDecoder& decoder, int64_t heartrate,
                                                platform::Date timestamp) override;
    void garminFitDecoderGearChangedToFrontToothCount(GarminFitDecoder& decoder, const GarminFitGearChange& change) override;

    // Where the file being read goes (set only inside importData).
    KesaImportSink* m_sink = nullptr;
    platform::Error m_lastError;

    // For one file.
    bool m_fitActivityAdded = false;   // an activity was finished
    bool m_fitAthleteLogAdded = false; // a log entry was made, or the file holds only body values
    bool m_fitRecordsDidHaveLaps = false; // a track point was marked as a lap start

    // For one activity.
    int m_garminFitSport = GarminFitSportInvalid; // of the last session
    int m_garminFitSubSport = GarminFitSubSportInvalid;
    ImportedActivity m_activity;
    // The laps hold one dictionary per pool-swim length; the number of the current swim interval.
    bool m_lapsHaveSwimLengths = false;
    int64_t m_swimInterval = 0;
    std::vector<platform::Date> m_garminFitLapTimestamps; // split markers when no record started a lap
    GarminFitGearChange m_pendingGear;                     // waits for the next track point
};

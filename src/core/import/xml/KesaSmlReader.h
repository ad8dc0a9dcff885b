#pragma once

#include "BRFramework/BRXMLElement.h"
#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"
#include "src/core/import/ImportedActivity.h"
#include "src/core/import/KesaSuuntoSampleTrack.h"

#include <QString>
#include <map>
#include <optional>
#include <vector>

class KesaImportSink;

// Reads the sample files of a running watch's second sync software, in both forms: "sml"
// (sml/DeviceLog with Header, Samples and R-R) and the older multi-root form (top-level header,
// samples, Laps, Samples and R-R, readable once the dispatch has wrapped them in one root).
// Samples carry position in radians, frequencies in hertz and temperature in kelvin; in the newer
// form their events pause and resume the recording, mark laps, end one activity and start the next,
// and mark the turns of a pool swim, whose lengths become a track-less swim activity.
//
// Working state lives here and is reset for every file, the offsets between swim lengths
// included, so one file's swim never shifts the lengths of the next. One reader per import
// thread.
class KesaSmlReader {
public:
    explicit KesaSmlReader(KesaImportSink& sink) : m_sink(sink) {}

    // Each element may be null. True once the header was read, also when no activity came of it.
    bool importSuuntoMovescount2XML(const BRXMLElement& header, const BRXMLElement& samples, const BRXMLElement& laps,
                                    const BRXMLElement& samplesNew, const BRXMLElement& rrData);

    // The text-table key of the stroke of a pool length ("SWIM:Freestyle", ...; "SWIM:None" for
    // others); letter case is ignored.
    static QString swimStrokeKey(const QString& style);

private:
    struct HeaderValues {
        ImportedActivityInfo info;
        std::optional<platform::Date> startTime;
        double recordingInterval = 0;
        double poolLength = 0;
    };
    struct EventFlags {
        bool isLap = false, isStop = false, isStart = false, isActivityChange = false;
        bool isSwimmingTurn = false, isSwimmingStrokeMarker = false;
    };

    void resetMovescountImportVariables();
    void importSuuntoMovescount2Header(const BRXMLElement& header, HeaderValues& values);
    bool importSuuntoMovescount2Samples(const BRXMLElement& samples, std::optional<platform::Date> startTime,
                                        double interval, bool samplesWithEvents, double poolLength);
    bool importSuuntoMovescount2Sample(const BRXMLElement& sample, std::vector<KesaSuuntoSampleRecord>& records,
                                       std::optional<platform::Date> startTime, bool isLap, bool isStop);
    std::optional<platform::Date> sampleTime(const BRXMLElement& sample, std::optional<platform::Date> startTime) const;
    // *swimStroke changes only when the events name a style.
    void importSuuntoMovescount2SampleEvent(const BRXMLElement& events, EventFlags& flags, QString* swimStroke);
    void addSuuntoMoveslink2LapToOriginalLapDataWithAbsoluteTime(double time, double distance);
    std::optional<platform::ValueDictionary> convertSuuntoMovescount2SwimmingTurnSampleToLap(
        const BRXMLElement& sample, std::optional<platform::Date> startDate, double poolLength, const QString& swimStroke);
    // Ends the part of the recording read so far: a swim from its lengths, else a track from two
    // or more records.
    void finishRecordedPart(std::optional<platform::Date> startTime, double interval,
                            std::vector<KesaSuuntoSampleRecord>& records, platform::ValueArray& swimLengths);
    void addSwimActivity(std::optional<platform::Date> startTime, const platform::ValueArray& swimLengths);

    void importSuuntoMovescount2Laps(const BRXMLElement& laps);
    void importSuuntoMovescount2OldLapsStartingWithLap(const BRXMLElement& firstLap);
    void importSuuntoMovescount2New2XLapsStartingWithLap(const BRXMLElement& firstLap);

    KesaImportSink& m_sink;
    // The activity being read: the header's totals, the laps, the points of the part read so far.
    ImportedActivity m_activity;

    // Accumulated {time, distance} of the lap events of each lap type.
    std::map<QString, std::pair<double, double>> m_lapInfo;
    double m_lapInfoLastAbsoluteDuration = 0;
    double m_lapInfoLastAbsoluteDistance = 0;
    // Time offset and distance of the last sample that had a distance.
    double m_lastDuration = 0;
    double m_lastDistance = 0;
    std::optional<platform::Date> m_lastStopTimestamp;
    QString m_dateTimeString;
    double m_swimLengthTimeOffset = 0;
    double m_swimDistanceOffset = 0;
    bool m_hasHeartrate = false;
};

#pragma once

#include "src/core/import/line/KesaLineFormatReader.h"
#include "platform/foundation/values/Date.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

// HRM, the exercise files of heart-rate monitors: sections in square brackets.
//   [Params]    Interval= (seconds a sample; 238: samples are R-R intervals in ms; 204: no
//               samples), Date= (yyyymmdd), StartTime= (h:mm:ss, optional fraction and " Uhr"),
//               SMode= (digit flags of the sample columns, and of US units)
//   [Note]      the notes
//   [IntTimes]  lap lines; the first tab-separated part is the lap's elapsed time
//   [HRData]    a sample a line: heart rate (or R-R interval), then speed x 10, cadence, altitude
//               and power as SMode says
// Points lie at least 2 s apart: a sample closer to the last imported point is passed over (but
// counts as read). The start is UTC.
class KesaHRMLineReader : public KesaLineFormatReader {
public:
    bool importLines(KesaLineImport& context, const QStringList& lines, const QString& localPath) override
    {
        return importPolarHRMLines(context, lines);
    }

    // The Interval value of R-R samples, and of files without samples.
    static constexpr int64_t kRRIntervalSamples = 238;
    static constexpr int64_t kNoSamples = 204;

    // The column flags of an SMode text.
    struct SMode {
        bool haveSpeed = false;
        bool haveCadence = false;
        bool haveAltitude = false;
        bool havePower = false;
        bool metricUnits = true;
    };
    // Characters 0-3 = "1": speed, cadence, altitude, power columns (needs 4 characters);
    // character 7 = "1": speed in miles per hour. Anything shorter leaves every flag off.
    static SMode decodePolarSMode(QStringView text);

    // Where one HRData line lies and what it carries.
    struct HRDataContext {
        platform::Date startTime;
        double offset = 0;         // running offset of this sample, seconds
        double lastOffset = -10.0; // offset of the last imported point (in/out)
        int64_t interval = 0;      // the Interval parameter
        double intervalLength = 0; // out: this sample's length in seconds
        SMode mode;
        std::vector<double> lapOffsets; // elapsed lap times still to be placed (in/out)
    };
    // True when the line had a value (heart rate, cadence, altitude or power). An R-R sample of
    // 0 ms or less has no length and no rate: the line is refused.
    static bool importPolarHRDataLine(KesaLineImport& input, const QString& line, HRDataContext& context);

    static bool importPolarHRMLines(KesaLineImport& input, const QStringList& lines);
    // "yyyymmdd" and "hh:mm:ss[.f][ Uhr]" -> the moment in UTC, or nothing.
    static std::optional<platform::Date> makeTimestampFromPolarDate(const QString& date, const QString& startTime);
};

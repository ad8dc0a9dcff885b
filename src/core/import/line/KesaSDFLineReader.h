#pragma once

#include "src/core/import/line/KesaLineFormatReader.h"
#include "platform/foundation/values/Date.h"

#include <QString>
#include <cstdint>
#include <optional>

// SDF, the INI-like text logs of wrist-top computers: a "[HEADER]" section of parameters and a
// "[POINTS]" section of comma-separated samples, each sample line tagged in double quotes:
//   "TP"          date, time, latitude, longitude, altitude [, speed [, distance]]
//   "T6LOG"       date, time, altitude, -, -, heart rate, ... [14 distance [, 15 speed]]
//   "ALTHR"       seconds after the start, altitude, heart rate
//   "MONITORLOG"  heart rate, one line a second from the start
// Dates are dd.mm.yyyy, times hh:mm:ss or hh:mm.ss, all UTC. A file without samples but with a
// DURATION and a start becomes an activity without track.
class KesaSDFLineReader : public KesaLineFormatReader {
public:
    bool importLines(KesaLineImport& context, const QStringList& lines, const QString& localPath) override
    {
        return importSuuntoSDFLines(context, lines);
    }

    static bool importSuuntoSDFLines(KesaLineImport& context, const QStringList& lines);
    // One GPS or altitude/heart-rate sample: true when the line has enough fields and its time
    // stamp text forms.
    static bool importSuuntoSDFTPLine(KesaLineImport& context, const QString& line);
    static bool importSuuntoSDFT6Line(KesaLineImport& context, const QString& line);
    // Samples timed from the start: true when the line has enough fields and a start is known.
    static bool importSuuntoSDFALTHRLine(KesaLineImport& context, const QString& line,
                                         std::optional<platform::Date> startTime);
    static bool importSuuntoSDFMONITORLOGLine(KesaLineImport& context, const QString& line,
                                              std::optional<platform::Date> startTime, int64_t secondsSinceStart);

    // "dd.mm.yyyy" and "hh:mm:ss" (or "hh:mm.ss") -> "yyyy-MM-dd hh:mm:ss"; nothing when the date
    // lacks a part or its month is not 1-12 or its day not 1-31.
    static std::optional<QString> GPSTimeStampFromSuuntoSDFDate(const QString& date, const QString& time);
    // The same from "dd.mm.yyyy hh:mm.ss" (exactly one blank between date and time).
    static std::optional<QString> GPSTimeStampFromSuuntoSDFDate(const QString& dateAndTime);
};

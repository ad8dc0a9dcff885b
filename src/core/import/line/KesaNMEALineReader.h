#pragma once

#include "src/core/import/line/KesaLineFormatReader.h"

#include <QString>
#include <QStringView>
#include <optional>

// NMEA 0183 logs of GPS loggers: one activity from the fix sentences "$GPRMC," (time, position,
// date) and "$GPGGA," (time, position, altitude). Fields are separated by ","; field 0 is the
// sentence tag and the trailing checksum is not examined. Other talkers and sentences are ignored.
//
// With GGA sentences, each one read after an RMC sentence with a valid date gives a point with
// altitude, dated by the latest such RMC sentence; a file of RMC sentences alone gives a point
// per RMC sentence, without altitude. Every time is UTC. A sentence written without a fix (RMC
// status "V", GGA fix quality 0) is skipped: its date and time come from the receiver's clock
// alone, which may be years off.
class KesaNMEALineReader : public KesaLineFormatReader {
public:
    bool importLines(KesaLineImport& context, const QStringList& lines, const QString& localPath) override
    {
        return importNMEALines(context, lines);
    }

    static bool importNMEALines(KesaLineImport& context, const QStringList& lines);
    // True when the line has at least 11 fields, a fix and a time that decodes (then it counts as
    // read, even when its time stamp does not form a date); `date` is the text yyyy-MM-dd.
    static bool importNMEAGGALine(KesaLineImport& context, const QString& line, const QString& date);
    // True when the line has at least 11 fields, a fix, and both its time and its date decode.
    static bool importNMEARMCLine(KesaLineImport& context, const QString& line);

    // Field 9 of a line with at least 10 fields and a fix, through GPSDateFromRMCDate.
    static std::optional<QString> decodeRMCDateFromLine(const QString& line);
    // "ddmmyy" -> "yyyy-MM-dd": day and month above 0, two-digit years below 84 in the 2000s,
    // the others in the 1900s. Nothing for any other text.
    static std::optional<QString> GPSDateFromRMCDate(QStringView text);
    // "hhmmss" with an optional fraction (dropped) -> "HH:mm:ss"; nothing for fewer than six
    // characters or when the six are not digits.
    static std::optional<QString> decodeNMEATime(QStringView text);
    // "ddmm.mmmm" / "dddmm.mmmm" -> degrees, negative for hemisphere "S" or "W". The two digits
    // before the point start the minutes; an angle without a point at position 3 or later, or
    // with a part that is not a number, is 0.
    static double decodeNMEAAngle(QStringView angle, QStringView sign);
};

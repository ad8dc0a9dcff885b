#pragma once

#include "platform/foundation/values/Date.h"
#include "src/core/import/line/KesaLineFormatReader.h"

#include <QString>
#include <QStringView>
#include <optional>
#include <vector>

// NMEA 0183 logs of GPS loggers: one activity from the fix sentences "$GPRMC," (time, position,
// date) and "$GPGGA," (time, position, altitude). Fields are separated by ","; field 0 is the
// sentence tag and the trailing checksum is not examined. Other talkers and sentences are ignored.
//
// With GGA sentences, each one read after an RMC sentence with a valid date gives a point with
// altitude, dated by the latest such RMC sentence (the next day when its time of day lies more
// than twelve hours before that sentence's: midnight passed in between); a file of RMC sentences
// alone gives a point per RMC sentence, without altitude. Every time is UTC. A sentence written
// without a fix (RMC status "V", GGA fix quality 0) is skipped: its date and time come from the
// receiver's clock alone, which may be years off.
//
// Dates that jump: a receiver may write fixes whose date jumps (by days or years) while their
// times of day go on second by second. The date of a fix is explained when it is its predecessor's,
// or the next day with an earlier time of day (midnight passed); any other date is a jump. The
// track is kept continuous in time: the longest run of fixes whose dates are explained keeps its
// times, and across a jump a fix is placed at the time of day nearest its predecessor's. The
// jumps are reported to the sink (noteMended). A log that was switched off for more than a day
// in the middle loses the whole days of that pause.
class KesaNMEALineReader : public KesaLineFormatReader {
public:
    bool importLines(KesaLineImport& context, const QStringList& lines, const QString& localPath) override
    {
        return importNMEALines(context, lines);
    }

    static bool importNMEALines(KesaLineImport& context, const QStringList& lines);

    // One fix read from a sentence: its time as the sentence dates it, its time of day (seconds
    // since midnight) and its values.
    struct Fix {
        platform::Date timeStamp;
        int secondOfDay = 0;
        double latitude = 0, longitude = 0, altitude = 0;
    };
    // The date an RMC sentence gave (yyyy-MM-dd) and its time of day, which GGA sentences after it
    // are dated by.
    struct RMCDate {
        QString date;
        int secondOfDay = 0;
    };
    // True when the line has at least 11 fields, a fix and a time that decodes (then it counts as
    // read, even when its time stamp does not form a date, which gives no fix).
    static bool readNMEAGGALine(const QString& line, const RMCDate& date, std::vector<Fix>& fixes);
    // True when the line has at least 11 fields, a fix, and both its time and its date decode.
    static bool readNMEARMCLine(const QString& line, std::vector<Fix>& fixes);
    // Moves the fixes whose dates jump so that the track is continuous in time (see above);
    // answers how many jumps there were.
    static int64_t keepContinuousInTime(std::vector<Fix>& fixes);

    // The date of a line with at least 10 fields and a fix: field 9 through GPSDateFromRMCDate,
    // with the line's time of day (0 when it does not decode).
    static std::optional<RMCDate> decodeRMCDateFromLine(const QString& line);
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

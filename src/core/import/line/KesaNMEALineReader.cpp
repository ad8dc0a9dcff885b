/*
 * Turns the lines of an NMEA log into one activity: fixes are collected in a vector, their times
 * are repaired, and the result goes to the context's activity and sink. importNMEALines drives
 * this. RMC lines set a running date, GGA lines borrow it to form fixes, and RMC lines become
 * fixes themselves when no GGA line was read. The methods are static and share no state; the
 * running date and the vector are passed along. Order matters, because a GGA sentence carries no
 * date of its own and the time repair compares neighbouring fixes. Points are added after that
 * repair.
 */
#include "src/core/import/line/KesaNMEALineReader.h"

#include "src/core/import/KesaImportNumbers.h"
#include "src/core/import/line/KesaLineValues.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Log.h"

#include <cmath>

namespace {

const QString kRMCTag = QStringLiteral("$GPRMC,");
const QString kGGATag = QStringLiteral("$GPGGA,");
constexpr qsizetype kMinimumFields = 11;

// The fix's moment: date ("yyyy-MM-dd") and time of day ("HH:mm:ss") as UTC; nothing for a day or
// time that does not exist. (The strict reader: a log holds a sentence a second.)
std::optional<platform::Date> timestampFromDateAndTime(const QString& date, const QString& time)
{
    // The decoders below check for digits but not for upper limits, so this is where an impossible
    // day drops out: "320199" decodes to "1999-01-32" and gives no date here.
    return platform::Date::fromISO8601(QString(date + u' ' + time));
}

// A receiver without a fix goes on writing sentences, with a void status (RMC field 2 "V") or
// fix quality 0 (GGA field 6) and whatever its clock holds as date and time, often far off. Such a
// sentence dates nothing and places nothing.
bool hasNoFix(const QStringList& fields, bool rmc)
{
    // A line too short to hold the field is not reported as lacking a fix; the callers test the
    // number of fields first.
    const qsizetype index = rmc ? 2 : 6;
    return fields.size() > index && fields[index] == (rmc ? u"V" : u"0");
}

constexpr int kSecondsPerDay = 86400;

// The time of day of an "hhmmss" text in seconds; 0 when it does not decode.
int secondOfDay(QStringView text)
{
    if (text.size() < 6)
        return 0;
    const auto hours = KesaLineDigits(text.mid(0, 2), 2);
    const auto minutes = KesaLineDigits(text.mid(2, 2), 2);
    const auto seconds = KesaLineDigits(text.mid(4, 2), 2);
    if (!hours || !minutes || !seconds)
        return 0;
    // Characters after the sixth are ignored, so "123519.50" gives 12 * 3600 + 35 * 60 + 19 =
    // 45319.
    return int(*hours * 3600 + *minutes * 60 + *seconds);
}

// The UTC day of a time (days since the reference date, which began at midnight UTC).
int64_t dayOf(platform::Date date)
{
    // Rounding down rather than towards zero keeps days before the reference date apart: one
    // second before it is day -1, where a plain cast would give day 0 and merge two days.
    return int64_t(std::floor(date.timeIntervalSinceReferenceDate / kSecondsPerDay));
}

} // namespace

bool KesaNMEALineReader::importNMEALines(KesaLineImport& context, const QStringList& lines)
{
    std::vector<Fix> fixes;
    std::optional<RMCDate> currentDate;
    bool sawRMC = false;
    bool readGGA = false;
    for (const QString& line : lines) {
        if (line.startsWith(kRMCTag)) {
            sawRMC = true;
            // An RMC line without a fix or with an unreadable date leaves the earlier date in
            // force. GGA lines ahead of the first dated RMC line are passed over, since nothing
            // can date them.
            if (auto date = decodeRMCDateFromLine(line))
                currentDate = std::move(date);
        } else if (currentDate && line.startsWith(kGGATag)) {
            if (readNMEAGGALine(line, *currentDate, fixes))
                readGGA = true;
        }
    }
    bool readRMC = false;
    // The vector is still empty here, because readNMEAGGALine answers true whenever it adds a fix.
    // The two kinds of sentence are therefore never mixed, which would put the same moment into
    // the track twice.
    if (!readGGA && sawRMC) {
        for (const QString& line : lines) {
            if (line.startsWith(kRMCTag) && readNMEARMCLine(line, fixes))
                readRMC = true;
        }
    }
    // Having read a line is what counts, not having a fix: a sentence whose time stamp forms no
    // date still makes the import succeed.
    if (!readGGA && !readRMC)
        return false;
    // This has to run before the points are added, since it changes the time stamps in the vector
    // and the activity receives copies of their values.
    if (const int64_t jumps = keepContinuousInTime(fixes); jumps > 0) {
        const QString remark = platform::format(
            platform::localized(QStringLiteral(
                "NMEA:The dates of the fixes jump (%ld times) while their times of day go on: the track was kept continuous in time.")),
            jumps);
        platform::logText(remark);
        context.sink.noteMended(remark);
    }
    for (const Fix& fix : fixes)
        context.activity.addPoint({.timeStamp = fix.timeStamp,
                                   .latitude = fix.latitude,
                                   .longitude = fix.longitude,
                                   .altitude = fix.altitude});
    context.sink.addImportedActivity(context.activity);
    return true;
}

bool KesaNMEALineReader::readNMEAGGALine(const QString& line, const RMCDate& date, std::vector<Fix>& fixes)
{
    const QStringList fields = line.split(u',');
    if (fields.size() < kMinimumFields || hasNoFix(fields, false))
        return false;
    const auto time = decodeNMEATime(fields[1]);
    if (!time)
        return false;
    if (auto timestamp = timestampFromDateAndTime(date.date, *time)) {
        // The sentence's date is the latest RMC sentence's: midnight may have passed since.
        const int second = secondOfDay(fields[1]);
        // With the RMC sentence at 23:59:59 (86399) and this one at 00:00:00 (0), 0 is below 86399
        // - 43200, so the fix moves to the next day. In the other direction, an RMC sentence at
        // 00:00:01 and a GGA time of 23:59:59 give 86399 > 1 + 43200, and the fix moves a day
        // back.
        if (second < date.secondOfDay - kSecondsPerDay / 2)
            timestamp = timestamp->dateByAddingTimeInterval(kSecondsPerDay);
        else if (second > date.secondOfDay + kSecondsPerDay / 2)
            timestamp = timestamp->dateByAddingTimeInterval(-kSecondsPerDay);
        // The second is a real time of day and not the 0 of a failed decode, because
        // decodeNMEATime has already accepted the same six digits. An altitude that does not read
        // becomes 0.
        fixes.push_back({.timeStamp = *timestamp,
                         .secondOfDay = second,
                         .latitude = decodeNMEAAngle(fields[2], fields[3]),
                         .longitude = decodeNMEAAngle(fields[4], fields[5]),
                         .altitude = KesaImportDouble(fields[9]).value_or(0)});
    }
    return true;
}

bool KesaNMEALineReader::readNMEARMCLine(const QString& line, std::vector<Fix>& fixes)
{
    const QStringList fields = line.split(u',');
    if (fields.size() < kMinimumFields || hasNoFix(fields, true))
        return false;
    const auto time = decodeNMEATime(fields[1]);
    const auto date = GPSDateFromRMCDate(fields[9]);
    if (!time || !date)
        return false;
    // The sentence brings its own date, so the midnight correction of readNMEAGGALine is not
    // needed. Altitude keeps its default of 0.
    if (const auto timestamp = timestampFromDateAndTime(*date, *time)) {
        fixes.push_back({.timeStamp = *timestamp,
                         .secondOfDay = secondOfDay(fields[1]),
                         .latitude = decodeNMEAAngle(fields[3], fields[4]),
                         .longitude = decodeNMEAAngle(fields[5], fields[6])});
    }
    return true;
}

int64_t KesaNMEALineReader::keepContinuousInTime(std::vector<Fix>& fixes)
{
    if (fixes.size() < 2)
        return 0;
    // The step from each fix's predecessor to it: as dated where its date is explained, else the
    // time of day's nearest step.
    std::vector<double> steps(fixes.size(), 0.0);
    // Element i describes the pair of fixes i - 1 and i in both vectors; element 0 has no
    // predecessor and keeps its initial value.
    std::vector<bool> explained(fixes.size(), true);
    int64_t jumps = 0;
    size_t runStart = 0, bestStart = 0, bestLength = 0;
    // The loop runs one past the last fix so that the final run is closed and measured like the
    // others.
    for (size_t i = 1; i <= fixes.size(); ++i) {
        if (i < fixes.size()) {
            const Fix& before = fixes[i - 1];
            const Fix& fix = fixes[i];
            const int64_t days = dayOf(fix.timeStamp) - dayOf(before.timeStamp);
            // On the same day a time that steps backwards still counts as explained, and its
            // negative step is kept as dated.
            explained[i] = days == 0 || (days == 1 && fix.secondOfDay < before.secondOfDay);
            if (explained[i]) {
                steps[i] = fix.timeStamp.timeIntervalSinceDate(before.timeStamp);
                continue;
            }
            ++jumps;
            int step = fix.secondOfDay - before.secondOfDay;
            // The difference is brought into the range -43200 to 43199, the shorter way round the
            // clock. From 23:59:59 to 00:00:01 it is 1 - 86399 = -86398, which becomes a step of 2
            // seconds.
            if (step >= kSecondsPerDay / 2) step -= kSecondsPerDay;
            else if (step < -kSecondsPerDay / 2) step += kSecondsPerDay;
            steps[i] = step;
        }
        // A run of explained dates ends before i.
        if (i - runStart > bestLength) {
            bestStart = runStart;
            bestLength = i - runStart;
        }
        runStart = i;
    }
    if (jumps == 0)
        return 0;
    // The first fix of the best run is the anchor and is not moved. Going forwards, each fix
    // builds on a predecessor already placed; inside the run the steps are the dated ones, so its
    // times come out unchanged.
    for (size_t i = bestStart + 1; i < fixes.size(); ++i)
        fixes[i].timeStamp = fixes[i - 1].timeStamp.dateByAddingTimeInterval(steps[i]);
    // The fixes ahead of the anchor are placed backwards from it. If fix 0 at 10:00:00 carries a
    // wrong year and the run starts at fix 1 at 10:00:01, the step is 1 and fix 0 lands one second
    // before fix 1.
    for (size_t i = bestStart; i > 0; --i)
        fixes[i - 1].timeStamp = fixes[i].timeStamp.dateByAddingTimeInterval(-steps[i]);
    return jumps;
}

std::optional<KesaNMEALineReader::RMCDate> KesaNMEALineReader::decodeRMCDateFromLine(const QString& line)
{
    const QStringList fields = line.split(u',');
    // Ten fields are enough to reach the date in field 9, so a line too short for readNMEARMCLine
    // can still date GGA sentences.
    if (fields.size() < 10 || hasNoFix(fields, true))
        return std::nullopt;
    auto date = GPSDateFromRMCDate(fields[9]);
    if (!date)
        return std::nullopt;
    return RMCDate{std::move(*date), secondOfDay(fields[1])};
}

std::optional<QString> KesaNMEALineReader::GPSDateFromRMCDate(QStringView text)
{
    if (text.size() != 6)
        return std::nullopt;
    const auto day = KesaLineDigits(text.mid(0, 2), 2);
    const auto month = KesaLineDigits(text.mid(2, 2), 2);
    const auto year = KesaLineDigits(text.mid(4, 2), 2);
    if (!day || !month || !year || *day <= 0 || *month <= 0)
        return std::nullopt;
    // Two-digit years: the format dates from 1984 on.
    const int64_t century = *year < 84 ? 20 : 19;
    // The zero padding gives the fixed-width form that timestampFromDateAndTime parses: "230394"
    // becomes "1994-03-23" and "010203" becomes "2003-02-01".
    return QStringLiteral("%1%2-%3-%4")
        .arg(century, 2, 10, QChar(u'0'))
        .arg(*year, 2, 10, QChar(u'0'))
        .arg(*month, 2, 10, QChar(u'0'))
        .arg(*day, 2, 10, QChar(u'0'));
}

std::optional<QString> KesaNMEALineReader::decodeNMEATime(QStringView text)
{
    if (text.size() < 6)
        return std::nullopt;
    const auto hours = KesaLineDigits(text.mid(0, 2), 2);
    const auto minutes = KesaLineDigits(text.mid(2, 2), 2);
    const auto seconds = KesaLineDigits(text.mid(4, 2), 2);
    if (!hours || !minutes || !seconds)
        return std::nullopt;
    // Hours, minutes and seconds are not limited here: "250000" becomes "25:00:00" and is left for
    // timestampFromDateAndTime to refuse.
    return QStringLiteral("%1:%2:%3")
        .arg(*hours, 2, 10, QChar(u'0'))
        .arg(*minutes, 2, 10, QChar(u'0'))
        .arg(*seconds, 2, 10, QChar(u'0'));
}

double KesaNMEALineReader::decodeNMEAAngle(QStringView angle, QStringView sign)
{
    const qsizetype point = angle.indexOf(u'.');
    // The test also covers a missing point (-1), and it guarantees at least one degree digit
    // before the two minute digits, so the slices below stay within the text.
    if (point < 3)
        return 0;
    const auto degrees = KesaImportDouble(angle.first(point - 2));
    const auto minutes = KesaImportDouble(angle.sliced(point - 2));
    if (!degrees || !minutes)
        return 0;
    // For "4807.038" the point is at 4, so the degrees are "48" and the minutes "07.038": 48 +
    // 7.038 / 60 = 48.1173. A hemisphere other than "S" or "W", even an empty one, leaves the
    // value positive.
    const double value = *degrees + *minutes / 60.0;
    return sign == u"S" || sign == u"W" ? -value : value;
}

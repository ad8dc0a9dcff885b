#include "src/core/import/line/KesaNMEALineReader.h"

#include "src/core/import/KesaImportNumbers.h"
#include "src/core/import/line/KesaLineValues.h"

namespace {

const QString kRMCTag = QStringLiteral("$GPRMC,");
const QString kGGATag = QStringLiteral("$GPGGA,");
constexpr qsizetype kMinimumFields = 11;

// The fix's moment: date ("yyyy-MM-dd") and time of day ("HH:mm:ss") as UTC; nothing for a day or
// time that does not exist. (The strict reader: a log holds a sentence a second.)
std::optional<platform::Date> timestampFromDateAndTime(const QString& date, const QString& time)
{
    return platform::Date::fromISO8601(QString(date + u' ' + time));
}

// A receiver without a fix goes on writing sentences, with a void status (RMC field 2 "V") or
// fix quality 0 (GGA field 6) and whatever its clock holds as date and time, often far off. Such a
// sentence dates nothing and places nothing.
bool hasNoFix(const QStringList& fields, bool rmc)
{
    const qsizetype index = rmc ? 2 : 6;
    return fields.size() > index && fields[index] == (rmc ? u"V" : u"0");
}

} // namespace

bool KesaNMEALineReader::importNMEALines(KesaLineImport& context, const QStringList& lines)
{
    std::optional<QString> currentDate;
    bool sawRMC = false;
    bool readGGA = false;
    for (const QString& line : lines) {
        if (line.startsWith(kRMCTag)) {
            sawRMC = true;
            if (auto date = decodeRMCDateFromLine(line))
                currentDate = std::move(date);
        } else if (currentDate && line.startsWith(kGGATag)) {
            if (importNMEAGGALine(context, line, *currentDate))
                readGGA = true;
        }
    }
    bool readRMC = false;
    if (!readGGA && sawRMC) {
        for (const QString& line : lines) {
            if (line.startsWith(kRMCTag) && importNMEARMCLine(context, line))
                readRMC = true;
        }
    }
    if (!readGGA && !readRMC)
        return false;
    context.sink.addImportedActivity(context.activity);
    return true;
}

bool KesaNMEALineReader::importNMEAGGALine(KesaLineImport& context, const QString& line, const QString& date)
{
    const QStringList fields = line.split(u',');
    if (fields.size() < kMinimumFields || hasNoFix(fields, false))
        return false;
    const auto time = decodeNMEATime(fields[1]);
    if (!time)
        return false;
    if (const auto timestamp = timestampFromDateAndTime(date, *time)) {
        context.activity.addPoint({.timeStamp = *timestamp,
                                                 .latitude = decodeNMEAAngle(fields[2], fields[3]),
                                                 .longitude = decodeNMEAAngle(fields[4], fields[5]),
                                                 .altitude = KesaImportDouble(fields[9]).value_or(0)});
    }
    return true;
}

bool KesaNMEALineReader::importNMEARMCLine(KesaLineImport& context, const QString& line)
{
    const QStringList fields = line.split(u',');
    if (fields.size() < kMinimumFields || hasNoFix(fields, true))
        return false;
    const auto time = decodeNMEATime(fields[1]);
    const auto date = GPSDateFromRMCDate(fields[9]);
    if (!time || !date)
        return false;
    if (const auto timestamp = timestampFromDateAndTime(*date, *time)) {
        context.activity.addPoint({.timeStamp = *timestamp,
                                                 .latitude = decodeNMEAAngle(fields[3], fields[4]),
                                                 .longitude = decodeNMEAAngle(fields[5], fields[6])});
    }
    return true;
}

std::optional<QString> KesaNMEALineReader::decodeRMCDateFromLine(const QString& line)
{
    const QStringList fields = line.split(u',');
    if (fields.size() < 10 || hasNoFix(fields, true))
        return std::nullopt;
    return GPSDateFromRMCDate(fields[9]);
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
    return QStringLiteral("%1:%2:%3")
        .arg(*hours, 2, 10, QChar(u'0'))
        .arg(*minutes, 2, 10, QChar(u'0'))
        .arg(*seconds, 2, 10, QChar(u'0'));
}

double KesaNMEALineReader::decodeNMEAAngle(QStringView angle, QStringView sign)
{
    const qsizetype point = angle.indexOf(u'.');
    if (point < 3)
        return 0;
    const auto degrees = KesaImportDouble(angle.first(point - 2));
    const auto minutes = KesaImportDouble(angle.sliced(point - 2));
    if (!degrees || !minutes)
        return 0;
    const double value = *degrees + *minutes / 60.0;
    return sign == u"S" || sign == u"W" ? -value : value;
}

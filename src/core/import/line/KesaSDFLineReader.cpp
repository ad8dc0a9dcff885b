/*
 * Reads an SDF log in one pass over its lines, switching from header parameters to samples at the
 * section tags. Header texts and heart rates gather in a local SDFHeader, while calories, duration
 * and distance go straight into the context's activity. The start is taken from the header when
 * the points begin, because two of the four sample kinds are timed relative to it; the other two
 * carry their own date and time. After the last line the header is applied to the activity, which
 * then goes to the sink as a track or, without samples, as a summary.
 */
#include "src/core/import/line/KesaSDFLineReader.h"

#include "BRFramework/NSDate+BRFramework.h"
#include "src/core/import/KesaImportNumbers.h"
#include "src/core/import/line/KesaLineValues.h"

namespace {

// Heart rates of the header at or below this are not heart rates (an empty strap reads 0).
constexpr int64_t kLowestHeaderHeartrate = 20;

// What the header gave, each value from its first usable line.
struct SDFHeader {
    // An empty optional means that no usable line has been seen yet; readHeaderLine relies on this
    // to let the first usable line win.
    std::optional<QString> name, notes, date, startTime;
    std::optional<int64_t> avgHR, minHR, maxHR;

    // The start: DATE, else STARTTIME.
    std::optional<platform::Date> start() const
    {
        const auto& text = date ? date : startTime;
        if (!text)
            return std::nullopt;
        const auto stamp = KesaSDFLineReader::GPSTimeStampFromSuuntoSDFDate(*text);
        return stamp ? dateWithGPSTimeStamp(*stamp) : std::nullopt;
    }

    // The name is the activity's location.
    void applyTo(ImportedActivity& activity) const
    {
        // This assigns unset values too, so it replaces whatever these fields held before.
        // importSuuntoSDFLines calls it once, after all lines and before the activity goes to the
        // sink.
        activity.info.location = name;
        activity.info.notes = notes;
        activity.summary.averageHeartrate = avgHR;
        activity.summary.minHeartrate = minHR;
        activity.summary.maxHeartrate = maxHR;
    }
};

// Takes the line for the first parameter not yet set that it matches.
void readHeaderLine(KesaLineImport& context, SDFHeader& header, const QString& line)
{
    // One buffer serves all the attempts below; its text is used only after a match has filled it.
    QString content;
    const auto text = [&](std::optional<QString>& slot, QStringView parameter) {
        // A slot that is already filled answers false, so a repeated parameter falls through the
        // remaining tests and changes nothing.
        if (slot || !parameterContentInINIParametersLine(line, parameter, &content))
            return false;
        slot = content;
        return true;
    };
    const auto heartrate = [&](std::optional<int64_t>& slot, QStringView parameter) {
        if (slot || !parameterContentInINIParametersLine(line, parameter, &content))
            return false;
        // A match with an unusable value still uses up the line but leaves the slot empty: after
        // "AVGHR=0" a later "AVGHR=140" is taken.
        if (const auto value = KesaImportInteger(content); value && *value > kLowestHeaderHeartrate)
            slot = value;
        return true;
    };
    if (text(header.name, u"NAME=") || text(header.notes, u"NOTES=") || text(header.date, u"DATE=") ||
        text(header.startTime, u"STARTTIME="))
        return;
    // For calories, duration and distance, 0 counts as not yet given, so a line that reads as 0 or
    // not at all can be replaced by a later one. The first other value stays.
    if (context.activity.summary.calories.value_or(0) == 0 && parameterContentInINIParametersLine(line, u"TOTENERGYCONSUMPTION=", &content)) {
        context.activity.summary.calories = KesaImportInteger(content).value_or(0);
        return;
    }
    if (context.activity.summary.duration.value_or(0) == 0 && parameterContentInINIParametersLine(line, u"DURATION=", &content)) {
        context.activity.summary.duration = KesaImportDouble(content).value_or(0);
        return;
    }
    if (context.activity.summary.distance.value_or(0) == 0 && parameterContentInINIParametersLine(line, u"DISTANCE=", &content)) {
        context.activity.summary.distance = KesaImportDouble(content).value_or(0);
        return;
    }
    if (heartrate(header.avgHR, u"AVGHR=") || heartrate(header.minHR, u"MINHR="))
        return;
    heartrate(header.maxHR, u"MAXHR=");
}

// The sample's fields; field 0 is the quoted tag.
QStringList sampleFields(const QString& line) { return line.split(u','); }

std::optional<double> fieldNumber(const QStringList& fields, qsizetype index)
{
    // Trailing fields are optional in some sample kinds, so an index past the end gives nothing
    // instead of reaching outside the list.
    return index < fields.size() ? KesaImportDouble(fields[index]) : std::nullopt;
}

std::optional<int64_t> fieldInteger(const QStringList& fields, qsizetype index)
{
    // A fraction is cut off, not rounded: "72.9" becomes 72.
    return KesaLineTruncatedInteger(fieldNumber(fields, index));
}

} // namespace

bool KesaSDFLineReader::importSuuntoSDFLines(KesaLineImport& context, const QStringList& lines)
{
    // Summary values and points build up in the context's activity, so it is emptied before the
    // first line; a leftover duration or distance would otherwise block the header's own.
    context.activity.clearPending();
    bool inHeader = false;
    bool inPoints = false;
    SDFHeader header;
    std::optional<platform::Date> start;
    int64_t monitorLogLines = 0;
    bool imported = false;
    for (const QString& line : lines) {
        // Section tags must be the whole line, without surrounding blanks or other text.
        if (line == u"[HEADER]") {
            inHeader = true;
            continue;
        }
        if (line == u"[POINTS]") {
            inHeader = inPoints = true;
            // The start is settled here because no parameters are read once the points have begun.
            start = header.start();
            continue;
        }
        if (!inPoints) {
            if (inHeader)
                readHeaderLine(context, header, line);
            continue;
        }
        bool read = false;
        // The closing quote and the comma belong to the test, so a longer tag that merely begins
        // with the same letters does not match.
        if (line.startsWith(u"\"TP\","))
            read = importSuuntoSDFTPLine(context, line);
        else if (line.startsWith(u"\"T6LOG\","))
            read = importSuuntoSDFT6Line(context, line);
        else if (start && line.startsWith(u"\"ALTHR\","))
            read = importSuuntoSDFALTHRLine(context, line, start);
        else if (start && line.startsWith(u"\"MONITORLOG\","))
            read = importSuuntoSDFMONITORLOGLine(context, line, start, monitorLogLines++);
        imported = imported || read;
    }
    // The header has to be applied before either call to the sink below, or the activity would go
    // out without its notes, location and heart rates.
    header.applyTo(context.activity);
    if (imported) {
        context.sink.addImportedActivity(context.activity);
        return true;
    }
    // With no sample read, a duration above 0 and a start that decodes are both required;
    // otherwise the import fails.
    const auto trackLessStart = header.start();
    if (context.activity.summary.duration.value_or(0) > 0 && trackLessStart) {
        context.sink.addSummaryActivity(trackLessStart, context.activity, false);
        return true;
    }
    return false;
}

bool KesaSDFLineReader::importSuuntoSDFTPLine(KesaLineImport& context, const QString& line)
{
    const QStringList fields = sampleFields(line);
    // Six fields reach as far as the altitude. Speed and distance behind it may be missing and
    // then stay unset, while an unreadable position or altitude becomes 0.
    if (fields.size() < 6)
        return false;
    const auto stamp = GPSTimeStampFromSuuntoSDFDate(fields[1], fields[2]);
    if (!stamp)
        return false;
    context.activity.addPointWithGPSTime(*stamp, std::nullopt, {.latitude = fieldNumber(fields, 3).value_or(0),
                                                                 .longitude = fieldNumber(fields, 4).value_or(0),
                                                                 .altitude = fieldNumber(fields, 5).value_or(0),
                                                                 .distance = fieldNumber(fields, 7),
                                                                 .speed = fieldNumber(fields, 6)});
    return true;
}

bool KesaSDFLineReader::importSuuntoSDFT6Line(KesaLineImport& context, const QString& line)
{
    const QStringList fields = sampleFields(line);
    // Seven fields reach as far as the heart rate in field 6; distance and speed lie further back
    // and stay unset on shorter lines.
    if (fields.size() < 7)
        return false;
    const auto stamp = GPSTimeStampFromSuuntoSDFDate(fields[1], fields[2]);
    if (!stamp)
        return false;
    context.activity.addPointWithGPSTime(*stamp, std::nullopt, {.altitude = fieldNumber(fields, 3).value_or(0),
                                                                 .distance = fieldNumber(fields, 14),
                                                                 .speed = fieldNumber(fields, 15),
                                                                 .heartrate = fieldInteger(fields, 6)});
    return true;
}

bool KesaSDFLineReader::importSuuntoSDFALTHRLine(KesaLineImport& context, const QString& line,
                                                 std::optional<platform::Date> startTime)
{
    const QStringList fields = sampleFields(line);
    if (fields.size() < 4 || !startTime)
        return false;
    const auto seconds = fieldInteger(fields, 1);
    // A sample without its time cannot be placed; it still counts as a line of the format.
    if (seconds) {
        // The line "ALTHR",10,250,120 gives a point 10 seconds after the start with altitude 250
        // and heart rate 120. Seconds and altitude are cut to whole numbers.
        context.activity.addPoint({.timeStamp = startTime->dateByAddingTimeInterval(double(*seconds)),
                                                 .altitude = double(fieldInteger(fields, 2).value_or(0)),
                                                 .heartrate = fieldInteger(fields, 3)});
    }
    return true;
}

bool KesaSDFLineReader::importSuuntoSDFMONITORLOGLine(KesaLineImport& context, const QString& line,
                                                      std::optional<platform::Date> startTime,
                                                      int64_t secondsSinceStart)
{
    const QStringList fields = sampleFields(line);
    if (fields.size() < 2 || !startTime)
        return false;
    // An unreadable heart rate still gives a point, with its time but no heart rate.
    context.activity.addPoint({.timeStamp = startTime->dateByAddingTimeInterval(double(secondsSinceStart)),
                                             .heartrate = fieldInteger(fields, 1)});
    return true;
}

std::optional<QString> KesaSDFLineReader::GPSTimeStampFromSuuntoSDFDate(const QString& date, const QString& time)
{
    const QStringList dateParts = date.split(u'.');
    if (dateParts.size() < 3)
        return std::nullopt;
    // The year is what follows the second point.
    const auto day = KesaImportInteger(dateParts[0]);
    const auto month = KesaImportInteger(dateParts[1]);
    const auto year = KesaImportInteger(date.section(u'.', 2));
    // The day is checked against 31 whatever the month, and the clock text is not checked at all,
    // so a stamp formed here need not name a real moment.
    if (!day || !month || !year || *month < 1 || *month > 12 || *day < 1 || *day > 31 || *year < 0 || *year > 9999)
        return std::nullopt;
    QString clock = time;
    const QStringList timeParts = time.split(u':');
    // This handles the form with a point before the seconds: "10:15.30" splits into "10" and
    // "15.30" and becomes "10:15:30". Any other form passes through unchanged.
    if (timeParts.size() == 2 && timeParts[1].contains(u'.')) {
        const qsizetype point = timeParts[1].indexOf(u'.');
        clock = timeParts[0] + u':' + timeParts[1].left(point) + u':' + timeParts[1].mid(point + 1);
    }
    // "05.03.2009" with "10:15:30" becomes "2009-03-05 10:15:30". The clock is filled in last
    // because it is free text: a percent sign with a digit in it would otherwise be taken for a
    // placeholder by a later arg call.
    return QStringLiteral("%1-%2-%3 %4")
        .arg(*year, 4, 10, QChar(u'0'))
        .arg(*month, 2, 10, QChar(u'0'))
        .arg(*day, 2, 10, QChar(u'0'))
        .arg(clock);
}

std::optional<QString> KesaSDFLineReader::GPSTimeStampFromSuuntoSDFDate(const QString& dateAndTime)
{
    const QStringList parts = dateAndTime.split(u' ');
    if (parts.size() != 2)
        return std::nullopt;
    return GPSTimeStampFromSuuntoSDFDate(parts[0], parts[1]);
}

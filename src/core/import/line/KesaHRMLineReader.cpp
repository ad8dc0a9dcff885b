/*
 * Reads the sectioned text in one pass. Parameters, notes and lap times are collected as their
 * sections go by, and a sample line becomes a track point with whatever has been read by then, so
 * samples count only once the start and the interval are known. An HRDataContext carries the
 * running clock, the offset of the last point and the laps still waiting from one sample line to
 * the next. The activity goes to the sink at the end, and only when at least one sample was read.
 */
#include "src/core/import/line/KesaHRMLineReader.h"

#include "BRFramework/NSDate+BRFramework.h"
#include "src/core/import/KesaImportNumbers.h"
#include "src/core/import/line/KesaLineValues.h"
#include "src/core/units/Units.h"

#include <cmath>

namespace {

// Points closer than this to the last imported one are passed over.
constexpr double kMinimumPointSpacing = 2.0;

// None also covers unknown and repeated sections, whose lines are passed over.
enum class Section { None, Params, Note, IntTimes, HRData };

// The match is exact: white space after the bracket makes it an ordinary line. A note line such as
// "[x]" counts as a section line and ends the notes.
bool isSectionLine(const QString& line) { return line.startsWith(u'[') && line.endsWith(u']'); }

// The columns of a sample line: the runs of characters between white space.
std::vector<QStringView> columnsOfLine(QStringView line)
{
    // The views point into the caller's text, which has to outlive them.
    std::vector<QStringView> columns;
    qsizetype start = -1;
    // Runs one step past the end, which counts as white space and so closes the last run. The size
    // test comes first, so line[i] is not read there.
    for (qsizetype i = 0; i <= line.size(); ++i) {
        const bool space = i == line.size() || line[i].isSpace();
        if (space && start >= 0) {
            columns.push_back(line.sliced(start, i - start));
            start = -1;
        } else if (!space && start < 0) {
            start = i;
        }
    }
    return columns;
}

} // namespace

KesaHRMLineReader::SMode KesaHRMLineReader::decodePolarSMode(QStringView text)
{
    SMode mode;
    if (text.size() < 4)
        return mode;
    mode.haveSpeed = text[0] == u'1';
    mode.haveCadence = text[1] == u'1';
    mode.haveAltitude = text[2] == u'1';
    mode.havePower = text[3] == u'1';
    // A text of 4 to 7 characters has no unit flag and stays metric.
    mode.metricUnits = !(text.size() >= 8 && text[7] == u'1');
    return mode;
}

bool KesaHRMLineReader::importPolarHRDataLine(KesaLineImport& input, const QString& line, HRDataContext& context)
{
    const std::vector<QStringView> columns = columnsOfLine(line);
    qsizetype next = 0;
    // Takes the next column only when it is present, so the calls below have to follow the column
    // order of the file. With speed and altitude on and cadence off, "120 253 87" gives 120, speed
    // 253 and altitude 87. A line that is too short yields missing values.
    const auto column = [&](bool present) -> std::optional<double> {
        if (!present)
            return std::nullopt;
        const qsizetype index = next++;
        return index < qsizetype(columns.size()) ? KesaImportDouble(columns[size_t(index)]) : std::nullopt;
    };
    const auto firstColumn = column(true);
    const auto speedColumn = column(context.mode.haveSpeed);
    const auto cadence = KesaLineTruncatedInteger(column(context.mode.haveCadence));
    const auto altitude = column(context.mode.haveAltitude);
    const auto power = KesaLineTruncatedInteger(column(context.mode.havePower));
    std::optional<int64_t> heartrate = KesaLineTruncatedInteger(firstColumn);
    // Speed alone does not make a line count. This refusal and the one below come before the
    // activity or the context is changed, so a refused line adds no distance.
    if (!heartrate && !cadence && !altitude && !power)
        return false;

    double length = double(context.interval);
    if (context.interval == kRRIntervalSamples) {
        // The first column is the time since the last beat in milliseconds.
        if (!firstColumn || *firstColumn <= 0)
            return false;
        // A beat of 800 ms lasts 0.8 s and gives a rate of 60000 / 800 = 75.
        length = *firstColumn / 1000.0;
        heartrate = KesaLineTruncatedInteger(60000.0 / *firstColumn);
    }
    context.intervalLength = length;

    std::optional<double> speed;
    std::optional<double> distance;
    if (speedColumn && *speedColumn / 10.0 > 0) {
        const double perHour = *speedColumn / 10.0;
        speed = units::metresPerSecondFromSpeed(perHour, context.mode.metricUnits);
        if (length > 0) {
            // Summed before the spacing test, so that samples passed over as points still add
            // their distance. A metric 253 over 5 s is 25.3 km/h, about 7.03 m/s, and adds some 35
            // m.
            input.activity.summary.distance = input.activity.summary.distance.value_or(0) + *speed * length;
            distance = input.activity.summary.distance;
        }
    }

    const auto offset = KesaLineTruncatedInteger(context.offset);
    // Offsets are cut to whole seconds first. With samples 1 s apart, those at 0, 2, 4 become
    // points; the initial lastOffset of -10 lets the one at 0 through. The result is still true,
    // so that the caller moves the clock on.
    if (!offset || double(*offset) < context.lastOffset + kMinimumPointSpacing)
        return true;
    context.lastOffset = double(*offset);

    bool isSplit = false;
    double splitOffset = 0;
    // Only the front lap is looked at, so the times have to ascend. A lap of 61.5 s with points at
    // 60 and 65 marks the point at 65 with -3.5. A second lap ending in the same gap waits for the
    // next point.
    if (!context.lapOffsets.empty() && double(*offset) > context.lapOffsets.front()) {
        // The lap ended that many seconds before this point.
        splitOffset = context.lapOffsets.front() - double(*offset);
        context.lapOffsets.erase(context.lapOffsets.begin());
        isSplit = true;
    }
    input.activity.addPoint({.timeStamp = context.startTime.dateByAddingTimeInterval(double(*offset)),
                                             .offset = splitOffset, .altitude = altitude.value_or(0),
                                             .distance = distance, .speed = speed, .heartrate = heartrate,
                                             .cadence = cadence, .power = power, .isSplit = isSplit});
    return true;
}

bool KesaHRMLineReader::importPolarHRMLines(KesaLineImport& input, const QStringList& lines)
{
    // The activity is shared by the formats tried on this text, so reading starts by clearing what
    // is pending.
    input.activity.clearPending();
    if (lines.isEmpty())
        return false;

    Section section = Section::None;
    bool seenParams = false, seenNote = false, seenIntTimes = false, seenHRData = false;
    std::optional<int64_t> interval;
    std::optional<QString> date, startText;
    bool haveSMode = false;
    std::optional<platform::Date> start;
    QStringList notes;
    HRDataContext context;
    int64_t importedLines = 0;

    // Opens a section the first time only; the lines of a repeat fall to None.
    const auto enter = [&](bool& seen, Section entered) {
        section = seen ? Section::None : entered;
        seen = true;
    };
    for (const QString& line : lines) {
        if (isSectionLine(line)) {
            if (line == u"[Params]")
                enter(seenParams, Section::Params);
            else if (line == u"[Note]")
                enter(seenNote, Section::Note);
            else if (line == u"[IntTimes]")
                enter(seenIntTimes, Section::IntTimes);
            else if (line == u"[HRData]")
                enter(seenHRData, Section::HRData);
            else
                section = Section::None;
            continue;
        }
        QString content;
        switch (section) {
        case Section::Params:
            // The first usable value of a parameter stays. An Interval that is no number leaves it
            // unset, so a later line can still supply it.
            if (!interval && parameterContentInINIParametersLine(line, u"Interval=", &content))
                interval = KesaImportInteger(content);
            else if (!date && parameterContentInINIParametersLine(line, u"Date=", &content))
                date = content;
            else if (!startText && parameterContentInINIParametersLine(line, u"StartTime=", &content))
                startText = content;
            else if (!haveSMode && parameterContentInINIParametersLine(line, u"SMode=", &content)) {
                context.mode = decodePolarSMode(content);
                haveSMode = true;
            }
            if (!start && date && startText)
                start = makeTimestampFromPolarDate(*date, *startText);
            break;
        case Section::Note:
            if (const QString note = line.trimmed(); !note.isEmpty())
                notes.append(note);
            break;
        case Section::IntTimes: {
            const QStringList parts = line.split(u'\t');
            if (parts.size() > 1) {
                if (const double seconds = timeIntervalFromTimestampString(parts[0].trimmed()); seconds > 0)
                    context.lapOffsets.push_back(seconds);
            }
            break;
        }
        case Section::HRData:
            if (start && interval && *interval != kNoSamples) {
                context.startTime = *start;
                context.interval = *interval;
                if (importPolarHRDataLine(input, line, context)) {
                    ++importedLines;
                    // Moved on after the line is read, so the first sample lies at 0. An interval
                    // of 5 gives 0, 5, 10; R-R samples advance by the length of their own beat.
                    context.offset += *interval == kRRIntervalSamples ? context.intervalLength : double(*interval);
                }
            }
            break;
        case Section::None:
            break;
        }
    }
    if (importedLines == 0)
        return false;
    if (!notes.isEmpty())
        input.activity.info.notes = notes.join(u'\n');
    input.sink.addImportedActivity(input.activity);
    return true;
}

std::optional<platform::Date> KesaHRMLineReader::makeTimestampFromPolarDate(const QString& date,
                                                                            const QString& startTime)
{
    if (date.size() != 8)
        return std::nullopt;
    QString time = startTime;
    if (time.endsWith(u" Uhr"))
        time.chop(4);
    if (const qsizetype point = time.indexOf(u'.'); point >= 0)
        time.truncate(point);
    // Tested after the suffix and the fraction are gone, since the length tells a one-digit hour:
    // "9:05:30.0 Uhr" becomes "9:05:30", then "09:05:30".
    if (time.size() == 7)
        time.prepend(u'0');
    return dateWithTimestamp(QStringLiteral("%1-%2-%3 %4 +0000").arg(date.left(4), date.mid(4, 2), date.mid(6, 2), time));
}

/*
 * Builds activities from moves whose values come as parallel, evenly timed lists beside separately
 * timed GPS fixes. For each Move the header gives start, rate and totals, the lists are condensed
 * into samples, and the fixes are then walked in file order with the samples between them merged
 * in. Lap marks are read after that, and the activity goes to the sink as a track or, with neither
 * fixes nor samples, as a summary. All steps fill the same m_activity, so it is cleared before
 * each move.
 */
#include "src/core/import/xml/KesaMovesCountReader.h"

#include "BRFramework/NSDate+BRFramework.h"
#include "src/core/import/KesaImportSink.h"
#include "src/core/import/KesaImportNumbers.h"
#include "src/core/import/xml/KesaXMLReaderSupport.h"

namespace {

using namespace KesaXMLReaderSupport;

// The lists may differ in length: an index past the end gives the same empty result as an entry
// that does not read.
std::optional<double> valueAt(const QStringList& list, qsizetype i)
{
    return i < list.size() ? KesaImportDouble(list[i]) : std::nullopt;
}
std::optional<int64_t> wholeValueAt(const QStringList& list, qsizetype i)
{
    return i < list.size() ? KesaImportInteger(list[i]) : std::nullopt;
}

std::optional<platform::Date> localDate(const QString& text)
{
    return dateWithGPSTimeStampUsingLocalTimezone(text, true);
}

} // namespace

bool KesaMovesCountReader::importSuuntoMovesCount(const BRXMLElement& root)
{
    // `|=` does not short-circuit, so later moves are still imported after the first success.
    bool imported = false;
    for (BRXMLElement move = root.findNodeWithPath({"MovesCount", "Moves", "Move"}); move; move = move.nextSibling())
        if (move.isElementNodeWithName("Move")) imported |= importMovesCountMove(move);
    return imported;
}

QStringList KesaMovesCountReader::movesCountSamplesForValue(std::string_view name, const BRXMLElement& samples)
{
    const QString text = samples.nodeContentForSubNode(name).trimmed();
    // Splitting an empty text would give a list with one empty entry, and so a sample that was
    // never recorded.
    if (text.isEmpty()) return {};
    // Empty parts are kept, so an entry's place in the list is its sample number.
    return text.split(u' ');
}

std::vector<KesaMovesCountReader::Sample>
KesaMovesCountReader::condenseSuuntoMovesCountSamples(platform::Date start, double sampleRate, const QStringList& altitudes,
                                                      const QStringList& cadences, const QStringList& distances,
                                                      const QStringList& heartrates, const QStringList& temperatures)
{
    // The longest list sets the number of samples; shorter ones leave their values absent towards
    // the end.
    const qsizetype count = std::max({altitudes.size(), cadences.size(), distances.size(), heartrates.size(),
                                      temperatures.size()});
    std::vector<Sample> samples;
    samples.reserve(size_t(count));
    double distanceSum = 0;
    for (qsizetype i = 0; i < count; ++i) {
        Sample sample;
        // Each time is worked out from the index and not from the sample before: with a rate of
        // 10, sample 3 lies 30 seconds after the start.
        sample.time = start.dateByAddingTimeInterval(double(i) * sampleRate);
        sample.altitude = valueAt(altitudes, i);
        sample.cadence = wholeValueAt(cadences, i);
        // An increment that does not read leaves this sample without a distance and the sum as it is.
        if (auto increment = valueAt(distances, i)) {
            // Increments 5, unreadable, 7 give the distances 5, none and 12.
            distanceSum += *increment;
            sample.distance = distanceSum;
        }
        sample.heartrate = wholeValueAt(heartrates, i);
        sample.temperature = valueAt(temperatures, i);
        samples.push_back(sample);
    }
    return samples;
}

bool KesaMovesCountReader::importMovesCountMove(const BRXMLElement& move)
{
    // The activity is a member reused for every move, so this has to come before any value is set.
    m_activity.clearPending();
    const BRXMLElement header = move.firstSubNodeNamed("Header");
    const double sampleRate = double(childWholeNumber(header, "SampleRate").value_or(0));
    const std::optional<platform::Date> start = localDate(header.nodeContentForSubNode("Time"));
    const QString duration = header.nodeContentForSubNode("Duration");
    SummaryValues& totals = m_activity.summary;
    if (!duration.isNull()) totals.duration = timeIntervalFromTimestampString(duration);
    if (auto distance = childNumber(header, "Distance")) totals.distance = *distance;
    if (auto calories = childWholeNumber(header, "Calories")) totals.calories = *calories;
    // Held back here and written to the summary only in the track-less case below, once it is
    // known that there are neither fixes nor samples.
    const auto averageHeartrate = childWholeNumber(header, "HRAvg");
    const auto maximumHeartrate = childWholeNumber(header, "HRMax");

    // Samples are timed from the header's start; without one there is nothing to time them by.
    std::vector<Sample> samples;
    if (const BRXMLElement values = move.firstSubNodeNamed("Samples"); values && start) {
        samples = condenseSuuntoMovesCountSamples(*start, sampleRate, movesCountSamplesForValue("Altitude", values),
                                                  movesCountSamplesForValue("Cadence", values),
                                                  movesCountSamplesForValue("Distance", values),
                                                  movesCountSamplesForValue("HR", values),
                                                  movesCountSamplesForValue("Temperature", values));
    }

    // Whether a fix was imported decides what follows: the fix walk has already added the samples
    // between fixes, so adding them all again would double the points.
    bool hadFix = false;
    if (const BRXMLElement gps = move.firstSubNodeNamed("GPS"))
        hadFix = importSuuntoMovesCountGPSData(gps.firstSubNodeNamed("Mark"), samples);

    if (const BRXMLElement marks = move.firstSubNodeNamed("Marks"))
        importSuuntoMovesCountMarks(marks.firstSubNodeNamed("Mark"));

    if (!hadFix) {
        if (samples.empty()) {
            // Without a start there is no time to file a track-less activity under, so the move is
            // given up.
            if (!start) return false;
            // The header's heart rates only go with an activity without a track.
            m_activity.summary.averageHeartrate = averageHeartrate;
            m_activity.summary.maxHeartrate = maximumHeartrate;
            m_sink.addSummaryActivity(start, m_activity, false);
            return true;
        }
        // With no fixes to supply altitude, the samples' own altitudes are used and no time limits
        // apply.
        importSuuntoSamples(samples, std::nullopt, 0, std::nullopt, false);
    }
    m_sink.addImportedActivity(m_activity);
    return true;
}

// With a fix at 10 s, samples at 8 s and 9 s are added and the walk stops at 9.5 s or 10 s, being
// less than a second before the fix. The next call starts there but passes over everything before
// 11 s, so the samples around a fix give way to it on both sides.
size_t KesaMovesCountReader::importSuuntoSamples(const std::vector<Sample>& samples, std::optional<platform::Date> upUntil,
                                                 size_t startIndex, std::optional<platform::Date> ignoringSamplesUntil,
                                                 bool ignoreAltitudes)
{
    size_t i = startIndex;
    for (; i < samples.size(); ++i) {
        const Sample& sample = samples[i];
        // Stopping, not skipping, relies on the samples being in time order; the sample stays
        // available for the next call.
        if (upUntil && upUntil->timeIntervalSinceDate(sample.time) < 1) break;
        if (ignoringSamplesUntil && sample.time < *ignoringSamplesUntil) continue;
        const std::optional<double> altitude = ignoreAltitudes ? std::nullopt : sample.altitude;
        // Tested after the altitude was dropped: between fixes, a sample that holds nothing but an
        // altitude adds no point.
        if (!altitude && !sample.distance && !sample.temperature && !sample.heartrate && !sample.cadence) continue;
        m_activity.addPoint({.timeStamp = sample.time, .altitude = altitude.value_or(0),
                                                   .distance = sample.distance, .temperature = sample.temperature,
                                                   .heartrate = sample.heartrate, .cadence = sample.cadence});
    }
    return i;
}

bool KesaMovesCountReader::importSuuntoMovesCountGPSData(const BRXMLElement& firstMark, const std::vector<Sample>& samples)
{
    bool imported = false;
    // Carried from fix to fix, so the samples are walked once in total and none is added twice.
    size_t index = 0;
    std::optional<platform::Date> previousFix;
    for (BRXMLElement mark = firstMark; mark; mark = mark.nextSibling()) {
        if (!mark.isElementNodeWithName("Mark")) continue;
        auto time = localDate(mark.nodeContentForSubNode("Time"));
        // A mark without a readable time cannot be placed; the samples around it stay for the next
        // dated fix.
        if (!time) continue;
        // The samples leading up to this fix must be added before the fix itself, or the points
        // would be out of time order.
        index = importSuuntoSamples(samples, time, index,
                                    previousFix ? std::optional(previousFix->dateByAddingTimeInterval(1)) : std::nullopt,
                                    true);
        auto number = [&](std::string_view name) { return childNumber(mark, name); };
        // Missing coordinates and altitude become 0, while a missing speed stays absent.
        m_activity.addPoint({.timeStamp = *time, .latitude = number("Latitude").value_or(0),
                                                   .longitude = number("Longitude").value_or(0),
                                                   .altitude = number("Altitude").value_or(0),
                                                   .speed = number("Speed")});
        previousFix = time;
        imported = true;
    }
    return imported;
}

// A mark's Time is the length of its lap, while splits count from the start, so the times are
// summed: laps of 300 s and 280 s give splits at 300 and 580.
void KesaMovesCountReader::importSuuntoMovesCountMarks(const BRXMLElement& firstMark)
{
    double splitTime = 0;
    for (BRXMLElement mark = firstMark; mark; mark = mark.nextSibling()) {
        if (!mark.isElementNodeWithName("Mark")) continue;
        const double time = timeIntervalFromTimestampString(mark.nodeContentForSubNode("Time"));
        // A mark without a positive time adds neither a split nor a lap, which keeps the two lists
        // in step.
        if (!(time > 0)) continue;
        splitTime += time;
        m_activity.splits.push_back(splitTime);
        platform::ValueDictionary lap;
        lap.insert(kKesaLapTotalTimeKey, time);
        insertPresent(lap, kKesaLapDistanceKey, childNumber(mark, "Distance"));
        insertPresent(lap, kKesaLapMaxSpeedKey, childNumber(mark, "MaxSpeed"));
        insertPresent(lap, kKesaLapCaloriesKey, childWholeNumber(mark, "Calories"));
        insertPresent(lap, kKesaLapAvgCadenceKey, childWholeNumber(mark, "Cadence"));
        insertPresent(lap, kKesaLapAvgHeartrateKey, childWholeNumber(mark, "HR"));
        m_activity.laps.push_back(std::move(lap));
    }
}

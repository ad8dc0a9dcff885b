/*
 * Turns each run element into one activity in the sink, working through a single activity member
 * that is cleared before every run. The run summary is read first, because it supplies the start
 * date and the metres-per-unit factor that the sample lists need. The distance list then sets the
 * time grid, and heart rate and cadence are joined to it by index. A run whose list yields no
 * point is still handed over, from its summary alone.
 */
#include "src/core/import/xml/KesaSportsDataReader.h"

#include "BRFramework/NSDate+BRFramework.h"
#include "src/core/import/KesaImportSink.h"
#include "src/core/import/KesaImportNumbers.h"
#include "src/core/import/xml/KesaXMLReaderSupport.h"
#include "src/core/units/Units.h"

namespace {

using namespace KesaXMLReaderSupport;

constexpr double kMetresPerKilometre = 1000.0;
// Both factors turn a distance in the file's unit into metres.
constexpr double kMetresPerMile = units::kKilometresPerMile * kMetresPerKilometre;
// Heart rates the sensor reports while it has no contact.
constexpr int64_t kLowestSummaryHeartrate = 21;
constexpr int64_t kLowestSampleHeartrate = 20;

QStringList extendedDataSamples(const BRXMLElement& element)
{
    if (!element) return {};
    return element.stringValue().split(u',');
}

} // namespace

std::optional<platform::Date> KesaSportsDataReader::runStartDate(const QString& text)
{
    // Up to 19 characters there is only room for date and time, so the text goes on unchanged. A
    // longer one is cut there: "2010-05-01T08:30:00-07:00" becomes "2010-05-01 08:30:00 -0700".
    if (text.size() <= 19) return dateWithTimestamp(text);
    QString head = text.left(19);
    head.replace(u'T', u' ');
    QString zone = text.mid(19);
    zone.remove(u':');
    return dateWithTimestamp(head + u' ' + zone);
}

void KesaSportsDataReader::importNikePlusSportsData(const BRXMLElement& firstSportsData)
{
    for (BRXMLElement sportsData = firstSportsData; sportsData; sportsData = sportsData.nextSibling()) {
        if (!sportsData.isElementNodeWithName("sportsData")) continue;
        // Must come before the summary is read, since the summary and the points are added to the
        // same member for every run.
        m_activity.clearPending();
        BRXMLElement runSummary = sportsData.firstSubNodeNamed("runSummary");
        if (!runSummary) continue;
        Summary summary;
        if (!importNikePlusSummary(runSummary, sportsData.nodeContentForSubNode("startTime"), summary)) continue;

        BRXMLElement list = sportsData.firstSubNodeNamed("extendedDataList");
        // The list import returns false when no distance list is usable or none of its entries is
        // a number; the summary totals and lap are then still delivered.
        if (list && importNikePlusExtendedDataList(list, summary.startDate, summary.distanceUnitFactor))
            m_sink.addImportedActivity(m_activity);
        else
            m_sink.addSummaryActivity(summary.startDate, m_activity, false);
    }
}

// Every check that can fail comes before the first write to the activity, so a false result leaves
// it untouched.
bool KesaSportsDataReader::importNikePlusSummary(const BRXMLElement& runSummary, const QString& startTime,
                                                 Summary& summary)
{
    QString time = runSummary.nodeContentForSubNode("time");
    // Only a null text falls back to the start time of the enclosing element.
    if (time.isNull()) time = startTime;
    if (time.isNull()) return false;
    auto durationMilliseconds = childNumber(runSummary, "duration");
    if (!durationMilliseconds) return false;
    auto start = runStartDate(time);
    const double duration = *durationMilliseconds / 1000;
    // Written as a negated comparison so that a NaN duration is rejected too.
    if (!start || !(duration > 0)) return false;
    summary.startDate = *start;

    platform::ValueDictionary lap;
    m_activity.summary.duration = duration;
    lap.insert(kKesaLapTotalTimeKey, duration);
    if (BRXMLElement distance = runSummary.firstSubNodeNamed("distance")) {
        // The factor is set even if the distance itself does not read, because the samples are
        // scaled with it as well. Any unit other than "mi" counts as kilometres: 3.1 becomes 3100
        // m.
        if (distance.attributeForName("unit") == u"mi") summary.distanceUnitFactor = kMetresPerMile;
        if (auto value = KesaImportDouble(distance.stringValue())) {
            const double metres = *value * summary.distanceUnitFactor;
            m_activity.summary.distance = metres;
            lap.insert(kKesaLapDistanceKey, metres);
        }
    }
    if (auto calories = childWholeNumber(runSummary, "calories")) {
        m_activity.summary.calories = *calories;
        lap.insert(kKesaLapCaloriesKey, *calories);
    }
    if (BRXMLElement heartrate = runSummary.firstSubNodeNamed("heartrate")) {
        const std::pair<QString, std::optional<int64_t>> rates[] = {
            {kKesaLapAvgHeartrateKey, childWholeNumber(heartrate, "average")},
            {kKesaLapMinHeartrateKey, childWholeNumber(heartrate.firstSubNodeNamed("minimum"), "bpm")},
            {kKesaLapMaxHeartrateKey, childWholeNumber(heartrate.firstSubNodeNamed("maximum"), "bpm")},
        };
        // Each rate is judged alone, so a dropped minimum leaves the average and maximum in the
        // lap.
        for (const auto& [key, value] : rates)
            if (value && *value >= kLowestSummaryHeartrate) lap.insert(key, *value);
    }
    m_activity.laps.push_back(std::move(lap));

    const QString workoutName = runSummary.nodeContentForSubNode("workoutName");
    if (!workoutName.isEmpty()) m_activity.info.location = workoutName;
    return true;
}

BRXMLElement KesaSportsDataReader::nikePlusExtendedDataList(const BRXMLElement& list, const QString& targetDataType,
                                                            bool allowNil, double* interval)
{
    for (BRXMLElement data = list.firstChild(); data; data = data.nextSibling()) {
        if (!data.isElementNodeWithName("extendedData")) continue;
        const QString dataType = data.attributeForName("dataType");
        // With allowNil an untyped list matches as well, and whichever match comes first in the
        // document wins.
        if (dataType != targetDataType && !(allowNil && dataType.isEmpty())) continue;
        if (data.attributeForName("intervalType") != u"time" || data.attributeForName("intervalUnit") != u"s")
            continue;
        // A list whose interval does not read cannot be timed.
        auto value = KesaImportDouble(data.attributeForName("intervalValue"));
        if (!value) continue;
        *interval = *value;
        return data;
    }
    return {};
}

bool KesaSportsDataReader::importNikePlusExtendedDataList(const BRXMLElement& list, platform::Date startDate,
                                                          double distanceUnitFactor)
{
    double interval = 0;
    BRXMLElement distances = nikePlusExtendedDataList(list, kKesaLapDistanceKey, true, &interval);
    if (!distances) return false;
    // Heart rate and cadence count only when sampled like the distances.
    auto sameSampling = [&](const QString& type) {
        // Kept apart from the outer interval, which times the distances. Exact comparison works
        // because both are parsed from text, so "10" and "10.0" agree.
        double otherInterval = 0;
        BRXMLElement data = nikePlusExtendedDataList(list, type, false, &otherInterval);
        return data && otherInterval == interval ? extendedDataSamples(data) : QStringList();
    };
    return importNikePlusExtendedData(distances, startDate, interval, distanceUnitFactor,
                                      sameSampling(QStringLiteral("heartRate")), sameSampling(QStringLiteral("cadence")));
}

bool KesaSportsDataReader::importNikePlusExtendedData(const BRXMLElement& distances, platform::Date startDate,
                                                      double interval, double distanceUnitFactor,
                                                      const QStringList& hrData, const QStringList& cadData)
{
    const QStringList samples = extendedDataSamples(distances);
    bool imported = false;
    // The index carries the time, so a skipped entry must still count. At an interval of 10 and a
    // factor of 1000, "0,0.02,x,0.05" gives 0 m at 0 s, 20 m at 10 s and 50 m at 30 s.
    for (qsizetype i = 0; i < samples.size(); ++i) {
        // A sample that is not a number is a gap in the list, not a distance of 0.
        auto distance = KesaImportDouble(samples[i]);
        if (!distance) continue;
        // A list shorter than the distances leaves the later points without a reading.
        std::optional<int64_t> heartrate = i < hrData.size() ? KesaImportInteger(hrData[i]) : std::nullopt;
        if (heartrate && *heartrate < kLowestSampleHeartrate) heartrate.reset();
        std::optional<int64_t> cadence = i < cadData.size() ? KesaImportInteger(cadData[i]) : std::nullopt;
        // Zero cadence is kept as a reading; only negative values are dropped.
        if (cadence && *cadence < 0) cadence.reset();
        m_activity.addPoint({.timeStamp = startDate.dateByAddingTimeInterval(double(i) * interval),
                                                   .distance = *distance * distanceUnitFactor, .heartrate = heartrate,
                                                   .cadence = cadence});
        imported = true;
    }
    return imported;
}

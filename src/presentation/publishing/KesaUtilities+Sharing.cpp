// The sharing texts of KesaUtilities.
#include "src/presentation/publishing/KesaUtilities.h"

#include "platform/foundation/text/TextTable.h"
#include "src/core/charts/KesaDataMetrics.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaWeatherData.h"
#include "src/core/units/Units.h"

namespace {

// One row of the message. The keys are plain literals, so that the tables can be constexpr; they
// become QStrings when a row is appended.
struct SharedMetric {
    const char* key;
    const char* displayName; // text-table key, empty: none
    const char* connector;   // text-table key, empty: none
    // Decides two things: a word gets a space before it while other connectors join the text
    // directly, and in the verbose form only rows without a word move to lines of their own.
    bool connectorIsWord;
};

// The sentence, in order; the hash tag follows it.
constexpr SharedMetric kSentence[] = {
    {"activityType", "", "", true},
    {"locationOnly", "Location", "twfb-in", true},
    {"date", "Date", "twfb-on", true},
    {"time", "Time", "twfb-at-time", true},
    {"weathercondition", "Weather Conditions", "twfb-hyphen", true},
    {"temperature", "Temperature", "twfb-at-temp", true},
    {"distance", "Active Distance", "twfb-comma", false},
    {"duration", "Active Duration", "twfb-comma", false},
    {"heartrate", "Average Heart Rate", "twfb-comma", false},
    {"calories", "Calories", "twfb-comma", false},
};

// The verbose form's further lines, after the hash tag.
constexpr SharedMetric kVerboseLines[] = {
    {"ascent", "Ascent", "twfb-comma", false},          {"descent", "Descent", "twfb-comma", false},
    {"avgSpeed", "Average Speed", "twfb-comma", false}, {"maxSpeed", "Maximum Speed", "twfb-comma", false},
    {"avgPace", "Average Pace", "twfb-comma", false},   {"maxPace", "Maximum Pace", "twfb-comma", false},
};

QString textOfKey(const QString& key) { return key.isEmpty() ? QString() : platform::localized(key); }

// The array size is deduced, so a table can gain or lose rows without a count to keep in step. The
// order of the rows is the order of the text.
template <size_t N>
void appendRows(const SharedMetric (&rows)[N], const KesaUtilities::Metrics& metrics, bool verbose, QString& text)
{
    for (const SharedMetric& row : rows)
        KesaUtilities::appendActivityMetricNamed(QString::fromLatin1(row.key), metrics, QString::fromLatin1(row.displayName),
                                                 QString::fromLatin1(row.connector), row.connectorIsWord, verbose, text);
}

} // namespace

KesaUtilities::Metrics KesaUtilities::sharingMetricsForActivity(Activity& activity, bool verbose)
{
    KesaDataMetrics metrics(units::currentUnitOptions());
    // Set before the update below, which makes the metric texts.
    metrics.setUseLongUnits(verbose);
    metrics.updateForActivityOrLap(activity);
    metrics.addPropertyNamed(QStringLiteral("activityType"), activity.localizedActivityType());
    // Without weather data the key is left out, and the weather row later drops out together with
    // its connector.
    if (const auto& weather = activity.weatherData())
        metrics.addPropertyNamed(QStringLiteral("weathercondition"), weather->localizedCondition());
    return metrics.metrics();
}

QString KesaUtilities::composeSharingMessageForActivity(Activity& activity, bool verbose, const std::optional<QString>& hashTag)
{
    return composeSharingMessage(sharingMetricsForActivity(activity, verbose), verbose, hashTag);
}

QString KesaUtilities::composeSharingMessage(const Metrics& metrics, bool verbose, const std::optional<QString>& hashTag)
{
    QString text;
    appendRows(kSentence, metrics, verbose, text);
    // Stands between the two tables, so in the verbose form the tag ends the last line of the
    // first table and the ascent starts a new line. A tag that is given but empty still adds the
    // space.
    if (hashTag) text += QLatin1Char(' ') + *hashTag;
    if (verbose) appendRows(kVerboseLines, metrics, verbose, text);
    return text;
}

QString KesaUtilities::composeSharingMessageWithStatus(const QString& status, const std::optional<QString>& hashTag)
{
    return hashTag ? status + QLatin1Char(' ') + *hashTag : status;
}

void KesaUtilities::appendActivityMetricNamed(const QString& key, const Metrics& metrics, const QString& displayNameKey,
                                              const QString& connectorKey, bool connectorIsWord, bool verbose, QString& text)
{
    const auto found = metrics.find(key);
    // Returns before anything is appended, so a missing value leaves no connector or display name
    // behind.
    if (found == metrics.end() || found->second.isEmpty()) return;
    // Verbose ignores the connector here: "Run" with the distance "5 km" becomes "Run", a line
    // break, then the display name, a space and "5 km".
    if (verbose && !connectorIsWord) {
        if (!text.isEmpty()) text += QLatin1Char('\n');
        text += textOfKey(displayNameKey);
    } else {
        const QString connector = textOfKey(connectorKey);
        if (!connector.isEmpty()) {
            // With the connector "in" and the value "Oslo", "Run" grows to "Run in Oslo"; an empty
            // text becomes "in Oslo" with no space in front.
            if (connectorIsWord && !text.isEmpty()) text += QLatin1Char(' ');
            text += connector;
        }
    }
    // Tested again because the text may have grown above. Only a first metric without a connector,
    // such as the activity type, starts without a space.
    if (!text.isEmpty()) text += QLatin1Char(' ');
    text += found->second;
}

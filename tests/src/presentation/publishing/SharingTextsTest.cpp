/*
 * Pins the exact wording of sharing messages composed from a map of ready-formatted texts, from a
 * status line and from an activity. The first two tests compare whole strings, so one changed
 * connector, space or line break fails them. The last test starts from a fixture activity and
 * checks only fragments, leaving the date and time open.
 */
#include "src/presentation/publishing/KesaUtilities.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"
#include "tests/scenes/PublishingFixtures.h"

#include <gtest/gtest.h>

namespace {

using Metrics = KesaUtilities::Metrics;

// The ascent and pace are in here although the short form leaves them out; only the verbose rows
// expect them.
Metrics fullMetrics()
{
    return {{"activityType", "Running"}, {"locationOnly", "Lakeside"}, {"date", "8 May 2026"},   {"time", "06:13"},
            {"weathercondition", "Sunny"}, {"temperature", "14.0 °C"}, {"distance", "3.00 km"}, {"duration", "10:00"},
            {"heartrate", "140 bpm"},      {"calories", "210 kcal"},   {"ascent", "50 m"},      {"avgPace", "5:33 /km"}};
}

// Takes the map by value, so each row of the table edits its own copy and the rows stay
// independent. Erasing a key that is not there changes nothing.
Metrics without(Metrics metrics, std::initializer_list<const char*> keys)
{
    for (const char* key : keys) metrics.erase(QString::fromLatin1(key));
    return metrics;
}

} // namespace

TEST(SharingTexts, SentenceAndLinesByTheMetricsThere)
{
    const struct {
        const char* name;
        Metrics metrics;
        bool verbose;
        // No value adds nothing to the message, while a value that holds an empty string still
        // adds the separating space.
        std::optional<QString> tag;
        QString expected;
    } cases[] = {
        {"every metric", fullMetrics(), false, std::nullopt,
         "Running in Lakeside on 8 May 2026 at 06:13 - Sunny at 14.0 °C, 3.00 km, 10:00, 140 bpm, 210 kcal"},
        {"no location, weather or heart rate: no connector, space or line left",
         without(fullMetrics(), {"locationOnly", "weathercondition", "heartrate"}), false, std::nullopt,
         "Running on 8 May 2026 at 06:13 at 14.0 °C, 3.00 km, 10:00, 210 kcal"},
        {"an empty text counts as none", [] { auto m = fullMetrics(); m["locationOnly"] = ""; return m; }(), false,
         std::nullopt, "Running on 8 May 2026 at 06:13 - Sunny at 14.0 °C, 3.00 km, 10:00, 140 bpm, 210 kcal"},
        {"a hash tag after a space", fullMetrics(), false, QStringLiteral("#run"),
         "Running in Lakeside on 8 May 2026 at 06:13 - Sunny at 14.0 °C, 3.00 km, 10:00, 140 bpm, 210 kcal #run"},
        {"an empty tag adds a lone space", without(fullMetrics(), {"calories"}), false, QString(),
         "Running in Lakeside on 8 May 2026 at 06:13 - Sunny at 14.0 °C, 3.00 km, 10:00, 140 bpm "},
        {"verbose: lines, the tag between calories and ascent", fullMetrics(), true, QStringLiteral("#run"),
         "Running in Lakeside on 8 May 2026 at 06:13 - Sunny at 14.0 °C\nActive Distance 3.00 km\nActive Duration "
         "10:00\nAverage Heart Rate 140 bpm\nCalories 210 kcal #run\nAscent 50 m\nAverage Pace 5:33 /km"},
        {"verbose without anything of the sentence", Metrics{{"ascent", "50 m"}}, true, std::nullopt, "Ascent 50 m"},
        {"nothing at all", Metrics{}, false, std::nullopt, ""},
    };
    // EXPECT rather than ASSERT lets the remaining rows run after a mismatch, and the row's name
    // tells which one failed.
    for (const auto& c : cases)
        EXPECT_EQ(KesaUtilities::composeSharingMessage(c.metrics, c.verbose, c.tag), c.expected) << c.name;
}

// The tag rule of the table above holds for a plain status too: nothing without a tag, and a
// trailing space with an empty one.
TEST(SharingTexts, StatusWithAndWithoutTag)
{
    EXPECT_EQ(KesaUtilities::composeSharingMessageWithStatus(QStringLiteral("12 activities"), std::nullopt),
              QStringLiteral("12 activities"));
    EXPECT_EQ(KesaUtilities::composeSharingMessageWithStatus(QStringLiteral("12 activities"), QStringLiteral("#log")),
              QStringLiteral("12 activities #log"));
    EXPECT_EQ(KesaUtilities::composeSharingMessageWithStatus(QStringLiteral("12 activities"), QString()),
              QStringLiteral("12 activities "));
}

TEST(SharingTexts, AnActivitysSentenceFromItsMetrics)
{
    // The figures expected below are metric, so the units have to be set before the message is
    // composed.
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    // Declared before the activity so that it is destroyed after it.
    mappane::TypedDocument document;
    const ActivityPtr run = publishingtest::fixtureRun(document);
    const QString text = KesaUtilities::composeSharingMessageForActivity(*run, false, std::nullopt);
    EXPECT_TRUE(text.startsWith(QStringLiteral("Running in Lakeside loop on "))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral(" - Clear at 14.0"))) << qPrintable(text);
    EXPECT_TRUE(text.contains(QStringLiteral(", 3.00"))) << qPrintable(text);
    // The short form is a single line; line breaks belong to the verbose form.
    EXPECT_FALSE(text.contains(QLatin1Char('\n')));

    const QString verbose = KesaUtilities::composeSharingMessageForActivity(*run, true, QStringLiteral("#x"));
    // The leading line break in the fragment proves that the distance starts a line of its own.
    EXPECT_TRUE(verbose.contains(QStringLiteral("\nActive Distance 3.00"))) << qPrintable(verbose);
    EXPECT_TRUE(verbose.contains(QStringLiteral(" #x\nAscent "))) << qPrintable(verbose);
}

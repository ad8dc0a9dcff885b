/*
 * Checks what the athlete pane shows without building a view: which log entries its chart takes,
 * how the heading and the weight title read, and the default chart setup. Logs come from daily,
 * oldest entry first, and go to chartWindow, which returns the entries to show and whether it left
 * some out.
 */
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentChartConfigurationItem.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/presentation/panes/AthleteDetailsPresentation.h"

#include <gtest/gtest.h>

namespace {

// Entries a day apart, the last on the given day.
std::vector<athletedetails::LogEntry> daily(int days, double lastDay = 800000000.0)
{
    std::vector<athletedetails::LogEntry> log;
    // i counts down to 0, so the last entry falls exactly on lastDay; with days at 0 the log is
    // empty.
    for (int i = days - 1; i >= 0; --i) log.push_back(std::make_shared<KesaAthleteWeightHistoryItem>(platform::Date(lastDay - i * 86400.0)));
    return log;
}

} // namespace

TEST(AthleteDetailsPresentationTest, TheChartShowsTheLastYearBeforeTheLatestEntryAndSaysWhenItLeftSomeOut)
{
    // 366 daily entries span 365 days and all of them show. With 367 the oldest lies 366 days
    // before the latest, so it drops out and limited is set.
    const struct {
        int days;
        size_t shown;
        bool limited;
    } cases[] = {{0, 0, false}, {1, 1, false}, {200, 200, false}, {366, 366, false}, {367, 366, true}, {400, 366, true}};
    for (const auto& c : cases) {
        const auto window = athletedetails::chartWindow(daily(c.days));
        EXPECT_EQ(window.entries.size(), c.shown) << c.days;
        EXPECT_EQ(window.limited, c.limited) << c.days;
    }
    // Undated entries never show.
    auto log = daily(3);
    // Leaving out the undated entry sets limited too, although the three dated ones lie well
    // within the year.
    log.insert(log.begin(), std::make_shared<KesaAthleteWeightHistoryItem>(std::optional<platform::Date>()));
    const auto window = athletedetails::chartWindow(log);
    EXPECT_EQ(window.entries.size(), 3u);
    EXPECT_TRUE(window.limited);
}

TEST(AthleteDetailsPresentationTest, HeadingAndWeightTitle)
{
    EXPECT_EQ(athletedetails::heading(QString()), QStringLiteral("About Me"));
    EXPECT_EQ(athletedetails::heading(QStringLiteral("Ana")), QStringLiteral("About Ana"));
    EXPECT_EQ(athletedetails::weightColumnTitle(QStringLiteral("lbs")), QStringLiteral("Weight (lbs)"));
}

TEST(AthleteDetailsPresentationTest, TheChartSetupIsOneOfWeightBodyMassIndexAndHeartRateLines)
{
    AthleteDetailsViewControllerPreferences preferences;
    const auto infos = preferences.defaultChartConfigurationInfos();
    // front() is called next, so an empty list has to end the test here.
    ASSERT_EQ(infos.size(), 1u);
    EXPECT_EQ(infos.front().value(QStringLiteral("kKesaDocumentVariableConfigurationChartConfigurationsInitKeyInfoKey")).toString(), QString(""));
    const auto configuration =
        infos.front().value(QStringLiteral("kKesaDocumentVariableConfigurationChartConfigurationsInitConfigurationInfoKey")).toObject<KesaDocumentChartConfiguration>();
    ASSERT_TRUE(configuration);
    // Gathered in item order, so the comparison below fixes the order of the chart lines as well
    // as their types.
    std::vector<int> types;
    for (const auto& item : configuration->items()) {
        types.push_back(int(item->chartType()));
        EXPECT_EQ(int(item->kind()), 4);
        EXPECT_EQ(int(item->valueType()), 4);
        EXPECT_EQ(int(item->displayType()), 1);
    }
    EXPECT_EQ(types, (std::vector<int>{37, 38, 39}));
}

// What the athlete's details change reaches every view of the shown activity that depends on it at
// once: a maximum heart rate typed into the athlete popover moves the heart-rate zones of the chart
// (the line's zone colours, the zones pie, the shares of the maximum) and of the map's track.
#include "ShownDocumentFixture.h"

#include "src/app/panes/AthleteDetailsViewController.h"
#include "src/app/window/KesaToolbarBinding.h"
#include "src/app/window/KesaToolbarController.h"
#include "src/app/window/KesaWindowPopovers.h"
#include "support/TrackSamples.h"

#include <QCoreApplication>

using namespace apptest;

namespace {

// Half an hour's run whose heart rate climbs from 120 to 180, a lap every ten minutes.
ActivityPtr climbingHeartRateRun(double start)
{
    std::vector<testsupport::Sample> samples;
    for (int i = 0; i < 1800; ++i)
        samples.push_back({.t = double(i),
                           .east = i * 3.0,
                           .altitude = 420,
                           .distance = i * 3.0,
                           .speed = 3.0,
                           .heartrate = int64_t(120 + i / 30),
                           .cadence = 85,
                           .split = i > 0 && i % 600 == 0});
    ActivityPtr run = testsupport::activityOfSamples(samples, start);
    run->setActivityTypeId(QStringLiteral("Running"));
    run->setLocation(QStringLiteral("Climbing heart rate"));
    return run;
}

// What the shown run's views make of its heart rate in zones.
struct HeartRateViews {
    std::vector<double> lineZoneBounds;                     // the heart-rate line's zone colours: their upper bounds
    std::vector<double> pieShares;                          // the zones pie: the time in each zone
    std::vector<double> sharesOfMaximum;                    // the line of heart rate as shares of the maximum
    std::vector<std::optional<platform::Color>> mapColours; // the track's zone colour at each point
};

} // namespace

struct KesaWindowAthleteChangesTest : shownwindow::ShownDocumentFixture {
    HeartRateViews heartRateViews(const ActivityPtr& run) const
    {
        HeartRateViews views;
        const BRChartMainArea& chart = *window->chartViewController()->chartManager()->chart();
        for (const auto& series : chart.data()) {
            if (series->title() == QStringLiteral("Heart Rate") && series->displayType() != BRChartDisplayTypePie)
                for (const auto& zone : series->zones()) views.lineZoneBounds.push_back(zone.maxValue);
            if (series->displayType() == BRChartDisplayTypePie)
                for (const auto& point : series->pointsData()) views.pieShares.push_back(point.valueAtIndex(0));
            if (series->title() == QStringLiteral("Heart Rate % HRmax"))
                for (const auto& point : series->pointsData()) views.sharesOfMaximum.push_back(point.valueAtIndex(0));
        }
        const auto* track = window->trackViewController()->controller().infoForActivity(run.get());
        if (track)
            for (const auto& coordinate : *track->track) views.mapColours.push_back(coordinate->decorationColor());
        return views;
    }
};

// The maximum typed into the athlete popover, as a user does, and the chart and the map follow
// within one turn of the event loop, without another activity being selected.
TEST_F(KesaWindowAthleteChangesTest, AMaximumHeartRateTypedInTheAthletePopoverRecoloursChartAndMap)
{
    shownwindow::CapturedMessages messages;
    openDocument(KesaWindowController::List, [](KesaData& data) {
        data.addActivitiesNotUndoable({climbingHeartRateRun(7.4e8 + 86400.0 * 30)});
        data.athlete()->addItemToHistoryForDate(platform::Date(7.3e8), 70, 50, 200, 50, false);
    });
    // The popover records a typed value in today's entry: today is that entry's day.
    data()->athlete()->setClock([] { return platform::Date(7.3e8); });
    const ActivityPtr run = activityAt(QStringLiteral("Climbing heart rate"));
    ASSERT_TRUE(run);
    clickInList(run);
    clock.advance(1.0);
    const HeartRateViews before = heartRateViews(run);
    ASSERT_FALSE(before.lineZoneBounds.empty());
    ASSERT_FALSE(before.pieShares.empty());
    ASSERT_FALSE(before.sharesOfMaximum.empty());
    ASSERT_FALSE(before.mapColours.empty());

    QTest::mouseClick(window->toolbarBinding().toolbar()->athleteToolbarButton(), Qt::LeftButton);
    clock.advance(1.0);
    auto* popover =
        dynamic_cast<AthleteDetailsWindowController*>(window->popovers().currentStickyDetailWindowController());
    ASSERT_TRUE(popover);
    QLineEdit* maximum = popover->detailsController().maximumHeartrateField();
    ASSERT_TRUE(maximum && maximum->isVisible());
    QTest::mouseClick(maximum, Qt::LeftButton);
    QTest::keyClick(maximum, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(maximum, QStringLiteral("160"));
    const int64_t updates = window->chartViewController()->chartManager()->chartUpdateCount();
    QTest::keyClick(maximum, Qt::Key_Return);
    ASSERT_EQ(data()->athlete()->historyItemForDate(run->date())->maximumHeartrate(), 160);

    QCoreApplication::processEvents(); // one turn of the event loop
    const HeartRateViews after = heartRateViews(run);
    EXPECT_TRUE(after.lineZoneBounds != before.lineZoneBounds) << "the heart-rate line's zone colours";
    EXPECT_TRUE(after.pieShares != before.pieShares) << "the zones pie";
    EXPECT_TRUE(after.sharesOfMaximum != before.sharesOfMaximum) << "the shares of the maximum";
    EXPECT_TRUE(after.mapColours != before.mapColours) << "the map's zone colours";
    EXPECT_EQ(window->chartViewController()->chartManager()->chartUpdateCount(), updates + 1)
        << "one rebuild for the entry replaced and each of its values set";
    EXPECT_EQ(window->browsing().currentActivitySelection(), std::vector<ActivityPtr>{run});
    EXPECT_EQ(messages.keyErrors(), QStringList());
}

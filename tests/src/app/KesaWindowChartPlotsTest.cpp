// The chart pane of the document window draws every series of the default layout in a plot a user
// can read, at the sizes a user gives the window: where the pane is too short, its column scrolls.
#include "ShownDocumentFixture.h"

#include "BRFramework/chart/BRChartArea.h"
#include "BRFramework/chart/axes/BRChartVerticalAxis.h"
#include "BRFramework/chart/settings/BRChartPreferences.h"
#include "BRFramework/widgets/BRChartView.h"
#include "support/TrackSamples.h"

#include <QAbstractScrollArea>
#include <QScrollBar>

using namespace apptest;

namespace {

// An hour's run with heart rate and cadence, a lap every ten minutes.
ActivityPtr runWithHeartrateAndCadence(double start)
{
    std::vector<testsupport::Sample> samples;
    for (int i = 0; i < 3600; ++i)
        samples.push_back({.t = double(i),
                           .east = i * 3.0,
                           .north = 300 * std::sin(i / 500.0),
                           .altitude = 420 + 30 * std::sin(i / 500.0),
                           .distance = i * 3.0,
                           .speed = 3.0,
                           .heartrate = int64_t(150 + 20 * std::sin(i / 300.0)),
                           .cadence = int64_t(84 + 4 * std::sin(i / 200.0)),
                           .split = i > 0 && i % 600 == 0});
    ActivityPtr run = testsupport::activityOfSamples(samples, start);
    run->setActivityTypeId(QStringLiteral("Running"));
    run->setLocation(QStringLiteral("Sensor run"));
    return run;
}

struct Plot {
    QString series;
    double height;
    const BRChartSeriesDisplayController* controller;
};

// Every series' plot in the chart: where its values are drawn, without the scope bar, the axes'
// labels and the section band.
void collectPlots(const BRChartArea& area, std::vector<Plot>& plots)
{
    for (const auto& sub : area.areas()) collectPlots(*sub, plots);
    for (const auto& controller : area.displayControllers())
        plots.push_back({controller->series()->title(), controller->contentRect().height(), controller.get()});
}

} // namespace

struct KesaWindowChartPlotsTest : shownwindow::ShownDocumentFixture {
    ActivityPtr run;

    void openWithTheRun()
    {
        openDocument(KesaWindowController::List, [&](KesaData& data) {
            run = runWithHeartrateAndCadence(7.4e8 + 86400.0 * 30);
            data.addActivitiesNotUndoable({run});
            data.athlete()->addItemToHistoryForDate(platform::Date(7.3e8), 70, 50, 190, 50, false);
        });
        run = activityAt(QStringLiteral("Sensor run"));
        ASSERT_TRUE(run);
    }
    void settle()
    {
        for (int step = 0; step < 8; ++step) clock.advance(0.25);
    }
};

// At the window's opening size and the sizes a user gives it, every plot of the default layout is
// tall enough to read, a pie's legend shows its names whole, and the column scrolls exactly when the
// pane cannot hold them all.
TEST_F(KesaWindowChartPlotsTest, EveryPlotIsReadableAtEveryWindowSize)
{
    shownwindow::CapturedMessages messages;
    openWithTheRun();
    clickInList(run);
    settle();
    BRChartView& chart = *window->chartViewController()->chart();
    auto* column = qobject_cast<QAbstractScrollArea*>(chart.parentWidget()->parentWidget());
    ASSERT_TRUE(column);

    // The window's opening size, and a laptop's and a desktop's window.
    for (const QSize size : {QSize(1000, 680), QSize(1280, 800), QSize(1600, 1000)}) {
        SCOPED_TRACE(testing::Message() << size.width() << " x " << size.height());
        window->window()->resize(size);
        settle();
        std::vector<Plot> plots;
        collectPlots(chart.mainArea(), plots);
        ASSERT_GE(plots.size(), 6u);
        for (const Plot& plot : plots) {
            EXPECT_GE(plot.height, 40.0) << qPrintable(plot.series);
            EXPECT_GT(plot.controller->series()->count(), 0) << qPrintable(plot.series) << " has values";
            const BRChartVerticalAxis& axis = plot.controller->verticalAxis();
            if (plot.controller->series()->displayType() != BRChartDisplayTypePie) continue;
            EXPECT_GT(axis.width(), 0.0) << qPrintable(plot.series) << ": a legend";
            const auto& attributes = chart.preferences()->verticalAxisLabelTextAttributes();
            for (const BRChartAxisEntry& entry : axis.entries()) {
                const double room = entry.displayRect.width() - entry.displayRect.height() - 4;
                EXPECT_GE(room, std::ceil(axis.measureText(entry.text, attributes).width())) << qPrintable(entry.text);
            }
        }
        const bool tooShort = chart.minimumReadableHeight() > column->viewport()->height();
        EXPECT_EQ(column->verticalScrollBar()->isVisible(), tooShort) << "pane " << column->height();
    }
    EXPECT_EQ(messages.keyErrors(), QStringList());
}

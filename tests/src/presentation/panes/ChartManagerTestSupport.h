/*
 * Sets up a complete chart manager in one object so that tests can work on the series it builds.
 * ManagedChart sizes the main area, hangs its layer into the compositor, creates the manager from
 * the chart preferences and a configuration holding the test's items, and attaches area and host
 * last. A test then passes in activities made by run, changes the items it still holds or calls
 * the manager, and reads the resulting series back from the main area.
 */
#pragma once

// A chart manager over a real chart main area without a view: its layer hosted by a compositor,
// a host that records the add-series button, the document's chart settings and one setup whose
// items the test names; activities made from sample tables.
#include "BRFramework/chart/BRChartMainArea.h"
#include "platform/layers/LayerCompositor.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/presentation/panes/ChartViewManagementController.h"
#include "support/TrackSamples.h"

#include <cmath>
#include <memory>
#include <vector>

namespace charttest {

// The manager's question whether the button is showing is answered from the same flag that its
// show and remove calls set, so the answer agrees with what it did before. The shown counter is
// not lowered by a removal and therefore tells a repeated showing from a single one.
class RecordingManagementHost final : public ChartViewManagementHost {
public:
    void showAddSeriesButton() override
    {
        showing = true;
        ++shown;
    }
    void removeAddSeriesButton() override { showing = false; }
    bool isShowingAddSeriesButton() const override { return showing; }
    void setSeriesButtonDelegateToManager(bool enabled) override { delegateInstalled = enabled; }

    bool showing = false;
    int shown = 0;
    bool delegateInstalled = false;
};

inline KesaDocumentChartConfigurationItemPtr lineItem(KLChartType type, KesaChartDisplayType display = KesaChartDisplayTypeLine)
{
    return KesaDocumentChartConfigurationItem::itemWithChartType(type, KesaChartItemKindPlain, KesaChartValueTypeAverage,
                                                                  display);
}

inline KesaDocumentChartConfigurationItemPtr kindItem(KLChartType type, KesaChartItemKind kind,
                                                      KesaChartDisplayType display = KesaChartDisplayTypeBar)
{
    return KesaDocumentChartConfigurationItem::itemWithChartType(type, kind, KesaChartValueTypeAverage, display);
}

// A setup under key with the items and the default zones.
inline KesaDocumentVariableConfigurationItemPtr setupWithItems(const QString& key,
                                                              KesaDocumentChartConfiguration::Items items)
{
    // Zones and track preferences are new objects for each setup, so a test can change its zones
    // without touching those of another chart.
    return KesaDocumentVariableConfigurationItem::configurationWithKey(
        key, KesaDocumentChartConfiguration::configurationWithItems(std::move(items)),
        std::make_shared<KesaDocumentZonesPreferences>(), std::make_shared<KesaDocumentTrackPreferences>());
}

// n samples a second apart: 3 m each, heart rate around 140; distance and heart rate as asked.
inline ActivityPtr run(int n = 600, bool distance = true, bool heartrate = true, double start = 800000000.0)
{
    std::vector<testsupport::Sample> samples;
    for (int i = 0; i < n; ++i) {
        testsupport::Sample s{.t = double(i)};
        if (distance) s.distance = 3.0 * i;
        // The sine keeps the heart rate between 130 and 150 and repeats about every 126 samples,
        // so a run of 600 passes through the whole span several times.
        if (heartrate) s.heartrate = int64_t(140 + 10 * std::sin(i * 0.05));
        samples.push_back(s);
    }
    return testsupport::activityOfSamples(samples, start);
}

// The first values and the names of points, for comparing a series with what the cruncher answers.
inline std::vector<double> valuesOf(std::span<const BRChartPoint> points)
{
    std::vector<double> values;
    for (const BRChartPoint& p : points) values.push_back(p.valueAtIndex(0));
    return values;
}

inline QStringList namesOf(std::span<const BRChartPoint> points)
{
    QStringList names;
    for (const BRChartPoint& p : points) names << p.displayName();
    return names;
}

// Members are initialised in declaration order, and main is built from preferences, so preferences
// must stay declared above it. The manager is created in the constructor's body, once the members
// it is given exist. Derived charts replace that manager with one that has a coordinator.
struct ManagedChart {
    explicit ManagedChart(KesaDocumentChartConfiguration::Items items = {lineItem(KLSpeedChartType),
                                                                         lineItem(KLHeartRateChartType)},
                          ChartViewManagementMode mode = ChartViewManagementModeActivity)
        : variable(KesaDocumentVariableConfiguration::initWithDefaultVariableConfigurationItem(
              setupWithItems(QString(), std::move(items))))
    {
        main->setFrame(platform::Rect(0, 0, 900, 600));
        compositor.setRootLayer(main->layer());
        compositor.setViewSize({900, 600});
        manager = ChartViewManagementController::create(chartPreferences, variable, nullptr, nullptr, nullptr, mode);
        manager->setShowAxisUnitLabels(true);
        manager->setChart(main, &host);
    }
    ~ManagedChart()
    {
        // The manager was handed the plain address of host, so it goes first, while host and main
        // are still alive. The compositor then drops the root layer before the members themselves
        // are destroyed.
        manager.reset();
        compositor.setRootLayer(nullptr);
    }

    const KesaDocumentChartConfiguration::Items& items() const
    {
        return variable->defaultConfiguration()->chartConfiguration()->items();
    }
    // Finds a series by the bare identifier of its chart type. A distribution has "/Distribution"
    // appended to its identifier and is looked up with seriesWithId instead.
    std::shared_ptr<BRChartSeries> series(KLChartType type) const { return main->seriesWithId(KLChartTypeIdentifier(type)); }

    std::shared_ptr<KesaDocumentChartPreferences> chartPreferences = std::make_shared<KesaDocumentChartPreferences>();
    std::shared_ptr<KesaDocumentVariableConfiguration> variable;
    std::shared_ptr<BRChartPreferences> preferences = std::make_shared<BRChartPreferences>();
    std::shared_ptr<BRChartMainArea> main = std::make_shared<BRChartMainArea>(preferences, nullptr);
    platform::LayerCompositor compositor;
    RecordingManagementHost host;
    std::shared_ptr<ChartViewManagementController> manager;
};

} // namespace charttest

/*
 * Fills the activity or history chart from a list of activities and the active configuration, and
 * keeps the chart's layout with that configuration. New activities are sorted and stored, the old
 * layout is saved, and updateChartReplacing then picks the configuration, runs the builder for the
 * mode and swaps the finished series into the chart. While it runs, builders deliver through
 * addBuiltSeries into a local list, so the old series stay in place and can give up their point
 * arrays. Each series carries a represented object naming its item and activity, which is how
 * later updates and recycling find it. A chart must be set before anything is drawn.
 */
#include "src/presentation/panes/ChartViewManagementController.h"

#include "BRFramework/chart/BRChartMainArea.h"
#include "BRFramework/chart/settings/BRChartNumberFormatter.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Log.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentChartPreferences.h"
#include "src/core/settings/KesaDocumentHistoryPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/units/TimeIntervalValueTransformer.h"
#include "src/presentation/panes/ChartLayoutIndex.h"
#include "src/presentation/panes/ChartObservations.h"
#include "src/presentation/panes/ChartStepDistanceLedger.h"
#include "src/presentation/panes/KesaSelectionCoordinatorLinks.h"

#include <algorithm>

namespace {

// The chart engine's grey-picture bit (8) plus 2: every picture of the chart is grey.
constexpr uint64_t kGreyPicturePrintOptions = 10;

// Order for the activity chart. The first activity after sorting also decides which configuration
// updateChartReplacing uses.
bool earlierBySelectionOrder(const std::shared_ptr<Activity>& a, const std::shared_ptr<Activity>& b)
{
    return a->selectionOrderIndex() < b->selectionOrderIndex();
}

// An activity without a date counts as 0.0, the reference date itself: it sorts before one at
// 100.0 and after one at -100.0.
bool earlierByDate(const std::shared_ptr<Activity>& a, const std::shared_ptr<Activity>& b)
{
    const double da = a->date() ? a->date()->timeIntervalSinceReferenceDate : 0.0;
    const double db = b->date() ? b->date()->timeIntervalSinceReferenceDate : 0.0;
    return da < db;
}

} // namespace

// Built in two steps because the coordinators' weak links need an object that a shared_ptr already
// owns, which is not yet so inside the constructor.
std::shared_ptr<ChartViewManagementController> ChartViewManagementController::create(
    std::shared_ptr<KesaDocumentBaseChartPreferences> basePreferences,
    std::shared_ptr<KesaDocumentVariableConfiguration> variableConfiguration, std::shared_ptr<KesaSegments> segments,
    std::shared_ptr<BRChartSeriesDelegate> activitySelectionCoordinator,
    std::shared_ptr<BRChartSeriesDelegate> athleteSelectionCoordinator, ChartViewManagementMode mode)
{
    std::shared_ptr<ChartViewManagementController> manager(new ChartViewManagementController(
        std::move(basePreferences), std::move(variableConfiguration), std::move(segments),
        std::move(activitySelectionCoordinator), std::move(athleteSelectionCoordinator), mode));
    // The coordinators reach the manager through a weak link, which ends when the manager goes.
    if (auto* coordinator = dynamic_cast<KesaSelectionCoordinatorLinks*>(manager->m_activitySelectionCoordinator.get()))
        coordinator->setChartController(manager);
    if (auto* coordinator = dynamic_cast<KesaSelectionCoordinatorLinks*>(manager->m_athleteSelectionCoordinator.get()))
        coordinator->setChartController(manager);
    manager->addPreferencesObservers();
    manager->subscribeToNotifications();
    return manager;
}

// The two casts read the member m_basePreferences, since the parameter has been moved from by
// then. That member must therefore stay declared before m_chartPreferences and
// m_historyPreferences. A cast that does not fit the given preferences leaves its pointer null,
// and later code tests for that.
ChartViewManagementController::ChartViewManagementController(
    std::shared_ptr<KesaDocumentBaseChartPreferences> basePreferences,
    std::shared_ptr<KesaDocumentVariableConfiguration> variableConfiguration, std::shared_ptr<KesaSegments> segments,
    std::shared_ptr<BRChartSeriesDelegate> activitySelectionCoordinator,
    std::shared_ptr<BRChartSeriesDelegate> athleteSelectionCoordinator, ChartViewManagementMode mode)
    : m_basePreferences(std::move(basePreferences)),
      m_variableConfiguration(std::move(variableConfiguration)),
      m_chartPreferences(std::dynamic_pointer_cast<KesaDocumentChartPreferences>(m_basePreferences)),
      m_historyPreferences(std::dynamic_pointer_cast<KesaDocumentHistoryPreferences>(m_basePreferences)),
      m_activitySelectionCoordinator(std::move(activitySelectionCoordinator)),
      m_athleteSelectionCoordinator(std::move(athleteSelectionCoordinator)),
      m_segments(std::move(segments)),
      m_mode(mode),
      m_preferenceObservations(std::make_unique<ChartObservations>(this)),
      m_configurationObservations(std::make_unique<ChartObservations>(this)),
      m_activityObservations(std::make_unique<ChartObservations>(this))
{
}

ChartViewManagementController::~ChartViewManagementController()
{
    setCurrentConfiguration(nullptr);
    // The observations were given a plain pointer to this object, so they are ended while its
    // members still exist.
    m_preferenceObservations->clear();
    m_activityObservations->clear();
}

// ---- The chart ----

void ChartViewManagementController::setChart(std::shared_ptr<BRChartMainArea> chart, ChartViewManagementHost* host)
{
    // Stored before the early return, so a new host takes effect even when the chart stays the
    // same.
    m_host = host;
    if (chart == m_chart) return;
    m_chart = std::move(chart);
    if (!m_chart) return;
    BRChartPreferences& preferences = *m_chart->preferences();
    preferences.numberFormatter()->setTimeIntervalTransformer(std::make_shared<TimeIntervalValueTransformer>());
    if (m_chartPreferences) {
        preferences.setShowGridLines(m_chartPreferences->showGridLines());
        // The preference says hidden and the chart asks for shown, hence the negation.
        preferences.setShowSelectionMetrics(!m_chartPreferences->selectionMetricsHidden());
    } else if (m_historyPreferences) {
        preferences.setShowGridLines(m_historyPreferences->showGridLines());
        preferences.setShowSelectionMetrics(false);
    }
    preferences.setPrintOptions(kGreyPicturePrintOptions);
}

// ---- Feeding and redrawing ----

void ChartViewManagementController::setupChartForActivities(Activities activities, std::optional<Activities> unfiltered)
{
    // Holds the object until the method ends, in case something called on the way drops the last
    // outside reference.
    const auto keepAlive = shared_from_this();
    // Must come before m_currentActivities is replaced below; the new list gets its observers once
    // it is stored.
    removeObserverFromActivities();
    const auto order = m_mode == ChartViewManagementModeActivity ? earlierBySelectionOrder : earlierByDate;
    // Null entries go first because both comparators dereference their arguments. The sort is
    // stable, so activities with equal keys keep the order they came in.
    std::erase(activities, nullptr);
    std::stable_sort(activities.begin(), activities.end(), order);
    // A missing unfiltered list stays missing, which differs from an empty one.
    if (unfiltered) {
        std::erase(*unfiltered, nullptr);
        std::stable_sort(unfiltered->begin(), unfiltered->end(), order);
    }
    m_currentActivities = std::move(activities);
    m_unfilteredActivities = std::move(unfiltered);
    addObserverForActivities();
    saveLayoutAndUpdateChart();
}

// The layout is saved first because the update may switch m_currentConfiguration, and saveLayout
// writes into the index of whichever configuration is current. Without a chart, the activities
// stay stored and nothing is drawn.
void ChartViewManagementController::saveLayoutAndUpdateChart()
{
    if (!m_chart) return;
    saveChartLayoutInPreferences();
    updateChartReplacing(true);
}

// The picture must be taken before the chart is cleared. An empty chart takes none, so the
// previous picture stays as the placeholder. The scale is at least 1: a layer scale of 0 gives
// 1.0, one of 2 gives 2.0.
void ChartViewManagementController::saveLayoutAndClearChart()
{
    if (!m_chart) return;
    // Pictured at the pixels per point the host shows the chart at.
    if (!m_chart->data().empty())
        m_chartImagePlaceholder = m_chart->imageRepresentation(std::max(1.0, m_chart->layer()->contentsScale()));
    saveChartLayoutInPreferences();
    m_chart->clear();
}

// Clears first and leaves the layout index untouched, for when the layout on screen is not worth
// keeping.
void ChartViewManagementController::updateChartWithoutSavingLayout()
{
    if (m_chart) m_chart->clear();
    updateChart();
}

void ChartViewManagementController::updateChart()
{
    updateChartReplacing(false);
}

// m_builtSeries is set just while updateChartReplacing runs its builders; at other times a new
// series goes straight into the chart.
void ChartViewManagementController::addBuiltSeries(const SeriesPtr& series)
{
    if (m_builtSeries)
        m_builtSeries->push_back(series);
    else
        m_chart->addSeries(series);
}

// Builds the new series while the old ones are still in the chart, because their point arrays are
// reused and, if building fails, the old chart is what gets pictured. With pictureOnFailure false,
// a failed build shows the last stored picture instead.
void ChartViewManagementController::updateChartReplacing(bool pictureOnFailure)
{
    if (!m_chart) return;
    const auto keepAlive = shared_from_this();
    ++m_chartUpdateCount;
    std::vector<SeriesPtr> built;
    // This and m_stepLedger point at locals of this call, so both are reset before it returns.
    m_builtSeries = &built;
    ChartStepDistanceLedger steps;
    m_stepLedger = &steps;
    bool succeeded = false;
    if (m_mode == ChartViewManagementModeHistory) {
        if ((!m_currentActivities.empty() || !m_athleteHistory.empty()) && m_variableConfiguration) {
            setCurrentConfiguration(m_variableConfiguration->activeConfiguration());
            succeeded = setupHistoryChart();
        }
    } else if (!m_currentActivities.empty() && m_variableConfiguration) {
        // With several activities, the first in selection order decides the configuration for all
        // of them.
        setCurrentConfiguration(m_variableConfiguration->configurationForActivity(m_currentActivities.front().get()));
        collectRecyclablePoints();
        succeeded = setupActivityChart();
        m_recyclablePoints.clear();
    }
    m_builtSeries = nullptr;
    m_stepLedger = nullptr;
    // Has to come before the clear below, which would leave nothing to picture.
    if (!succeeded && pictureOnFailure) saveLayoutAndClearChart();
    m_chart->clear();
    for (const SeriesPtr& series : built) m_chart->addSeries(series);
    if (succeeded) {
        m_chart->setPlaceholderImage(QImage(), false);
        // Comes after the series are added, since suitableLayoutForChart looks the layout up by
        // the identifiers of the series in the chart.
        m_chart->arrangeSeriesUsingLayout(suitableLayoutForChart());
    } else {
        m_chart->setPlaceholderImage(m_chartImagePlaceholder, true);
    }
}

// Lists the series about to be replaced, by item, including sub-series. A parent of several
// activities is passed over, as its represented object has no activity. The keys are plain
// pointers, so the map is emptied again as soon as the build ends.
void ChartViewManagementController::collectRecyclablePoints()
{
    m_recyclablePoints.clear();
    for (const SeriesPtr& series : m_chart->data()) {
        const auto note = [this](const SeriesPtr& one) {
            const auto represented = representedObjectOfSeries(*one);
            if (represented && represented->item() && represented->activity())
                m_recyclablePoints[represented->item().get()].push_back({represented->activity().get(), one});
        };
        note(series);
        for (const auto& sub : series->subSeries()) note(sub);
    }
}

// Finds an already allocated array for a series' points, to spare a new allocation. The result may
// come from the series itself, from a replaced one, or be empty.
std::vector<BRChartPoint> ChartViewManagementController::recycledPointsFor(BRChartSeries& series,
                                                                          const KesaDocumentChartConfigurationItem* item,
                                                                          const Activity* activity)
{
    // A series refilled in place hands back its own array; a new one takes the replaced series' of
    // its activity, or else of another activity no longer (or not yet) built.
    std::vector<BRChartPoint> storage = series.takePoints();
    const auto found = m_recyclablePoints.find(item);
    if (found == m_recyclablePoints.end()) return storage;
    auto& candidates = found->second;
    auto chosen = std::find_if(candidates.begin(), candidates.end(),
                               [activity](const RecyclableSeries& one) { return one.activity == activity; });
    // Another activity's array is taken only when the series brought no storage of its own. If A
    // and B were shown and now C and A are built, C takes A's array, and A then finds just B's
    // left and takes that.
    if (chosen == candidates.end() && storage.capacity() == 0) chosen = candidates.begin();
    if (chosen == candidates.end()) return storage;
    const SeriesPtr replaced = chosen->series.lock();
    // Removed from the list so that no array is handed out twice.
    candidates.erase(chosen);
    // The series' own points were already taken above, so finding itself must not overwrite them
    // with what is left. A replaced series that is gone leaves the storage as it was.
    if (replaced && replaced.get() != &series) storage = replaced->takePoints();
    return storage;
}

// Reads m_dataAvailability, so it must run after that has been updated. Without chart preferences
// the basis is distance; with neither coordinates nor distances it falls back to time. The base
// unit is then 1.0 for time, and for distance 1000 metres or the metres in a mile.
void ChartViewManagementController::updateBasisAndBaseUnit()
{
    m_chartBasis = m_chartPreferences ? m_chartPreferences->chartBasis() : KesaChartBasisDistance;
    if (!m_dataAvailability.coordinatesAvailable && !m_dataAvailability.distanceAvailable)
        m_chartBasis = KesaChartBasisTime;
    if (m_chartBasis == KesaChartBasisTime)
        m_baseUnit = 1.0;
    else
        m_baseUnit = AppPreferences::sharedPreferences().metricUnitsForDistance() ? 1000.0 : units::kMetresPerMile;
}

void ChartViewManagementController::prepareToolButton()
{
    if (m_host) m_host->setSeriesButtonDelegateToManager(true);
    m_chart->setToolButtonMenu(menuForChart());
    m_chart->setToolButtonTitle(platform::localized(QStringLiteral("CTB:Add Series")));
}

// Succeeds if at least one item of the configuration was built. Items whose type has no data in
// these activities are skipped, so a full configuration can still yield nothing and lead to the
// placeholder.
bool ChartViewManagementController::setupActivityChart()
{
    if (m_currentActivities.empty()) return false;
    KesaChartAvailabilityUpdateWithActivities(m_currentActivities, m_dataAvailability,
                                              AppPreferences::sharedPreferences().unitOptions());
    updateBasisAndBaseUnit();
    if (!m_printableChart) prepareToolButton();
    bool built = false;
    if (m_currentConfiguration && m_currentConfiguration->chartConfiguration())
        for (const auto& item : m_currentConfiguration->chartConfiguration()->items())
            if (item && KesaChartTypeIsAvailable(uint32_t(item->chartType()), m_dataAvailability)) buildItem(item, &built);
    showOrRemoveAddSeriesButton(built);
    return built;
}

// The null series tells each builder to create one; updateSeriesForConfigurationItem calls the
// same builders with an existing series. The flag is set once a builder has run and is left alone
// for other kinds, so one earlier success is not undone.
void ChartViewManagementController::buildItem(const KesaDocumentChartConfigurationItemPtr& item, bool* built)
{
    switch (item->kind()) {
    case KesaChartItemKindPlain: setupDefaultChartSeries(nullptr, item); break;
    case KesaChartItemKindDistribution: setupDistributionChartSeries(nullptr, item); break;
    case KesaChartItemKindBests: setupBestsChartSeries(nullptr, item); break;
    case KesaChartItemKindSwim: setupSwimChartSeries(nullptr, item); break;
    default:
        // The add-series menu offers athlete types only where they are available.
        BR_ASSERT(item->kind() != KesaChartItemKindAthlete && "Athlete chart types not allowed here");
        return;
    }
    *built = true;
}

// The button appears when nothing was built although the activities have some data, so that there
// is something to add. With a built series, or with no data at all, it is removed.
void ChartViewManagementController::showOrRemoveAddSeriesButton(bool setupSucceeded)
{
    if (!m_host) return;
    if (setupSucceeded || !KesaChartAvailabilityHasAnyData(m_dataAvailability)) {
        m_host->removeAddSeriesButton();
        return;
    }
    if (!m_host->isShowingAddSeriesButton()) m_host->showAddSeriesButton();
}

void ChartViewManagementController::addNewSeriesToLayout()
{
    // The same menu object as the tool button's, filled afresh.
    rebuildMenuForChart();
    if (m_host && m_addItemMenu && !m_addItemMenu->items.empty()) m_host->popUpAddSeriesMenu(m_addItemMenu);
}

void ChartViewManagementController::saveChartLayoutInPreferences()
{
    if (m_chart) saveLayout(m_chart->saveLayout());
}

bool ChartViewManagementController::isChartTypeAvailable(KLChartType type) const
{
    return m_mode == ChartViewManagementModeHistory || KesaChartTypeIsAvailable(uint32_t(type), m_dataAvailability);
}

// Compares item pointers, not contents, and looks at top-level series. For several activities the
// result is thus the parent, from which setupActivitySeriesTree reaches the sub-series.
ChartViewManagementController::SeriesPtr
ChartViewManagementController::seriesForConfigurationItem(const KesaDocumentChartConfigurationItem* item) const
{
    if (!m_chart || !item) return nullptr;
    for (const auto& series : m_chart->data()) {
        const auto represented = representedObjectOfSeries(*series);
        if (represented && represented->item().get() == item) return series;
    }
    return nullptr;
}

std::shared_ptr<ChartSeriesRepresentedObject>
ChartViewManagementController::representedObjectOfSeries(const BRChartSeries& series)
{
    return std::dynamic_pointer_cast<ChartSeriesRepresentedObject>(series.representedObject());
}

// Null for a parent series, which stands for several activities, and for a series without a
// represented object of this kind.
ChartViewManagementController::ActivityPtr
ChartViewManagementController::activityRepresentedBySeries(const BRChartSeries& series)
{
    const auto represented = representedObjectOfSeries(series);
    return represented ? represented->activity() : nullptr;
}

int64_t ChartViewManagementController::trackCountOfActivity(const Activity& activity)
{
    const TrackPointVector* track = activity.track();
    return track ? int64_t(track->size()) : 0;
}

// ---- Layout index ----

platform::ValueDictionary* ChartViewManagementController::layoutIndex() const
{
    if (!m_currentConfiguration || !m_currentConfiguration->chartConfiguration()) return nullptr;
    return &m_currentConfiguration->chartConfiguration()->layoutIndex();
}

// Without a current chart configuration there is nowhere to store the layout, and it is dropped.
void ChartViewManagementController::saveLayout(const platform::Value& layout)
{
    if (platform::ValueDictionary* index = layoutIndex()) chartlayoutindex::saveLayout(*index, layout);
}

// The choice depends on which series are in the chart and on carousel mode. An empty value means
// there is no chart or no index.
platform::Value ChartViewManagementController::suitableLayoutForChart() const
{
    const platform::ValueDictionary* index = layoutIndex();
    if (!m_chart || !index) return {};
    return chartlayoutindex::suitableLayoutForSeriesIDs(m_chart->allSeriesIdentifiers(), *index,
                                                        m_chart->preferences()->usesCarouselMode());
}

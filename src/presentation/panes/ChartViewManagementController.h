#pragma once

#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"
#include "platform/input/PopupMenu.h"
#include "BRFramework/chart/series/BRChartSeries.h"
#include "src/core/charts/KesaChartAvailability.h"
#include "src/core/settings/KesaDocumentChartConfigurationItem.h"

#include <QImage>
#include <QString>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Activity;
class BRChartArea;
class BRChartMainArea;
class BRChartSeries;
class BRChartSeriesDelegate;
class ChartStepDistanceLedger;
class KesaActivityTypes;
class KesaAthlete;
class KesaAthleteWeightHistoryItem;
class KesaActivitySegment;
class KesaSelectionLock;
class KesaZonesDistributionIndexServices;
class KesaDocumentBaseChartPreferences;
class KesaDocumentChartPreferences;
class KesaDocumentHistoryPreferences;
class KesaDocumentVariableConfiguration;
class KesaDocumentVariableConfigurationItem;
class KesaDocumentZone;
class KesaDocumentZones;
class KesaDocumentZonesPreferences;
class KesaPrefsPrimaryChartType;
class KesaSegments;
class ChartObservations;
class KesaDataCruncher;

// What a chart manager shows: the track data of the selected activities (activity chart) or
// calendar charts over activities and the athlete log (history chart). Fixed at creation.
enum ChartViewManagementMode : int32_t {
    ChartViewManagementModeActivity = 0,
    ChartViewManagementModeHistory = 1,
};

// What the manager asks of the widget that shows its chart: the centred add-series button, and
// whether the manager answers the chart's series-button (accessory popover) requests. A manager
// without a host (chart images, tests) shows no button.
class ChartViewManagementHost {
public:
    virtual ~ChartViewManagementHost() = default;
    // Shows the button over the chart (a second call while it is shown changes nothing); its
    // press calls ChartViewManagementController::addNewSeriesToLayout.
    virtual void showAddSeriesButton() = 0;
    virtual void removeAddSeriesButton() = 0;
    virtual bool isShowingAddSeriesButton() const = 0;
    // The manager becomes (true) the chart view's series-button delegate.
    virtual void setSeriesButtonDelegateToManager(bool enabled) = 0;
    // Pops the add-series menu up over the add-series button (the menu's actions run while it is
    // open, or after; the host may go meanwhile). A host without a button shows nothing.
    virtual void popUpAddSeriesMenu(const platform::PopupMenuPtr& menu) { (void)menu; }
};

// What a series' accessory popover shows, as the manager decides it (the widget side builds it):
// nothing, the zones editor of the series' chart type, or the configuration popover of its item.
struct ChartSeriesAccessory {
    enum class Content { None, Zones, Item };
    Content content = Content::None;
    KesaDocumentChartConfigurationItemPtr item;
    // Zones: the zone set edited; nautical units when every shown activity uses them.
    std::shared_ptr<KesaDocumentZones> zones;
    bool useNauticalUnits = false;
    // Item: the interface variant by name ("ChartConfigurationDefaultItemView", ...), the manager's
    // base preferences, the current setup's zones (activity charts only) and the flags.
    QString interfaceName;
    std::shared_ptr<KesaDocumentBaseChartPreferences> chartPreferences;
    std::shared_ptr<KesaDocumentZonesPreferences> zonesPreferences;
    bool hideRemoveButton = false;
    bool renameLineAverage = false;
    bool showGearChangeEventCheckBox = false;
};

// The represented object of every series the manager builds: the configuration item it shows
// and, on a series of one activity, that activity (absent on parent series).
class ChartSeriesRepresentedObject : public platform::Object {
public:
    ChartSeriesRepresentedObject(KesaDocumentChartConfigurationItemPtr item, std::shared_ptr<Activity> activity)
        : m_item(std::move(item)), m_activity(std::move(activity))
    {
    }
    const char* className() const override { return "ChartSeriesRepresentedObject"; }
    const KesaDocumentChartConfigurationItemPtr& item() const { return m_item; }
    const std::shared_ptr<Activity>& activity() const { return m_activity; }

private:
    KesaDocumentChartConfigurationItemPtr m_item;
    std::shared_ptr<Activity> m_activity;
};

// The chart manager: feeds one chart (its BRChartMainArea, never a widget) with one series per item
// of the current setup's chart configuration, computed by the data cruncher from the current
// activities, and keeps it current as settings, zones and activities change.
//
// Update cycle (updateChart): the setup of the primary activity (activity chart) or the variable
// configuration's active one (history chart) becomes current; its items are built in order; when
// one was built the chart arranges its series with the layout suitableLayoutForChart finds, else it
// shows the grey picture of the chart as it last looked (chartImagePlaceholder) and, for an
// activity chart whose activities have some data, the host's add-series button. Each feed and
// each change that affects every series saves the present arrangement in the layout index of the
// current setup before the chart is cleared.
//
// Which item kinds build what. Activity chart: kind 0 a sequence or splits series (+Sequences.cpp),
// kind 1 a zone or gear distribution pie (+Distribution.cpp), kind 2 best-effort bars
// (+Bests.cpp), kind 3 pool lengths (+Swim.cpp), each with a sub-series per activity when several
// are shown (+SeriesTree.cpp); an athlete item there is a contract violation (asserted, skipped).
// History chart: one series per item over the whole activity list or the athlete log, calendar
// and stress series for kinds 0 and 1 (+History.cpp), bests (+Bests.cpp), athlete values
// (+Athlete.cpp); kind 3 builds none. The history set-up succeeds when some series has a point.
//
// Selections (+Selections.cpp): a range of track indexes (or athlete-log indexes) is put onto the
// series that accept it, mapped to the points holding its ends; a rebuilt series gets its
// selections back at the same ranges while the activity coordinator is blocked (KesaSelectionLock).
//
// Observation (+Observation.cpp): every key-value registration and notification subscription is
// recorded and removed exactly (registrationCount); preference observers and the switch and
// segment subscriptions live as long as the manager, item and zone observers as long as their setup
// is current, activity observers as long as their activity is shown (activity charts only). Every
// change acts at once, on the main thread, inside the change, except the athlete's log: while an
// activity chart shows activities, a change of the log (a new maximum heart rate, say, which
// moves the heart-rate zones and the shares of the maximum) rebuilds the chart once on the next
// turn of the main loop, however many entries and values the change touched.
//
// Lifetime: made with create() and held in a std::shared_ptr; a handler keeps the manager alive
// until it returns, so a client that drops it inside one of its callbacks sees it deleted at the end
// of that callback. The chart main area is shared with its view; the host is a plain pointer its
// owner clears (setChart) before it dies. Main thread only.
class ChartViewManagementController : public std::enable_shared_from_this<ChartViewManagementController>,
                                      public platform::KeyValueObserver {
public:
    using ActivityPtr = std::shared_ptr<Activity>;
    using Activities = std::vector<ActivityPtr>;
    using SeriesPtr = std::shared_ptr<BRChartSeries>;

    // activitySelectionCoordinator becomes the delegate of the series of kinds 0, 2 and 3 (and of
    // history series but the athlete ones), athleteSelectionCoordinator the delegate of athlete
    // series; either may be null. A coordinator that also implements KesaSelectionLock is blocked
    // while a series is rebuilt and gets its selections back.
    static std::shared_ptr<ChartViewManagementController>
    create(std::shared_ptr<KesaDocumentBaseChartPreferences> basePreferences,
           std::shared_ptr<KesaDocumentVariableConfiguration> variableConfiguration,
           std::shared_ptr<KesaSegments> segments, std::shared_ptr<BRChartSeriesDelegate> activitySelectionCoordinator,
           std::shared_ptr<BRChartSeriesDelegate> athleteSelectionCoordinator, ChartViewManagementMode mode);
    ~ChartViewManagementController() override;
    ChartViewManagementController(const ChartViewManagementController&) = delete;
    ChartViewManagementController& operator=(const ChartViewManagementController&) = delete;

    // ---- The chart ----

    // Keeps the chart (nothing for the one held) and sets on its preferences the duration
    // transformer, grid lines and selection metrics from the chart or history preferences, and
    // print options 10 (grey pictures).
    void setChart(std::shared_ptr<BRChartMainArea> chart, ChartViewManagementHost* host = nullptr);
    const std::shared_ptr<BRChartMainArea>& chart() const { return m_chart; }
    void setHost(ChartViewManagementHost* host) { m_host = host; }

    // ---- Client properties ----

    ChartViewManagementMode mode() const { return m_mode; }
    const std::shared_ptr<KesaActivityTypes>& activityTypes() const { return m_activityTypes; }
    void setActivityTypes(std::shared_ptr<KesaActivityTypes> types) { m_activityTypes = std::move(types); }
    const std::shared_ptr<KesaAthlete>& athlete() const { return m_athlete; }
    void setAthlete(std::shared_ptr<KesaAthlete> athlete);
    bool showAxisUnitLabels() const { return m_showAxisUnitLabels; }
    void setShowAxisUnitLabels(bool v) { m_showAxisUnitLabels = v; }
    bool seriesConfigurable() const { return m_seriesConfigurable; }
    void setSeriesConfigurable(bool v) { m_seriesConfigurable = v; }
    bool seriesSupportZoom() const { return m_seriesSupportZoom; }
    void setSeriesSupportZoom(bool v) { m_seriesSupportZoom = v; }
    bool printableChart() const { return m_printableChart; }
    void setPrintableChart(bool v) { m_printableChart = v; }
    const std::vector<std::shared_ptr<KesaAthleteWeightHistoryItem>>& athleteHistory() const { return m_athleteHistory; }
    void setAthleteHistory(std::vector<std::shared_ptr<KesaAthleteWeightHistoryItem>> h) { m_athleteHistory = std::move(h); }
    // What a distribution history counts with: the document's zone index and the setups whose zone
    // sets give the colours (history charts; without a setup store no distribution history is built).
    const std::shared_ptr<KesaZonesDistributionIndexServices>& zonesDistributionIndex() const
    {
        return m_zonesDistributionIndex;
    }
    void setZonesDistributionIndex(std::shared_ptr<KesaZonesDistributionIndexServices> index)
    {
        m_zonesDistributionIndex = std::move(index);
    }
    const std::shared_ptr<KesaDocumentVariableConfiguration>& variableConfigurationForDistributionHistory() const
    {
        return m_variableConfigurationForDistributionHistory;
    }
    void setVariableConfigurationForDistributionHistory(std::shared_ptr<KesaDocumentVariableConfiguration> v)
    {
        m_variableConfigurationForDistributionHistory = std::move(v);
    }

    const std::shared_ptr<KesaDocumentBaseChartPreferences>& basePreferences() const { return m_basePreferences; }
    const std::shared_ptr<KesaDocumentVariableConfiguration>& variableConfiguration() const
    {
        return m_variableConfiguration;
    }
    const std::shared_ptr<KesaDocumentChartPreferences>& chartPreferences() const { return m_chartPreferences; }
    const std::shared_ptr<KesaDocumentHistoryPreferences>& historyPreferences() const { return m_historyPreferences; }
    const std::shared_ptr<KesaDocumentVariableConfigurationItem>& currentConfiguration() const
    {
        return m_currentConfiguration;
    }
    const Activities& currentActivities() const { return m_currentActivities; }
    const std::optional<Activities>& unfilteredActivities() const { return m_unfilteredActivities; }
    const KesaChartAvailability& dataAvailability() const { return m_dataAvailability; }
    // Metres per x unit on the distance basis, 1 on the time basis.
    double baseUnit() const { return m_baseUnit; }
    int32_t chartBasis() const { return m_chartBasis; }
    const QImage& chartImagePlaceholder() const { return m_chartImagePlaceholder; }
    bool observesActivities() const { return bool(m_chartPreferences); }

    // ---- Feeding and redrawing ----

    // Sorts the activities (activity chart: by selection order; history chart: by date), observes
    // them instead of the ones shown so far, and saves the layout and rebuilds the chart.
    void setupChartForActivities(Activities activities, std::optional<Activities> unfiltered = std::nullopt);
    // Files the chart's layout and rebuilds it; when nothing can be drawn, the chart as it was is
    // pictured (chartImagePlaceholder) before it is cleared.
    void saveLayoutAndUpdateChart();
    // Pictures a chart that has series, files its layout and clears it.
    void saveLayoutAndClearChart();
    void updateChartWithoutSavingLayout();
    void updateChart();
    void saveChartLayoutInPreferences();
    bool isChartTypeAvailable(KLChartType type) const;
    // The chart's series whose item is that very item, or null.
    SeriesPtr seriesForConfigurationItem(const KesaDocumentChartConfigurationItem* item) const;
    static std::shared_ptr<ChartSeriesRepresentedObject> representedObjectOfSeries(const BRChartSeries& series);
    static ActivityPtr activityRepresentedBySeries(const BRChartSeries& series);
    // The samples of the activity's loaded track (0 when it is not loaded).
    static int64_t trackCountOfActivity(const Activity& activity);

    // The add-series button's press: the host pops up the add-series menu (menuForChart).
    void addNewSeriesToLayout();

    // ---- The add-series menu and the series popovers (+Menu.cpp) ----
    //
    // The menu has a section per chart-type list of the base preferences (general, distribution,
    // training stress, bests, swimming, athlete), each a disabled header and the available types
    // sorted by title (localised comparison), one level indented; a type already charted with the
    // section's kind is checked and disabled. Empty sections and their separators are left out.
    // A chosen item adds an item of its type and kind to the current setup, relative to the area
    // whose tool button opened the menu (menuArea), else by rebuilding the chart.

    // The kept menu (the chart's tool-button menu), or null.
    const platform::PopupMenuPtr& addItemMenu() const { return m_addItemMenu; }
    // Drops the kept menu and keeps and answers a new one; null when no section has a type.
    platform::PopupMenuPtr menuForChart();
    // Fills the kept menu object again, so the tool button shows the new items (a manager without a
    // kept menu keeps a new one and gives it to the chart).
    void rebuildMenuForChart();
    platform::PopupMenuPtr buildMenuForChart();
    // One section; menu stays null when no type of the list is available.
    void addItemsToMenu(platform::PopupMenuPtr& menu, KesaChartItemKind kind,
                        const std::vector<std::shared_ptr<KesaPrefsPrimaryChartType>>& types, const char* sectionTitleKey);
    // Whether the current setup has an item of that chart type and kind.
    bool isChartTypeUsed(KLChartType type, KesaChartItemKind kind) const;
    // The area whose tool-button menu is open, or null (the add-series button's menu).
    BRChartArea* contextAreaForMenuItem() const;
    // Adds an item of the type and kind (default display type for the mode) to the current setup and
    // observes it; with an area its series is built, added and selected there and laid out beside
    // it, and the menu rebuilt; without one the chart is set up again.
    void addSeriesToChartForType(KLChartType type, KesaChartItemKind kind, BRChartArea* area);
    // Stops observing the series' item, removes it from the setup and the series from the chart, and
    // rebuilds the menu.
    void removeSeriesFromChart(const SeriesPtr& series);
    // Whether every current activity has gear information (true for none).
    bool allActivitiesHaveGearChangeInfo() const;
    // What the series' accessory popover shows (alternate: the alternate gesture).
    ChartSeriesAccessory accessoryForSeries(const BRChartSeries& series, bool alternate) const;

    // ---- Layout index ----

    // The current setup's layout index; null without a current setup.
    platform::ValueDictionary* layoutIndex() const;
    void saveLayout(const platform::Value& layout);
    platform::Value suitableLayoutForChart() const;

    // ---- Series of kind 0 (ChartViewManagementController+Sequences.cpp) ----

    // Builds (no series given) or refills the series of a kind-0 item for every current activity;
    // the top-level series.
    SeriesPtr setupDefaultChartSeries(const SeriesPtr& series, const KesaDocumentChartConfigurationItemPtr& item);
    bool allActivitiesUseNauticalUnits() const;
    QString unitLabelForChartType(KLChartType type, bool useNauticalUnits) const;
    void setupSeriesMinMaxYValue(BRChartSeries& series, const KesaDocumentChartConfigurationItem& item) const;
    void applyRollingInterpolationOnLineSeries(BRChartSeries& series, const KesaDocumentChartConfigurationItem& item) const;
    void applyRollingInterpolationOnSeries(BRChartSeries& series, const KesaDocumentChartConfigurationItem& item) const;
    void updateZonesOfChartSeries(BRChartSeries& series, const KesaDocumentChartConfigurationItem& item) const;

    // ---- Series of kinds 1 to 3 in the activity chart ----

    // Each builds (no series given) or refills the series of an item for every current activity and
    // answers the top-level series. A distribution of a chart type without a zone set (other than
    // gears) gets neither settings nor points (+Distribution.cpp).
    SeriesPtr setupDistributionChartSeries(const SeriesPtr& series, const KesaDocumentChartConfigurationItemPtr& item);
    SeriesPtr setupBestsChartSeries(const SeriesPtr& series, const KesaDocumentChartConfigurationItemPtr& item);
    SeriesPtr setupSwimChartSeries(const SeriesPtr& series, const KesaDocumentChartConfigurationItemPtr& item);
    // Removes the selections and points of the (sub-)series of one activity, fills it with the
    // distribution of the track range and lays it out again.
    void updateDistributionSeries(const SeriesPtr& series, const KesaDocumentChartConfigurationItemPtr& item,
                                  const ActivityPtr& activity, int64_t fromIndex, int64_t toIndex);
    // Activity chart only: every distribution that follows the selection shows the activity's track
    // range (ends in either order; one sample widened by one). A range outside the track changes
    // nothing.
    void updateDistributionSeriesForActivity(const ActivityPtr& activity, int64_t fromIndex, int64_t toIndex);
    // The best efforts of every current activity that has them, in order.
    std::vector<std::vector<std::shared_ptr<KesaActivitySegment>>> collectSegmentsForAllActivities() const;

    // ---- History series (+History.cpp, +Bests.cpp, +Athlete.cpp) ----

    // By kind: 0 and 1 calendar or stress series, 2 bests, 4 athlete values, else none. A given
    // series is refilled in place; without one a new series is made and added to the chart.
    SeriesPtr setupHistorySeries(const SeriesPtr& series, const KesaDocumentChartConfigurationItemPtr& item);
    SeriesPtr setupHistoryDefaultSeries(const SeriesPtr& series, const KesaDocumentChartConfigurationItemPtr& item);
    SeriesPtr setupHistoryBestsSeries(const SeriesPtr& series, const KesaDocumentChartConfigurationItemPtr& item);
    SeriesPtr setupHistoryAthleteSeries(const SeriesPtr& series, const KesaDocumentChartConfigurationItemPtr& item);
    // Builds the item's new series over the current activities; true when it has a point.
    bool addHistorySeriesWithSortedActivities(const KesaDocumentChartConfigurationItemPtr& item);
    // The date-label granularity of a history interval: daily 1, weekly 2, monthly 3, yearly 5,
    // any other value 2.
    static BRChartTimelineType timelineTypeForInterval(int32_t interval);

    // ---- Selections (+Selections.cpp). Identifiers match by identity. ----

    // For the activity selection coordinator: the selection onto every series and sub-series that
    // accepts a selection of the activity, except `except` (and the sub-series of an excepted top
    // series). Kinds 0 and 3 accept it only in a series of that very activity, kind 1 only in a
    // history chart, kind 2 never, kind 4 always.
    void addOrUpdateSelectionWithId(const platform::ObjectPtr& identifier, const BRChartSeries* except,
                                    int64_t fromIndex, int64_t toIndex, const ActivityPtr& activity);
    // One series offered the selection: the kind rule, then the mapping; true when it took it.
    bool addOrUpdateSelectionWithId(const platform::ObjectPtr& identifier, const SeriesPtr& series, int64_t fromIndex,
                                    int64_t toIndex, const ActivityPtr& activity);
    // Removes those selections from every series and sub-series of the activity, then shows the
    // activity's whole track in its synchronised distributions again.
    void removeSelectionWithIds(const std::vector<platform::ObjectPtr>& identifiers, const ActivityPtr& activity);
    // The metric lines of a track range of the activity (a new KesaQuickMetricsController each
    // time); empty for a range outside the track.
    platform::ValueArray quickMetricsForActivity(const ActivityPtr& activity, int64_t fromIndex, int64_t toIndex) const;

    // For the athlete selection coordinator: the same without the kind rule.
    void addOrUpdateAthleteSelectionWithId(const platform::ObjectPtr& identifier, const BRChartSeries* except,
                                           int64_t fromIndex, int64_t toIndex);
    void removeAthleteSelectionWithIds(const std::vector<platform::ObjectPtr>& identifiers);
    void removeAllAthleteSelections();

    // The mapping of a range onto one series' points (ChartSelectionMapping); true when the
    // selection was set in the series' display controller.
    bool addOrUpdateSelectionWithId(const platform::ObjectPtr& identifier, const SeriesPtr& series, int64_t fromIndex,
                                    int64_t toIndex);

    // ---- Updates of one item's series (ChartViewManagementController+Updates.cpp) ----

    void updateSeriesForConfigurationItem(const KesaDocumentChartConfigurationItemPtr& item);
    void updateSeriesInterpolationForConfigurationItem(const KesaDocumentChartConfigurationItemPtr& item);
    void updateSeriesZonesForConfigurationItem(const KesaDocumentChartConfigurationItemPtr& item);
    void updateSeriesMinMaxYValueForConfigurationItem(const KesaDocumentChartConfigurationItemPtr& item);
    void updateSeriesShowsAverageForConfigurationItem(const KesaDocumentChartConfigurationItemPtr& item);
    void resetDistributionSeriesForConfigurationItem(const KesaDocumentChartConfigurationItemPtr& item);
    void updateChartZonesForZones(const KesaDocumentZones* zones);

    // How many series were built or rebuilt since creation (the tests' and benchmarks' measure of
    // work): whole builds of an item and rebuilds of one item's points.
    int64_t seriesBuildCount() const { return m_seriesBuildCount; }
    // How many update cycles (updateChart) ran since creation.
    int64_t chartUpdateCount() const { return m_chartUpdateCount; }

    // ---- Observation (ChartViewManagementController+Observation.cpp) ----

    // The key-value registrations and notification subscriptions held now.
    int64_t registrationCount() const;
    // Makes setup current, moving the item and zone observers to it; nothing for the current one.
    void setCurrentConfiguration(std::shared_ptr<KesaDocumentVariableConfigurationItem> setup);

private:
    ChartViewManagementController(std::shared_ptr<KesaDocumentBaseChartPreferences> basePreferences,
                                  std::shared_ptr<KesaDocumentVariableConfiguration> variableConfiguration,
                                  std::shared_ptr<KesaSegments> segments,
                                  std::shared_ptr<BRChartSeriesDelegate> activitySelectionCoordinator,
                                  std::shared_ptr<BRChartSeriesDelegate> athleteSelectionCoordinator,
                                  ChartViewManagementMode mode);

    // The update cycle's steps. The series of a cycle are built aside (m_builtSeries) and replace
    // the chart's only when the set-up succeeded; pictureOnFailure pictures the chart still shown
    // when it did not (so a successful rebuild pays for no picture).
    void updateChartReplacing(bool pictureOnFailure);
    void addBuiltSeries(const SeriesPtr& series);
    bool setupActivityChart();
    bool setupHistoryChart();
    void prepareToolButton();
    void buildItem(const KesaDocumentChartConfigurationItemPtr& item, bool* built);
    void showOrRemoveAddSeriesButton(bool setupSucceeded);
    void updateBasisAndBaseUnit();
    // A whole rebuild of the activity chart writes each new sequence into the point array of the
    // series it replaces (the same item and activity; for an activity newly selected, one of the
    // same item's old series), so that tens of megabytes of points are not faulted in afresh on
    // every selection: the old series are noted here before the build and emptied as their arrays
    // are taken (the set-up then succeeds, so the old chart is never pictured).
    void collectRecyclablePoints();
    std::vector<BRChartPoint> recycledPointsFor(BRChartSeries& series, const KesaDocumentChartConfigurationItem* item,
                                                const Activity* activity);

    // Series of kind 0 (+Sequences.cpp).
    struct SplitSettings {
        double splitDistance = 0.0;
        bool singlePointSplits = true; // a sequence: every sample its own point
    };
    SplitSettings splitSettingsForItem(const KesaDocumentChartConfigurationItem& item) const;
    void setupDefaultChartSeriesInActivity(BRChartSeries& series, const ActivityPtr& activity,
                                           const KesaDocumentChartConfigurationItemPtr& item,
                                           const SplitSettings& split, bool canUseNauticalUnits);
    void addOrUpdateDefaultSeries(BRChartSeries& series, const KesaDocumentChartConfigurationItemPtr& item,
                                  const ActivityPtr& activity, const SplitSettings& split, bool canUseNauticalUnits);
    void setupDefaultSeries(BRChartSeries& series, const KesaDocumentChartConfigurationItem& item,
                            double splitDistance, bool useNauticalUnits) const;
    void setupDefaultMultiSeriesColor(BRChartSeries& series, const Activity& activity) const;
    void updateZonesOfChartSeriesForActivity(BRChartSeries& series, const KesaDocumentChartConfigurationItem& item,
                                             const Activity& activity) const;
    // A new series with the identifier; the activity coordinator its delegate when withDelegate.
    SeriesPtr makeSeries(const QString& identifier, bool withDelegate = true) const;
    void relayOut(const BRChartSeries& series);

    // The series tree of kinds 1 to 3 (+SeriesTree.cpp): with two or more activities a parent
    // ({item}, setupParent) holding a series per activity, else the one series; fillOne fills one
    // activity's series (attached to the parent first); activityColours gives each series of
    // several activities its activity's colour after it is filled.
    struct ActivitySeriesTree {
        QString identifier;
        bool withDelegate = true;
        bool activityColours = false;
        std::function<void(BRChartSeries&)> setupParent;
        std::function<void(BRChartSeries&, const ActivityPtr&)> fillOne;
    };
    SeriesPtr setupActivitySeriesTree(const SeriesPtr& series, const KesaDocumentChartConfigurationItemPtr& item,
                                      const ActivitySeriesTree& tree);
    // A cruncher for one activity's track with the options every activity series shares.
    std::shared_ptr<KesaDataCruncher> cruncherForActivitySeries(const ActivityPtr& activity) const;
    // What a series of heart rate as shares of the maximum says instead of points when the athlete
    // has no maximum heart rate for the activity's day (or there is no athlete); empty when there is
    // one.
    QString missingMaximumHeartrateText(const Activity& activity) const;

    // Distribution (+Distribution.cpp).
    void setupDistributionChartSeriesInActivity(BRChartSeries& series, const KesaDocumentChartConfigurationItemPtr& item,
                                                const ActivityPtr& activity, bool updatingSeries);
    void addOrUpdateDistributionSeries(BRChartSeries& series, const KesaDocumentChartConfigurationItemPtr& item,
                                       const ActivityPtr& activity, int64_t fromIndex, int64_t toIndex);
    void setupDistributionSeries(BRChartSeries& series, const KesaDocumentChartConfigurationItem& item) const;
    // Bests (+Bests.cpp).
    using SegmentLists = std::vector<std::vector<std::shared_ptr<KesaActivitySegment>>>;
    void setupBestsChartSeriesInActivity(BRChartSeries& series, const KesaDocumentChartConfigurationItemPtr& item,
                                         const ActivityPtr& activity, const SegmentLists* comparisonSegments);
    void addOrUpdateBestsSeries(BRChartSeries& series, const KesaDocumentChartConfigurationItemPtr& item,
                                const ActivityPtr& activity, const SegmentLists* comparisonSegments);
    void setupBestsSeries(BRChartSeries& series, const KesaDocumentChartConfigurationItem& item) const;
    // Swim (+Swim.cpp).
    void setupSwimChartSeriesInActivity(BRChartSeries& series, const KesaDocumentChartConfigurationItemPtr& item,
                                        const ActivityPtr& activity);
    void addOrUpdateSwimSeries(BRChartSeries& series, const KesaDocumentChartConfigurationItemPtr& item,
                               const ActivityPtr& activity);
    void setupSwimSeries(BRChartSeries& series, const KesaDocumentChartConfigurationItem& item) const;
    // History (+History.cpp): the interval of the calendar charts (monthly without history settings).
    int32_t historyInterval() const;
    // A series for a history item: the given one, or a new one (added by the builder once filled).
    SeriesPtr historySeries(const SeriesPtr& series, const QString& identifier,
                            const std::shared_ptr<BRChartSeriesDelegate>& delegate);

    // Selections across a rebuild (+Selections.cpp): each selection of the series' display
    // controller with the series it lies in and the track range it covers, read before the points go.
    struct BackedUpSelection {
        platform::ObjectPtr identifier;
        SeriesPtr series;
        int64_t fromIndex = 0;
        int64_t toIndex = 0;
    };
    std::vector<BackedUpSelection> backupSelectionsOfSeries(const BRChartSeries& series) const;
    // Sets each again under its own identifier by the mapping; call while the coordinators are blocked.
    void restoreSelections(const std::vector<BackedUpSelection>& selections);
    // The blocks of the coordinators the manager was made with (null when one has none).
    KesaSelectionLock* activitySelectionLock() const;
    KesaSelectionLock* athleteSelectionLock() const;
    // The selections with those identifiers (by identity) that lie in series, out of its controller.
    void removeSelectionsWithIds(const std::vector<platform::ObjectPtr>& identifiers, const SeriesPtr& series);

    // Observation (+Observation.cpp).
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;
    void addPreferencesObservers();
    void addObserverForConfigurationItem(const KesaDocumentChartConfigurationItemPtr& item);
    void addObserverForZones(const std::shared_ptr<KesaDocumentZones>& zones);
    void addObserversToConfiguration(const KesaDocumentVariableConfigurationItem& setup);
    void removeObserversFromConfiguration();
    void addObserverForActivities();
    void removeObserverFromActivities();
    // Rebuilds the chart on the next turn of the main loop (once for any number of calls before).
    void athleteLogChanged();
    void subscribeToNotifications();
    void willSwitchConfiguration();
    void didSwitchConfiguration();
    void segmentAddedOrRemoved(const platform::Notification& notification);
    void zonesOptionChange(bool inProgress) { m_zonesOptionChangingInProgress = inProgress; }
    KesaDocumentChartConfigurationItemPtr itemOfObject(const platform::Object* object) const;

    std::shared_ptr<BRChartMainArea> m_chart;
    ChartViewManagementHost* m_host = nullptr;
    std::shared_ptr<KesaDocumentBaseChartPreferences> m_basePreferences;
    std::shared_ptr<KesaDocumentVariableConfiguration> m_variableConfiguration;
    std::shared_ptr<KesaDocumentChartPreferences> m_chartPreferences;
    std::shared_ptr<KesaDocumentHistoryPreferences> m_historyPreferences;
    std::shared_ptr<KesaAthlete> m_athlete;
    std::shared_ptr<BRChartSeriesDelegate> m_activitySelectionCoordinator;
    std::shared_ptr<BRChartSeriesDelegate> m_athleteSelectionCoordinator;
    std::shared_ptr<KesaActivityTypes> m_activityTypes;
    std::shared_ptr<KesaSegments> m_segments;
    std::shared_ptr<KesaDocumentVariableConfigurationItem> m_currentConfiguration;
    bool m_showAxisUnitLabels = false;
    Activities m_currentActivities;
    std::optional<Activities> m_unfilteredActivities;
    std::vector<std::shared_ptr<KesaAthleteWeightHistoryItem>> m_athleteHistory;
    std::shared_ptr<KesaZonesDistributionIndexServices> m_zonesDistributionIndex;
    std::shared_ptr<KesaDocumentVariableConfiguration> m_variableConfigurationForDistributionHistory;
    KesaChartAvailability m_dataAvailability;
    double m_baseUnit = 1000.0;
    int32_t m_chartBasis = 0;
    ChartViewManagementMode m_mode = ChartViewManagementModeActivity;
    bool m_seriesConfigurable = true;
    bool m_seriesSupportZoom = true;
    QImage m_chartImagePlaceholder;
    bool m_zonesOptionChangingInProgress = false;
    bool m_athleteLogUpdatePosted = false;
    bool m_printableChart = false;
    int64_t m_seriesBuildCount = 0;
    std::vector<SeriesPtr>* m_builtSeries = nullptr; // while an update cycle builds aside
    ChartStepDistanceLedger* m_stepLedger = nullptr;  // while an update cycle builds: shares step lengths
    struct RecyclableSeries {
        const void* activity = nullptr;
        std::weak_ptr<BRChartSeries> series;
    };
    std::map<const void*, std::vector<RecyclableSeries>> m_recyclablePoints; // by item
    int64_t m_chartUpdateCount = 0;
    platform::PopupMenuPtr m_addItemMenu;

    // The registrations held (+Observation.cpp): preferences, the current setup, the activities.
    std::unique_ptr<ChartObservations> m_preferenceObservations;
    std::unique_ptr<ChartObservations> m_configurationObservations;
    std::unique_ptr<ChartObservations> m_activityObservations;
};

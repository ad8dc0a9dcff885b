#pragma once

#include "BRFramework/widgets/BRMultiSplitView.h"
#include "platform/appkit/WindowController.h"
#include "platform/foundation/dispatch/Coalescer.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/text/ArrayController.h"
#include "platform/foundation/text/Predicate.h"
#include "src/app/window/KesaDocumentWindow.h"
#include "src/app/window/KesaSelectionOrder.h"
#include "src/app/window/KesaSelectionReconciler.h"
#include "src/app/window/KesaSharing.h"
#include "src/app/window/KesaToolbarController.h"
#include "src/app/views/CustomActivityGroupEditorSheetController.h"
#include "src/app/panes/DashboardController.h"
#include "src/app/panes/TrackViewController.h"
#include "src/presentation/panes/KesaPopoverRules.h"
#include "src/presentation/panes/KesaSearchMenu.h"
#include "src/presentation/panes/KesaWindowFeatures.h"
#include "src/core/segments/KesaSegmentMatchInfo.h"
#include "src/presentation/commands/KesaEquipmentMenu.h"
#include "src/presentation/commands/KesaWindowCommands.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QProcess>
#include <QSet>
#include <optional>

#include <QPointer>
#include <QStringList>
#include <array>
#include <functional>
#include <memory>
#include <vector>

class ActivityCollectionBaseViewController;
class ActivityGroupsViewController;
class AppPreferences;
class BRStatusViewController;
class ChartViewController;
class TrackEditorViewController;
class KesaData;
class KesaDocumentPreferences;
class KesaDocumentZones;
class KesaEmptyDocumentOverlayController;
class KesaSearchController;
class KesaActivitySelectionCoordinator;
class KesaSyncManager;
class KesaWidgetMotion;
class LapMetrics;
class QLabel;
class QMenu;
class QMessageBox;
class ActivityTypesEditorWindowController;
class ZonesEditorWindowController;
class BRShapeWindowController;
class KesaEvent;
class KesaSegment;
class SegmentDetailsViewController;
class TrackPointMarker;
namespace platform {
class Locale;
}

// The main window controller of a document. Its window holds a multi-split layout of named areas
// (KesaWindowLayout): the status strip at the bottom, the groups sidebar at the left, the chart pane
// below, and above it the map pane and the activity browser, whose area shows one of the four
// browsing views (tiles, list, calendar, segments) as the document's display mode says. The map's
// own view lies behind the whole layout; a placeholder in the map's area tells the map pane which
// part of it is seen. The layout is restored from the document settings and saved there whenever
// the user lets go of a divider.
//
// Selection: the shown browsing view owns the selection; its changes come to activitySelectionChanged,
// which keeps the selection order (KesaSelectionOrder) and hands the earliest selected activities,
// at most the application's maximumNumberOfActivitiesInChartAndTrack, to chart and map. The tracks
// of that list are decoded in parallel on the shared background queue and are all loaded before
// either pane draws. A pane never talks to another: the map's filter and selection requests come
// here (TrackViewControllerDelegate). The view does not report what its list drops when the
// document or the filter changes: after each such change
// KesaSelectionReconciler hands the view's selection on at the end of the turn, so chart, map,
// status strip and menus never show an activity the browser no longer selects. When the track
// editor closes, chart and status strip are made again from the edited activities.
//
// Observation: the document settings that switch panes and modes, the application's unit options,
// the athlete's name and picture, the window's activity list and the notifications of the sync
// manager, the background processor and the zone editors, each with one reaction. Every observer
// is removed before the object it watches can go, and the panes lose their delegates before they go.
//
// The pieces that later work adds (groups sidebar, track-point editor, dashboard, toolbar, status
// texts, empty-document panel, popovers) are reached through hooks in KesaWindowController+Hooks.cpp
// that do little or nothing until they come; their areas stay empty and hidden.
//
// It also takes dropped files (documents of the program open, other files are imported into this
// document), runs the import, integrate and sync commands, and refuses to close while the
// document's background work runs. Every import runs through the document's sync manager, which
// keeps itself alive until its run has ended, also when the window goes first.
//
// Main thread only.
class KesaWindowController : public platform::WindowController,
                             public KesaDocumentWindowDropDelegate,
                             public KesaDocumentMasterWindowDelegate,
                             public BRMultiSplitViewDelegate,
                             public TrackViewControllerDelegate,
                             public KesaToolbarControllerDelegate,
                             public CustomActivityGroupEditorSheetDelegate,
                             public DashboardControllerDelegate,
                             private platform::KeyValueObserver {
public:
    // The display modes of the document settings' displayMode.
    enum DisplayMode : int32_t { Tiles = 0, List = 1, Calendar = 2, Segments = 3 };
    // How long the responder chains wait to be patched, and the selection after an import.
    static constexpr double kPatchResponderChainsDelay = 0.1;
    static constexpr double kSelectAfterImportDelay = 1.1;
    static constexpr double kDashboardDelay = 0.5;
    // Where the map starts in a document that stored no place.
    static constexpr double kStartupLatitude = 58.5;
    static constexpr double kStartupZoom = 2.0;

    // canClose answers whether the document may close now (false while its background work runs).
    // appPreferences: the application settings (null: the shared ones); they outlive the controller.
    KesaWindowController(std::shared_ptr<KesaData> data, std::function<bool()> canClose,
                         AppPreferences* appPreferences = nullptr);
    ~KesaWindowController() override;

    KesaDocumentMasterWindow* masterWindow();
    const std::shared_ptr<KesaData>& kesaData() const { return m_data; }
    const std::shared_ptr<KesaDocumentPreferences>& documentPreferences() const { return m_documentPreferences; }

    // A line across the top of the window about the document as a whole (that it is read-only,
    // say); empty hides it. Kept until the window loads.
    void setNotice(const QString& text);
    const QString& notice() const { return m_notice; }

    bool kesaDocumentMasterWindowCanClose(KesaDocumentMasterWindow& window) override;

    // The document's sync manager; null until the window loaded.
    const std::shared_ptr<KesaSyncManager>& syncManager() const { return m_syncManager; }

    // ---- import, sync and dropped files (KesaWindowController+Import.cpp) ----
    // Every import goes through the sync manager as one undoable change. The commands that start
    // one are refused with a beep while the manager imports or while a track is being edited.
    void syncWithDevice();
    void syncAll();
    void syncUsingManager();
    // The import panel for activity files; the integrate panel for one other document.
    void importDataFromFile();
    void integrateDataFromDocument();
    // The extensions the import panel offers and the list its message names: sorted by the
    // locale's collation, joined with ", " and upper-cased.
    static const QSet<QString>& importFileExtensions();
    static QString importExtensionList(const QSet<QString>& extensions, const platform::Locale& locale);
    // A window-modal panel: it opens in the last import folder, else in Documents, and hands what
    // the user chose to the sync manager (with overrideExtensions, restricted to extensions). The
    // panel deletes itself when it ends; null when the window is not loaded.
    QFileDialog* importFilesSheet(const QString& title, const QString& message, const QString& button,
                                  const QSet<QString>& extensions, bool allowsMultiSelect, bool overrideExtensions);
    // False when one of the paths names the document's own file (compared canonically).
    bool checkImportURLs(const QStringList& paths) const;
    // The demo activities of the empty-document panel (silent while busy).
    void makeAndImportDemoActivities();
    // Dropped files: activity files are imported, the program's documents are opened.
    void fileURLsDropped(const QList<QUrl>& urls) override;
    struct SplitURLs {
        QList<QUrl> files;
        QList<QUrl> documents;
    };
    static SplitURLs splitFileURLs(const QList<QUrl>& urls);
    // Hands the files to the sync manager; done (main thread) hears how many activities the run
    // added. False (nothing started) while the manager imports or before the window loaded.
    bool importFiles(const QStringList& paths, std::function<void(int64_t added)> done = {});
    bool isImporting() const;

    // ---- the layout and the panes (null until the window loaded) ----
    BRMultiSplitView* multiSplitView() const { return m_multiSplitView; }
    ChartViewController* chartViewController() const { return m_chartViewController.get(); }
    TrackViewController* trackViewController() const { return m_trackViewController.get(); }
    // Carries range selections between the chart's series and the map's tracks; made with the
    // controller, handed to both panes, goes after them.
    const std::shared_ptr<KesaActivitySelectionCoordinator>& selectionCoordinator() const { return m_selectionCoordinator; }
    BRStatusViewController* statusViewController() const { return m_statusViewController.get(); }
    // The browsing view of a display mode (null outside 0 to 3).
    ActivityCollectionBaseViewController* displayController(int32_t mode) const;
    ActivityCollectionBaseViewController* currentActivityDisplayController() const { return m_currentDisplayController; }
    // The track-point editor, shown in the browser's place while editingTrackData is on; null until
    // the window loaded.
    TrackEditorViewController* trackEditorController() const { return m_trackEditorController.get(); }
    platform::ArrayController& activityController() { return m_activityController; }
    // Lets the responders of the panes and of the shown browsing view follow their views in the
    // responder chain.
    void patchViewControllerResponderChains();

    // ---- display modes (KesaWindowController+Selection.cpp) ----
    void updateDisplayMode(bool animated);
    int32_t displayModeSegmentIndex() const;
    void setDisplayModeSegmentIndex(int32_t index);
    void switchToDisplayMode(int32_t mode);
    // The editor opens only with a current activity (the dashboard closes); closing it returns to
    // the display mode's view; showActivityTrackData does whichever applies.
    void switchToTrackEditor();
    void closeTrackEditor();
    void showActivityTrackData();
    void multiSplitViewDidOrderInView(BRMultiSplitView& view, QWidget* orderedIn, QWidget* orderedOut) override;

    // ---- the selection (forwarded to the shown browsing view) ----
    ActivityPtr currentActivity() const;
    std::vector<ActivityPtr> currentActivitySelection() const;
    void setCurrentActivitySelection(const std::vector<ActivityPtr>& selection);
    std::vector<ActivityPtr> currentActivityCollection() const;
    ActivityPtr currentPrimaryActivity() const;
    QSet<QString> currentActivitySelectionActivityTypeIds() const;
    // The welcome panel of an empty document (null when none is shown).
    KesaEmptyDocumentOverlayController* emptyDocumentOverlay() const { return m_emptyDocumentOverlay.get(); }
    const KesaSelectionOrder& selectionOrder() const { return m_selectionOrder; }
    const KesaSelectionReconciler& selectionReconciler() const { return m_selectionReconciler; }

    // The change action of the browsing views.
    void activitySelectionChanged(const std::vector<ActivityPtr>& selection);
    // A lap row of the list: its activity becomes the selection and the map highlights the lap.
    void lapSelectionChanged(const std::shared_ptr<LapMetrics>& lap);
    void updateForActivities(const std::vector<ActivityPtr>& activities);
    void updateChartAndTrackForActivities(const std::vector<ActivityPtr>& activities, bool updateChart, bool updateTrack);
    void updateChartForActivities(const std::vector<ActivityPtr>& activities);
    void updateTrackForActivities(const std::vector<ActivityPtr>& activities);
    void updateTrackForLap(const std::shared_ptr<LapMetrics>& lap);
    void removeTrackLapHighlightForActivity(const ActivityPtr& activity);
    bool trackViewCurrentlyDisplayingLap() const { return m_trackViewCurrentlyDisplayingLap; }
    void showPlacesForCurrentActivityCollection();
    void updatePlacesIfNilSelection();
    void showPlaces();
    // How often each pane was handed a list, the status text was set and a zone index task was
    // asked for (tests and benchmarks read them).
    struct PaneUpdates {
        int chart = 0;
        int track = 0;
        int places = 0;
        int status = 0;
        int zoneTasks = 0;
    };
    const PaneUpdates& paneUpdates() const { return m_paneUpdates; }

    // Decodes the tracks of the activities that have none loaded, in parallel on the shared
    // background queue, and installs them; returns once every one is in place.
    static void loadTracksBeforeDrawing(const std::vector<ActivityPtr>& activities);

    // The groups sidebar (null until the window loaded).
    ActivityGroupsViewController* groupsViewController() const { return m_groupsViewController.get(); }

    // ---- the browsing filter ----
    // The search field's predicate AND the sidebar's, the search first; either alone; nullptr when
    // neither filters.
    platform::PredicatePtr filterPredicate() const;
    // The search field hands its predicate (nullptr: no search) here; the browsing views are
    // filtered again at once.
    void setSearchPredicate(platform::PredicatePtr predicate);
    const platform::PredicatePtr& searchPredicate() const { return m_searchPredicate; }
    void activityGroupSelectionChanged();
    void updateActivityFilterPredicates();

    // ---- the toolbar (KesaWindowController+Toolbar.cpp) ----
    // Null until the window loaded. Its item views are null while their items are hidden.
    KesaToolbarController* toolbar() const { return m_toolbarController.get(); }
    // The search field's controller (null until the window loaded); the field stands in the
    // toolbar while the search item is shown, and the browsing filter has a search part only then.
    KesaSearchController* searchController() const { return m_searchController.get(); }
    // A joining item's view is bound (display mode), shows the settings (window features, athlete),
    // and is enabled exactly when no welcome panel is shown (sync and action left alone).
    void toolbarWillAddItem(KesaToolbarItems::Item item) override;
    void toolbarDidRemoveItem(KesaToolbarItems::Item item) override;

    // ---- custom groups (KesaWindowController+Search.cpp) ----
    // The editor sheet for a group (nothing while one is open); new: the group joins the sidebar
    // when confirmed.
    void showCustomActivityGroupEditorWindowForPredicate(const std::shared_ptr<ActivityGroupNode>& group, bool addingNew);
    void makeGroupFromSearchFilter();
    void editCustomActivityGroup();
    CustomActivityGroupEditorSheetController* customActivityGroupEditor() const { return m_customGroupEditor.get(); }
    void customActivityGroupEditorSheetDidClose(CustomActivityGroupEditorSheetController& sheet, bool addedNewGroup) override;

    // ---- the map's requests (TrackViewControllerDelegate) ----
    // The region groups of the activities (Algorithm of the map's filter request): the country
    // nodes always, the divisions only with at most one country, the cities only with at most one
    // country and one division (an empty optional: none passed).
    struct RegionGroupValues {
        QSet<QString> countries;
        std::optional<QSet<QString>> divisions;
        std::optional<QSet<QString>> cities;
    };
    static RegionGroupValues regionGroupValuesForActivities(const std::vector<ActivityPtr>& activities);
    void trackViewControllerRequestsFilterForActivities(TrackViewController& pane,
                                                        const std::vector<std::shared_ptr<void>>& activities) override;
    void trackViewControllerRequestsSelectionForActivities(TrackViewController& pane,
                                                           const std::vector<std::shared_ptr<void>>& activities) override;
    void trackViewControllerWantsPlacesForActiveFilter(TrackViewController& pane) override;
    void trackViewControllerWantsToEditSegmentEndingAtCoordinate(TrackViewController& pane, const BRMapCoordinatePtr& coordinate,
                                                                 const std::shared_ptr<KesaSegmentMatchInfo>& match) override;
    void trackViewControllerWantsToEditUserMarker(TrackViewController& pane,
                                                  const std::shared_ptr<TrackPointMarker>& marker, int64_t trackIndex,
                                                  const QRectF& frameInWindow) override;

    // ---- layout persistence (KesaWindowController+Layout.cpp) ----
    void multiSplitViewDidResizeArea(BRMultiSplitView& view, BRMultiSplitLayoutArea& area) override;

    // ---- reactions (KesaWindowController+Observation.cpp) ----
    void scheduleZonesDistributionTaskWithChangesInZones(const KesaDocumentZones* zones);
    const KesaDocumentZones* editingZones() const { return m_editingZones; }
    bool editingZonesChanged() const { return m_editingZonesChanged; }

    // ---- panes, focus mode, dashboard, welcome panel and status strip (KesaWindowController+Panes.cpp) ----
    // The enabled and selected states of the toolbar controls the window decides (see
    // KesaWindowFeatures.h); the handler runs after every change of them (the toolbar shows them on
    // its item views). One handler; none clears it.
    const KesaToolbarControlStates& toolbarControlStates() const { return m_toolbarStates; }
    void setToolbarControlStatesHandler(std::function<void()> handler) { m_toolbarStatesHandler = std::move(handler); }
    // Whether the welcome panel is shown (an added toolbar item is enabled exactly when not).
    bool isEmptyDocumentOverlayShown() const { return bool(m_emptyDocumentOverlay); }
    bool isRemovingEmptyDocumentOverlay() const { return m_removingEmptyDocumentOverlay; }

    // A pane setting changed (0 sidebar, 1 browser, 2 map, 3 chart): its segment follows, its area
    // is shown or hidden (a shown map or chart is brought up to date first and comes 0.1 s later).
    void updateVisibiltyForWindowFeature(int feature);
    void applyWindowFeaturesSettings();
    void reflectWindowFeaturesAvailability();
    // The window-features switch clicked on a segment: 0 to 3 invert their setting, 4 toggles focus
    // mode, other values nothing.
    void toggleWindowFeatures(int selectedSegment);
    void toggleWindowFeature(int feature);
    void showTrackAreaAnimated();
    void showChartAreaAnimated();
    // Hides the chart when nothing is selected and brings it back with a selection (0.25 s), when
    // automatic hiding is on, the chart is switched on and no welcome panel is going; completion
    // hears whether an animation ran (it runs at once otherwise).
    void autoToggleChart(bool show, std::function<void(bool)> completion);

    // Focus mode hides the sidebar and the browser over 1.0 s without changing their settings, and
    // brings back those whose settings are on when left. Not stored.
    bool activityFocusMode() const { return m_activityFocusMode; }
    bool canEnterFocusMode() const;
    void toggleFocusModeWithCompletionHandler(std::function<void(bool)> completion);
    void toggleFocusMode() { toggleFocusModeWithCompletionHandler({}); }

    // The dashboard slides over the content while dashboardVisible is on; it is made on its first
    // showing and dropped after it has slid out. The status text fades out under it, and search,
    // places and the window switch are disabled meanwhile.
    void makeDashboardVisible(bool visible, bool animated);
    void delayedMakeDashboardVisibleAnimated() { makeDashboardVisible(true, true); }
    void ensureDashboardClosed();
    void toggleDashboard();
    DashboardController* dashboardController() const { return m_dashboardController.get(); }
    void dashboardControllerDidFinishOrderIn(DashboardController& controller) override;
    void dashboardControllerDidFinishOrderOut(DashboardController& controller) override;

    // The toolbar's enabling around the dashboard, the track editor and the welcome panel.
    void setToolbarItemsEnabled(bool enabled, bool forTrackEditing, bool forDashboard);

    // The welcome panel: made at construction over an empty document, removed at the first content
    // (sidebar and browser come in over 0.55 s, the browser's first activity is selected 0.05 s
    // later, then the chart comes in); its progress page shows when a sync starts.
    void showContent(bool hasContent, bool mayCreate);
    void setProgressHidden(bool hidden);

    // The status strip: the filter's summary while fewer than two activities are selected, the
    // selection's otherwise, at the document's verbosity; a click cycles the verbosity.
    void updateStatusAnimated(bool animated, const platform::PredicatePtr& predicate);
    void updateStatusAnimated(bool animated);
    QString statusText() const { return m_statusText; }
    void statusViewControllerWasClicked();


    // ---- popovers, calendar events and route segments (KesaWindowController+Popovers.cpp) ----
    // Popovers point at what they edit (KesaPopoverRules): an activity's tile, row or calendar item
    // (the browser's middle when no view can point at it), a toolbar item, or the clicked place on
    // the map. Of the kinds that stay open when they lose key status (activity details, laps, lap
    // details, athlete details) the window keeps one, closed before another popover opens; the rest
    // release themselves when closed. A controller dropped inside its own callback goes on the next
    // turn. Segments come from a stretch selected on the map or from the web service (its client id
    // and keyring secret are settings; the command does nothing while they are missing).
    class PopoverHost;
    void showAuxiliaryWindowWithController(const std::shared_ptr<BRShapeWindowController>& controller,
                                           const std::vector<ActivityPtr>& activities, const QString& command);
    KesaPopoverRules::ActivityAnchor anchorFrameForActivities(const std::vector<ActivityPtr>& activities, const QString& command) const;
    // The sticky popover (null when none is open).
    BRShapeWindowController* currentStickyDetailWindowController() const;
    void editCurrentActivity();
    void editActivities(const std::vector<ActivityPtr>& activities);
    void showCurrentActivityLaps();
    void showLapsForActivity(const ActivityPtr& activity);
    void showCurrentActivityEquipment();
    void showEquipmentForActivity(const ActivityPtr& activity);
    void showCurrentActivityOptions();
    void editCurrentActivityType();
    void editTypesForActivities(const std::vector<ActivityPtr>& activities);
    void showCurrentActivityWeather();
    void showActivityWeather(const ActivityPtr& activity);
    void showCurrentCoordinateWeather();
    void showAthleteDetails();
    void editTrackPointMarker(const std::shared_ptr<TrackPointMarker>& marker, int64_t trackIndex, const QRectF& mapLocation);
    // Calendar events: a new event joins the document only when its popover closes asking for it.
    void editNewEvent();
    void editCurrentEvent();
    void deleteCurrentEvents();
    void editEvent(const std::shared_ptr<KesaEvent>& event, bool isNewEvent);
    // Segments: one selected activity's map selection becomes a new segment named after its city.
    void makeNewSegmentFromSelection();
    void editSegment(const std::shared_ptr<KesaSegment>& segment, const ActivityPtr& activity, const QString& location,
                     bool newSegment);
    void downloadSegmentsFromStravaForCurrentActivity();
    bool isDownloadingSegments() const;
    void showStravaNoSegmentsAlert();
    // The no-segments alert while it is shown (null otherwise).
    QMessageBox* stravaNoSegmentsAlert() const;
    static constexpr double kLapsReopenDelay = 0.01;
    static constexpr double kNoSegmentsAlertDelay = 0.1;
    // Where the Alt key is read (tests give their own).
    void setKeyboardModifiersSource(std::function<Qt::KeyboardModifiers()> source);

    // ---- the search field's menu and popover, custom groups, editor sheets (+Search.cpp) ----
    // The field's menu: the document's recent searches under their heading, Clear and Make Group
    // (enabled by the window's command validation). A recent search chosen becomes the search.
    QMenu* makeSearchFieldMenu();
    const std::vector<KesaSearchMenu::Item>& searchFieldMenuTemplate() const { return m_searchFieldMenuTemplate; }
    // The search popover hangs below the field (the magnifier's action).
    void searchFieldSearchButtonClicked();
    void clearSearchFilters();
    void addCustomActivityGroup();
    void deleteCustomActivityGroup();
    // One sheet of each kind at a time; a second request while it is open does nothing. Each is
    // released on the next turn after it ended.
    void editActivityTypes();
    void editZones();
    ActivityTypesEditorWindowController* activityTypesEditor() const { return m_activityTypesEditor.get(); }
    ZonesEditorWindowController* zonesEditor() const { return m_zonesEditor.get(); }

private:
    class SheetHost;
    void addSearchAndSheetCommands();
    void setupSearchField();
    void teardownSheets();
    std::shared_ptr<SheetHost> m_sheets;
    std::shared_ptr<ActivityTypesEditorWindowController> m_activityTypesEditor;
    std::shared_ptr<ZonesEditorWindowController> m_zonesEditor;
    std::vector<KesaSearchMenu::Item> m_searchFieldMenuTemplate;
    void addPopoverCommands();
    void popoverDidClose(BRShapeWindowController& popover);
    void segmentEditingDidFinish(SegmentDetailsViewController& controller, KesaSegment& segment);
    void segmentDownloadDidFinish(bool success);

protected:
    void loadWindow() override;
    void windowDidLoad() override;
    void windowWillClose() override;
    bool windowShouldClose() override;

private:
    // True (after a beep unless silent) when a sync runs or a track is being edited.
    bool refuseImportWhileBusy(bool silent);
    void importPanelDidEnd(const QStringList& paths, const QSet<QString>& extensions, bool overrideExtensions);

    // Construction and loading (KesaWindowController.cpp).
    void awakeFromNib();
    void makeSyncManager(bool empty);
    void applyNotice();
    void bindActivityController();
    void unbindActivityController();
    void teardown();

    // The layout (KesaWindowController+Layout.cpp).
    void setupSplitView(bool empty, bool chartVisible);
    void setupDisplayControllers();
    void setupChartPane();
    void setupTrackPane();
    void setupStatusStrip();
    void setupGroupsSidebar(BRMultiSplitLayoutArea& area);

    // Observation (KesaWindowController+Observation.cpp).
    void addPreferencesObservers();
    void removePreferencesObservers();
    void addNotificationObservers();
    void removeNotificationObservers();
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;
    void syncManagerFinishedDataImport(const platform::ValueDictionary& info);
    void zonesEditingNotification(const QString& name, const platform::ValueDictionary& info);

    // Display modes and selection (KesaWindowController+Selection.cpp).
    ActivityCollectionBaseViewController* displayTarget() const;
    void switchDisplayImmediately(ActivityCollectionBaseViewController* target);
    void switchDisplayAnimated(ActivityCollectionBaseViewController* target);
    void connectDisplayController(ActivityCollectionBaseViewController& controller);
    void activitySelectionChangedBy(ActivityCollectionBaseViewController* sender);
    void selectionDidChange(const std::vector<ActivityPtr>& selection);
    // The selected activities themselves changed (their tracks were edited): the chart and the
    // status strip are made again from them; the map redraws edited tracks itself.
    void selectedActivitiesDidChange();

    // Panes (KesaWindowController+Panes.cpp).
    void addPaneCommands();
    KesaWindowFeatures::PaneState paneState() const;
    // The same with the selection's emptiness given (the menus read it from the selection order,
    // without asking the view).
    KesaWindowFeatures::PaneState paneState(bool selectionEmpty) const;
    bool featureSetting(int feature) const;
    // Runs change on the toolbar states and tells the handler when they changed.
    void changeToolbarControlStates(const std::function<void(KesaToolbarControlStates&)>& change);
    // Hides or reveals the named areas that are not already so; completion (true when animated)
    // runs at the end, or at once when nothing moves or another area animation runs.
    void animateAreas(const QStringList& names, bool hide, double duration, std::function<void(bool)> completion);
    void applyAreaOfFeature(int feature);
    void connectStatusStrip();
    void createEmptyDocumentController();
    void removeEmptyDocumentController();
    void makeWindowFeaturesVisible();
    void selectActivitiesAndMakeChartFeatureVisible(const ActivityPtr& activity);
    void fadeStatusText(double opacity, bool animated);
    // Each time the window is shown: the dashboard comes 0.5 s later when its setting is on.
    void watchWindowShowing();
    void windowDidShow();

    // Hooks (KesaWindowController+Hooks.cpp).
    void updateDisplayModeSegmentIfRequired();
    void setupWindowToolbar();
    void showToolbarControlStates(std::optional<KesaToolbarItems::Item> only = std::nullopt);
    void setupAthleteToolbarButton();
    void showLastImported();
    void notifyActivityControllersToClose();
    void selectRegionGroups(const RegionGroupValues& values);
    void editSegmentWithId(const QString& segmentId, const BRMapCoordinatePtr& coordinate);
    void closeStickyDetailWindow();

    std::shared_ptr<KesaData> m_data;
    std::shared_ptr<KesaDocumentPreferences> m_documentPreferences;
    AppPreferences* m_appPreferences;
    std::function<bool()> m_canClose;
    std::function<void(int64_t)> m_importDone; // of the last importFiles, until its run ends
    // The welcome panel over an empty document, until its slide out after the first content.
    std::unique_ptr<KesaEmptyDocumentOverlayController> m_emptyDocumentOverlay;
    bool m_removingEmptyDocumentOverlay = false; // from the panel's removal to the chart's reveal after it
    // From the dashboard's first showing until it has slid out.
    std::unique_ptr<DashboardController> m_dashboardController;
    std::unique_ptr<KesaEmptyDocumentOverlayController> m_releasedEmptyDocumentOverlay; // until the next turn
    bool m_activityFocusMode = false;
    KesaToolbarControlStates m_toolbarStates;
    std::function<void()> m_toolbarStatesHandler;
    // Hears the status strip's clicks (the strip's delegate is an object).
    std::unique_ptr<QObject> m_statusStripDelegate;
    std::unique_ptr<QObject> m_windowShowWatcher;
    std::shared_ptr<KesaWidgetMotion> m_statusTextFade;
    platform::CancellationToken m_showPaneArea;     // a shown map or chart comes 0.1 s after its update
    platform::CancellationToken m_selectAfterWelcome;
    std::shared_ptr<KesaSyncManager> m_syncManager;
    QString m_notice;
    QLabel* m_noticeLabel = nullptr; // owned by the window

    // The layout and the panes. The split view (owned by the window) owns the areas and, through
    // them, the panes' views; the controllers are owned here and go after the window is gone.
    std::shared_ptr<KesaActivitySelectionCoordinator> m_selectionCoordinator; // before the panes: outlives them
    QPointer<BRMultiSplitView> m_multiSplitView;
    std::unique_ptr<ActivityCollectionBaseViewController> m_collectionViewController;
    std::unique_ptr<ActivityCollectionBaseViewController> m_activityOutlineViewController;
    std::unique_ptr<ActivityCollectionBaseViewController> m_calendarViewController;
    std::unique_ptr<ActivityCollectionBaseViewController> m_segmentOutlineViewController;
    std::unique_ptr<TrackEditorViewController> m_trackEditorController; // goes before the map pane it links to
    std::unique_ptr<ChartViewController> m_chartViewController;
    std::unique_ptr<TrackViewController> m_trackViewController;
    std::unique_ptr<BRStatusViewController> m_statusViewController;
    std::unique_ptr<ActivityGroupsViewController> m_groupsViewController;
    platform::PredicatePtr m_searchPredicate;
    std::unique_ptr<KesaSearchController> m_searchController; // its field stands in the toolbar
    std::unique_ptr<KesaToolbarController> m_toolbarController;
    // While its sheet is open; released on the next turn after it closed.
    std::unique_ptr<CustomActivityGroupEditorSheetController> m_customGroupEditor;
    ActivityCollectionBaseViewController* m_currentDisplayController = nullptr; // one of the five
    ActivityCollectionBaseViewController* m_animatingDisplayTarget = nullptr; // while a switch slides
    bool m_displayUpdatePending = false; // a mode change came while a switch slid

    platform::ArrayController m_activityController;
    bool m_activityControllerBound = false;
    bool m_athleteObserved = false;
    bool m_preferencesObserved = false;
    std::vector<uint64_t> m_notificationTokens; // NotificationCenter
    platform::CancellationToken m_patchResponderChains;
    platform::CancellationToken m_selectAfterImport;
    platform::CancellationToken m_showDashboard;

    KesaSelectionOrder m_selectionOrder;
    // Hands the view's selection on after its arranged objects changed (declared after the order).
    KesaSelectionReconciler m_selectionReconciler{
        [this] { return currentActivitySelection(); },
        [this](const std::vector<ActivityPtr>& s) { activitySelectionChanged(s); }};
    bool m_needToSetFirstResponderAfterDisplayControllerAnimation = false;
    bool m_trackViewCurrentlyDisplayingLap = false;
    uint64_t m_selectionChanges = 0; // counts the selection changes handed to autoToggleChart
    bool m_settingDisplayModeSegmentIndex = false;
    PaneUpdates m_paneUpdates;
    QString m_statusText;
    // Every change of the document (an edit, a trim, an undo) sums the status strip again, once
    // at the end of the turn that made it.
    platform::Coalescer m_statusRefresh{0.0, [this] { updateStatusAnimated(false); }};

    // The popovers' state and their delegates (KesaWindowController+Popovers.cpp).
    std::shared_ptr<PopoverHost> m_popovers;
    const KesaDocumentZones* m_editingZones = nullptr; // compared only, never followed
    // Completions that may run after the controller went check this first.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    bool m_editingZonesChanged = false;

    // ==== Commands, menu validation and sharing (KesaWindowController+Commands.cpp) ====
    // Every menu item of the window (menu bar, context menus) is validated by one rule,
    // KesaWindowCommands::validate, over the window's state read once for the items validated
    // together (one menu as it opens, the selection from the selection order); the item
    // takes its enabled state, title, check mark and visibility from it. Sharing goes through
    // KesaSharing with the current activity (the browser's current one, not the first selected) or,
    // without one, the listed activities.
public:
    KesaWindowCommands::State commandState() const;
    // How an item of the command shows now; argument: the item's own value (an equipment id).
    // pass: the items validated together share one reading of the state (0: read afresh).
    KesaWindowCommands::Appearance commandAppearance(const QString& command, const QVariant& argument = {},
                                                     uint64_t pass = 0) const;
    bool validateCommand(platform::CommandValidation& validation) const override;
    // What the integrate item reads as the held keys (tests give their own; empty: the keyboard's).
    static void setModifierQueryForTesting(std::function<Qt::KeyboardModifiers()> query);
    // The equipment submenu of the browsing views' context menus and of the Activity menu, rebuilt
    // as it is about to show (KesaEquipmentMenu); its items send assignEquipment with their id.
    // When the menu already holds the same entries (order, titles, ids) its actions are kept and
    // only validated again.
    void rebuildEquipmentMenu(QMenu& menu);
    // The same as the browsing views' context menus show it (items validated as they are made).
    platform::PopupMenuPtr equipmentPopupMenu();
    // Removes the activities as one undo step named "Delete Activity"; nothing for an empty list.
    void deleteActivities(const std::vector<ActivityPtr>& activities);
    // Gives the item to every selected activity, or takes it from all when all have it.
    void assignEquipment(const QString& equipmentId);
    // The primary activity's chart, map and zone setup: 0 common, 1 its category's, 2 its type's.
    void switchActivityBasedSetup(int kind);
    // Sharing: the items (text and pictures at the settings' sizes); by e-mail (xdg-email), on the
    // clipboard, or as pictures saved into a folder chosen in a panel on the window. A failed hand-over
    // or write is said in an alert on the window.
    KesaSharing::Items sharingItems(bool verbose) const;
    void shareUsingEmail();
    void shareUsingClipboard();
    void shareSavingPictures();
    void savePicturesToFolder(const QString& folder);
    QMessageBox* sharingAlert() const { return m_sharingAlert; }
    QProcess* emailProcess() const { return m_emailProcess; }
    QFileDialog* picturesPanel() const { return m_picturesPanel; }

private:
    void addWindowCommands();
    void showSharingFailure(const QString& what, const QString& why);
    QPointer<QMessageBox> m_sharingAlert;
    QPointer<QProcess> m_emailProcess;
    QPointer<QFileDialog> m_picturesPanel;
    // Fills menu with the items of entries (bound to their commands), replacing what it held.
    void fillEquipmentMenu(QMenu& menu, const std::vector<KesaEquipmentMenu::Entry>& entries);
    // The state read for the validation pass m_statePass (items of one menu share it), and how the
    // selection uses the equipment, counted for the pass when its first equipment item asks.
    mutable KesaWindowCommands::State m_passState;
    mutable std::optional<KesaEquipmentMenu::SelectionUsage> m_passUsage;
    mutable uint64_t m_statePass = 0;
};

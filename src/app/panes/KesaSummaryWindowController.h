#pragma once

#include "BRFramework/controls/BRArrayController.h"
#include "BRFramework/widgets/BRMultiSplitView.h"
#include "BRFramework/widgets/BRShapeWindowController.h"
#include "platform/appkit/WindowController.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/text/Calendar.h"
#include "platform/foundation/values/Date.h"
#include "src/app/panes/AthleteHistoryTableViewController.h"
#include "src/app/panes/KesaSummaryConfigurationSheetController.h"
#include "src/app/panes/NewAthleteItemSheetController.h"
#include "src/app/views/ViewObservations.h"
#include "src/presentation/panes/KesaDocumentVariableConfigurationMenu.h"
#include "src/presentation/panes/KesaSummaryWindowRules.h"

#include <QButtonGroup>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QStringList>
#include <QToolBar>
#include <QToolButton>
#include <QUrl>
#include <functional>
#include <memory>
#include <vector>

class ActivityGroupsViewController;
class AppPreferences;
class BRStatusViewController;
class ChartViewController;
class KesaActivitySelectionCoordinator;
class KesaAthleteSelectionCoordinator;
class KesaData;
class KesaDocumentPreferences;
class KesaDocumentSummaryPreferences;
class KesaSummaryCoordinatorLog;

// The training summary window of one document: the groups sidebar (no group options, badges or
// context menu) beside the athlete's log table (hidden with the summary setting showLogTable) and
// a history chart of the chosen groups' activities over a chosen period, with a status strip above.
//
// Entry point (the document's command): construct it with the document's data and settings, add
// it to the document's window controllers, then showWindow() to bring it to the front; a second
// request calls showWindow() on the same controller again. showAthleteLog() reveals the log table.
// Closing the window never closes the document. Files dropped on the window go to the handler set
// with setDroppedFilesHandler (the main window's import); without one they are refused.
//
// Redraws (updateDisplay) happen once per change: a group, period or setup change rebuilds the
// activity list's filter with deferred rearranging; an import of log entries, bracketed by the
// athlete's two broadcasts, redraws once on the next turn of the main loop; fill-ins redraw only
// when the active setup charts what they changed; grid lines go to the chart without a redraw.
//
// Settings: interval and period belong to the active setup of the summary settings; the split
// layout is stored under kSplitLayoutKey on every resize; the toolbar's shown items under
// kToolbarIdentifier in the user defaults.
//
// Period cut-offs are computed at construction (calendar and now given, for tests) and stay fixed.
// Lifetimes: the controller keeps the data and settings; its panes, sheets and the entry editor go
// with it (an open editor is closed without notice). Main thread only.
class KesaSummaryWindowController : public platform::WindowController,
                                    public BRMultiSplitViewDelegate,
                                    public BRShapeWindowControllerDelegate,
                                    public NewAthleteItemSheetControllerDelegate,
                                    public KesaSummaryConfigurationSheetControllerDelegate,
                                    public AthleteHistoryTableViewControllerDelegate,
                                    public KesaDocumentVariableConfigurationMenuDelegate,
                                    private platform::KeyValueObserver {
public:
    static const QString kSplitLayoutKey;
    static const QString kStatusAreaName, kOuterAreaName, kFilterAreaName, kContentAreaName, kTableAreaName;
    static const QString kToolbarIdentifier;
    // Toolbar item identifiers.
    static const QString kIntervalItem, kLogTableItem, kAddEntryItem, kActionItem, kFilterItem, kConfigurationItem;
    static const QString kFlexibleSpaceItem, kSpaceItem, kSeparatorItem;

    // appPreferences null: the shared ones.
    KesaSummaryWindowController(std::shared_ptr<KesaData> data, std::shared_ptr<KesaDocumentPreferences> preferences,
                                platform::Calendar calendar, platform::Date now, AppPreferences* appPreferences = nullptr);
    // The user's calendar (first weekday) and the present moment.
    KesaSummaryWindowController(std::shared_ptr<KesaData> data, std::shared_ptr<KesaDocumentPreferences> preferences);
    ~KesaSummaryWindowController() override;

    static QString windowTitleForDocumentDisplayName(const QString& displayName);
    void setDroppedFilesHandler(std::function<void(const QList<QUrl>&)> handler) { m_droppedFilesHandler = std::move(handler); }
    void fileURLsDropped(const QList<QUrl>& urls);

    // --- parts ---
    const std::shared_ptr<KesaData>& kesaData() const { return m_data; }
    const std::shared_ptr<KesaDocumentSummaryPreferences>& preferences() const { return m_summaryPreferences; }
    const std::vector<BRNamedPredicateFilterPtr>& filters() const { return m_filters; }
    BRArrayController& activityController() const { return *m_activityController; }
    BRMultiSplitView* multiSplitView() const { return m_multiSplitView; }
    ChartViewController* chartViewController() const { return m_chart.get(); }
    ActivityGroupsViewController* groupsViewController() const { return m_groups.get(); }
    AthleteHistoryTableViewController* historyTableViewController() const { return m_table.get(); }
    BRStatusViewController* statusViewController() const { return m_status.get(); }
    KesaDocumentVariableConfigurationMenu& configurationMenu() { return m_configurationMenu; }
    QToolBar* toolbar() const { return m_toolbar; }
    // The controls of the shown toolbar items (null while an item is hidden).
    QButtonGroup* intervalSegments() const { return m_intervalSegments; }
    QToolButton* logTableSegment() const { return m_logTableSegment; }
    QToolButton* addEntrySegment() const { return m_addEntrySegment; }
    QToolButton* filterPopupButton() const { return m_filterButton; }
    QToolButton* configurationPopupButton() const { return m_configurationButton; }
    QToolButton* actionPopupButton() const { return m_actionButton; }
    QMenu* configurationPopupMenu() const { return m_configurationPopupMenu; }

    // --- toolbar ---
    QStringList toolbarAllowedItemIdentifiers() const;
    QStringList toolbarDefaultItemIdentifiers() const;
    // The shown items in order (the default list until the user hides one).
    const QStringList& toolbarItemIdentifiers() const { return m_toolbarItems; }
    void setToolbarItemShown(const QString& identifier, bool shown);
    QMenu* toolbarContextMenu();

    // --- display ---
    void updateDisplay();
    int64_t updateDisplayCount() const { return m_updateDisplayCount; }
    platform::PredicatePtr logFilterPredicate() const;
    void updateActivityControllerPredicateAndRearrange(bool rearrange);
    void activityGroupSelectionChanged();
    QString statusText() const { return m_statusText; }
    const KesaSummaryWindowRules::LogEntries& shownLogEntries() const { return m_shownLogEntries; }

    // --- commands (also along the responder chain under KesaSummaryWindowRules::commands) ---
    void makeChartZoomIn();
    void makeChartZoomOut();
    void makeChartZoomAll();
    void toggleChartShowGridLines();
    void toggleChartHidesEmptyGroups();
    // From the interval control's selected segment (nothing without the control).
    void changeSelectedInterval();
    void selectInterval(int32_t interval);
    void changeSelectedFilterIndex(int64_t index);
    void toggleLogTable();
    void showAthleteLog();
    void addLogEntry() { addNewLogEntry(); }
    void addNewLogEntry();
    void removeLogEntry();
    void calculateMissingHeartrateValueForCurrentItem();
    void calculateMissingHeartrateValuesForAllItems();
    void calculateMissingMetabolicValuesForCurrentItem();
    void calculateMissingMetabolicValuesForAllItems();
    KesaAthlete::ItemPtr selectedLogEntry() const;
    KesaSummaryWindowRules::CommandState commandState() const;
    bool validateCommand(platform::CommandValidation& validation) const override;

    // --- setups ---
    void setActiveConfiguration(const QString& key);
    void updateUserInterfaceInResponseToConfigurationChange();
    KesaSummaryConfigurationSheetController* configurationSheetController() const { return m_configurationSheet.get(); }
    void variableConfigurationRequestsSetActiveConfigurationKey(KesaDocumentVariableConfigurationMenu& menu,
                                                                const std::optional<QString>& key) override;
    void variableConfigurationRequestsNewConfiguration(KesaDocumentVariableConfigurationMenu& menu) override;
    void variableConfigurationRequestsEditConfigurationItem(KesaDocumentVariableConfigurationMenu& menu, const QString& key,
                                                            const QString& name, bool isNewItem) override;
    void variableConfigurationRequestsRemovalOfActiveConfiguration(KesaDocumentVariableConfigurationMenu& menu) override;
    void kesaSummaryConfigurationSheetControllerDidEnd(KesaSummaryConfigurationSheetController& sheet, int returnCode,
                                                       bool changedItem, const QString& newName) override;

    // --- log entries ---
    NewAthleteItemSheetController* newAthleteItemSheetController() const { return m_newEntrySheet.get(); }
    BRShapeWindowController* currentStickyDetailWindowController() const { return m_stickyDetails.get(); }
    void newAthleteItemSheetDidClose(NewAthleteItemSheetController& sheet) override;
    void athleteHistoryTableViewControllerDidSelectItemAtIndex(AthleteHistoryTableViewController& controller, int row) override;
    void athleteHistoryTableViewControllerDidDoubleClickItemAtIndex(AthleteHistoryTableViewController& controller, int row,
                                                                    const QRectF& anchorFrame) override;
    void shapeWindowControllerWindowWillCloseOutOfOrder(BRShapeWindowController& controller) override;
    void shapeWindowControllerWindowDidClose(BRShapeWindowController& controller) override;

    void multiSplitViewDidOrderInView(BRMultiSplitView& view, QWidget* orderedIn, QWidget* orderedOut) override;
    void multiSplitViewDidResizeArea(BRMultiSplitView& view, BRMultiSplitLayoutArea& area) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;
    void windowWillClose() override;

private:
    void addCommands();
    void setupSplitView();
    void setupWindowToolbar();
    void rebuildToolbar();
    QWidget* makeToolbarControl(const QString& identifier);
    void rebuildConfigurationPopup();
    void rebuildFilterPopup();
    void selectShownInterval();
    void startObserving();
    void stopObserving();
    void notifyActivityControllersToClose();
    void afterFillIn(int chartType);
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

    std::shared_ptr<KesaData> m_data;
    std::shared_ptr<KesaAthlete> m_athlete;
    std::shared_ptr<KesaDocumentPreferences> m_documentPreferences;
    std::shared_ptr<KesaDocumentSummaryPreferences> m_summaryPreferences;
    AppPreferences* m_appPreferences;
    std::vector<BRNamedPredicateFilterPtr> m_filters;
    std::shared_ptr<BRArrayController> m_activityController;
    std::shared_ptr<KesaActivitySelectionCoordinator> m_activityCoordinator;
    std::shared_ptr<KesaAthleteSelectionCoordinator> m_athleteCoordinator;
    std::shared_ptr<KesaSummaryCoordinatorLog> m_coordinatorLog;
    KesaDocumentVariableConfigurationMenu m_configurationMenu;
    QPointer<BRMultiSplitView> m_multiSplitView;
    std::unique_ptr<ChartViewController> m_chart;
    std::unique_ptr<ActivityGroupsViewController> m_groups;
    std::unique_ptr<AthleteHistoryTableViewController> m_table;
    std::unique_ptr<BRStatusViewController> m_status;
    QPointer<QToolBar> m_toolbar;
    QStringList m_toolbarItems;
    QPointer<QButtonGroup> m_intervalSegments;
    QPointer<QToolButton> m_logTableSegment;
    QPointer<QToolButton> m_addEntrySegment;
    QPointer<QToolButton> m_filterButton;
    QPointer<QToolButton> m_configurationButton;
    QPointer<QToolButton> m_actionButton;
    QPointer<QMenu> m_configurationPopupMenu;
    QPointer<QMenu> m_toolbarContextMenu;
    std::shared_ptr<BRShapeWindowController> m_stickyDetails;
    std::unique_ptr<NewAthleteItemSheetController> m_newEntrySheet;
    std::unique_ptr<KesaSummaryConfigurationSheetController> m_configurationSheet;
    bool m_isNewItem = false;
    bool m_temporarilyBlockDisplayUpdates = false;
    int64_t m_updateDisplayCount = 0;
    QString m_statusText;
    KesaSummaryWindowRules::LogEntries m_shownLogEntries;
    std::function<void(const QList<QUrl>&)> m_droppedFilesHandler;
    std::vector<platform::NotificationCenter::Token> m_notificationTokens;
    // Work posted to the main queue runs only while this lives.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    ViewObservations m_observations{this};
};

#pragma once

#include "BRFramework/controls/BRArrayController.h"
#include "BRFramework/controls/BRCollectionViewController.h"
#include "BRFramework/controls/BRScopeBar.h"
#include "BRFramework/widgets/BRShapeWindowController.h"
#include "platform/appkit/Binding.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "src/app/views/ViewObservations.h"
#include "src/presentation/browsing/ActivityDetailsModel.h"
#include "src/presentation/browsing/CollectionActivityController.h"
#include "src/presentation/browsing/CollectionGridHost.h"
#include "src/presentation/browsing/LapViewRules.h"

#include <QPointer>
#include <memory>

class BRCollectionView;
class BRScopeBarView;
class KesaData;
class KesaDocumentPreferences;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QToolButton;

// What the laps popovers ask of the window that opened them (the document's main window).
class ActivityLapsHost {
public:
    virtual ~ActivityLapsHost() = default;
    // A lap was selected in the laps grid: the window selects its activity and highlights the lap.
    virtual void lapSelectionChanged(const LapMetricsPtr& lap) = 0;
};

// The base of both laps popovers: the activity, and whether closing should open the laps again in
// the other form (set by the form switch).
class ActivityLapDetailsBaseWindowController : public BRShapeWindowController {
public:
    ActivityLapDetailsBaseWindowController(ActivityPtr activity, QWidget* parentWindow, const QRectF& anchorFrame);
    const ActivityPtr& activity() const { return m_activity; }
    bool reopenWithAlternateWindowController() const { return m_reopen; }
    void setReopenWithAlternateWindowController(bool reopen) { m_reopen = reopen; }

private:
    ActivityPtr m_activity;
    bool m_reopen = false;
};

// All laps of an activity as lap tiles in a small grid (one column up to 3 laps, two columns of up
// to 4 rows beyond, the rest scrolls); selecting a tile tells the host. A unit change redraws every
// tile. One renderer draws every tile in turn at text size 1. Done closes; the switch button stores
// the details form in the application settings and closes for the host to reopen.
//
// Lifetimes: the document's settings and types are kept; the host outlives the popover. Main thread only.
class ActivityLapsViewController : public BRShapeWindowViewController,
                                   public CollectionGridHost<LapMetrics>,
                                   public CollectionItemHost,
                                   public platform::KeyValueObserver {
public:
    ActivityLapsViewController(std::shared_ptr<KesaDocumentPreferences> preferences, ActivityPtr activity,
                               std::shared_ptr<const KesaActivityTypes> activityTypes, ActivityLapsHost* host);
    ~ActivityLapsViewController() override;

    const ActivityPtr& activity() const { return m_activity; }
    BRCollectionView* collectionView() const { return m_collectionView; }
    BRArrayController& arrayController() const { return *m_arrayController; }
    QPushButton* doneButton() const { return m_done; }
    QPushButton* switchButton() const { return m_switch; }
    CollectionActivityController& itemController() { return m_itemController; }
    // The first selected lap; null when none.
    LapMetricsPtr currentSelection() const;
    void broadcastLapChange();
    void switchDisplayMode();
    void doneEdit() { finishEditing(); }
    void disconnectObject() override;
    void cancelEdits() override {}

    // The size the grid has before the laps set it.
    static constexpr platform::Size kInitialCollectionSize{300, 120};

    bool isMainWindow() const override;
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

private:
    void adjustViewSize();
    void layoutUnderGrid();
    // Every tile draws one lap of the activity.
    CollectionItemController& tileRenderer() override { return m_itemController; }
    void pointRendererAt(const LapMetricsPtr& lap) override;

    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    ActivityPtr m_activity;
    ActivityPtr m_tileActivity; // kept for tiles drawn while the popover fades out
    std::shared_ptr<const KesaActivityTypes> m_activityTypes;
    ActivityLapsHost* m_host;
    std::shared_ptr<BRArrayController> m_arrayController = std::make_shared<BRArrayController>();
    CollectionActivityController m_itemController;
    ViewObservations m_observations{this};
    QPointer<BRCollectionView> m_collectionView;
    QPushButton* m_done = nullptr;
    QPushButton* m_switch = nullptr;
};

class ActivityLapsWindowController : public ActivityLapDetailsBaseWindowController {
public:
    ActivityLapsWindowController(std::shared_ptr<KesaDocumentPreferences> preferences, ActivityPtr activity,
                                 std::shared_ptr<const KesaActivityTypes> activityTypes, ActivityLapsHost* host,
                                 QWidget* parentWindow, const QRectF& anchorFrame);
    ActivityLapsViewController& content() const;
};

// One lap of an activity at a time: its distances and speeds or paces in the units of the
// activity's type, paged through by the scope bar's previous / current / next buttons (the current
// one pops up the laps menu at the current lap), the speed/pace switch and the lock as in the
// activity editor, and for types with part words a tab with the part rows they name, shown rows
// moved up into the places of hidden ones. An activity without laps shows no lap, both paging
// buttons disabled and an empty menu. A change of the unit system shows the values and unit names
// again in the new units.
//
// Lifetimes: the document outlives the popover. Main thread only.
class ActivityLapDetailsViewController : public BRShapeWindowViewController,
                                         public BRScopeBarDelegate,
                                         public platform::KeyValueObserver {
public:
    ActivityLapDetailsViewController(KesaData& data, ActivityPtr activity);
    ~ActivityLapDetailsViewController() override;

    const ActivityPtr& activity() const { return m_activity; }
    LapMetricsPtr lap() const { return m_pager.lap(); }
    std::optional<size_t> indexOfLap() const { return m_pager.index(); }
    const LapViewRules::LapPager& pager() const { return m_pager; }
    void selectLapAtIndex(size_t index);
    void switchDisplayMode();
    void doneEdit() { finishEditing(); }
    void toggleVelocityDisplay();
    void toggleLock();
    void disconnectObject() override;
    void cancelEdits() override;

    BRScopeBarView* scopeBarView() const { return m_scopeBarView; }
    const BRScopeBarButtonPtr& previousLapButton() const { return m_previous; }
    const BRScopeBarButtonPtr& currentLapButton() const { return m_current; }
    const BRScopeBarButtonPtr& nextLapButton() const { return m_next; }
    const platform::PopupMenuPtr& lapsMenu() const { return m_lapsMenu; }
    // The menu item the laps menu opens at (the current lap).
    std::optional<size_t> lapsMenuItemForCurrentLap() const { return m_pager.index(); }
    QTabWidget* tabView() const { return m_tabs; }
    QLineEdit* distanceField() const { return m_distance; }
    QLineEdit* averageSpeedField() const { return m_avgSpeed; }
    QLineEdit* averagePaceField() const { return m_avgPace; }
    QLabel* speedUnitLabel() const { return m_speedUnit; }
    QPushButton* toggleSpeedPaceButton() const { return m_velocityButton; }
    QToolButton* lockButton() const { return m_lock; }
    // The part rows' first controls (label), in row order: exercise, counted units, group, active.
    QLabel* partRowLabel(LapViewRules::PartRowKind row) const { return m_partLabels[row]; }
    QPushButton* doneButton() const { return m_done; }

    // BRScopeBarDelegate
    void BRScopeBarDidSelectButton(BRScopeBar& bar, BRScopeBarButton* button) override;
    void BRScopeBarDidSelectPopupForButton(BRScopeBar& bar, BRScopeBarButton& button) override;
    void BRScopeBarRequestsDragStartForButton(BRScopeBar&, BRScopeBarButton&, platform::Point, const QImage&) override {}
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

private:
    QWidget* buildValues();
    QWidget* buildPartDetails();
    void setupPartDetailsTab();
    void setupScopeBar();
    void setupScopeBarMenu();
    void bindLap();
    void updateVelocityDisplay();
    void updateLock();

    KesaData& m_data;
    ActivityPtr m_activity;
    std::unique_ptr<ActivityDetailsModel> m_model;
    LapViewRules::LapPager m_pager;
    ActivityUnitChoice m_units;
    platform::BindingSet m_bindings;
    BRScopeBarView* m_scopeBarView = nullptr;
    BRScopeBarButtonPtr m_previous, m_current, m_next;
    platform::PopupMenuPtr m_lapsMenu;
    QTabWidget* m_tabs = nullptr;
    QLineEdit *m_distance = nullptr, *m_totalDistance = nullptr;
    QLineEdit *m_avgSpeed = nullptr, *m_minSpeed = nullptr, *m_maxSpeed = nullptr;
    QLineEdit *m_avgPace = nullptr, *m_minPace = nullptr, *m_maxPace = nullptr;
    QLabel *m_distanceUnit = nullptr, *m_totalDistanceUnit = nullptr, *m_speedUnit = nullptr, *m_paceUnit = nullptr;
    QWidget *m_speedRows = nullptr, *m_paceRows = nullptr;
    QPushButton* m_velocityButton = nullptr;
    QToolButton* m_lock = nullptr;
    QLabel* m_partLabels[4] = {};
    std::vector<QWidget*> m_partControls[4];
    QComboBox* m_exercise = nullptr;
    QLineEdit *m_group = nullptr, *m_countedUnits = nullptr;
    QCheckBox* m_active = nullptr;
    QPushButton* m_done = nullptr;
    QPushButton* m_switch = nullptr;
    ViewObservations m_observations{this};
};

class ActivityLapDetailsWindowController : public ActivityLapDetailsBaseWindowController {
public:
    ActivityLapDetailsWindowController(KesaData& data, ActivityPtr activity, QWidget* parentWindow, const QRectF& anchorFrame);
    ActivityLapDetailsViewController& content() const;
};

// The main window's way of opening an activity's laps: the form by the application setting
// showActivityLapDetailsWindow (inverted once by `alternate`, the Alt key held), anchored where
// the window says; when a popover closed by the form switch, the laps of the same activity open
// again 0.01 s later (interface clock) in the other form. Closing tells the window (laps closed)
// so it can take the lap highlight off the map.
//
// Lifetimes: the data, the settings and the host outlive the presenter. Main thread only.
class ActivityLapsPresenter : public BRShapeWindowControllerDelegate {
public:
    class Window : public ActivityLapsHost {
    public:
        // Where the laps of the activity open (parent window coordinates); null to open none.
        virtual QWidget* lapsParentWindow() = 0;
        virtual QRectF lapsAnchorFrame(const ActivityPtr& activity) = 0;
        virtual void lapsDidClose(const ActivityPtr& activity) = 0;
    };

    static constexpr double kReopenDelay = 0.01;

    ActivityLapsPresenter(std::shared_ptr<KesaData> data, std::shared_ptr<KesaDocumentPreferences> preferences, Window* window);
    ~ActivityLapsPresenter() override;

    // Closes an open laps popover and opens the activity's laps; false without laps to show.
    bool showLapsForActivity(const ActivityPtr& activity, bool alternate);
    const std::shared_ptr<ActivityLapDetailsBaseWindowController>& current() const { return m_current; }
    void close();

    void shapeWindowControllerWindowWillCloseOutOfOrder(BRShapeWindowController& controller) override;
    void shapeWindowControllerWindowDidClose(BRShapeWindowController& controller) override;

private:
    std::shared_ptr<KesaData> m_data;
    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    Window* m_window;
    std::shared_ptr<ActivityLapDetailsBaseWindowController> m_current;
    platform::CancellationToken m_reopen;
};

#pragma once

#include "BRFramework/widgets/BRMultiSplitView.h"
#include "BRFramework/widgets/BRShapeWindowController.h"
#include "platform/appkit/WindowController.h"
#include "platform/foundation/values/Observable.h"
#include "src/app/views/EquipmentDetailsViewController.h"
#include "src/app/views/ViewObservations.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/presentation/browsing/EquipmentWindowRules.h"

#include <QPointer>
#include <QActionGroup>
#include <QMessageBox>
#include <QToolBar>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class ActivityCollectionBaseViewController;
class ActivityGroupsViewController;
class BRStatusViewController;
class EquipmentCollectionViewController;
class EquipmentOutlineViewController;
class KesaData;
class KesaDocumentPreferences;
class NewEquipmentSheetController;

// The window of a document's equipment: the groups sidebar in equipment mode beside the items as
// tiles or as a list (document setting equipmentDisplay 0 / 1, switched in the toolbar or by
// command), a status strip counting the shown items below (the view and the strip follow every step
// of the document, its undo and its redo, from whichever window). The layout's four areas are restored
// from, and saved on every resize under, "kKesaEquipmentWindowControllerSplitLayoutKey".
//
// From here the user opens the details popover (it stays open when the window loses key status,
// and only one is open at a time), the maintenance-checks popover, the activity-type picker, the
// new-equipment sheet, and deletes items: an item no activity uses goes at once, else after an
// alert naming how many activities use it; the item leaves those activities and the document in one
// undo step named "UNDO:Delete Equipment".
//
// Commands it takes along the responder chain: the EquipmentWindowRules commands (details, checks,
// clear-and-checks, activity type, delete, the two display switches, new equipment).
//
// Lifetime: one per document, made on demand by the document and kept by it; closing the window
// never closes the document. It keeps the document data and settings; its views, sidebar, status
// strip and popovers go with it (an open details popover is closed without notice). Main thread only.
class KesaEquipmentWindowController : public platform::WindowController,
                                      public BRMultiSplitViewDelegate,
                                      public BRShapeWindowControllerDelegate,
                                      public NewEquipmentSheetControllerDelegate,
                                      private platform::KeyValueObserver {
public:
    static const QString kSplitLayoutKey;
    static const QString kGroupsAreaName, kCollectionAreaName, kOuterAreaName, kStatusAreaName;

    KesaEquipmentWindowController(std::shared_ptr<KesaData> data, std::shared_ptr<KesaDocumentPreferences> preferences,
                                  QStringList initiallySelectedEquipment = {});
    ~KesaEquipmentWindowController() override;

    static QString windowTitleForDocumentDisplayName(const QString& displayName);

    // --- parts (made with the window) ---
    BRMultiSplitView* multiSplitView() const { return m_multiSplitView; }
    ActivityGroupsViewController* groupsViewController() const { return m_groups.get(); }
    EquipmentCollectionViewController* collectionViewController() const { return m_collection.get(); }
    EquipmentOutlineViewController* outlineViewController() const { return m_outline.get(); }
    BRStatusViewController* statusViewController() const { return m_status.get(); }
    ActivityCollectionBaseViewController* currentEquipmentDisplayController() const { return m_current; }
    QToolBar* toolbar() const { return m_toolbar; }
    QString statusText() const { return m_statusText; }

    // --- display ---
    void switchToCollectionDisplay();
    void switchToListDisplay();
    void updateDisplayMode(bool animated);

    // --- items ---
    EquipmentPtr currentEquipment() const;
    void equipmentGroupSelectionChanged();
    // What a group selection does: the current view and the status strip take the predicate (null:
    // every item).
    void applyFilter(const platform::PredicatePtr& predicate);
    void updateStatus();
    // Selects the item in the current view; an unknown id only logs.
    bool presentEquipmentWithId(const QString& uniqueId);

    // --- popovers ---
    void editCurrentEquipment();
    void editEquipmentItems(const std::vector<EquipmentPtr>& items);
    void editEquipmentChecks();
    void clearFiredFlagAndEditEquipmentChecks();
    void showEquipmentMaintenanceChecks(const EquipmentPtr& item);
    void editCurrentActivityType();
    BRShapeWindowController* currentStickyDetailWindowController() const { return m_stickyDetails.get(); }
    // The last popover opened (tests look at its anchor).
    BRShapeWindowController* lastPopover() const { return m_lastPopover.lock().get(); }
    // Where a popover for the items is anchored (window coordinates) and how.
    platform::Rect anchorFrameForEquipment(const std::vector<EquipmentPtr>& items, const QString& opener,
                                           bool* primaryNotAvailable, QImage* image, platform::Point* imageOffset) const;

    // --- delete and new ---
    void deleteCurrent();
    void deleteEquipment(const EquipmentPtr& item);
    // The confirmation's alert while it shows (tests press its buttons).
    QMessageBox* deleteAlert() const { return m_deleteAlert; }
    void addNewEquipment();
    NewEquipmentSheetController* newEquipmentSheetController() const { return m_newSheet.get(); }
    void newEquipmentSheetDidClose(NewEquipmentSheetController& sheet) override;

    // --- menus ---
    bool validateCommand(platform::CommandValidation& validation) const override;

    void multiSplitViewDidOrderInView(BRMultiSplitView& view, QWidget* orderedIn, QWidget* orderedOut) override;
    void multiSplitViewDidResizeArea(BRMultiSplitView& view, BRMultiSplitLayoutArea& area) override;
    void shapeWindowControllerWindowWillCloseOutOfOrder(BRShapeWindowController& controller) override;
    void shapeWindowControllerWindowDidClose(BRShapeWindowController& controller) override;

protected:
    void loadWindow() override;
    void windowDidLoad() override;
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

private:
    void setupLayout();
    void setupToolbar();
    void updateDisplaySwitch();
    ActivityCollectionBaseViewController* displayTarget() const;
    void closeStickyDetails();
    void showPopover(const std::shared_ptr<BRShapeWindowController>& controller, EquipmentWindowRules::EquipmentPopover kind,
                     const std::vector<EquipmentPtr>& items, const QString& opener);
    void deleteEquipmentAndRemoveFromActivities(const EquipmentPtr& item, const std::vector<std::shared_ptr<Activity>>& activities);
    platform::PredicatePtr sidebarPredicate() const;

    std::shared_ptr<KesaData> m_data;
    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    QStringList m_initiallySelected;
    QPointer<BRMultiSplitView> m_multiSplitView;
    std::unique_ptr<ActivityGroupsViewController> m_groups;
    std::unique_ptr<EquipmentCollectionViewController> m_collection;
    std::unique_ptr<EquipmentOutlineViewController> m_outline;
    std::unique_ptr<BRStatusViewController> m_status;
    ActivityCollectionBaseViewController* m_current = nullptr;
    ActivityCollectionBaseViewController* m_animatingTarget = nullptr;
    bool m_focusAfterAnimation = false;
    QPointer<QToolBar> m_toolbar;
    QActionGroup* m_displayActions = nullptr;
    std::unique_ptr<NewEquipmentSheetController> m_newSheet;
    std::shared_ptr<BRShapeWindowController> m_stickyDetails;
    std::weak_ptr<BRShapeWindowController> m_lastPopover;
    QPointer<QMessageBox> m_deleteAlert;
    QString m_statusText;
    platform::PredicatePtr m_filter; // the sidebar's predicate of the last selection
    std::vector<uint64_t> m_notificationTokens; // the document's undo steps
    ViewObservations m_observations{this};
};

#pragma once

#include "BRFramework/widgets/BRImageBadgeTextHeartbeatController.h"
#include "BRFramework/widgets/BROutlineView.h"
#include "BRFramework/widgets/BRVisualEffectViewController.h"
#include "platform/appkit/ArrayControllerItemModel.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/text/Predicate.h"
#include "src/app/views/ViewObservations.h"
#include "src/core/store/groups/ActivityGroupNode.h"

#include <QImage>
#include <QHash>
#include <QPointer>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class ActivityGroups;
class AppPreferences;

class KesaData;
class KesaDocumentPreferences;

// The groups sidebar of a document window: the group trees of the document's activities (or, in
// equipment mode, of its equipment) in a source-list outline, several groups selectable at once.
// The selected groups make the browsing filter (currentCompoundPredicate: groups of one type widen
// it, groups of different types narrow it; ActivityGroupsRules has the rules). A new selection is
// reported through the change action (selectionChanged); the same values selected again are not.
//
// The outline shows the trees sorted by the nodes' own order, group roots as headers. Roots open
// whenever the trees change unless their value is in the collapsed store (the document settings'
// collapsedActivityGroups, which the user's collapsing and expanding keep); the all-activities root
// cannot be collapsed. Rows show the group type's "ag_*" image, a badge (count, distance or
// duration, as the sidebarBadgeOption setting says) and, while imports run, a turning progress pie
// on the all and last-import rows. While the document's track editor is open a translucent cover
// dims the sidebar and takes every click, scroll and key.
//
// A selection that the trees lost when they were rebuilt is restored on the next turn of the main
// loop (MainQueue::post holding only a weak reference to the controller): the first stored value's
// group, else the first group.
//
// makeEditable (the main window only) lets the user drag custom groups to new places in the custom
// tree: the drag carries our own fixed payload (process, document, node identities) that is read
// strictly and resolved only against this document's trees; one move is one undo step of the
// document. A double click on a custom group sends "editCustomActivityGroup" along the responder
// chain; the outline's menu then also offers adding, editing and deleting custom groups (commands
// sent along the window's chain and validated there each time the menu opens).
//
// The counts in the badges are the trees' own: when the document's activity list changes (a
// delete, an undo, an import, a sync) the outline is refreshed once at the end of that turn of the
// main loop, so the counts never wait for a later rebuild. An edit of the document (the end of an
// undo group, an undo or a redo: a trimmed track, a changed duration) redraws the badges at the end
// of that turn, since the trees' distance and duration totals follow it at once.
//
// Lifetimes: keeps the document data and settings; observes the application settings (which
// outlive it), the document's activity list, the document settings and the document's "did finish updating groups"
// notification, all removed when it goes. Main thread only.
class ActivityGroupsViewController : public BRVisualEffectViewController, private platform::KeyValueObserver {
public:
    // The column's identifier and the drag's pasteboard type.
    static const QString kColumnIdentifier;
    static const QString kDragPasteboardType;

    // appPreferences: null for the shared settings.
    ActivityGroupsViewController(std::shared_ptr<KesaData> data, std::shared_ptr<KesaDocumentPreferences> preferences,
                                 bool managesGroupsOptions, bool listensToEditingTrackData,
                                 AppPreferences* appPreferences = nullptr);
    ~ActivityGroupsViewController() override;

    const std::shared_ptr<KesaData>& kesaData() const { return m_data; }
    BROutlineView* outline();
    QSortFilterProxyModel* model() const { return m_sorted; }

    bool showsBadges() const { return m_showsBadges; }
    void setShowsBadges(bool shows);
    bool equipmentMode() const { return m_equipmentMode; }
    // Before the view loads.
    void setEquipmentMode(bool equipment) { m_equipmentMode = equipment; }
    bool usesVisualEffectsBackground() const { return m_usesVisualEffectsBackground; }
    void setUsesVisualEffectsBackground(bool uses) { m_usesVisualEffectsBackground = uses; }
    bool wantsVisualEffectsBackground() const override { return m_usesVisualEffectsBackground; }

    // The trees shown: the document's activity groups, or its equipment's groups in equipment mode.
    ActivityGroups* activityGroups() const;

    // ---- the selection ----
    // Selected groups in selection order, without roots; region groups and the all group only when
    // asked; empty when none.
    std::vector<ActivityGroupNodePtr> currentActivityGroupsIncludingRegionGroups(bool regionGroups, bool allGroup) const;
    std::vector<ActivityGroupNodePtr> currentActivityGroups() const { return currentActivityGroupsIncludingRegionGroups(true, true); }
    std::vector<ActivityGroupNodePtr> currentActivityTypeGroups() const;
    platform::PredicatePtr currentCompoundPredicate() const;
    platform::PredicatePtr currentCompoundActivityTypePredicate() const;
    ActivityGroupNodePtr currentFirstCustomActivityGroup() const;
    const QStringList& currentSelectedNodeValues() const { return m_currentSelectedNodeValues; }

    void selectFirstLeafNode();
    // Selects the node when its row is shown (its parents expanded); else nothing.
    void selectGroup(const ActivityGroupNode* node);
    void selectCustomGroupNode(const ActivityGroupNode* node) { selectGroup(node); }
    // The last-import group under the all-activities root.
    void selectLastImported();
    // The map's filter requests (ActivityGroupsRules::regionGroupsToSelect); nothing changes when
    // no group is found.
    void selectRegionGroups(const QStringList& countries, const QStringList& divisions, const QStringList& cities,
                            bool keepOtherSelections);
    // The lost selection back (see the class comment); restoreSelection itself acts at once.
    void restoreSelection();
    // Reports the selection unless its values are the stored ones; an empty selection is restored on
    // the next turn of the main loop.
    void validateSelectionAndSendChangeMessage();
    // How many restores were posted and not run yet (tests).
    int pendingRestores() const { return m_pendingRestores; }

    // ---- appearance ----
    // The 16 x 16 image of a group type; null when it has none.
    QImage imageForGroupType(ActivityGroupType type) const { return m_images.value(int(type)); }
    QImage imageForActivityGroup(const ActivityGroupNode& node) const;
    QImage reliefImageForActivityGroup(const ActivityGroupNode& node) const;
    std::optional<QString> badgeForGroupNode(const ActivityGroupNode& node) const;
    // Turns the progress pies of the all and last-import rows while imports run.
    void setProgressHidden(bool hidden);
    bool isProgressAnimating() const;
    // Dims the sidebar and makes it take no input (the cover), or gives it back.
    void setTreeViewDisabled(bool disabled);
    QWidget* coverView() const { return m_cover; }
    void expandRootNodes();
    // Brings the trees' unit and hidden-root options in line with the settings; rebuilds when one
    // changed.
    void updateActivityGroupsOptions();
    QMenu* outlineMenu() const { return m_outlineMenu; }

    // ---- editing ----
    void makeEditable();
    bool customNodeDraggingEnabled() const { return m_customNodeDraggingEnabled; }
    // The drag's payload for the nodes; empty when they may not be dragged.
    QByteArray draggedDataFromNodes(const std::vector<ActivityGroupNodePtr>& nodes) const;
    // Whether the payload may drop on target (a custom node) and, when so, does it: the nodes move
    // to ActivityGroupsRules::dropPlace as one undo step.
    bool validateDrop(const QByteArray& payload, const ActivityGroupNode* target) const;
    bool acceptDrop(const QByteArray& payload, ActivityGroupNode* target, int64_t childIndex);
    // The double click's action.
    void outlineViewDoubleClicked();

    // The node of a row of model().
    ActivityGroupNodePtr nodeAtIndex(const QModelIndex& index) const;
    QModelIndex indexOfNode(const ActivityGroupNode* node) const;

protected:
    void loadView() override;

private:
    // The outline drawn again at the end of the turn (once, however many edits ask).
    void scheduleBadgeRedraw();
    void addCustomGroupItems();
    QModelIndex indexOfNodeByItsPlace(const ActivityGroupNode* node) const;
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;
    void loadImages();
    void refreshContent();
    void selectIndexes(const std::vector<QModelIndex>& indexes);
    void selectIndexPath(int64_t root, int64_t child);
    void scheduleRestore();
    QStringList collapsedStore() const;
    void setCollapsedStore(const QStringList& store);
    void itemCollapsed(const QModelIndex& index);
    void itemExpanded(const QModelIndex& index);
    void kesaDataDidFinishUpdatingActivityGroups();
    bool nauticalDistanceFor(const ActivityGroupNode& node) const;

    std::shared_ptr<KesaData> m_data;
    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    AppPreferences& m_appPreferences;
    bool m_managesGroupsOptions;
    bool m_listensToEditingTrackData;
    bool m_showsBadges = true;
    bool m_equipmentMode = false;
    bool m_usesVisualEffectsBackground = true;
    bool m_customNodeDraggingEnabled = false;
    bool m_expanding = false;
    QStringList m_currentSelectedNodeValues;
    QHash<int, QImage> m_images;

    std::shared_ptr<platform::ArrayController> m_treeController = std::make_shared<platform::ArrayController>();
    // The trees' top node whose list of roots is watched: a root made later (the first custom
    // group's) joins the outline at once.
    std::weak_ptr<ActivityGroupNode> m_observedTop;
    // Owned by the outline; null once it went.
    QPointer<BROutlineView> m_outline;
    QPointer<platform::ArrayControllerItemModel> m_source;
    QPointer<QSortFilterProxyModel> m_sorted;
    QPointer<QWidget> m_content;
    QPointer<QWidget> m_cover;
    // Children of the outline, so that nothing here deletes a widget or timer owner itself (the
    // controller may go while the program quits, under the application's event lock).
    QPointer<QMenu> m_outlineMenu;
    QPointer<BRImageBadgeTextHeartbeatController> m_progressController;
    ViewObservations m_observations{this};
    std::vector<platform::NotificationCenter::Token> m_notifications;
    // Posted work holds a weak reference to this and does nothing once it is gone.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    // What the outline's model, cell and view reach this controller through; cleared when it goes.
    std::shared_ptr<ActivityGroupsViewController*> m_owner = std::make_shared<ActivityGroupsViewController*>(this);
    int m_pendingRestores = 0;
    bool m_countsRefreshPending = false; // a refresh after the document's activities changed is posted
    bool m_badgeRedrawPending = false;   // a redraw of the badges after an edit is posted
};

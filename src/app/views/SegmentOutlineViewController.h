#pragma once

#include "BRFramework/widgets/BRImageBadgeTextCell.h"
#include "BRFramework/widgets/BROutlineView.h"
#include "platform/appkit/ArrayControllerItemModel.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/presentation/browsing/SegmentTreeNode.h"

#include <QMenu>
#include <QPointer>
#include <memory>

// The document's route segments that the filtered activities pass, each with a row per pass
// (display mode 3). The tree (SegmentTreeNode) is rebuilt in place whenever the filtered
// activities change, and on a segment added or removed while the view is shown, so that rows,
// expansion and selection stay. Selected pass rows select their activities; selected segment rows
// alone report no activity, while limitActivitiesToSelectedSegments gives all their passes'
// activities. Sort and column setup live in the document settings ("segmentOutlineSortDescriptorKey",
// "segmentOutlineSortDescriptorAscending", "segmentOutlineColumnSetup"). A pass whose segment is
// missing gets no row; the fastest pass (rank 1) of each segment is shaded green.
//
// Lifetime: made by the main window with the document's data and settings, both kept; the view is
// made on first use. Main thread only.
class SegmentOutlineViewController : public ActivityCollectionBaseViewController, public BROutlineViewDelegate {
public:
    SegmentOutlineViewController(std::shared_ptr<KesaData> data, std::shared_ptr<KesaDocumentPreferences> preferences);
    ~SegmentOutlineViewController() override;

    static QStringList defaultVisibleColumns();
    BROutlineView* outlineView();
    platform::ArrayControllerItemModel* model() const { return m_model; }
    const SegmentTreeNodePtr& rootNode() const { return m_root; }
    int rebuildCount() const { return m_rebuilds; }
    void rebuildTree();
    // The first selected row's node, or null.
    SegmentTreeNode* currentSegmentTreeNode() const;
    // The distinct activities of the nodes (and of all their descendants when recursive), in order.
    static platform::ValueArray activitiesFromTreeNodes(const std::vector<SegmentTreeNode*>& nodes, bool recursive);
    // The activities of the selected rows and their passes, intersected with activities; empty when
    // none (or activities is empty).
    platform::ValueArray limitActivitiesToSelectedSegments(const platform::ValueArray& activities) const;
    std::vector<SegmentTreeNode*> selectedNodes() const;

    // --- the base's hooks ---
    platform::ArrayController* contentObjectsController() const override { return m_activitiesController.get(); }
    platform::Value currentObject() const override;
    platform::ValueArray currentObjectCollection() const override { return m_activitiesController->arrangedObjects(); }
    platform::ValueArray currentSelection() const override;
    void setCurrentSelection(const platform::ValueArray& selection) override;
    QWidget* collectionContainerView() const override;
    platform::Rect anchorFrameForActivity(const ActivityPtr& activity, const QString& command,
                                          BrowsingAnchorInfo* info) override;

    void sortDescriptorsDidChange(int column, Qt::SortOrder order);
    void columnsDidChange();
    void BROutlineViewDidChangeColumnVisibity(BROutlineView& outline, int section) override { columnsDidChange(); }
    void BROutlineViewDidRestoreColumns(BROutlineView& outline) override { columnsDidChange(); }

protected:
    void loadView() override;
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

private:
    SegmentTreeNode* nodeAt(const QModelIndex& index) const;
    void refreshTopLevel();

    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    std::shared_ptr<platform::ArrayController> m_activitiesController = std::make_shared<platform::ArrayController>();
    std::shared_ptr<platform::ArrayController> m_treeController = std::make_shared<platform::ArrayController>();
    SegmentTreeNodePtr m_root = SegmentTreeNode::segmentTreeRootNode();
    // Null once the window deleted them.
    QPointer<platform::ArrayControllerItemModel> m_model;
    QPointer<BROutlineView> m_outlineView;
    std::unique_ptr<QMenu> m_headerMenu;
    std::unique_ptr<QObject> m_menuFilter; // the context menu's requests on the outline's viewport
    std::vector<platform::NotificationCenter::Token> m_notifications;
    int m_rebuilds = 0;
};

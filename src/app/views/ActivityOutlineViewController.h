#pragma once

#include "BRFramework/widgets/BRImageBadgeTextCell.h"
#include "BRFramework/widgets/BROutlineView.h"
#include "platform/appkit/ArrayControllerItemModel.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/presentation/browsing/BrowsingSelection.h"

#include <QMenu>
#include <functional>
#include <QPointer>
#include <memory>

// The filtered activities as rows of an outline (display mode 1), each with its laps as child rows.
// Columns can be shown, hidden, moved and resized; their setup ("outlineColumnSetup") and the sort
// column ("outlineSortDescriptorKey" / "outlineSortDescriptorAscending") live in the document
// settings. Only the first sort column counts; a stored "notes" (which no column sorts by) starts
// the list by date ascending.
//
// Selection: selected activities are reported through selectionChanged; when a lap is selected the
// lap handler gets the first selected lap instead (the map and chart show that lap) and no activity
// is reported. A selection set by the window scrolls its first selected row into view.
//
// Lifetime: made by the main window with the document's data and settings, both kept; the view is
// made on first use. Main thread only.
class ActivityOutlineViewController : public ActivityCollectionBaseViewController, public BROutlineViewDelegate {
public:
    using LapSelectionHandler = std::function<void(const LapMetricsPtr& lap)>;

    ActivityOutlineViewController(std::shared_ptr<KesaData> data, std::shared_ptr<KesaDocumentPreferences> preferences);
    ~ActivityOutlineViewController() override;

    static QStringList defaultVisibleColumns();
    BROutlineView* outlineView();
    platform::ArrayController& contentController() const { return *m_contentController; }
    platform::ArrayControllerItemModel* model() const { return m_model; }
    void setLapSelectionHandler(LapSelectionHandler handler) { m_lapSelectionHandler = std::move(handler); }

    // The represented object of the first selected row (an activity or a lap), or null.
    platform::Value currentActivityOrLap() const;
    // The row under the last context click, else currentActivityOrLap.
    platform::Value clickedContextObject() const;
    BrowsingSelection currentActivitySelection() const;
    void sendSelectionChangedMessage();
    // A double click on a row with the modifiers held (nothing when no row was clicked).
    void outlineViewDoubleClick(const QModelIndex& row, platform::ModifierFlags modifiers);
    // The equipment menu's item for the equipment of that id on the current activity.
    EquipmentMenuItemState equipmentMenuItemState(const QString& equipmentId) const;

    // --- the base's hooks ---
    platform::ArrayController* contentObjectsController() const override { return m_contentController.get(); }
    platform::Value currentObject() const override;
    platform::ValueArray currentObjectCollection() const override { return m_contentController->arrangedObjects(); }
    platform::ValueArray currentSelection() const override;
    void setCurrentSelection(const platform::ValueArray& selection) override;
    platform::Value contextObject() const override;
    QWidget* collectionContainerView() const override;
    platform::Rect anchorFrameForActivity(const ActivityPtr& activity, const QString& command,
                                          BrowsingAnchorInfo* info) override;

    // --- the outline ---
    void sortDescriptorsDidChange(int column, Qt::SortOrder order);
    void columnsDidChange();
    void BROutlineViewDidChangeColumnVisibity(BROutlineView& outline, int section) override { columnsDidChange(); }
    void BROutlineViewDidRestoreColumns(BROutlineView& outline) override { columnsDidChange(); }

protected:
    void loadView() override;
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

private:
    void configureDateCell(BRImageBadgeTextCell& cell, const QModelIndex& index) const;

    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    std::shared_ptr<platform::ArrayController> m_contentController = std::make_shared<platform::ArrayController>();
    // Null once the window deleted them.
    QPointer<platform::ArrayControllerItemModel> m_model;
    QPointer<BROutlineView> m_outlineView;
    QPointer<BRImageBadgeTextCell> m_dateCell;
    std::unique_ptr<QMenu> m_headerMenu;
    std::unique_ptr<QObject> m_menuFilter;
    QPersistentModelIndex m_clickedRow;
    LapSelectionHandler m_lapSelectionHandler;
};

#pragma once

#include "BRFramework/controls/BRArrayController.h"
#include "BRFramework/widgets/BRCollectionView.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/presentation/browsing/CollectionEquipmentController.h"
#include "src/presentation/browsing/CollectionGridHost.h"

#include <QPointer>
#include <memory>
#include <unordered_map>

// The equipment window's items as tiles: 298 × 165 pt, the item's picture in a circle in the
// 160-pt margin left of the tile proper. One shared renderer draws every tile, pointed at one item
// and layer at a time. The order follows the document settings equipmentCollectionSortKey /
// equipmentCollectionSortAscending (the sort commands set them). Items are observed only while
// their tile is shown; a change redraws that tile, a unit change every tile. A double click sends
// editCurrentEquipment, tile buttons their commands (EquipmentWindowRules), along the responder chain;
// a right click shows the sort commands.
//
// Lifetime: made by the equipment window with the document's data and settings, both kept; every
// observation ends with it. Main thread only.
class EquipmentCollectionViewController : public ActivityCollectionBaseViewController,
                                          public CollectionGridHost<Equipment>,
                                          public CollectionItemControllerDelegate,
                                          public CollectionItemHost {
public:
    static constexpr platform::Size kItemSize{298, 165};

    EquipmentCollectionViewController(std::shared_ptr<KesaData> data, std::shared_ptr<KesaDocumentPreferences> preferences);
    ~EquipmentCollectionViewController() override;

    BRCollectionView* collectionView();
    BRArrayController& arrayController() const { return *m_arrayController; }
    CollectionEquipmentController& equipmentController() { return m_renderer; }
    const std::vector<platform::SortKey>& sortDescriptors() const { return m_sortDescriptors; }
    void updateCurrentSortDescriptor();
    // The sort commands: a key of EquipmentWindowRules::tileSortEntries, and the direction.
    void activateSortKey(const QString& key);
    void setSortAscending(bool ascending);
    // The grid's right-click menu: the sort commands with their check marks.
    platform::PopupMenuPtr contextMenu();
    bool isObservingItem(const Equipment* item) const { return m_observedItems.count(item) > 0; }
    EquipmentPtr currentEquipment() const;

    // --- the base's hooks ---
    platform::ArrayController* contentObjectsController() const override { return m_arrayController.get(); }
    platform::Observable* contentOwner() const override;
    QString contentKeyPath() const override { return QStringLiteral("items"); }
    platform::Value currentObject() const override;
    platform::ValueArray currentObjectCollection() const override { return m_arrayController->arrangedObjects(); }
    platform::ValueArray currentSelection() const override { return m_arrayController->selectedObjects(); }
    void setCurrentSelection(const platform::ValueArray& selection) override;
    QWidget* collectionContainerView() const override { return m_collectionView; }
    bool validateMenuCommand(platform::CommandValidation& validation, const QVariant& argument) override;
    // The tile button of the opener (the tile itself for the details), in window coordinates; the
    // zero rectangle when the item has no tile on screen.
    platform::Rect anchorFrameForEquipment(const EquipmentPtr& item, const QString& command, BrowsingAnchorInfo* info);

    // --- the renderer ---
    void collectionItemControllerDidPressButton(CollectionItemController& controller, int button) override;
    bool isMainWindow() const override;

protected:
    void loadView() override;
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

private:
    // --- the grid ---
    CollectionItemController& tileRenderer() override { return m_renderer; }
    void pointRendererAt(const EquipmentPtr& item) override { m_renderer.setEquipment(item); }
    bool tileWillAppear(const EquipmentPtr& item) override;
    bool tileWillDisappear(const EquipmentPtr& item) override;
    bool tileDoubleClicked() override;

    void startObserving(const EquipmentPtr& item);
    void stopObserving(const Equipment* item);

    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    std::shared_ptr<BRArrayController> m_arrayController = std::make_shared<BRArrayController>();
    CollectionEquipmentController m_renderer;
    std::unordered_map<const Equipment*, EquipmentPtr> m_observedItems;
    std::vector<platform::SortKey> m_sortDescriptors;
    QPointer<BRCollectionView> m_collectionView;
    std::unique_ptr<QObject> m_menuFilter;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // a shown menu's actions check it
};

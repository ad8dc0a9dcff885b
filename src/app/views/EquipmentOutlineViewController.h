#pragma once

#include "BRFramework/widgets/BROutlineView.h"
#include "platform/appkit/ArrayControllerItemModel.h"
#include "src/app/views/ActivityCollectionBaseViewController.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/equipment/Equipment.h"

#include <QMenu>
#include <QPersistentModelIndex>
#include <QPointer>
#include <memory>

// The equipment window's items as a sortable list. It starts sorted by the document settings
// equipmentOutlineSortDescriptorKey / …Ascending (a missing key, or "notes", as name ascending) and
// stores a header sort there; the column setup (order, widths, visibility) is kept in
// equipmentOutlineColumnSetup, and the header's menu shows and hides columns. A double click sends
// the checks (Option-Shift), the activity type (Option) or the details command along the chain;
// the item commands are enabled only on a row holding an item.
//
// Lifetime: made by the equipment window with the document's data and settings, both kept; the
// view is made on first use. Main thread only.
class EquipmentOutlineViewController : public ActivityCollectionBaseViewController, public BROutlineViewDelegate {
public:
    EquipmentOutlineViewController(std::shared_ptr<KesaData> data, std::shared_ptr<KesaDocumentPreferences> preferences);
    ~EquipmentOutlineViewController() override;

    BROutlineView* outlineView();
    platform::ArrayController& contentController() const { return *m_contentController; }
    static QStringList defaultVisibleColumns();
    // The object when it is an item, else null.
    static EquipmentPtr equipmentFromRepresentedObject(const platform::Value& object);
    // The right-clicked row's item, else the first selected one.
    EquipmentPtr contextEquipment() const;
    EquipmentPtr currentEquipment() const;
    void outlineViewDoubleClick(const QModelIndex& row, platform::ModifierFlags modifiers);

    // --- the base's hooks ---
    platform::ArrayController* contentObjectsController() const override { return m_contentController.get(); }
    platform::Observable* contentOwner() const override;
    QString contentKeyPath() const override { return QStringLiteral("items"); }
    platform::Value currentObject() const override;
    platform::ValueArray currentObjectCollection() const override { return m_contentController->arrangedObjects(); }
    platform::ValueArray currentSelection() const override;
    // Selects the row of the first object (nothing when it is not listed).
    void setCurrentSelection(const platform::ValueArray& selection) override;
    QWidget* collectionContainerView() const override { return m_outlineView; }
    bool validateMenuCommand(platform::CommandValidation& validation, const QVariant& argument) override;
    // The square of the item's row (its height, centred), in window coordinates; zero when the
    // row is not visible.
    platform::Rect anchorFrameForEquipment(const EquipmentPtr& item);

protected:
    void loadView() override;
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

private:
    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    std::shared_ptr<platform::ArrayController> m_contentController = std::make_shared<platform::ArrayController>();
    QPointer<BROutlineView> m_outlineView;
    QPointer<platform::ArrayControllerItemModel> m_model;
    std::unique_ptr<QMenu> m_headerMenu;
    QPersistentModelIndex m_clickedRow;
};

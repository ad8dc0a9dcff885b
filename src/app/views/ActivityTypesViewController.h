#pragma once

#include "BRFramework/controls/BRScopeBar.h"
#include "BRFramework/widgets/BRCollectionView.h"
#include "BRFramework/widgets/BRShapeWindowController.h"
#include "platform/foundation/text/ArrayController.h"
#include "src/presentation/browsing/ActivityTypesPickerRules.h"
#include "src/presentation/browsing/CollectionActivityTypeController.h"
#include "src/presentation/browsing/CollectionGridHost.h"

#include "BRFramework/widgets/BRScopeBarView.h"

#include <QPointer>
#include <QPushButton>
#include <memory>
#include <vector>

class KesaActivityTypes;

// The type picker's content: a scope bar of type categories ("AC:All", "AC:My" for the types in
// use, one button per category) above a grid of type tiles, and Manage… and Done below. Picking a
// tile sets the type of what is edited at once — the activities given to editActivities, or the
// equipment item given to editEquipment (ActivityTypesPickerRules::assignActivityTypeId; the store
// records the undo). Opening, choosing a scope button and any other selection the picker makes
// itself select the edited objects' types without assigning anything: only the user's pick does.
// A double click on a tile, Done and Manage… close the popover; Manage… sets
// closedForManagingActivityTypes so that the window controller asks for the types editor once the
// popover is gone. The scope button chosen is remembered in the application setting
// activityTypesWindowSelectedScopeBarButtonContext.
//
// Entry points for other views: make an ActivityTypesWindowController (the popover) for
// activities or an equipment item; or embed this controller's view() with doneButtonHidden set
// before the view is first shown (then the grid takes the space of the button row).
//
// Lifetime: the types are shared and kept; the edited objects are kept until disconnectObject
// (closing). The controller owns its view, grid renderer and observations. Main thread only.
class ActivityTypesViewController : public BRShapeWindowViewController,
                                    public CollectionGridHost<KesaActivityType>,
                                    public BRScopeBarDelegate,
                                    public CollectionItemHost,
                                    private platform::KeyValueObserver {
public:
    explicit ActivityTypesViewController(std::shared_ptr<KesaActivityTypes> types, bool doneButtonHidden = false);
    ~ActivityTypesViewController() override;

    const std::shared_ptr<KesaActivityTypes>& activityTypes() const { return m_types; }
    const std::vector<ActivityPtr>& activities() const { return m_target.activities; }
    const EquipmentPtr& equipment() const { return m_target.equipment; }
    // Sets what is edited and selects its types (no assignment).
    void editActivities(std::vector<ActivityPtr> activities);
    void editEquipment(EquipmentPtr equipment);
    bool doneButtonHidden() const { return m_doneButtonHidden; }
    bool closedForManagingActivityTypes() const { return m_closedForManaging; }

    platform::ArrayController& arrayController() const { return *m_arrayController; }
    BRCollectionView* collectionView() const { return m_collectionView; }
    BRScopeBarView* scopeBarView() const { return m_scopeBarView; }
    QPushButton* doneButton() const { return m_doneButton; }
    QPushButton* manageButton() const { return m_manageButton; }
    CollectionActivityTypeController& activityTypeController() { return m_renderer; }

    std::vector<KesaActivityTypePtr> selectedActivityTypes() const;
    // Selects selectedActivityTypes in the grid (nothing when there are none); never assigns.
    void setCurrentSelection();
    // A pick of the user: assigns the type to what is edited.
    void setCurrentActivityTypeId(const QString& typeId);
    // Builds the scope bar; the selected button's dictionary.
    platform::ValueDictionary updateCategories();
    // The grid shows the types the predicate admits (null: all); an emptied selection goes back to
    // the edited objects' types.
    void selectCategoryPredicate(const platform::PredicatePtr& predicate);
    // The represented dictionary of the scope button selected now.
    platform::ValueDictionary selectedScopeObject() const;

    void doneEdit() { finishEditing(); }
    void manageActivityTypes();
    void disconnectObject() override;
    void cancelEdits() override {}

    // --- the scope bar: a chosen button is remembered and filters; popups and drags are ignored ---
    void BRScopeBarDidSelectButton(BRScopeBar& bar, BRScopeBarButton* button) override;
    void BRScopeBarDidSelectPopupForButton(BRScopeBar&, BRScopeBarButton&) override {}
    void BRScopeBarRequestsDragStartForButton(BRScopeBar&, BRScopeBarButton&, platform::Point, const QImage&) override {}

    bool isMainWindow() const override;

private:
    void buildView();
    // Selects the edited objects' types, builds the scope bar for them and applies its filter.
    void applyScopeBar();
    void layoutScopeBar();
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;
    // --- the grid: a double click closes like Done ---
    CollectionItemController& tileRenderer() override { return m_renderer; }
    void pointRendererAt(const KesaActivityTypePtr& type) override { m_renderer.setActivityType(type); }
    bool tileDoubleClicked() override;

    std::shared_ptr<KesaActivityTypes> m_types;
    std::shared_ptr<platform::ArrayController> m_arrayController = std::make_shared<platform::ArrayController>();
    ActivityTypesPickerRules::PickerTarget m_target;
    CollectionActivityTypeController m_renderer;
    std::vector<std::pair<BRScopeBarButton*, platform::ValueDictionary>> m_scopeObjects;
    QPointer<BRCollectionView> m_collectionView;
    QPointer<BRScopeBarView> m_scopeBarView;
    QPointer<QPushButton> m_doneButton;
    QPointer<QPushButton> m_manageButton;
    QPointer<QWidget> m_buttonRow;
    int m_selectingItself = 0; // > 0 while the picker changes the selection itself
    bool m_doneButtonHidden;
    bool m_closedForManaging = false;
};

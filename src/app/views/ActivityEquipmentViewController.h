#pragma once

#include "BRFramework/controls/BRArrayController.h"
#include "BRFramework/controls/BRScopeBar.h"
#include "BRFramework/widgets/BRCollectionView.h"
#include "BRFramework/widgets/BRScopeBarView.h"
#include "BRFramework/widgets/BRShapeWindowController.h"
#include "platform/foundation/values/Observable.h"
#include "src/app/views/ViewObservations.h"
#include "src/core/model/Activity.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/presentation/browsing/CollectionActivityTypeController.h"
#include "src/presentation/browsing/CollectionGridHost.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <memory>

class AppPreferences;
class KesaDocumentPreferences;

// The popover in which the user ticks the equipment one activity uses: a scope bar of filters (All,
// Used, and Groups/Items when some active item has parts) above a small grid of mini tiles, Done
// and Manage. Every tick is written to the activity at once, limited to the items shown (a filter
// hides the others, which keep their assignment); a filter change writes nothing. The chosen filter
// is remembered in the application setting activityEquipmentWindowSelectedScopeBarButtonContext.
// Without any equipment the grid gives way to a message and Manage becomes "Add Equipment…".
//
// Lifetime: made by its window controller with the collection, the activity and the document's
// settings, all kept until disconnectObject / destruction; every observation ends with it. Main
// thread only.
class ActivityEquipmentViewController : public BRShapeWindowViewController,
                                        public CollectionGridHost<Equipment>,
                                        public BRScopeBarDelegate,
                                        public CollectionItemHost,
                                        private platform::KeyValueObserver {
public:
    ActivityEquipmentViewController(std::shared_ptr<KesaEquipment> equipment, std::shared_ptr<Activity> activity,
                                    std::shared_ptr<KesaDocumentPreferences> preferences, AppPreferences* appPreferences = nullptr);
    ~ActivityEquipmentViewController() override;

    const std::shared_ptr<KesaEquipment>& equipment() const { return m_equipment; }
    const std::shared_ptr<Activity>& activity() const { return m_activity; }
    BRArrayController& arrayController() const { return *m_arrayController; }
    BRCollectionView* collectionView() const { return m_collectionView; }
    BRScopeBarView* scopeBarView() const { return m_scopeBarView; }
    QPushButton* doneButton() const { return m_done; }
    QPushButton* manageButton() const { return m_manage; }
    QLabel* noEquipmentInfo() const { return m_noEquipmentInfo; }
    bool closedForManagingEquipment() const { return m_closedForManaging; }
    bool closedForAddingEquipment() const { return m_closedForAdding; }

    // Applies a filter: the shown items change, the ticks are rebuilt from the activity, nothing is written.
    void selectFilterPredicate(const platform::PredicatePtr& predicate);
    // Chooses the scope-bar button of that context (as a click does); false when it is not shown.
    bool selectFilterContext(const QString& context);
    // Unique ids of the selected items / of the shown items; empty when none.
    QStringList selectedEquipmentIds() const;
    QSet<QString> arrangedObjectsIds() const;
    void updateSelectedObjects();

    void doneEdit();
    void manageEquipment();
    void disconnectObject() override;
    void cancelEdits() override {}

    // --- scope bar and renderer ---
    void BRScopeBarDidSelectButton(BRScopeBar& bar, BRScopeBarButton* button) override;
    void BRScopeBarDidSelectPopupForButton(BRScopeBar&, BRScopeBarButton&) override {}
    void BRScopeBarRequestsDragStartForButton(BRScopeBar&, BRScopeBarButton&, platform::Point, const QImage&) override {}
    bool isMainWindow() const override { return true; }

protected:
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

private:
    void buildView();
    void setupFilterBar();
    void adjustViewSize();
    void showNoEquipmentMessage();
    void writeSelection();
    CollectionItemController& tileRenderer() override { return m_renderer; }
    void pointRendererAt(const EquipmentPtr& item) override { m_renderer.setEquipment(item); }

    std::shared_ptr<KesaEquipment> m_equipment;
    std::shared_ptr<Activity> m_activity;
    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    AppPreferences& m_appPreferences;
    std::shared_ptr<BRArrayController> m_arrayController = std::make_shared<BRArrayController>();
    CollectionEquipmentMiniController m_renderer;
    ViewObservations m_observations{this};
    QPointer<BRCollectionView> m_collectionView;
    QPointer<BRScopeBarView> m_scopeBarView;
    QPointer<QPushButton> m_done, m_manage;
    QPointer<QLabel> m_noEquipmentInfo;
    std::vector<std::shared_ptr<platform::ValueDictionary>> m_buttonObjects; // what the buttons represent
    bool m_changingFilterPredicate = false;
    bool m_closedForManaging = false;
    bool m_closedForAdding = false;
};

// The picker's popover. After its close animation it asks the document (through the responder
// chain of its parent window) to show the equipment window — with the new-equipment sheet when the
// user wanted to add the first item.
class ActivityEquipmentWindowController : public BRShapeWindowController {
public:
    ActivityEquipmentWindowController(std::shared_ptr<KesaEquipment> equipment, std::shared_ptr<Activity> activity,
                                      std::shared_ptr<KesaDocumentPreferences> preferences, QWidget* parentWindow,
                                      const QRectF& anchorFrame, AppPreferences* appPreferences = nullptr);
    ActivityEquipmentViewController& content() const;
    void shapeWindowDidFinishCloseAnimation(BRShapeWindow& window) override;
    // The document's commands it sends.
    static const QString kToggleEquipmentWindowCommand;
    static const QString kShowEquipmentAndNewSheetCommand;
};

#pragma once

#include "BRFramework/widgets/BRVisualEffectViewController.h"
#include "platform/foundation/text/ArrayController.h"
#include "platform/foundation/text/Predicate.h"
#include "platform/input/PopupMenu.h"
#include "src/app/views/ViewObservations.h"
#include "src/core/store/KesaData.h"
#include "src/presentation/browsing/ActivityContextMenu.h"
#include "src/presentation/browsing/ActivitySortOrder.h"

#include <QImage>
#include <memory>
#include <optional>

// What a popover anchor tells besides its rectangle: whether the item's own element (a tile
// button) was not available, and that element's image and offset.
struct BrowsingAnchorInfo {
    bool primaryAnchorNotAvailable = false;
    QImage image;
    platform::Point imageOffset;
};

// The common base of the views that browse a list of the document's objects (tiles, list,
// calendar, segments): it keeps the content controller connected to the document while the view is
// shown (activateView), applies the window's filter predicate, builds the context menu with its
// sort items, and answers the hooks its subclasses override.
//
// Connection: while connected, the content controller's content follows the document's to-many key
// contentKeyPath() through observation; deactivating removes that observation and empties the
// content, so a hidden view holds no objects. A filter given while disconnected is not kept: the
// window controller hands its predicate of that moment with the next activation.
//
// Commands: the context menu's items, double clicks and tile buttons send untargeted commands
// along the responder chain from the view (sendCommand); the view controller itself takes the sort
// commands (changeCurrentSortDescriptor with an entry index, makeSortOrderAscending/Descending).
//
// Lifetime: lives as long as its window; keeps the document data; its view goes with it. Observations are kept in
// observations(), removed on deactivation or destruction. Main thread only.
class BROutlineView;

class ActivityCollectionBaseViewController : public BRVisualEffectViewController, protected platform::KeyValueObserver {
public:
    // Where a list stores how the user set it up in the document's settings.
    struct ListSetupKeys {
        QString sortKey;
        QString sortAscending;
        QString columnSetup;
    };
    explicit ActivityCollectionBaseViewController(std::shared_ptr<KesaData> data);
    ~ActivityCollectionBaseViewController() override;

    const std::shared_ptr<KesaData>& kesaData() const { return m_data; }
    bool willResetSelection() const { return m_willResetSelection; }
    bool objectControllerConnected() const { return m_connected; }

    bool containsFirstResponder() const;
    void makeFirstResponder();

    // --- content ---
    virtual platform::ArrayController* contentObjectsController() const { return nullptr; }
    // Sets the predicate and arranges once (a BRArrayController's grid lays out once, for the end).
    static void activatePredicate(const platform::PredicatePtr& predicate, platform::ArrayController& controller);
    void setupArrayController(bool activate, const platform::PredicatePtr& predicate,
                              const std::optional<platform::ValueArray>& selection);
    // Subclasses that hold more than the content (the track-point editor its activity) let go of
    // it here when deactivated, then call this.
    virtual void activateView(bool activate, const platform::PredicatePtr& predicate,
                              const std::optional<platform::ValueArray>& selection)
    {
        setupArrayController(activate, predicate, selection);
    }
    // Applied only while connected.
    void setFilterPredicate(const platform::PredicatePtr& predicate);
    // The object holding the browsed objects (the document data unless a subclass names another)
    // and its to-many key.
    virtual platform::Observable* contentOwner() const { return m_data.get(); }
    virtual QString contentKeyPath() const { return QStringLiteral("activities"); }

    // --- selection and objects ---
    virtual platform::Value currentObject() const { return {}; }
    virtual platform::ValueArray currentObjectCollection() const { return {}; }
    virtual platform::Value contextObject() const { return currentObject(); }
    virtual platform::ValueArray currentSelection() const { return {}; }
    virtual void setCurrentSelection(const platform::ValueArray& selection) {}
    // Selects the newest activity of the collection (the last after sorting by date); nothing when
    // the collection is empty.
    void selectMostRecentActivity();
    virtual QWidget* collectionContainerView() const { return nullptr; }
    virtual void updateContent() {}

    // --- sorting and the menu ---
    virtual bool wantsActivitySortOrderMenu() const { return false; }
    virtual bool wantsActivitySortDescriptorMenu() const { return false; }
    virtual bool wantsActivityLapsMenuItem() const { return false; }
    virtual QString currentSortDescriptorKey() const { return {}; }
    virtual void setCurrentSortDescriptorKey(const QString& key) {}
    virtual bool currentSortOrderAscending() const { return true; }
    virtual void setCurrentSortOrderAscending(bool ascending) {}
    void changeCurrentSortDescriptor(int entryIndex);
    const std::vector<ActivitySortEntry>& activitySortByMenuDescriptors();
    // The context menu as it is to show now (check marks and enabled states validated: the view's
    // own rules, then those of the responder past the view that takes the command, the window).
    platform::PopupMenuPtr activityMenu();
    // Who makes the context menu's equipment submenu (the window controller); none: no submenu.
    void setEquipmentMenuDelegate(std::function<platform::PopupMenuPtr()> delegate) { m_equipmentMenuDelegate = std::move(delegate); }
    // Whether a menu item is enabled; sets the sort items' check marks. Subclasses add their rules.
    virtual bool validateMenuCommand(platform::CommandValidation& validation, const QVariant& argument);

    // --- popover anchors (window coordinates; the zero rectangle when the item is not shown) ---
    virtual platform::Rect anchorFrameForActivity(const ActivityPtr& activity, const QString& command,
                                                  BrowsingAnchorInfo* info)
    {
        return {};
    }

    // The registrations this view holds (tests check that none is left behind).
    const ViewObservations& observations() const { return m_observations; }

    // Sends the command along the responder chain from collectionContainerView (the view's window's
    // chain when there is none); true when a responder took it.
    bool sendCommand(const QString& name, const QVariant& argument = {});
    // Sends it to the first responder that takes it after this controller in that chain.
    bool sendCommandPastSelf(const QString& name, const QVariant& argument = {});
    // The answer of the first responder past this view that takes the command (true when none does).
    bool validatePastSelf(platform::CommandValidation& validation) const;

protected:
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;
    ViewObservations& observations() { return m_observations; }
    // The widget the chain starts from.
    QWidget* chainStart() const;
    // Deletes the view (wherever it was put), so that no widget calls back into a controller that
    // goes: subclasses call it first in their destructors.
    void deleteView();

    // A clicked header column: its key orders the controller and is stored; no key (a column
    // outside the list) leaves the list unordered and the stored order as it was.
    static void applyHeaderSort(platform::ArrayController& controller, const QString& key, bool ascending,
                                platform::Observable& preferences, const ListSetupKeys& keys);
    // Stores the outline's column setup, except while the outline restores it.
    // The positions in arranged of the objects in selection, ascending; one pass over each list, so
    // that selecting a thousand activities among ten thousand stays quick.
    static std::vector<int> indexesOfObjects(const platform::ValueArray& arranged,
                                             const platform::ValueArray& selection);
    static void storeColumnSetup(const BROutlineView* outline, platform::Observable& preferences, const ListSetupKeys& keys);

private:
    void connectContent(platform::ArrayController& controller);
    void disconnectContent(platform::ArrayController& controller);
    platform::ValueArray documentObjects() const;

    std::shared_ptr<KesaData> m_data;
    bool m_willResetSelection = false;
    bool m_connected = false;
    std::optional<std::vector<ActivitySortEntry>> m_sortEntries;
    ViewObservations m_observations{this};
    // Menu actions run after the menu closed: they check that the controller is still there.
    std::shared_ptr<int> m_alive = std::make_shared<int>(0);
    std::function<platform::PopupMenuPtr()> m_equipmentMenuDelegate;
};

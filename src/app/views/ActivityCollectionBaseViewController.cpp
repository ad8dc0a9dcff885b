/*
 * Fills an array controller with a document's objects while a browsing view is active, and
 * connects that view's context menu, sorting and selection to the responder chain. Activation goes
 * through setupArrayController, which filters, observes and fills in one arrangement; later
 * document changes come in through observeValueForKeyPath, which reads the whole list again. The
 * flag m_connected decides whether such changes and new filters are applied. Which controller,
 * owner, selection and sort order are meant is asked from virtual hooks at the time of use. Menu
 * commands start at chainStart() and go to the first responder that takes them, which can be this
 * controller itself.
 */
#include "src/app/views/ActivityCollectionBaseViewController.h"

#include "BRFramework/controls/BRArrayController.h"
#include "BRFramework/widgets/BROutlineView.h"
#include "platform/appkit/ResponderChain.h"
#include "src/presentation/browsing/BrowsingCommands.h"

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <unordered_set>

namespace {
// Compared by address in observeValueForKeyPath, not by its text, so registering, removing and
// checking must all use this same array.
const char kBaseContentChangeContext[] = "kActivityCollectionBaseContentChangeContext";
} // namespace

// The handlers call virtual hooks, but only when a command arrives, after construction has
// finished, so they reach the subclass's overrides.
ActivityCollectionBaseViewController::ActivityCollectionBaseViewController(std::shared_ptr<KesaData> data)
    : m_data(std::move(data))
{
    namespace C = BrowsingCommands;
    addCommand(C::changeCurrentSortDescriptor, [this](const platform::Command& c) { changeCurrentSortDescriptor(c.argument.toInt()); });
    addCommand(C::makeSortOrderAscending, [this](const platform::Command&) { setCurrentSortOrderAscending(true); });
    addCommand(C::makeSortOrderDescending, [this](const platform::Command&) { setCurrentSortOrderAscending(false); });
    // Select All of the Edit menu while the view has the focus: every activity it shows.
    addCommand(C::selectAll, [this](const platform::Command&) { setCurrentSelection(currentObjectCollection()); },
               [this](platform::CommandValidation&) { return !currentObjectCollection().empty(); });
}

// Removes by the kept registrations instead of calling disconnectContent: in a base destructor
// contentOwner() and contentKeyPath() no longer reach a subclass's override and could name another
// object or key.
ActivityCollectionBaseViewController::~ActivityCollectionBaseViewController() { m_observations.removeAll(); }

// Matches by object identity, not equality. With arranged A, B, C, D and selection D, B the result
// is 1, 3: the order follows arranged, not the selection. Selected objects that are not arranged
// are dropped silently.
std::vector<int> ActivityCollectionBaseViewController::indexesOfObjects(const platform::ValueArray& arranged,
                                                                        const platform::ValueArray& selection)
{
    std::unordered_set<const void*> wanted;
    // Values without an object are left out, so a null entry in the selection cannot match null
    // entries in arranged.
    for (const platform::Value& value : selection)
        if (const auto object = value.toObject()) wanted.insert(object.get());
    std::vector<int> indexes;
    if (wanted.empty()) return indexes;
    for (size_t i = 0; i < arranged.size(); ++i)
        if (wanted.count(arranged[i].toObject().get())) indexes.push_back(int(i));
    return indexes;
}

void ActivityCollectionBaseViewController::applyHeaderSort(platform::ArrayController& controller, const QString& key,
                                                           bool ascending, platform::Observable& preferences,
                                                           const ListSetupKeys& keys)
{
    // Returns before the two writes below, so the stored key and direction survive a click on an
    // unsortable column.
    if (key.isEmpty()) {
        controller.setSortKeys({});
        return;
    }
    controller.setSortKeys({{key, ascending}});
    preferences.setValueForKey(platform::Value(key), keys.sortKey);
    preferences.setValueForKey(platform::Value(ascending), keys.sortAscending);
}

void ActivityCollectionBaseViewController::storeColumnSetup(const BROutlineView* outline, platform::Observable& preferences,
                                                            const ListSetupKeys& keys)
{
    // While the outline restores its columns, its setup may be only partly applied; storing it
    // then could overwrite the saved one.
    if (!outline || outline->restoringSetup()) return;
    preferences.setValueForKey(outline->columnSetup(), keys.columnSetup);
}

void ActivityCollectionBaseViewController::deleteView()
{
    // Checked before view() is asked, so that a view that was never made is not made just to be
    // deleted.
    if (!isViewLoaded()) return;
    QWidget* widget = view();
    // The controller lets go of the pointer before the widget is destroyed, so it holds no
    // dangling view during or after the deletion.
    setView(nullptr);
    delete widget;
}

// True only when the container itself is its window's focus widget; focus in one of its children
// does not count. The window need not be the active one.
bool ActivityCollectionBaseViewController::containsFirstResponder() const
{
    QWidget* container = collectionContainerView();
    return container && container->window() && container->window()->focusWidget() == container;
}

void ActivityCollectionBaseViewController::makeFirstResponder()
{
    QWidget* container = collectionContainerView();
    if (container && container->focusPolicy() != Qt::NoFocus) container->setFocus(Qt::OtherFocusReason);
}

// ---- content ------------------------------------------------------------------------------------

void ActivityCollectionBaseViewController::activatePredicate(const platform::PredicatePtr& predicate,
                                                             platform::ArrayController& controller)
{
    auto* grid = dynamic_cast<BRArrayController*>(&controller);
    // Marks the grid before the predicate changes, so that it waits for the rearrangeObjects call
    // below and does not lay out for the intermediate state.
    if (grid) grid->setWillRearrangeLater(true);
    controller.setFilterPredicate(predicate);
    controller.rearrangeObjects();
}

platform::ValueArray ActivityCollectionBaseViewController::documentObjects() const
{
    platform::Observable* owner = contentOwner();
    return owner ? owner->valueForKey(contentKeyPath()).toArray() : platform::ValueArray();
}

void ActivityCollectionBaseViewController::connectContent(platform::ArrayController& controller)
{
    if (platform::Observable* owner = contentOwner()) m_observations.add(*owner, contentKeyPath(), kBaseContentChangeContext, 0);
    // Fills the content directly, since on a first activation m_connected is still false and
    // observeValueForKeyPath ignores notifications.
    controller.setContent(documentObjects());
}

void ActivityCollectionBaseViewController::disconnectContent(platform::ArrayController& controller)
{
    // Asks for owner and key path again, so both must still be what they were in connectContent. A
    // subclass whose owner changes has to deactivate before the change.
    if (platform::Observable* owner = contentOwner()) m_observations.remove(*owner, contentKeyPath(), kBaseContentChangeContext);
    controller.setContent({});
}

// An absent selection and an empty one differ: absent leaves the selection to the controller,
// empty is passed to setCurrentSelection as a selection of nothing.
void ActivityCollectionBaseViewController::setupArrayController(bool activate, const platform::PredicatePtr& predicate,
                                                                const std::optional<platform::ValueArray>& selection)
{
    platform::ArrayController* controller = contentObjectsController();
    if (!controller) return;
    if (!activate) {
        // Cleared first, so that a change notified during the disconnecting does not refill the
        // content.
        m_connected = false;
        disconnectContent(*controller);
        return;
    }
    // Activating twice in a row must not register the observation twice, so the earlier connection
    // is undone first.
    if (m_connected) disconnectContent(*controller);
    // Tells readers of willResetSelection() that the selection seen while the content arrives is
    // temporary. It is lowered again before the final selection is set, so that one counts as
    // real.
    if (selection) m_willResetSelection = true;
    // The content arrives filtered: the predicate first, then the document's objects (one arrangement).
    auto* grid = dynamic_cast<BRArrayController*>(controller);
    if (grid) grid->setWillRearrangeLater(true);
    controller->setFilterPredicate(predicate);
    connectContent(*controller);
    controller->rearrangeObjects(); // clears the grid's mark: it lays out once
    if (selection) {
        m_willResetSelection = false;
        setCurrentSelection(*selection);
    }
    m_connected = true;
}

void ActivityCollectionBaseViewController::setFilterPredicate(const platform::PredicatePtr& predicate)
{
    platform::ArrayController* controller = contentObjectsController();
    if (controller && m_connected) activatePredicate(predicate, *controller);
}

void ActivityCollectionBaseViewController::observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                                                  const platform::ValueDictionary& change, const void* context)
{
    if (context != kBaseContentChangeContext) return;
    platform::ArrayController* controller = contentObjectsController();
    if (!controller || !m_connected) return;
    // Takes the current list whole instead of applying the change dictionary, so insertions,
    // removals and replacements need no separate handling.
    controller->setContent(documentObjects());
}

// ---- selection ----------------------------------------------------------------------------------

void ActivityCollectionBaseViewController::selectMostRecentActivity()
{
    platform::ValueArray objects = currentObjectCollection();
    if (objects.empty()) return;
    // The sort is stable, so among activities of equal date the one arranged last wins: for days
    // 5, 3, 5 the third is selected.
    std::stable_sort(objects.begin(), objects.end(), [](const platform::Value& a, const platform::Value& b) {
        const auto x = a.toObject<Activity>(), y = b.toObject<Activity>();
        return x && y && x->dateCompare(*y) < 0;
    });
    setCurrentSelection({objects.back()});
}

// ---- sorting and the menu -----------------------------------------------------------------------

const std::vector<ActivitySortEntry>& ActivityCollectionBaseViewController::activitySortByMenuDescriptors()
{
    // Built once and kept, so an entry index put into a menu still names the same entry when its
    // command arrives.
    if (!m_sortEntries) m_sortEntries = ActivitySortOrder::sortByEntries();
    return *m_sortEntries;
}

void ActivityCollectionBaseViewController::changeCurrentSortDescriptor(int entryIndex)
{
    const auto& entries = activitySortByMenuDescriptors();
    // With four entries, indexes 0 to 3 pass; others leave the sort key unchanged.
    if (entryIndex < 0 || size_t(entryIndex) >= entries.size()) return;
    setCurrentSortDescriptorKey(entries[size_t(entryIndex)].key);
}

// The base only updates check marks and enables every command; a subclass that disables items must
// do so itself.
bool ActivityCollectionBaseViewController::validateMenuCommand(platform::CommandValidation& validation, const QVariant& argument)
{
    ActivityContextMenu::MenuValidation sort{validation.command, validation.checked};
    ActivityContextMenu::checkSortItems(sort, argument, activitySortByMenuDescriptors(), currentSortDescriptorKey(),
                                        currentSortOrderAscending());
    validation.checked = sort.checked;
    return true;
}

platform::PopupMenuPtr ActivityCollectionBaseViewController::activityMenu()
{
    const ActivityContextMenuOptions options{wantsActivitySortOrderMenu(), wantsActivitySortDescriptorMenu(),
                                             wantsActivityLapsMenuItem(), m_equipmentMenuDelegate};
    // Expires when the controller is destroyed, which turns a late menu action into a no-op.
    std::weak_ptr<int> alive = m_alive;
    // One number is drawn per menu and given to each of its validations, so the items of one menu
    // can be recognised as belonging together.
    const uint64_t pass = platform::nextCommandValidationPass();
    return ActivityContextMenu::make(
        options, activitySortByMenuDescriptors(),
        [this, alive](const ActivityContextMenu::MenuCommand& command) {
            if (!alive.expired()) sendCommand(command.name, command.argument);
        },
        [this, pass](ActivityContextMenu::MenuValidation& validation, const QVariant& argument) {
            platform::CommandValidation asked{validation.command, validation.checked, argument};
            asked.pass = pass;
            bool enabled = validateMenuCommand(asked, argument);
            // The activity commands are the window's: its validation decides too.
            if (enabled) enabled = validatePastSelf(asked);
            validation.checked = asked.checked;
            return enabled;
        });
}

// ---- commands -----------------------------------------------------------------------------------

QWidget* ActivityCollectionBaseViewController::chainStart() const
{
    // Falls back to the view only if it is already loaded; otherwise the result is null and no
    // view is created just to send a command.
    if (QWidget* container = collectionContainerView()) return container;
    return isViewLoaded() ? const_cast<ActivityCollectionBaseViewController*>(this)->view() : nullptr;
}

bool ActivityCollectionBaseViewController::sendCommand(const QString& name, const QVariant& argument)
{
    const platform::Command command{name, argument};
    // The first responder that takes the command settles it: if it returns false, that is the
    // result and no later one is tried.
    for (platform::Responder* responder : platform::ResponderChain::chainFrom(chainStart()))
        if (responder->respondsToCommand(name)) return responder->performCommand(command);
    return false;
}

bool ActivityCollectionBaseViewController::validatePastSelf(platform::CommandValidation& validation) const
{
    const std::vector<platform::Responder*> chain = platform::ResponderChain::chainFrom(chainStart());
    for (platform::Responder* responder : chain)
        if (responder != static_cast<const platform::Responder*>(this) && responder->respondsToCommand(validation.command))
            return responder->validateCommand(validation);
    // With no other taker the item keeps the state this view's own rules gave it, as for a sort
    // command handled only here.
    return true;
}

bool ActivityCollectionBaseViewController::sendCommandPastSelf(const QString& name, const QVariant& argument)
{
    const platform::Command command{name, argument};
    const std::vector<platform::Responder*> chain = platform::ResponderChain::chainFrom(chainStart());
    auto from = std::find(chain.begin(), chain.end(), static_cast<platform::Responder*>(this));
    // Starting after this controller lets a subclass forward a command it handles itself without
    // being called again. If the controller is not in the chain, the search covers the whole
    // chain.
    from = from == chain.end() ? chain.begin() : from + 1;
    for (auto it = from; it != chain.end(); ++it)
        if (*it != this && (*it)->respondsToCommand(name)) return (*it)->performCommand(command);
    return false;
}

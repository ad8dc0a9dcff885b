/*
 * Shows the equipment as a grid of tiles and keeps its sorting, selection and redrawing in step
 * with the model. The array controller is the centre: the grid is bound to its arranged objects
 * and selection indexes. Sort commands write to the document preferences, whose observation then
 * updates the sort keys, so a menu choice and a change made elsewhere take the same path. Tiles
 * have their item's properties observed while shown, which lets a change redraw a single tile.
 * Double clicks and tile buttons are passed on as commands, and popovers get their anchor
 * rectangle from the tile's layer.
 */
#include "src/app/views/EquipmentCollectionViewController.h"
#include "src/app/views/ContextMenuRequests.h"

#include "src/core/settings/AppPreferences.h"
#include "src/presentation/browsing/BrowsingSelection.h"
#include "src/presentation/browsing/EquipmentWindowRules.h"

#include <QWidget>

namespace W = EquipmentWindowRules;

namespace {
// Observation contexts are told apart by address, not by their text, so each needs an array of its
// own.
const char kEquipmentSelectedObjectsContext[] = "kEquipmentCollectionViewControllerSelectedObjectsChangeContext";
const char kEquipmentSortOptionContext[] = "kEquipmentCollectionViewControllerSortOptionChangeContext";
const char kEquipmentUnitOptionContext[] = "kEquipmentCollectionViewControllerUnitOptionChangeContext";
const char kEquipmentChangeContext[] = "kEquipmentCollectionViewControllerEquipmentChangeContext";

// A change to one of these properties redraws the item's tile; a property missing from the list
// does not trigger that redraw.
const char* const kObservedItemKeys[] = {"name",     "brand",      "date",  "activityTypeId", "picture_png", "distance",
                                         "duration", "usageCount", "ascent", "descent",       "tags",        "rating",
                                         "price",    "store",      "maintenanceChecks", "hasFiredChecks"};
} // namespace

EquipmentCollectionViewController::EquipmentCollectionViewController(std::shared_ptr<KesaData> data,
                                                                     std::shared_ptr<KesaDocumentPreferences> preferences)
    : ActivityCollectionBaseViewController(std::move(data)), m_preferences(std::move(preferences)),
      m_renderer(this, kesaData()->activityTypes().get(), false, 0)
{
    m_renderer.setDelegate(this);
    m_renderer.setVisibleItemInset({163, 3, 18, 3});
    m_renderer.setVisibleSelectionInset({160, 0, 0, 0});
    observations().add(*m_preferences, QStringLiteral("equipmentCollectionSortKey"), kEquipmentSortOptionContext);
    observations().add(*m_preferences, QStringLiteral("equipmentCollectionSortAscending"), kEquipmentSortOptionContext);
    observations().add(AppPreferences::sharedPreferences(), QStringLiteral("unitOptions"), kEquipmentUnitOptionContext);
    observations().add(*m_arrayController, QStringLiteral("selectedObjects"), kEquipmentSelectedObjectsContext);
    updateCurrentSortDescriptor();
    for (const auto& entry : W::tileSortEntries())
        addCommand(entry.command, [this, key = entry.key](const platform::Command&) { activateSortKey(key); });
    addCommand(W::makeAscendingSortOrder, [this](const platform::Command&) { setSortAscending(true); });
    addCommand(W::makeDescendingSortOrder, [this](const platform::Command&) { setSortAscending(false); });
}

EquipmentCollectionViewController::~EquipmentCollectionViewController()
{
    // Nothing to undo here if the view was not loaded. Otherwise the filter, the delegate and the
    // bindings are detached while the grid still exists, and the view is deleted after that.
    if (m_collectionView) {
        if (m_menuFilter) m_collectionView->removeEventFilter(m_menuFilter.get());
        BRCollectionViewController& grid = m_collectionView->controller();
        grid.setDelegate(nullptr);
        grid.unbind(QStringLiteral("content"));
        grid.unbind(QStringLiteral("selectionIndexes"));
        deleteView();
        m_collectionView = nullptr;
    }
    m_renderer.setDelegate(nullptr);
    while (!m_observedItems.empty()) stopObserving(m_observedItems.begin()->first);
    // The loop above ends because stopObserving() erases the entry it is given; what remains, such
    // as the preferences and the array controller, goes here.
    observations().removeAll();
}

platform::Observable* EquipmentCollectionViewController::contentOwner() const { return kesaData()->equipment().get(); }

BRCollectionView* EquipmentCollectionViewController::collectionView()
{
    view();
    return m_collectionView;
}

void EquipmentCollectionViewController::loadView()
{
    m_collectionView = new BRCollectionView;
    m_collectionView->setFocusPolicy(Qt::StrongFocus);
    BRCollectionViewController& grid = m_collectionView->controller();
    grid.setDelegate(this);
    grid.setItemSize(kItemSize);
    grid.setItemSpacing({2.0, 10.0});
    m_collectionView->setContentSpacing({4, 4, 4, 4});
    grid.setDrawsBackground(false);
    grid.bind(QStringLiteral("content"), m_arrayController, QStringLiteral("arrangedObjects"));
    // The indexes count positions in arrangedObjects, so content and selection must be bound to
    // the same controller.
    grid.bind(QStringLiteral("selectionIndexes"), m_arrayController, QStringLiteral("selectionIndexes"));
    // The menu is built anew for each request, so its check marks show the sort of that moment;
    // m_menuFilter keeps the filter alive for the view.
    m_menuFilter = ContextMenuRequests::installOn(*m_collectionView, [this] { return contextMenu(); });
    setView(m_collectionView);
    BRVisualEffectViewController::loadView();
}

// ---- sorting ------------------------------------------------------------------------------------

void EquipmentCollectionViewController::updateCurrentSortDescriptor()
{
    const QString key = m_preferences->equipmentCollectionSortKey().isEmpty() ? QStringLiteral("name")
                                                                             : m_preferences->equipmentCollectionSortKey();
    const bool ascending = m_preferences->equipmentCollectionSortAscending();
    // An unset key counts as name, so going from unset to a stored name in the same direction
    // gives an equal pair, returns here and does not sort the array again.
    if (!m_sortDescriptors.empty() && m_sortDescriptors.front() == platform::SortKey{key, ascending}) return;
    m_sortDescriptors = {{key, ascending}};
    m_arrayController->setSortKeys(m_sortDescriptors);
}

void EquipmentCollectionViewController::activateSortKey(const QString& key)
{
    // Writes the preference and nothing else; the observation set up in the constructor leads to
    // updateCurrentSortDescriptor(), which does the sorting. Setting m_sortDescriptors here
    // instead would leave the preference behind.
    m_preferences->setValueForKey(platform::Value(key), QStringLiteral("equipmentCollectionSortKey"));
}

void EquipmentCollectionViewController::setSortAscending(bool ascending)
{
    if (m_preferences->equipmentCollectionSortAscending() == ascending) return;
    m_preferences->setValueForKey(platform::Value(ascending), QStringLiteral("equipmentCollectionSortAscending"));
}

bool EquipmentCollectionViewController::validateMenuCommand(platform::CommandValidation& validation, const QVariant&)
{
    // Check marks come from the sort in force, not from the preferences. With a descending sort,
    // the entry with the current key and the descending command are checked and the other sort
    // commands are not.
    const QString key = m_sortDescriptors.empty() ? QString() : m_sortDescriptors.front().keyPath;
    const bool ascending = m_sortDescriptors.empty() || m_sortDescriptors.front().ascending;
    for (const auto& entry : W::tileSortEntries())
        if (validation.command == entry.command) validation.checked = entry.key == key;
    if (validation.command == W::makeAscendingSortOrder) validation.checked = ascending;
    if (validation.command == W::makeDescendingSortOrder) validation.checked = !ascending;
    return true;
}

platform::PopupMenuPtr EquipmentCollectionViewController::contextMenu()
{
    // A command chosen after the controller has gone finds m_alive expired and is dropped.
    std::weak_ptr<int> alive = m_alive;
    return W::tileContextMenu(
        [this, alive](const QString& command) {
            if (!alive.expired()) performCommand({command, {}});
        },
        [this](const QString& command, std::optional<bool>& checked) {
            platform::CommandValidation asked{command, false};
            const bool enabled = validateMenuCommand(asked, {});
            checked = asked.checked;
            return enabled;
        });
}

// ---- selection ----------------------------------------------------------------------------------

platform::Value EquipmentCollectionViewController::currentObject() const
{
    const platform::ValueArray selected = m_arrayController->selectedObjects();
    return selected.empty() ? platform::Value() : selected.front();
}

EquipmentPtr EquipmentCollectionViewController::currentEquipment() const { return currentObject().toObject<Equipment>(); }

void EquipmentCollectionViewController::setCurrentSelection(const platform::ValueArray& selection)
{
    // Objects are matched by identity, and those not in the arrangement are passed over: with A,
    // B, C arranged, selecting C, X, A gives the indexes 0 and 2. An empty list clears the
    // selection.
    platform::IndexSet indexes;
    const platform::ValueArray& arranged = m_arrayController->arrangedObjects();
    for (const platform::Value& object : selection)
        for (size_t i = 0; i < arranged.size(); ++i)
            if (arranged[i].toObject() && arranged[i].toObject() == object.toObject()) indexes.insert(int(i));
    m_arrayController->setSelectionIndexes(indexes);
}

// ---- observation --------------------------------------------------------------------------------

void EquipmentCollectionViewController::startObserving(const EquipmentPtr& item)
{
    // The caller must know that the item is not observed yet: a second call would register the
    // keys again, while the map keeps one entry.
    for (const char* key : kObservedItemKeys) observations().add(*item, QString::fromLatin1(key), kEquipmentChangeContext);
    m_observedItems.emplace(item.get(), item);
}

void EquipmentCollectionViewController::stopObserving(const Equipment* item)
{
    const auto found = m_observedItems.find(item);
    if (found == m_observedItems.end()) return;
    const EquipmentPtr held = found->second;
    observations().removeAllOf(*held);
    m_observedItems.erase(found);
}

void EquipmentCollectionViewController::observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                                               const platform::ValueDictionary& change, const void* context)
{
    if (context == kEquipmentSelectedObjectsContext) {
        if (m_arrayController->willRearrangeLater() || willResetSelection()) return;
        selectionChanged(nullptr);
    } else if (context == kEquipmentSortOptionContext) {
        updateCurrentSortDescriptor();
    } else if (context == kEquipmentUnitOptionContext) {
        // A unit change concerns the whole grid, so the item layers are marked for redrawing
        // together; an item's own change below marks a single one.
        if (m_collectionView) m_collectionView->controller().setNeedsDisplayItemLayers();
    } else if (context == kEquipmentChangeContext) {
        if (m_collectionView && object)
            m_collectionView->controller().setNeedsDisplayItemLayer(
                platform::Value(std::const_pointer_cast<platform::Object>(object->shared_from_this())));
    } else {
        ActivityCollectionBaseViewController::observeValueForKeyPath(keyPath, object, change, context);
    }
}

// ---- tiles --------------------------------------------------------------------------------------

// Items are observed exactly while their tile is shown.
bool EquipmentCollectionViewController::tileWillAppear(const EquipmentPtr& item)
{
    // A repeated call for a shown item answers false and leaves the observations as they are,
    // which keeps startObserving() from registering the item twice.
    if (isObservingItem(item.get())) return false;
    startObserving(item);
    return true;
}

bool EquipmentCollectionViewController::tileWillDisappear(const EquipmentPtr& item)
{
    if (!isObservingItem(item.get())) return false;
    stopObserving(item.get());
    return true;
}

bool EquipmentCollectionViewController::tileDoubleClicked()
{
    sendCommand(W::editCurrentEquipment);
    return true;
}

void EquipmentCollectionViewController::collectionItemControllerDidPressButton(CollectionItemController&, int button)
{
    const QString command = W::commandForTileButton(button);
    if (!command.isEmpty()) sendCommand(command);
}

bool EquipmentCollectionViewController::isMainWindow() const
{
    return m_collectionView && m_collectionView->window() && m_collectionView->window()->isActiveWindow();
}

// ---- anchors ------------------------------------------------------------------------------------

platform::Rect EquipmentCollectionViewController::anchorFrameForEquipment(const EquipmentPtr& item, const QString& command,
                                                                          BrowsingAnchorInfo* info)
{
    // An empty rectangle means there is nothing to anchor to: no view, no item, no layer for its
    // tile, or a button outside the visible part.
    if (!m_collectionView || !item) return {};
    BRCollectionViewController& grid = m_collectionView->controller();
    const std::shared_ptr<BRCollectionItemLayer> layer = grid.layerRepresentingItem(platform::Value(item));
    if (!layer) return {};
    BrowsingAnchorInfo local;
    BrowsingAnchorInfo& out = info ? *info : local;
    platform::Rect inItem;
    // One renderer serves the tiles, so it is asked for the button's place inside withRenderer(),
    // which is given this item and layer.
    withRenderer(platform::Value(item), *layer, false, [&] {
        inItem = m_renderer.rectForButton(W::tileButtonForOpener(command), &out.primaryAnchorNotAvailable, &out.image,
                                          &out.imageOffset);
    });
    const platform::Rect inRoot = layer->convertRectToLayer(inItem, grid.containerLayer().get());
    const double height = m_collectionView->height();
    // The container layer counts y upwards from the bottom, the widget downwards from the top, so
    // the upper edge maxY becomes the new y: in a view 500 high, a rectangle from 300 to 340
    // starts at 500 - 340 = 160.
    const platform::Rect inView(inRoot.minX(), height - inRoot.maxY(), inRoot.width(), inRoot.height());
    const platform::Rect visible = BrowsingAnchors::visiblePart(inView, platform::Rect(0, 0, m_collectionView->width(), height));
    if (visible.isEmpty()) return {};
    // The result is in window coordinates: with the grid at (20, 50) in its window, a y of 160
    // becomes 210.
    const QPoint origin = m_collectionView->mapTo(m_collectionView->window(), QPoint(0, 0));
    return visible.offsetBy(origin.x(), origin.y());
}

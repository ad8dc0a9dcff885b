// The calendar controller's layers, bindings, item index, selection, day marker, reference date
// and the layout of components and units. Scrolling is in +Scrolling, input in +Input.
#include "BRFramework/calendar/BRCalendarController.h"

#include "BRFramework/BRDateArithmetic.h"
#include "BRFramework/controls/BRLayerTree.h"
#include "BRFramework/calendar/BRCalendarDayDelegate.h"
#include "BRFramework/controls/BRArrayController.h"
#include "platform/foundation/text/Resources.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/graphics/Gradient.h"
#include "platform/graphics/GraphicsContext.h"
#include "platform/layers/Transaction.h"

#include <QImage>
#include <algorithm>
#include <cmath>

using platform::Date;
using platform::Layer;
using platform::LayerPtr;
using platform::Object;
using platform::ObjectPtr;
using platform::Point;
using platform::Rect;
using platform::Size;
using platform::Value;
using platform::ValueArray;

namespace {

// The two binding names that bind and unbind accept; other names are ignored.
const QString kContentBinding = QStringLiteral("content");
const QString kSelectedObjectsBinding = QStringLiteral("selectedObjects");
// The key observed on each indexed item, so that a changed date moves the item to its new day.
const QString kDateKey = QStringLiteral("date");

// Observation contexts (compared by address).
const char kBRCalendarControllerContentBindingChange = 0;
const char kBRCalendarControllerSelectedObjectsBindingChange = 0;
const char kBRCalendarItemDateChangeContext = 0;
const char kBRCalendarDisplayModeChangeContext = 0;
const char kBRCalendarOrderChangeContext = 0;
const char kBRCalendarScopebarChangeContext = 0;

// A layer of the controller: anchored at its origin, masking to its bounds, drawn by the controller.
LayerPtr makeControllerLayer(platform::LayerDrawingDelegate* delegate, double z)
{
    LayerPtr layer = Layer::layer();
    layer->setDelegate(delegate);
    // With the anchor at the origin, a layer's position is its lower left corner, which is why
    // setBoundsOfLayer can assign a frame's origin to it directly.
    layer->setAnchorPoint({0, 0});
    layer->setMasksToBounds(true);
    layer->setZPosition(z);
    layer->setNeedsDisplayOnBoundsChange(true);
    return layer;
}

QImage calendarButtonImage(const char* name)
{
    // The name is given without folder or extension: "BRCalendar-Button-Up" loads
    // images/BRCalendar-Button-Up.png. If the file cannot be read, the QImage is null.
    return QImage(platform::resourcePath(QStringLiteral("images/%1.png").arg(QLatin1String(name))));
}

std::optional<Date> dateFromChangeValue(const Value& value)
{
    // A change to something other than a date, such as null when the date is cleared, becomes an
    // absent date, which itemDateChanged passes on to the index.
    if (!value.isDate()) return std::nullopt;
    return value.toDate();
}

} // namespace

BRCalendarController::BRCalendarController(std::shared_ptr<BRCalendarPreferences> preferences, LayerPtr containerLayer,
                                           BRCalendarFormatters formatters)
    : BRCalendarObject(std::move(preferences)),
      m_formatters(std::move(formatters)),
      m_itemIndex(m_formatters.calendar)
{
    // A container handed in keeps its own delegate, and its frame is left to its owner. Only a
    // root layer made here gets this controller as delegate; setFrame and the destructor test for
    // that to tell the two cases apart.
    if (containerLayer) {
        m_rootLayer = std::move(containerLayer);
    } else {
        m_rootLayer = Layer::layer();
        m_rootLayer->setNeedsDisplayOnBoundsChange(true);
        m_rootLayer->setDelegate(this);
        m_rootLayer->setMasksToBounds(true);
        m_rootLayer->setAnchorPoint({0, 0});
    }
    // The fades share one depth and the scope bar lies above them, so the bar is not covered by
    // the top fade, which extends over the same area.
    m_topFadeLayer = makeControllerLayer(this, 90);
    m_bottomFadeLayer = makeControllerLayer(this, 90);
    m_scopeLayer = makeControllerLayer(this, 100);
    for (const LayerPtr& layer : {m_topFadeLayer, m_bottomFadeLayer, m_scopeLayer})
        addSublayerAndUpdateContentsScale(*m_rootLayer, layer);

    // The marker exists from the start, without a unit, because hideDayMarker and cleanCache use
    // it without testing the pointer.
    m_dayMarker = std::make_shared<BRCalendarDayMarker>(nullptr);
    makeScopeBar();

    // These observers are added after makeScopeBar because changeDisplayMode uses the mode buttons
    // without testing them. The destructor removes all three with a single call.
    const auto observe = [this](const char* key, const char* context) {
        this->preferences()->addObserver(this, QString::fromLatin1(key), platform::ObservingOptionNew, context);
    };
    observe("displayMode", &kBRCalendarDisplayModeChangeContext);
    observe("orderedDescending", &kBRCalendarOrderChangeContext);
    observe("usesScopebar", &kBRCalendarScopebarChangeContext);
}

BRCalendarController::~BRCalendarController()
{
    // The waiting blocks go first. Then the items are released while the units still exist, since
    // removeAllItems tells the units about it. The unbind calls below find the index already empty
    // and just detach their observers.
    m_lookAhead.cancel();
    m_pendingSnap.cancel();
    removeAllItems();
    m_delegate = nullptr;
    forEachUnit([](BRCalendarUnitController& unit) { unit.setDelegate(nullptr); });
    unbind(kContentBinding);
    unbind(kSelectedObjectsBinding);
    preferences()->removeObserver(this);
    if (m_scopeBar) m_scopeBar->setDelegate(nullptr);
    m_dayMarker->setUnit(nullptr);
    m_dayMarker->setDayLayer(nullptr);
    m_dayMarker->setParentLayer(nullptr);
    m_mouseMovedUnit.reset();
    m_units.clear();
    m_unitCache.clear();
    // Layers are shared and may outlive the controller, while their delegate is a plain pointer to
    // it. It is therefore cleared before the controller goes away.
    for (const LayerPtr& layer : {m_topFadeLayer, m_bottomFadeLayer, m_scopeLayer}) {
        layer->setDelegate(nullptr);
        layer->removeFromSuperlayer();
    }
    if (m_rootLayer->delegate() == this) m_rootLayer->setDelegate(nullptr);
}

void BRCalendarController::makeScopeBar()
{
    const BRCalendarPreferences& settings = *preferences();
    const platform::TextAttributes& attributes = settings.scopeBarTextAttributes();
    m_scopeBar = BRScopeBar::create(m_scopeLayer, attributes, attributes);
    m_scopeBar->setDelegate(this);
    m_scopeBar->setBarBackgroundColor(settings.scopeBarLineColor());
    m_scopeBar->setBottomLineColor(settings.scopeBarLineColor());
    m_scopeBar->setTransparentBackground(settings.transparentBackground());
    m_scopeBar->setGlassBackground(settings.transparentBackground());

    // Mode buttons are selectable and show the current mode. The arrow and today buttons below are
    // not: they trigger an action and have no lasting state.
    const auto modeButton = [&](const char* key, int32_t mode) {
        auto button = m_scopeBar->addButtonWithTitle(platform::localized(QString::fromLatin1(key)), std::nullopt, QImage(),
                                                     BRScopeBarItemAlignmentLeft);
        button->setSelectable(true);
        button->setSelected(settings.displayMode() == mode);
        return button;
    };
    m_weekButton = modeButton("BRCalendar:Week", BRCalendarDisplayModeWeek);
    m_monthButton = modeButton("BRCalendar:Month", BRCalendarDisplayModeMonth);
    m_miniButton = modeButton("BRCalendar:Mini", BRCalendarDisplayModeMini);
    m_forwardButton = m_scopeBar->addButtonWithTitle(QString(), std::nullopt, calendarButtonImage("BRCalendar-Button-Down"),
                                                     BRScopeBarItemAlignmentRight);
    m_forwardButton->setSelectable(false);
    m_forwardButton->setImageAlignment(BRScopeBarImageAlignmentRight);
    m_backButton = m_scopeBar->addButtonWithTitle(QString(), std::nullopt, calendarButtonImage("BRCalendar-Button-Up"),
                                                  BRScopeBarItemAlignmentRight);
    m_backButton->setSelectable(false);
    m_todayButton = m_scopeBar->addButtonWithTitle(platform::localized(QStringLiteral("BRCalendar:Today")), std::nullopt,
                                                   QImage(), BRScopeBarItemAlignmentRight);
    m_todayButton->setSelectable(false);
}

void BRCalendarController::setDelegate(BRCalendarDayDelegate* delegate)
{
    m_delegate = delegate;
    // Cached units are included because makeUnit reuses them without setting the delegate again.
    forEachUnit([delegate](BRCalendarUnitController& unit) { unit.setDelegate(delegate); });
}

void BRCalendarController::setFrame(const Rect& frame)
{
    m_frame = frame;
    // A foreign container is not resized here; only the components inside it are laid out. The
    // frame's origin is not applied to the layers, which work in coordinates starting at 0, 0.
    if (m_rootLayer->delegate() == this) {
        platform::QuietTransaction quiet;
        m_rootLayer->setFrame(Rect({0, 0}, frame.size));
    }
    updateComponentsWithBounds(Rect({0, 0}, frame.size));
}

void BRCalendarController::setTopBorder(double border, bool willLayoutLater)
{
    if (border == m_topBorder) return;
    m_topBorder = border;
    // With willLayoutLater the value is only stored, and it takes effect at the next layout, which
    // the caller has to bring about.
    if (!willLayoutLater) updateComponentsWithBounds(Rect({0, 0}, m_frame.size));
}

// ---- bindings ------------------------------------------------------------------------------------

void BRCalendarController::bind(const QString& binding, std::shared_ptr<platform::Observable> object,
                                const QString& keyPath)
{
    // A null object or an unknown name leaves the present binding in place, because the return
    // comes before unbind.
    if (!object) return;
    const bool content = binding == kContentBinding;
    if (!content && binding != kSelectedObjectsBinding) return;
    // The old observer is removed first, so each binding has at most one observed object.
    unbind(binding);
    if (content) {
        removeAllItems();
        object->addObserver(this, keyPath, platform::ObservingOptionNew, &kBRCalendarControllerContentBindingChange);
        // The binding has to be stored before updateItems, which reads the content through
        // m_content.
        m_content = Binding{std::move(object), keyPath};
        updateItems();
    } else {
        object->addObserver(this, keyPath, platform::ObservingOptionNew,
                            &kBRCalendarControllerSelectedObjectsBindingChange);
        m_selectionBinding = Binding{std::move(object), keyPath};
        updateItemSelection();
    }
}

void BRCalendarController::unbind(const QString& binding)
{
    if (binding == kContentBinding && m_content) {
        // The items go while their binding is still in place, so the units are told and each
        // item's observer is removed before the content object is let go.
        removeAllItems();
        m_content.object->removeObserver(this, m_content.keyPath, &kBRCalendarControllerContentBindingChange);
        m_content = {};
    } else if (binding == kSelectedObjectsBinding && m_selectionBinding) {
        m_selectionBinding.object->removeObserver(this, m_selectionBinding.keyPath,
                                                  &kBRCalendarControllerSelectedObjectsBindingChange);
        m_selectionBinding = {};
    } else {
        // Nothing was bound under this name, so the selection below must stay as it is.
        return;
    }
    m_selection.clear();
    m_selectedItems.clear();
}

std::optional<platform::ValueDictionary> BRCalendarController::infoForBinding(const QString& binding) const
{
    const Binding* bound = binding == kContentBinding           ? &m_content
                           : binding == kSelectedObjectsBinding ? &m_selectionBinding
                                                                : nullptr;
    // Both an unknown name and a known name without a bound object give no information.
    if (!bound || !*bound) return std::nullopt;
    return platform::ValueDictionary{{QStringLiteral("NSObservedKeyPath"), bound->keyPath},
                                     {QStringLiteral("NSObservedObject"), Value(ObjectPtr(bound->object))}};
}

ValueArray BRCalendarController::arrangedObjects() const
{
    // The content is read from the bound object on each call and not kept here; without a binding
    // it is empty.
    return m_content ? m_content.object->valueForKeyPath(m_content.keyPath).toArray() : ValueArray();
}

std::vector<ObjectPtr> BRCalendarController::selectedObjects() const
{
    std::vector<ObjectPtr> selected;
    if (!m_selectionBinding) return selected;
    std::unordered_set<const Object*> seen;
    const Value bound = m_selectionBinding.object->valueForKeyPath(m_selectionBinding.keyPath);
    for (const Value& value : bound.toArray()) {
        ObjectPtr object = value.toObject();
        // Each object is taken once, by identity, at its first position. Null entries are skipped,
        // so later code may use the pointers without testing them.
        if (object && seen.insert(object.get()).second) selected.push_back(std::move(object));
    }
    return selected;
}

// The context address alone decides what changed; the key path is ignored. Preference changes
// arrive here too, so code that sets a preference gets its layout through this method and need not
// ask for it.
void BRCalendarController::observeValueForKeyPath(const QString&, Object* object,
                                                  const platform::ValueDictionary& change, const void* context)
{
    if (context == &kBRCalendarControllerContentBindingChange) {
        // A batch is under way: the final rearrangement announces the content again.
        if (const auto* controller = dynamic_cast<const BRArrayController*>(object);
            controller && controller->willRearrangeLater())
            return;
        updateItems();
    } else if (context == &kBRCalendarControllerSelectedObjectsBindingChange) {
        updateItemSelection();
    } else if (context == &kBRCalendarItemDateChangeContext) {
        itemDateChanged(object, change);
    } else if (context == &kBRCalendarDisplayModeChangeContext) {
        changeDisplayMode();
    } else if (context == &kBRCalendarOrderChangeContext) {
        // The sorted index is dropped wherever items, dates, order or display mode change. An
        // absent date keeps the current reference date but still lays out the units anew, in the
        // new order.
        m_sortedItemIndex.reset();
        updateUnitsWithNewReferenceDate(std::nullopt);
    } else if (context == &kBRCalendarScopebarChangeContext) {
        updateComponentsWithBounds(Rect({0, 0}, m_frame.size));
    }
}

// ---- items ---------------------------------------------------------------------------------------

void BRCalendarController::observeItem(const ObjectPtr& item, bool observe)
{
    // Items that are not observable are still shown; changes to their dates are just not followed.
    // Adding and removing must use the same key and context to match up.
    auto* observable = dynamic_cast<platform::Observable*>(item.get());
    if (!observable) return;
    if (observe)
        observable->addObserver(this, kDateKey, platform::ObservingOptionNew | platform::ObservingOptionOld,
                                &kBRCalendarItemDateChangeContext);
    else
        observable->removeObserver(this, kDateKey, &kBRCalendarItemDateChangeContext);
}

void BRCalendarController::updateItems()
{
    std::unordered_set<const Object*> removedSet;
    removedSet.reserve(m_itemIndex.size());
    // The set starts with every indexed item, and the loop below takes out those still present, so
    // what remains has been removed. With A and B indexed and B, C, C arranged, A is left as
    // removed and C is added once.
    for (const ObjectPtr& item : m_itemIndex.items()) removedSet.insert(item.get());
    const ValueArray arranged = arrangedObjects();
    std::vector<std::pair<ObjectPtr, Date>> added;
    std::unordered_set<const Object*> addedSet;
    addedSet.reserve(arranged.size());
    for (const Value& value : arranged) {
        ObjectPtr item = value.toObject();
        // The erase comes first: it succeeds for the first sighting of a kept item, and the index
        // test catches its repetitions. Kept items are not read again, since their dates are
        // followed by observation.
        if (!item || removedSet.erase(item.get()) || m_itemIndex.contains(item.get())) continue;
        // Items without a date are not indexed, and therefore not observed either.
        const std::optional<Date> date = BRCalendarItemDate(item);
        if (date && addedSet.insert(item.get()).second) added.emplace_back(std::move(item), *date);
    }
    // An announcement that changes nothing ends here, without redrawing or scrolling.
    if (removedSet.empty() && added.empty()) return;

    std::vector<ObjectPtr> removedItems, addedItems;
    for (const ObjectPtr& item : m_itemIndex.items()) {
        if (!removedSet.count(item.get())) continue;
        // The list holds the items strongly, so they stay alive until the units have been told
        // that they are gone.
        removedItems.push_back(item);
        observeItem(item, false);
        m_itemIndex.remove(item.get());
    }
    m_itemIndex.reserve(m_itemIndex.size() + added.size());
    for (auto& [item, date] : added) {
        m_itemIndex.add(item, date);
        observeItem(item, true);
        addedItems.push_back(item);
    }
    // The index is complete before the units hear of the change, so a unit that asks for a day's
    // items gets the new state.
    m_sortedItemIndex.reset();
    updateItemDateRange();
    forEachUnit([&](BRCalendarUnitController& unit) {
        unit.setNeedsDisplayDays();
        unit.controllerRemovedItems(removedItems);
        unit.controllerAddedItems(addedItems);
    });
    makeItemRangeVisible();
}

void BRCalendarController::removeAllItems()
{
    // The copy keeps the items alive and the loop valid after the index is cleared.
    const std::vector<ObjectPtr> items = m_itemIndex.items();
    if (items.empty()) return;
    forEachUnit([&](BRCalendarUnitController& unit) {
        unit.controllerRemovedItems(items);
        unit.controllerAddedItems({});
    });
    for (const ObjectPtr& item : items) observeItem(item, false);
    m_itemIndex.clear();
    m_sortedItemIndex.reset();
}

void BRCalendarController::updateItemDateRange()
{
    const std::optional<BRCalendarDateRange> range = m_itemIndex.dateRange();
    // With no dated item left the range stays as it was.
    if (!range || range == m_itemDateRange) return;
    // Units are told only about a real change, so adding an item inside the known range costs them
    // nothing here.
    m_itemDateRange = range;
    forEachUnit([](BRCalendarUnitController& unit) { unit.itemDateRangeDidChange(); });
}

void BRCalendarController::itemDateChanged(Object* item, const platform::ValueDictionary& change)
{
    // Notifications for items that are no longer indexed are ignored.
    if (!m_itemIndex.contains(item)) return;
    const std::optional<Date> newDate = change.contains(platform::kKeyValueChangeNewKey)
                                            ? dateFromChangeValue(change.value(platform::kKeyValueChangeNewKey))
                                            : BRCalendarItemDate(item->shared_from_this());
    // The index keeps the date it last knew, so a missing or stale old value does not matter.
    const std::optional<Date> oldDate = m_itemIndex.dateOfItem(item);
    if (oldDate == newDate) return;
    m_itemIndex.move(item, newDate);
    // Both days need drawing: the old one to lose the item and the new one to gain it. An absent
    // date on either side has no day to draw.
    for (const auto& unit : m_units) {
        if (oldDate) unit->setNeedsDisplayForDate(*oldDate);
        if (newDate) unit->setNeedsDisplayForDate(*newDate);
    }
    updateItemDateRange();
    m_sortedItemIndex.reset();
}

std::vector<ObjectPtr> BRCalendarController::itemsForDay(Date dayStart, bool sorted) const
{
    return m_itemIndex.itemsForDay(dayStart, sorted);
}

QImage BRCalendarController::unitBackgroundImageForSize(Size size) const
{
    // Images are found by exact width and height, without scaling, so 200 by 150 does not match
    // 200.5 by 150. An unknown size gives a null image.
    const auto it = m_unitBackgroundImages.find({size.width, size.height});
    return it == m_unitBackgroundImages.end() ? QImage() : it->second;
}

void BRCalendarController::setUnitBackgroundImage(const QImage& image, Size size)
{
    m_unitBackgroundImages[{size.width, size.height}] = image;
}

void BRCalendarController::setNeedsDisplayItem(const ObjectPtr& item)
{
    const std::optional<Date> date = item ? m_itemIndex.dateOfItem(item.get()) : std::nullopt;
    if (!date) return;
    // An item whose unit is not on display needs no drawing, and an item without a known date is
    // ignored above.
    if (const auto unit = unitForDate(*date)) unit->setNeedsDisplayForDate(*date);
}

BRCalendarDayLayerPtr BRCalendarController::layerRepresentingItem(const ObjectPtr& item) const
{
    const std::optional<Date> date = item ? m_itemIndex.dateOfItem(item.get()) : std::nullopt;
    if (!date) return nullptr;
    const auto unit = unitForDate(*date);
    // Null has three causes: no item, no indexed date, or a date outside the units on display.
    return unit ? unit->layerRepresentingItem(item) : nullptr;
}

void BRCalendarController::makeItemRangeVisible()
{
    // The range outlives the items it came from, so the index is tested too; otherwise an emptied
    // calendar would scroll to dates of items that are gone.
    if (!m_itemDateRange || m_itemIndex.empty()) return;
    const BRCalendarDateRange range = *m_itemDateRange;
    const bool rangeShown = std::any_of(m_units.begin(), m_units.end(), [&](const BRCalendarUnitControllerPtr& unit) {
        return unit->unitRange().intersectsRange(range);
    });
    if (rangeShown) {
        // The range touching a shown unit does not mean that an item is visible, so the items are
        // tried one by one. The first whose unit is not cut off at the lower edge ends the search
        // without scrolling. If only cut-off units hold items, the first of them is brought into
        // view.
        BRCalendarUnitControllerPtr firstCutOff;
        for (const Value& value : arrangedObjects()) {
            const ObjectPtr item = value.toObject();
            const std::optional<Date> date = item ? m_itemIndex.dateOfItem(item.get()) : std::nullopt;
            if (!date) continue;
            const auto unit = unitForDate(*date);
            if (!unit) continue;
            if (!isFramePartiallyCutOffAndNotAtTop(unit->frame())) return;
            if (!firstCutOff) firstCutOff = unit;
        }
        if (firstCutOff) {
            makeUnitFullyVisible(*firstCutOff);
            return;
        }
    }
    // No item lies in a shown unit, so one end of the range is sought. With a top unit of 1
    // January and items from 5 March to 9 April, the range begins after the top and 5 March is
    // shown. If it begins earlier, its end is the target.
    const auto top = referenceUnitForScrollDirection(-1, true);
    const auto bottom = referenceUnitForScrollDirection(1, true);
    if (top && range.from > top->referenceDate()) scrollToDate(range.from);
    else if (bottom && bottom->referenceDate() != range.to) scrollToDate(range.to);
}

// ---- selection ----------------------------------------------------------------------------------

void BRCalendarController::redisplayDaysOfItems(const std::vector<ObjectPtr>& items)
{
    for (const ObjectPtr& item : items) {
        const std::optional<Date> date = m_itemIndex.dateOfItem(item.get());
        if (!date) continue;
        for (const auto& unit : m_units)
            if (unit->unitRange().containsDate(*date)) unit->setNeedsDisplayForDate(*date);
    }
}

void BRCalendarController::updateItemSelection()
{
    // Old and new selection are compared in both directions, so only the days of items that were
    // selected or deselected are redrawn; unchanged ones are left alone.
    std::vector<ObjectPtr> selected = selectedObjects();
    std::unordered_set<const Object*> selectedSet;
    for (const ObjectPtr& item : selected) selectedSet.insert(item.get());
    std::vector<ObjectPtr> changed, newlySelected;
    for (const ObjectPtr& item : selected)
        if (!m_selection.count(item.get())) newlySelected.push_back(item);
    for (const ObjectPtr& item : m_selectedItems)
        if (!selectedSet.count(item.get())) changed.push_back(item);
    changed.insert(changed.end(), newlySelected.begin(), newlySelected.end());
    redisplayDaysOfItems(changed);
    // The set holds plain pointers for quick lookup; the list stored with it holds the same
    // objects strongly and keeps those pointers valid.
    m_selection = std::move(selectedSet);
    m_selectedItems = std::move(selected);

    // A selection made elsewhere and lying outside the shown units: show its latest item.
    std::optional<Date> latest;
    // One newly selected item in a shown unit is enough to prevent scrolling. Since only new items
    // are tested, a deselection does not move the calendar.
    bool shown = false;
    for (const ObjectPtr& item : newlySelected) {
        const std::optional<Date> date = m_itemIndex.dateOfItem(item.get());
        if (!date) continue;
        if (unitForDate(*date)) shown = true;
        latest = latest ? std::max(*latest, *date) : *date;
    }
    if (!shown && latest) {
        // The latest date is now taken over the whole selection. With new items in May and July
        // and an older selected one in September, September is shown.
        for (const ObjectPtr& item : m_selectedItems)
            if (const auto date = m_itemIndex.dateOfItem(item.get())) latest = std::max(*latest, *date);
        scrollToDate(latest);
    }
}

void BRCalendarController::setSelectedObject(const ObjectPtr& item, bool addingToSelection)
{
    ValueArray selection;
    // Adding works as a toggle: with A and B selected, adding B leaves A, and adding C gives A, B,
    // C. Without adding, the item replaces the selection, and a null item empties it.
    if (item && addingToSelection && !m_selectedItems.empty()) {
        bool wasSelected = false;
        for (const ObjectPtr& selected : m_selectedItems) {
            if (selected == item) wasSelected = true;
            else selection.emplace_back(selected);
        }
        if (!wasSelected) selection.emplace_back(item);
    } else if (item) {
        selection.emplace_back(item);
    }
    // The new selection is only written to the bound object. The fields here change when the
    // observer reports it back to updateItemSelection, so without a binding this call has no
    // effect.
    if (m_selectionBinding)
        m_selectionBinding.object->setValueForKeyPath(Value(std::move(selection)), m_selectionBinding.keyPath);
}

void BRCalendarController::clearSelection()
{
    setSelectedObject(nullptr, false);
    hideDayMarker();
}

// ---- day marker ---------------------------------------------------------------------------------

void BRCalendarController::showDayMarkerAtLayer(const BRCalendarDayLayerPtr& dayLayer,
                                                const BRCalendarUnitControllerPtr& unit)
{
    // A marker moving to another unit first makes the old unit drop its active layer; within the
    // same unit this is not needed.
    if (m_dayMarker->unit() && m_dayMarker->unit() != unit) m_dayMarker->unit()->deactivateLayer();
    m_dayMarker->placeAtDay(unit, dayLayer);
}

void BRCalendarController::hideDayMarker()
{
    // The unit has to be reached through the marker before the marker forgets it.
    if (m_dayMarker->unit()) m_dayMarker->unit()->deactivateLayer();
    m_dayMarker->hide();
    m_dayMarker->setUnit(nullptr);
    m_dayMarker->setDayLayer(nullptr);
    m_dayMarker->setParentLayer(nullptr);
}

void BRCalendarController::updateDayMarkerFrame()
{
    // Called after a layout, when the marked day may have a new frame; it is moved there without
    // animation so that it does not trail behind the units.
    if (!m_dayMarker->dayLayer()) return;
    m_dayMarker->setNeedsUpdate();
    m_dayMarker->moveIntoPlaceWithAnimation(false);
}

void BRCalendarController::setSelectedDayLayer(const BRCalendarDayLayerPtr& dayLayer,
                                               const BRCalendarUnitControllerPtr& unit,
                                               const platform::InputEvent* event, bool notifyDelegate)
{
    // Either argument missing means that no day is selected.
    if (!dayLayer || !unit) {
        hideDayMarker();
        return;
    }
    showDayMarkerAtLayer(dayLayer, unit);
    makeUnitFullyVisible(*unit);
    // The delegate is told last, when the marker is placed, and only when an input event caused
    // the selection.
    if (notifyDelegate && m_delegate && event) m_delegate->calendarViewDidSelectDay(*this, dayLayer->date(), *event, *dayLayer);
}

// ---- scope bar and modes ------------------------------------------------------------------------

void BRCalendarController::BRScopeBarDidSelectButton(BRScopeBar&, BRScopeBarButton* button)
{
    if (!button) return;
    // The mode buttons only set the preference; its observer then calls changeDisplayMode. That
    // way a change made elsewhere takes the same path.
    if (button == m_weekButton.get()) preferences()->setDisplayMode(BRCalendarDisplayModeWeek);
    else if (button == m_monthButton.get()) preferences()->setDisplayMode(BRCalendarDisplayModeMonth);
    else if (button == m_miniButton.get()) preferences()->setDisplayMode(BRCalendarDisplayModeMini);
    else if (button == m_backButton.get()) goBackward();
    else if (button == m_forwardButton.get()) goForward();
    else if (button == m_todayButton.get()) scrollToToday();
}

void BRCalendarController::changeDisplayMode()
{
    // The buttons are set from the preference, not from the click, so they also follow changes
    // that did not come from the bar.
    m_sortedItemIndex.reset();
    const int32_t mode = preferences()->displayMode();
    m_weekButton->setSelected(mode == BRCalendarDisplayModeWeek);
    m_monthButton->setSelected(mode == BRCalendarDisplayModeMonth);
    m_miniButton->setSelected(mode == BRCalendarDisplayModeMini);
    platform::QuietTransaction quiet;
    if (preferences()->selectionMode() == BRCalendarSelectionModeDays) hideDayMarker();
    // An absent date takes the stored reference date and brings it to the start of a unit in the
    // new mode.
    updateUnitsWithNewReferenceDate(std::nullopt);
}

void BRCalendarController::scrollToToday()
{
    // The moment is taken once, so the day scrolled to and the day flashed agree even if midnight
    // passes during the scroll. If another scroll is running, the request is dropped and nothing
    // flashes.
    const Date now = Date::now();
    const std::weak_ptr<Object> weakSelf = weak_from_this();
    scrollToDate(now, [weakSelf, now] {
        const auto self = std::static_pointer_cast<BRCalendarController>(weakSelf.lock());
        if (!self) return;
        if (const auto unit = self->unitForDate(now)) unit->flashDayForDate(now);
    });
}

// ---- reference date -----------------------------------------------------------------------------

std::optional<Date> BRCalendarController::normalizedReferenceDate(std::optional<Date> date) const
{
    // The date given comes first, then the stored one, then that of the first shown unit, which
    // already starts a unit. Only with none of these is the result absent.
    if (!date) date = m_referenceDate;
    if (!date) return m_units.empty() ? std::nullopt : std::optional<Date>(m_units.front()->referenceDate());
    const platform::Calendar& calendar = *m_formatters.calendar;
    // With weeks beginning on Monday, 1 March 2024 becomes 26 February in week mode; in month and
    // mini mode it stays 1 March.
    return preferences()->displayMode() == BRCalendarDisplayModeWeek ? calendar.startOfWeek(*date)
                                                                      : calendar.startOfMonth(*date);
}

void BRCalendarController::setReferenceDate(std::optional<Date> date) { updateUnitsWithNewReferenceDate(date); }

void BRCalendarController::updateUnitsWithNewReferenceDate(std::optional<Date> date)
{
    const std::optional<Date> normalized = normalizedReferenceDate(date);
    if (normalized && normalized != m_referenceDate) m_referenceDate = normalized;
    // The units are laid out even when the date has not changed. Changes of order, mode and bounds
    // rely on this to rebuild them.
    if (m_referenceDate) layoutUnits();
}

void BRCalendarController::updateReferenceDate()
{
    const BRCalendarUnitGrid grid = currentUnitGrid();
    // The reference date belongs to the first unit below the extra top rows: with 1 top row and 3
    // columns that is index 3. layoutUnits places it at the same index. If the list is shorter,
    // the old date stays.
    const size_t index = size_t(grid.topRows * grid.columns);
    if (index < m_units.size()) m_referenceDate = m_units[index]->referenceDate();
}

BRCalendarUnitControllerPtr BRCalendarController::unitForDate(Date date) const
{
    // Only units on display are searched, not cached ones, so callers also use a null result to
    // tell that a date is not shown.
    for (const auto& unit : m_units)
        if (unit->unitRange().containsDate(date)) return unit;
    return nullptr;
}

// ---- layout -------------------------------------------------------------------------------------

void BRCalendarController::updateComponentsWithBounds(const Rect& bounds)
{
    // The pointer's unit or item may move or vanish in the layout, so the hover is ended first, as
    // if the pointer had left.
    if (m_mouseMovedUnit || m_mouseMovedItem) {
        platform::InputEvent exit;
        exit.type = platform::InputEventType::MouseExited;
        mouseExited(exit);
    }
    platform::QuietTransaction quiet;
    // The steps depend on each other: the units need the new units' frame, and the marker needs
    // the new place of its day.
    layoutComponentsWithBounds(bounds);
    if (m_referenceDate) updateUnitsWithNewReferenceDate(m_referenceDate);
    updateDayMarkerFrame();
}

void BRCalendarController::setBoundsOfLayer(const LayerPtr& layer, const Rect& frame)
{
    // A layer without area is taken out of the tree rather than kept at size zero. The last line
    // puts it back once it has a size again.
    if (frame.isEmpty()) {
        layer->removeFromSuperlayer();
        return;
    }
    layer->setPosition(frame.origin);
    layer->setBounds(Rect({0, 0}, frame.size));
    layer->setNeedsDisplay();
    if (!layer->superlayer()) addSublayerAndUpdateContentsScale(*m_rootLayer, layer);
}

void BRCalendarController::layoutComponentsWithBounds(const Rect& bounds)
{
    const BRCalendarPreferences& settings = *preferences();
    const auto configuration = settings.currentConfiguration();
    const BRCalendarUnitMetrics metrics = configuration ? configuration->metrics() : BRCalendarUnitMetrics();
    Rect inner = bounds.insetBy(metrics.border, metrics.border);
    // The y axis points up, so lowering the height while keeping the origin takes the top border
    // off the upper end.
    inner.size.height = std::max(0.0, inner.size.height - m_topBorder);

    double barHeight = 0.0;
    // An empty frame stands for "no bar" in topRowsHeight and currentVisibleUnitsFrame, so it is
    // reset before each layout.
    m_scopeBarFrame = Rect();
    if (settings.usesScopebar()) {
        const Size size = m_scopeBar->sizeInFrame(inner);
        if (size.width > 0 && size.height > 0) {
            barHeight = size.height;
            m_scopeBarFrame = Rect(inner.minX(), inner.maxY() - barHeight, inner.size.width, barHeight);
        }
    }
    setBoundsOfLayer(m_scopeLayer, m_scopeBarFrame);
    if (barHeight > 0) m_scopeBar->updateLayoutForBounds(m_scopeLayer->bounds());

    const bool bar = barHeight > 0;
    // With border 1, margin 8, content spacing 5 and a bar of 22, the top fade is 1 + 8 + 22 = 31
    // high and the bottom fade 8. Without a bar both have the same height.
    const double bottomFade = std::max(metrics.border, metrics.unitMargin);
    const double topFade =
        bar ? metrics.border + std::max(metrics.scopebarContentSpacing, metrics.unitMargin) + barHeight : bottomFade;
    setBoundsOfLayer(m_topFadeLayer, topFade > 0 ? Rect(bounds.minX(), bounds.maxY() - topFade, bounds.size.width, topFade)
                                                 : Rect());
    setBoundsOfLayer(m_bottomFadeLayer, bottomFade > 0 ? Rect(bounds.minX(), bounds.minY(), bounds.size.width, bottomFade)
                                                       : Rect());

    // The bar and its spacing come off the upper end: an inner height of 600 with a bar of 22 and
    // spacing 5 leaves 573. In a very small view the result is held at 0, and layoutUnits then
    // does nothing.
    const double unitsHeight = inner.size.height - barHeight - (bar ? metrics.scopebarContentSpacing : 0.0);
    m_unitsFrame = Rect(inner.minX(), inner.minY(), inner.size.width, std::max(0.0, unitsHeight));
}

double BRCalendarController::topRowsHeight() const
{
    // Units above the units' frame can be seen only with a top border or through a translucent
    // bar. Otherwise the result is 0 and no extra rows are made.
    const bool translucentBar = preferences()->transparentBackground() && !m_scopeBarFrame.isEmpty();
    if (m_topBorder <= 0 && !translucentBar) return 0.0;
    return m_rootLayer->bounds().size.height - m_unitsFrame.maxY();
}

Rect BRCalendarController::currentVisibleUnitsFrame() const
{
    const auto configuration = preferences()->currentConfiguration();
    const BRCalendarUnitMetrics metrics = configuration ? configuration->metrics() : BRCalendarUnitMetrics();
    // This frame decides which units stay in the list and which go to the cache, so it covers
    // every place where a unit can show. The height of an opaque bar is left out. With a
    // translucent bar of 22, spacing 5 and no top border, it reaches 27 above the units' frame.
    double above = m_topBorder;
    if (!m_scopeBarFrame.isEmpty())
        above += metrics.scopebarContentSpacing +
                 (preferences()->transparentBackground() ? m_scopeBarFrame.size.height : 0.0);
    else
        above += metrics.border;
    return Rect(m_unitsFrame.minX(), m_unitsFrame.minY() - metrics.border, m_unitsFrame.size.width,
                m_unitsFrame.size.height + metrics.border + above);
}

BRCalendarUnitGrid BRCalendarController::unitSizeForContentSize(Size content) const
{
    const auto configuration = preferences()->currentConfiguration();
    const BRCalendarUnitMetrics metrics = configuration ? configuration->metrics() : BRCalendarUnitMetrics();
    const double W = content.width, H = content.height, s = metrics.unitSpacing;
    const Size min = metrics.unitMinimumSize, max = metrics.unitMaximumSize;
    // A unit fills the whole content unless a case below changes it; month mode has no case of its
    // own and keeps this size.
    double w = W, h = H;
    int columns = 1;
    switch (preferences()->displayMode()) {
    case BRCalendarDisplayModeMini:
        // With a width of 500, a minimum of 160 by 120 and spacing 10, there are 3 columns of (500
        // - 20) / 3 = 160, and the height keeps the proportion at 120. The spacing is not part of
        // the column count, so at a width of 480 the units shrink to 153, below the minimum.
        columns = min.width > 0 ? std::max(1, int(std::floor(W / min.width))) : 1;
        w = std::trunc((W - (columns - 1) * s) / columns);
        h = min.height > 0 && min.width > 0 ? std::trunc(w * min.height / min.width) : std::trunc(0.75 * w);
        break;
    case BRCalendarDisplayModeWeek:
        // A week is 0.3 of the width, so 800 gives 240. The maximum is applied last and wins over
        // the minimum; 0 means that there is none.
        h = std::max(std::trunc(0.3 * W), min.height);
        if (max.height > 0) h = std::min(max.height, h);
        break;
    default: break;
    }
    int rows = 1;
    if (metrics.autoAdjustUnitsToFillClientHeight && h > 0) {
        // q is the number of rows that fit after the spacing is taken off. With unit height 130
        // and spacing 10, a content height of 500 gives q = 3.69, so 3 rows stretched to 160. A
        // height of 535 gives 3.88, above the 0.85 limit, so 4 rows squeezed to 126.
        const double q = (H - s * (std::trunc(H / h) - 1)) / h;
        rows = int(std::trunc(q)) + (q - std::trunc(q) > 0.85 ? 1 : 0);
        rows = std::max(1, rows);
        h = std::trunc((H - s * (rows - 1)) / rows);
    }
    if (metrics.mustDisplayMultipleUnits && columns == 1 && rows == 1) {
        // A single unit is halved to make room for a second: side by side in wide content if
        // columns are allowed, otherwise one above the other.
        if (W > H && metrics.canDisplayMultipleColumns) w = std::trunc((W - s) / 2);
        else h = std::trunc((H - s) / 2);
    }
    BRCalendarUnitGrid grid;
    grid.unitSize = {w, h};
    // Nothing can be divided by such a size. The grid goes back with its other fields at their
    // defaults, and layoutUnits tests the size again before using it.
    if (w <= 0 || h <= 0) return grid;
    // The columns are counted again from the final width, as halving may have made room for two:
    // 810 wide with spacing 10 gives units of 400, and 820 / 410 = 2. The spacing added to W makes
    // up for the last column, which has none after it.
    grid.columns = std::max(1, int(std::trunc(std::trunc(W + s) / (w + s))));
    // Both row counts round up, so a row that is only partly visible is still made.
    grid.rows = std::max(1, int(std::ceil(H / (h + s))));
    const double band = topRowsHeight();
    grid.topRows = band > 0 ? int(std::ceil(band / (h + s))) : 0;
    return grid;
}

// Worked out anew from the units' frame on each call, so layoutComponentsWithBounds must have set
// that frame before.
BRCalendarUnitGrid BRCalendarController::currentUnitGrid() const { return unitSizeForContentSize(m_unitsFrame.size); }

void BRCalendarController::layoutUnits()
{
    // A running slide is ended before the units are placed, and its completion is invalidated, so
    // it cannot clean up or change the reference date of the new layout.
    stopScrolling();
    if (m_unitsFrame.isEmpty() || !m_referenceDate) return;
    const BRCalendarUnitGrid grid = currentUnitGrid();
    const double w = grid.unitSize.width, h = grid.unitSize.height;
    if (w <= 0 || h <= 0) return;
    const auto configuration = preferences()->currentConfiguration();
    const double s = configuration ? configuration->metrics().unitSpacing : 0.0;

    // The first cell is at the top left, and the loop works to the right and downwards. This
    // creates the list order that the scrolling code depends on.
    Rect frame(m_unitsFrame.minX(), m_unitsFrame.maxY() - h, w, h);
    Date date = *m_referenceDate;
    if (grid.topRows > 0) {
        // The start moves up by the extra rows and back by as many units, so the reference date
        // itself still lands in the first row of the units' frame.
        frame.origin.y += (h + s) * grid.topRows;
        date = unitReferenceDateRelativeToDate(date, -grid.topRows * grid.columns);
    }
    platform::QuietTransaction quiet;
    // All units pass through the cache, where makeUnit finds those of the same date again. Those
    // not reused are cleaned up at the end.
    m_unitCache.insert(m_unitCache.end(), m_units.begin(), m_units.end());
    m_units.clear();
    m_mouseMovedUnit.reset();
    const int count = grid.columns * (grid.rows + grid.topRows);
    for (int i = 0; i < count; ++i) {
        m_units.push_back(makeUnit(frame, date, false));
        // The next unit would end at minX + 2w + s; if that lies beyond the right edge, the row is
        // full. With units of 160, spacing 10 and a width of 500, the third starts at 340, and 340
        // + 330 exceeds 500, so the fourth begins a new row.
        if (frame.minX() + 2 * w + s > m_unitsFrame.maxX()) {
            frame.origin.x = m_unitsFrame.minX();
            frame.origin.y -= h + s;
        } else {
            frame.origin.x += w + s;
        }
        date = nextUnitReferenceDateFromDate(date);
    }
    cleanupUnits();
}

BRCalendarUnitControllerPtr BRCalendarController::makeUnit(const Rect& frame, Date date, bool hidden)
{
    const int32_t mode = preferences()->displayMode();
    BRCalendarUnitControllerPtr unit;
    // The sources are tried by cost: a shown unit of this date, a cached one of this date, any
    // cached one, and only then a new one.
    for (const auto& shown : m_units)
        if (shown->referenceDate() == date) unit = shown;
    if (!unit && !m_unitCache.empty()) {
        // The unit of the same date first: it need not be drawn again.
        auto it = std::find_if(m_unitCache.begin(), m_unitCache.end(),
                               [date](const BRCalendarUnitControllerPtr& cached) { return cached->referenceDate() == date; });
        if (it == m_unitCache.end()) it = m_unitCache.begin();
        unit = *it;
        m_unitCache.erase(it);
    }
    platform::QuietTransaction quiet;
    if (unit) {
        unit->layer()->setHidden(hidden);
        // A unit that already has the date and mode is not set again, so its drawn content can be
        // kept.
        if (unit->referenceDate() != date || unit->displayMode() != mode) {
            unit->setReferenceDate(date);
            unit->setDisplayMode(mode);
        }
        unit->setFrame(frame);
        // Asked only after date, mode and frame are set, so the answer covers all three.
        if (unit->needsContentUpdate()) unit->updateContent();
        return unit;
    }
    unit = std::make_shared<BRCalendarUnitController>(this, m_formatters, preferences(), m_rootLayer.get(), date, mode,
                                                      frame);
    if (m_textMeasurer) unit->setTextMeasurer(m_textMeasurer);
    unit->setDelegate(m_delegate);
    unit->layer()->setHidden(hidden);
    unit->updateContent();
    return unit;
}

void BRCalendarController::cleanupUnits()
{
    moveOffscreenUnitsToCache();
    cleanCache();
}

void BRCalendarController::moveOffscreenUnitsToCache()
{
    const Rect visible = currentVisibleUnitsFrame();
    platform::QuietTransaction quiet;
    // The partition must be stable: index lookups and the search for reference units rely on the
    // remaining units keeping their order.
    auto offscreen = std::stable_partition(m_units.begin(), m_units.end(), [&](const BRCalendarUnitControllerPtr& unit) {
        return unit->frame().intersects(visible);
    });
    for (auto it = offscreen; it != m_units.end(); ++it) {
        (*it)->layer()->setHidden(true);
        m_unitCache.push_back(*it);
    }
    m_units.erase(offscreen, m_units.end());
}

void BRCalendarController::cleanCache()
{
    std::vector<BRCalendarUnitControllerPtr> cache;
    // The member is emptied first, so whatever the calls below set off sees an empty cache and
    // cannot disturb this loop. The units are released when the local list ends, unless someone
    // else holds them.
    cache.swap(m_unitCache);
    for (const auto& unit : cache) {
        // The marker has to leave the unit before cleanup, or it would still refer to a unit that
        // is no longer in use.
        if (m_dayMarker->unit() == unit) hideDayMarker();
        unit->cleanup();
    }
}

void BRCalendarController::forEachUnit(const std::function<void(BRCalendarUnitController&)>& block) const
{
    // Cached units are visited too. They may come back on display, so they must not miss changes
    // of items, date range or delegate.
    for (const auto& unit : m_units) block(*unit);
    for (const auto& unit : m_unitCache) block(*unit);
}

// ---- drawing ------------------------------------------------------------------------------------

void BRCalendarController::drawLayer(Layer& layer, platform::GraphicsContext& context)
{
    const BRCalendarPreferences& settings = *preferences();
    const Rect bounds = layer.bounds();
    if (&layer == m_scopeLayer.get()) {
        // A translucent bar over the units scrolling under it (the ground shows through a little).
        if (settings.transparentBackground()) {
            context.setFillColor(settings.backgroundColor().withAlphaComponent(0.85));
            context.fillRect(bounds);
        }
        m_scopeBar->drawInRect(context, bounds);
        return;
    }
    // With fades switched off, their layers still cover the border areas and are painted like the
    // root layer, or left empty when the background is transparent.
    const bool fadeLayer = &layer == m_topFadeLayer.get() || &layer == m_bottomFadeLayer.get();
    if (&layer == m_rootLayer.get() || (fadeLayer && !settings.usesFadeLayers())) {
        if (settings.transparentBackground()) return;
        context.setFillColor(settings.backgroundTexture());
        context.fillRect(bounds);
        return;
    }
    const platform::Gradient shadow(settings.fadeShadowColor().withAlphaComponent(0.5),
                                    settings.fadeShadowColor().withAlphaComponent(0.0));
    if (&layer == m_topFadeLayer.get()) {
        drawTopFadeLayer(context, bounds);
    } else if (&layer == m_bottomFadeLayer.get()) {
        // The bottom shadow is 4 high at the lower edge, even where the layer itself is taller.
        context.drawGradientInRect(shadow, Rect(bounds.minX(), bounds.minY(), bounds.size.width, 4), 90);
    }
}

void BRCalendarController::drawTopFadeLayer(platform::GraphicsContext& context, const Rect& bounds) const
{
    const BRCalendarPreferences& settings = *preferences();
    const auto configuration = settings.currentConfiguration();
    const BRCalendarUnitMetrics metrics = configuration ? configuration->metrics() : BRCalendarUnitMetrics();
    const platform::Gradient shadow(settings.fadeShadowColor().withAlphaComponent(0.5),
                                    settings.fadeShadowColor().withAlphaComponent(0.0));
    // v is the strip at the lower end of the layer that is left free of the solid fill, so units
    // can be seen in it as they slide under the edge.
    const double v =
        std::max(settings.usesScopebar() ? metrics.scopebarContentSpacing : metrics.border, metrics.unitMargin);
    if (v > 0) {
        const Rect fill(bounds.minX(), bounds.minY() + v, bounds.size.width, bounds.size.height - v);
        context.setFillColor(settings.backgroundColor());
        context.fillRect(fill);
        // With a layer 31 high and v = 8, the upper 23 are filled and the shadow covers the 4
        // directly below the fill. With v = 3 the shadow shrinks to 3 and stays inside the strip.
        const double g = std::min(v, 4.0);
        context.drawGradientInRect(shadow, Rect(bounds.minX(), fill.minY() - g, bounds.size.width, g), 270);
    } else if (metrics.border > 0) {
        const double g = std::min(bounds.size.height, 4.0);
        context.drawGradientInRect(shadow, Rect(bounds.minX(), bounds.maxY() - g, bounds.size.width, g), 270);
    }
}

std::optional<platform::BasicAnimationPtr> BRCalendarController::actionForLayer(Layer& layer, const QString& key)
{
    // The two results differ in meaning: an optional holding a null animation says that new
    // contents of the root and scope layers appear without one, while an empty optional makes no
    // statement about the key.
    if (key == platform::LayerKeys::contents && (&layer == m_rootLayer.get() || &layer == m_scopeLayer.get()))
        return platform::BasicAnimationPtr();
    return std::nullopt;
}

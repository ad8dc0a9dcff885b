/*
 * Shows the equipment collection as a filterable grid in which the selected items are the ones the
 * activity holds. An array controller sits in the middle: filter buttons set its predicate, the
 * grid is bound to its arranged objects and selection, and an observed selection change is written
 * to the activity. The flag m_changingFilterPredicate separates selection changes made by the code
 * from those made by the user, so only the latter are written. When the popover has closed, a
 * request to manage or add equipment is sent on as a command to the parent window.
 */
#include "src/app/views/ActivityEquipmentViewController.h"

#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/presentation/browsing/EquipmentPickerRules.h"

#include <QHBoxLayout>
#include <QWidget>
#include <algorithm>

namespace P = EquipmentPickerRules;

namespace {
// Observation contexts are told apart by address, not by text, so adding, removing and comparing
// must use these same arrays.
const char kPickerSelectedObjectsContext[] = "kActivityEquipmentViewControllerSelectedObjectsChangeContext";
const char kPickerItemsContext[] = "kActivityEquipmentViewControllerItemsChangeContext";
constexpr double kPickerButtonRowHeight = 40;
constexpr double kPickerItemSpacing = 1;
const BRCollectionSpacing kPickerContentInsets{8, 8, 4, 4};

// The collection's items in the picker's order (items with parts first, then by name).
platform::ValueArray pickerSortedItems(const KesaEquipment& equipment)
{
    std::vector<EquipmentPtr> items = equipment.items();
    // The sort is stable: items that sortsBefore() ranks equal keep their order from the
    // collection.
    std::stable_sort(items.begin(), items.end(), [](const EquipmentPtr& a, const EquipmentPtr& b) { return P::sortsBefore(*a, *b); });
    platform::ValueArray values;
    for (const auto& item : items) values.emplace_back(item);
    return values;
}
} // namespace

const QString ActivityEquipmentWindowController::kToggleEquipmentWindowCommand = QStringLiteral("toggleKesaEquipment");
const QString ActivityEquipmentWindowController::kShowEquipmentAndNewSheetCommand =
    QStringLiteral("showKesaEquipmentAndOpenNewEquipmentSheet");

// A null appPreferences selects the shared preferences. The array controller gets its content
// before buildView(), which filters that content and derives the first selection from it. The
// equipment is read through m_equipment because the parameter has been moved from by then.
ActivityEquipmentViewController::ActivityEquipmentViewController(std::shared_ptr<KesaEquipment> equipment,
                                                                 std::shared_ptr<Activity> activity,
                                                                 std::shared_ptr<KesaDocumentPreferences> preferences,
                                                                 AppPreferences* appPreferences)
    : BRShapeWindowViewController(new QWidget()), m_equipment(std::move(equipment)), m_activity(std::move(activity)),
      m_preferences(std::move(preferences)),
      m_appPreferences(appPreferences ? *appPreferences : AppPreferences::sharedPreferences()),
      m_renderer(this, false, 0)
{
    m_renderer.setSmallBorder(true);
    m_renderer.setPrintLabel(true);
    m_arrayController->setContent(pickerSortedItems(*m_equipment));
    buildView();
    m_observations.add(*m_equipment, QStringLiteral("items"), kPickerItemsContext);
}

ActivityEquipmentViewController::~ActivityEquipmentViewController()
{
    // Observations go first, so that the unbinding below cannot reach observeValueForKeyPath() on
    // a half-destroyed controller. The bar and the grid then drop their delegate pointers to this
    // object.
    m_observations.removeAll();
    if (m_scopeBarView) m_scopeBarView->bar().setDelegate(nullptr);
    if (m_collectionView) {
        BRCollectionViewController& grid = m_collectionView->controller();
        grid.setDelegate(nullptr);
        grid.unbind(QStringLiteral("content"));
        grid.unbind(QStringLiteral("selectionIndexes"));
    }
}

void ActivityEquipmentViewController::buildView()
{
    QWidget* root = view();
    root->setObjectName(QStringLiteral("ActivityEquipmentView"));
    m_scopeBarView = new BRScopeBarView(root);
    m_collectionView = new BRCollectionView(root);
    m_noEquipmentInfo = new QLabel(root);
    m_noEquipmentInfo->setWordWrap(true);
    m_noEquipmentInfo->setAlignment(Qt::AlignCenter);
    m_noEquipmentInfo->hide();
    m_done = new QPushButton(platform::localized(QStringLiteral("UI:Button:Done")), root);
    m_manage = new QPushButton(platform::localized(QStringLiteral("UI:Button:Manage:Ellipsis")), root);
    m_done->setDefault(true);
    QObject::connect(m_done, &QPushButton::clicked, root, [this] { doneEdit(); });
    QObject::connect(m_manage, &QPushButton::clicked, root, [this] { manageEquipment(); });

    BRScopeBar& bar = m_scopeBarView->bar();
    bar.setTransparentBackground(true);
    bar.setDelegate(this);
    bar.setMultiline(true);
    // Applies the stored filter as well as building the buttons, so the arranged objects are
    // already filtered when the selection is computed next.
    setupFilterBar();

    // Ticks follow the activity before they are observed: the first selection writes nothing.
    updateSelectedObjects();
    m_observations.add(*m_arrayController, QStringLiteral("selectedObjects"), kPickerSelectedObjectsContext);

    BRCollectionViewController& grid = m_collectionView->controller();
    grid.setDelegate(this);
    grid.setDrawsBackground(false);
    grid.setSelectionToggleMode(true);
    grid.setSupportsMultiSelection(true);
    grid.setItemSize(m_renderer.itemSize());
    grid.setItemSpacing({kPickerItemSpacing, kPickerItemSpacing});
    grid.setShowsFadeLayers(true);
    m_collectionView->setContentSpacing(kPickerContentInsets);
    grid.bind(QStringLiteral("content"), m_arrayController, QStringLiteral("arrangedObjects"));
    grid.bind(QStringLiteral("selectionIndexes"), m_arrayController, QStringLiteral("selectionIndexes"));
    // The sizes must be set before the empty message is shown, because the message takes its frame
    // from the collection view's geometry.
    adjustViewSize();
    if (m_equipment->items().empty()) showNoEquipmentMessage();
}

// ---- filters ------------------------------------------------------------------------------------

void ActivityEquipmentViewController::setupFilterBar()
{
    BRScopeBar& bar = m_scopeBarView->bar();
    bar.clear();
    bar.setButtonMode(0);
    m_buttonObjects.clear();
    // The stored context goes in, and the buttons, the index of the selected one and the predicate
    // to apply come out.
    const P::FilterBar filters =
        P::filterBar(*m_equipment, m_activity->equipmentIds(), m_appPreferences.activityEquipmentWindowSelectedScopeBarButtonContext());
    BRScopeBarButton* selected = nullptr;
    for (size_t i = 0; i < filters.buttons.size(); ++i) {
        const P::FilterButton& filter = filters.buttons[i];
        if (filter.separatorBefore) bar.addSeparator();
        const BRScopeBarButtonPtr button =
            bar.addButtonWithTitle(platform::localized(filter.titleKey), std::nullopt, QImage());
        // Each button carries a dictionary with its context and predicate, which the click handler
        // reads back. m_buttonObjects holds a second reference to it.
        auto object = std::make_shared<platform::ValueDictionary>(filter.representedObject);
        m_buttonObjects.push_back(object);
        button->setRepresentedObject(object);
        if (i == filters.selected) selected = button.get();
    }
    // If no index matched, selected is still null here. The predicate is applied directly rather
    // than through the click handler, so building the bar does not write the preference.
    bar.setSelectedButton(selected);
    selectFilterPredicate(filters.applied);
}

// Selects a filter by its context string and then runs the click handler itself, so the preference
// and the predicate follow as they do for a click. Returns false when there is no bar yet or no
// button has that context.
bool ActivityEquipmentViewController::selectFilterContext(const QString& context)
{
    if (!m_scopeBarView) return false;
    for (const BRScopeBarButtonPtr& button : m_scopeBarView->bar().items()) {
        const auto object = std::static_pointer_cast<platform::ValueDictionary>(button->representedObject());
        if (!object || object->value(P::kContextKey).toString() != context) continue;
        m_scopeBarView->bar().setSelectedButton(button.get());
        BRScopeBarDidSelectButton(m_scopeBarView->bar(), button.get());
        return true;
    }
    return false;
}

void ActivityEquipmentViewController::BRScopeBarDidSelectButton(BRScopeBar&, BRScopeBarButton* button)
{
    if (!button) return;
    // The unchecked cast relies on setupFilterBar() having attached a ValueDictionary to the
    // buttons.
    const auto object = std::static_pointer_cast<platform::ValueDictionary>(button->representedObject());
    if (!object) return;
    m_appPreferences.setActivityEquipmentWindowSelectedScopeBarButtonContext(object->value(P::kContextKey).toString());
    platform::PredicatePtr predicate = object->value(P::kObjectKey).toObject<platform::Predicate>();
    // A button without a predicate of its own falls back to the filter for items that are not
    // retired.
    if (!predicate) predicate = P::nonRetiredItemsFilter();
    selectFilterPredicate(predicate);
}

// Refiltering can drop selected items from the arranged objects, which changes the selection
// without any user action. The flag stays up until the selection has been rebuilt from the
// activity, so the observer does not write such an intermediate state.
void ActivityEquipmentViewController::selectFilterPredicate(const platform::PredicatePtr& predicate)
{
    m_changingFilterPredicate = true;
    m_arrayController->setWillRearrangeLater(true);
    m_arrayController->setFilterPredicate(predicate);
    m_arrayController->rearrangeObjects();
    updateSelectedObjects();
    m_changingFilterPredicate = false;
}

// ---- selection ----------------------------------------------------------------------------------

QStringList ActivityEquipmentViewController::selectedEquipmentIds() const
{
    return P::idsOf(m_arrayController->selectedObjects());
}

QSet<QString> ActivityEquipmentViewController::arrangedObjectsIds() const
{
    return P::changeSet(m_arrayController->arrangedObjects());
}

// Turns the activity's equipment ids into indexes of the arranged objects, matching by object
// identity. With A, B and C arranged and A and C held, the indexes are 0 and 2; if a filter leaves
// B and C, only C is found, at index 1. Held items that are filtered out get no index but stay in
// the activity. An activity without ids gives an empty selection.
void ActivityEquipmentViewController::updateSelectedObjects()
{
    if (!m_activity) return;
    platform::ValueArray selection;
    for (const auto& item : m_equipment->equipmentWithIds(m_activity->equipmentIds().value_or(QStringList())))
        selection.emplace_back(item);
    // The earlier value is restored rather than cleared, since selectFilterPredicate() calls this
    // with the flag already up and still needs it afterwards.
    const bool wasChanging = m_changingFilterPredicate;
    m_changingFilterPredicate = true;
    platform::IndexSet indexes;
    const platform::ValueArray& arranged = m_arrayController->arrangedObjects();
    for (const platform::Value& object : selection)
        for (size_t i = 0; i < arranged.size(); ++i)
            if (arranged[i].toObject() == object.toObject()) indexes.insert(int(i));
    m_arrayController->setSelectionIndexes(indexes);
    m_changingFilterPredicate = wasChanging;
}

// Passes the arranged ids along with the selected ones, so that an unticked item can be told from
// one the filter hides. If the activity holds A and B, the filter shows B and C, and the user
// ticks C, then A is missing from the selection but was not on show either.
void ActivityEquipmentViewController::writeSelection()
{
    if (!m_activity) return;
    m_activity->setEquipmentIds(selectedEquipmentIds(), arrangedObjectsIds());
    // Parts come and go with their items: show what the activity holds now.
    updateSelectedObjects();
}

void ActivityEquipmentViewController::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&,
                                                             const void* context)
{
    if (context == kPickerSelectedObjectsContext) {
        // Writes only changes made by the user: the flag covers updates from this class, and a
        // pending rearrangement means the selection is not settled yet.
        if (!m_changingFilterPredicate && !m_arrayController->willRearrangeLater()) writeSelection();
    } else if (context == kPickerItemsContext) {
        // Replacing the content can disturb the selection, so writing is blocked until the ticks
        // are rebuilt from the activity.
        m_changingFilterPredicate = true;
        m_arrayController->setContent(pickerSortedItems(*m_equipment));
        m_changingFilterPredicate = false;
        updateSelectedObjects();
    }
}

// ---- layout -------------------------------------------------------------------------------------

void ActivityEquipmentViewController::adjustViewSize()
{
    const int64_t n = P::sizingCount(*m_equipment, m_activity->equipmentIds());
    const platform::Size item = m_renderer.itemSize();
    platform::Size grid = P::gridSize(n, item, BRCollectionViewController::scrollBarWidth());
    // An empty count is laid out as if there were five items, which leaves room for the message.
    if (n == 0) grid = P::gridSize(5, item, BRCollectionViewController::scrollBarWidth());
    // The bar is multiline, so its height depends on the grid's width; the 10000 is just a
    // generous height to measure in.
    const platform::Size bar =
        m_scopeBarView->bar().sizeInFrame(platform::Rect(0, 0, grid.width, 10000));
    const int width = int(grid.width), barHeight = int(std::ceil(bar.height));
    m_scopeBarView->setGeometry(0, 0, width, barHeight);
    m_collectionView->setGeometry(0, barHeight, width, int(grid.height));
    // The 8 here is the gap above the buttons and is part of the 40 of the button row, hence the
    // subtraction in the final resize. A bar height of 24.3 rounds up to 25; with a grid of 200
    // the buttons start at 233 and the view is 265 high, which is 25 + 200 + 40.
    const int buttonsTop = barHeight + int(grid.height) + 8;
    m_done->adjustSize();
    m_manage->adjustSize();
    m_manage->move(8, buttonsTop);
    m_done->move(width - 8 - m_done->width(), buttonsTop);
    view()->resize(width, buttonsTop + int(kPickerButtonRowHeight) - 8);
}

void ActivityEquipmentViewController::showNoEquipmentMessage()
{
    const QString add = platform::localized(QStringLiteral("UI-EQUIPMENT-BTN:Add Equipment..."));
    m_collectionView->hide();
    m_scopeBarView->hide();
    QRect frame = m_collectionView->geometry();
    // Moving the top edge keeps the bottom in place, so the message covers the area of both the
    // hidden bar and the hidden grid.
    frame.setTop(m_scopeBarView->geometry().top());
    m_noEquipmentInfo->setGeometry(frame.adjusted(12, 0, -12, 0));
    m_noEquipmentInfo->setText(platform::format(
        platform::localized(QStringLiteral("UI-EQUIPMENT-MESSAGE:There is no equipment yet, click \"%@\" to add equipment now.")), add));
    m_noEquipmentInfo->show();
    // The button takes the same localized title that the message quotes, so the two always agree.
    m_manage->setText(add);
    m_manage->adjustSize();
}

// ---- buttons ------------------------------------------------------------------------------------

void ActivityEquipmentViewController::doneEdit() { finishEditing(); }

void ActivityEquipmentViewController::manageEquipment()
{
    // The choice depends on whether the collection is empty at the moment of the click. The flag
    // is set before closing because the window controller reads it once the close animation has
    // ended.
    if (!m_equipment->items().empty()) m_closedForManaging = true;
    else m_closedForAdding = true;
    finishEditing();
}

void ActivityEquipmentViewController::disconnectObject()
{
    // Selection changes during the close must no longer be written, so this observation ends
    // before the activity is released. The one on the items remains until destruction; it may
    // still refresh the content, but updateSelectedObjects() returns early without an activity.
    m_observations.remove(*m_arrayController, QStringLiteral("selectedObjects"), kPickerSelectedObjectsContext);
    m_activity.reset();
}

// ---- the popover --------------------------------------------------------------------------------

ActivityEquipmentWindowController::ActivityEquipmentWindowController(std::shared_ptr<KesaEquipment> equipment,
                                                                     std::shared_ptr<Activity> activity,
                                                                     std::shared_ptr<KesaDocumentPreferences> preferences,
                                                                     QWidget* parentWindow, const QRectF& anchorFrame,
                                                                     AppPreferences* appPreferences)
    : BRShapeWindowController(parentWindow, anchorFrame)
{
    setViewController(std::make_shared<ActivityEquipmentViewController>(std::move(equipment), std::move(activity),
                                                                        std::move(preferences), appPreferences));
}

ActivityEquipmentViewController& ActivityEquipmentWindowController::content() const
{
    // Valid because the constructor installs a view controller of this type.
    return static_cast<ActivityEquipmentViewController&>(*viewController());
}

void ActivityEquipmentWindowController::shapeWindowDidFinishCloseAnimation(BRShapeWindow& window)
{
    // The flags and the parent are copied before the base class finishes the close, so the code
    // after that call needs neither the content nor any member of this object.
    const bool managing = content().closedForManagingEquipment(), adding = content().closedForAddingEquipment();
    QWidget* parent = parentWindow();
    BRShapeWindowController::shapeWindowDidFinishCloseAnimation(window);
    if (managing) platform::ResponderChain::sendCommand({kToggleEquipmentWindowCommand, {}}, parent);
    else if (adding) platform::ResponderChain::sendCommand({kShowEquipmentAndNewSheetCommand, {}}, parent);
}

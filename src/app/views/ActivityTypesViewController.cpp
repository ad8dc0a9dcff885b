/*
 * Connects a grid of type tiles to the objects being edited, through an array controller that
 * holds the types, a filter and the selection. A click travels from the grid's binding to the
 * array controller, whose selectedObjects change comes back to the observer here and assigns the
 * type to m_target. The scope bar feeds the other way: each button carries a dictionary from which
 * the filter predicate is made. Both paths change the same selection, so the picker raises
 * m_selectingItself around its own changes and the observer ignores whatever arrives meanwhile.
 */
#include "src/app/views/ActivityTypesViewController.h"

#include "BRFramework/widgets/BRScopeBarView.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/collections/KesaActivityTypes.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Serves as an observation context by its address; the observer compares pointers, so the text
// itself is not read there.
const char kTypePickerSelectedObjectsContext[] = "kActivityTypeCollectionSelectedObjectsChangeContext";
// Also the width layoutScopeBar falls back on while the view has none.
constexpr int kTypePickerWidth = 420;
constexpr int kTypePickerHeight = 340;

// Counts the picker's own selection changes, so that they are not taken for the user's picks.
class TypePickerSelectingItself {
public:
    // A count rather than a flag, because guards nest: applyScopeBar raises it to 1,
    // setCurrentSelection inside it to 2 and back to 1, and the observer must stay silent until
    // the outer guard ends at 0.
    explicit TypePickerSelectingItself(int& depth) : m_depth(depth) { ++m_depth; }
    ~TypePickerSelectingItself() { --m_depth; }
    // A copy would lower the count a second time for a single raise.
    TypePickerSelectingItself(const TypePickerSelectingItself&) = delete;
    TypePickerSelectingItself& operator=(const TypePickerSelectingItself&) = delete;

private:
    int& m_depth;
};

} // namespace

using namespace ActivityTypesPickerRules;

// The order matters: the types are loaded before the grid binds to them, buildView makes the bar
// that applyScopeBar fills, and the observer is added last, so none of the setup reaches it.
ActivityTypesViewController::ActivityTypesViewController(std::shared_ptr<KesaActivityTypes> types, bool doneButtonHidden)
    : BRShapeWindowViewController(new QWidget()), m_types(std::move(types)), m_renderer(this, false, 0),
      m_doneButtonHidden(doneButtonHidden)
{
    platform::ValueArray content;
    // The sorted types are taken once; nothing later in this class reloads them from the
    // collection.
    for (const KesaActivityTypePtr& type : m_types->sortedItems()) content.emplace_back(type);
    m_arrayController->setContent(std::move(content));
    m_renderer.setSmallBorder(true);
    m_renderer.setPrintLabel(true);
    buildView();
    applyScopeBar();
    m_arrayController->addObserver(this, QStringLiteral("selectedObjects"), platform::ObservingOptionNew,
                                   kTypePickerSelectedObjectsContext);
}

ActivityTypesViewController::~ActivityTypesViewController()
{
    // Must name the same key path and context as the registration in the constructor.
    m_arrayController->removeObserver(this, QStringLiteral("selectedObjects"), kTypePickerSelectedObjectsContext);
    // The members are destroyed before the base class part, so the widgets must first stop calling
    // this object and let go of the array controller. The pointers are null if the widgets have
    // already gone.
    if (m_collectionView) {
        BRCollectionViewController& grid = m_collectionView->controller();
        grid.setDelegate(nullptr);
        grid.unbind(QStringLiteral("content"));
        grid.unbind(QStringLiteral("selectionIndexes"));
    }
    if (m_scopeBarView) m_scopeBarView->bar().setDelegate(nullptr);
}

void ActivityTypesViewController::buildView()
{
    QWidget* root = view();
    root->setObjectName(QStringLiteral("ActivityTypes"));
    root->resize(kTypePickerWidth, kTypePickerHeight);
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(0, 6, 0, 8);
    layout->setSpacing(0);

    m_scopeBarView = new BRScopeBarView(root);
    BRScopeBar& bar = m_scopeBarView->bar();
    bar.setTransparentBackground(true);
    bar.setDelegate(this);
    bar.setMultiline(true);
    bar.setButtonMode(BRScopeBarButtonModeRadio);
    bar.setButtonsDragable(false);
    layout->addWidget(m_scopeBarView);

    m_collectionView = new BRCollectionView(root);
    m_collectionView->setObjectName(QStringLiteral("ActivityTypesGrid"));
    m_collectionView->setFocusPolicy(Qt::StrongFocus);
    BRCollectionViewController& grid = m_collectionView->controller();
    grid.setDelegate(this);
    grid.setItemSize(m_renderer.itemSize());
    m_collectionView->setContentSpacing({8, 8, 4, 4});
    grid.setDrawsBackground(false);
    grid.setRequiresSelection(true);
    grid.setSupportsMultiSelection(false);
    grid.setShowsFadeLayers(true);
    // Bound to the arranged objects, not the full content, so a new filter predicate shows in the
    // grid at once.
    grid.bind(QStringLiteral("content"), m_arrayController, QStringLiteral("arrangedObjects"));
    grid.bind(QStringLiteral("selectionIndexes"), m_arrayController, QStringLiteral("selectionIndexes"));
    layout->addWidget(m_collectionView, 1);

    m_buttonRow = new QWidget(root);
    auto* buttons = new QHBoxLayout(m_buttonRow);
    buttons->setContentsMargins(10, 6, 10, 0);
    m_manageButton = new QPushButton(platform::localized(QStringLiteral("UI:Button:Manage:Ellipsis")), m_buttonRow);
    m_doneButton = new QPushButton(platform::localized(QStringLiteral("UI:Button:Done")), m_buttonRow);
    m_doneButton->setDefault(true);
    // With root as the connection's context, the connection ends when the view is destroyed.
    QObject::connect(m_manageButton, &QPushButton::clicked, root, [this] { manageActivityTypes(); });
    QObject::connect(m_doneButton, &QPushButton::clicked, root, [this] { doneEdit(); });
    buttons->addWidget(m_manageButton);
    buttons->addStretch(1);
    buttons->addWidget(m_doneButton);
    layout->addWidget(m_buttonRow);
    // Without Done the grid takes the button row's place (the picker is embedded in a view that
    // closes it by other means).
    m_buttonRow->setVisible(!m_doneButtonHidden);
}

// ---- what is edited -----------------------------------------------------------------------------

void ActivityTypesViewController::editActivities(std::vector<ActivityPtr> activities)
{
    // Replaces the whole target, so activities and an equipment item are not edited together.
    m_target = {std::move(activities), nullptr};
    applyScopeBar();
}

void ActivityTypesViewController::editEquipment(EquipmentPtr equipment)
{
    m_target = {{}, std::move(equipment)};
    applyScopeBar();
}

void ActivityTypesViewController::applyScopeBar()
{
    // The remembered category follows the edited objects' types, so the bar is built for them.
    TypePickerSelectingItself itself(m_selectingItself);
    // Selects once before the filter and again after it, because selection indexes are positions
    // in the arranged list: a type at 7 among all types may be at 2 within its category.
    setCurrentSelection();
    m_arrayController->setFilterPredicate(predicateOfRepresentedObject(updateCategories()));
    setCurrentSelection();
}

std::vector<KesaActivityTypePtr> ActivityTypesViewController::selectedActivityTypes() const
{
    // Qualified because the member of the same name hides the rules' function.
    return ActivityTypesPickerRules::selectedActivityTypes(*m_types, m_target);
}

void ActivityTypesViewController::setCurrentSelection()
{
    const std::vector<KesaActivityTypePtr> selected = selectedActivityTypes();
    // With no types to show, the current selection stays as it is.
    if (selected.empty()) return;
    TypePickerSelectingItself itself(m_selectingItself);
    platform::IndexSet indexes;
    const platform::ValueArray& arranged = m_arrayController->arrangedObjects();
    // Matches by object identity. With A, B, C arranged and C and A wanted, the indexes are 0 and
    // 2; a type the filter hides adds none, so the selection can end up empty.
    for (const KesaActivityTypePtr& type : selected)
        for (size_t i = 0; i < arranged.size(); ++i)
            if (arranged[i].toObject().get() == type.get()) indexes.insert(int(i));
    m_arrayController->setSelectionIndexes(indexes);
}

void ActivityTypesViewController::setCurrentActivityTypeId(const QString& typeId)
{
    assignActivityTypeId(typeId, m_target);
}

void ActivityTypesViewController::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&,
                                                         const void* context)
{
    if (context != kTypePickerSelectedObjectsContext || m_selectingItself > 0) return;
    const platform::ValueArray selected = m_arrayController->selectedObjects();
    // Losing the selection assigns nothing; the edited objects keep their type.
    if (selected.empty()) return;
    if (const auto type = selected.front().toObject<KesaActivityType>()) setCurrentActivityTypeId(type->uniqueId());
}

// ---- scope bar ----------------------------------------------------------------------------------

platform::ValueDictionary ActivityTypesViewController::updateCategories()
{
    BRScopeBar& bar = m_scopeBarView->bar();
    bar.clear();
    // These entries hold plain pointers to the bar's buttons, so they are dropped together with
    // them.
    m_scopeObjects.clear();
    const ScopeBarLayout layout = scopeBarLayout(
        *m_types, AppPreferences::sharedPreferences().activityTypesWindowSelectedScopeBarButtonContext(),
        selectedActivityTypes());
    BRScopeBarButton* selected = nullptr;
    for (size_t i = 0; i < layout.items.size(); ++i) {
        const ScopeBarItem& item = layout.items[i];
        if (item.kind == ScopeBarItem::Kind::Separator) {
            bar.addSeparator();
            continue;
        }
        const BRScopeBarButtonPtr button = bar.addButtonWithTitle(item.title, std::nullopt, QImage());
        m_scopeObjects.emplace_back(button.get(), item.representedObject);
        // selectedIndex counts separators, which get no entry in m_scopeObjects. For All, My,
        // separator, Run and an index of 3, the button is Run, though its entry there is number 2.
        if (i == layout.selectedIndex) selected = button.get();
    }
    if (selected) bar.setSelectedButton(selected);
    layoutScopeBar();
    return layout.items.at(layout.selectedIndex).representedObject;
}

void ActivityTypesViewController::layoutScopeBar()
{
    // The bar spans the picker's width (its own widget is not laid out yet when the picker opens).
    const double width = view()->width() > 0 ? view()->width() : kTypePickerWidth;
    const platform::Size needed = m_scopeBarView->bar().sizeInFrame({0, 0, width, 22});
    // Rounded up so that a fractional height is not cut off: 43.2 becomes 44.
    m_scopeBarView->setFixedHeight(int(std::ceil(needed.height)));
    m_scopeBarView->updateLayout();
}

platform::ValueDictionary ActivityTypesViewController::selectedScopeObject() const
{
    const BRScopeBarButton* selected = m_scopeBarView ? m_scopeBarView->bar().findSelectedButton() : nullptr;
    // With no button selected the pointer is null, matches no entry, and the result is an empty
    // dictionary.
    for (const auto& [button, object] : m_scopeObjects)
        if (button == selected) return object;
    return {};
}

void ActivityTypesViewController::selectCategoryPredicate(const platform::PredicatePtr& predicate)
{
    // Filtering can change the selection, which without the guard would be taken for a pick and
    // assign a type.
    TypePickerSelectingItself itself(m_selectingItself);
    m_arrayController->setFilterPredicate(predicate);
    if (m_arrayController->selectionIndexes().isEmpty()) setCurrentSelection();
}

void ActivityTypesViewController::BRScopeBarDidSelectButton(BRScopeBar&, BRScopeBarButton* button)
{
    for (const auto& [item, object] : m_scopeObjects) {
        if (item != button) continue;
        // updateCategories reads this context back when it next builds the bar.
        AppPreferences::sharedPreferences().setActivityTypesWindowSelectedScopeBarButtonContext(
            object.value(kContextKey).toString());
        selectCategoryPredicate(predicateOfRepresentedObject(object));
        return;
    }
}

// ---- closing ------------------------------------------------------------------------------------

void ActivityTypesViewController::manageActivityTypes()
{
    // Set before closing starts, so that it can already be read while the picker closes.
    m_closedForManaging = true;
    finishEditing();
}

void ActivityTypesViewController::disconnectObject()
{
    if (m_target.activities.empty() && !m_target.equipment) return;
    // Releases the edited objects, which the target would otherwise keep alive as long as the
    // controller.
    m_target = {};
}

// ---- grid ---------------------------------------------------------------------------------------

bool ActivityTypesViewController::tileDoubleClicked()
{
    doneEdit();
    return true;
}

bool ActivityTypesViewController::isMainWindow() const
{
    return m_collectionView && m_collectionView->window() && m_collectionView->window()->isActiveWindow();
}

/*
 * Loads activity types into an array controller and binds a grid of tiles to it, so the grid and
 * the strip share one selection. When the selected indexes change, the strip, which observes them,
 * turns them back into type ids and passes these to its callback. An index stands for a position
 * in the type list, which is filled once at construction and has to keep its order.
 */
#include "src/app/panes/DashboardActivityTypeStrip.h"

#include "BRFramework/widgets/BRCollectionView.h"
#include "src/core/model/KesaActivityType.h"

namespace dashboardtypestrip {
inline constexpr char kSelectionContext[] = "kDashboardViewControllerSelectedActivityTypesChangeContext";
constexpr double kItemSize = 60;
} // namespace dashboardtypestrip

DashboardActivityTypeStrip::DashboardActivityTypeStrip(std::vector<KesaActivityTypePtr> types,
                                                       const QStringList& selectedIds, SelectionChanged onChange)
    : m_types(std::move(types)), m_onChange(std::move(onChange)),
      m_arrayController(std::make_shared<platform::ArrayController>()), m_renderer(this, false, 0),
      m_view(new BRCollectionView)
{
    m_renderer.setSmallBorder(true);
    m_renderer.setUseActivityTypeColorsForSelectedItems(false);
    platform::ValueArray content;
    platform::IndexSet selection;
    // Content is built in the order of m_types, so an index means the same type in both. Ids that
    // match no type are ignored: for types a, b, c and the ids c, x only index 2 is selected.
    for (int i = 0; i < int(m_types.size()); ++i) {
        content.emplace_back(platform::ObjectPtr(m_types[size_t(i)]));
        if (selectedIds.contains(m_types[size_t(i)]->uniqueId())) selection.insert(i);
    }
    m_arrayController->setContent(std::move(content));
    m_arrayController->setSelectionIndexes(selection);

    BRCollectionViewController& grid = m_view->controller();
    m_view->setIgnoreWindowContentLayoutRect(true);
    grid.setDelegate(this);
    grid.setItemSize({dashboardtypestrip::kItemSize, dashboardtypestrip::kItemSize});
    grid.setItemSpacing({0, 4});
    m_view->setContentSpacing({.left = 8, .right = 4, .top = 8, .bottom = 4});
    grid.setDrawsBackground(false);
    grid.setRequiresSelection(true);
    grid.setSupportsMultiSelection(true);
    grid.setSelectionToggleMode(true);
    grid.setShowsFadeLayers(true);
    grid.setFadesScrollBar(true);
    grid.bind(QStringLiteral("content"), m_arrayController, QStringLiteral("arrangedObjects"));
    grid.bind(QStringLiteral("selectionIndexes"), m_arrayController, QStringLiteral("selectionIndexes"));
    // Observing starts after the initial selection is set, so setting it does not reach
    // m_onChange.
    m_arrayController->addObserver(this, QStringLiteral("selectionIndexes"), 0, dashboardtypestrip::kSelectionContext);
}

DashboardActivityTypeStrip::~DashboardActivityTypeStrip()
{
    // The array controller belongs to the strip, so this also has to run when the view is already
    // gone. Coming before the unbinding, it keeps teardown from reaching the callback.
    m_arrayController->removeObserver(this, QStringLiteral("selectionIndexes"), dashboardtypestrip::kSelectionContext);
    if (!m_view) return; // deleted with its parent
    BRCollectionViewController& grid = m_view->controller();
    grid.setDelegate(nullptr);
    grid.unbind(QStringLiteral("content"));
    grid.unbind(QStringLiteral("selectionIndexes"));
    // A parented view lives on, which is why its delegate and bindings are cleared above.
    if (!m_view->parentWidget()) delete m_view.data();
}

double DashboardActivityTypeStrip::scrollerWidth() { return BRCollectionViewController::scrollBarWidth(); }

QStringList DashboardActivityTypeStrip::selectedIds() const
{
    QStringList ids;
    for (int index : m_arrayController->selectionIndexes())
        if (index >= 0 && index < int(m_types.size())) ids.append(m_types[size_t(index)]->uniqueId());
    return ids;
}

void DashboardActivityTypeStrip::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&,
                                                        const void* context)
{
    if (context == dashboardtypestrip::kSelectionContext && m_onChange) m_onChange(selectedIds());
}

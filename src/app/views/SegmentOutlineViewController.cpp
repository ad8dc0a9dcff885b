/*
 * Shows segments as an outline, with the passes of activities over them as child rows. A change of
 * the arranged activities or of the segment collection rebuilds the tree under m_root; the
 * observation on its items then copies the top nodes into m_treeController, from which the item
 * model feeds the view. In the other direction, header changes are stored in the preferences and
 * selected rows are translated into activities. m_outlineView stays null until loadView has run,
 * so the selection and anchor methods test it first.
 */
#include "src/app/views/SegmentOutlineViewController.h"
#include "src/app/views/ContextMenuRequests.h"
#include "platform/layerhost/PopupMenuWidget.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/presentation/browsing/ActivitySortOrder.h"
#include "src/presentation/browsing/BrowsingCommands.h"
#include "src/presentation/browsing/BrowsingSelection.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>
#include <unordered_set>

namespace {

// Header changes are stored under these keys, while the constructor and loadView read the choices
// back through the preference accessors of the same names, so the two sides have to stay matched.
const ActivityCollectionBaseViewController::ListSetupKeys kSegmentSetupKeys{
    QStringLiteral("segmentOutlineSortDescriptorKey"), QStringLiteral("segmentOutlineSortDescriptorAscending"),
    QStringLiteral("segmentOutlineColumnSetup")};

// The contexts are told apart by address, not by text: observeValueForKeyPath compares pointers,
// so the array given on registering must be the one compared there.
const char kSegmentsActivitiesContext[] = "kSegmentOutlineViewActivitiesChangeContext";
const char kSegmentsUnitOptionsContext[] = "kSegmentOutlineViewControllerUnitOptionsChangeContext";
const char kSegmentsRootItemsContext[] = "kSegmentOutlineViewControllerRootItemsChangeContext";

struct SegmentColumn {
    const char* identifier;
    const char* title;
};
// The order matters. The first entry is the column with badges, the first nine (up to
// effectivePower) are the default columns, and the header's column number indexes this table when
// sorting.
const SegmentColumn kSegmentColumns[] = {
    {"nameOrDate", "Name"},       {"rank", "Rank"},
    {"duration", "Duration"},     {"distance", "Distance"},
    {"averageSpeed", "Average Speed"}, {"averageHeartrate", "Average Heart Rate"},
    {"averageCadence", "Average Cadence"}, {"averagePower", "Average Power"},
    {"effectivePower", "Effective Power"}, {"timeOfDayString", "Time"},
    {"averagePace", "Average Pace"}, {"ascent", "Ascent"},
    {"descent", "Descent"},       {"rating", "Rating"},
};

// Modifiers other than Shift and Alt are dropped, so Shift with Control counts as Shift alone, and
// Control alone as no modifier.
platform::ModifierFlags segmentModifiersOf(Qt::KeyboardModifiers keys)
{
    platform::ModifierFlags flags = 0;
    if (keys & Qt::ShiftModifier) flags |= platform::ModifierShift;
    if (keys & Qt::AltModifier) flags |= platform::ModifierOption;
    return flags;
}

// Pass rows: bold 10 pt, text 40 % toward white, the fastest shaded green; segment rows 11 pt.
class SegmentRowDelegate : public QStyledItemDelegate {
public:
    SegmentRowDelegate(std::function<SegmentTreeNode*(const QModelIndex&)> node, QObject* parent)
        : QStyledItemDelegate(parent), m_node(std::move(node))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call fills the option from the model, so it has to run before the font and
        // colours are changed or it would overwrite them.
        QStyledItemDelegate::initStyleOption(option, index);
        const SegmentTreeNode* node = m_node(index);
        if (!node) return;
        QFont font = option->font;
        font.setPointSizeF(node->isMatchRow() ? 10 : 11);
        font.setBold(node->isMatchRow());
        option->font = font;
        // A selected pass keeps the palette it came with, so the lighter text does not replace its
        // colours. Below, matchInfo is read only after the row is known to be a pass.
        if (node->isMatchRow() && !(option->state & QStyle::State_Selected))
            option->palette.setColor(QPalette::Text, platform::Color::textColor().highlight(0.4).toQColor());
        if (node->isMatchRow() && node->matchInfo()->rank() == 1)
            option->backgroundBrush = QBrush(BRColors::greenColor().withAlphaComponent(0.3).toQColor());
    }

private:
    std::function<SegmentTreeNode*(const QModelIndex&)> m_node;
};

} // namespace

SegmentOutlineViewController::SegmentOutlineViewController(std::shared_ptr<KesaData> data,
                                                           std::shared_ptr<KesaDocumentPreferences> preferences)
    : ActivityCollectionBaseViewController(std::move(data)), m_preferences(std::move(preferences))
{
    const platform::SortKey initial = ActivitySortOrder::segmentOutlineInitialSortKey(
        m_preferences->segmentOutlineSortDescriptorKey(), m_preferences->segmentOutlineSortDescriptorAscending());
    // The stored order is in place before the observations are added, so rows that arrive through
    // them meet the right sort key.
    m_treeController->setSortKeys({initial});
    observations().add(*m_activitiesController, QStringLiteral("arrangedObjects"), kSegmentsActivitiesContext);
    observations().add(AppPreferences::sharedPreferences(), QStringLiteral("unitOptions"), kSegmentsUnitOptionsContext);
    observations().add(*m_root, QStringLiteral("items"), kSegmentsRootItemsContext, 0);
    if (const auto& segments = kesaData()->segments())
        for (const QString& name : {kKesaSegmentAddedNotificationName, kKesaSegmentRemovedNotificationName})
            m_notifications.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, segments.get(), [this](const platform::Notification&) {
                    // While the object controller is not connected, an added or removed segment is
                    // passed over here; a later change of the arranged activities rebuilds the
                    // tree anyway.
                    if (objectControllerConnected()) rebuildTree();
                }));
}

SegmentOutlineViewController::~SegmentOutlineViewController()
{
    // These callbacks capture this, so they are taken out before anything they use is torn down.
    for (platform::NotificationCenter::Token token : m_notifications) platform::NotificationCenter::defaultCenter().removeObserver(token);
    if (m_outlineView) {
        // The view is taken down in the destructor's body, while the members its callbacks read
        // still exist. The delegate and the event filter are detached beforehand, since the view
        // holds plain pointers to both.
        m_outlineView->setDelegate(nullptr);
        if (m_menuFilter) m_outlineView->viewport()->removeEventFilter(m_menuFilter.get());
        deleteView();
        m_outlineView = nullptr;
    }
    observations().removeAll();
}

QStringList SegmentOutlineViewController::defaultVisibleColumns()
{
    QStringList columns;
    for (int i = 0; i < 9; ++i) columns << QString::fromLatin1(kSegmentColumns[i].identifier);
    return columns;
}

BROutlineView* SegmentOutlineViewController::outlineView()
{
    // Asking for view() first gives the outline a chance to be loaded; collectionContainerView
    // does not do this and can answer null.
    view();
    return m_outlineView;
}

QWidget* SegmentOutlineViewController::collectionContainerView() const { return m_outlineView; }

// Gives a borrowed pointer, or null without a model or a node at the index. The node lives only as
// long as the tree holds it, so it must not be kept across a rebuild.
SegmentTreeNode* SegmentOutlineViewController::nodeAt(const QModelIndex& index) const
{
    return m_model ? m_model->objectAtIndex(index).toObject<SegmentTreeNode>().get() : nullptr;
}

void SegmentOutlineViewController::loadView()
{
    m_outlineView = new BROutlineView;
    m_model = new platform::ArrayControllerItemModel(m_treeController, QStringLiteral("items"), m_outlineView);
    std::vector<platform::ArrayControllerItemModel::Column> columns;
    for (const SegmentColumn& c : kSegmentColumns)
        columns.push_back({QString::fromLatin1(c.identifier), platform::localized(QString::fromLatin1(c.title)),
                           QString::fromLatin1(c.identifier)});
    m_model->setColumns(std::move(columns));
    m_outlineView->setModel(m_model);
    m_outlineView->setDelegate(this);
    m_outlineView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Enabling sorting makes Qt sort at once by the header's current section. The header's signal
    // is not connected to sortDescriptorsDidChange yet, so this first sort is not stored as a
    // choice of the user.
    m_outlineView->setSortingEnabled(true);
    auto nodeOf = [this](const QModelIndex& index) { return nodeAt(index); };
    m_outlineView->setItemDelegate(new SegmentRowDelegate(nodeOf, m_outlineView));
    auto* nameCell = new BRImageBadgeTextCell(m_outlineView);
    nameCell->willDisplayCell = [this](BRImageBadgeTextCell& cell, const QModelIndex& index) {
        // One cell object serves the whole column, so badges left from the row drawn before have
        // to be cleared, even when there is no node.
        cell.badges.clear();
        const SegmentTreeNode* node = nodeAt(index);
        if (!node) return;
        if (node->isMatchRow()) {
            const auto type = node->activity() && kesaData()->activityTypes()
                                  ? kesaData()->activityTypes()->activityTypeForId(node->activity()->activityTypeId())
                                  : nullptr;
            if (type && type->color()) cell.badges.push_back(*type->color());
        } else {
            // A segment row shows its number of passes, such as "12" for twelve child nodes, where
            // a pass row shows the colour of its activity type if there is one.
            cell.badges.push_back(QString::number(node->items().size()));
        }
    };
    // Qt prefers a column's delegate to the view's general one, so nameCell handles column 0 and
    // SegmentRowDelegate the others.
    m_outlineView->setItemDelegateForColumn(0, nameCell);
    m_headerMenu = std::make_unique<QMenu>();
    m_outlineView->prepareColumnsHeaderMenu(m_headerMenu.get(), platform::localized(QStringLiteral("Reset")), defaultVisibleColumns());
    // Restoring comes before the header connections below. Otherwise the moves and resizes it
    // causes would run columnsDidChange and store a half-restored setup.
    if (!m_preferences->segmentOutlineColumnSetup().isNull())
        m_outlineView->restoreColumnSetup(m_preferences->segmentOutlineColumnSetup());

    QHeaderView* header = m_outlineView->header();
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, m_outlineView,
                     [this](int column, Qt::SortOrder order) { sortDescriptorsDidChange(column, order); });
    QObject::connect(header, &QHeaderView::sectionMoved, m_outlineView, [this] { columnsDidChange(); });
    QObject::connect(header, &QHeaderView::sectionResized, m_outlineView, [this] { columnsDidChange(); });
    // The selection model comes with setModel, so this connection must follow it and would be lost
    // if another model were set. Changes made while the selection is being reset or the model is
    // applying a change are not passed on.
    QObject::connect(m_outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, m_outlineView, [this] {
        if (!willResetSelection() && !m_model->isApplyingChange()) selectionChanged(nullptr);
    });
    QObject::connect(m_outlineView, &QAbstractItemView::doubleClicked, m_outlineView, [this](const QModelIndex& index) {
        if (index.isValid()) sendCommand(BrowsingCommands::doubleClickCommand(segmentModifiersOf(QApplication::keyboardModifiers())));
    });
    m_menuFilter = std::make_unique<ContextMenuRequests>(
        [this](QPoint at) {
            // The point is in viewport coordinates, as the filter sits on the viewport and not on
            // the outline, whose origin differs by the header's height.
            platform::popUpMenuAtGlobalPoint(*activityMenu(), m_outlineView->viewport()->mapToGlobal(at));
        },
        [this](QPoint at) { ContextMenuRequests::selectRowUnder(*m_outlineView, at); });
    m_outlineView->viewport()->installEventFilter(m_menuFilter.get());
    setView(m_outlineView);
    // Called after setView so that the view is already in place. The qualified name runs that
    // class's version directly and passes over an override in a class between.
    BRVisualEffectViewController::loadView();
}

// ---- the tree -----------------------------------------------------------------------------------

void SegmentOutlineViewController::rebuildTree()
{
    // Counts every call, including one that finds no segment collection and leaves the tree as it
    // was.
    ++m_rebuilds;
    if (const auto& segments = kesaData()->segments())
        SegmentTreeNode::rebuild(*m_root, m_activitiesController->arrangedObjects(), *segments);
}

// Passes on the top nodes alone, because the model finds the child rows itself through the "items"
// key path.
void SegmentOutlineViewController::refreshTopLevel()
{
    platform::ValueArray rows;
    rows.reserve(m_root->items().size());
    for (const SegmentTreeNodePtr& node : m_root->items()) rows.push_back(platform::Value(node));
    m_treeController->setContent(std::move(rows));
}

void SegmentOutlineViewController::observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                                          const platform::ValueDictionary& change, const void* context)
{
    if (context == kSegmentsActivitiesContext) {
        rebuildTree();
    } else if (context == kSegmentsRootItemsContext) {
        refreshTopLevel();
    } else if (context == kSegmentsUnitOptionsContext) {
        // New units do not alter the tree, so a repaint is enough and the selection and expanded
        // rows stay as they are.
        if (m_outlineView) m_outlineView->viewport()->update();
    } else {
        ActivityCollectionBaseViewController::observeValueForKeyPath(keyPath, object, change, context);
    }
}

// ---- selection ----------------------------------------------------------------------------------

std::vector<SegmentTreeNode*> SegmentOutlineViewController::selectedNodes() const
{
    // selectedRows gives one index for each fully selected row, so a row is not collected once per
    // column.
    std::vector<SegmentTreeNode*> nodes;
    if (m_outlineView)
        for (const QModelIndex& row : m_outlineView->selectionModel()->selectedRows())
            if (SegmentTreeNode* node = nodeAt(row)) nodes.push_back(node);
    return nodes;
}

SegmentTreeNode* SegmentOutlineViewController::currentSegmentTreeNode() const
{
    // The first node is the first in the selection model's order, which need not be the topmost
    // row on screen.
    const std::vector<SegmentTreeNode*> nodes = selectedNodes();
    return nodes.empty() ? nullptr : nodes.front();
}

platform::Value SegmentOutlineViewController::currentObject() const
{
    const SegmentTreeNode* node = currentSegmentTreeNode();
    // A node without an activity gives an empty value, just as an empty selection does.
    return node && node->activity() ? platform::Value(node->activity()) : platform::Value();
}

// Collects the activities of the nodes, and with recursive those of their descendants, in the
// order first met. An activity is taken once: three passes made by two activities give two values.
// This also covers a segment selected together with one of its own passes.
platform::ValueArray SegmentOutlineViewController::activitiesFromTreeNodes(const std::vector<SegmentTreeNode*>& nodes, bool recursive)
{
    platform::ValueArray activities;
    std::unordered_set<const Activity*> seen;
    std::function<void(const SegmentTreeNode&)> add = [&](const SegmentTreeNode& node) {
        if (node.activity() && seen.insert(node.activity().get()).second) activities.push_back(platform::Value(node.activity()));
        if (recursive)
            for (const SegmentTreeNodePtr& child : node.items()) add(*child);
    };
    for (const SegmentTreeNode* node : nodes) add(*node);
    return activities;
}

// Not recursive: selecting a segment row does not select the activities of its passes, whereas
// limitActivitiesToSelectedSegments does count them.
platform::ValueArray SegmentOutlineViewController::currentSelection() const { return activitiesFromTreeNodes(selectedNodes(), false); }

platform::ValueArray SegmentOutlineViewController::limitActivitiesToSelectedSegments(const platform::ValueArray& activities) const
{
    if (activities.empty()) return {};
    // With no row selected this is empty and so is the result; no selection does not mean no
    // limit. The result keeps the order of the activities passed in.
    const platform::ValueArray selected = activitiesFromTreeNodes(selectedNodes(), true);
    platform::ValueArray result;
    for (const platform::Value& activity : activities)
        if (std::any_of(selected.begin(), selected.end(), [&](const platform::Value& v) { return v.toObject() == activity.toObject(); }))
            result.push_back(activity);
    return result;
}

// Selects the pass rows of the given activities under every segment, so an activity with passes on
// three segments gets three rows. Segment rows are not selected themselves.
void SegmentOutlineViewController::setCurrentSelection(const platform::ValueArray& selection)
{
    if (!m_outlineView) return;
    QItemSelection rows;
    QModelIndex first;
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const QModelIndex segmentRow = m_model->index(i, 0);
        for (int j = 0; j < m_model->rowCount(segmentRow); ++j) {
            const QModelIndex passRow = m_model->index(j, 0, segmentRow);
            const SegmentTreeNode* node = nodeAt(passRow);
            if (!node || !node->activity()) continue;
            const bool wanted = std::any_of(selection.begin(), selection.end(),
                                            [&](const platform::Value& v) { return v.toObject() == node->activity(); });
            if (!wanted) continue;
            rows.select(passRow, passRow);
            if (!first.isValid()) first = passRow;
        }
    }
    // A single call replaces the old selection as one change instead of one per row. If nothing
    // matched, it clears the selection.
    m_outlineView->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The first selected row itself (its segment expanded), not the row of its segment's number.
    if (first.isValid()) {
        m_outlineView->expand(first.parent());
        m_outlineView->scrollTo(first);
    }
}

// ---- sorting, columns, anchors ------------------------------------------------------------------

void SegmentOutlineViewController::sortDescriptorsDidChange(int column, Qt::SortOrder order)
{
    // A column outside the table, such as -1 when the header has no sort section, is passed on as
    // an empty identifier.
    const bool inList = column >= 0 && column < int(std::size(kSegmentColumns));
    applyHeaderSort(*m_treeController, inList ? QString::fromLatin1(kSegmentColumns[column].identifier) : QString(),
                    order == Qt::AscendingOrder, *m_preferences, kSegmentSetupKeys);
}

void SegmentOutlineViewController::columnsDidChange()
{
    storeColumnSetup(m_outlineView, *m_preferences, kSegmentSetupKeys);
}

// Finds the activity's first pass in row order and gives its square in window coordinates, or an
// empty rectangle when there is none to show.
platform::Rect SegmentOutlineViewController::anchorFrameForActivity(const ActivityPtr& activity, const QString&, BrowsingAnchorInfo*)
{
    if (!m_outlineView || !activity) return {};
    for (int i = 0; i < m_model->rowCount(); ++i) {
        const QModelIndex segmentRow = m_model->index(i, 0);
        for (int j = 0; j < m_model->rowCount(segmentRow); ++j) {
            const QModelIndex passRow = m_model->index(j, 0, segmentRow);
            const SegmentTreeNode* node = nodeAt(passRow);
            if (!node || node->activity() != activity) continue;
            const QRect rect = m_outlineView->visualRect(passRow);
            QWidget* viewport = m_outlineView->viewport();
            // visualRect covers the cell in column 0 alone, so just its vertical extent is used
            // and the row is taken as wide as the viewport.
            const platform::Rect square = BrowsingAnchors::rowSquare(platform::Rect(0, rect.y(), viewport->width(), rect.height()),
                                                                     platform::Rect(0, 0, viewport->width(), viewport->height()));
            // The search ends with the first pass, even if its square is empty; passes under later
            // segments are not tried.
            if (square.isEmpty()) return {};
            const QPoint origin = viewport->mapTo(viewport->window(), QPoint(0, 0));
            // With the viewport at (20, 60) in its window, a square at (0, 100) moves to (20,
            // 160).
            return square.offsetBy(origin.x(), origin.y());
        }
    }
    return {};
}

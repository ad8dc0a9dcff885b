/*
 * Shows a document's activity groups, or its equipment groups in equipment mode, as a sidebar tree
 * with icons, badges and header rows. Nodes flow from the stored trees through refreshContent into
 * the tree controller, a source item model, a sorting proxy and the outline. A user's selection
 * travels back through validateSelectionAndSendChangeMessage, which reports it only when the
 * selected values differ from the last reported ones. The outline's helpers reach the controller
 * through a shared link that the destructor clears, and posted work checks m_alive before touching
 * any member. The outline exists only after loadView, so several methods call view() first.
 */
#include "src/app/views/ActivityGroupsViewController.h"

#include "BRFramework/widgets/BRImageBadgeTextCell.h"
#include "BRFramework/widgets/BRImageBadgeTextHeartbeatController.h"
#include "BRFramework/widgets/BRSidebarGroupHeaderCell.h"
#include "platform/appkit/CommandActions.h"
#include "platform/appkit/PasteboardTypes.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/model/KesaResources.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "src/presentation/browsing/ActivityGroupsRules.h"
#include "src/presentation/commands/KesaCommandNames.h"

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QVBoxLayout>

using platform::Value;

const QString ActivityGroupsViewController::kColumnIdentifier = QStringLiteral("ActivityGroups");
const QString ActivityGroupsViewController::kDragPasteboardType = QStringLiteral("KesaActivityGroupsDragDropPboardType");

namespace {

// observeValueForKeyPath tells observations apart by the addresses of these arrays, not by their
// text. The same array must therefore be passed when registering and when comparing.
const char kSelectedObjectsContext[] = "kActivityGroupsViewControllerSelectedObjectsChangeContext";
const char kDocumentActivitiesContext[] = "kActivityGroupsViewControllerDocumentActivitiesChangeContext";
const char kLargeSidebarContext[] = "kActivityGroupsViewControllerLargeSidebarChangeContext";
const char kCurrentlyUpdatingGroupsContext[] = "kActivityGroupsViewControllerCurrentlyUpdatingGroupsChangeContext";
const char kSidebarBadgeOptionContext[] = "kActivityGroupsViewControllerSidebarBadgeOptionChangeContext";
const char kMetricUnitsForDistanceContext[] = "kActivityGroupsViewControllerMetricUnitsForDistanceChangeContext";
const char kDhmsUnitsContext[] = "kActivityGroupsViewControllerDhmsUnitsForTimeIntervalsChangeContext";
const char kUnitOptionsContext[] = "kActivityGroupsViewControllerUnitOptionsChangeContext";
const char kEquipmentHiddenRootsContext[] = "kActivityGroupsViewControllerEquipmentGroupsHiddenRootNodesChangeContext";
const char kEditingTrackDataContext[] = "kActivityGroupsViewControllerEditingTrackDataChangeContext";
const char kRootNodesContext[] = "kActivityGroupsViewControllerRootNodesChangeContext";

// The templates are black on transparent; the sidebar shows them in a dark grey.
const platform::Color& iconTint()
{
    // Built on first use and then shared by every icon that is tinted here.
    static const platform::Color tint = platform::Color::calibratedWhite(0.32, 1.0);
    return tint;
}

struct GroupImage {
    ActivityGroupType type;
    const char* name;
};
// Maps a group type to the image loadImages prepares for it. Several types may share one image, as
// distance and mileage do; a type without an entry here gets nothing put into m_images.
constexpr GroupImage kGroupImages[] = {
    {ActivityGroupTypeAll, "ag_activity"},          {ActivityGroupTypeRegionCountry, "ag_regioncountry"},
    {ActivityGroupTypeRegionDivision, "ag_regiondivision"}, {ActivityGroupTypeRegionCity, "ag_regioncity"},
    {ActivityGroupTypeRegionLocation, "ag_location"}, {ActivityGroupTypeRegionRoute, "ag_route"},
    {ActivityGroupTypeLocation, "ag_location"},     {ActivityGroupTypeRoute, "ag_route"},
    {ActivityGroupTypeDate, "ag_date"},             {ActivityGroupTypeDistance, "ag_distance"},
    {ActivityGroupTypeDuration, "ag_duration"},     {ActivityGroupTypeTags, "ag_tag"},
    {ActivityGroupTypeEquipment, "ag_equipment"},   {ActivityGroupTypeMileage, "ag_distance"},
    {ActivityGroupTypeBrand, "ag_brand"},           {ActivityGroupTypeUsage, "ag_usage"},
    {ActivityGroupTypeCustom, "ag_custom"},
};

// The controller as its outline's helpers see it: null once the controller went (the outline
// may live on a little in its window).
using OwnerLink = std::shared_ptr<ActivityGroupsViewController*>;
// A null result means either that the controller is gone or that the row has no node, so callers
// must handle both the same way. The link is a shared pointer to a pointer: the inner pointer can
// be cleared for every helper at once while their copies stay valid.
ActivityGroupNodePtr nodeOf(const OwnerLink& owner, const QModelIndex& index)
{
    return *owner ? (*owner)->nodeAtIndex(index) : nullptr;
}

// The rows sorted in the nodes' own order at every level; group roots are headers that cannot be
// selected; custom groups drag and take drops through the controller.
class SortedGroupsModel : public QSortFilterProxyModel {
public:
    explicit SortedGroupsModel(OwnerLink owner, QObject* parent)
        : QSortFilterProxyModel(parent), m_owner(std::move(owner))
    {
        // Lets the proxy sort again when source data changes. It takes effect together with the
        // sort(0) call in loadView; until a sort column is set the proxy keeps the source order.
        setDynamicSortFilter(true);
    }

    // Both indexes belong to the source model here, not to the proxy, so the nodes are read from
    // the source directly.
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override
    {
        const auto* source = static_cast<const platform::ArrayControllerItemModel*>(sourceModel());
        const auto a = source->objectAtIndex(left).toObject<ActivityGroupNode>();
        const auto b = source->objectAtIndex(right).toObject<ActivityGroupNode>();
        // A row without a node sorts before one that has a node, and two empty rows count as
        // equal. That keeps the ordering consistent: (null, node) is true, while (node, null) and
        // (null, null) are false.
        if (!a || !b) return bool(b);
        return a->compare(*b) < 0;
    }

    Qt::ItemFlags flags(const QModelIndex& index) const override
    {
        Qt::ItemFlags flags = QSortFilterProxyModel::flags(index) & ~Qt::ItemIsEditable;
        const ActivityGroupNodePtr node = nodeOf(m_owner, index);
        // A row whose node cannot be found is treated like a header and cannot be selected either.
        if (!node || node->isGroupRoot()) flags &= ~Qt::ItemIsSelectable;
        // The custom root gets the drop flag but not the drag flag: groups can be dropped onto it,
        // but this branch does not offer the root itself for dragging.
        if (node && (*m_owner && (*m_owner)->customNodeDraggingEnabled()) && node->groupType() == ActivityGroupTypeCustom) {
            if (!node->isGroupRoot()) flags |= Qt::ItemIsDragEnabled;
            flags |= Qt::ItemIsDropEnabled;
        }
        return flags;
    }

    // Group roots show their titles in upper case.
    QVariant data(const QModelIndex& index, int role) const override
    {
        QVariant value = QSortFilterProxyModel::data(index, role);
        if (role != Qt::DisplayRole) return value;
        const ActivityGroupNodePtr node = nodeOf(m_owner, index);
        return node && node->isGroupRoot() ? QVariant(value.toString().toUpper()) : value;
    }

    // The first entry of this list is the format under which mimeData writes the payload and from
    // which both drop methods read it, so the two ends have to agree on it.
    QStringList mimeTypes() const override { return platform::mimeTypesForPasteboardType(ActivityGroupsViewController::kDragPasteboardType); }
    // Only copying is offered because Qt's item views remove the dragged rows themselves after a
    // move. Here acceptDrop moves the nodes in the stored tree and the rows follow from that.
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }

    QMimeData* mimeData(const QModelIndexList& indexes) const override
    {
        std::vector<ActivityGroupNodePtr> nodes;
        // A dragged row may be listed once per column; taking column 0 alone adds each node once.
        for (const QModelIndex& index : indexes)
            if (index.column() == 0) nodes.push_back(nodeOf(m_owner, index));
        const QByteArray payload = (*m_owner ? (*m_owner)->draggedDataFromNodes(nodes) : QByteArray());
        // With null data Qt's view does not start a drag at all, which is how a selection that may
        // not be dragged is refused.
        if (payload.isEmpty()) return nullptr;
        auto* data = new QMimeData;
        data->setData(mimeTypes().front(), payload);
        return data;
    }

    bool canDropMimeData(const QMimeData* data, Qt::DropAction, int, int, const QModelIndex& parent) const override
    {
        if (!data) return false;
        const ActivityGroupNodePtr target = nodeOf(m_owner, parent);
        // Only the parent row and the payload decide here; the position between rows is left to
        // acceptDrop. The payload is empty when the drag carries another format.
        return *m_owner && (*m_owner)->validateDrop(data->data(mimeTypes().front()), target.get());
    }

    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column, const QModelIndex& parent) override
    {
        // The base class would forward the drop to the source model. This override keeps the
        // proxy's parent index, which nodeAtIndex maps by itself, and hands the drop to the
        // controller.
        if (!canDropMimeData(data, action, row, column, parent)) return false;
        const ActivityGroupNodePtr target = nodeOf(m_owner, parent);
        // Qt passes row -1 when the drop lands on the parent row itself rather than between its
        // children, and that value goes on to acceptDrop as the child index.
        return *m_owner && (*m_owner)->acceptDrop(data->data(mimeTypes().front()), target.get(), row);
    }

private:
    OwnerLink m_owner;
};

// The column's cell: a header for group roots, the image-badge-text cell for every other row.
class GroupsCell : public BRImageBadgeTextCell {
public:
    GroupsCell(OwnerLink owner, QObject* parent) : BRImageBadgeTextCell(parent), m_owner(std::move(owner))
    {
        // The header cell is a child of this cell and is deleted with it.
        m_header = new BRSidebarGroupHeaderCell(this);
    }
    // Header rows: bold, small, spaced capitals in a dark grey, with room above them.
    static constexpr int kHeaderRowHeight = 30;
    static constexpr int kRowHeight = 22;

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ActivityGroupNodePtr node = nodeOf(m_owner, index);
        // A row without a node is painted as an ordinary row, in line with sizeHint, which gives
        // it the ordinary height.
        if (!node || !node->isGroupRoot()) {
            BRImageBadgeTextCell::paint(painter, option, index);
            return;
        }
        // The option is const and shared by the caller, so the header style is applied to a copy.
        QStyleOptionViewItem header = option;
        header.font.setBold(true);
        // The header font follows the view's font size: 12 points become 10.2.
        header.font.setPointSizeF(option.font.pointSizeF() * 0.85);
        header.font.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
        const QColor grey = QColor::fromRgbF(0.3, 0.3, 0.3, 1.0);
        header.palette.setColor(QPalette::Text, grey);
        // Both text roles get the same grey, so a header keeps its colour even if it is drawn in
        // the highlighted state.
        header.palette.setColor(QPalette::HighlightedText, grey);
        m_header->paint(painter, header, index);
    }
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const ActivityGroupNodePtr node = nodeOf(m_owner, index);
        QSize size = BRImageBadgeTextCell::sizeHint(option, index);
        // The width is the base cell's, but the height is fixed by kind of row, whatever the font
        // or image would ask for: 30 for a group root, 22 for the rest.
        size.setHeight(node && node->isGroupRoot() ? kHeaderRowHeight : kRowHeight);
        return size;
    }

private:
    OwnerLink m_owner;
    BRSidebarGroupHeaderCell* m_header;
};

// The all-activities root (the equipment root in equipment mode) shows no disclosure triangle.
class GroupsOutline : public BROutlineView {
public:
    explicit GroupsOutline(OwnerLink owner) : m_owner(std::move(owner)) {}

protected:
    void drawBranches(QPainter* painter, const QRect& rect, const QModelIndex& index) const override
    {
        const ActivityGroupNodePtr node = nodeOf(m_owner, index);
        // Returning before the base call leaves out everything it would draw in the branch area of
        // this row. This affects drawing only; itemCollapsed is what keeps such tree items from
        // closing when the rules forbid it.
        if (node && !ActivityGroupsRules::shouldShowOutlineCell(*node, (*m_owner && (*m_owner)->equipmentMode()))) return;
        BROutlineView::drawBranches(painter, rect, index);
    }

private:
    OwnerLink m_owner;
};

// The dimming cover: translucent black over the sidebar, taking every click, scroll and key.
class CoverView : public QWidget {
public:
    explicit CoverView(QWidget* parent) : QWidget(parent)
    {
        // Qt then does not erase the area with a background first, so the translucent fill lies
        // over the sidebar.
        setAttribute(Qt::WA_NoSystemBackground);
        // Lets the cover take the keyboard focus by click or by Tab; without focus it would not
        // receive the key events that event() swallows.
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        // The opacity is rounded to the nearest step: 0.12 * 255 is 30.6, plus 0.5 gives 31.1, cut
        // to 31.
        painter.fillRect(rect(), QColor(0, 0, 0, int(0.12 * 255 + 0.5)));
    }
    bool event(QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ContextMenu:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        // Accepting the event and returning true ends its handling here, so it does not pass on to
        // the sidebar beneath. Event types not in this list, painting among them, keep QWidget's
        // normal handling.
        case QEvent::Drop: event->accept(); return true;
        default: return QWidget::event(event);
        }
    }
};

// Keeps the cover the size of the sidebar.
class CoverFollower : public QObject {
public:
    // The follower is a child of the cover, so it never outlives the widget it resizes, and Qt
    // drops the event filter when the follower is deleted.
    CoverFollower(QWidget* watched, QWidget* cover) : QObject(cover), m_cover(cover) { watched->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // The cover is a child of the watched widget, so the watched widget's own rect() is
        // already in the coordinates setGeometry expects.
        if (event->type() == QEvent::Resize) m_cover->setGeometry(static_cast<QWidget*>(watched)->rect());
        // The event is only observed; returning false lets the sidebar handle its own resize as
        // usual.
        return false;
    }

private:
    QWidget* m_cover;
};

QStringList stringsOf(const platform::ValueArray& values)
{
    QStringList strings;
    // Entries that are not strings are dropped, so an unexpected stored value does not turn into
    // an empty name.
    for (const Value& value : values)
        if (value.isString()) strings << value.toString();
    return strings;
}

} // namespace

// A null appPreferences selects the shared settings. Only a controller created with
// managesGroupsOptions watches the unit and hidden-root settings and applies them to the stored
// trees; the others merely display the result. The observations start before the view exists, so
// their handlers must cope with a missing outline.
ActivityGroupsViewController::ActivityGroupsViewController(std::shared_ptr<KesaData> data,
                                                           std::shared_ptr<KesaDocumentPreferences> preferences,
                                                           bool managesGroupsOptions, bool listensToEditingTrackData,
                                                           AppPreferences* appPreferences)
    : m_data(std::move(data)),
      m_preferences(std::move(preferences)),
      m_appPreferences(appPreferences ? *appPreferences : AppPreferences::sharedPreferences()),
      m_managesGroupsOptions(managesGroupsOptions),
      m_listensToEditingTrackData(listensToEditingTrackData)
{
    loadImages();
    // This observer is registered for any sender and picks out its own document in the callback.
    // The weak reference to m_alive is tested first, because a callback running after destruction
    // must not read m_data or any other member.
    m_notifications.push_back(platform::NotificationCenter::defaultCenter().addObserver(
        kKesaDataDidFinishUpdatingActivityGroupsNotificationName, nullptr,
        [this, alive = std::weak_ptr<int>(m_alive)](const platform::Notification& note) {
            if (!alive.expired() && note.sender == m_data.get()) kesaDataDidFinishUpdatingActivityGroups();
        }));
    // The custom groups' counts come a while after the change, when the document counts them again.
    if (m_data)
        m_notifications.push_back(platform::NotificationCenter::defaultCenter().addObserver(
            kKesaDataDidRecountCustomGroupsNotificationName, m_data.get(),
            [this, alive = std::weak_ptr<int>(m_alive)](const platform::Notification&) {
                if (!alive.expired()) scheduleBadgeRedraw();
            }));
    // An edit changes the distance and duration the badges total (a trimmed track, an activity's
    // duration): the group trees take the change at once, the outline draws it at the end of the turn.
    if (platform::UndoManager* undo = m_data ? m_data->undoManager() : nullptr)
        for (const QString& name :
             {platform::kUndoManagerDidCloseUndoGroupNotification, platform::kUndoManagerDidUndoChangeNotification,
              platform::kUndoManagerDidRedoChangeNotification})
            m_notifications.push_back(platform::NotificationCenter::defaultCenter().addObserver(
                name, undo, [this, alive = std::weak_ptr<int>(m_alive)](const platform::Notification&) {
                    if (!alive.expired()) scheduleBadgeRedraw();
                }));
    // These settings are watched by every instance, since each one has to repaint its own outline
    // or react to the end of a group update.
    m_observations.add(m_appPreferences, QStringLiteral("largeSidebar"), kLargeSidebarContext);
    m_observations.add(m_appPreferences, QStringLiteral("currentlyUpdatingGroups"), kCurrentlyUpdatingGroupsContext);
    m_observations.add(m_appPreferences, QStringLiteral("sidebarBadgeOption"), kSidebarBadgeOptionContext);
    m_observations.add(m_appPreferences, QStringLiteral("metricUnitsForDistance"), kMetricUnitsForDistanceContext);
    m_observations.add(m_appPreferences, QStringLiteral("dhmsUnitsForTimeIntervals"), kDhmsUnitsContext);
    if (m_managesGroupsOptions) {
        m_observations.add(m_appPreferences, QStringLiteral("unitOptions"), kUnitOptionsContext);
        // Shares its context with unitOptions because the reaction is the same:
        // updateActivityGroupsOptions reads the current settings again and compares them with the
        // tree's.
        m_observations.add(m_appPreferences, QStringLiteral("activityGroupsHiddenRootNodes"), kUnitOptionsContext);
        m_observations.add(m_appPreferences, QStringLiteral("equipmentGroupsHiddenRootNodes"), kEquipmentHiddenRootsContext);
    }
    // Registered only when document settings exist, which is why the handler for this context can
    // use m_preferences without a check.
    if (m_listensToEditingTrackData && m_preferences)
        m_observations.add(*m_preferences, QStringLiteral("editingTrackData"), kEditingTrackDataContext);
    if (m_data) m_observations.add(*m_data, QStringLiteral("activities"), kDocumentActivitiesContext);
}

ActivityGroupsViewController::~ActivityGroupsViewController()
{
    // Goes first, so that callbacks already waiting in the main queue find the reference expired
    // and return without touching the controller.
    m_alive.reset();
    for (auto token : m_notifications) platform::NotificationCenter::defaultCenter().removeObserver(token);
    // The observations and the notification tokens are removed while the members their handlers
    // use are still intact.
    m_observations.removeAll();
    *m_owner = nullptr;
    // The outline may outlive the controller in its window. Its signals and those of its selection
    // model are connected to lambdas that capture the controller, with the outline as their
    // context, so Qt would not cut them when only the controller goes.
    if (m_outline) {
        m_outline->setDelegate(nullptr);
        m_outline->disconnect();
        if (m_outline->selectionModel()) m_outline->selectionModel()->disconnect();
    }
}

BROutlineView* ActivityGroupsViewController::outline()
{
    // Asking for the view first makes sure loadView has created the outline.
    view();
    return m_outline;
}

ActivityGroups* ActivityGroupsViewController::activityGroups() const
{
    // Gives the tree for the current mode, or null in equipment mode when the document has no
    // equipment. Callers do not own the result and have to check it. m_data must be set.
    if (m_equipmentMode) return m_data->equipment() ? m_data->equipment()->equipmentGroups().get() : nullptr;
    return m_data->activityGroups().get();
}

// ---- loading ------------------------------------------------------------------------------------

void ActivityGroupsViewController::loadImages()
{
    for (const GroupImage& entry : kGroupImages) {
        // Every prepared image is 16 by 16. An image that cannot be found is left out of the map
        // rather than stored as an empty one.
        const auto image = KesaResources::sharedResources().tintedScaledImageNamed(QString::fromLatin1(entry.name), iconTint(), QSize(16, 16));
        if (image) m_images.insert(int(entry.type), *image);
    }
}

void ActivityGroupsViewController::loadView()
{
    auto* content = new QWidget;
    m_content = content;
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    // Gets the shared link instead of the controller, like the sorting model and the cell below,
    // so that drawing after the controller is gone finds null instead of a dead object.
    m_outline = new GroupsOutline(m_owner);
    layout->addWidget(m_outline);
    // The models, the cell and the menu are children of the outline and are deleted with it, so
    // they remain usable for as long as it can still draw.
    m_source = new platform::ArrayControllerItemModel(m_treeController, QStringLiteral("nodes"), m_outline);
    m_source->setColumns({{kColumnIdentifier, QString(), QStringLiteral("title")}});
    auto* sorted = new SortedGroupsModel(m_owner, m_outline);
    sorted->setSourceModel(m_source);
    // Sorting by column 0 switches the proxy from source order to the nodes' own order, as
    // lessThan defines it.
    sorted->sort(0);
    m_sorted = sorted;
    m_outline->setModel(m_sorted);
    m_outline->setHeaderHidden(true);
    m_outline->header()->setStretchLastSection(true);
    m_outline->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_outline->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_outline->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_outline->setTextElideMode(Qt::ElideRight);
    m_outline->setFrameShape(QFrame::NoFrame);
    m_outline->setIndentation(12);
    auto* cell = new GroupsCell(m_owner, m_outline);
    cell->verticalAlignment = 1;
    // Runs for each row just before it is drawn. Badges and progress are therefore read from the
    // node at paint time, and a repaint of the viewport is enough to bring them up to date.
    cell->willDisplayCell = [link = m_owner](BRImageBadgeTextCell& c, const QModelIndex& index) {
        // One cell object draws all the rows, so what the previous row left behind is cleared
        // before the early return below; otherwise a row without a node would show its neighbour's
        // icon and badge.
        c.image = QImage();
        c.reliefImage = QImage();
        c.badges.clear();
        c.showProgress = false;
        const ActivityGroupsViewController* self = *link;
        const ActivityGroupNodePtr node = self ? self->nodeAtIndex(index) : nullptr;
        if (!node) return;
        c.image = self->imageForActivityGroup(*node);
        c.reliefImage = self->reliefImageForActivityGroup(*node);
        c.showProgress = node->showsProgress();
        if (std::optional<QString> badge = self->badgeForGroupNode(*node)) c.badges.push_back(*badge);
    };
    m_outline->setItemDelegateForColumn(0, cell);
    // With a transparent base colour and no automatic fill, whatever lies behind the outline shows
    // through it.
    if (m_usesVisualEffectsBackground) {
        QPalette palette = m_outline->palette();
        palette.setColor(QPalette::Base, Qt::transparent);
        m_outline->setPalette(palette);
        m_outline->viewport()->setAutoFillBackground(false);
    }

    m_outlineMenu = new QMenu(m_outline);
    QAction* small = m_outlineMenu->addAction(platform::localized(QStringLiteral("Small Sidebar")));
    QAction* large = m_outlineMenu->addAction(platform::localized(QStringLiteral("Large Sidebar")));
    // The two actions are not an exclusive group; their check marks are set from the setting each
    // time the menu is about to open, which also covers changes made elsewhere.
    for (QAction* action : {small, large}) action->setCheckable(true);
    QObject::connect(small, &QAction::triggered, m_outline, [this] { m_appPreferences.setLargeSidebar(false); });
    QObject::connect(large, &QAction::triggered, m_outline, [this] { m_appPreferences.setLargeSidebar(true); });
    QObject::connect(m_outlineMenu, &QMenu::aboutToShow, m_outline, [this, small, large] {
        small->setChecked(!m_appPreferences.largeSidebar());
        large->setChecked(m_appPreferences.largeSidebar());
    });

    // Connected after setModel, because setting a model gives the view a new selection model.
    // While groups are being updated, selection changes are ignored, so the passing states of a
    // rebuild are not reported.
    QObject::connect(m_outline->selectionModel(), &QItemSelectionModel::selectionChanged, m_outline, [this] {
        if (!m_appPreferences.currentlyUpdatingGroups()) validateSelectionAndSendChangeMessage();
    });
    QObject::connect(m_outline, &QTreeView::collapsed, m_outline, [this](const QModelIndex& index) { itemCollapsed(index); });
    QObject::connect(m_outline, &QTreeView::expanded, m_outline, [this](const QModelIndex& index) { itemExpanded(index); });
    // New, reset or reordered rows may leave roots closed, so each of these signals opens the
    // roots that the stored state wants open.
    QObject::connect(m_sorted, &QAbstractItemModel::rowsInserted, m_outline, [this] { expandRootNodes(); });
    QObject::connect(m_sorted, &QAbstractItemModel::modelReset, m_outline, [this] { expandRootNodes(); });
    QObject::connect(m_sorted, &QAbstractItemModel::layoutChanged, m_outline, [this] { expandRootNodes(); });

    // The content comes before the expansion and the first selection, which both need rows, and
    // setView comes before selectFirstLeafNode, which asks for the view again.
    refreshContent();
    setView(content);
    BRVisualEffectViewController::loadView();
    expandRootNodes();
    selectFirstLeafNode();
}

void ActivityGroupsViewController::refreshContent()
{
    platform::ValueArray roots;
    // Without a tree the content becomes empty, so the outline is cleared instead of keeping the
    // old rows.
    ActivityGroups* groups = activityGroups();
    if (groups)
        for (const ActivityGroupNodePtr& root : groups->groups()->nodes()) roots.push_back(Value(root));
    m_treeController->setContent(std::move(roots));

    // The observation of the "nodes" key follows the top node. If the top is the same as before,
    // nothing is registered, which avoids a second observation of the same node. If it was
    // replaced, the old one is released first, provided it still exists.
    const ActivityGroupNodePtr top = groups ? groups->groups() : nullptr;
    const ActivityGroupNodePtr observed = m_observedTop.lock();
    if (observed == top) return;
    if (observed) m_observations.remove(*observed, QStringLiteral("nodes"), kRootNodesContext);
    if (top) m_observations.add(*top, QStringLiteral("nodes"), kRootNodesContext);
    // Read back through lock(), so remembering the node does not keep a discarded tree alive.
    m_observedTop = top;
}

void ActivityGroupsViewController::kesaDataDidFinishUpdatingActivityGroups()
{
    // Before the view is loaded there is nothing to refresh; loadView reads the current tree
    // itself.
    if (!m_outline) return;
    refreshContent();
    expandRootNodes();
    m_outline->viewport()->update();
    // A rebuild can leave the selection where it was while its nodes are new: report it again only
    // when the values differ (validateSelectionAndSendChangeMessage decides).
    if (!m_appPreferences.currentlyUpdatingGroups()) validateSelectionAndSendChangeMessage();
}

// ---- nodes and rows -----------------------------------------------------------------------------

ActivityGroupNodePtr ActivityGroupsViewController::nodeAtIndex(const QModelIndex& index) const
{
    if (!index.isValid() || !m_sorted || !m_source) return nullptr;
    // Accepts indexes of either model: those of the proxy are mapped to the source, others are
    // taken as source indexes already.
    const QModelIndex source = index.model() == m_sorted ? m_sorted->mapToSource(index) : index;
    return m_source->objectAtIndex(source).toObject<ActivityGroupNode>();
}

QModelIndex ActivityGroupsViewController::indexOfNode(const ActivityGroupNode* node) const
{
    if (!node || !m_sorted) return {};
    // The quick way along the stored tree is tried first; its invalid result means "not found
    // there", not "not shown", so the slower search still follows.
    if (const QModelIndex index = indexOfNodeByItsPlace(node); index.isValid()) return index;
    // The model has not caught up with the trees yet: look at every row.
    std::function<QModelIndex(const QModelIndex&)> find = [&](const QModelIndex& parent) -> QModelIndex {
        // Goes depth first and in sorted order, comparing node addresses, so an equal but newly
        // built node does not match.
        for (int row = 0; row < m_sorted->rowCount(parent); ++row) {
            const QModelIndex index = m_sorted->index(row, 0, parent);
            if (nodeAtIndex(index).get() == node) return index;
            if (const QModelIndex found = find(index); found.isValid()) return found;
        }
        return {};
    };
    return find({});
}

// A node's place in the stored trees is its row in the source model (the content is the top node's
// roots in order, each row's children its node's), so the row is found along the node's parents
// without reading every row; the answer is checked against the model, which may lag behind the trees.
QModelIndex ActivityGroupsViewController::indexOfNodeByItsPlace(const ActivityGroupNode* node) const
{
    ActivityGroups* groups = activityGroups();
    if (!groups || !m_source) return {};
    ActivityGroupNode* top = groups->groups().get();
    std::vector<const ActivityGroupNode*> chain; // the node, its parent, ..., a root
    // The chain is collected upwards from the node and ends at the top node, which is not included
    // because it has no row, or when no further step is found.
    for (const ActivityGroupNode* n = node; n && n != top; n = top->findRootOfNode(n)) chain.push_back(n);
    if (chain.empty()) return {};
    QModelIndex index;
    const ActivityGroupNode* parent = top;
    // Walked backwards, from the root down. For a node stored third under the second root, the
    // chain is node, root, and the lookups are row 1 at the top level, then row 2 beneath it.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        const int64_t row = parent->indexOfNode(*it);
        // A negative row means the stored parent does not list this node, so the place cannot be
        // worked out.
        if (row < 0) return {};
        index = m_source->index(int(row), 0, index);
        parent = *it;
    }
    const QModelIndex sorted = m_sorted->mapFromSource(index);
    // The row found must really hold the node asked for. If the model still shows an earlier
    // state, an invalid index is returned and indexOfNode falls back to its full search.
    return nodeAtIndex(sorted).get() == node ? sorted : QModelIndex();
}

// ---- the selection ------------------------------------------------------------------------------

std::vector<ActivityGroupNodePtr> ActivityGroupsViewController::currentActivityGroupsIncludingRegionGroups(bool regionGroups,
                                                                                                           bool allGroup) const
{
    if (!m_outline || !m_outline->selectionModel()) return {};
    std::vector<ActivityGroupNodePtr> selected;
    // Rows whose node is no longer available are skipped, so the rules below receive no null
    // entries.
    for (const QModelIndex& index : m_outline->selectionModel()->selectedRows(0))
        if (ActivityGroupNodePtr node = nodeAtIndex(index)) selected.push_back(std::move(node));
    return ActivityGroupsRules::selectedGroups(selected, regionGroups, allGroup);
}

std::vector<ActivityGroupNodePtr> ActivityGroupsViewController::currentActivityTypeGroups() const
{
    // Narrows the current selection to nodes that stand for an activity type; with none selected
    // the list is empty, and that empty list is what the activity type predicate is then built
    // from.
    std::vector<ActivityGroupNodePtr> groups;
    for (const ActivityGroupNodePtr& node : currentActivityGroups())
        if (node->isActivityTypePredicateNode()) groups.push_back(node);
    return groups;
}

platform::PredicatePtr ActivityGroupsViewController::currentCompoundPredicate() const
{
    return ActivityGroupsRules::compoundPredicateFromUnsortedGroups(currentActivityGroups());
}

platform::PredicatePtr ActivityGroupsViewController::currentCompoundActivityTypePredicate() const
{
    return ActivityGroupsRules::compoundPredicateFromUnsortedGroups(currentActivityTypeGroups());
}

ActivityGroupNodePtr ActivityGroupsViewController::currentFirstCustomActivityGroup() const
{
    // With several custom groups selected, the first in the order of currentActivityGroups counts.
    for (const ActivityGroupNodePtr& node : currentActivityGroups())
        if (node->groupType() == ActivityGroupTypeCustom) return node;
    return nullptr;
}

void ActivityGroupsViewController::selectIndexes(const std::vector<QModelIndex>& indexes)
{
    if (!m_outline || indexes.empty()) return;
    QItemSelection selection;
    for (const QModelIndex& index : indexes)
        if (index.isValid()) selection.select(index, index);
    // When no index is valid the present selection stays; it is not cleared.
    if (selection.isEmpty()) return;
    // Clearing and selecting in one call gives a single change signal. Two separate calls would
    // first report an empty selection, and validateSelectionAndSendChangeMessage would answer that
    // by scheduling a restore.
    m_outline->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // Moves the keyboard position to the first index without changing what was just selected.
    m_outline->selectionModel()->setCurrentIndex(indexes.front(), QItemSelectionModel::NoUpdate);
    m_outline->scrollTo(indexes.front());
}

void ActivityGroupsViewController::selectIndexPath(int64_t root, int64_t child)
{
    if (!m_sorted) return;
    // Both numbers count rows as the outline sorts them, so (0, 0) means the first row under the
    // first root shown. A position from the stored trees has to go through indexOfNode instead, as
    // restoreSelection does.
    const QModelIndex rootIndex = m_sorted->index(int(root), 0);
    const QModelIndex index = m_sorted->index(int(child), 0, rootIndex);
    if (index.isValid()) selectIndexes({index});
}

void ActivityGroupsViewController::selectFirstLeafNode()
{
    view();
    selectIndexPath(0, 0);
}

void ActivityGroupsViewController::selectGroup(const ActivityGroupNode* node)
{
    view();
    // For a node without a row the index is invalid and so is its parent: the loop does not run
    // and the check at the end leaves the selection as it is.
    const QModelIndex index = indexOfNode(node);
    // Only rows that are shown: every parent expanded.
    for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent())
        if (!m_outline->isExpanded(parent)) return;
    if (index.isValid()) selectIndexes({index});
}

void ActivityGroupsViewController::selectLastImported()
{
    ActivityGroups* groups = activityGroups();
    if (!groups) return;
    // The lookup takes two steps, first the group of all activities and then the node for new
    // imports inside it. If either is missing, or its parent is collapsed, the selection does not
    // change.
    const ActivityGroupNodePtr all = groups->groups()->findNodeOfType(ActivityGroupTypeAll);
    if (!all) return;
    if (const ActivityGroupNodePtr last = all->findNodeOfValue(KesaMakeValue(ActivityGroupTypeAll, QStringLiteral("isNewImport"))))
        selectGroup(last.get());
}

void ActivityGroupsViewController::selectRegionGroups(const QStringList& countries, const QStringList& divisions,
                                                      const QStringList& cities, bool keepOtherSelections)
{
    ActivityGroups* groups = activityGroups();
    if (!groups) return;
    view();
    std::vector<ActivityGroupNodePtr> selected;
    // The present selection is handed to the rules along with the requested regions, since
    // keepOtherSelections needs to know what is selected now.
    for (const QModelIndex& index : m_outline->selectionModel()->selectedRows(0)) selected.push_back(nodeAtIndex(index));
    const auto nodes = ActivityGroupsRules::regionGroupsToSelect(*groups->groups(), selected, countries, divisions, cities,
                                                                 keepOtherSelections);
    std::vector<QModelIndex> indexes;
    for (const ActivityGroupNodePtr& node : nodes) {
        const QModelIndex index = indexOfNode(node.get());
        if (!index.isValid()) continue;
        // Unlike selectGroup, this opens every closed parent. Each opening also reaches
        // itemExpanded, so the stored list of collapsed groups is updated as if the user had
        // opened it.
        for (QModelIndex parent = index.parent(); parent.isValid(); parent = parent.parent()) m_outline->expand(parent);
        indexes.push_back(index);
    }
    // All rows are selected in one step after the loop. When no region has a row the list is empty
    // and the selection stays.
    selectIndexes(indexes);
}

void ActivityGroupsViewController::restoreSelection()
{
    ActivityGroups* groups = activityGroups();
    if (!groups) return;
    // Looks for the place of the last reported selection in the current tree, using the remembered
    // values because the nodes themselves may have been replaced.
    const auto path = ActivityGroupsRules::restoreIndexPath(*groups->groups(), m_currentSelectedNodeValues);
    // The rules count in the trees' stored order; the outline shows them sorted.
    const ActivityGroupNodePtr& top = groups->groups();
    // The path may point past the end of the tree, so the root and the child are both checked
    // before they are used as positions.
    if (path.root < top->count()) {
        const ActivityGroupNodePtr& root = top->nodes()[size_t(path.root)];
        if (path.child < root->count()) {
            const QModelIndex index = indexOfNode(root->nodes()[size_t(path.child)].get());
            if (index.isValid()) {
                selectIndexes({index});
                return;
            }
        }
    }
    // Reached when the old place has no row any more, so the outline ends up on its first leaf if
    // there is one.
    selectFirstLeafNode();
}

void ActivityGroupsViewController::scheduleRestore()
{
    // Counts restores that were requested but have not run yet; each posted callback takes its own
    // request off again.
    ++m_pendingRestores;
    // The restore runs in a later turn of the main queue, outside the selection signal that
    // reported the empty selection.
    platform::MainQueue::post([this, alive = std::weak_ptr<int>(m_alive)] {
        if (alive.expired()) return;
        --m_pendingRestores;
        restoreSelection();
    });
}

void ActivityGroupsViewController::validateSelectionAndSendChangeMessage()
{
    const std::vector<ActivityGroupNodePtr> groups = currentActivityGroups();
    // An empty selection is not reported to anyone; the previous one is brought back instead.
    if (groups.empty()) {
        scheduleRestore();
        return;
    }
    // Compares values rather than node addresses, so a rebuilt tree with the same groups selected
    // does not count as a change.
    if (ActivityGroupsRules::selectionValuesEqualNodes(m_currentSelectedNodeValues, groups)) return;
    // Stored before the report goes out, so that a nested call made while selectionChanged runs
    // finds the values equal and stops.
    m_currentSelectedNodeValues = ActivityGroupsRules::nodeValues(groups);
    selectionChanged(m_outline);
}

// ---- appearance ---------------------------------------------------------------------------------

QImage ActivityGroupsViewController::imageForActivityGroup(const ActivityGroupNode& node) const
{
    // Headers carry no icon. For other nodes the activity type's image is tried first, then the
    // node's own image name, and finally the image of the group type, so a failed lookup falls
    // through to a more general picture.
    if (node.isGroupRoot()) return {};
    auto& resources = KesaResources::sharedResources();
    if (!node.activityTypeId().isEmpty()) {
        if (KesaActivityTypes* types = m_data->activityTypes().get())
            if (const KesaActivityTypePtr type = types->activityTypeForId(node.activityTypeId()))
                if (const auto image = resources.tintedScaledImageNamed(type->imageName(), iconTint(), QSize(16, 16)))
                    return *image;
    }
    if (node.imageName().isEmpty()) return imageForGroupType(node.groupType());
    QString name = node.imageName();
    QSize size(16, 16);
    if (node.groupType() == ActivityGroupTypeRegionCountry || node.groupType() == ActivityGroupTypeRegionDivision) {
        // The sidebar's row size is the small style: flags of the small set.
        name = name.contains(QLatin1String("%@")) ? QString(name).replace(QLatin1String("%@"), QLatin1String("sml")) : name;
        // Division images are drawn smaller than the 16 by 16 used for the others.
        if (node.groupType() == ActivityGroupTypeRegionDivision) size = QSize(10, 10);
    }
    if (const auto image = resources.tintedScaledImageNamed(name, iconTint(), size)) return *image;
    return imageForGroupType(node.groupType());
}

QImage ActivityGroupsViewController::reliefImageForActivityGroup(const ActivityGroupNode& node) const
{
    // Only nodes with an activity type have a relief; for the rest the cell receives an empty
    // image.
    if (node.isGroupRoot() || node.activityTypeId().isEmpty()) return {};
    QImage image = imageForActivityGroup(node);
    if (image.isNull()) return image;
    // The composition below depends on an alpha channel, which this format provides whatever
    // format the icon came in.
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&image);
    // SourceIn keeps the icon's transparency and replaces its colour, which turns it into a white
    // silhouette: a half transparent pixel becomes half transparent white.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), Qt::white);
    return image;
}

bool ActivityGroupsViewController::nauticalDistanceFor(const ActivityGroupNode& node) const
{
    // Nautical units are considered only for an activity type node inside the group of all
    // activities; every other node gives false, including one whose type is unknown.
    if (node.groupType() != ActivityGroupTypeAll || node.activityTypeId().isEmpty() || !m_data->activityTypes()) return false;
    const KesaActivityTypePtr type = m_data->activityTypes()->activityTypeForId(node.activityTypeId());
    return type && type->usesNauticalUnits();
}

std::optional<QString> ActivityGroupsViewController::badgeForGroupNode(const ActivityGroupNode& node) const
{
    // Gathers the settings the badge depends on and leaves the text to the rules. No value means
    // no badge, and the cell then adds none.
    return ActivityGroupsRules::badgeText(node, int64_t(m_appPreferences.sidebarBadgeOption()), m_appPreferences.unitOptions(),
                                          nauticalDistanceFor(node), m_showsBadges);
}

void ActivityGroupsViewController::scheduleBadgeRedraw()
{
    // Several requests before the posted callback runs lead to one repaint: if three edits close
    // in the same turn, the second and third return here.
    if (m_badgeRedrawPending) return;
    m_badgeRedrawPending = true;
    platform::MainQueue::post([this, alive = std::weak_ptr<int>(m_alive)] {
        if (alive.expired()) return;
        // Cleared before repainting, so that a request made from then on is posted again.
        m_badgeRedrawPending = false;
        if (m_outline) m_outline->viewport()->update();
    });
}

void ActivityGroupsViewController::setShowsBadges(bool shows)
{
    m_showsBadges = shows;
    if (m_outline) m_outline->viewport()->update();
}

void ActivityGroupsViewController::setProgressHidden(bool hidden)
{
    // Progress that was never shown needs no hiding, since the controller below is created only on
    // the first showing.
    if (hidden && !m_progressController) return;
    // Takes the activity tree directly and not through activityGroups(), so the progress marks go
    // to the same nodes in equipment mode too.
    ActivityGroups* groups = m_data->activityGroups().get();
    const ActivityGroupNodePtr all = groups ? groups->groups()->findNodeOfType(ActivityGroupTypeAll) : nullptr;
    if (!all) return;
    const ActivityGroupNodePtr last = all->findNodeOfValue(KesaMakeValue(ActivityGroupTypeAll, QStringLiteral("isNewImport")));
    const ActivityGroupNodePtr allNode = all->findNodeOfValue(ActivityGroupsRules::allNodeValue());
    if (!last && !allNode) return;
    // Both the last import and the all-activities node are marked, and either of them may be
    // missing.
    for (const ActivityGroupNodePtr& node : {last, allNode})
        if (node) node->setShowsProgress(!hidden);
    if (!hidden) {
        view();
        // Created once and reused for later animations; as a child of the outline it is deleted
        // with it.
        if (!m_progressController) m_progressController = new BRImageBadgeTextHeartbeatController(m_outline, 0, m_outline);
        m_progressController->startAnimation();
    } else if (m_progressController) {
        m_progressController->stopAnimation();
    }
}

bool ActivityGroupsViewController::isProgressAnimating() const
{
    // The animation controller stays after a stop, so its existence alone does not mean that
    // anything is moving; the timer is checked as well.
    return m_progressController && m_progressController->heartbeatTimer();
}

void ActivityGroupsViewController::setTreeViewDisabled(bool disabled)
{
    QWidget* sidebar = view();
    if (disabled) {
        m_outline->setEnabled(false);
        m_outline->verticalScrollBar()->setEnabled(false);
        // A repeated call to disable reuses the cover that is there, and only its size, stacking
        // and visibility are set again.
        if (!m_cover) {
            m_cover = new CoverView(sidebar);
            new CoverFollower(sidebar, m_cover);
        }
        m_cover->setGeometry(sidebar->rect());
        m_cover->raise();
        m_cover->show();
    } else {
        // Takes the follower with it. Deleting a null pointer does nothing, so enabling a sidebar
        // that was not disabled is allowed.
        delete m_cover.data();
        m_outline->setEnabled(true);
        m_outline->verticalScrollBar()->setEnabled(true);
    }
}

// ---- expansion ----------------------------------------------------------------------------------

QStringList ActivityGroupsViewController::collapsedStore() const
{
    // Without document settings nothing counts as collapsed.
    return m_preferences ? stringsOf(m_preferences->collapsedActivityGroups()) : QStringList();
}

void ActivityGroupsViewController::setCollapsedStore(const QStringList& store)
{
    // Without document settings the new state is dropped, so opening and closing still works but
    // is not remembered.
    if (!m_preferences) return;
    platform::ValueArray values;
    for (const QString& value : store) values.push_back(Value(value));
    m_preferences->collapsedActivityGroups() = std::move(values);
}

void ActivityGroupsViewController::expandRootNodes()
{
    // Expanding can raise signals that lead back here; the flag stops such a nested call. It also
    // tells itemExpanded that these openings do not come from the user.
    if (!m_outline || !m_sorted || m_expanding) return;
    m_expanding = true;
    const QStringList store = collapsedStore();
    for (int row = m_sorted->rowCount() - 1; row >= 0; --row) {
        const QModelIndex index = m_sorted->index(row, 0);
        const ActivityGroupNodePtr node = nodeAtIndex(index);
        // Only roots that are closed and that the rules want open are touched, so a group the user
        // closed is left alone as long as the stored list says so.
        if (node && !m_outline->isExpanded(index) && ActivityGroupsRules::shouldExpandRoot(*node, store)) m_outline->expand(index);
    }
    m_expanding = false;
}

void ActivityGroupsViewController::itemCollapsed(const QModelIndex& index)
{
    const ActivityGroupNodePtr node = nodeAtIndex(index);
    if (!node) return;
    // Items that must stay open are expanded again at once, and the early return keeps them out of
    // the stored list.
    if (!ActivityGroupsRules::shouldCollapse(*node)) {
        m_outline->expand(index);
        return;
    }
    QStringList store = collapsedStore();
    ActivityGroupsRules::noteCollapsed(store, *node);
    setCollapsedStore(store);
}

void ActivityGroupsViewController::itemExpanded(const QModelIndex& index)
{
    // Openings made by expandRootNodes follow from the stored list and must not be written back to
    // it.
    if (m_expanding) return;
    const ActivityGroupNodePtr node = nodeAtIndex(index);
    if (!node) return;
    QStringList store = collapsedStore();
    ActivityGroupsRules::noteExpanded(store, *node);
    setCollapsedStore(store);
}

// ---- settings -----------------------------------------------------------------------------------

void ActivityGroupsViewController::updateActivityGroupsOptions()
{
    ActivityGroups* groups = activityGroups();
    if (!groups) return;
    // The stored tree is reset only when one of its options really differs from the setting, so a
    // notice without an effective change costs no rebuild.
    bool changed = false;
    if (groups->metricUnitsForDistance() != m_appPreferences.metricUnitsForDistance()) {
        groups->setMetricUnitsForDistance(m_appPreferences.metricUnitsForDistance());
        changed = true;
    }
    // Activities and equipment each have their own setting for hidden roots, and the mode decides
    // which one applies to the tree returned above.
    const int64_t hidden = m_equipmentMode ? m_appPreferences.equipmentGroupsHiddenRootNodes()
                                           : m_appPreferences.activityGroupsHiddenRootNodes();
    if (groups->hiddenRootNodes() != hidden) {
        groups->setHiddenRootNodes(hidden);
        changed = true;
    }
    if (!changed) return;
    if (m_equipmentMode) m_data->resetEquipmentGroups();
    else m_data->resetActivityGroups();
    // The new tree is shown at once; before the view is loaded this is left to loadView.
    if (m_outline) kesaDataDidFinishUpdatingActivityGroups();
}

void ActivityGroupsViewController::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&,
                                                          const void* context)
{
    if (context == kRootNodesContext) {
        // A new root comes with its first group, which is inserted right after it: shown together,
        // on the next turn, the root holds the group and opens (unless the user closed it before).
        platform::MainQueue::post([this, alive = std::weak_ptr<int>(m_alive)] {
            if (alive.expired() || !m_outline) return;
            refreshContent();
            expandRootNodes();
        });
    } else if (context == kDocumentActivitiesContext) {
        // Many activity changes in one turn lead to one refresh: the first posts it and the others
        // return here until it has run.
        if (m_countsRefreshPending) return;
        m_countsRefreshPending = true;
        platform::MainQueue::post([this, alive = std::weak_ptr<int>(m_alive)] {
            if (alive.expired()) return;
            m_countsRefreshPending = false;
            if (m_outline) kesaDataDidFinishUpdatingActivityGroups();
        });
    } else if (context == kCurrentlyUpdatingGroupsContext) {
        // While the flag is set, the selection handler reports nothing. When it is cleared again,
        // the selection starts over at the first leaf, and a change caused by that is reported
        // normally.
        if (!m_appPreferences.currentlyUpdatingGroups()) selectFirstLeafNode();
    } else if (context == kUnitOptionsContext) {
        // Each hidden-root setting belongs to one of the two trees, so a change for the tree that
        // is not shown here is passed over.
        if (m_managesGroupsOptions && !m_equipmentMode) updateActivityGroupsOptions();
    } else if (context == kEquipmentHiddenRootsContext) {
        if (m_managesGroupsOptions && m_equipmentMode) updateActivityGroupsOptions();
    } else if (context == kLargeSidebarContext) {
        // The sidebar keeps the small row style whatever the setting says.
    } else if (context == kEditingTrackDataContext) {
        setTreeViewDisabled(m_preferences->editingTrackData());
    } else if (context == kSidebarBadgeOptionContext ||
               (context == kMetricUnitsForDistanceContext && m_appPreferences.sidebarBadgeOption() == 1) ||
               (context == kDhmsUnitsContext && m_appPreferences.sidebarBadgeOption() == 2)) {
        // Distance units matter only while the badge option is 1 and the time format only while it
        // is 2; with another option such a change does not alter the badges and causes no repaint.
        if (m_outline) m_outline->viewport()->update();
    }
}

// ---- editing ------------------------------------------------------------------------------------

void ActivityGroupsViewController::makeEditable()
{
    // To be called once: a second call would insert the menu commands and connect the handlers
    // again.
    view();
    // The model's drag and drop flags, draggedDataFromNodes and validateDrop all depend on this,
    // so without it no custom group can be moved even if the outline accepts drags.
    m_customNodeDraggingEnabled = true;
    addCustomGroupItems();
    m_outline->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(m_outline, &QWidget::customContextMenuRequested, m_outline,
                     [this](const QPoint& at) { m_outlineMenu->popup(m_outline->viewport()->mapToGlobal(at)); });
    QObject::connect(m_outline, &QAbstractItemView::doubleClicked, m_outline, [this] { outlineViewDoubleClicked(); });
    m_outline->setDragEnabled(true);
    m_outline->setAcceptDrops(true);
    m_outline->setDropIndicatorShown(true);
    m_outline->setDragDropMode(QAbstractItemView::DragDrop);
    // Matches the copy action the model offers, for the reason given at its supportedDragActions.
    m_outline->setDefaultDropAction(Qt::CopyAction);
}

// The custom-group commands head the menu; they go along the window's chain to whoever keeps the
// editor sheet, which decides (by the selected custom group) whether each may run now.
void ActivityGroupsViewController::addCustomGroupItems()
{
    QWidget* window = m_outline->window();
    // Each command is inserted before this action, which keeps their listed order: add, edit,
    // delete, a separator, and then the sidebar sizes.
    QAction* first = m_outlineMenu->actions().value(0);
    const std::pair<const char*, const QString&> items[] = {
        {"UI:GROUPS:Add Custom Group", KesaCommandNames::addCustomActivityGroup},
        {"UI:GROUPS:Edit Custom Group", KesaCommandNames::editCustomActivityGroup},
        {"UI:GROUPS:Delete Custom Group", KesaCommandNames::deleteCustomActivityGroup}};
    for (const auto& [title, command] : items) {
        auto* action = new QAction(platform::localized(QString::fromLatin1(title)), m_outlineMenu);
        platform::CommandActions::bind(action, command, {}, window);
        m_outlineMenu->insertAction(first, action);
    }
    m_outlineMenu->insertSeparator(first);
    platform::CommandActions::validateBeforeShowing(m_outlineMenu, window);
}

void ActivityGroupsViewController::outlineViewDoubleClicked()
{
    // The selection decides, not the row under the pointer, so a double click without a selected
    // custom group sends nothing.
    if (!currentFirstCustomActivityGroup()) return;
    platform::ResponderChain::sendCommand({QStringLiteral("editCustomActivityGroup"), {}}, m_outline ? m_outline->window() : nullptr);
}

QByteArray ActivityGroupsViewController::draggedDataFromNodes(const std::vector<ActivityGroupNodePtr>& nodes) const
{
    // An empty result means "no drag" to the model. Dragging must be enabled and the rules must
    // accept the nodes together, so one unsuitable node can refuse the whole set.
    if (!m_customNodeDraggingEnabled || nodes.empty() || !ActivityGroupsRules::treeItemsAreValidForDragging(nodes)) return {};
    std::vector<int64_t> ids;
    for (const ActivityGroupNodePtr& node : nodes) ids.push_back(ActivityGroupsRules::nodeIdentity(*node));
    // The payload holds only identities, not the groups themselves. The process id and the address
    // of the document data go with them, and draggedNodes supplies the same pair when reading.
    return ActivityGroupsRules::dragPayload(QCoreApplication::applicationPid(), QString::number(quintptr(m_data.get())), ids);
}

namespace {
// Turns a payload back into nodes of this document's activity tree. No value means the payload
// could not be read for this process and document, or that there is no tree; an empty list means
// no node was found.
std::optional<std::vector<ActivityGroupNodePtr>> draggedNodes(const QByteArray& payload, const KesaData& data)
{
    const auto ids = ActivityGroupsRules::nodeIdsFromDragPayload(payload, QCoreApplication::applicationPid(),
                                                                 QString::number(quintptr(&data)));
    if (!ids || !data.activityGroups()) return std::nullopt;
    return ActivityGroupsRules::resolveNodeIds(*data.activityGroups()->groups(), *ids);
}
} // namespace

bool ActivityGroupsViewController::validateDrop(const QByteArray& payload, const ActivityGroupNode* target) const
{
    // Drops are taken only on the custom root or on a group below it; a drop on empty space has no
    // target and is refused.
    if (!m_customNodeDraggingEnabled || !target || target->groupType() != ActivityGroupTypeCustom) return false;
    const auto nodes = draggedNodes(payload, *m_data);
    if (!nodes || nodes->empty()) return false;
    // A group must not be moved into its own subtree, because it would then hang below itself and
    // be cut off from the root.
    return !ActivityGroupsRules::dragTargetNodeIsChildOfNodes(target, *nodes);
}

bool ActivityGroupsViewController::acceptDrop(const QByteArray& payload, ActivityGroupNode* target, int64_t childIndex)
{
    // Checked again on the actual drop, since acceptDrop can also be called directly. From here on
    // the target and the payload are known to fit.
    if (!validateDrop(payload, target)) return false;
    ActivityGroups* groups = m_data->activityGroups().get();
    const ActivityGroupNodePtr customRoot = groups->customGroupsRoot();
    if (!customRoot) return false;
    // Translates the target row and child index into the parent to insert under and the position
    // there, including the case of a drop on the row itself.
    const auto place = ActivityGroupsRules::dropPlace(*customRoot, target, childIndex);
    if (!place || !place->parent) return false;
    // The parent as the shared node the trees hold.
    ActivityGroupNodePtr parent = place->parent == customRoot.get() ? customRoot : nullptr;
    if (!parent) {
        // The rules return a plain pointer while moveNodes is given the shared one, so the custom
        // tree is searched for the entry that holds the same node.
        std::function<ActivityGroupNodePtr(const ActivityGroupNodePtr&)> find = [&](const ActivityGroupNodePtr& in) -> ActivityGroupNodePtr {
            for (const ActivityGroupNodePtr& child : in->nodes()) {
                if (child.get() == place->parent) return child;
                if (ActivityGroupNodePtr found = find(child)) return found;
            }
            return nullptr;
        };
        parent = find(customRoot);
    }
    if (!parent) return false;
    // Reads the same payload that validateDrop accepted above; the tree has not been changed in
    // between, so a value is present.
    const auto nodes = draggedNodes(payload, *m_data);
    // One drop is one undo step, however many nodes it moves.
    platform::UndoManager* undo = groups->undoManager();
    // The group opened here must be closed again on every path, so no return may be placed between
    // the two calls. Without an undo manager the move still takes place.
    if (undo) undo->beginUndoGrouping();
    groups->moveNodes(*nodes, parent, place->index);
    if (undo) undo->endUndoGrouping();
    return true;
}

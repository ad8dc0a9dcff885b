#include "src/app/views/ActivityOutlineViewController.h"
#include "src/app/views/ContextMenuRequests.h"
#include "platform/layerhost/PopupMenuWidget.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/units/DistanceValueTransformer.h"
#include "src/core/units/SimpleNumberDisplayValueTransformer.h"
#include "src/core/units/SpeedValueTransformer.h"
#include "src/core/units/TimeIntervalValueTransformer.h"
#include "platform/foundation/text/DateFormatter.h"
#include "src/presentation/browsing/ActivitySortOrder.h"
#include "src/presentation/browsing/BrowsingCommands.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyledItemDelegate>

#include <unordered_set>

namespace {

const ActivityCollectionBaseViewController::ListSetupKeys kListSetupKeys{
    QStringLiteral("outlineSortDescriptorKey"), QStringLiteral("outlineSortDescriptorAscending"),
    QStringLiteral("outlineColumnSetup")};

const char kListSelectedObjectsContext[] = "kActivityOutlineViewControllerSelectedObjectsChangeContext";
const char kListUnitOptionsContext[] = "kActivityOutlineViewControllerUnitOptionsChangeContext";

// The date of a row as the user's medium date, without the time (the time has its own column).
class ListDateTransformer : public platform::ValueTransformer {
public:
    ListDateTransformer() { m_formatter.setDateStyle(platform::DateFormatter::Style::Medium); }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override
    {
        if (value.type() != platform::Value::Type::Date) return {};
        return platform::Value(m_formatter.stringFromDate(value.toDate()));
    }

private:
    platform::DateFormatter m_formatter;
};

// An activity type id as the type's localized name in the document's types.
class ListActivityTypeTransformer : public platform::ValueTransformer {
public:
    explicit ListActivityTypeTransformer(std::weak_ptr<KesaActivityTypes> types) : m_types(std::move(types)) {}
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override
    {
        const auto types = m_types.lock();
        const auto type = types && value.type() == platform::Value::Type::String ? types->activityTypeForId(value.toString()) : nullptr;
        return type ? platform::Value(type->localizedName()) : platform::Value();
    }

private:
    std::weak_ptr<KesaActivityTypes> m_types;
};

template <class T>
std::shared_ptr<const platform::ValueTransformer> makeTransformer()
{
    return std::make_shared<T>();
}

// Durations in clock style with their short unit word ("1:02:05 hrs").
std::shared_ptr<const platform::ValueTransformer> makeDurationTransformer()
{
    auto durations = std::make_shared<TimeIntervalValueTransformer>();
    durations->setShortFormatUnits(true);
    return durations;
}

struct ListColumnEntry {
    const char* identifier;
    const char* title;
    const char* keyPath;
    // The shown text of the column's values; null: the value itself. Transformers without unit
    // choices of their own follow the current choices, so a change of units redraws the list.
    std::shared_ptr<const platform::ValueTransformer> (*transformer)();
    int width; // the column's width before the user sizes it
};
// Every column of the list; the default visible ones come first.
const ListColumnEntry kListColumns[] = {
    {"date", "Date", "date", makeTransformer<ListDateTransformer>, 150},
    {"timeOfDay", "Time", "timeOfDayString", nullptr, 80},
    {"countryCode", "Country", "regionInfoCountryCode", nullptr, 60},
    {"division", "Division", "regionInfoDivision", nullptr, 80},
    {"city", "City", "regionInfoCity", nullptr, 110},
    {"location", "Location", "locationAndRoute", nullptr, 160},
    {"duration", "Active Duration", "duration", makeDurationTransformer, 100},
    {"distance", "Active Distance", "distance", makeTransformer<DistanceDisplayValueTransformer>, 100},
    {"averageSpeed", "Average Speed", "averageSpeed", makeTransformer<SpeedDisplayValueTransformer>, 100},
    {"averagePace", "Average Pace", "averagePaceOrSwimPace", makeTransformer<TimeIntervalValueTransformer>, 90},
    {"ascent", "Ascent", "ascent", makeTransformer<SmallDistanceDisplayValueTransformer>, 70},
    {"averageHeartrate", "Average Heart Rate", "averageHeartrate", makeTransformer<HeartrateDisplayAbsoluteValueTransformer>, 100},
    {"calories", "Calories", "calories", makeTransformer<CaloriesDisplayValueTransformer>, 80},
    {"averageCadence", "Average Cadence", "averageCadence", makeTransformer<CadenceDisplayValueTransformer>, 100},
    {"activityTypeId", "Activity Type", "activityTypeId", nullptr, 110},
    {"descent", "Descent", "descent", makeTransformer<SmallDistanceDisplayValueTransformer>, 70},
    {"averagePower", "Average Power", "averagePower", makeTransformer<PowerDisplayValueTransformer>, 90},
    {"rating", "Rating", "rating", nullptr, 50},
    {"equipment", "Equipment", "equipment", nullptr, 140},
};

// Leaves the columns whose values are measures flush right, as numbers line up best.
Qt::Alignment listColumnAlignment(const ListColumnEntry& entry)
{
    return entry.transformer && entry.transformer != makeTransformer<ListDateTransformer>
               ? Qt::AlignRight | Qt::AlignVCenter
               : Qt::Alignment();
}

// The text cells: lap rows in the text colour lightened, so activities stand out; selected rows
// keep the selected-text colour.
class ListTextCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(option, index);
        if (index.parent().isValid())
            option->palette.setColor(QPalette::Text, platform::Color::textColor().highlight(0.3).toQColor());
    }
};

platform::ModifierFlags ListModifiersOf(Qt::KeyboardModifiers keys)
{
    platform::ModifierFlags flags = 0;
    if (keys & Qt::ShiftModifier) flags |= platform::ModifierShift;
    if (keys & Qt::AltModifier) flags |= platform::ModifierOption;
    if (keys & Qt::ControlModifier) flags |= platform::ModifierCommand;
    if (keys & Qt::MetaModifier) flags |= platform::ModifierControl;
    return flags;
}


} // namespace

ActivityOutlineViewController::ActivityOutlineViewController(std::shared_ptr<KesaData> data,
                                                             std::shared_ptr<KesaDocumentPreferences> preferences)
    : ActivityCollectionBaseViewController(std::move(data)), m_preferences(std::move(preferences))
{
    const platform::SortKey initial = ActivitySortOrder::listInitialSortKey(m_preferences->outlineSortDescriptorKey(),
                                                                            m_preferences->outlineSortDescriptorAscending());
    m_contentController->setSortKeys({initial});
    observations().add(AppPreferences::sharedPreferences(), QStringLiteral("unitOptions"), kListUnitOptionsContext);
}

ActivityOutlineViewController::~ActivityOutlineViewController()
{
    if (m_outlineView) {
        m_outlineView->setDelegate(nullptr);
        if (m_menuFilter) m_outlineView->viewport()->removeEventFilter(m_menuFilter.get());
        if (m_dateCell) m_dateCell->willDisplayCell = nullptr;
        deleteView();
        m_outlineView = nullptr;
    }
    observations().removeAll();
}

QStringList ActivityOutlineViewController::defaultVisibleColumns()
{
    QStringList columns;
    for (const ListColumnEntry& entry : kListColumns) {
        columns << QString::fromLatin1(entry.identifier);
        if (QString::fromLatin1(entry.identifier) == QStringLiteral("activityTypeId")) break;
    }
    return columns;
}

BROutlineView* ActivityOutlineViewController::outlineView()
{
    view();
    return m_outlineView;
}

QWidget* ActivityOutlineViewController::collectionContainerView() const { return m_outlineView; }

void ActivityOutlineViewController::loadView()
{
    m_outlineView = new BROutlineView;
    m_model = new platform::ArrayControllerItemModel(m_contentController, QStringLiteral("lapsForOutline"), m_outlineView);
    std::vector<platform::ArrayControllerItemModel::Column> columns;
    for (const ListColumnEntry& entry : kListColumns) {
        std::shared_ptr<const platform::ValueTransformer> transformer = entry.transformer ? entry.transformer() : nullptr;
        if (QString::fromLatin1(entry.identifier) == QStringLiteral("activityTypeId"))
            transformer = std::make_shared<ListActivityTypeTransformer>(kesaData()->activityTypes());
        columns.push_back({QString::fromLatin1(entry.identifier), platform::localized(QString::fromLatin1(entry.title)),
                           QString::fromLatin1(entry.keyPath), std::move(transformer), listColumnAlignment(entry)});
    }
    m_model->setColumns(std::move(columns));
    m_outlineView->setModel(m_model);
    for (int c = 0; c < int(std::size(kListColumns)); ++c) m_outlineView->setColumnWidth(c, kListColumns[c].width);
    m_outlineView->setItemDelegate(new ListTextCell(m_outlineView));
    m_outlineView->setDelegate(this);
    m_outlineView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_outlineView->setSortingEnabled(true);
    m_dateCell = new BRImageBadgeTextCell(m_outlineView);
    m_dateCell->willDisplayCell = [this](BRImageBadgeTextCell& cell, const QModelIndex& index) { configureDateCell(cell, index); };
    m_outlineView->setItemDelegateForColumn(0, m_dateCell);

    m_headerMenu = std::make_unique<QMenu>();
    m_outlineView->prepareColumnsHeaderMenu(m_headerMenu.get(), platform::localized(QStringLiteral("Reset")), defaultVisibleColumns());
    if (!m_preferences->outlineColumnSetup().isNull()) m_outlineView->restoreColumnSetup(m_preferences->outlineColumnSetup());
    const platform::SortKey initial = m_contentController->sortKeys().front();
    for (int c = 0; c < int(std::size(kListColumns)); ++c)
        if (QString::fromLatin1(kListColumns[c].keyPath) == initial.keyPath)
            m_outlineView->header()->setSortIndicator(c, initial.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);

    QHeaderView* header = m_outlineView->header();
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, m_outlineView,
                     [this](int column, Qt::SortOrder order) { sortDescriptorsDidChange(column, order); });
    QObject::connect(header, &QHeaderView::sectionMoved, m_outlineView, [this] { columnsDidChange(); });
    QObject::connect(header, &QHeaderView::sectionResized, m_outlineView, [this] { columnsDidChange(); });
    QObject::connect(m_outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, m_outlineView, [this] {
        if (!willResetSelection() && !m_model->isApplyingChange()) sendSelectionChangedMessage();
    });
    QObject::connect(m_outlineView, &QAbstractItemView::doubleClicked, m_outlineView, [this](const QModelIndex& index) {
        outlineViewDoubleClick(index, ListModifiersOf(QApplication::keyboardModifiers()));
    });
    m_menuFilter = std::make_unique<ContextMenuRequests>(
        [this](QPoint at) {
            m_clickedRow = m_outlineView->indexAt(at);
            const platform::PopupMenuPtr menu = activityMenu();
            // The menu's loop may close the window and this list with it.
            const QPointer<BROutlineView> alive = m_outlineView;
            platform::popUpMenuAtGlobalPoint(*menu, m_outlineView->viewport()->mapToGlobal(at));
            if (alive) m_clickedRow = QPersistentModelIndex();
        },
        [this](QPoint at) { ContextMenuRequests::selectRowUnder(*m_outlineView, at); });
    m_outlineView->viewport()->installEventFilter(m_menuFilter.get());
    setView(m_outlineView);
    BRVisualEffectViewController::loadView();
}

// ---- cells --------------------------------------------------------------------------------------

void ActivityOutlineViewController::configureDateCell(BRImageBadgeTextCell& cell, const QModelIndex& index) const
{
    cell.image = QImage();
    cell.badges.clear();
    cell.badgeColors.clear();
    cell.badgeTextColor.reset();
    const ActivityPtr activity = m_model->objectAtIndex(index).toObject<Activity>();
    if (!activity) return; // a lap row: no image, no badges
    const platform::Color text = platform::Color::textColor();
    if (const auto types = kesaData()->activityTypes())
        if (const auto image = types->imageForId(activity->activityTypeId(), text, QSize(16, 16))) cell.image = *image;
    const auto type = kesaData()->activityTypes() ? kesaData()->activityTypes()->activityTypeForId(activity->activityTypeId()) : nullptr;
    const std::optional<platform::Color> typeColor = type ? type->color() : std::nullopt;
    const int64_t order = activity->selectionOrderIndex();
    if (order != std::numeric_limits<int64_t>::max()) {
        const platform::Color badge = BRColors::colorForMultiSeriesChartSeriesWithIndex(order);
        cell.badges.push_back(QString::number(order + 1));
        cell.badgeColors.push_back(badge);
        if (typeColor) {
            cell.badges.push_back(*typeColor);
            cell.badgeColors.push_back(std::nullopt);
        }
        cell.badgeTextColor = badge.brightnessComponent() < 0.5 ? platform::Color::calibratedWhite(1) : text;
    } else if (typeColor) {
        cell.badges.push_back(*typeColor);
    }
}

// ---- selection ----------------------------------------------------------------------------------

platform::Value ActivityOutlineViewController::currentActivityOrLap() const
{
    if (!m_outlineView) return {};
    // The first selected row, read from the selection's ranges: listing every selected row (and
    // checking each one's columns) costs milliseconds with hundreds of rows selected, and menus
    // ask for the current activity each time they open.
    for (const QItemSelectionRange& range : m_outlineView->selectionModel()->selection())
        if (range.isValid()) return m_model->objectAtIndex(QModelIndex(range.topLeft()).siblingAtColumn(0));
    return {};
}

platform::Value ActivityOutlineViewController::clickedContextObject() const
{
    if (m_clickedRow.isValid()) return m_model->objectAtIndex(m_clickedRow);
    return currentActivityOrLap();
}

platform::Value ActivityOutlineViewController::currentObject() const
{
    const ActivityPtr activity = activityOfRowObject(currentActivityOrLap());
    return activity ? platform::Value(activity) : platform::Value();
}

platform::Value ActivityOutlineViewController::contextObject() const
{
    const ActivityPtr activity = activityOfRowObject(clickedContextObject());
    return activity ? platform::Value(activity) : platform::Value();
}

BrowsingSelection ActivityOutlineViewController::currentActivitySelection() const
{
    platform::ValueArray objects;
    if (m_outlineView)
        for (const QModelIndex& row : m_outlineView->selectionModel()->selectedRows()) objects.push_back(m_model->objectAtIndex(row));
    return BrowsingSelection::split(objects);
}

platform::ValueArray ActivityOutlineViewController::currentSelection() const { return currentActivitySelection().activityValues(); }

void ActivityOutlineViewController::sendSelectionChangedMessage()
{
    const BrowsingSelection selection = currentActivitySelection();
    if (selection.reportsLap()) {
        if (m_lapSelectionHandler) m_lapSelectionHandler(selection.laps.front());
        return;
    }
    selectionChanged(nullptr);
}

void ActivityOutlineViewController::setCurrentSelection(const platform::ValueArray& selection)
{
    if (!m_outlineView) return;
    // The wanted rows are looked up once each, and a run of them becomes one range: a selection
    // of many single-row ranges makes every later question about it (selectedRows, the painting
    // of each row) walk all the ranges, which over a thousand rows costs more than the change.
    std::unordered_set<const platform::Object*> wanted;
    wanted.reserve(selection.size());
    for (const platform::Value& value : selection) wanted.insert(value.toObject().get());
    QItemSelection rows;
    QModelIndex first;
    const platform::ValueArray& arranged = m_contentController->arrangedObjects();
    const int count = int(arranged.size());
    for (int row = 0; row < count; ++row) {
        if (!wanted.count(arranged[size_t(row)].toObject().get())) continue;
        int last = row;
        while (last + 1 < count && wanted.count(arranged[size_t(last + 1)].toObject().get())) ++last;
        rows.select(m_model->index(row, 0), m_model->index(last, 0));
        if (!first.isValid()) first = m_model->index(row, 0);
        row = last;
    }
    m_outlineView->selectionModel()->select(rows, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    // The first selected row itself, wherever expanded laps above it have moved it.
    if (first.isValid()) m_outlineView->scrollTo(first);
}

void ActivityOutlineViewController::outlineViewDoubleClick(const QModelIndex& row, platform::ModifierFlags modifiers)
{
    if (!row.isValid()) return;
    sendCommand(BrowsingCommands::doubleClickCommand(modifiers));
}

EquipmentMenuItemState ActivityOutlineViewController::equipmentMenuItemState(const QString& equipmentId) const
{
    const ActivityPtr activity = currentObject().toObject<Activity>();
    const bool assigned = activity && activity->equipmentIds() && activity->equipmentIds()->contains(equipmentId);
    bool retired = false;
    if (const auto& all = kesaData()->equipment())
        for (const EquipmentPtr& item : all->equipmentWithIds({equipmentId})) retired = retired || item->retired().value_or(false);
    return ::equipmentMenuItemState(retired, assigned);
}

// ---- sorting and columns ------------------------------------------------------------------------

void ActivityOutlineViewController::sortDescriptorsDidChange(int column, Qt::SortOrder order)
{
    const bool inList = column >= 0 && column < int(std::size(kListColumns));
    applyHeaderSort(*m_contentController, inList ? QString::fromLatin1(kListColumns[column].keyPath) : QString(),
                    order == Qt::AscendingOrder, *m_preferences, kListSetupKeys);
}

void ActivityOutlineViewController::columnsDidChange()
{
    storeColumnSetup(m_outlineView, *m_preferences, kListSetupKeys);
}

void ActivityOutlineViewController::observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                                           const platform::ValueDictionary& change, const void* context)
{
    if (context == kListUnitOptionsContext) {
        if (m_outlineView) m_outlineView->viewport()->update();
    } else {
        ActivityCollectionBaseViewController::observeValueForKeyPath(keyPath, object, change, context);
    }
}

// ---- anchors ------------------------------------------------------------------------------------

platform::Rect ActivityOutlineViewController::anchorFrameForActivity(const ActivityPtr& activity, const QString&,
                                                                     BrowsingAnchorInfo*)
{
    if (!m_outlineView || !activity) return {};
    const platform::ValueArray& arranged = m_contentController->arrangedObjects();
    for (int row = 0; row < int(arranged.size()); ++row) {
        if (arranged[size_t(row)].toObject() != activity) continue;
        const QRect rect = m_outlineView->visualRect(m_model->index(row, 0));
        QWidget* viewport = m_outlineView->viewport();
        const platform::Rect rowRect(0, rect.y(), viewport->width(), rect.height());
        const platform::Rect square = BrowsingAnchors::rowSquare(rowRect, platform::Rect(0, 0, viewport->width(), viewport->height()));
        if (square.isEmpty()) return {};
        const QPoint origin = viewport->mapTo(viewport->window(), QPoint(0, 0));
        return square.offsetBy(origin.x(), origin.y());
    }
    return {};
}

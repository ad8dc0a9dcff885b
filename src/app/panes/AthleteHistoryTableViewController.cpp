/*
 * Shows an athlete's log entries in a sortable table and keeps the table, an array controller and
 * the stored settings in step. Entries come in through setItems, the array controller sorts them,
 * and an item model passes them to the table, so a row number here is an index into the arranged
 * entries. User changes travel the other way: a header click sets and stores the sort key, and a
 * moved or resized column stores the column setup. Unit and selection changes arrive as observer
 * notifications. The table is built when the view is first needed, so methods that can run earlier
 * load the view or check for it.
 */
#include "src/app/panes/AthleteHistoryTableViewController.h"

#include "platform/appkit/ArrayControllerItemModel.h"
#include "platform/appkit/ItemSelectionBinding.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentAthletePreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"

#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QMouseEvent>
#include <QStyledItemDelegate>

namespace {

// The observer tells its two notifications apart by comparing these pointers, not the text, so
// adding, removing and dispatching must use the same constant.
const char* const kAthleteHistoryUnitOptionsContext = "kAthleteHistoryTableViewControllerPreferencesUnitOptionsChangeContext";
const char* const kAthleteHistorySelectionIndexContext = "kAthleteHistoryTableViewControllerSelectionIndexChangeContext";

// Draws each row in the style its controller gives (the current entry, the selection).
class AthleteHistoryRowDelegate : public QStyledItemDelegate {
public:
    // The function is called while the table paints, so whatever it captures must live as long as
    // the table can still draw.
    AthleteHistoryRowDelegate(std::function<athletelog::CellStyle(int row, bool selected)> style, QObject* parent)
        : QStyledItemDelegate(parent), m_style(std::move(style))
    {
    }

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base call comes first because it fills the option from the model, which may bring a
        // font of its own; the row's size and weight are then laid over the result.
        QStyledItemDelegate::initStyleOption(option, index);
        const athletelog::CellStyle style = m_style(index.row(), option->state & QStyle::State_Selected);
        // The colours are the table's, as in every other table of the program: the current entry
        // stands out by its bold, larger type; the selected row by the selection's colours.
        option->font.setPointSizeF(style.pointSize);
        option->font.setBold(style.bold);
    }

private:
    std::function<athletelog::CellStyle(int, bool)> m_style;
};

// Hands every double click on the table's rows or header to a function with the row hit (−1 for
// none; the header never hits a row).
class AthleteHistoryDoubleClicks : public QObject {
public:
    AthleteHistoryDoubleClicks(BRTableView* table, std::function<void(int)> clicked) : m_table(table), m_clicked(std::move(clicked))
    {
        // Qt delivers mouse events over the rows to the table's viewport, not to the table itself,
        // so the rows are watched there.
        m_table->viewport()->installEventFilter(this);
        m_table->horizontalHeader()->installEventFilter(this);
    }
    ~AthleteHistoryDoubleClicks() override
    {
        // The table may have been deleted first; the guarded pointer is then null and there is
        // nothing left to detach from.
        if (m_table) {
            m_table->viewport()->removeEventFilter(this);
            m_table->horizontalHeader()->removeEventFilter(this);
        }
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::MouseButtonDblClick || !m_table) return false;
        // The type check above is what makes this cast valid.
        const auto* click = static_cast<QMouseEvent*>(event);
        if (click->button() != Qt::LeftButton) return false;
        int row = -1;
        // The click position is already in viewport coordinates, as indexAt expects. Over empty
        // space indexAt gives an invalid index, whose row is −1, the same value a header click
        // keeps.
        if (watched == m_table->viewport()) row = m_table->indexAt(click->position().toPoint()).row();
        m_clicked(row);
        // Returning false lets the event go on to its usual handler, so the table and header still
        // react to the click themselves.
        return false;
    }

private:
    QPointer<BRTableView> m_table;
    std::function<void(int)> m_clicked;
};

} // namespace

// The athlete is read through m_data because the parameter has already been moved from; this
// relies on m_data being declared before m_athlete. Both data and preferences are dereferenced
// here and must not be null. The athlete may be null, which the drawing code checks, and it is
// fetched once for the controller's life.
AthleteHistoryTableViewController::AthleteHistoryTableViewController(std::shared_ptr<KesaData> data,
                                                                     const std::shared_ptr<KesaDocumentPreferences>& preferences,
                                                                     AppPreferences* appPreferences)
    : m_data(std::move(data)),
      m_athlete(m_data->athlete()),
      m_preferences(preferences->athletePreferences()),
      m_appPreferences(appPreferences ? appPreferences : &AppPreferences::sharedPreferences())
{
    // The order is set before any entries arrive, so the first setItems is already arranged by it.
    m_historyController->setSortKeys(
        {athletelog::initialSortKey(m_preferences->tableSortDescriptorKey(), m_preferences->tableSortDescriptorAscending())});
    m_units->unitOptions = m_appPreferences->unitOptions();
    m_appPreferences->addObserver(this, QStringLiteral("unitOptions"), platform::ObservingOptionNew, kAthleteHistoryUnitOptionsContext);
}

AthleteHistoryTableViewController::~AthleteHistoryTableViewController()
{
    // This observation is removed unconditionally since the constructor always adds it; the
    // selection's exists only once the table was built.
    m_appPreferences->removeObserver(this, QStringLiteral("unitOptions"), kAthleteHistoryUnitOptionsContext);
    if (m_observingSelection)
        m_historyController->removeObserver(this, QStringLiteral("selectionIndexes"), kAthleteHistorySelectionIndexContext);
    // The filter's callback captures this controller, so it goes while both the controller and the
    // table are still whole.
    m_doubleClicks.reset();
    // Stops the table from calling back into storeColumnSetup while it is being torn down.
    if (m_table) m_table->setDelegate(nullptr);
    // The rows' drawing asks this controller: the view goes with it, wherever it was placed.
    if (isViewLoaded()) {
        // The controller lets go of the widget before deleting it, so that no stale view pointer
        // stays behind. Deleting it here, rather than later, also means that m_model is still
        // alive while the table goes.
        QWidget* widget = view();
        setView(nullptr);
        delete widget;
    }
}

// m_items keeps the owner's order for items(), while the array controller sorts its own list. An
// index into one is therefore not an index into the other.
void AthleteHistoryTableViewController::setItems(std::vector<ItemPtr> items)
{
    m_items = std::move(items);
    platform::ValueArray content;
    content.reserve(m_items.size());
    for (const ItemPtr& item : m_items) content.push_back(platform::Value(item));
    m_historyController->setContent(std::move(content));
}

AthleteHistoryTableViewController::ItemPtr AthleteHistoryTableViewController::selectedHistoryItem() const
{
    const platform::ValueArray selected = m_historyController->selectedObjects();
    return selected.empty() ? nullptr : selected.front().toObject<KesaAthleteWeightHistoryItem>();
}

AthleteHistoryTableViewController::ItemPtr AthleteHistoryTableViewController::itemAtRow(int row) const
{
    const platform::ValueArray& arranged = m_historyController->arrangedObjects();
    // Row −1 is a normal argument here, meaning no row. It must be caught before the conversion to
    // size_t, which would turn it into a huge index.
    if (row < 0 || row >= int(arranged.size())) return nullptr;
    return arranged[size_t(row)].toObject<KesaAthleteWeightHistoryItem>();
}

BRTableView* AthleteHistoryTableViewController::historyTable()
{
    // Called for its side effect: the first call loads the view, and loadView sets m_table through
    // buildTable.
    view();
    return m_table;
}

std::optional<QString> AthleteHistoryTableViewController::effectiveAppearanceName() const
{
    return QStringLiteral("NSAppearanceNameVibrantDark");
}

// ---- the view -----------------------------------------------------------------------------------

void AthleteHistoryTableViewController::loadView()
{
    buildTable();
    setView(m_table);
    BRVisualEffectViewController::loadView();
}

void AthleteHistoryTableViewController::buildTable()
{
    m_table = new BRTableView;
    m_table->setObjectName(QStringLiteral("AthleteHistoryTable"));
    m_model = std::make_unique<platform::ArrayControllerItemModel>(m_historyController);
    std::vector<platform::ArrayControllerItemModel::Column> columns;
    const QString unitName = m_appPreferences->weightUnitName();
    // Column i of the model is element i of athletelog::columns(). fitDateColumn,
    // applySortIndicator and sortDescriptorsDidChange rely on this to match header sections with
    // columns. It still holds after the user drags columns about, because Qt's logical section
    // numbers do not change with the visible order.
    for (const athletelog::Column& column : athletelog::columns()) {
        const bool dated = column.kind == athletelog::CellKind::Date || column.kind == athletelog::CellKind::Time;
        columns.push_back({QString::fromLatin1(column.identifier), athletelog::columnTitle(column, unitName),
                           QString::fromLatin1(column.identifier),
                           athletelog::cellTransformer(column, m_units), dated ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignRight | Qt::AlignVCenter});
    }
    m_model->setColumns(std::move(columns));
    m_table->setModel(m_model.get());
    // The model has to be set first: setModel gives the table a new selection model, and the
    // binding must be tied to that one.
    new platform::ItemSelectionBinding(m_model.get(), m_table->selectionModel());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(20);
    m_table->setShowGrid(false);
    m_table->setAlternatingRowColors(true);
    // The current entry is recognised by pointer, so an equal copy would not count, and a missing
    // entry or athlete counts as not current. The athlete is asked at each drawing, so a new
    // current entry shows at the next repaint. setItemDelegate takes no ownership; the table owns
    // the delegate as its parent.
    m_table->setItemDelegate(new AthleteHistoryRowDelegate(
        [this](int row, bool selected) {
            const ItemPtr item = itemAtRow(row);
            return athletelog::cellStyle(item && m_athlete && item == m_athlete->currentHistoryItem(), selected);
        },
        m_table));

    fitDateColumn();

    // 1. The header menu: the ten default columns, "date" always shown.
    m_headerMenu = std::make_unique<QMenu>();
    m_table->prepareColumnsHeaderMenu(m_headerMenu.get(), platform::localized(QStringLiteral("Reset")), athletelog::defaultVisibleColumns(),
                                      QString::fromLatin1(athletelog::kForbiddenColumn));
    m_table->setDelegate(this);
    // 2. The stored arrangement.
    if (!m_preferences->tableColumnSetup().isNull()) m_table->restoreColumnSetup(m_preferences->tableColumnSetup());
    applySortIndicator();
    // 3. The double action.
    m_doubleClicks = std::make_unique<AthleteHistoryDoubleClicks>(m_table, [this](int row) { tableDoubleClicked(row); });
    // 4. The selection.
    m_historyController->addObserver(this, QStringLiteral("selectionIndexes"), platform::ObservingOptionNew,
                                     kAthleteHistorySelectionIndexContext);
    // Tells the destructor that there is a selection observation to remove.
    m_observingSelection = true;

    // Connected last, so that fitting the date column, restoring the setup and setting the sort
    // indicator above do not come back through these signals as if the user had made them. The
    // table is the context object, so the connections end with it.
    QHeaderView* header = m_table->horizontalHeader();
    QObject::connect(header, &QHeaderView::sectionMoved, m_table, [this] { storeColumnSetup(); });
    QObject::connect(header, &QHeaderView::sectionResized, m_table, [this] { storeColumnSetup(); });
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, m_table,
                     [this](int section, Qt::SortOrder order) { sortDescriptorsDidChange(section, order); });
}

// The date column starts wide enough for the longest date the table writes (the current entry's,
// in bold), so that no date is cut short; a width the user gave is restored over it.
void AthleteHistoryTableViewController::fitDateColumn()
{
    const athletelog::Column* column = athletelog::columnWithIdentifier(QStringLiteral("date"));
    // The subtraction gives the column's index, provided columnWithIdentifier points into the
    // array of columns() itself: a pointer to the third element gives 2. Without a date column the
    // result is −1 and no width is changed.
    const int section = column ? int(column - athletelog::columns().data()) : -1;
    if (section < 0) return;
    const athletelog::CellStyle style = athletelog::cellStyle(true, false);
    QFont font = m_table->font();
    font.setPointSizeF(style.pointSize);
    font.setBold(style.bold);
    const QFontMetrics metrics(font);
    const auto dates = athletelog::cellTransformer(*column, m_units);
    int widest = 0;
    // Month names can differ in width, so one date in each month is measured, with a two-digit
    // day. Noon UTC is still the 28th in any time zone less than twelve hours away; nine hours
    // ahead it is 21:00.
    for (int month = 1; month <= 12; ++month) {
        const auto date = platform::Date::fromUnixTime(
            double(QDateTime(QDate(2026, month, 28), QTime(12, 0), Qt::UTC).toSecsSinceEpoch()));
        widest = std::max(widest, metrics.horizontalAdvance(dates->transformedValue(platform::Value(date)).toString()));
    }
    // The style's margin counts on both sides of the text: with a margin of 3 the column gets 2 ×
    // 3 + 12 = 18 pixels more than the widest date.
    const int margins = 2 * m_table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_table) + 12;
    // The larger value wins, so a section that is already wider keeps its width.
    m_table->horizontalHeader()->resizeSection(
        section, std::max(m_table->horizontalHeader()->sectionSize(section), widest + margins));
}

// The header shows the present order (no indicator for a key no column sorts by).
void AthleteHistoryTableViewController::applySortIndicator()
{
    const platform::SortKey key = sortDescriptors().empty() ? platform::SortKey{} : sortDescriptors().front();
    int section = -1;
    // The search runs to the end, so if two columns shared a sort key, the later one would carry
    // the indicator. With no match the section stays −1.
    for (size_t i = 0; i < athletelog::columns().size(); ++i)
        if (key.keyPath == QLatin1String(athletelog::columns()[i].sortKey)) section = int(i);
    // While this flag is set, sortDescriptorsDidChange ignores the header's signal, so merely
    // showing the order neither sorts again nor writes to the settings.
    m_settingSortIndicator = true;
    m_table->horizontalHeader()->setSortIndicatorShown(true);
    m_table->horizontalHeader()->setSectionsClickable(true);
    m_table->horizontalHeader()->setSortIndicator(section, key.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_settingSortIndicator = false;
}

void AthleteHistoryTableViewController::sortDescriptorsDidChange(int section, Qt::SortOrder order)
{
    // Section −1 means that no column is marked; it must not be used as an index below.
    if (m_settingSortIndicator || section < 0 || section >= int(athletelog::columns().size())) return;
    const QString key = QString::fromLatin1(athletelog::columns()[size_t(section)].sortKey);
    const bool ascending = order == Qt::AscendingOrder;
    // The clicked column becomes the single sort key and replaces the earlier ones. A descending
    // click on section 2, for example, gives the sort key of columns()[2] with ascending false,
    // and the same pair is stored for the next opening.
    m_historyController->setSortKeys({{key, ascending}});
    m_preferences->setTableSortDescriptorKey(key);
    m_preferences->setTableSortDescriptorAscending(ascending);
}

void AthleteHistoryTableViewController::storeColumnSetup()
{
    // A setup read halfway through a restore would overwrite the stored one with a mixture of old
    // and new columns.
    if (!m_table || m_table->restoringSetup()) return;
    m_preferences->setTableColumnSetup(m_table->columnSetup());
}

void AthleteHistoryTableViewController::BRTableViewDidChangeColumnVisibity(BRTableView&, int) { storeColumnSetup(); }

// If this arrives while the table still reports that it is restoring, storeColumnSetup leaves the
// settings alone.
void AthleteHistoryTableViewController::BRTableViewDidRestoreColumns(BRTableView&) { storeColumnSetup(); }

// ---- selection, double clicks, anchors ----------------------------------------------------------

void AthleteHistoryTableViewController::selectionIndexChanged()
{
    if (m_settingSelection || !m_historyDelegate) return;
    const std::vector<int>& indexes = m_historyController->selectionIndexes().indexes();
    if (indexes.empty()) return;
    // Just the first index is reported, and it is checked against the arranged entries, so the
    // delegate hears of rows that exist.
    const int row = indexes.front();
    if (row >= 0 && row < int(m_historyController->arrangedObjects().size()))
        m_historyDelegate->athleteHistoryTableViewControllerDidSelectItemAtIndex(*this, row);
}

void AthleteHistoryTableViewController::tableDoubleClicked(int clickedRow)
{
    // A row of −1 gives a null anchor, and the delegate is still told.
    const QRectF anchor = anchorFrameForRow(clickedRow);
    if (m_historyDelegate) m_historyDelegate->athleteHistoryTableViewControllerDidDoubleClickItemAtIndex(*this, clickedRow, anchor);
}

QRectF AthleteHistoryTableViewController::anchorFrameForRow(int row)
{
    // Loading the table comes first because it also creates m_model, which the next line reads.
    BRTableView* table = historyTable();
    if (row < 0 || row >= m_model->rowCount()) return {};
    QWidget* viewport = table->viewport();
    // The rectangle covers the whole row in viewport coordinates, including what is scrolled out
    // sideways. With 600 pixels of columns scrolled by 40 it runs from x = −40 to 560.
    const platform::Rect rowRect(-table->horizontalHeader()->offset(), table->rowViewportPosition(row), table->horizontalHeader()->length(),
                                 table->rowHeight(row));
    const platform::Rect square =
        athletelog::anchorSquare(rowRect, platform::Rect(0, 0, viewport->width(), viewport->height()));
    if (square == platform::Rect()) return {};
    // Moves the square from viewport to window coordinates: a square at (5, 40) in a viewport
    // whose corner lies at (20, 100) ends up at (25, 140).
    const QPoint origin = viewport->mapTo(viewport->window(), QPoint(0, 0));
    return QRectF(square.minX() + origin.x(), square.minY() + origin.y(), square.width(), square.height());
}

// Must apply the same test for the current entry as the delegate's function in buildTable. The
// selection is looked up in the array controller here, whereas the delegate takes it from the
// view's drawing state.
athletelog::CellStyle AthleteHistoryTableViewController::cellStyleForRow(int row) const
{
    const ItemPtr item = itemAtRow(row);
    const std::vector<int>& selected = m_historyController->selectionIndexes().indexes();
    const bool isSelected = std::find(selected.begin(), selected.end(), row) != selected.end();
    return athletelog::cellStyle(item && m_athlete && item == m_athlete->currentHistoryItem(), isSelected);
}

// ---- units --------------------------------------------------------------------------------------

QString AthleteHistoryTableViewController::titleOfColumn(const char* identifier) const
{
    const athletelog::Column* column = athletelog::columnWithIdentifier(QString::fromLatin1(identifier));
    return column ? athletelog::columnTitle(*column, m_appPreferences->weightUnitName()) : QString();
}

QString AthleteHistoryTableViewController::weightColumnTitle() const { return titleOfColumn("weight"); }
QString AthleteHistoryTableViewController::muscleMassColumnTitle() const { return titleOfColumn("muscleMass"); }
QString AthleteHistoryTableViewController::boneMassColumnTitle() const { return titleOfColumn("boneMass"); }
QString AthleteHistoryTableViewController::visceralFatMassColumnTitle() const { return titleOfColumn("visceralFatMass"); }
QString AthleteHistoryTableViewController::bodyFatMassColumnTitle() const { return titleOfColumn("bodyFatMass"); }

// The cells reformat (a rearrangement of the same entries keeps rows and selection), then the
// five mass columns take their new titles.
void AthleteHistoryTableViewController::unitOptionsChanged()
{
    // The cell transformers were given this same object in buildTable and are not made anew, so it
    // has to carry the new unit before the rows are rearranged and formatted again.
    m_units->unitOptions = m_appPreferences->unitOptions();
    m_historyController->rearrangeObjects();
    // Without a table there are no titles to change; buildTable will read the unit name of that
    // time.
    if (!m_model) return;
    for (const QString& identifier : athletelog::massColumns()) {
        const int section = m_model->columnWithIdentifier(identifier);
        // The temporary byte array lives until the whole statement ends, so the pointer stays
        // valid inside titleOfColumn.
        if (section >= 0) m_model->setHeaderData(section, Qt::Horizontal, titleOfColumn(identifier.toLatin1().constData()));
    }
    if (m_table) m_table->viewport()->update();
}

void AthleteHistoryTableViewController::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&,
                                                               const void* context)
{
    if (context == kAthleteHistoryUnitOptionsContext) unitOptionsChanged();
    else if (context == kAthleteHistorySelectionIndexContext) selectionIndexChanged();
}

/*
 * Lists the document's equipment in a sortable outline, and turns selections and double-clicks
 * into notifications and commands. The rows come from the base class's content controller through
 * an item model, while one static table sets each column's key, title, format and width. Sort
 * order and column layout start from the document preferences and go back there when the header
 * changes. Selections are exchanged as objects, not row numbers, and are found again by identity
 * among the arranged objects, so they hold across a new sort. The outline exists only after
 * loadView; until then the selection queries answer with nothing.
 */
#include "src/app/views/EquipmentOutlineViewController.h"

#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/units/DistanceValueTransformer.h"
#include "src/core/units/TimeIntervalValueTransformer.h"
#include "src/presentation/browsing/BrowsingSelection.h"
#include "src/presentation/browsing/EquipmentWindowRules.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>

namespace W = EquipmentWindowRules;

namespace {

// Preference keys under which header changes are stored. The constructor and loadView read the
// same settings through the preferences' own getters, so the two sides must stay in step.
const ActivityCollectionBaseViewController::ListSetupKeys kEquipmentListSetupKeys{
    QStringLiteral("equipmentOutlineSortDescriptorKey"), QStringLiteral("equipmentOutlineSortDescriptorAscending"),
    QStringLiteral("equipmentOutlineColumnSetup")};
const char kEquipmentListUnitOptionsContext[] = "kEquipmentOutlineViewControllerUnitOptionsChangeContext";

class EquipmentListDateTransformer : public platform::ValueTransformer {
public:
    EquipmentListDateTransformer() { m_formatter.setDateStyle(platform::DateFormatter::Style::Medium); }
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override
    {
        // A value that is not a date, such as an empty one, gives an empty value and not some
        // default day.
        if (value.type() != platform::Value::Type::Date) return {};
        return platform::Value(m_formatter.stringFromDate(value.toDate()));
    }

private:
    platform::DateFormatter m_formatter;
};

// A flag as a check mark.
class EquipmentListFlagTransformer : public platform::ValueTransformer {
public:
    ValueClass transformedValueClass() const override { return ValueClass::String; }
    bool allowsReverseTransformation() const override { return false; }
    platform::Value transformedValue(const platform::Value& value) const override
    {
        // A false flag gives an empty string, so unmarked rows stay blank.
        return platform::Value(value.toBool() ? QStringLiteral("✓") : QString());
    }
};

// The column table holds functions, not finished transformers, so nothing is built until loadView
// calls them. This one returns null for columns that need no conversion.
std::shared_ptr<const platform::ValueTransformer> equipmentListPlainValue() { return nullptr; }
template <class T> std::shared_ptr<const platform::ValueTransformer> makeEquipmentListTransformer() { return std::make_shared<T>(); }
std::shared_ptr<const platform::ValueTransformer> makeEquipmentListDurationTransformer()
{
    auto durations = std::make_shared<TimeIntervalValueTransformer>();
    durations->setShortFormatUnits(true);
    return durations;
}

// Describes one column. The identifier serves as column name, value key and sort key at once, and
// measure chooses right alignment. An entry's position is also its logical column number:
// "distance" is column 3, and the header handlers rely on that.
struct EquipmentListColumn {
    const char* identifier;
    const char* titleKey;
    std::shared_ptr<const platform::ValueTransformer> (*transformer)();
    int width;
    bool measure;
};

// Every column; the default visible ones first (the identifier is the item's key).
const EquipmentListColumn kEquipmentListColumns[] = {
    {"name", "UI-EQ-COL:Name", equipmentListPlainValue, 180, false},
    {"brand", "UI-EQ-COL:Brand", equipmentListPlainValue, 120, false},
    {"duration", "UI-EQ-COL:Duration", makeEquipmentListDurationTransformer, 100, true},
    {"distance", "UI-EQ-COL:Distance", makeEquipmentListTransformer<DistanceDisplayValueTransformer>, 100, true},
    {"usageCount", "UI-EQ-COL:Usages", equipmentListPlainValue, 70, true},
    {"date", "UI-EQ-COL:Date", makeEquipmentListTransformer<EquipmentListDateTransformer>, 120, false},
    {"retired", "UI-EQ-COL:Retired", makeEquipmentListTransformer<EquipmentListFlagTransformer>, 60, false},
    {"rating", "UI-EQ-COL:Rating", equipmentListPlainValue, 60, true},
    {"tagList", "UI-EQ-COL:Tags", equipmentListPlainValue, 140, false},
    {"store", "UI-EQ-COL:Store", equipmentListPlainValue, 120, false},
    {"price", "UI-EQ-COL:Price", equipmentListPlainValue, 80, true},
    {"localizedActivityType", "UI-EQ-COL:Activity Type", equipmentListPlainValue, 120, false},
};

// Carries over Shift and Alt alone; any other key is dropped, so a double-click with Control held
// counts as a plain one.
platform::ModifierFlags equipmentListModifiersOf(Qt::KeyboardModifiers keys)
{
    platform::ModifierFlags flags = 0;
    if (keys & Qt::ShiftModifier) flags |= platform::ModifierShift;
    if (keys & Qt::AltModifier) flags |= platform::ModifierOption;
    return flags;
}

} // namespace

EquipmentOutlineViewController::EquipmentOutlineViewController(std::shared_ptr<KesaData> data,
                                                               std::shared_ptr<KesaDocumentPreferences> preferences)
    : ActivityCollectionBaseViewController(std::move(data)), m_preferences(std::move(preferences))
{
    const W::ListSort start =
        W::listSortStart(platform::Value(m_preferences->equipmentOutlineSortDescriptorKey()),
                         platform::Value(m_preferences->equipmentOutlineSortDescriptorAscending()));
    // The sort is set before there is a view; loadView later reads it back to place the header's
    // arrow.
    m_contentController->setSortKeys({{start.key, start.ascending}});
    observations().add(AppPreferences::sharedPreferences(), QStringLiteral("unitOptions"), kEquipmentListUnitOptionsContext);
}

EquipmentOutlineViewController::~EquipmentOutlineViewController()
{
    // The outline holds this controller as its delegate and its signal handlers use the members,
    // so it is detached and deleted while they still exist. The observations end last.
    if (m_outlineView) {
        m_outlineView->setDelegate(nullptr);
        deleteView();
        m_outlineView = nullptr;
    }
    observations().removeAll();
}

platform::Observable* EquipmentOutlineViewController::contentOwner() const { return kesaData()->equipment().get(); }

QStringList EquipmentOutlineViewController::defaultVisibleColumns()
{
    // Each name must be an identifier from kEquipmentListColumns. Store, price and activity type
    // are left out, so they are not part of the default set given to the header menu.
    return {"name", "brand", "duration", "distance", "usageCount", "date", "retired", "rating", "tagList"};
}

BROutlineView* EquipmentOutlineViewController::outlineView()
{
    // Asks for the view first, so that loadView has set the pointer returned below.
    view();
    return m_outlineView;
}

void EquipmentOutlineViewController::loadView()
{
    // The order of the steps matters: the model needs its columns before widths and layout can
    // apply, and the header's signals are connected after the saved state is restored, so that
    // opening the list does not itself write to the preferences.
    m_outlineView = new BROutlineView;
    m_model = new platform::ArrayControllerItemModel(m_contentController, QString(), m_outlineView);
    std::vector<platform::ArrayControllerItemModel::Column> columns;
    for (const EquipmentListColumn& entry : kEquipmentListColumns)
        columns.push_back({QString::fromLatin1(entry.identifier), platform::localized(QString::fromLatin1(entry.titleKey)),
                           QString::fromLatin1(entry.identifier), entry.transformer(),
                           entry.measure ? Qt::AlignRight | Qt::AlignVCenter : Qt::Alignment()});
    m_model->setColumns(std::move(columns));
    m_outlineView->setModel(m_model);
    // The list is flat, so the space for expanding arrows is dropped.
    m_outlineView->setRootIsDecorated(false);
    for (int c = 0; c < int(std::size(kEquipmentListColumns)); ++c) m_outlineView->setColumnWidth(c, kEquipmentListColumns[c].width);
    m_outlineView->setDelegate(this);
    m_outlineView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_outlineView->setSortingEnabled(true);
    m_headerMenu = std::make_unique<QMenu>();
    m_outlineView->prepareColumnsHeaderMenu(m_headerMenu.get(), platform::localized(QStringLiteral("Reset")), defaultVisibleColumns());
    // Comes after the default widths, so that a saved layout has the last word. A null setup means
    // none was stored, and the defaults stay.
    if (!m_preferences->equipmentOutlineColumnSetup().isNull())
        m_outlineView->restoreColumnSetup(m_preferences->equipmentOutlineColumnSetup());
    // Relies on the sort key set in the constructor, as front() needs at least one. A start of
    // "distance", descending, puts a descending arrow on column 3; a key without a column leaves
    // the arrow alone.
    const platform::SortKey initial = m_contentController->sortKeys().front();
    for (int c = 0; c < int(std::size(kEquipmentListColumns)); ++c)
        if (QString::fromLatin1(kEquipmentListColumns[c].identifier) == initial.keyPath)
            m_outlineView->header()->setSortIndicator(c, initial.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    QHeaderView* header = m_outlineView->header();
    // The header reports logical column numbers, which stay the same when the user drags columns
    // about, so they can index the table directly. A number outside it, such as -1 for no sorted
    // column, is passed on as an empty key.
    QObject::connect(header, &QHeaderView::sortIndicatorChanged, m_outlineView, [this](int column, Qt::SortOrder order) {
        const bool inList = column >= 0 && column < int(std::size(kEquipmentListColumns));
        applyHeaderSort(*m_contentController, inList ? QString::fromLatin1(kEquipmentListColumns[column].identifier) : QString(),
                        order == Qt::AscendingOrder, *m_preferences, kEquipmentListSetupKeys);
    });
    // Runs on every move or resize signal, so dragging a column's edge stores the layout
    // repeatedly.
    const auto store = [this] { storeColumnSetup(m_outlineView, *m_preferences, kEquipmentListSetupKeys); };
    QObject::connect(header, &QHeaderView::sectionMoved, m_outlineView, store);
    QObject::connect(header, &QHeaderView::sectionResized, m_outlineView, store);
    // Must follow setModel, which gives the outline a new selection model. Changes caused by a
    // selection reset or by the model applying its own update are skipped, so they are not
    // reported as new choices.
    QObject::connect(m_outlineView->selectionModel(), &QItemSelectionModel::selectionChanged, m_outlineView, [this] {
        if (!willResetSelection() && !m_model->isApplyingChange()) selectionChanged(nullptr);
    });
    QObject::connect(m_outlineView, &QAbstractItemView::doubleClicked, m_outlineView, [this](const QModelIndex& index) {
        outlineViewDoubleClick(index, equipmentListModifiersOf(QApplication::keyboardModifiers()));
    });
    // The outline is set as the view before BRVisualEffectViewController::loadView runs, so that
    // step finds it in place.
    setView(m_outlineView);
    BRVisualEffectViewController::loadView();
}

// ---- selection ----------------------------------------------------------------------------------

EquipmentPtr EquipmentOutlineViewController::equipmentFromRepresentedObject(const platform::Value& object)
{
    return object.toObject<Equipment>();
}

EquipmentPtr EquipmentOutlineViewController::currentEquipment() const
{
    // Null before the view is loaded or without a selection. With several rows selected, the first
    // one the selection model lists is taken, which need not be the topmost.
    if (!m_outlineView) return nullptr;
    const QModelIndexList rows = m_outlineView->selectionModel()->selectedRows();
    return rows.isEmpty() ? nullptr : equipmentFromRepresentedObject(m_model->objectAtIndex(rows.front()));
}

EquipmentPtr EquipmentOutlineViewController::contextEquipment() const
{
    // The clicked row goes before the selection, so a menu opened over an unselected row acts on
    // that row.
    if (m_clickedRow.isValid()) return equipmentFromRepresentedObject(m_model->objectAtIndex(m_clickedRow));
    return currentEquipment();
}

platform::Value EquipmentOutlineViewController::currentObject() const
{
    const EquipmentPtr item = currentEquipment();
    // No item becomes an empty value, not a value wrapped around a null pointer.
    return item ? platform::Value(item) : platform::Value();
}

platform::ValueArray EquipmentOutlineViewController::currentSelection() const
{
    platform::ValueArray objects;
    if (m_outlineView)
        for (const QModelIndex& row : m_outlineView->selectionModel()->selectedRows()) objects.push_back(m_model->objectAtIndex(row));
    return objects;
}

void EquipmentOutlineViewController::setCurrentSelection(const platform::ValueArray& selection)
{
    // An empty selection is ignored and does not clear the present one.
    if (!m_outlineView || selection.empty()) return;
    const platform::ValueArray& arranged = m_contentController->arrangedObjects();
    for (int row = 0; row < int(arranged.size()); ++row) {
        // Compares object identity and looks for the first entry alone: with rows A, B, C and a
        // selection of C, A, row 2 is selected and A is not. If the object is not in the list, the
        // selection stays as it was.
        if (arranged[size_t(row)].toObject() != selection.front().toObject()) continue;
        const QModelIndex index = m_model->index(row, 0);
        m_outlineView->selectionModel()->select(index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        m_outlineView->scrollTo(index);
        return;
    }
}

void EquipmentOutlineViewController::outlineViewDoubleClick(const QModelIndex& row, platform::ModifierFlags modifiers)
{
    // The row is just tested for validity and is not sent along; the modifiers decide the command.
    if (!row.isValid()) return;
    sendCommand(W::doubleClickCommand(modifiers));
}

bool EquipmentOutlineViewController::validateMenuCommand(platform::CommandValidation& validation, const QVariant&)
{
    const QString& c = validation.command;
    // These commands need an item to act on, taken from the clicked row or else the selection, and
    // are disabled without one. Other commands are left enabled.
    if (c == W::editCurrentEquipment || c == W::editCurrentActivityType || c == W::editEquipmentChecks || c == W::deleteEquipment)
        return contextEquipment() != nullptr;
    return true;
}

void EquipmentOutlineViewController::observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                                            const platform::ValueDictionary& change, const void* context)
{
    if (context == kEquipmentListUnitOptionsContext) {
        // A repaint is enough, because the view asks the model for its texts again when drawing.
        if (m_outlineView) m_outlineView->viewport()->update();
    } else {
        // The base class has observations of its own that arrive here too; without this call they
        // would be lost.
        ActivityCollectionBaseViewController::observeValueForKeyPath(keyPath, object, change, context);
    }
}

// ---- anchors ------------------------------------------------------------------------------------

platform::Rect EquipmentOutlineViewController::anchorFrameForEquipment(const EquipmentPtr& item)
{
    // Finds where to anchor a popover for an item. The result is empty when there is no view, no
    // item, no row for it or no usable square.
    if (!m_outlineView || !item) return {};
    const platform::ValueArray& arranged = m_contentController->arrangedObjects();
    for (int row = 0; row < int(arranged.size()); ++row) {
        if (arranged[size_t(row)].toObject() != item) continue;
        // This rectangle covers the first column alone, so just its vertical position and height
        // are used. At y 40 and height 20 in a viewport 600 wide, the row becomes (0, 40, 600,
        // 20).
        const QRect rect = m_outlineView->visualRect(m_model->index(row, 0));
        QWidget* viewport = m_outlineView->viewport();
        const platform::Rect rowRect(0, rect.y(), viewport->width(), rect.height());
        const platform::Rect square = BrowsingAnchors::rowSquare(rowRect, platform::Rect(0, 0, viewport->width(), viewport->height()));
        if (square.isEmpty()) return {};
        // The square is in viewport coordinates, while the result is in those of the window: with
        // the viewport's corner at (12, 80), a square at (290, 40) moves to (302, 120).
        const QPoint origin = viewport->mapTo(viewport->window(), QPoint(0, 0));
        return square.offsetBy(origin.x(), origin.y());
    }
    return {};
}

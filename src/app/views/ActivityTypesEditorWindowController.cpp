/*
 * Runs a sheet that lists activity types in a table, where they can be searched, added, removed
 * and edited. One array controller holds the rows, the filter and the selection: the table model
 * reads rows from it, a binding ties it to the table's selection, and the sheet's commands act on
 * what it says is selected. Edits are written straight into the type objects, and the model then
 * signals the changed cells so that the view redraws them. Adding or removing changes the
 * collection first and the array controller afterwards, because the controller holds its own list
 * of the types.
 */
#include "src/app/views/ActivityTypesEditorWindowController.h"

#include "BRFramework/widgets/BRColorCell.h"
#include "BRFramework/widgets/BRImageBadgeTextCell.h"
#include "BRFramework/widgets/BRTableView.h"
#include "platform/appkit/ColorPanel.h"
#include "platform/appkit/ItemSelectionBinding.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/store/collections/KesaActivityTypes.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QUrl>
#include <QVBoxLayout>

namespace {

constexpr int kTypesSheetWidth = 860;
constexpr int kTypesSheetHeight = 520;
// Leaves 6 pixels of height around the 32-pixel image drawn in the name cell.
constexpr int kTypesRowHeight = 38;
constexpr int kTypesImageSize = 32;

const char kTypesImageTiffType[] = "image/tiff";
const char kTypesImagePngType[] = "image/png";
const char kTypesUriListType[] = "text/uri-list";

// The columns: identifier, title key, key path. The name and category columns are wider.
struct TypesColumnRow {
    const char* identifier;
    // A localization key, looked up when the model is built, so it is not display text itself.
    const char* title;
    const char* keyPath;
    // Applied by the sheet when it sets up the table; the model does not use it. The last column
    // is stretched, so its width follows the space left over.
    int width;
};
// The order matters: position here is the column number for the model, the widths and the key path
// used when a cell is edited. It has to agree with the column constants of
// ActivityTypesTableModel; intensity, for instance, stands at position 4 counting from 0. Moving a
// row without its constant would put delegates and special cases on the wrong column.
const TypesColumnRow kTypesColumns[] = {
    {"name", "UI:ActivityTypes:Column:Name", "localizedName", 190},
    {"category", "UI:ActivityTypes:Column:Category", "localizedCategory", 120},
    {"color", "UI:ActivityTypes:Column:Color", "color", 50},
    {"default", "UI:ActivityTypes:Column:Default", "isDefault", 56},
    {"intensity", "UI:ActivityTypes:Column:Intensity", "intensityAssignment", 80},
    {"activityPartName", "UI:ActivityTypes:Column:Part", "localizedActivityPartName", 70},
    {"exerciseName", "UI:ActivityTypes:Column:Exercise", "localizedExerciseName", 70},
    {"countedUnitsName", "UI:ActivityTypes:Column:Counted Units", "localizedExerciseCountedUnitsName", 70},
    {"groupName", "UI:ActivityTypes:Column:Group", "localizedExerciseGroupName", 70},
    {"isActiveName", "UI:ActivityTypes:Column:Active", "localizedExerciseIsActiveName", 70},
};
constexpr int kTypesIntensityColumn = ActivityTypesTableModel::kIntensityColumn;

// The intensity cell edits through a pop-up of the collection's measures (value as item data).
class IntensityPopUpCell : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Fills the pop-up but selects nothing yet; Qt calls setEditorData afterwards to show the
    // current value.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem&, const QModelIndex& index) const override
    {
        auto* popUp = new QComboBox(parent);
        for (const auto& [value, title] : choicesOf(index)) popUp->addItem(title, int(value));
        // The activated signal comes from a choice by the user, not from setCurrentIndex, so
        // loading the editor does not write back. A choice is committed and the editor closed at
        // once, without waiting for the focus to leave. The const_cast is needed because
        // createEditor is const while the delegate's signals are not.
        QObject::connect(popUp, &QComboBox::activated, popUp, [this, popUp] {
            auto* self = const_cast<IntensityPopUpCell*>(this);
            emit self->commitData(popUp);
            emit self->closeEditor(popUp);
        });
        return popUp;
    }
    // Finds the entry by its stored number, not its title. A value that is not among the choices
    // gives index -1, which leaves the pop-up without a current entry.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        auto* popUp = static_cast<QComboBox*>(editor);
        popUp->setCurrentIndex(popUp->findData(index.data(Qt::EditRole)));
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        const auto* popUp = static_cast<QComboBox*>(editor);
        // With no current entry (index -1) nothing is written, so closing the editor keeps a value
        // that the choices do not contain.
        if (popUp->currentIndex() >= 0) model->setData(index, popUp->currentData(), Qt::EditRole);
    }

private:
    // Unpacks the model's kChoicesRole data, a list of two-element lists holding the number and
    // then the title. Entries of another length are skipped; if the role returns nothing, the
    // pop-up is empty.
    static std::vector<std::pair<int32_t, QString>> choicesOf(const QModelIndex& index)
    {
        std::vector<std::pair<int32_t, QString>> choices;
        for (const QVariant& choice : index.data(ActivityTypesTableModel::kChoicesRole).value<QVariantList>()) {
            const QVariantList pair = choice.toList();
            if (pair.size() == 2) choices.emplace_back(pair[0].toInt(), pair[1].toString());
        }
        return choices;
    }
};

QColor typesQColor(const platform::Color& color)
{
    return QColor::fromRgbF(float(color.redComponent()), float(color.greenComponent()), float(color.blueComponent()), float(color.alphaComponent()));
}

} // namespace

// ---- table model --------------------------------------------------------------------------------

ActivityTypesTableModel::ActivityTypesTableModel(std::shared_ptr<platform::ArrayController> controller, QObject* parent)
    : ArrayControllerItemModel(std::move(controller), {}, parent)
{
    // The base is constructed with an empty column list, and the real columns are set here in
    // table order.
    std::vector<Column> columns;
    for (const TypesColumnRow& description : kTypesColumns)
        columns.push_back({QString::fromLatin1(description.identifier), platform::localized(QString::fromUtf8(description.title)),
                           QString::fromLatin1(description.keyPath)});
    setColumns(std::move(columns));
}

// The row is a row of this model, so it follows the current filter and order and must not be used
// as a position in the collection. Gives null when the row holds no activity type; callers check
// for that.
KesaActivityTypePtr ActivityTypesTableModel::typeAtRow(int row) const
{
    return objectAtIndex(index(row, 0)).toObject<KesaActivityType>();
}

// Decides how each column can be changed: the default column gets a check box, the color column
// gets no editing flag because a click opens the color panel instead, and the others open an
// editor. setData tests the same editable flag, so a change here also changes which writes are
// accepted.
Qt::ItemFlags ActivityTypesTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = ArrayControllerItemModel::flags(index);
    if (!index.isValid()) return flags | Qt::ItemIsDropEnabled;
    flags |= Qt::ItemIsDropEnabled;
    if (index.column() == kDefaultColumn) return flags | Qt::ItemIsUserCheckable;
    if (index.column() != kColorColumn) flags |= Qt::ItemIsEditable;
    return flags;
}

// Color, default and intensity are answered here from the type itself; the remaining columns go to
// the base class. The default column answers the check state alone, so no text appears beside its
// box.
QVariant ActivityTypesTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid()) return {};
    const KesaActivityTypePtr type = typeAtRow(index.row());
    if (!type) return {};
    switch (index.column()) {
    case kColorColumn:
        if (role == Qt::DisplayRole || role == Qt::DecorationRole) {
            const auto color = type->color();
            return color ? QVariant(typesQColor(*color)) : QVariant();
        }
        return {};
    case kDefaultColumn:
        if (role == Qt::CheckStateRole) return type->isDefault() ? Qt::Checked : Qt::Unchecked;
        return {};
    case kTypesIntensityColumn: {
        // Answered before the owner is looked up, so the raw number is available even for a type
        // whose owner is not a KesaActivityTypes.
        if (role == Qt::EditRole) return int(type->intensityAssignment());
        const auto* owner = dynamic_cast<const KesaActivityTypes*>(type->owner());
        if (!owner) return {};
        // The owner supplies the permitted measures, which are packed as number and title pairs
        // for IntensityPopUpCell to unpack.
        if (role == kChoicesRole) {
            QVariantList choices;
            for (const auto& [value, title] : owner->availableIntensityAssignments()) choices << QVariant(QVariantList{int(value), title});
            return choices;
        }
        if (role != Qt::DisplayRole) return {};
        // The cell shows the title that belongs to the stored number. A number the owner does not
        // offer leaves the cell blank.
        for (const auto& [value, title] : owner->availableIntensityAssignments())
            if (value == type->intensityAssignment()) return title;
        return {};
    }
    default:
        return ArrayControllerItemModel::data(index, role);
    }
}

// Takes three kinds of edit: the check box of the default column, the intensity number, and text
// for the other editable columns. It returns false without changing anything for an index with no
// type, for other roles and for columns that are not editable.
bool ActivityTypesTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    const KesaActivityTypePtr type = index.isValid() ? typeAtRow(index.row()) : nullptr;
    if (!type) return false;
    if (index.column() == kDefaultColumn && role == Qt::CheckStateRole) {
        type->setIsDefault(value.toInt() == Qt::Checked);
        refreshRows(); // another type lost the flag
        return true;
    }
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable)) return false;
    if (index.column() == kTypesIntensityColumn) return setIntensity(index, *type, value);
    // The column's key path names the property to write, so a new text column needs a key path
    // that can be set as well as read.
    type->setValueForKeyPath(platform::Value(value.toString()), columns()[size_t(index.column())].keyPath);
    // Reports the whole row, since its other cells show the same object and may depend on the
    // edited property.
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), columnCount() - 1));
    return true;
}

// Accepts a number only if the type's owner currently offers it; text that is not a number, or a
// type without such an owner, is refused. Choosing the value already set succeeds without calling
// the setter.
bool ActivityTypesTableModel::setIntensity(const QModelIndex& index, KesaActivityType& type, const QVariant& value)
{
    const auto* owner = dynamic_cast<const KesaActivityTypes*>(type.owner());
    bool ok = false;
    const int chosen = value.toInt(&ok);
    if (!owner || !ok) return false;
    const auto choices = owner->availableIntensityAssignments();
    if (std::none_of(choices.begin(), choices.end(), [&](const auto& choice) { return choice.first == chosen; })) return false;
    if (type.intensityAssignment() != chosen) type.setIntensityAssignment(KesaIntensityAssignment(chosen));
    emit dataChanged(index, index);
    return true;
}

void ActivityTypesTableModel::refreshRows()
{
    // An empty table is skipped because its last row would be -1, which gives no valid index to
    // report.
    if (rowCount() > 0) emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QStringList ActivityTypesTableModel::mimeTypes() const
{
    return {QString::fromLatin1(kTypesUriListType), QString::fromLatin1(kTypesImageTiffType), QString::fromLatin1(kTypesImagePngType)};
}

// Reads the first URL and ignores any further ones. Image bytes are collected as well,
// independently of the URL; when both formats are present, TIFF is taken and PNG is not read.
ActivityTypesEditorRules::DraggedContent ActivityTypesTableModel::draggedContent(const QMimeData& data)
{
    ActivityTypesEditorRules::DraggedContent content;
    // Local files only: an address elsewhere is never fetched.
    const QList<QUrl> urls = data.urls();
    if (!urls.isEmpty()) content.fileNames << (urls.front().isLocalFile() ? urls.front().toLocalFile() : QString());
    if (data.hasFormat(QString::fromLatin1(kTypesImageTiffType))) content.imageData = data.data(QString::fromLatin1(kTypesImageTiffType));
    else if (data.hasFormat(QString::fromLatin1(kTypesImagePngType))) content.imageData = data.data(QString::fromLatin1(kTypesImagePngType));
    return content;
}

// Runs repeatedly while something is dragged over the table, so it must stay cheap. Qt passes row
// -1 with a valid parent when the pointer is on a row, and row 0 or above when it is between rows;
// only the first case is accepted.
bool ActivityTypesTableModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent) const
{
    if (!data) return false;
    const auto placement = row >= 0 ? ActivityTypesEditorRules::DropPlacement::Above : ActivityTypesEditorRules::DropPlacement::On;
    if (placement != ActivityTypesEditorRules::DropPlacement::On || !parent.isValid()) return false;
    // Reading the picture is left to the drop; here a drag only needs to offer something readable.
    const auto content = draggedContent(*data);
    return !content.fileNames.isEmpty() || !content.imageData.isEmpty();
}

bool ActivityTypesTableModel::dropMimeData(const QMimeData* data, Qt::DropAction, int row, int, const QModelIndex& parent)
{
    if (!data) return false;
    // Over row 4 Qt passes row -1 and parent row 4, giving On with target 4. Between rows 2 and 3
    // it passes row 3 and no parent, giving Above with target 3. In the blank area both are unset,
    // giving Above with target -1.
    const auto placement = row >= 0 || !parent.isValid() ? ActivityTypesEditorRules::DropPlacement::Above
                                                         : ActivityTypesEditorRules::DropPlacement::On;
    const int targetRow = parent.isValid() ? parent.row() : row;
    const QImage image = ActivityTypesEditorRules::draggedImage(draggedContent(*data));
    // The target row is checked here before it is used to fetch a type, as it can be -1 or equal
    // to the row count.
    if (!ActivityTypesEditorRules::acceptsDrop(placement, targetRow, rowCount(), image)) return false;
    const KesaActivityTypePtr type = typeAtRow(targetRow);
    if (!type) return false;
    type->setImage(image);
    emit dataChanged(index(targetRow, 0), index(targetRow, columnCount() - 1));
    return true;
}

// ---- sheet --------------------------------------------------------------------------------------

ActivityTypesEditorWindowController::ActivityTypesEditorWindowController(BaseSheetDocument* document,
                                                                         std::shared_ptr<KesaActivityTypes> types,
                                                                         platform::UndoManager* undoManager)
    : BaseSheetController(document), m_types(std::move(types)), m_undoManager(undoManager)
{
    // The types must not be null. The array controller gets a copy of the sorted list, so later
    // additions and removals have to be passed on to it, as addActivityType and removeActivityType
    // do.
    platform::ValueArray content;
    for (const KesaActivityTypePtr& type : m_types->sortedItems()) content.emplace_back(type);
    m_arrayController->setContent(std::move(content));
    // Each selection change re-evaluates the buttons. This can happen before the window is loaded,
    // which is why validateButtons checks its buttons for null.
    m_selectionObservation = m_arrayController->addObserver(
        [this](const QString&, platform::Object*, const platform::ValueDictionary&, const void*) { validateButtons(); },
        QStringLiteral("selectionIndexes"));
}

ActivityTypesEditorWindowController::~ActivityTypesEditorWindowController()
{
    // The panel's callback captures this controller, so the panel is given back before anything is
    // torn down.
    platform::ColorPanel::shared().giveBack(this);
    // The table model shares the array controller and may keep it alive, so the observer, which
    // also captures this controller, has to be removed explicitly.
    m_arrayController->removeObserver(m_selectionObservation.get(), QStringLiteral("selectionIndexes"));
    // The selection binding goes before the model it reads (a sheet still shown outlives this
    // controller inside its window for a while).
    if (m_table) {
        delete m_table->selectionModel();
        delete m_model.data();
    }
}

// Builds the sheet in dependency order: the table gets its model first, then the selection
// binding, column widths and delegates, and last the buttons and their connections.
void ActivityTypesEditorWindowController::loadWindow()
{
    auto* sheet = new platform::Window;
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(14, 12, 14, 12);

    auto* top = new QHBoxLayout;
    top->addStretch(1);
    m_searchField = new QLineEdit(content);
    m_searchField->setPlaceholderText(platform::localized(QStringLiteral("UI-SEACHFILTER:Search")));
    m_searchField->setClearButtonEnabled(true);
    m_searchField->setFixedWidth(220);
    top->addWidget(m_searchField);
    column->addLayout(top);

    m_table = new BRTableView(content);
    m_model = new ActivityTypesTableModel(m_arrayController, m_table);
    m_table->setModel(m_model);
    // Has to follow setModel, which gives the view a new selection model; a binding made earlier
    // would be tied to the wrong one. Through it, rows selected in the table become the selection
    // that selectedTypes reads.
    new platform::ItemSelectionBinding(m_model, m_table->selectionModel());
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_table->verticalHeader()->setVisible(false);
    m_table->verticalHeader()->setDefaultSectionSize(kTypesRowHeight);
    // The widths can be set only once the model has given the header its sections.
    for (int i = 0; i < int(std::size(kTypesColumns)); ++i) m_table->setColumnWidth(i, kTypesColumns[i].width);
    m_table->horizontalHeader()->setStretchLastSection(true);
    auto* nameCell = new BRImageBadgeTextCell(m_table);
    nameCell->verticalAlignment = 1;
    // The hook fills in the image and badges for the row about to be drawn, as one cell object
    // serves the whole column.
    nameCell->willDisplayCell = [this](BRImageBadgeTextCell& cell, const QModelIndex& index) { configureNameCell(cell, index); };
    // The view does not take ownership of column delegates, so each one is given the table as its
    // parent.
    m_table->setItemDelegateForColumn(ActivityTypesTableModel::kNameColumn, nameCell);
    m_table->setItemDelegateForColumn(ActivityTypesTableModel::kColorColumn, new BRColorCell(m_table));
    m_table->setItemDelegateForColumn(ActivityTypesTableModel::kIntensityColumn, new IntensityPopUpCell(m_table));
    // Image files and image data are taken on a row; the table offers nothing as a drag source.
    m_table->setAcceptDrops(true);
    m_table->viewport()->setAcceptDrops(true);
    m_table->setDragDropMode(QAbstractItemView::DropOnly);
    m_table->setDropIndicatorShown(true);
    // Makes Qt aim a drop at the row under the pointer instead of the gap between rows, which
    // matches the On placement that canDropMimeData requires.
    m_table->setDragDropOverwriteMode(true);
    m_table->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    // Color cells are not editable, so a plain click opens the color panel for them, while the
    // other editors wait for a double click or the edit key.
    QObject::connect(m_table, &QAbstractItemView::clicked, content, [this](const QModelIndex& index) {
        if (index.column() == ActivityTypesTableModel::kColorColumn) colorClick(index.row());
    });
    column->addWidget(m_table, 1);

    auto* buttons = new QHBoxLayout;
    auto* add = new QPushButton(QStringLiteral("+"), content);
    m_removeButton = new QPushButton(QStringLiteral("−"), content);
    add->setObjectName(QStringLiteral("add"));
    m_removeButton->setObjectName(QStringLiteral("remove"));
    add->setFixedWidth(32);
    m_removeButton->setFixedWidth(32);
    m_resetImageButton = new QPushButton(platform::localized(QStringLiteral("UI:ActivityTypes:Use Default Image")), content);
    auto* cancelButton = new QPushButton(platform::localized(QStringLiteral("UI:Button:Cancel")), content);
    auto* doneButton = new QPushButton(platform::localized(QStringLiteral("UI:Button:Done")), content);
    doneButton->setDefault(true);
    buttons->addWidget(add);
    buttons->addWidget(m_removeButton);
    buttons->addWidget(m_resetImageButton);
    buttons->addStretch(1);
    buttons->addWidget(cancelButton);
    buttons->addWidget(doneButton);
    column->addLayout(buttons);
    sheet->setCentralWidget(content);
    sheet->resize(kTypesSheetWidth, kTypesSheetHeight);

    QObject::connect(m_searchField, &QLineEdit::textChanged, content, [this](const QString& text) { setSearchFilter(text); });
    QObject::connect(add, &QPushButton::clicked, content, [this] { addActivityType(); });
    QObject::connect(m_removeButton, &QPushButton::clicked, content, [this] { removeActivityType(); });
    QObject::connect(m_resetImageButton, &QPushButton::clicked, content, [this] { useDefaultActivityImageForSelection(); });
    QObject::connect(cancelButton, &QPushButton::clicked, content, [this] { cancel(); });
    sheet->setCancelButton(cancelButton);
    QObject::connect(doneButton, &QPushButton::clicked, content, [this] { done(); });
    setWindow(sheet);
    // Sets the first state of the new buttons, since the selection observer runs only when the
    // selection changes.
    validateButtons();
}

void ActivityTypesEditorWindowController::configureNameCell(BRImageBadgeTextCell& cell, const QModelIndex& index) const
{
    const KesaActivityTypePtr type = m_model ? m_model->typeAtRow(index.row()) : nullptr;
    // The cell is reused from row to row, so the old image and badges are cleared before the early
    // return. Otherwise a row without a type or image would show those of the row drawn before it.
    cell.image = QImage();
    cell.badges.clear();
    if (!type) return;
    const bool selected = m_table && m_table->selectionModel()->isRowSelected(index.row(), {});
    // White on a selected row and black elsewhere, so that the image stands out from the row's
    // background.
    const platform::Color tint = selected ? platform::Color::calibratedWhite(1.0) : platform::Color::calibratedWhite(0.0);
    if (const auto image = m_types->imageForId(type->uniqueId(), tint, QSize(kTypesImageSize, kTypesImageSize))) cell.image = *image;
    for (const QString& badge : ActivityTypesEditorRules::usageBadges(*type)) cell.badges.emplace_back(badge);
}

// Filters the array controller's rows and leaves the collection alone, so hidden types still
// exist.
void ActivityTypesEditorWindowController::setSearchFilter(const QString& text)
{
    m_searchFilter = text;
    m_arrayController->setFilterPredicate(ActivityTypesEditorRules::filterPredicateForSearchText(platform::Value(text)));
}

std::vector<KesaActivityTypePtr> ActivityTypesEditorWindowController::selectedTypes() const
{
    std::vector<KesaActivityTypePtr> types;
    for (const platform::Value& value : m_arrayController->selectedObjects())
        if (auto type = value.toObject<KesaActivityType>()) types.push_back(std::move(type));
    return types;
}

void ActivityTypesEditorWindowController::validateButtons()
{
    const auto selected = selectedTypes();
    if (m_removeButton) m_removeButton->setEnabled(ActivityTypesEditorRules::canRemoveTypes(selected));
    if (m_resetImageButton) m_resetImageButton->setEnabled(ActivityTypesEditorRules::canResetImages(selected));
}

// The type is created in the collection, then added to the controller, which is rearranged so that
// the type takes its place under the current order and filter. If the collection returns no type,
// nothing changes.
void ActivityTypesEditorWindowController::addActivityType()
{
    const KesaActivityTypePtr type = m_types->addNewType();
    if (!type) return;
    m_arrayController->addObject(platform::Value(type));
    m_arrayController->rearrangeObjects();
    const platform::ValueArray& arranged = m_arrayController->arrangedObjects();
    for (size_t i = 0; i < arranged.size(); ++i) {
        // Looks for the very same object, not an equal one. If it ends up at arranged position 7,
        // row 7 is selected and scrolled to. If the search filter hides it, the loop finds nothing
        // and the selection is not set here.
        if (arranged[i].toObject().get() != type.get()) continue;
        m_arrayController->setSelectionIndexes(platform::IndexSet{int(i)});
        if (m_table) m_table->scrollTo(m_model->index(int(i), 0));
        return;
    }
}

void ActivityTypesEditorWindowController::removeActivityType()
{
    const auto selected = selectedTypes();
    // The rule behind the button's enabled state is tested again, so the method can be called from
    // elsewhere without removing types it should keep.
    if (!ActivityTypesEditorRules::canRemoveTypes(selected)) return;
    m_types->removeTypes(selected);
    // The list is rebuilt from the collection after the removal, so the table shows what the
    // collection really holds now.
    platform::ValueArray content;
    for (const KesaActivityTypePtr& type : m_types->sortedItems()) content.emplace_back(type);
    m_arrayController->setContent(std::move(content));
}

void ActivityTypesEditorWindowController::useDefaultActivityImageForSelection()
{
    for (const KesaActivityTypePtr& type : selectedTypes()) type->resetImage();
    if (m_model) m_model->refreshRows();
}

// Opens the shared color panel with the clicked type's color, or mid gray (0.5) if it has none.
// Colors picked later go to the types selected at that moment, which need not be the clicked row.
void ActivityTypesEditorWindowController::colorClick(int row)
{
    const KesaActivityTypePtr type = m_model ? m_model->typeAtRow(row) : nullptr;
    if (!type) return;
    m_settingColorInPanel = true;
    platform::ColorPanel::shared().takeOver(this, type->color().value_or(platform::Color::calibratedWhite(0.5)),
                                            [this](const platform::Color& color) { changeColor(color); });
    m_settingColorInPanel = false;
}

void ActivityTypesEditorWindowController::changeColor(const platform::Color& color)
{
    if (m_settingColorInPanel) return;
    for (const KesaActivityTypePtr& type : selectedTypes()) type->setColor(color);
    if (m_model) m_model->refreshRows();
}

void ActivityTypesEditorWindowController::done()
{
    // Taking the focus from an open cell editor makes Qt's delegate commit its text, so a
    // half-finished edit is kept when the sheet ends. This must come before the sheet is closed.
    if (isWindowLoaded()) window()->setFocus(Qt::OtherFocusReason);
    endSheetWithReturnCode(platform::ModalResponseOK);
}

// Ends the sheet without moving the focus first. Edits already written to the types are not undone
// here; the return code tells the outcome.
void ActivityTypesEditorWindowController::cancel() { endSheetWithReturnCode(platform::ModalResponseCancel); }

void ActivityTypesEditorWindowController::didEndSheet(platform::Window& sheet, int returnCode)
{
    // Gives the panel back as soon as the sheet has ended, so that it no longer changes types for
    // a closed sheet.
    platform::ColorPanel::shared().giveBack(this);
    BaseSheetController::didEndSheet(sheet, returnCode);
    // The delegate is told last, after the base class has finished, and no member is used after
    // the call. A delegate that does not implement this interface is skipped.
    if (auto* told = dynamic_cast<ActivityTypesEditorWindowControllerDelegate*>(delegate()))
        told->activityTypesEditorWindowControllerDidClose(*this);
}

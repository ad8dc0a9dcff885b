/*
 * Shows one equipment item's maintenance checks as editable table rows and writes what the user
 * types back to them. Choosing an item moves the observations over to it and refills the table;
 * adding, removing and resetting go to the store or the item first, and the rows are then read
 * again. A table row and the check at the same index in maintenanceChecks() belong together, so
 * both must keep one order. The m_filling flag tells the controller's own cell writes from the
 * user's. Observed changes come back through one callback, which refills the rows or previews a
 * sound.
 */
#include "src/app/views/EquipmentMaintenanceChecksViewController.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/graphics/Color.h"
#include "platform/notifications/SoundPlayer.h"
#include "src/core/settings/AppPreferences.h"
#include "src/presentation/browsing/EquipmentDetailsRules.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Observation contexts are compared by address in observeValueForKeyPath, so each registration
// must pass these very arrays; an equal text elsewhere would not match.
const char kCheckSoundContext[] = "kEquipmentMaintenanceChecksSoundChangeContext";
const char kChecksUnitOptionsContext[] = "kEquipmentMaintenanceChecksUnitOptionsChangeContext";
const char kChecksListContext[] = "kEquipmentMaintenanceChecksListChangeContext";
// Indexed by a check's type number, so the order is fixed: type 2, for example, takes the
// "UI-EQ-CK:Usages" title.
const char* const kCheckTypeKeys[] = {"UI-EQ-CK:Mileage", "UI-EQ-CK:Duration", "UI-EQ-CK:Usages", "UI-EQ-CK:Expiration"};
QString checksText(const char* key) { return platform::localized(QString::fromLatin1(key)); }
} // namespace

EquipmentMaintenanceChecksViewController::EquipmentMaintenanceChecksViewController(std::shared_ptr<KesaEquipment> equipment,
                                                                                   std::optional<QStringList> offeredSounds,
                                                                                   platform::SoundPlayer* player)
    : BRShapeWindowViewController(new QWidget()), m_equipment(std::move(equipment)), m_offeredSounds(std::move(offeredSounds)),
      m_player(player)
{
    QWidget* root = view();
    root->setObjectName(QStringLiteral("EquipmentMaintenanceChecks"));
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(10, 10, 10, 10);
    m_table = new QTableWidget(0, 5, root);
    m_table->setHorizontalHeaderLabels({checksText("UI-EQ-CK-COL:Type"), checksText("UI-EQ-CK-COL:Value"), checksText("UI-EQ-CK-COL:Unit"),
                                        checksText("UI-EQ-CK-COL:Message"), checksText("UI-EQ-CK-COL:Sound")});
    m_table->verticalHeader()->hide();
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setColumnWidth(3, 180);
    m_table->setMinimumSize(560, 160);
    // Handles cell edits. Changes made while reloadData fills the table are ignored, or the
    // displayed texts would be written back into the checks.
    QObject::connect(m_table, &QTableWidget::itemChanged, m_table, [this](QTableWidgetItem* cell) {
        if (m_filling || !m_item) return;
        const auto& checks = m_item->maintenanceChecks();
        // The row is checked against the list as it is now, since the table may still show rows
        // from before a change.
        if (cell->row() < 0 || size_t(cell->row()) >= checks.size()) return;
        MaintenanceCheck& check = *checks[size_t(cell->row())];
        // Columns 1, 3 and 4 are value, message and sound. Setting the sound may bring the
        // observer into play, which compares the name with the offered ones; trimming first stops
        // a stray space from spoiling that match.
        if (cell->column() == 1) check.setValueStr(cell->text());
        else if (cell->column() == 3) check.setMessage(cell->text());
        else if (cell->column() == 4) check.setSound(cell->text().trimmed());
    });
    layout->addWidget(m_table);
    auto* buttons = new QHBoxLayout;
    m_add = new QPushButton(QStringLiteral("+"), root);
    m_remove = new QPushButton(QStringLiteral("−"), root);
    m_reset = new QPushButton(checksText("UI:Button:Reset"), root);
    m_done = new QPushButton(checksText("UI:Button:Done"), root);
    m_done->setDefault(true);
    QObject::connect(m_add, &QPushButton::clicked, root, [this] { addRemoveCheck(0); });
    QObject::connect(m_remove, &QPushButton::clicked, root, [this] { addRemoveCheck(1); });
    QObject::connect(m_reset, &QPushButton::clicked, root, [this] { resetChecks(); });
    QObject::connect(m_done, &QPushButton::clicked, root, [this] { doneEdit(); });
    for (QPushButton* b : {m_add.data(), m_remove.data()}) b->setFixedWidth(32);
    buttons->addWidget(m_add);
    buttons->addWidget(m_remove);
    buttons->addStretch(1);
    buttons->addWidget(m_reset);
    buttons->addWidget(m_done);
    layout->addLayout(buttons);
    m_observations.add(AppPreferences::sharedPreferences(), QStringLiteral("unitOptions"), kChecksUnitOptionsContext);
    root->resize(root->sizeHint());
}

EquipmentMaintenanceChecksViewController::~EquipmentMaintenanceChecksViewController() { m_observations.removeAll(); }

// The old item's observations must end while m_item still points to it, because
// stopObservingChecks walks that item's list. A null item is allowed and leaves an empty table.
void EquipmentMaintenanceChecksViewController::editEquipment(const EquipmentPtr& item)
{
    stopObservingChecks();
    if (m_item) m_observations.removeAllOf(*m_item);
    m_item = item;
    if (m_item) m_observations.add(*m_item, QStringLiteral("maintenanceChecks"), kChecksListContext);
    observeChecks();
    reloadData();
}

void EquipmentMaintenanceChecksViewController::disconnectObject() { editEquipment(nullptr); }

// Adds one sound observation per check of the current item. Callers first end the earlier ones
// with stopObservingChecks.
void EquipmentMaintenanceChecksViewController::observeChecks()
{
    if (!m_item) return;
    for (const auto& check : m_item->maintenanceChecks()) m_observations.add(*check, QStringLiteral("sound"), kCheckSoundContext);
}

// Walks the list as it stands, so it must run before a check is removed or the item replaced; a
// check already gone from the list would not be reached.
void EquipmentMaintenanceChecksViewController::stopObservingChecks()
{
    if (!m_item) return;
    for (const auto& check : m_item->maintenanceChecks()) m_observations.removeAllOf(*check, kCheckSoundContext);
}

void EquipmentMaintenanceChecksViewController::fillRow(int row, const MaintenanceCheck& check)
{
    // A type outside 0 to 3 is shown with the title of type 0, which keeps the array index in
    // range; the check itself is not changed.
    const int type = check.type() >= 0 && check.type() < 4 ? check.type() : 0;
    const QStringList texts{checksText(kCheckTypeKeys[type]), check.valueStr(), check.valueUnit(), check.message(), check.sound()};
    QFont font = QApplication::font();
    font.setPointSizeF(QApplication::font().pointSizeF() * 0.9);
    // Bold and red are set together from the fired flag, and rowLooksFired tests both, so a change
    // of style here must be made there too.
    font.setBold(check.fired());
    const QColor colour = check.fired() ? BRColors::redColor().toQColor()
                                        : QApplication::palette().color(QPalette::Text);
    for (int column = 0; column < texts.size(); ++column) {
        auto* cell = new QTableWidgetItem(texts[column]);
        cell->setFont(font);
        cell->setForeground(colour);
        // Type and unit cannot be edited in place, and the itemChanged handler has no branch for
        // them.
        if (column == 0 || column == 2) cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
        m_table->setItem(row, column, cell);
    }
}

void EquipmentMaintenanceChecksViewController::reloadData()
{
    // Keeps the itemChanged handler quiet during the fill, and makes the list observer skip a
    // reload inside this one.
    m_filling = true;
    const int rows = m_item ? int(m_item->maintenanceChecks().size()) : 0;
    m_table->setRowCount(rows);
    for (int row = 0; row < rows; ++row) fillRow(row, *m_item->maintenanceChecks()[size_t(row)]);
    m_filling = false;
}

// Reads the drawn cell, not the check, so the answer is as old as the last fill. A row without a
// cell gives false.
bool EquipmentMaintenanceChecksViewController::rowLooksFired(int row) const
{
    const QTableWidgetItem* cell = m_table->item(row, 0);
    return cell && cell->font().bold() && cell->foreground().color() == BRColors::redColor().toQColor();
}

void EquipmentMaintenanceChecksViewController::selectCheckRow(int row)
{
    if (row < 0) m_table->clearSelection();
    else m_table->selectRow(row);
}

// The sound observations follow the list's contents, so they are taken off before the store
// changes it and put back afterwards; that way a new check is observed as well.
void EquipmentMaintenanceChecksViewController::addRemoveCheck(int segment)
{
    if (!m_item) return;
    stopObservingChecks();
    if (segment == 1) {
        // Single selection gives at most one row here; without one, nothing is removed, yet the
        // observations are still restored below.
        const QModelIndexList rows = m_table->selectionModel()->selectedRows();
        const auto& checks = m_item->maintenanceChecks();
        if (!rows.isEmpty() && size_t(rows.front().row()) < checks.size())
            m_equipment->removeMaintenanceCheck(checks[size_t(rows.front().row())], m_item);
    } else {
        m_equipment->addNewMaintenanceCheckToEquipment(m_item);
    }
    observeChecks();
    reloadData();
}

void EquipmentMaintenanceChecksViewController::resetChecks()
{
    if (!m_item) return;
    m_item->resetMaintenanceChecks();
    // The fired flag is not among the observed keys, so the rows must be refilled here to lose
    // their bold red.
    reloadData();
}

void EquipmentMaintenanceChecksViewController::observeValueForKeyPath(const QString&, platform::Object* object,
                                                                      const platform::ValueDictionary&, const void* context)
{
    if (context == kCheckSoundContext) {
        const auto* check = dynamic_cast<MaintenanceCheck*>(object);
        if (!check) return;
        // A list given at construction wins, even an empty one; otherwise the names are asked for
        // at each change.
        const QStringList offered = m_offeredSounds ? *m_offeredSounds : AppPreferences::sharedPreferences().systemSoundNames();
        if (EquipmentDetailsRules::mayPlaySound(check->sound(), offered))
            (m_player ? *m_player : platform::SoundPlayer::defaultPlayer()).playSoundNamed(check->sound());
    } else if (context == kChecksListContext) {
        if (!m_filling) reloadData();
    } else if (context == kChecksUnitOptionsContext) {
        // The cells hold texts copied at the last fill, so value and unit must be read again.
        reloadData();
    }
}

EquipmentMaintenanceChecksWindowController::EquipmentMaintenanceChecksWindowController(std::shared_ptr<KesaEquipment> equipment,
                                                                                       const EquipmentPtr& item,
                                                                                       std::optional<QStringList> offeredSounds,
                                                                                       platform::SoundPlayer* player)
{
    // The item is set before the content is handed to the window, so the rows are already filled
    // when it is installed.
    auto content = std::make_shared<EquipmentMaintenanceChecksViewController>(std::move(equipment), std::move(offeredSounds), player);
    content->editEquipment(item);
    setViewController(content);
}

EquipmentMaintenanceChecksViewController& EquipmentMaintenanceChecksWindowController::content() const
{
    // The unchecked cast rests on the constructor having installed this type; putting another view
    // controller in this window would break it.
    return static_cast<EquipmentMaintenanceChecksViewController&>(*viewController());
}

#pragma once

#include "BRFramework/widgets/BRShapeWindowController.h"
#include "platform/foundation/values/Observable.h"
#include "src/app/views/ViewObservations.h"
#include "src/core/store/equipment/KesaEquipment.h"

#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QStringList>
#include <memory>

class AppPreferences;
namespace platform {
class SoundPlayer;
}

// The maintenance checks of one item as a table (check, value, unit, message, sound), fired checks
// in bold red; add and remove (through the store, undoable), Reset (clears the fired flags) and
// Done. A check's sound changed to one of the names the program offers (the application settings'
// systemSoundNames) is played once as a preview through platform::SoundPlayer; any other name —
// documents and peers bring them — plays nothing.
//
// Lifetime: made by its popover with the collection and the item; observes the checks' "sound"
// while an item is shown and the units always, all ended with it. Main thread only.
class EquipmentMaintenanceChecksViewController : public BRShapeWindowViewController, private platform::KeyValueObserver {
public:
    // offeredSounds: the sound names the program offers (null: the application settings' list);
    // player: null for the default player.
    EquipmentMaintenanceChecksViewController(std::shared_ptr<KesaEquipment> equipment,
                                             std::optional<QStringList> offeredSounds = std::nullopt,
                                             platform::SoundPlayer* player = nullptr);
    ~EquipmentMaintenanceChecksViewController() override;

    const EquipmentPtr& equipment() const { return m_item; }
    void editEquipment(const EquipmentPtr& item);
    void disconnectObject() override;
    void cancelEdits() override {}

    QTableWidget* tableView() const { return m_table; }
    QPushButton* resetButton() const { return m_reset; }
    // The first selected check (none: -1 row).
    void selectCheckRow(int row);
    // Segment 1 removes the first selected check (nothing without one), any other adds a check.
    void addRemoveCheck(int segment);
    void resetChecks();
    void doneEdit() { finishEditing(); }
    // Whether a row is drawn as fired (bold red).
    bool rowLooksFired(int row) const;
    void reloadData();

protected:
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

private:
    void observeChecks();
    void stopObservingChecks();
    void fillRow(int row, const MaintenanceCheck& check);

    std::shared_ptr<KesaEquipment> m_equipment;
    EquipmentPtr m_item;
    std::optional<QStringList> m_offeredSounds;
    platform::SoundPlayer* m_player;
    ViewObservations m_observations{this};
    QPointer<QTableWidget> m_table;
    QPointer<QPushButton> m_add, m_remove, m_reset, m_done;
    bool m_filling = false;
};

// The maintenance-checks popover of one item.
class EquipmentMaintenanceChecksWindowController : public BRShapeWindowController {
public:
    EquipmentMaintenanceChecksWindowController(std::shared_ptr<KesaEquipment> equipment, const EquipmentPtr& item,
                                               std::optional<QStringList> offeredSounds = std::nullopt,
                                               platform::SoundPlayer* player = nullptr);
    EquipmentMaintenanceChecksViewController& content() const;
};

#pragma once

// A notification sink and a small observed equipment collection with an undo manager.

#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/dispatch/UserNotificationCenter.h"
#include "src/core/store/equipment/KesaEquipment.h"

#include <vector>

namespace equipmenttest {

// Keeps every scheduled reminder; installed as the default centre while it lives.
class NotificationSink : public platform::UserNotificationCenter {
public:
    NotificationSink() : m_previous(setDefaultCenter(this)) {}
    ~NotificationSink() override { setDefaultCenter(m_previous); }
    void scheduleNotification(const platform::UserNotification& notification) override { notes.push_back(notification); }
    std::vector<platform::UserNotification> notes;

private:
    platform::UserNotificationCenter* m_previous;
};

struct ObservedEquipment {
    platform::UndoManager undo;
    std::shared_ptr<KesaEquipment> equipment = std::make_shared<KesaEquipment>();
    ObservedEquipment()
    {
        undo.setGroupsByEvent(false);
        equipment->setUndoManager(&undo);
        equipment->startObservingData();
    }
    ~ObservedEquipment() { equipment->stopObservingData(); }
    // Runs one change as one undo step.
    template <class F>
    void step(F&& change)
    {
        undo.beginUndoGrouping();
        change();
        undo.endUndoGrouping();
    }
    EquipmentPtr add(const QString& name)
    {
        auto item = Equipment::equipmentNamed(name);
        step([&] { equipment->addEquipment(item); });
        return item;
    }
};

} // namespace equipmenttest

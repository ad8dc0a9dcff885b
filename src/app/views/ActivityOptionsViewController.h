#pragma once

#include "BRFramework/widgets/BRShapeWindowController.h"
#include "platform/appkit/Binding.h"

#include <memory>
#include <vector>

class Activity;
class KesaData;
class KesaEvent;
class QCheckBox;
class QPushButton;
namespace platform {
class ArrayController;
class SelectionProxy;
} // namespace platform

// The calculation options of the selected activities: six check boxes bound to all of them at
// once (differing values show the third state; a click sets all, one undo step named by the
// store), the estimated-power box enabled only where it applies, a button that recalculates the
// activities' values, and Done. Main thread only; the document outlives the popover.
class ActivityOptionsViewController : public BRShapeWindowViewController {
public:
    ActivityOptionsViewController(std::vector<std::shared_ptr<Activity>> activities, KesaData& data);
    ~ActivityOptionsViewController() override;

    bool estimatedPowerEnabled() const;
    QCheckBox* checkBoxForKey(const QString& key) const;
    QPushButton* recalculateButton() const { return m_recalculate; }
    QPushButton* doneButton() const { return m_done; }

    void recalculateProperties();
    void doneEdit() { finishEditing(); }
    void disconnectObject() override;
    void cancelEdits() override;

private:
    KesaData& m_data;
    std::vector<std::shared_ptr<Activity>> m_activities;
    std::shared_ptr<platform::ArrayController> m_controller;
    std::shared_ptr<platform::SelectionProxy> m_selection;
    platform::BindingSet m_bindings;
    std::vector<std::pair<QString, QCheckBox*>> m_boxes;
    QPushButton* m_recalculate = nullptr;
    QPushButton* m_done = nullptr;
};

class ActivityOptionsWindowController : public BRShapeWindowController {
public:
    ActivityOptionsWindowController(std::vector<std::shared_ptr<Activity>> activities, KesaData& data,
                                    QWidget* parentWindow, const QRectF& anchorFrame);
};

// The fields of one calendar event: name, date and time, all day, duration, location (with the
// document's used locations) and notes. Edits reach the event as they are made; the popover
// never adds the event itself: a new event is confirmed by the save button ("UI-EVENTS:Add
// Event"), which sets wantsEventAdded, and the window adds it when the popover has closed. Escape
// or Cancel adds nothing. The popover stays open when another window becomes key.
class EventDetailsViewController : public BRShapeWindowViewController {
public:
    EventDetailsViewController(KesaData& data, std::shared_ptr<KesaEvent> event, bool isNewEvent);
    ~EventDetailsViewController() override;

    const std::shared_ptr<KesaEvent>& event() const { return m_event; }
    bool isNewEvent() const { return m_isNewEvent; }
    bool wantsEventAdded() const { return m_wantsEventAdded; }
    QString saveButtonTitle() const;
    QPushButton* saveButton() const { return m_save; }
    const platform::BindingSet& bindings() const { return m_bindings; }

    void doneEdit();
    void cancelEdit() { cancelEditing(); }
    void cancelEdits() override;

private:
    KesaData& m_data;
    std::shared_ptr<KesaEvent> m_event;
    bool m_isNewEvent;
    bool m_wantsEventAdded = false;
    platform::BindingSet m_bindings;
    QPushButton* m_save = nullptr;
};

class EventDetailsWindowController : public BRShapeWindowController {
public:
    EventDetailsWindowController(KesaData& data, std::shared_ptr<KesaEvent> event, bool isNewEvent,
                                 QWidget* parentWindow, const QRectF& anchorFrame);
    EventDetailsViewController& content() const;
    const std::shared_ptr<KesaEvent>& event() const { return content().event(); }
    bool wantsEventAdded() const { return content().wantsEventAdded(); }
};

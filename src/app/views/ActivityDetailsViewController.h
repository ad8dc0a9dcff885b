#pragma once

#include "platform/appkit/Binding.h"
#include "platform/foundation/dispatch/MainQueue.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "src/presentation/browsing/ActivityDetailsModel.h"

#include <QObject>
#include <QWidget>
#include <QPointer>
#include <memory>
#include <vector>

class Activity;
class BRFixedBindingComboBox;
class KesaData;
class QComboBox;
class QDateTimeEdit;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QToolButton;
class QWidget;
namespace platform {
class TokenField;
}

// The editor of one or several activities' own values: type, date and zone, distance, speeds or
// paces, place and region, mood, constitution, intensity, equipment and tags as tokens, notes and
// the lock. Its widgets are bound (one binding table) to the selection of the model's activities;
// a field left untouched over differing values keeps each activity's value, and every edit is one
// undo step of the document.
//
// - The distance, speed and pace fields and their unit labels follow the first activity's type
//   (swim, nautical or standard units), rebound when the type changes.
// - The date is shown in the first selected activity's valid zone; a zone change keeps the moment;
//   over several activities the first date is the placeholder and a new date applies to all.
// - Equipment tokens: a name no item has stays a pending token until commitEditing (Done, Add),
//   which creates the item (with the first activity's type) in the same undo step as the
//   assignment and shows the "added" message, which fades out 5 s later on the interface clock;
//   discardEditing (Escape, Cancel) creates nothing.
// - A Ctrl+Shift click on the map of the own document sets the region (the notice of any other
//   document's map is ignored).
//
// Lifetimes: a view made with a parent belongs to it (popover or sheet); one made without is the
// controller's and goes with it. The document outlives the controller. Main thread only.
class ActivityDetailsViewController : public QObject {
    Q_OBJECT
public:
    ActivityDetailsViewController(KesaData& data, std::vector<std::shared_ptr<Activity>> activities,
                                  QWidget* parent = nullptr);
    ~ActivityDetailsViewController() override;

    QWidget* view() const { return m_view; }
    ActivityDetailsModel& model() const { return *m_model; }
    // The coloured top area and its colour (the first activity's type colour).
    QWidget* topContainerView() const { return m_top; }
    std::optional<platform::Color> topContainerViewColor() const { return m_model->topColor(); }

    bool lockButtonHidden() const { return m_lockHidden; }
    void setLockButtonHidden(bool hidden);

    // Commits the field being edited and the pending equipment tokens; discards both.
    void commitEditing();
    void discardEditing();
    // Commits, then lets go of the activities' observation (the popover or sheet is closing).
    void disconnectObject();

    // The message announcing new equipment, and whether it shows (opacity above 0).
    QLabel* equipmentAddedMessage() const { return m_addedMessage; }
    double equipmentAddedMessageOpacity() const;

    // Widgets, for the binding table, the window and the tests.
    QComboBox* typePopUp() const { return m_type; }
    QDateTimeEdit* datePicker() const { return m_date; }
    QComboBox* timeZonePopUp() const { return m_zone; }
    QLineEdit* distanceField() const { return m_distance; }
    QLabel* distanceUnitLabel() const { return m_distanceUnit; }
    QLabel* paceUnitLabel() const { return m_paceUnit; }
    QLineEdit* averagePaceField() const { return m_avgPace; }
    BRFixedBindingComboBox* locationCombo() const { return m_location; }
    BRFixedBindingComboBox* moodCombo() const { return m_mood; }
    QLineEdit* divisionField() const { return m_division; }
    QLineEdit* cityField() const { return m_city; }
    platform::TokenField* equipmentField() const { return m_equipment; }
    platform::TokenField* tagsField() const { return m_tags; }
    QPushButton* velocityDisplayButton() const { return m_velocityButton; }
    QToolButton* lockButton() const { return m_lock; }
    QPushButton* resetRegionButton() const { return m_resetRegion; }
    const platform::BindingSet& bindings() const { return m_bindings; }

private:
    void buildView();
    QWidget* buildBasics();
    QWidget* buildDetails();
    void establishBindings();
    void establishDynamicBindings();
    void observeSelection();
    void typeChanged();
    void updateDatePicker();
    void updateTopColor();
    void updateLock();
    void updateVelocityDisplay();
    void showEquipmentAdded(const QStringList& names);
    void fadeAddedMessage(double to);
    void equipmentTokensEdited();
    void fillEquipmentMenu();
    void loadEquipmentTokens();

    KesaData& m_data;
    std::unique_ptr<ActivityDetailsModel> m_model;
    platform::BindingSet m_bindings;
    std::vector<platform::KeyValueSource::Observation> m_observations;
    platform::NotificationCenter::Token m_mapNotice = 0;
    bool m_lockHidden = false;
    bool m_equipmentPending = false;
    ActivityUnitChoice m_units;

    QPointer<QWidget> m_view;
    QWidget* m_top = nullptr;
    QTabWidget* m_tabs = nullptr;
    QLabel* m_typeIcon = nullptr;
    QComboBox* m_type = nullptr;
    QDateTimeEdit* m_date = nullptr;
    QComboBox* m_zone = nullptr;
    QLineEdit* m_distance = nullptr;
    QLineEdit* m_totalDistance = nullptr;
    QLabel* m_distanceUnit = nullptr;
    QLabel* m_totalDistanceUnit = nullptr;
    QLineEdit* m_avgSpeed = nullptr;
    QLineEdit* m_minSpeed = nullptr;
    QLineEdit* m_maxSpeed = nullptr;
    QLineEdit* m_avgPace = nullptr;
    QLineEdit* m_minPace = nullptr;
    QLineEdit* m_maxPace = nullptr;
    QLabel* m_speedUnit = nullptr;
    QLabel* m_paceUnit = nullptr;
    QWidget* m_speedRow = nullptr;
    QWidget* m_paceRow = nullptr;
    QPushButton* m_velocityButton = nullptr;
    BRFixedBindingComboBox* m_location = nullptr;
    BRFixedBindingComboBox* m_route = nullptr;
    BRFixedBindingComboBox* m_mood = nullptr;
    BRFixedBindingComboBox* m_constitution = nullptr;
    BRFixedBindingComboBox* m_intensity = nullptr;
    QComboBox* m_country = nullptr;
    QLineEdit* m_division = nullptr;
    QLineEdit* m_city = nullptr;
    QPushButton* m_resetRegion = nullptr;
    platform::TokenField* m_equipment = nullptr;
    QToolButton* m_equipmentMenu = nullptr;
    QLabel* m_addedMessage = nullptr;
    platform::TokenField* m_tags = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    QToolButton* m_lock = nullptr;
    std::shared_ptr<class BRValueAnimation> m_fade;
    platform::CancellationToken m_hideMessage;
};

#include "src/app/views/ActivityOptionsViewController.h"

#include "platform/appkit/DateTimeEditFormat.h"
#include "platform/foundation/text/ArrayController.h"
#include "platform/foundation/text/SelectionProxy.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataRecalculation.h"
#include "src/core/store/KesaDataRecorder.h"
#include "src/core/store/KesaDataServices.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/collections/KesaEvent.h"
#include "src/core/units/TimeIntervalValueTransformer.h"
#include "src/presentation/browsing/NewActivityPrefill.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The options, in the order of the check boxes.
const std::pair<const char*, const char*> kOptions[] = {
    {"usesStopDetection", "UI:Options:Stop Detection"},
    {"usesElevationCorrection", "UI:Options:Elevation Correction"},
    {"usesOriginalLapData", "UI:Options:Original Lap Data"},
    {"useForBestsHistory", "UI:Options:Use for Bests History"},
    {"usesSpeedSensorDataIfAvailable", "UI:Options:Speed Sensor Data"},
    {"usesEstimatedPowerInformation", "UI:Options:Estimated Power"},
};

platform::BindingOptions mixed()
{
    platform::BindingOptions options;
    options.multipleValuesPlaceholder = platform::localized(QStringLiteral("UI:Placeholder:Multiple Values"));
    return options;
}

} // namespace

ActivityOptionsViewController::ActivityOptionsViewController(std::vector<std::shared_ptr<Activity>> activities, KesaData& data)
    : BRShapeWindowViewController(new QWidget()), m_data(data), m_activities(std::move(activities)),
      m_controller(std::make_shared<platform::ArrayController>())
{
    platform::ValueArray content;
    for (const auto& activity : m_activities) content.push_back(platform::Value(platform::ObjectPtr(activity)));
    m_controller->setContent(content);
    platform::IndexSet all;
    if (!content.empty()) all.insertRange(0, int(content.size()) - 1);
    m_controller->setSelectionIndexes(all);
    m_selection = std::make_shared<platform::SelectionProxy>(m_controller, data.undoManager(),
                                                             &KesaDataRecorder::undoNameForActivityKey);

    QWidget* root = view();
    root->setObjectName(QStringLiteral("ActivityOptions"));
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(16, 14, 16, 12);
    for (const auto& [key, title] : kOptions) {
        auto* box = new QCheckBox(platform::localized(QString::fromUtf8(title)), root);
        box->setObjectName(QString::fromLatin1(key));
        layout->addWidget(box);
        m_boxes.emplace_back(QString::fromLatin1(key), box);
        m_bindings.add(platform::Binding::bind(box, m_selection, QString::fromLatin1(key), mixed()));
    }
    checkBoxForKey(QStringLiteral("usesEstimatedPowerInformation"))->setEnabled(estimatedPowerEnabled());
    auto* buttons = new QHBoxLayout;
    m_recalculate = new QPushButton(platform::localized(QStringLiteral("UI:Options:Recalculate")), root);
    m_done = new QPushButton(platform::localized(QStringLiteral("UI:Button:Done")), root);
    m_done->setDefault(true);
    QObject::connect(m_recalculate, &QPushButton::clicked, root, [this] { recalculateProperties(); });
    QObject::connect(m_done, &QPushButton::clicked, root, [this] { doneEdit(); });
    buttons->addWidget(m_recalculate);
    buttons->addStretch(1);
    buttons->addWidget(m_done);
    layout->addLayout(buttons);
    root->resize(root->sizeHint());
}

ActivityOptionsViewController::~ActivityOptionsViewController()
{
    for (platform::Binding* binding : m_bindings.bindings()) platform::Binding::unbind(binding->widget());
}

bool ActivityOptionsViewController::estimatedPowerEnabled() const
{
    return m_data.activityTypes() && ActivityEditingRules::estimatedPowerEnabled(m_activities, *m_data.activityTypes());
}

QCheckBox* ActivityOptionsViewController::checkBoxForKey(const QString& key) const
{
    for (const auto& [name, box] : m_boxes)
        if (name == key) return box;
    return nullptr;
}

void ActivityOptionsViewController::recalculateProperties()
{
    KesaDataRecalculation::calculatePropertiesForActivities(m_activities, m_data.documentServices(), false);
}

void ActivityOptionsViewController::disconnectObject()
{
    m_bindings.commitEditing();
}

void ActivityOptionsViewController::cancelEdits()
{
    m_bindings.discardEditing();
}

ActivityOptionsWindowController::ActivityOptionsWindowController(std::vector<std::shared_ptr<Activity>> activities,
                                                                 KesaData& data, QWidget* parentWindow,
                                                                 const QRectF& anchorFrame)
    : BRShapeWindowController(parentWindow, anchorFrame)
{
    setViewController(std::make_shared<ActivityOptionsViewController>(std::move(activities), data));
}

// ---------------------------------------------------------------------------------------------
// Event details

EventDetailsViewController::EventDetailsViewController(KesaData& data, std::shared_ptr<KesaEvent> event, bool isNewEvent)
    : BRShapeWindowViewController(new QWidget()), m_data(data), m_event(std::move(event)), m_isNewEvent(isNewEvent)
{
    QWidget* root = view();
    root->setObjectName(QStringLiteral("EventDetails"));
    auto* layout = new QVBoxLayout(root);
    layout->setContentsMargins(16, 14, 16, 12);
    auto* form = new QFormLayout;
    auto source = std::make_shared<platform::ObservableKeyValueSource>(m_event);

    auto* name = new QLineEdit(root);
    auto* date = new QDateTimeEdit(root);
    date->setCalendarPopup(true);
    date->setDisplayFormat(platform::dateTimeEditFormat());
    auto* allDay = new QCheckBox(platform::localized(QStringLiteral("UI-EVENTS:All Day")), root);
    auto* duration = new QLineEdit(root);
    auto* location = new QComboBox(root);
    location->addItems(m_data.selectionChoices().locations());
    auto* notes = new QPlainTextEdit(root);
    notes->setMaximumHeight(80);
    form->addRow(platform::localized(QStringLiteral("UI-EVENTS:Name")), name);
    form->addRow(platform::localized(QStringLiteral("UI-EVENTS:Date")), date);
    form->addRow(QString(), allDay);
    form->addRow(platform::localized(QStringLiteral("UI-EVENTS:Duration")), duration);
    form->addRow(platform::localized(QStringLiteral("UI-EVENTS:Location")), location);
    form->addRow(platform::localized(QStringLiteral("UI-EVENTS:Notes")), notes);
    layout->addLayout(form);

    platform::BindingOptions durationOptions;
    durationOptions.transformer = std::make_shared<TimeIntervalValueTransformer>();
    m_bindings.add(platform::Binding::bind(name, source, QStringLiteral("name")));
    m_bindings.add(platform::Binding::bind(date, source, QStringLiteral("date")));
    m_bindings.add(platform::Binding::bind(allDay, source, QStringLiteral("allDay")));
    m_bindings.add(platform::Binding::bind(duration, source, QStringLiteral("duration"), durationOptions));
    m_bindings.add(platform::Binding::bindComboBox(location, source, QStringLiteral("location")));
    // Styled notes are shown, never replaced by plain text.
    m_bindings.add(platform::Binding::bind(notes, source, QStringLiteral("notes")));
    const platform::Value stored = m_event->notes();
    notes->setReadOnly(!stored.isNull() && !stored.isString());

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton(platform::localized(QStringLiteral("UI:Button:Cancel")), root);
    m_save = new QPushButton(saveButtonTitle(), root);
    m_save->setDefault(true);
    QObject::connect(cancel, &QPushButton::clicked, root, [this] { cancelEdit(); });
    QObject::connect(m_save, &QPushButton::clicked, root, [this] { doneEdit(); });
    buttons->addWidget(cancel);
    buttons->addWidget(m_save);
    layout->addLayout(buttons);
    root->resize(360, root->sizeHint().height());
}

EventDetailsViewController::~EventDetailsViewController()
{
    for (platform::Binding* binding : m_bindings.bindings()) platform::Binding::unbind(binding->widget());
}

QString EventDetailsViewController::saveButtonTitle() const
{
    return ActivityEditingRules::eventSaveButtonTitle(m_isNewEvent);
}

void EventDetailsViewController::doneEdit()
{
    if (m_isNewEvent) m_wantsEventAdded = true;
    m_bindings.commitEditing();
    finishEditing();
}

void EventDetailsViewController::cancelEdits()
{
    m_bindings.discardEditing();
}

EventDetailsWindowController::EventDetailsWindowController(KesaData& data, std::shared_ptr<KesaEvent> event,
                                                           bool isNewEvent, QWidget* parentWindow,
                                                           const QRectF& anchorFrame)
    : BRShapeWindowController(parentWindow, anchorFrame)
{
    setPreferredAnchorEdge(BRRectEdge::MaxX);
    setClosesWhenLoosingKey(false);
    setViewController(std::make_shared<EventDetailsViewController>(data, std::move(event), isNewEvent));
}

EventDetailsViewController& EventDetailsWindowController::content() const
{
    return static_cast<EventDetailsViewController&>(*viewController());
}

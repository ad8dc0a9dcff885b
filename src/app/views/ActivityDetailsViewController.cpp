/*
 * Builds the form that shows and edits one or several activities, and ties its fields to the
 * model's selection object. Most fields go through bindings: a fixed table for those with
 * unchanging units, and a second set for distance, speed and pace that is made again when the
 * activity type brings other units. Observations of the selection refresh what is not bound, such
 * as the colour, the padlock and the date's time zone. Equipment takes its own path: token edits
 * only set a pending flag, and commitEditing writes them to the model, reloads the field and
 * announces new items in a fading message.
 */
#include "src/app/views/ActivityDetailsViewController.h"
#include "src/app/views/PadlockIcon.h"

#include "BRFramework/BRColorAdjustments.h"
#include "BRFramework/controls/BRValueAnimation.h"
#include "BRFramework/geo/BRMapCountryCode.h"
#include "BRFramework/geo/BRMapCountryIndex.h"
#include "BRFramework/widgets/BRFixedBindingComboBox.h"
#include "platform/appkit/DateTimeEditFormat.h"
#include "platform/appkit/TokenField.h"
#include "platform/foundation/text/ArrayController.h"
#include "platform/foundation/text/BindingMarkers.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/SelectionProxy.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/presentation/browsing/MapContextInfo.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QCompleter>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QStringListModel>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

using platform::Binding;
using platform::BindingOptions;
using platform::Value;

// The message announcing new equipment: faded in over 0.5 s, out 5 s later over 0.5 s.
constexpr double kFadeDuration = 0.5;
constexpr double kMessageDuration = 5.0;

QString text(const char* key) { return platform::localized(QString::fromUtf8(key)); }

// The bindings here start from these options, so a field can show a localized text in place of a
// value when the activities disagree or none is selected.
BindingOptions placeholders()
{
    BindingOptions options;
    options.multipleValuesPlaceholder = text("UI:Placeholder:Multiple Values");
    options.noSelectionPlaceholder = text("UI:Placeholder:No Selection");
    return options;
}

BindingOptions withTransformer(std::shared_ptr<platform::ValueTransformer> transformer)
{
    BindingOptions options = placeholders();
    options.transformer = std::move(transformer);
    return options;
}

QLineEdit* numberField(QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setAlignment(Qt::AlignRight);
    field->setMinimumWidth(110);
    field->setMaximumWidth(120);
    return field;
}

// Completes from whatever list the function gives when the field is edited.
void completeFrom(QLineEdit* field, std::function<std::optional<QStringList>()> candidates)
{
    // Model and completer are children of the field and go with it, so the plain model pointer in
    // the lambda below lasts as long as the connection.
    auto* model = new QStringListModel(field);
    auto* completer = new QCompleter(model, field);
    completer->setCaseSensitivity(Qt::CaseInsensitive);
    field->setCompleter(completer);
    // textEdited reports the user's typing but not setText, so text written by a program does not
    // fetch candidates. When the function gives no list, the suggestions are emptied.
    QObject::connect(field, &QLineEdit::textEdited, field, [model, candidates = std::move(candidates)] {
        model->setStringList(candidates().value_or(QStringList()));
    });
}

// Reports the animation's eased progress to a function while the view lives.
class FadeTarget : public BRValueAnimationDelegate {
public:
    explicit FadeTarget(std::function<void(double)> step) : m_step(std::move(step)) {}
    void valueAnimation(BRValueAnimation&, float progress, const Value&) override { m_step(progress); }

private:
    std::function<void(double)> m_step;
};

} // namespace

// The order of the calls matters: the bindings need the widgets from buildView, and
// establishDynamicBindings stores the units that typeChanged compares against once
// observeSelection is active. The update calls then set the first state of what is not bound. The
// QObject gets no parent, so only the view belongs to parent and the controller has to be deleted
// by its owner; data is kept by reference and must outlive it.
ActivityDetailsViewController::ActivityDetailsViewController(KesaData& data, std::vector<std::shared_ptr<Activity>> activities,
                                                             QWidget* parent)
    : QObject(nullptr), m_data(data), m_model(std::make_unique<ActivityDetailsModel>(data, std::move(activities)))
{
    m_view = new QWidget(parent);
    m_view->setObjectName(QStringLiteral("ActivityDetailsView"));
    buildView();
    establishBindings();
    establishDynamicBindings();
    observeSelection();
    updateDatePicker();
    updateTopColor();
    updateLock();
    updateVelocityDisplay();
    loadEquipmentTokens();
    // The region from a Ctrl+Shift click on the map: the notice of the own document's map only.
    m_mapNotice = platform::NotificationCenter::defaultCenter().addObserver(
        kTrackViewControllerContextInfoNotificationName, nullptr, [this](const platform::Notification& notice) {
            m_model->applyMapContextInfo(notice.sender, notice.userInfo);
        });
}

// Ends first what could call back into this object: the map notice, the delayed hiding, the
// running fade, the observations and the bindings. m_view turns null by itself if its container
// has already deleted it. commitEditing is not called here, so edits to be kept need it, or
// disconnectObject, beforehand.
ActivityDetailsViewController::~ActivityDetailsViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(m_mapNotice);
    m_hideMessage.cancel();
    if (m_fade) m_fade->stopAnimation();
    m_observations.clear();
    for (Binding* binding : m_bindings.bindings()) Binding::unbind(binding->widget());
    // A view placed in no container is the controller's own.
    if (m_view && !m_view->parent()) delete m_view.data();
}

// ---------------------------------------------------------------------------------------------
// The view

void ActivityDetailsViewController::buildView()
{
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_top = buildBasics();
    layout->addWidget(m_top);
    m_tabs = new QTabWidget(m_view);
    m_tabs->addTab(buildDetails(), text("UI:ActivityDetails:Details"));
    auto* notesPage = new QWidget;
    auto* notesLayout = new QVBoxLayout(notesPage);
    m_notes = new QPlainTextEdit(notesPage);
    m_notes->setObjectName(QStringLiteral("notes"));
    notesLayout->addWidget(m_notes);
    m_tabs->addTab(notesPage, text("UI:ActivityDetails:Notes"));
    layout->addWidget(m_tabs);
}

QWidget* ActivityDetailsViewController::buildBasics()
{
    auto* top = new QWidget(m_view);
    top->setObjectName(QStringLiteral("basicContainer"));
    // Without this the widget would not paint the palette's Window colour that updateTopColor
    // sets.
    top->setAutoFillBackground(true);
    auto* form = new QFormLayout(top);
    form->setContentsMargins(14, 12, 14, 10);

    auto* typeRow = new QHBoxLayout;
    m_typeIcon = new QLabel(top);
    m_typeIcon->setFixedSize(28, 28);
    m_type = new QComboBox(top);
    m_lock = new QToolButton(top);
    m_lock->setObjectName(QStringLiteral("lockButton"));
    connect(m_lock, &QToolButton::clicked, this, [this] {
        m_model->toggleLock();
        updateLock();
    });
    typeRow->addWidget(m_typeIcon);
    typeRow->addWidget(m_type, 1);
    typeRow->addWidget(m_lock);
    form->addRow(text("UI:ActivityDetails:Type"), typeRow);

    auto* dateRow = new QHBoxLayout;
    m_date = new QDateTimeEdit(top);
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(platform::dateTimeEditFormat());
    m_zone = new QComboBox(top);
    m_zone->setMaximumWidth(220);
    dateRow->addWidget(m_date);
    dateRow->addWidget(m_zone, 1);
    form->addRow(text("UI:ActivityDetails:Date"), dateRow);

    auto* distanceRow = new QHBoxLayout;
    m_distance = numberField(top);
    m_distanceUnit = new QLabel(top);
    m_totalDistance = numberField(top);
    m_totalDistanceUnit = new QLabel(top);
    distanceRow->addWidget(m_distance);
    distanceRow->addWidget(m_distanceUnit);
    distanceRow->addSpacing(12);
    distanceRow->addWidget(new QLabel(text("UI:ActivityDetails:Total"), top));
    distanceRow->addWidget(m_totalDistance);
    distanceRow->addWidget(m_totalDistanceUnit);
    distanceRow->addStretch(1);
    form->addRow(text("UI:ActivityDetails:Distance"), distanceRow);

    // Builds one row and fills the four members through the references, so speed and pace come out
    // alike. Both rows exist all the time, and updateVelocityDisplay shows one of them.
    auto velocityRow = [top](QLineEdit*& avg, QLineEdit*& min, QLineEdit*& max, QLabel*& unit) {
        auto* row = new QWidget(top);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        avg = numberField(row);
        min = numberField(row);
        max = numberField(row);
        unit = new QLabel(row);
        for (QLineEdit* field : {avg, min, max}) h->addWidget(field);
        h->addWidget(unit);
        h->addStretch(1);
        return row;
    };
    m_speedRow = velocityRow(m_avgSpeed, m_minSpeed, m_maxSpeed, m_speedUnit);
    m_paceRow = velocityRow(m_avgPace, m_minPace, m_maxPace, m_paceUnit);
    auto* velocity = new QVBoxLayout;
    velocity->addWidget(m_speedRow);
    velocity->addWidget(m_paceRow);
    m_velocityButton = new QPushButton(top);
    connect(m_velocityButton, &QPushButton::clicked, this, [this] {
        m_model->toggleVelocityDisplay();
        updateVelocityDisplay();
    });
    velocity->addWidget(m_velocityButton, 0, Qt::AlignLeft);
    form->addRow(text("UI:ActivityDetails:Avg / Min / Max"), velocity);
    return top;
}

QWidget* ActivityDetailsViewController::buildDetails()
{
    auto* page = new QWidget;
    auto* form = new QFormLayout(page);
    auto combo = [page](const char* name) {
        auto* box = new BRFixedBindingComboBox(page);
        box->setObjectName(QString::fromLatin1(name));
        // Keeps Qt from adding typed text to the list on Return; the choices are those put in by
        // establishBindings.
        box->setInsertPolicy(QComboBox::NoInsert);
        return box;
    };
    m_location = combo("location");
    m_route = combo("route");
    form->addRow(text("UI:ActivityDetails:Location"), m_location);
    form->addRow(text("UI:ActivityDetails:Route"), m_route);

    auto* regionRow = new QHBoxLayout;
    m_country = new QComboBox(page);
    m_division = new QLineEdit(page);
    m_city = new QLineEdit(page);
    m_resetRegion = new QPushButton(text("UI:ActivityDetails:Reset Region"), page);
    connect(m_resetRegion, &QPushButton::clicked, this, [this] { m_model->resetRegionInfo(); });
    regionRow->addWidget(m_country, 2);
    regionRow->addWidget(m_division, 2);
    regionRow->addWidget(m_city, 2);
    regionRow->addWidget(m_resetRegion);
    form->addRow(text("UI:ActivityDetails:Region"), regionRow);
    completeFrom(m_division, [this] { return m_model->divisionCompletions(); });
    completeFrom(m_city, [this] { return m_model->cityCompletions(); });

    m_mood = combo("mood");
    m_constitution = combo("constitution");
    m_intensity = combo("intensity");
    form->addRow(text("UI:ActivityDetails:Mood"), m_mood);
    form->addRow(text("UI:ActivityDetails:Constitution"), m_constitution);
    form->addRow(text("UI:ActivityDetails:Intensity"), m_intensity);

    auto* equipmentRow = new QHBoxLayout;
    m_equipment = new platform::TokenField(page);
    m_equipment->setObjectName(QStringLiteral("equipmentIds"));
    m_equipmentMenu = new QToolButton(page);
    m_equipmentMenu->setText(QStringLiteral("…"));
    m_equipmentMenu->setPopupMode(QToolButton::InstantPopup);
    auto* menu = new QMenu(m_equipmentMenu);
    m_equipmentMenu->setMenu(menu);
    // Filled just before it opens, so that the check marks show the current state of the
    // activities.
    connect(menu, &QMenu::aboutToShow, this, [this] { fillEquipmentMenu(); });
    equipmentRow->addWidget(m_equipment, 1);
    equipmentRow->addWidget(m_equipmentMenu, 0, Qt::AlignTop);
    form->addRow(text("UI:ActivityDetails:Equipment"), equipmentRow);
    m_addedMessage = new QLabel(page);
    m_addedMessage->setObjectName(QStringLiteral("equipmentAddedMessage"));
    // The message is hidden by opacity and not by visibility, so its row keeps its place in the
    // form. fadeAddedMessage casts the label's effect to this class, so no other kind may be set
    // on it.
    auto* effect = new QGraphicsOpacityEffect(m_addedMessage);
    effect->setOpacity(0.0);
    m_addedMessage->setGraphicsEffect(effect);
    form->addRow(QString(), m_addedMessage);

    platform::TokenField::Delegate equipment;
    // A token is a map with the keys "id" and "pending". displayText below, loadEquipmentTokens
    // and commitEditing use the same keys, so a change of either has to be made in all of them. An
    // invalid variant tells that the model gave no token for the text.
    equipment.representedObject = [this](const QString& typed) -> QVariant {
        const auto token = m_model->equipmentTokenForText(typed);
        if (!token) return {};
        QVariantMap object;
        object.insert(QStringLiteral("id"), token->equipmentId);
        object.insert(QStringLiteral("pending"), token->pendingName);
        return object;
    };
    equipment.displayText = [this](const QVariant& object) {
        const QVariantMap map = object.toMap();
        return m_model->displayText(
            EquipmentToken{map.value(QStringLiteral("id")).toString(), map.value(QStringLiteral("pending")).toString()});
    };
    equipment.completions = [this](const QString& typed) { return m_model->equipmentCompletions(typed).value_or(QStringList()); };
    m_equipment->setDelegate(equipment);
    // Unlike the tags, equipment is not bound: an edit only sets a flag, and commitEditing writes
    // the tokens.
    connect(m_equipment, &platform::TokenField::objectsChanged, this, [this] { equipmentTokensEdited(); });

    m_tags = new platform::TokenField(page);
    m_tags->setObjectName(QStringLiteral("tags"));
    platform::TokenField::Delegate tags;
    tags.completions = [this](const QString& typed) { return m_model->tagCompletions(typed).value_or(QStringList()); };
    m_tags->setDelegate(tags);
    form->addRow(text("UI:ActivityDetails:Tags"), m_tags);
    return page;
}

// ---------------------------------------------------------------------------------------------
// The binding table

namespace {

// One row of the editor's binding table: a field, the key of the selected activities it shows and
// edits, and how (pop-ups choose among values; combo boxes also list the document's choices).
struct BindingRow {
    // The kind decides the class that bindRow casts the widget to, unchecked, so it has to match
    // the widget's real class.
    enum class Kind { PopUp, ComboBox, DateTime, Line, Tokens, PlainText };
    QWidget* widget;
    const char* keyPath;
    Kind kind;
    std::vector<std::pair<QString, Value>> choices = {};
};

// Only pop-ups take the row's choices; combo boxes get their lists in establishBindings. The
// switch has no default, so a compiler that warns about unhandled enum values points out a new
// kind left out here.
Binding* bindRow(const BindingRow& row, const Binding::SourcePtr& source, const BindingOptions& options)
{
    const QString key = QString::fromLatin1(row.keyPath);
    switch (row.kind) {
    case BindingRow::Kind::PopUp: return Binding::bindPopUp(static_cast<QComboBox*>(row.widget), source, key, row.choices, options);
    case BindingRow::Kind::ComboBox: return Binding::bindComboBox(static_cast<QComboBox*>(row.widget), source, key, options);
    case BindingRow::Kind::DateTime: return Binding::bind(static_cast<QDateTimeEdit*>(row.widget), source, key, options);
    case BindingRow::Kind::Line: return Binding::bind(static_cast<QLineEdit*>(row.widget), source, key, options);
    case BindingRow::Kind::Tokens: return Binding::bind(static_cast<platform::TokenField*>(row.widget), source, key, options);
    case BindingRow::Kind::PlainText: return Binding::bind(static_cast<QPlainTextEdit*>(row.widget), source, key, options);
    }
    return nullptr;
}

std::vector<std::pair<QString, Value>> typeChoices(const KesaData& data)
{
    std::vector<std::pair<QString, Value>> types;
    if (data.activityTypes())
        for (const auto& type : data.activityTypes()->sortedItems()) types.emplace_back(type->localizedName(), Value(type->uniqueId()));
    return types;
}

// A pop-up's menu as wide as its longest choice, so that a long time-zone or country name reads
// whole there however narrow the closed box is; the box tells its whole choice as its tip.
void showChoicesWhole(QComboBox* popUp)
{
    QAbstractItemView* menu = popUp->view();
    menu->setTextElideMode(Qt::ElideNone);
    const int scrollBar = menu->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, menu);
    // sizeHintForColumn measures the entries present now, so the box must be filled first. A
    // longest entry of 300 pixels with a scroll bar of 15 and a frame of 1 gives 300 + 15 + 2 =
    // 317.
    menu->setMinimumWidth(menu->sizeHintForColumn(0) + scrollBar + 2 * menu->frameWidth());
    const auto tip = [popUp] { popUp->setToolTip(popUp->currentText()); };
    QObject::connect(popUp, &QComboBox::currentTextChanged, popUp, tip);
    tip();
}

// The value is the zone's plain name; the localized name only leads the visible text, with the
// plain name after it in brackets.
std::vector<std::pair<QString, Value>> zoneChoices()
{
    std::vector<std::pair<QString, Value>> zones;
    for (const auto& [name, localizedName] : ActivityDetailsModel::timeZoneChoices())
        zones.emplace_back(platform::format(QStringLiteral("%@ (%@)"), localizedName, name), Value(name));
    return zones;
}

std::vector<std::pair<QString, Value>> countryChoices()
{
    // The first entry is blank with an empty string as its value, so an empty country code has an
    // entry to match and the user can pick it to clear the country.
    std::vector<std::pair<QString, Value>> countries{{QString(), Value(QString())}};
    for (const auto& code : BRMapCountryIndex::countryCodesSortedByLocalizedName())
        countries.emplace_back(code->localizedName(), Value(code->ISO3Code()));
    return countries;
}

} // namespace

void ActivityDetailsViewController::establishBindings()
{
    using Kind = BindingRow::Kind;
    // The fields whose units never change; distance, speeds and paces follow the type
    // (establishDynamicBindings).
    const BindingRow table[] = {
        {m_type, "activityTypeId", Kind::PopUp, typeChoices(m_data)},
        {m_zone, "timeZoneName", Kind::PopUp, zoneChoices()},
        {m_date, "date", Kind::DateTime},
        {m_location, "location", Kind::ComboBox},
        {m_route, "route", Kind::ComboBox},
        {m_mood, "mood", Kind::ComboBox},
        {m_constitution, "constitution", Kind::ComboBox},
        {m_intensity, "intensity", Kind::ComboBox},
        {m_country, "regionInfoCountryCode", Kind::PopUp, countryChoices()},
        {m_division, "regionInfoDivision", Kind::Line},
        {m_city, "regionInfoCity", Kind::Line},
        {m_tags, "tags", Kind::Tokens},
        {m_notes, "notes", Kind::PlainText},
    };

    // The combo boxes' choice lists; over several activities an empty field keeps each value.
    const bool several = m_model->activities().size() > 1;
    const std::pair<BRFixedBindingComboBox*, std::optional<QStringList>> lists[] = {
        {m_location, m_data.selectionChoices().locations()},
        {m_route, m_data.selectionChoices().routes()},
        {m_mood, m_model->moodDescriptions()},
        {m_constitution, m_model->constitutionDescriptions()},
        {m_intensity, m_model->intensityDescriptions()},
    };
    for (const auto& [combo, choices] : lists) {
        // The lists go in before the bindings are made below, and an absent one leaves the box
        // with no choices to pick from.
        combo->addItems(choices.value_or(QStringList()));
        combo->setReturnMultiValuesMarkerWithEmptyObjectValue(several);
    }

    const auto source = std::static_pointer_cast<platform::KeyValueSource>(m_model->selection());
    for (const BindingRow& row : table) {
        // Made anew for each row, so the date's placeholder value below stays with the date.
        BindingOptions options = placeholders();
        // Over several activities the date picker shows the first date until a new one is entered.
        if (row.kind == Kind::DateTime && several)
            options.multipleValuesPlaceholderValue = Value(m_model->firstValidDate(platform::Date::now()));
        m_bindings.add(bindRow(row, source, options));
    }
    // Comes after the loop because the pop-ups get their entries when they are bound, and the
    // width is measured from those.
    for (QComboBox* popUp : {m_type, m_zone, m_country}) showChoicesWhole(popUp);
}

// Runs once at construction and again from typeChanged when the units differ. m_units is stored
// first, as the transformers and the unit labels below must come from the same choice, or a number
// would stand beside the wrong unit.
void ActivityDetailsViewController::establishDynamicBindings()
{
    m_units = m_model->unitChoice();
    const auto source = std::static_pointer_cast<platform::KeyValueSource>(m_model->selection());
    m_bindings.add(Binding::bind(m_distance, source, QStringLiteral("distance"), withTransformer(m_units.distanceTransformer())));
    m_bindings.add(
        Binding::bind(m_totalDistance, source, QStringLiteral("rawDistance"), withTransformer(m_units.distanceTransformer())));
    // The speed and pace fields of a pair bind to the same key and differ only in the transformer,
    // so an edit in either goes to the one speed value. In matching units, 12 km/h in the first is
    // 60 / 12 = 5 minutes per kilometre in the second.
    const std::pair<QLineEdit*, QLineEdit*> velocities[] = {{m_avgSpeed, m_avgPace}, {m_minSpeed, m_minPace}, {m_maxSpeed, m_maxPace}};
    const char* keys[] = {"averageSpeed", "minSpeed", "maxSpeed"};
    for (int i = 0; i < 3; ++i) {
        m_bindings.add(Binding::bind(velocities[i].first, source, QString::fromLatin1(keys[i]),
                                     withTransformer(m_units.speedTransformer())));
        m_bindings.add(Binding::bind(velocities[i].second, source, QString::fromLatin1(keys[i]),
                                     withTransformer(m_units.paceTransformer())));
    }
    const AppPreferences& preferences = AppPreferences::sharedPreferences();
    m_distanceUnit->setText(m_units.distanceUnitName(preferences));
    m_totalDistanceUnit->setText(m_units.distanceUnitName(preferences));
    m_speedUnit->setText(m_units.speedUnitName(preferences));
    m_paceUnit->setText(m_units.paceUnitName(preferences));
}

void ActivityDetailsViewController::observeSelection()
{
    auto& selection = *m_model->selection();
    m_observations.push_back(selection.observeKeyPath(QStringLiteral("timeZoneName"), [this] { updateDatePicker(); }));
    m_observations.push_back(selection.observeKeyPath(QStringLiteral("activityTypeId"), [this] { typeChanged(); }));
    m_observations.push_back(selection.observeKeyPath(QStringLiteral("editable"), [this] { updateLock(); }));
    m_observations.push_back(selection.observeKeyPath(QStringLiteral("equipmentIds"), [this] {
        // A reload would overwrite tokens the user has edited but not yet committed, so it is
        // skipped while the flag is set.
        if (!m_equipmentPending) loadEquipmentTokens();
    }));
    m_observations.push_back(selection.observeKeyPath(QStringLiteral("startLocation"), [this] {
        m_resetRegion->setVisible(!m_model->regionResetControlsHidden());
    }));
    // Sets the first state; the observation above covers later changes of the start location.
    m_resetRegion->setVisible(!m_model->regionResetControlsHidden());
}

void ActivityDetailsViewController::typeChanged()
{
    // Rebinds only for a change of units: going between two types with equal units keeps the
    // transformers. The velocity row and the colour are refreshed either way, because they may
    // differ between such types.
    if (!(m_model->unitChoice() == m_units)) establishDynamicBindings();
    updateVelocityDisplay();
    updateTopColor();
}

void ActivityDetailsViewController::updateDatePicker()
{
    // The zone is set on the binding and not on the widget, so nothing happens while the date
    // field is unbound.
    if (Binding* binding = Binding::bindingOf(m_date)) binding->setTimeZone(m_model->firstValidTimeZone());
}

void ActivityDetailsViewController::updateTopColor()
{
    const auto color = m_model->topColor();
    QPalette palette = m_top->palette();
    if (color) {
        palette.setColor(QPalette::Window, color->toQColor());
        // One threshold decides both the text here and the icon's tint below: white on a colour
        // that counts as darker than 0.5, black otherwise, so the two match.
        const QColor textColor = isDarkerThan(*color, 0.5f) ? Qt::white : Qt::black;
        palette.setColor(QPalette::WindowText, textColor);
    } else {
        palette = m_view->palette();
    }
    m_top->setPalette(palette);
    // Has to follow setPalette, since the padlock is drawn in the palette's text colour.
    updateLock();
    if (color && m_data.activityTypes()) {
        const auto first = m_model->firstActivity();
        const platform::Color tint = isDarkerThan(*color, 0.5f) ? platform::Color::calibratedWhite(1.0) : platform::Color::calibratedWhite(0.0);
        if (const auto image = m_data.activityTypes()->imageForId(first->activityTypeId(), tint, QSize(24, 24)))
            m_typeIcon->setPixmap(QPixmap::fromImage(*image));
    }
}

// The icon shows the present state, while the tool tip names what a click will do: as long as the
// activities are unlocked, the tip is the one for locking.
void ActivityDetailsViewController::updateLock()
{
    const bool unlocked = m_model->isUnlocked();
    m_lock->setIcon(padlockIcon(!unlocked, m_top->palette().color(QPalette::WindowText), m_view->devicePixelRatioF()));
    m_lock->setAutoRaise(true);
    m_lock->setToolTip(text(unlocked ? "UI:ActivityDetails:Lock" : "UI:ActivityDetails:Unlock"));
    m_lock->setVisible(!m_lockHidden);
}

// The wish is kept in a member because updateLock sets the visibility on each call; hiding the
// button directly would last only until the next one.
void ActivityDetailsViewController::setLockButtonHidden(bool hidden)
{
    m_lockHidden = hidden;
    updateLock();
}

void ActivityDetailsViewController::updateVelocityDisplay()
{
    const bool pace = m_model->showsVelocityAsPace();
    m_speedRow->setVisible(!pace);
    m_paceRow->setVisible(pace);
    m_velocityButton->setText(m_model->velocityDisplayButtonTitle());
    m_velocityButton->adjustSize();
}

// ---------------------------------------------------------------------------------------------
// Equipment

void ActivityDetailsViewController::loadEquipmentTokens()
{
    // Rebuilds the whole field from the model, so edits not yet committed are lost. An absent list
    // gives an empty field.
    QVariantList objects;
    if (const auto tokens = m_model->equipmentTokens())
        for (const EquipmentToken& token : *tokens) {
            QVariantMap object;
            object.insert(QStringLiteral("id"), token.equipmentId);
            object.insert(QStringLiteral("pending"), QString());
            objects.push_back(object);
        }
    m_equipment->setObjects(objects);
    // Cleared after setObjects, so the flag ends up false even if setting the objects is reported
    // through equipmentTokensEdited.
    m_equipmentPending = false;
}

void ActivityDetailsViewController::equipmentTokensEdited()
{
    m_equipmentPending = true;
}

void ActivityDetailsViewController::fillEquipmentMenu()
{
    QMenu* menu = m_equipmentMenu->menu();
    menu->clear();
    for (const EquipmentMenuEntry& entry : m_model->equipmentMenuEntries()) {
        QAction* action = menu->addAction(entry.title);
        action->setCheckable(true);
        // State 0 is unchecked and any other counts as checked, so a mixed state of 2 gets the
        // check mark as well as the dash added below.
        action->setChecked(entry.state != 0);
        // Some of the activities use the item: shown as a dash, as a mixed check box would.
        if (entry.state == 2) action->setText(QStringLiteral("– ") + entry.title);
        action->setEnabled(entry.enabled);
        const QString id = entry.equipmentId;
        connect(action, &QAction::triggered, this, [this, id] {
            m_model->assignEquipment(id);
            // Needed here because the "equipmentIds" observation does not reload while edits are
            // pending.
            loadEquipmentTokens();
        });
    }
}

void ActivityDetailsViewController::showEquipmentAdded(const QStringList& names)
{
    if (names.isEmpty()) return;
    m_addedMessage->setText(platform::format(text("UI:Equipment:Added item"), names.join(QStringLiteral(", "))));
    m_addedMessage->show();
    fadeAddedMessage(1.0);
    // Drops the timer of an earlier message, so a second message shown 3 s after the first stays
    // its full time and is not faded out 2 s later.
    m_hideMessage.cancel();
    QPointer<QWidget> alive = m_view;
    // Counted from the start of the fade in: fully visible at 0.5 s, fading from 5 s and gone at
    // 5.5 s. The guarded pointer skips the fade if the view was deleted in the meantime.
    m_hideMessage = platform::MainQueue::after(kMessageDuration, [this, alive] {
        if (alive) fadeAddedMessage(0.0);
    });
}

void ActivityDetailsViewController::fadeAddedMessage(double to)
{
    auto* effect = static_cast<QGraphicsOpacityEffect*>(m_addedMessage->graphicsEffect());
    // The old fade is stopped before the opacity is read, and the new one starts from there, so a
    // reversal does not jump. From 0.4 to 1.0, a progress of 0.5 gives 0.4 + 0.6 * 0.5 = 0.7.
    if (m_fade) m_fade->stopAnimation();
    const double from = effect->opacity();
    QPointer<QGraphicsOpacityEffect> target = effect;
    m_fade = std::make_shared<BRValueAnimation>(
        kFadeDuration, 3, std::make_shared<FadeTarget>([target, from, to](double progress) {
            if (target) target->setOpacity(from + (to - from) * progress);
        }),
        Value());
    m_fade->startAnimation();
}

double ActivityDetailsViewController::equipmentAddedMessageOpacity() const
{
    return static_cast<QGraphicsOpacityEffect*>(m_addedMessage->graphicsEffect())->opacity();
}

// ---------------------------------------------------------------------------------------------
// Committing

void ActivityDetailsViewController::commitEditing()
{
    // The bound fields are committed on each call, while the tokens are written only after an
    // edit, so an untouched equipment field causes no write.
    m_bindings.commitEditing();
    if (!m_equipmentPending) return;
    std::vector<EquipmentToken> tokens;
    for (const QVariant& object : m_equipment->objects()) {
        const QVariantMap map = object.toMap();
        tokens.push_back(EquipmentToken{map.value(QStringLiteral("id")).toString(), map.value(QStringLiteral("pending")).toString()});
    }
    m_equipmentPending = true; // the write's own notice must not reload the tokens
    // The returned names go to the message at the end, which is not shown when the list is empty.
    const QStringList created = m_model->commitEquipmentTokens(tokens);
    m_equipmentPending = false;
    loadEquipmentTokens();
    showEquipmentAdded(created);
}

void ActivityDetailsViewController::discardEditing()
{
    m_bindings.discardEditing();
    // The token field has no binding, so going back to the model's tokens takes a reload, which
    // also clears the pending flag.
    loadEquipmentTokens();
}

// Commits while the observations are still active, then ends them, and releases the model's caches
// last, as committing still works through the model. The bindings are left in place for the
// destructor to undo.
void ActivityDetailsViewController::disconnectObject()
{
    commitEditing();
    m_observations.clear();
    m_model->releaseCaches();
}

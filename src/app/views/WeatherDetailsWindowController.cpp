/*
 * Builds the weather popover for an activity or a bare coordinate and ties its fields to a weather
 * record. The window controller makes a model and gives it to the popover content, which embeds a
 * data view and shows or hides its buttons from the model's state. Values and wind are bound to
 * the record, while a chosen condition is written to it and comes back through an observer that
 * refreshes the picture, combo box and text. Changing the record goes through setWeatherData,
 * which takes down the old observers and bindings before it makes new ones.
 */
#include "src/app/views/WeatherDetailsWindowController.h"

#include "BRFramework/widgets/BRAngleSliderView.h"
#include "BRFramework/widgets/BRHyperLinkTextField.h"
#include "platform/appkit/Workspace.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/model/KesaResources.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/units/SpeedValueTransformer.h"
#include "src/core/units/TemperatureValueTransformer.h"
#include "src/core/weather/BRWeatherForecastManager.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>

namespace {

using platform::Binding;
using platform::BindingOptions;
using platform::Value;

// Compared by address in observeValueForKeyPath, so the array's identity counts and not its text.
const char kWeatherUnitOptionsContext[] = "kWeatherDataViewControllerUnitOptionsChangeContext";

QString weatherText(const char* key) { return platform::localized(QString::fromUtf8(key)); }

// The data view's layout (y down).
constexpr int kDataWidth = 320;
// The lowest row, gusts, ends at 160 + 22 = 182, which leaves 8 below it.
constexpr int kDataHeight = 190;
constexpr int kWeatherMargin = 14;

// Both the combo box rows and the lookups by index use this list, so row g means group g as long
// as the list keeps the order it had when setupWeatherConditions filled the box.
const WeatherViewRules::ConditionGroups& conditionGroups() { return AppPreferences::sharedPreferences().weatherCarouselData(); }

// A missing image becomes an empty pixmap, so callers need no null check.
QPixmap pixmapOf(const KesaResources::ImagePtr& image) { return image ? QPixmap::fromImage(*image) : QPixmap(); }

QLabel* weatherLabel(const QString& title, QWidget* parent, QRect frame)
{
    auto* l = new QLabel(title, parent);
    l->setGeometry(frame);
    return l;
}

QLineEdit* weatherNumberField(QWidget* parent, QRect frame)
{
    auto* field = new QLineEdit(parent);
    field->setAlignment(Qt::AlignRight);
    field->setGeometry(frame);
    return field;
}

} // namespace

// ---- the data view ------------------------------------------------------------------------------

WeatherDataViewController::WeatherDataViewController(bool editable, const QString& notAvailableMessage, bool usesNauticalUnits)
    : m_editable(editable), m_nautical(usesNauticalUnits), m_message_text(notAvailableMessage)
{
    m_observations.add(AppPreferences::sharedPreferences(), QStringLiteral("unitOptions"), kWeatherUnitOptionsContext);
    // This must come first, since the steps after it work on its widgets. updateUnits then fills
    // the unit labels that are created empty here.
    buildView();
    setupConditionsControl();
    setupWeatherConditions();
    updateUnits();
}

WeatherDataViewController::~WeatherDataViewController()
{
    // The callbacks capture this, so they go before anything they use is taken apart.
    m_recordObservations.clear();
    m_observations.removeAll();
    for (Binding* binding : m_bindings.bindings()) Binding::unbind(binding->widget());
    if (m_windAngle) m_windAngle->unbindAngle();
    // A view that was put into a parent belongs to that parent under Qt's ownership rules, so only
    // a view without one is deleted here.
    if (m_view && !m_view->parent()) delete m_view.data();
}

void WeatherDataViewController::buildView()
{
    m_view = new QWidget();
    m_view->setObjectName(QStringLiteral("WeatherDataView"));
    m_view->resize(kDataWidth, kDataHeight);
    QWidget* v = m_view;
    m_conditionImage = new QLabel(v);
    m_conditionImage->setGeometry(kWeatherMargin, 8, 48, 48);
    m_conditionImage->setAlignment(Qt::AlignCenter);
    m_conditionField = new QLineEdit(v);
    m_conditionField->setReadOnly(true);
    m_conditionField->setGeometry(70, 8, 110, 24);
    m_conditions = new QComboBox(v);
    m_conditions->setGeometry(180, 8, kDataWidth - kWeatherMargin - 180, 24);
    m_modifier = new QWidget(v);
    m_modifier->setGeometry(70, 36, 210, 22);
    auto* segments = new QHBoxLayout(m_modifier);
    segments->setContentsMargins(0, 0, 0, 0);
    segments->setSpacing(0);
    m_modifierGroup = new QButtonGroup(m_modifier);
    const char* titles[] = {"UI:Weather:Modifier:Light", "UI:Weather:Modifier:Normal", "UI:Weather:Modifier:Heavy"};
    for (int i = 0; i < 3; ++i) {
        auto* segment = new QToolButton(m_modifier);
        segment->setText(weatherText(titles[i]));
        segment->setCheckable(true);
        segment->setToolButtonStyle(Qt::ToolButtonTextOnly);
        segment->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The id is the modifier index, 0 for light, 1 for normal and 2 for heavy. showModifier
        // finds the button by it, and a click hands it to conditionModifierSelected.
        m_modifierGroup->addButton(segment, i);
        segments->addWidget(segment);
    }
    // idClicked and activated fire on user actions, not on setChecked or setCurrentIndex, so
    // showing the record's condition in these controls doesn't write it back.
    QObject::connect(m_modifierGroup, &QButtonGroup::idClicked, v, [this](int id) { conditionModifierSelected(id); });
    QObject::connect(m_conditions, &QComboBox::activated, v, [this](int index) { selectCondition(index); });

    weatherLabel(weatherText("UI:Weather:Label:Temperature"), v, {kWeatherMargin, 68, 100, 22});
    m_temperature = weatherNumberField(v, {120, 68, 70, 22});
    m_temperatureUnit = weatherLabel(QString(), v, {194, 68, 40, 22});
    m_feelsLike = weatherLabel(QString(), v, {120, 90, 190, 18});
    QFont small = m_feelsLike->font();
    small.setPointSizeF(small.pointSizeF() * 0.85);
    m_feelsLike->setFont(small);
    weatherLabel(weatherText("UI:Weather:Label:Humidity"), v, {kWeatherMargin, 110, 100, 22});
    m_humidity = weatherNumberField(v, {120, 110, 70, 22});
    weatherLabel(QStringLiteral("%"), v, {194, 110, 30, 22});
    weatherLabel(weatherText("UI:Weather:Label:Wind"), v, {kWeatherMargin, 136, 100, 22});
    m_windSpeed = weatherNumberField(v, {120, 136, 70, 22});
    // Units end before the wind direction pop-up beside them.
    m_speedUnit = weatherLabel(QString(), v, {194, 136, 40, 22});
    weatherLabel(weatherText("UI:Weather:Label:Gusts"), v, {kWeatherMargin, 160, 100, 22});
    m_windGust = weatherNumberField(v, {120, 160, 70, 22});
    m_gustUnit = weatherLabel(QString(), v, {194, 160, 40, 22});
    m_windAngle = new BRAngleSliderView(v);
    m_windAngle->setGeometry(kDataWidth - kWeatherMargin - 56, 70, 56, 56);
    m_windDirection = new QComboBox(v);
    // The left edge is 320 - 14 - 70 = 236, just right of the unit labels, which end at 194 + 40 =
    // 234.
    m_windDirection->setGeometry(kDataWidth - kWeatherMargin - 70, 132, 70, 22);
    // The blank first row stands for no direction and matches the null value that bindRecord puts
    // first in its list. Both lists must keep the same order.
    m_windDirection->addItem(QString());
    for (const LocalizedNameMapPtr& direction : AppPreferences::sharedPreferences().windDirections())
        m_windDirection->addItem(direction->localizedName());

    // The message takes the modifier's row under the conditions: a record without any weather has no
    // modifier to show, and every value row stays free for typing one in.
    m_message = new QLabel(m_message_text, v);
    m_message->setGeometry(m_modifier->geometry());
    m_message->setAlignment(Qt::AlignCenter);
    m_message->setWordWrap(true);
    // The label is created after the modifier and so is stacked above it; the filled background
    // keeps the segments from showing through the text.
    m_message->setAutoFillBackground(true);

    applyEditability();
    m_windAngle->setEditable(m_editable);
    const auto north = KesaResources::sharedResources().imageForWeatherWindDirection(QStringLiteral("N"), platform::Color::deviceWhite(0, 1),
                                                                                      QSize());
    if (north) m_windAngle->setIndicatorImage(*north);
}

void WeatherDataViewController::applyEditability()
{
    // Bindings make their fields editable; a read-only view takes that back after binding.
    for (QLineEdit* field : {m_temperature, m_humidity, m_windSpeed, m_windGust}) {
        field->setReadOnly(!m_editable);
        field->setFrame(m_editable);
    }
    m_windDirection->setEnabled(m_editable);
}

void WeatherDataViewController::setupConditionsControl()
{
    if (m_editable) {
        // Moves the left edge to the text field's 70 and keeps the right edge at 180 + 126 = 306,
        // so the combo box becomes 236 wide and covers the place of the hidden field.
        m_conditions->setGeometry(m_conditionField->x(), m_conditions->y(),
                                  m_conditions->x() + m_conditions->width() - m_conditionField->x(), m_conditions->height());
        m_conditionField->hide();
    } else {
        // When read-only, the text field gets the same span, from 70 to 306, and the controls for
        // choosing go away.
        m_conditionField->resize(m_conditions->x() + m_conditions->width() - m_conditionField->x(), m_conditionField->height());
        m_conditions->hide();
        m_modifier->hide();
    }
}

void WeatherDataViewController::setupWeatherConditions()
{
    m_conditions->clear();
    // The icons take the combo box's own text colour, so they stand out from its background as
    // well as the titles do.
    const QColor textColor = m_conditions->palette().color(QPalette::ButtonText);
    const platform::Color tint = platform::Color::deviceRGB(textColor.redF(), textColor.greenF(), textColor.blueF(), 1.0);
    const auto& groups = conditionGroups();
    for (size_t g = 0; g < groups.size(); ++g) {
        // A group has one row, though it can hold several entries; the shown entry gives both the
        // icon and the title.
        const LocalizedNameMapPtr& entry = groups[g][WeatherViewRules::shownEntryIndex(groups[g])];
        const auto image = KesaResources::sharedResources().imageForWeatherCondition(entry->name(), tint, QSize(20, 20));
        m_conditions->addItem(QIcon(pixmapOf(image)), entry->localizedName(), int(g));
    }
    const auto selection =
        WeatherViewRules::selectionForCondition(groups, m_record ? m_record->condition() : QString(), false);
    // An index of -1 leaves the combo box without a current row when no group matches.
    m_conditions->setCurrentIndex(selection.group ? int(*selection.group) : -1);
    showModifier(m_editable ? selection.modifier : std::nullopt);
}

std::optional<int> WeatherDataViewController::selectedModifierSegment() const
{
    // checkedId is -1 when no segment is checked, which becomes an empty optional here.
    const int id = m_modifierGroup->checkedId();
    return id >= 0 ? std::optional<int>(id) : std::nullopt;
}

void WeatherDataViewController::showModifier(std::optional<size_t> modifier)
{
    // Hiding the row leaves the checked segment as it is, so selectedModifierSegment still reports
    // it afterwards.
    if (!m_editable || !modifier) {
        m_modifier->hide();
        return;
    }
    if (QAbstractButton* segment = m_modifierGroup->button(int(*modifier))) segment->setChecked(true);
    m_modifier->show();
}

void WeatherDataViewController::setWeatherData(KesaWeatherDataPtr record)
{
    // Setting the same record again keeps its bindings and observers as they are.
    if (record == m_record) return;
    // The old record is let go completely before m_record changes; otherwise its observers would
    // refresh the view from the new record, and its bindings would still hold the fields.
    m_recordObservations.clear();
    for (Binding* binding : m_bindings.bindings()) Binding::unbind(binding->widget());
    m_bindings = platform::BindingSet();
    m_windAngle->unbindAngle();
    m_record = std::move(record);
    if (m_record) bindRecord();
    applyEditability();
    updateConditionImage();
    updateConditionSelection();
    updateFeelsLikeLabel();
    m_message->setVisible(!m_record || !m_record->hasAnyWeatherInformation());
}

// Needs a non-null m_record. Bindings carry the plain values, and the observers at the end refresh
// what is derived from them: picture, condition choice, feels-like text and message.
void WeatherDataViewController::bindRecord()
{
    const auto source = std::make_shared<platform::ObservableKeyValueSource>(m_record);
    BindingOptions temperature;
    temperature.transformer = std::make_shared<TemperatureValueTransformer>();
    m_bindings.add(Binding::bind(m_temperature, source, QStringLiteral("temperature"), temperature));
    m_bindings.add(Binding::bind(m_humidity, source, QStringLiteral("humidity")));
    // Each speed field gets its own transformer, set to the same nautical choice that
    // speedUnitName uses, so that the number and the unit beside it agree.
    for (auto [field, key] : {std::pair{m_windSpeed, "windSpeed"}, std::pair{m_windGust, "windGust"}}) {
        auto speed = std::make_shared<SpeedValueTransformer>();
        speed->setUsesNauticalUnits(m_nautical);
        BindingOptions options;
        options.transformer = speed;
        m_bindings.add(Binding::bind(field, source, QString::fromLatin1(key), options));
    }
    // Pairs the shown title with the stored value: the localized name is displayed, while the
    // plain name goes with the record.
    std::vector<std::pair<QString, Value>> directions{{QString(), Value()}};
    for (const LocalizedNameMapPtr& direction : AppPreferences::sharedPreferences().windDirections())
        directions.push_back({direction->localizedName(), Value(direction->name())});
    m_bindings.add(Binding::bindPopUp(m_windDirection, source, QStringLiteral("windDirection"), directions));
    m_windAngle->bindAngle(m_record, QStringLiteral("windAngle"));
    m_conditionField->setText(m_record->localizedCondition());

    auto observe = [&](const char* key, std::function<void()> changed) {
        // The returned registrations are kept, because clearing m_recordObservations is how
        // setWeatherData and the destructor end them.
        m_recordObservations.push_back(source->observeKeyPath(QString::fromLatin1(key), std::move(changed)));
    };
    observe("condition", [this] {
        updateConditionImage();
        updateConditionSelection();
        m_conditionField->setText(m_record ? m_record->localizedCondition() : QString());
        m_message->setVisible(!m_record || !m_record->hasAnyWeatherInformation());
    });
    // These keys can change the feels-like text or turn a record without any weather into one with
    // some, which hides the message.
    for (const char* key : {"temperature", "windDirection", "windAngle", "windSpeed", "humidity"})
        observe(key, [this] {
            updateFeelsLikeLabel();
            m_message->setVisible(!m_record || !m_record->hasAnyWeatherInformation());
        });
}

void WeatherDataViewController::updateConditionImage()
{
    // Without a record or a condition the old picture is cleared, so it can't stay beside another
    // record.
    if (!m_record || !m_record->hasCondition()) {
        m_conditionImage->clear();
        return;
    }
    m_conditionImage->setPixmap(pixmapOf(
        KesaResources::sharedResources().imageForWeatherCondition(m_record->condition(), platform::Color::deviceWhite(0, 1), QSize())));
}

void WeatherDataViewController::updateConditionSelection()
{
    if (m_choosing) return;
    const auto selection = WeatherViewRules::selectionForCondition(conditionGroups(), m_record ? m_record->condition() : QString(),
                                                                   m_record != nullptr);
    // Maps the record's condition back to a row, or to -1 when there is no matching group. After a
    // choice by the user the box is normally on that row already, and just the modifier is set
    // again.
    const int index = selection.group ? int(*selection.group) : -1;
    if (m_conditions->currentIndex() != index) m_conditions->setCurrentIndex(index);
    showModifier(selection.modifier);
}

void WeatherDataViewController::updateFeelsLikeLabel()
{
    m_feelsLike->setText(m_record ? WeatherViewRules::feelsLikeText(*m_record) : QString());
}

QString WeatherDataViewController::speedUnitName() const
{
    // Activities with nautical units have their own speed unit setting; the others use the general
    // one.
    const AppPreferences& preferences = AppPreferences::sharedPreferences();
    return m_nautical ? preferences.nauticalSpeedUnitName() : preferences.speedUnitName();
}

void WeatherDataViewController::updateUnits()
{
    m_temperatureUnit->setText(AppPreferences::sharedPreferences().temperatureUnitName());
    m_speedUnit->setText(speedUnitName());
    m_gustUnit->setText(speedUnitName());
    // The stored values haven't changed, so no observer would fire; refreshing makes the
    // transformers convert them again for the new units.
    for (Binding* binding : m_bindings.bindings()) binding->refresh();
    updateFeelsLikeLabel();
}

void WeatherDataViewController::selectCondition(int group)
{
    // A negative index must stop here, since the cast to size_t would turn it into a huge group
    // number.
    if (group < 0) return;
    const std::optional<int> segment = selectedModifierSegment();
    setSelectedConditionIndex(size_t(group), segment ? std::optional<size_t>(size_t(*segment)) : std::nullopt);
}

void WeatherDataViewController::conditionModifierSelected(int segment)
{
    // A modifier applies to a chosen condition, so a click without a current row does nothing.
    if (m_conditions->currentIndex() < 0 || segment < 0) return;
    setSelectedConditionIndex(size_t(m_conditions->currentIndex()), size_t(segment));
}

void WeatherDataViewController::setSelectedConditionIndex(size_t group, std::optional<size_t> modifier)
{
    if (!m_record || !m_editable) return;
    const QString condition = WeatherViewRules::conditionForChoice(conditionGroups(), group, modifier);
    // A null result means the choice has no condition, and the record stays unchanged. Otherwise
    // setting the condition triggers the observer from bindRecord, which updates the controls.
    if (condition.isNull()) return;
    m_record->setCondition(condition);
}

void WeatherDataViewController::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&,
                                                       const void* context)
{
    if (context == kWeatherUnitOptionsContext) updateUnits();
}

// ---- the popover --------------------------------------------------------------------------------

WeatherDetailsViewController::WeatherDetailsViewController(std::shared_ptr<WeatherDetailsModel> model, const QString& heading,
                                                           bool usesNauticalUnits)
    : AutoHeightPopoverContent(new QWidget()), m_model(std::move(model)),
      m_data(std::make_unique<WeatherDataViewController>(m_model->editable(), weatherText("No weather data recorded."), usesNauticalUnits))
{
    QWidget* root = view();
    root->setObjectName(QStringLiteral("WeatherDetails"));
    // The data view with 8 on either side: 320 + 16 = 336.
    const int width = kDataWidth + 2 * 8;
    m_heading = new QLabel(root);
    QFont bold = m_heading->font();
    bold.setBold(true);
    m_heading->setFont(bold);
    m_heading->setGeometry(kWeatherMargin, 10, width - 2 * kWeatherMargin, 18);
    m_container = new QWidget(root);
    m_container->setGeometry(8, 36, kDataWidth, kDataHeight);
    const int bottom = 36 + kDataHeight + 6;
    m_link = new BRHyperLinkTextField(QSize(width - 2 * kWeatherMargin, 16), root);
    QFont mini = m_link->font();
    mini.setPointSizeF(mini.pointSizeF() * 0.8);
    mini.setBold(false);
    m_link->setLinkFont(mini);
    m_link->setGeometry(kWeatherMargin, bottom + 28, width - 2 * kWeatherMargin, 16);
    m_notSetUp = new QLabel(weatherText("UI:Weather:Label:Lookup not set up"), root);
    m_notSetUp->setFont(mini);
    m_notSetUp->setGeometry(kWeatherMargin, bottom + 28, width - 2 * kWeatherMargin, 16);
    m_refetch = new QPushButton(weatherText("UI:Weather:Button:Fetch"), root);
    m_refetch->setGeometry(kWeatherMargin, bottom, 120, 26);
    m_progress = new QProgressBar(root);
    // An equal minimum and maximum of 0 makes Qt show a busy indicator, as the fetch has no known
    // length.
    m_progress->setRange(0, 0);
    m_progress->setTextVisible(false);
    m_progress->setGeometry(kWeatherMargin + 126, bottom + 8, 40, 10);
    m_manual = new QPushButton(weatherText("UI:Button:Enter"), root);
    m_manual->setGeometry(width - kWeatherMargin - 180, bottom, 84, 26);
    m_done = new QPushButton(weatherText("UI:Button:Done"), root);
    m_done->setDefault(true);
    m_done->setGeometry(width - kWeatherMargin - 90, bottom, 90, 26);
    root->resize(width, bottom + 28 + 16 + 10);
    QObject::connect(m_done, &QPushButton::clicked, root, [this] { doneEdit(); });
    QObject::connect(m_manual, &QPushButton::clicked, root, [this] { enterDataManually(); });
    QObject::connect(m_refetch, &QPushButton::clicked, root, [this] { refetchWeatherData(); });

    const QUrl home = providerHomePage();
    // Without a home page the link gets neither text nor action, and updateUserInterface shows it
    // only when it has text.
    if (!home.isEmpty()) {
        m_link->setStringValue(platform::format(weatherText("UI:Weather:Label:Powered by %@"), home.host()));
        m_link->setAction([this](BRHyperLinkTextField&) { providerLinkClicked(); });
    }
    setupHeadingField(m_heading, heading, m_container);
    // From here on the container owns the view, so the data controller's destructor leaves it
    // alone.
    m_data->view()->setParent(m_container);
    m_data->view()->setGeometry(m_container->rect());
    m_data->setWeatherData(m_model->record());
    // Must be set before fetchIfEmpty, or the start of the fetch would go unnoticed and the
    // controls would not be set up, as the early return skips the update.
    m_model->setStateChanged([this] { updateUserInterface(); });
    if (m_model->fetchIfEmpty()) return; // the model reported the start
    updateUserInterface();
}

WeatherDetailsViewController::~WeatherDetailsViewController()
{
    // The callback captures this, and the model is shared and may live longer, so the callback
    // goes before the rest is destroyed.
    m_model->setStateChanged({});
    m_model->disconnect();
}

QUrl WeatherDetailsViewController::providerHomePage()
{
    // Takes just the host from the service's base URL; its path, query, port and user info are
    // left out. Anything but https, or a URL without a host, gives an empty result, which callers
    // treat as no link.
    const QUrl base = BRWeatherForecastManager::sharedManager().baseURL();
    if (base.scheme() != QLatin1String("https") || base.host().isEmpty()) return QUrl();
    QUrl home;
    home.setScheme(QStringLiteral("https"));
    home.setHost(base.host());
    home.setPath(QStringLiteral("/"));
    return home;
}

bool WeatherDetailsViewController::providerLinkClicked()
{
    // Worked out again on each click, so it follows the current base URL. False means there was
    // nothing to open or opening failed.
    const QUrl home = providerHomePage();
    return !home.isEmpty() && platform::openURL(home);
}

void WeatherDetailsViewController::gatherWeatherInformation() { m_model->gatherWeatherInformation(); }

void WeatherDetailsViewController::enterDataManually()
{
    // The model changes state first; the button is then hidden directly, whether or not the model
    // reports the change.
    m_model->enterDataManually();
    m_manual->hide();
}

void WeatherDetailsViewController::refetchWeatherData()
{
    gatherWeatherInformation();
    // Sets the buttons from the state the model has reached once the call returns.
    updateUserInterface();
}

void WeatherDetailsViewController::updateUserInterface()
{
    const WeatherViewRules::PopoverControls controls = m_model->controls();
    m_manual->setVisible(controls.manualEntryVisible);
    m_progress->setVisible(controls.progressVisible);
    m_refetch->setVisible(controls.refetchVisible);
    // The link and the "not set up" label share one rectangle, so at most one of them may show. A
    // configured service without link text shows neither.
    const bool configured = WeatherDetailsModel::weatherServiceConfigured();
    m_notSetUp->setVisible(!configured);
    m_link->setVisible(configured && !m_link->stringValue().isEmpty());
}

void WeatherDetailsViewController::disconnectObject()
{
    // Stops the model first, then removes the record, which ends its observers and bindings while
    // the popover itself may stay open.
    m_model->disconnect();
    m_data->setWeatherData(nullptr);
}

// ---- the window ---------------------------------------------------------------------------------

namespace {

bool typeUsesNauticalUnits(KesaData& data, const Activity& activity)
{
    // No type collection or an unknown type id counts as not nautical.
    const KesaActivityTypePtr type = data.activityTypes() ? data.activityTypes()->activityTypeForId(activity.activityTypeId()) : nullptr;
    return type && type->usesNauticalUnits();
}

} // namespace

WeatherDetailsWindowController::WeatherDetailsWindowController(KesaData& data, const ActivityPtr& activity, QWidget* parentWindow,
                                                               const QRectF& anchorFrame)
    : BRShapeWindowController(parentWindow, anchorFrame)
{
    // The activity must not be null. The model gets the activity's own weather record and the
    // document's undo manager; an activity without a date uses the present time.
    auto model = std::make_shared<WeatherDetailsModel>(activity->weatherData(), WeatherViewRules::startCoordinateOfActivity(*activity),
                                                       activity->date().value_or(platform::Date::now()), false, data.undoManager());
    setViewController(std::make_shared<WeatherDetailsViewController>(std::move(model), WeatherViewRules::headingForActivity(*activity),
                                                                     typeUsesNauticalUnits(data, *activity)));
}

WeatherDetailsWindowController::WeatherDetailsWindowController(const BRMapCoordinatePtr& coordinate, const QString& location,
                                                               QWidget* parentWindow, const QRectF& anchorFrame)
    : BRShapeWindowController(parentWindow, anchorFrame)
{
    // Here the record is a new one that belongs to no activity, so no undo manager is passed, the
    // time is now, and without an activity type the units are not nautical.
    auto model = std::make_shared<WeatherDetailsModel>(std::make_shared<KesaWeatherData>(), coordinate, platform::Date::now(), true);
    setViewController(std::make_shared<WeatherDetailsViewController>(std::move(model), WeatherViewRules::headingForLocation(location),
                                                                     false));
}

WeatherDetailsViewController& WeatherDetailsWindowController::content() const
{
    // The cast is unchecked and relies on both constructors setting a
    // WeatherDetailsViewController. Setting another kind of controller on this window would break
    // it.
    return static_cast<WeatherDetailsViewController&>(*viewController());
}

#pragma once

#include "BRFramework/widgets/BRShapeWindowController.h"
#include "platform/appkit/Binding.h"
#include "src/app/views/AutoHeightPopoverContent.h"
#include "src/app/views/ViewObservations.h"
#include "src/core/model/Activity.h"
#include "src/presentation/browsing/WeatherDetailsModel.h"

#include <QPointer>
#include <memory>

class BRAngleSliderView;
class BRHyperLinkTextField;
class KesaData;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

// Shows and edits one weather record: the condition as a pop-up of the condition groups with a
// light / normal / heavy modifier (groups of three) and its image, temperature and the feels-like
// text, humidity, wind speed and gusts (nautical units for types that use them), wind direction and
// the wind dial. Read-only, a plain condition field stands in for the pop-up, the modifier hides and
// nothing is editable. A record without weather shows the not-available message. A change of the
// unit system shows temperature, wind and feels-like again in the new units at once.
//
// Lifetimes: the record is shared; setWeatherData(nullptr) lets it go. Main thread only.
class WeatherDataViewController : public platform::KeyValueObserver {
public:
    WeatherDataViewController(bool editable, const QString& notAvailableMessage, bool usesNauticalUnits);
    ~WeatherDataViewController() override;

    QWidget* view() const { return m_view; }
    bool editable() const { return m_editable; }
    bool usesNauticalUnits() const { return m_nautical; }
    const KesaWeatherDataPtr& weatherData() const { return m_record; }
    void setWeatherData(KesaWeatherDataPtr record);
    // The settings' nautical speed unit name with nautical units, else the speed unit name.
    QString speedUnitName() const;

    // The pop-up's item chosen (tag = group index), or a modifier segment pressed.
    void selectCondition(int group);
    void conditionModifierSelected(int segment);

    QComboBox* conditionsPopupButton() const { return m_conditions; }
    QLineEdit* conditionField() const { return m_conditionField; }
    // The segment shown as chosen; none when no segment is.
    std::optional<int> selectedModifierSegment() const;
    QWidget* conditionsModifierSegment() const { return m_modifier; }
    QLabel* conditionImage() const { return m_conditionImage; }
    QLineEdit* temperatureField() const { return m_temperature; }
    QLineEdit* humidityField() const { return m_humidity; }
    QLineEdit* windSpeedField() const { return m_windSpeed; }
    QLineEdit* windGustField() const { return m_windGust; }
    QComboBox* windDirectionField() const { return m_windDirection; }
    QLabel* windSpeedUnitLabel() const { return m_speedUnit; }
    QLabel* temperatureUnitLabel() const { return m_temperatureUnit; }
    BRAngleSliderView* windAngleSlider() const { return m_windAngle; }
    QLabel* feelsLikeLabel() const { return m_feelsLike; }
    QLabel* messageLabel() const { return m_message; }

    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

private:
    void buildView();
    void applyEditability();
    void setupConditionsControl();
    void setupWeatherConditions();
    void bindRecord();
    void updateConditionImage();
    void updateConditionSelection();
    void updateFeelsLikeLabel();
    void updateUnits();
    void showModifier(std::optional<size_t> modifier);
    void setSelectedConditionIndex(size_t group, std::optional<size_t> modifier);

    bool m_editable;
    bool m_nautical;
    QString m_message_text;
    KesaWeatherDataPtr m_record;
    platform::BindingSet m_bindings;
    std::vector<platform::KeyValueSource::Observation> m_recordObservations;
    ViewObservations m_observations{this};
    bool m_choosing = false;

    QPointer<QWidget> m_view;
    QComboBox* m_conditions = nullptr;
    QLineEdit* m_conditionField = nullptr;
    QWidget* m_modifier = nullptr;
    QButtonGroup* m_modifierGroup = nullptr;
    QLabel* m_conditionImage = nullptr;
    QLineEdit* m_temperature = nullptr;
    QLabel* m_temperatureUnit = nullptr;
    QLabel* m_feelsLike = nullptr;
    QLineEdit* m_humidity = nullptr;
    QLineEdit* m_windSpeed = nullptr;
    QLineEdit* m_windGust = nullptr;
    QLabel* m_speedUnit = nullptr;
    QLabel* m_gustUnit = nullptr;
    QComboBox* m_windDirection = nullptr;
    BRAngleSliderView* m_windAngle = nullptr;
    QLabel* m_message = nullptr;
};

// The weather popover's content: a heading whose height follows its text, the weather data, Done,
// a button for entering weather by hand (editable and empty records), a button fetching the weather
// again with its progress, and the weather service's credit line (a link to the service's https
// home page). An empty record with a known place is fetched once at opening, from the configured
// weather service only; without one the popover says that weather lookup is not set up.
//
// Lifetimes: the model is shared with its pending request through a weak reference; closing
// disconnects it. Main thread only.
class WeatherDetailsViewController : public AutoHeightPopoverContent {
public:
    WeatherDetailsViewController(std::shared_ptr<WeatherDetailsModel> model, const QString& heading, bool usesNauticalUnits);
    ~WeatherDetailsViewController() override;

    const std::shared_ptr<WeatherDetailsModel>& model() const { return m_model; }
    WeatherDataViewController& recordedWeatherController() const { return *m_data; }
    void gatherWeatherInformation();
    void enterDataManually();
    void refetchWeatherData();
    // The service's https home page in the browser; false when there is none to open.
    bool providerLinkClicked();
    static QUrl providerHomePage();
    void doneEdit() { finishEditing(); }
    void updateUserInterface();
    void disconnectObject() override;
    void cancelEdits() override {}

    QLabel* headingField() const { return m_heading; }
    QPushButton* doneButton() const { return m_done; }
    QPushButton* manualButton() const { return m_manual; }
    QPushButton* refetchButton() const { return m_refetch; }
    QProgressBar* progressIndicator() const { return m_progress; }
    BRHyperLinkTextField* linkTextField() const { return m_link; }
    QLabel* notSetUpLabel() const { return m_notSetUp; }

private:
    std::shared_ptr<WeatherDetailsModel> m_model;
    std::unique_ptr<WeatherDataViewController> m_data;
    QLabel* m_heading = nullptr;
    QWidget* m_container = nullptr;
    QPushButton* m_done = nullptr;
    QPushButton* m_manual = nullptr;
    QPushButton* m_refetch = nullptr;
    QProgressBar* m_progress = nullptr;
    BRHyperLinkTextField* m_link = nullptr;
    QLabel* m_notSetUp = nullptr;
};

// The weather popover of an activity (editable; its edits are the document's undo steps named
// "Weather") or of a map point (read-only, a new record of the current weather there).
class WeatherDetailsWindowController : public BRShapeWindowController {
public:
    WeatherDetailsWindowController(KesaData& data, const ActivityPtr& activity, QWidget* parentWindow, const QRectF& anchorFrame);
    WeatherDetailsWindowController(const BRMapCoordinatePtr& coordinate, const QString& location, QWidget* parentWindow,
                                   const QRectF& anchorFrame);
    WeatherDetailsViewController& content() const;
};

#pragma once

#include "BRFramework/widgets/BRBorderedImageView.h"
#include "BRFramework/widgets/BRChartView.h"
#include "BRFramework/widgets/BRLabelTextField.h"
#include "BRFramework/widgets/BRShapeWindowController.h"
#include "platform/appkit/Responder.h"
#include "platform/foundation/values/Observable.h"

#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPointer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class AppPreferences;
class ChartViewManagementController;
class KesaAthlete;
class KesaData;

// Where the user's own picture comes from (the account's icon); tests give a fake. A null image:
// none found.
class AthleteUserPictureSource {
public:
    virtual ~AthleteUserPictureSource() = default;
    virtual QImage userPicture() const = 0;
    // The account service's icon file over D-Bus, else ~/.face, read through the pixel cap.
    static std::shared_ptr<AthleteUserPictureSource> system();
};

// The athlete's name, picture and size and the present weight, heart rates and VO2max (the values
// of the latest log entry), above a chart of the last year of the log. Two forms of one view:
// "AthleteDetails" (the popover of the main window: heading, chart with its notes, Done) and
// "AthleteMiniDetails" (a page of the empty document's welcome panel: no heading, chart or Done).
//
// Editing: the fields edit the athlete when they finish editing (Return or leaving the field);
// commitEdits writes fields still being edited, cancelEdits drops them. A present value is not
// written into the latest entry: the athlete records it in today's entry (KesaAthlete::
// setCurrentWeight and its siblings), and the chart is redrawn once per stored value.
//
// Observation: the application's unit options for the controller's life; the athlete's
// "currentHistoryItem", "size", "picture" and "name" from prepareEditing until cleanupAthlete
// (editing ends: disconnectObject, cancelEdits, or destruction).
//
// Lifetimes: owns its view until a parent (a popover, the welcome panel) takes it, and its chart
// manager. Main thread only.
class AthleteDetailsViewController : public BRShapeWindowViewController,
                                     public platform::Responder,
                                     public BRLabelTextFieldBackgroundViewDelegate,
                                     public BRBorderedImageViewDelegate,
                                     private platform::KeyValueObserver {
public:
    static constexpr const char* kDetailsForm = "AthleteDetails";
    static constexpr const char* kMiniDetailsForm = "AthleteMiniDetails";

    // form: kDetailsForm or kMiniDetailsForm. preferences null: the shared ones; pictures null:
    // the system's.
    AthleteDetailsViewController(const QString& form, std::shared_ptr<KesaData> data, AppPreferences* preferences = nullptr,
                                 std::shared_ptr<AthleteUserPictureSource> pictures = nullptr);
    ~AthleteDetailsViewController() override;

    bool isMiniForm() const { return m_mini; }
    const std::shared_ptr<KesaAthlete>& athlete() const { return m_athlete; }
    void setAthlete(std::shared_ptr<KesaAthlete> athlete);
    AppPreferences& preferences() const { return *m_preferences; }
    ChartViewManagementController& chartManagementController() const { return *m_chartManager; }

    // ---- the fields' values (kilograms, metres, beats a minute) ----
    std::optional<double> size() const;
    void setSize(std::optional<double> metres);
    std::optional<double> currentWeight() const;
    void setCurrentWeight(std::optional<double> kilograms);
    std::optional<double> currentRestingHeartrate() const;
    void setCurrentRestingHeartrate(std::optional<double> value);
    std::optional<double> currentMaximumHeartrate() const;
    void setCurrentMaximumHeartrate(std::optional<double> value);
    std::optional<double> currentVO2max() const;
    void setCurrentVO2max(std::optional<double> value);
    QString weightColumnTitle() const;
    // A field's title with its unit in the current unit options ("Size (cm)", "Weight (lbs)").
    QString fieldTitle(const QLineEdit* field) const;

    // ---- editing ----
    void prepareEditing();
    void disconnectObject() override; // commits pending edits, then cleanupAthlete
    void cancelEdits() override;      // drops pending edits, then cleanupAthlete
    void commitEdits();
    // The name field takes the keyboard focus; relinquish ends editing in any field.
    void makeFirstResponder();
    void relinquishFirstResponder();

    // ---- picture commands ----
    void setAthletePictureToUserPicture();
    void clearPicture();
    void setAthletePictureOrBeep(const QImage& image);
    void BRBorderedImageViewDidReceiveDroppedImage(BRBorderedImageView& view, const QImage& image) override;
    std::optional<platform::Color> labelTextFieldBackgroundViewNeedsBackgroundColor(BRLabelTextFieldBackgroundView& view) override;

    // ---- display steps ----
    void updateInterface();
    void updateWeightHistoryGraph();
    void updateAthleteImage();
    void updateTopContainerViewColor();
    void updateHeadingLabel();
    void updateFieldTitles();
    void disableUpdating() { m_updateDisabled = true; }
    void enableUpdating(bool update);

    // ---- what the view shows (null where the form has none) ----
    BRLabelTextFieldBackgroundView* topContainerView() const { return m_topContainer; }
    platform::Color topContainerViewColor() const { return m_topColor; }
    QLabel* headingLabel() const { return m_heading; }
    BRChartView* chart() const { return m_chart; }
    QLabel* chartDescriptionLabel() const { return m_chartDescription; }
    QLabel* chartLimitLabel() const { return m_chartLimit; }
    QLineEdit* athleteNameField() const { return m_nameField; }
    QLineEdit* sizeField() const { return m_sizeField; }
    QLineEdit* weightField() const { return m_weightField; }
    QLineEdit* restingHeartrateField() const { return m_restingField; }
    QLineEdit* maximumHeartrateField() const { return m_maximumField; }
    QLineEdit* vo2maxField() const { return m_vo2Field; }
    QLabel* weightTitleLabel() const { return m_weightTitle; }
    BRBorderedImageView* athleteImageView() const { return m_imageView; }
    QPushButton* doneButton() const { return m_doneButton; }
    // How often the chart was redrawn (tests read it).
    int chartUpdates() const { return m_chartUpdates; }

private:
    // One field and how it reads and writes its value: the explicit table of the view's edits.
    struct Field {
        QLineEdit* edit;
        std::function<QString()> read;
        std::function<void(const QString&)> write;
    };
    static QWidget* buildView(bool mini);
    void connectView();
    void refreshFields();
    void addAthleteObservers();
    void removeAthleteObservers();
    void cleanupAthlete();
    void storePresentValue(const std::function<void()>& store);
    QImage pictureOrPlaceHolder() const;
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

    bool m_mini;
    std::shared_ptr<KesaData> m_data;
    std::shared_ptr<KesaAthlete> m_athlete;
    AppPreferences* m_preferences;
    std::shared_ptr<AthleteUserPictureSource> m_pictures;
    std::shared_ptr<ChartViewManagementController> m_chartManager;
    std::vector<Field> m_fields;
    platform::Color m_topColor;
    bool m_updateDisabled = false;
    bool m_isObservingAthlete = false;
    int m_chartUpdates = 0;

    // Widgets of the view (owned by it).
    QPointer<BRLabelTextFieldBackgroundView> m_topContainer;
    QPointer<QLabel> m_heading;
    QPointer<BRChartView> m_chart;
    QPointer<QLabel> m_chartDescription;
    QPointer<QLabel> m_chartLimit;
    QPointer<QLineEdit> m_nameField;
    QPointer<QLineEdit> m_sizeField;
    QPointer<QLineEdit> m_weightField;
    QPointer<QLineEdit> m_restingField;
    QPointer<QLineEdit> m_maximumField;
    QPointer<QLineEdit> m_vo2Field;
    QPointer<QLabel> m_weightTitle;
    QPointer<BRBorderedImageView> m_imageView;
    QPointer<QPushButton> m_doneButton;
};

// The athlete popover of the main window: an AthleteDetailsViewController in its full form,
// tinting the popover's band behind the top area in the picture's colour.
class AthleteDetailsWindowController : public BRShapeWindowController {
public:
    AthleteDetailsWindowController(QWidget* parentWindow, const QRectF& anchorFrame, std::shared_ptr<KesaData> data,
                                   AppPreferences* preferences = nullptr, std::shared_ptr<AthleteUserPictureSource> pictures = nullptr);
    AthleteDetailsViewController& detailsController() const;
    bool wantsBackgroundViewColorizationWithTopView(QWidget*& topView, platform::Color& color) override;
};

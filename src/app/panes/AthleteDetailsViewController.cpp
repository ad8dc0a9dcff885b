/*
 * Shows an athlete's details in a view built in code and carries edits back to the athlete. A
 * static builder makes the widgets and names them; the set-up finds them by those names and ties
 * each field to a pair of functions that read and write its value. A finished edit goes to the
 * athlete, and the observed changes of the athlete bring fields, chart, picture and heading up to
 * date. Values of the present day suspend that reaction while they are stored, so one redraw
 * follows. The end of editing commits or drops pending text first and only then lets the athlete
 * go, because both steps still need it.
 */
#include "src/app/panes/AthleteDetailsViewController.h"

#include "BRFramework/BRColorAdjustments.h"
#include "BRFramework/BRColors.h"
#include "BRFramework/BRImages.h"
#include "BRFramework/chart/settings/BRChartPreferences.h"
#include "BRFramework/widgets/BRChartView.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaResources.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/units/DistanceValueTransformer.h"
#include "src/core/units/Units.h"
#include "src/core/units/WeightValueTransformer.h"
#include "src/presentation/panes/AthleteDetailsPresentation.h"
#include "src/presentation/panes/ChartViewManagementController.h"

#include <QDBusInterface>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <unistd.h>

namespace {

// Observation contexts are told apart by address, not by text. Registration, removal and
// observeValueForKeyPath must therefore use these same constants, and their texts must stay
// different, since equal literals may share one address.
const char* const kAthleteDetailsUnitOptionsContext = "kAthleteDetailsViewControllerPreferencesUnitOptions";
const char* const kAthleteDetailsCurrentItemContext = "kAthleteDetailsViewControllerCurrentHistoryItemChangeContext";
const char* const kAthleteDetailsSizeContext = "kAthleteDetailsViewControllerSizeChangeContext";
const char* const kAthleteDetailsPictureContext = "kAthleteDetailsViewControllerPictureChangeContext";
const char* const kAthleteDetailsNameContext = "kAthleteDetailsViewControllerNameChangeContext";

// One table serves both adding and removing the athlete's observers, so the two stay in step. A
// key added here also needs a branch in observeValueForKeyPath.
const struct {
    const char* key;
    const char* context;
} kAthleteDetailsObservations[] = {
    {"currentHistoryItem", kAthleteDetailsCurrentItemContext},
    {"size", kAthleteDetailsSizeContext},
    {"picture", kAthleteDetailsPictureContext},
    {"name", kAthleteDetailsNameContext},
};

// Rounds for display only: 52.46 with one decimal reads "52.5", and no value gives an empty text.
// The point is used whatever the locale, which athleteNumberFromText reads back.
QString athleteNumberText(std::optional<double> value, int decimals)
{
    return value ? QString::number(*value, 'f', decimals) : QString();
}

// A typed number ("48", "52,5"); an empty or unreadable text is none.
std::optional<double> athleteNumberFromText(const QString& text)
{
    QString trimmed = text.trimmed();
    trimmed.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double value = trimmed.toDouble(&ok);
    return ok ? std::optional<double>(value) : std::nullopt;
}

// Takes the result of a unit transformer; whatever is not a number becomes no value, so text the
// transformer cannot read ends up clearing the stored value.
std::optional<double> athleteNumberOf(const platform::Value& value)
{
    return value.isNumber() ? std::optional<double>(value.toDouble()) : std::nullopt;
}

// The object name is how connectView finds the field again, so a name changed here must be changed
// there as well.
QLineEdit* makeAthleteField(const char* name, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    return field;
}

QLabel* makeAthleteLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// The user's account picture: the account service's icon file, else ~/.face.
class SystemAthletePictureSource : public AthleteUserPictureSource {
public:
    QImage userPicture() const override
    {
        QString path;
        QDBusInterface user(QStringLiteral("org.freedesktop.Accounts"),
                            QStringLiteral("/org/freedesktop/Accounts/User%1").arg(::getuid()),
                            QStringLiteral("org.freedesktop.Accounts.User"), QDBusConnection::systemBus());
        // Without the service the path stays empty and the next line falls back to ~/.face. The
        // same happens when the service names a file that does not exist.
        if (user.isValid()) path = user.property("IconFile").toString();
        if (path.isEmpty() || !QFileInfo(path).isFile()) path = QDir::homePath() + QStringLiteral("/.face");
        return QFileInfo(path).isFile() ? imageWithContentsOfFile(path) : QImage();
    }
};

} // namespace

std::shared_ptr<AthleteUserPictureSource> AthleteUserPictureSource::system()
{
    return std::make_shared<SystemAthletePictureSource>();
}

// The view is built in the base initialiser, before the members exist, which is why buildView is
// static and gets the form as an argument. Any form other than the mini one gives the full view.
// The data must not be null, as the athlete is read from it at once. connectView comes last
// because it uses the preferences, the athlete and the chart manager.
AthleteDetailsViewController::AthleteDetailsViewController(const QString& form, std::shared_ptr<KesaData> data,
                                                           AppPreferences* preferences,
                                                           std::shared_ptr<AthleteUserPictureSource> pictures)
    : BRShapeWindowViewController(buildView(form == QLatin1String(kMiniDetailsForm))),
      m_mini(form == QLatin1String(kMiniDetailsForm)),
      m_data(std::move(data)),
      m_athlete(m_data->athlete()),
      m_preferences(preferences ? preferences : &AppPreferences::sharedPreferences()),
      m_pictures(pictures ? std::move(pictures) : AthleteUserPictureSource::system())
{
    m_preferences->addObserver(this, QStringLiteral("unitOptions"), platform::ObservingOptionNew, kAthleteDetailsUnitOptionsContext);
    auto chartPreferences = std::make_shared<AthleteDetailsViewControllerPreferences>();
    // The configuration is fetched in a statement of its own, because the next call moves
    // chartPreferences away.
    auto configuration = chartPreferences->variableConfiguration();
    m_chartManager = ChartViewManagementController::create(std::move(chartPreferences), std::move(configuration), nullptr, nullptr, nullptr,
                                                           ChartViewManagementModeHistory);
    m_chartManager->setAthlete(m_athlete);
    m_chartManager->setShowAxisUnitLabels(true);
    m_chartManager->setSeriesConfigurable(false);
    m_chartManager->setSeriesSupportZoom(false);
    connectView();
}

AthleteDetailsViewController::~AthleteDetailsViewController()
{
    // Text still being typed is not committed here; an owner that wants it kept calls
    // disconnectObject first. After such a call this one finds no observers left and does no harm.
    cleanupAthlete();
    // The widgets are held by guarded pointers that turn null when a parent has already destroyed
    // the view, hence the checks.
    if (m_topContainer) m_topContainer->setColorDelegate(nullptr);
    if (m_imageView) m_imageView->setTarget(nullptr);
    m_chartManager->setChart(nullptr);
    m_preferences->removeObserver(this, QStringLiteral("unitOptions"), kAthleteDetailsUnitOptionsContext);
}

// Only creates and lays out widgets; values, titles and connections come later in connectView. The
// mini form leaves out heading, chart, notes and Done, so their lookups give null there.
QWidget* AthleteDetailsViewController::buildView(bool mini)
{
    auto* view = new QWidget;
    view->setObjectName(QString::fromLatin1(mini ? kMiniDetailsForm : kDetailsForm));
    auto* column = new QVBoxLayout(view);
    column->setContentsMargins(0, 0, 0, mini ? 0 : 12);
    column->setSpacing(8);

    auto* top = new BRLabelTextFieldBackgroundView(view);
    top->setObjectName(QStringLiteral("topViewContainer"));
    auto* topGrid = new QGridLayout(top);
    topGrid->setContentsMargins(16, 12, 16, 12);
    if (!mini) {
        auto* heading = new QLabel(top);
        heading->setObjectName(QStringLiteral("headingLabel"));
        QFont font = heading->font();
        font.setPointSizeF(17);
        font.setBold(true);
        heading->setFont(font);
        topGrid->addWidget(heading, 0, 0, 1, 2);
    }
    auto* image = new BRBorderedImageView(top);
    image->setObjectName(QStringLiteral("athleteImageView"));
    image->setFixedSize(72, 72);
    // The picture spans rows 1 and 2, beside the name's label and its field. Row 0 is kept for the
    // heading and stays empty in the mini form.
    topGrid->addWidget(image, 1, 0, 2, 1);
    topGrid->addWidget(makeAthleteLabel(platform::localized(QStringLiteral("Name")), top), 1, 1, Qt::AlignLeft | Qt::AlignBottom);
    topGrid->addWidget(makeAthleteField("athleteNameField", top), 2, 1);
    topGrid->setColumnStretch(1, 1);
    column->addWidget(top);

    auto* grid = new QGridLayout;
    grid->setContentsMargins(16, 0, 16, 0);
    grid->setHorizontalSpacing(8);
    // Each title names its field's unit (set with the values), and each field has a row of its
    // own, so that a title with its unit and a value with its unit both fit.
    int row = 0;
    for (const char* field :
         {"sizeField", "weightField", "restingHeartrateField", "maximumHeartrateField", "vo2maxField"}) {
        QLabel* title = makeAthleteLabel(QString(), view);
        // The title's name is the field's name plus "Title", so "sizeField" gets "sizeFieldTitle".
        // updateFieldTitles builds the same name to find the label.
        title->setObjectName(QString::fromLatin1(field) + QStringLiteral("Title"));
        grid->addWidget(title, row, 0);
        grid->addWidget(makeAthleteField(field, view), row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    if (!mini) {
        auto* chart = new BRChartView(view);
        chart->setObjectName(QStringLiteral("chart"));
        chart->setMinimumHeight(160);
        // The stretch gives the chart the height left over when the view grows; the rows around it
        // keep theirs.
        column->addWidget(chart, 1);
        auto* description = new QLabel(platform::localized(QStringLiteral("UI:OSX:Athlete:Chart:Description")), view);
        description->setObjectName(QStringLiteral("chartDescriptionLabel"));
        description->setContentsMargins(16, 0, 16, 0);
        column->addWidget(description);
        auto* limit = new QLabel(platform::localized(QStringLiteral("UI:OSX:Athlete:Chart:Limit")), view);
        limit->setObjectName(QStringLiteral("chartLimitLabel"));
        limit->setContentsMargins(16, 0, 16, 0);
        column->addWidget(limit);
        auto* done = new QPushButton(platform::localized(QStringLiteral("UI:Button:Done")), view);
        done->setObjectName(QStringLiteral("doneButton"));
        done->setDefault(true);
        auto* buttons = new QHBoxLayout;
        buttons->setContentsMargins(16, 0, 16, 0);
        buttons->addStretch(1);
        buttons->addWidget(done);
        column->addLayout(buttons);
        view->resize(440, 580);
    } else {
        view->resize(400, 270);
    }
    return view;
}

// The set-up of the loaded view: outlets, the chart's settings, the picture well, the fields'
// table, and (full form) the shorter view without chart when the log is empty.
void AthleteDetailsViewController::connectView()
{
    QWidget* root = view();
    m_topContainer = root->findChild<BRLabelTextFieldBackgroundView*>(QStringLiteral("topViewContainer"));
    m_heading = root->findChild<QLabel*>(QStringLiteral("headingLabel"));
    m_chart = root->findChild<BRChartView*>(QStringLiteral("chart"));
    m_chartDescription = root->findChild<QLabel*>(QStringLiteral("chartDescriptionLabel"));
    m_chartLimit = root->findChild<QLabel*>(QStringLiteral("chartLimitLabel"));
    m_nameField = root->findChild<QLineEdit*>(QStringLiteral("athleteNameField"));
    m_sizeField = root->findChild<QLineEdit*>(QStringLiteral("sizeField"));
    m_weightField = root->findChild<QLineEdit*>(QStringLiteral("weightField"));
    m_restingField = root->findChild<QLineEdit*>(QStringLiteral("restingHeartrateField"));
    m_maximumField = root->findChild<QLineEdit*>(QStringLiteral("maximumHeartrateField"));
    m_vo2Field = root->findChild<QLineEdit*>(QStringLiteral("vo2maxField"));
    m_weightTitle = root->findChild<QLabel*>(QStringLiteral("weightFieldTitle"));
    m_imageView = root->findChild<BRBorderedImageView*>(QStringLiteral("athleteImageView"));
    m_doneButton = root->findChild<QPushButton*>(QStringLiteral("doneButton"));

    m_topContainer->setColorDelegate(this);
    if (m_chart) {
        BRChartPreferences& chart = *m_chart->preferences();
        chart.setAllowsLayoutChanges(false);
        chart.setAutoLayoutCreatesAreasForSeries(false);
        chart.setTransparentBackground(true);
        chart.setGlassScopebar(false);
        chart.setAllowsSelection(false);
        // The cast is unchecked and relies on the chart view's shared area being a
        // BRChartMainArea.
        m_chartManager->setChart(std::static_pointer_cast<BRChartMainArea>(m_chart->mainArea().sharedArea()));
    }
    m_imageView->smallSize = true;
    m_imageView->setTarget(this);
    m_imageView->borderWidth = 6.0;
    m_imageView->roundBorder = true;
    if (m_doneButton) QObject::connect(m_doneButton, &QPushButton::clicked, m_doneButton, [this] { finishEditing(); });

    // A fresh transformer is made for each read or write, so it takes the unit options of that
    // moment and the field table need not be rebuilt when the units change.
    const auto weight = [this] {
        WeightDisplayValueTransformer transformer;
        transformer.setUnitOptions(m_preferences->unitOptions());
        return transformer;
    };
    const auto bodySize = [this] {
        BodySizeDisplayValueTransformer transformer;
        transformer.setUnitOptions(m_preferences->unitOptions());
        return transformer;
    };
    // Fields show display units while the athlete keeps metres and kilograms; the conversion
    // happens in these functions alone. The readers cope with a missing athlete, but the name's
    // writer does not, so callers check for one before writing.
    m_fields = {
        {m_nameField, [this] { return m_athlete ? m_athlete->name() : QString(); },
         [this](const QString& text) { m_athlete->setName(text.trimmed()); }},
        {m_sizeField, [this, bodySize] { return size() ? bodySize().transformedValue(platform::Value(*size())).toString() : QString(); },
         [this, bodySize](const QString& text) {
             // An emptied size field clears the size without asking the transformer. The weight
             // field has no such step: its text always goes through the transformer, and a result
             // that is no number clears the weight.
             setSize(text.trimmed().isEmpty() ? std::nullopt : athleteNumberOf(bodySize().reverseTransformedValue(platform::Value(text))));
         }},
        {m_weightField,
         [this, weight] { return currentWeight() ? weight().transformedValue(platform::Value(*currentWeight())).toString() : QString(); },
         [this, weight](const QString& text) { setCurrentWeight(athleteNumberOf(weight().reverseTransformedValue(platform::Value(text)))); }},
        {m_restingField, [this] { return athleteNumberText(currentRestingHeartrate(), 0); },
         [this](const QString& text) { setCurrentRestingHeartrate(athleteNumberFromText(text)); }},
        {m_maximumField, [this] { return athleteNumberText(currentMaximumHeartrate(), 0); },
         [this](const QString& text) { setCurrentMaximumHeartrate(athleteNumberFromText(text)); }},
        {m_vo2Field, [this] { return athleteNumberText(currentVO2max(), 1); }, [this](const QString& text) { setCurrentVO2max(athleteNumberFromText(text)); }},
    };
    for (const Field& field : m_fields) {
        // The handler looks its entry up by the widget instead of holding a reference into the
        // vector. editingFinished also comes when nothing was typed; the modified flag, which
        // setText resets, keeps such a signal from writing a rounded display text back over the
        // exact value.
        QObject::connect(field.edit, &QLineEdit::editingFinished, field.edit, [this, edit = field.edit] {
            for (const Field& f : m_fields)
                if (f.edit == edit && edit->isModified() && m_athlete) {
                    // Cleared before the write, because the write can set off refreshFields
                    // through the observers, and that spares a field that is both modified and
                    // focused. It also keeps a second editingFinished from writing again.
                    edit->setModified(false);
                    f.write(edit->text());
                    // Reading back shows what the athlete now holds in the field's own format, for
                    // example "52.5" after "52,5" was typed for VO2max.
                    edit->setText(f.read());
                }
        });
    }

    updateAthleteImage();
    updateHeadingLabel();
    updateFieldTitles();
    if (m_chart && (!m_athlete || m_athlete->weightHistory().empty())) {
        // Shorter by the chart's part, which stays away while the popover is open.
        const int chartPart = m_chart->minimumHeight() + m_chartDescription->sizeHint().height() + 8;
        // The 8 is the column's spacing. With a description 20 high the part is 160 + 20 + 8 =
        // 188, and the view shrinks from 580 to 392.
        m_chart->hide();
        m_chartDescription->hide();
        m_chartLimit->hide();
        root->resize(root->width(), root->height() - chartPart);
    }
    // Runs last, as it starts the observation and fills the fields, which needs the widgets and
    // the field table in place.
    prepareEditing();
}

// The observers come off the old athlete before the pointer changes, since their removal goes
// through m_athlete. Nothing is observed or shown of the new athlete until prepareEditing is
// called.
void AthleteDetailsViewController::setAthlete(std::shared_ptr<KesaAthlete> athlete)
{
    if (athlete == m_athlete) return;
    removeAthleteObservers();
    m_athlete = std::move(athlete);
}

std::optional<double> AthleteDetailsViewController::size() const
{
    return m_athlete ? m_athlete->size() : std::nullopt;
}

void AthleteDetailsViewController::setSize(std::optional<double> metres)
{
    // Does not go through storePresentValue: the size belongs to the athlete itself, not to a log
    // entry, and its own observation refreshes the view.
    if (m_athlete) m_athlete->setSize(metres);
}

std::optional<double> AthleteDetailsViewController::currentWeight() const
{
    // No athlete and an athlete without a current entry both read as no value. The other present
    // values follow the same pattern.
    const auto item = m_athlete ? m_athlete->currentHistoryItem() : nullptr;
    return item ? item->value(KesaAthleteWeightHistoryItem::KeyWeight) : std::nullopt;
}

std::optional<double> AthleteDetailsViewController::currentRestingHeartrate() const
{
    const auto item = m_athlete ? m_athlete->currentHistoryItem() : nullptr;
    return item ? item->value(KesaAthleteWeightHistoryItem::KeyRestingHeartrate) : std::nullopt;
}

std::optional<double> AthleteDetailsViewController::currentMaximumHeartrate() const
{
    const auto item = m_athlete ? m_athlete->currentHistoryItem() : nullptr;
    return item ? item->value(KesaAthleteWeightHistoryItem::KeyMaximumHeartrate) : std::nullopt;
}

std::optional<double> AthleteDetailsViewController::currentVO2max() const
{
    const auto item = m_athlete ? m_athlete->currentHistoryItem() : nullptr;
    return item ? item->value(KesaAthleteWeightHistoryItem::KeyVO2max) : std::nullopt;
}

// The athlete records the value in today's entry; the chart is redrawn once afterwards, not by
// the observation that fires inside the store.
void AthleteDetailsViewController::storePresentValue(const std::function<void()>& store)
{
    // The store functions use m_athlete without a check, so this test protects the setters that
    // come through here; after cleanupAthlete they do nothing.
    if (!m_athlete) return;
    // The switch is a plain flag, not a counter. The enableUpdating call below lifts it even if
    // someone else had set it before, so such calls must not be nested.
    disableUpdating();
    store();
    enableUpdating(true);
}

void AthleteDetailsViewController::setCurrentWeight(std::optional<double> kilograms)
{
    // Capturing by reference is fine because the function runs before storePresentValue returns.
    // No value is passed on as such, which is how an emptied field reaches the athlete.
    storePresentValue([&] { m_athlete->setCurrentWeight(kilograms); });
}

void AthleteDetailsViewController::setCurrentRestingHeartrate(std::optional<double> value)
{
    storePresentValue([&] { m_athlete->setCurrentRestingHeartrate(value); });
}

void AthleteDetailsViewController::setCurrentMaximumHeartrate(std::optional<double> value)
{
    storePresentValue([&] { m_athlete->setCurrentMaximumHeartrate(value); });
}

void AthleteDetailsViewController::setCurrentVO2max(std::optional<double> value)
{
    storePresentValue([&] { m_athlete->setCurrentVO2max(value); });
}

QString AthleteDetailsViewController::weightColumnTitle() const
{
    return athletedetails::weightColumnTitle(m_preferences->weightUnitName());
}

// Updates skipped while the flag was set are not remembered. Passing true makes up for them with
// one full refresh; passing false leaves the display as it is until the next change.
void AthleteDetailsViewController::enableUpdating(bool update)
{
    m_updateDisabled = false;
    if (update) updateInterface();
}

// May be called repeatedly: observers already in place are not added twice, and the rest only
// shows current values again.
void AthleteDetailsViewController::prepareEditing()
{
    addAthleteObservers();
    updateAthleteImage();
    updateInterface();
}

void AthleteDetailsViewController::commitEdits()
{
    if (!m_athlete) return;
    for (const Field& field : m_fields)
        if (field.edit->isModified()) {
            // As in the fields' own handler, the flag goes first so that a refresh caused by the
            // write may replace the text. Here the text is not read back afterwards.
            field.edit->setModified(false);
            field.write(field.edit->text());
        }
}

void AthleteDetailsViewController::disconnectObject()
{
    // Committing must come before the clean-up, which releases the athlete that the writes go to.
    if (m_athlete) commitEdits();
    cleanupAthlete();
}

void AthleteDetailsViewController::cancelEdits()
{
    // The order matters. With the flags cleared, refreshFields replaces even the text in the
    // focused field, and it must run while the athlete is still there; after cleanupAthlete the
    // readers would return empty texts.
    for (const Field& field : m_fields) field.edit->setModified(false);
    refreshFields();
    cleanupAthlete();
}

void AthleteDetailsViewController::cleanupAthlete()
{
    // Removal needs the athlete, so it precedes the reset. Afterwards the value getters return
    // none and the setters do nothing. The observation of the unit options stays until
    // destruction.
    removeAthleteObservers();
    m_athlete.reset();
    m_chartManager->setAthlete(nullptr);
}

void AthleteDetailsViewController::makeFirstResponder()
{
    if (m_nameField) m_nameField->setFocus(Qt::OtherFocusReason);
}

void AthleteDetailsViewController::relinquishFirstResponder()
{
    QWidget* focus = view()->focusWidget();
    if (auto* edit = qobject_cast<QLineEdit*>(focus)) {
        edit->clearFocus(); // ends editing: the field's edit is written
        // clearFocus causes editingFinished only if the field really had the focus. focusWidget
        // can also name a field in a window that is not active; its flag is then still set, and
        // the signal is sent by hand. A field already written has its flag cleared and is not
        // written twice.
        if (edit->isModified()) Q_EMIT edit->editingFinished();
    }
    // The window takes the focus so that it does not stay with one of the fields.
    if (QWidget* window = view()->window()) window->setFocus(Qt::OtherFocusReason);
}

void AthleteDetailsViewController::addAthleteObservers()
{
    // The flag makes adding and removing pair up exactly; without an athlete it stays false, so a
    // later call can still register.
    if (m_isObservingAthlete || !m_athlete) return;
    for (const auto& observation : kAthleteDetailsObservations)
        m_athlete->addObserver(this, QString::fromLatin1(observation.key), 0, observation.context); // the reactions read the athlete
    m_isObservingAthlete = true;
}

void AthleteDetailsViewController::removeAthleteObservers()
{
    // While the flag is set, m_athlete must be the athlete that was registered with. setAthlete
    // and cleanupAthlete therefore call this before they change the pointer.
    if (!m_isObservingAthlete) return;
    for (const auto& observation : kAthleteDetailsObservations)
        m_athlete->removeObserver(this, QString::fromLatin1(observation.key), observation.context);
    m_isObservingAthlete = false;
}

void AthleteDetailsViewController::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&,
                                                          const void* context)
{
    // An entry or size change affects fields and chart alike, so it takes the full refresh, which
    // is skipped while updating is disabled. Picture and name changes have narrower updates that
    // the flag does not hold back.
    if (context == kAthleteDetailsCurrentItemContext || context == kAthleteDetailsSizeContext) updateInterface();
    else if (context == kAthleteDetailsPictureContext) updateAthleteImage();
    else if (context == kAthleteDetailsNameContext) updateHeadingLabel();
    else if (context == kAthleteDetailsUnitOptionsContext) {
        // The unit options are still observed after editing has ended. Without an athlete a
        // refresh would empty the fields, so only the titles change then. They are also set
        // separately because updateInterface returns early while updating is disabled.
        if (m_athlete) updateInterface();
        updateFieldTitles();
    }
}

// The unit replaces "%@" after the format has been localized, so the whole title, place of the
// unit included, can be translated. A field without a unit, such as the name, gives an empty text.
QString AthleteDetailsViewController::fieldTitle(const QLineEdit* field) const
{
    const int64_t options = m_preferences->unitOptions();
    const auto titled = [](const char* format, const QString& unit) {
        return platform::format(platform::localized(QString::fromLatin1(format)), unit);
    };
    const QString bpm = units::localizedOrKey("UNIT:bpm");
    if (field == m_sizeField) return titled("Size (%@)", units::unitName(UnitName::BodySize, options));
    if (field == m_weightField) return weightColumnTitle();
    if (field == m_restingField) return titled("Resting Heart Rate (%@)", bpm);
    if (field == m_maximumField) return titled("Maximum Heart Rate (%@)", bpm);
    if (field == m_vo2Field) return titled("VO2max (%@)", units::localizedOrKey("UNIT:ml/kg/min"));
    return QString();
}

void AthleteDetailsViewController::updateFieldTitles()
{
    for (QLineEdit* field :
         {m_sizeField.data(), m_weightField.data(), m_restingField.data(), m_maximumField.data(), m_vo2Field.data()})
        if (auto* title = field ? view()->findChild<QLabel*>(field->objectName() + QStringLiteral("Title")) : nullptr)
            title->setText(fieldTitle(field));
}

void AthleteDetailsViewController::updateInterface()
{
    // Only this combined refresh obeys the flag. Direct calls to refreshFields or
    // updateWeightHistoryGraph go through regardless, which cancelEdits relies on for the fields.
    if (m_updateDisabled) return;
    updateWeightHistoryGraph();
    refreshFields();
}

// The fields show the athlete's values again, except one being typed in.
void AthleteDetailsViewController::refreshFields()
{
    updateFieldTitles();
    for (const Field& field : m_fields)
        if (!field.edit->isModified() || !field.edit->hasFocus()) {
            field.edit->setText(field.read());
            field.edit->setModified(false);
        }
}

void AthleteDetailsViewController::updateWeightHistoryGraph()
{
    if (!m_chart || !m_athlete) return;
    // Counts each pass that has a chart and an athlete, including one that finds no entries and
    // just clears the chart.
    ++m_chartUpdates;
    const auto window = athletedetails::chartWindow(m_athlete->sortedWeightHistory());
    // An emptied log must wipe the old curve, and the note about the limited period has nothing to
    // refer to then.
    if (window.entries.empty()) {
        m_chart->clear();
        m_chartLimit->hide();
        return;
    }
    m_chartManager->setAthleteHistory(window.entries);
    // The activity list is empty on purpose: the chart draws the history entries handed over just
    // before.
    m_chartManager->setupChartForActivities({});
    m_chartLimit->setVisible(window.limited);
}

QImage AthleteDetailsViewController::pictureOrPlaceHolder() const
{
    QImage picture;
    if (m_athlete && !m_athlete->picturePng().isEmpty()) picture = imageWithData(m_athlete->picturePng());
    // Covers both an athlete without a picture and stored bytes that do not decode to an image.
    return picture.isNull() ? KesaResources::imageNamed(QStringLiteral("pl_athlete")) : picture;
}

void AthleteDetailsViewController::updateAthleteImage()
{
    m_imageView->setImage(pictureOrPlaceHolder());
    // The colour is worked out first because the next two steps use it: the container fetches it
    // through the delegate call, and the border takes its inverse. The border colour is set as a
    // plain member, so a repaint is asked for explicitly.
    updateTopContainerViewColor();
    m_topContainer->viewDidUpdateBackgroundColor();
    m_imageView->borderColor = invertedColor(m_topColor);
    m_imageView->update();
}

void AthleteDetailsViewController::updateTopContainerViewColor()
{
    // The placeholder is a template (a black mask tinted where it is shown): it has no colour of its
    // own, so without a picture the top is green, as for an image without colour.
    QImage picture;
    if (m_athlete && !m_athlete->picturePng().isEmpty()) picture = imageWithData(m_athlete->picturePng());
    const auto average = picture.isNull() ? std::nullopt : averageColor(picture);
    // The alpha is forced to 1, so a partly transparent picture still gives an opaque top area: an
    // average with alpha 0.4 is used with 1.0.
    m_topColor = average ? average->withAlphaComponent(1.0) : BRColors::greenColor();
}

void AthleteDetailsViewController::updateHeadingLabel()
{
    if (m_heading) m_heading->setText(athletedetails::heading(m_athlete ? m_athlete->name() : QString()));
}

std::optional<platform::Color> AthleteDetailsViewController::labelTextFieldBackgroundViewNeedsBackgroundColor(BRLabelTextFieldBackgroundView&)
{
    // Returns the colour last worked out by updateTopContainerViewColor and computes nothing, so
    // that step has to run before the container is told to update.
    return m_topColor;
}

void AthleteDetailsViewController::setAthletePictureOrBeep(const QImage& image)
{
    // Shared by the user picture command and dropped images. An unusable image leaves the present
    // picture alone and is answered with a beep.
    if (image.isNull() || !m_athlete) {
        platform::systemBeep();
        return;
    }
    // Nothing is redrawn here; the view follows through its observation of "picture".
    m_athlete->setPicture(image);
}

void AthleteDetailsViewController::setAthletePictureToUserPicture()
{
    setAthletePictureOrBeep(m_pictures->userPicture());
}

void AthleteDetailsViewController::clearPicture()
{
    // Empty bytes stand for no picture, for which the view shows the placeholder on green.
    if (m_athlete) m_athlete->setPicturePng({});
}

void AthleteDetailsViewController::BRBorderedImageViewDidReceiveDroppedImage(BRBorderedImageView&, const QImage& image)
{
    setAthletePictureOrBeep(image);
}

AthleteDetailsWindowController::AthleteDetailsWindowController(QWidget* parentWindow, const QRectF& anchorFrame,
                                                               std::shared_ptr<KesaData> data, AppPreferences* preferences,
                                                               std::shared_ptr<AthleteUserPictureSource> pictures)
    : BRShapeWindowController(parentWindow, anchorFrame)
{
    setViewController(std::make_shared<AthleteDetailsViewController>(QString::fromLatin1(AthleteDetailsViewController::kDetailsForm),
                                                                     std::move(data), preferences, std::move(pictures)));
}

AthleteDetailsViewController& AthleteDetailsWindowController::detailsController() const
{
    // The cast is unchecked and holds because the constructor installs exactly this type. Putting
    // another kind of view controller in its place would break it.
    return static_cast<AthleteDetailsViewController&>(*viewController());
}

bool AthleteDetailsWindowController::wantsBackgroundViewColorizationWithTopView(QWidget*& topView, platform::Color& color)
{
    // Both values are read at the time of the call, so a caller that keeps the colour has to ask
    // again after the picture changes.
    topView = detailsController().topContainerView();
    color = detailsController().topContainerViewColor();
    return true;
}

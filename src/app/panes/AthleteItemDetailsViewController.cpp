/*
 * Builds the editor for one athlete log entry and binds its widgets to the entry's values. The
 * table kAthleteItemFields drives both halves of the work: buildPage makes a widget for each row,
 * and establishBindings finds it again by its key and binds it. The constructor runs these steps
 * in that order, then observes the pictures of the athlete and the entry. A changed picture
 * recolours the top area, and a changed weight recomputes the body mass index. disconnectObject
 * commits pending edits and cuts the ties to the entry while the view can stay in place.
 */
#include "src/app/panes/AthleteItemDetailsViewController.h"

#include "BRFramework/BRColorAdjustments.h"
#include "BRFramework/BRColors.h"
#include "BRFramework/BRImages.h"
#include "platform/appkit/DateTimeEditFormat.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/panes/AthleteDetailsViewController.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaResources.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/units/WeightValueTransformer.h"
#include "src/presentation/panes/AthleteLogPresentation.h"

#include <QAction>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

using platform::Binding;
using platform::BindingOptions;

// The athlete's and the entry's picture share one key name, so each observation has its own
// context, which must be the same when it is removed.
const char* const kAthleteItemPictureContext = "kKesaAthleteItemDetailsViewControllerAthletePictureChangeContext";
const char* const kItemPictureContext = "kKesaAthleteItemDetailsViewControllerItemPictureChangeContext";

// One row of the editor's binding table: the entry's key, its label, the page it sits on and how
// it is edited.
struct AthleteItemField {
    // The kind decides the widget and the binding. Mass is a field with a unit label whose value
    // passes through the weight transformer; Flag is a check box. Number and Text are bound alike
    // and differ only in width and alignment.
    enum class Kind { Mass, Number, Flag, Text };
    int page;
    const char* key;
    const char* label;
    // Rows of the table that name no kind are therefore plain numbers.
    Kind kind = Kind::Number;
};

// The order within a page is the order of the form's rows. Each key serves as the widget's object
// name, as the way to find the widget again and as the key path in the entry, so it must match a
// key the entry answers to and occur once. Date and weight are not listed because buildTop makes
// them and establishBindings binds them separately.
const AthleteItemField kAthleteItemFields[] = {
    {0, "bodyFatPercent", "AthleteLog:Field:Body Fat (%)"},
    {0, "bodyFatMass", "AthleteLog:Field:Body Fat", AthleteItemField::Kind::Mass},
    {0, "muscleMass", "AthleteLog:Field:Muscle Mass", AthleteItemField::Kind::Mass},
    {0, "boneMass", "AthleteLog:Field:Bone Mass", AthleteItemField::Kind::Mass},
    {0, "visceralFatMass", "AthleteLog:Field:Visceral Fat", AthleteItemField::Kind::Mass},
    {0, "visceralFatRating", "AthleteLog:Field:Visceral Fat Rating"},
    {0, "totalBodyWater", "AthleteLog:Field:Body Water (%)"},
    {0, "physiqueRating", "AthleteLog:Field:Physique Rating"},
    {0, "metabolicAge", "AthleteLog:Field:Metabolic Age"},
    {0, "skinfold", "AthleteLog:Field:Skinfold (mm)"},
    {1, "restingHeartrate", "AthleteLog:Field:Resting Heart Rate"},
    {1, "maximumHeartrate", "AthleteLog:Field:Maximum Heart Rate"},
    {1, "recoveryHeartrate", "AthleteLog:Field:Recovery Heart Rate"},
    {1, "VO2max", "AthleteLog:Field:VO2max"},
    {1, "bloodPressureSystolic", "AthleteLog:Field:Blood Pressure Systolic"},
    {1, "bloodPressureDiastolic", "AthleteLog:Field:Blood Pressure Diastolic"},
    {1, "basalMetabolicRate", "AthleteLog:Field:Basal Metabolic Rate"},
    {1, "activeMetabolicRate", "AthleteLog:Field:Active Metabolic Rate"},
    {1, "calorieIntake", "AthleteLog:Field:Calorie Intake"},
    {2, "sleepHours", "AthleteLog:Field:Sleep (h)"},
    {2, "sleepQuality", "AthleteLog:Field:Sleep Quality"},
    {2, "mood", "AthleteLog:Field:Mood"},
    {2, "cholesterolLowDensity", "AthleteLog:Field:Cholesterol LDL"},
    {2, "cholesterolHighDensity", "AthleteLog:Field:Cholesterol HDL"},
    {2, "bloodSugarFastening", "AthleteLog:Field:Blood Sugar Fasting"},
    {2, "injured", "AthleteLog:Field:Injured", AthleteItemField::Kind::Flag},
    {2, "sick", "AthleteLog:Field:Sick", AthleteItemField::Kind::Flag},
    {2, "pain", "AthleteLog:Field:Pain", AthleteItemField::Kind::Flag},
    {2, "flagNotes", "AthleteLog:Field:Remarks", AthleteItemField::Kind::Text},
};

// The position here is the page number used in kAthleteItemFields. A field with a page number
// beyond this list would get no widget, yet establishBindings would still try to bind it.
const char* const kAthleteItemPages[] = {"AthleteLog:Page:Body", "AthleteLog:Page:Heart", "AthleteLog:Page:Health"};

QString athleteItemText(const char* key) { return platform::localized(QString::fromLatin1(key)); }

// Makes the field but does not register it: the caller must add it to m_fields, or fieldForKey
// will not find it.
QLineEdit* athleteItemNumberField(const QString& key, QWidget* parent)
{
    auto* field = new QLineEdit(parent);
    field->setObjectName(key);
    field->setAlignment(Qt::AlignRight);
    field->setMaximumWidth(90);
    return field;
}

} // namespace

// The data and the item are dereferenced without a check and must not be null. The athlete may be
// null, and without preferences or a picture source the shared ones are used.
AthleteItemDetailsViewController::AthleteItemDetailsViewController(std::shared_ptr<KesaData> data, ItemPtr item, QWidget* parent,
                                                                   AppPreferences* preferences,
                                                                   std::shared_ptr<AthleteUserPictureSource> pictures)
    : m_data(std::move(data)),
      m_item(std::move(item)),
      m_athlete(m_data->athlete()),
      m_preferences(preferences ? preferences : &AppPreferences::sharedPreferences()),
      m_pictures(pictures ? std::move(pictures) : AthleteUserPictureSource::system())
{
    // The order matters from here on: establishBindings looks up widgets that buildView makes, and
    // updatePicture needs the image view and the top area.
    m_view = new QWidget(parent);
    m_view->setObjectName(QStringLiteral("AthleteItemDetailsView"));
    buildView();
    establishBindings();
    if (m_athlete) m_athlete->addObserver(this, QStringLiteral("picture"), platform::ObservingOptionNew, kAthleteItemPictureContext);
    m_item->addObserver(this, QStringLiteral("picture"), platform::ObservingOptionNew, kItemPictureContext);
    // Remembered so that removeObservations takes the observers off once, whether disconnectObject
    // or the destructor comes first.
    m_observing = true;
    // The picture well and the top area.
    m_imageView->smallSize = true;
    m_imageView->borderWidth = 4.0;
    m_imageView->roundBorder = true;
    m_imageView->setTarget(this);
    m_top->setColorDelegate(this);
    // The observers report later changes, so the first picture, colours and index are set by hand.
    updatePicture();
    updateBodyMassIndex();
}

AthleteItemDetailsViewController::~AthleteItemDetailsViewController()
{
    // Does nothing if disconnectObject has already run.
    removeObservations();
    if (m_top) m_top->setColorDelegate(nullptr);
    if (m_imageView) m_imageView->setTarget(nullptr);
    // Pending edits are not committed here with commitEditing, as they are in disconnectObject; an
    // owner that wants them kept calls that first.
    for (Binding* binding : m_bindings.bindings()) Binding::unbind(binding->widget());
    // A view placed in no container is the controller's own.
    if (m_view && !m_view->parent()) delete m_view.data();
}

// ---- the view -----------------------------------------------------------------------------------

void AthleteItemDetailsViewController::buildView()
{
    auto* layout = new QVBoxLayout(m_view);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    layout->addWidget(buildTop());
    m_tabs = new QTabWidget(m_view);
    m_tabs->setObjectName(QStringLiteral("tabView"));
    m_tabs->setDocumentMode(true);
    for (int page = 0; page < int(std::size(kAthleteItemPages)); ++page)
        // A tab title's "&" is no mnemonic.
        m_tabs->addTab(buildPage(page), athleteItemText(kAthleteItemPages[page]).replace(QLatin1Char('&'), QStringLiteral("&&")));
    // The tabs get a layout of their own for the side margins, so that the coloured top area can
    // reach both edges of the view.
    auto* pages = new QHBoxLayout;
    pages->setContentsMargins(10, 0, 10, 0);
    pages->addWidget(m_tabs);
    layout->addLayout(pages);
}

QWidget* AthleteItemDetailsViewController::buildTop()
{
    m_top = new BRLabelTextFieldBackgroundView(m_view);
    m_top->setObjectName(QStringLiteral("topBackgroundView"));
    // updatePicture colours this area through the palette's Window colour, which Qt fills in for a
    // child widget when this flag is set.
    m_top->setAutoFillBackground(true);
    auto* grid = new QGridLayout(m_top);
    grid->setContentsMargins(14, 12, 14, 12);
    grid->setHorizontalSpacing(8);

    m_imageView = new BRBorderedImageView(m_top);
    m_imageView->setObjectName(QStringLiteral("itemImageView"));
    m_imageView->setFixedSize(68, 68);
    // With this policy Qt builds the context menu from the actions added to the widget below.
    m_imageView->setContextMenuPolicy(Qt::ActionsContextMenu);
    m_userPictureAction = new QAction(athleteItemText("AthleteLog:Command:Use My Picture"), m_imageView);
    m_clearPictureAction = new QAction(athleteItemText("AthleteLog:Command:Clear Picture"), m_imageView);
    QObject::connect(m_userPictureAction, &QAction::triggered, m_imageView, [this] { setAthletePictureToUserPicture(); });
    QObject::connect(m_clearPictureAction, &QAction::triggered, m_imageView, [this] { clearPicture(); });
    m_imageView->addAction(m_userPictureAction);
    m_imageView->addAction(m_clearPictureAction);
    // The picture spans the three rows for date, weight and body mass index. Labels stand in
    // column 1, fields in column 2 and the weight unit in column 3; the date and the index have no
    // unit and take columns 2 and 3 together.
    grid->addWidget(m_imageView, 0, 0, 3, 1, Qt::AlignTop);

    auto label = [this](const char* key) {
        auto* field = new BRLabelTextField(athleteItemText(key), m_top);
        field->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return field;
    };
    m_date = new QDateTimeEdit(m_top);
    m_date->setObjectName(QStringLiteral("date"));
    m_date->setCalendarPopup(true);
    m_date->setDisplayFormat(platform::dateTimeEditFormat());
    grid->addWidget(label("AthleteLog:Field:Date"), 0, 1);
    grid->addWidget(m_date, 0, 2, 1, 2);

    QLineEdit* weight = athleteItemNumberField(QStringLiteral("weight"), m_top);
    // Registered by hand, since weight is not in kAthleteItemFields; establishBindings and
    // fieldForKey find it through this entry.
    m_fields.emplace_back(QStringLiteral("weight"), weight);
    m_weightUnit = new BRLabelTextField(m_preferences->weightUnitName(), m_top);
    grid->addWidget(label("AthleteLog:Field:Weight"), 1, 1);
    grid->addWidget(weight, 1, 2);
    grid->addWidget(m_weightUnit, 1, 3);

    m_bodyMassIndex = new BRLabelTextField(QString(), m_top);
    m_bodyMassIndex->setObjectName(QStringLiteral("bodyMassIndex"));
    grid->addWidget(label("AthleteLog:Field:Body Mass Index"), 2, 1);
    grid->addWidget(m_bodyMassIndex, 2, 2, 1, 2);
    // The last column takes up spare width, so the fields stay next to their labels when the
    // window grows.
    grid->setColumnStretch(3, 1);
    return m_top;
}

QWidget* AthleteItemDetailsViewController::buildPage(int page)
{
    // Made without a parent: addTab in buildView takes it over.
    auto* widget = new QWidget;
    auto* form = new QFormLayout(widget);
    form->setLabelAlignment(Qt::AlignRight);
    for (const AthleteItemField& field : kAthleteItemFields) {
        if (field.page != page) continue;
        const QString key = QString::fromLatin1(field.key);
        if (field.kind == AthleteItemField::Kind::Flag) {
            // The box carries its label itself, so its form row has an empty one. It is not put
            // into m_fields; establishBindings finds it by its object name.
            auto* box = new QCheckBox(athleteItemText(field.label), widget);
            box->setObjectName(key);
            form->addRow(QString(), box);
            continue;
        }
        QLineEdit* edit = athleteItemNumberField(key, widget);
        // Lifts the number field's width limit and right alignment, which do not suit free text.
        if (field.kind == AthleteItemField::Kind::Text) edit->setMaximumWidth(QWIDGETSIZE_MAX), edit->setAlignment(Qt::AlignLeft);
        m_fields.emplace_back(key, edit);
        if (field.kind == AthleteItemField::Kind::Mass) {
            auto* row = new QHBoxLayout;
            row->addWidget(edit);
            row->addWidget(new QLabel(m_preferences->weightUnitName(), widget));
            // The stretch keeps the unit right beside its field instead of at the far edge.
            row->addStretch(1);
            form->addRow(athleteItemText(field.label), row);
        } else {
            form->addRow(athleteItemText(field.label), edit);
        }
    }
    return widget;
}

// Covers the line edits alone. For a check box, the date or an unknown key the result is null,
// which must not be passed on to a binding.
QLineEdit* AthleteItemDetailsViewController::fieldForKey(const QString& key) const
{
    for (const auto& [name, field] : m_fields)
        if (name == key) return field;
    return nullptr;
}

// ---- the binding table --------------------------------------------------------------------------

void AthleteItemDetailsViewController::establishBindings()
{
    // One source wraps the entry for all the bindings and for the weight observation below, so
    // they work on the same object.
    const auto source = std::static_pointer_cast<platform::KeyValueSource>(
        std::make_shared<platform::ObservableKeyValueSource>(std::static_pointer_cast<platform::Observable>(m_item)));
    // Weight and the Mass fields share one transformer. Its unit options and the unit names beside
    // the fields are both read from the preferences during construction, so number and label
    // agree.
    auto weight = std::make_shared<WeightValueTransformer>();
    weight->setUnitOptions(m_preferences->unitOptions());
    m_bindings.add(Binding::bind(m_date, source, QStringLiteral("date")));
    m_bindings.add(Binding::bind(fieldForKey(QStringLiteral("weight")), source, QStringLiteral("weight"), BindingOptions{weight}));
    for (const AthleteItemField& field : kAthleteItemFields) {
        const QString key = QString::fromLatin1(field.key);
        switch (field.kind) {
        case AthleteItemField::Kind::Flag:
            // The search goes through the children of m_view, so it depends on buildView having
            // already put the pages into the tabs.
            m_bindings.add(Binding::bind(m_view->findChild<QCheckBox*>(key), source, key));
            break;
        case AthleteItemField::Kind::Mass: m_bindings.add(Binding::bind(fieldForKey(key), source, key, BindingOptions{weight})); break;
        case AthleteItemField::Kind::Number:
        case AthleteItemField::Kind::Text: m_bindings.add(Binding::bind(fieldForKey(key), source, key)); break;
        }
    }
    // The weight takes part in the body mass index, so a change of it rewrites that label. The
    // handle is kept because disconnectObject ends the observation by resetting it.
    m_weightObservation = source->observeKeyPath(QStringLiteral("weight"), [this] { updateBodyMassIndex(); });
}

// Editing is committed first, while the bindings can still carry a half-typed value to the entry.
// The weight observation lasts until after that, so the index follows this last change too. The
// list of bindings is cleared after the loop that reads it.
void AthleteItemDetailsViewController::disconnectObject()
{
    commitEditing();
    m_weightObservation.reset();
    for (Binding* binding : m_bindings.bindings()) Binding::unbind(binding->widget());
    m_bindings.clear();
    removeObservations();
}

void AthleteItemDetailsViewController::removeObservations()
{
    // May be called more than once: the second call returns here rather than removing observers
    // that are no longer registered. m_item itself is kept, so the picture and index methods can
    // still read it afterwards.
    if (!m_observing) return;
    if (m_athlete) m_athlete->removeObserver(this, QStringLiteral("picture"), kAthleteItemPictureContext);
    m_item->removeObserver(this, QStringLiteral("picture"), kItemPictureContext);
    m_observing = false;
}

// ---- body mass index ----------------------------------------------------------------------------

std::optional<double> AthleteItemDetailsViewController::bodyMassIndex() const
{
    // Without an athlete there is no body size, and the calculation is given an empty value in its
    // place.
    return athletelog::bodyMassIndex(m_item->weight(), m_athlete ? m_athlete->size() : std::nullopt);
}

void AthleteItemDetailsViewController::updateBodyMassIndex()
{
    const auto index = bodyMassIndex();
    // Shown with one decimal, so 22.857 appears as 22.9. When there is no index the label is
    // emptied, so that no old number stays behind.
    m_bodyMassIndex->setText(index ? platform::format(QStringLiteral("%.1f"), *index) : QString());
}

// ---- picture and colour -------------------------------------------------------------------------

QImage AthleteItemDetailsViewController::athleteOrItemPicture() const
{
    // The entry's own picture comes first, then the athlete's, then the placeholder. The test
    // after each step is for a null image, not just for missing data, so an entry picture that
    // cannot be decoded also gives way to the athlete's.
    QImage picture;
    if (!m_item->picturePng().isEmpty()) picture = imageWithData(m_item->picturePng());
    if (picture.isNull() && m_athlete && !m_athlete->picturePng().isEmpty()) picture = imageWithData(m_athlete->picturePng());
    return picture.isNull() ? KesaResources::imageNamed(QStringLiteral("pl_athlete")) : picture;
}

void AthleteItemDetailsViewController::updatePicture()
{
    const QImage picture = athleteOrItemPicture();
    // The placeholder is a template (a black mask tinted where it is shown) without colour of its
    // own: without a picture the top is green.
    const bool ownPicture = !m_item->picturePng().isEmpty() || (m_athlete && !m_athlete->picturePng().isEmpty());
    const auto average = picture.isNull() || !ownPicture ? std::nullopt : averageColor(picture);
    // The average of a partly transparent picture may be transparent itself; full alpha keeps the
    // top area solid.
    m_topColor = average ? average->withAlphaComponent(1.0) : BRColors::greenColor();
    m_imageView->setImage(picture);
    // The top area has the picture's average colour, so the border takes the inverse to stand out
    // from it.
    if (average) m_imageView->borderColor = invertedColor(average->withAlphaComponent(1.0));
    m_imageView->update();
    QPalette palette = m_top->palette();
    palette.setColor(QPalette::Window, m_topColor.toQColor());
    m_top->setPalette(palette);
    // Comes after m_topColor is set, because a view that now asks its colour delegate is answered
    // with that member.
    m_top->viewDidUpdateBackgroundColor();
    m_clearPictureAction->setEnabled(canClearPicture());
    // Called last, when the picture, the colours and the menu command already match the new state.
    if (didUpdatePicture) didUpdatePicture();
}

// Looks at the entry alone: a picture that comes from the athlete is shown but cannot be cleared
// here.
bool AthleteItemDetailsViewController::canClearPicture() const { return !m_item->picturePng().isEmpty(); }

// Both the menu command and a dropped image end here. A null image causes a beep and leaves the
// present picture alone. Nothing is redrawn directly; that is left to the observer of the entry's
// picture, which calls updatePicture.
void AthleteItemDetailsViewController::setItemPictureOrBeep(const QImage& image)
{
    if (image.isNull()) {
        platform::systemBeep();
        return;
    }
    m_item->setPicture(image);
}

// In spite of its name this sets the picture of the log entry; the athlete's own picture stays as
// it is.
void AthleteItemDetailsViewController::setAthletePictureToUserPicture() { setItemPictureOrBeep(m_pictures->userPicture()); }

// Empty data means no picture of its own, so the view falls back to the athlete's picture or the
// placeholder.
void AthleteItemDetailsViewController::clearPicture() { m_item->setPicturePng({}); }

void AthleteItemDetailsViewController::BRBorderedImageViewDidReceiveDroppedImage(BRBorderedImageView&, const QImage& image)
{
    setItemPictureOrBeep(image);
}

std::optional<platform::Color> AthleteItemDetailsViewController::labelTextFieldBackgroundViewNeedsBackgroundColor(BRLabelTextFieldBackgroundView&)
{
    return m_topColor;
}

void AthleteItemDetailsViewController::observeValueForKeyPath(const QString&, platform::Object*, const platform::ValueDictionary&,
                                                              const void* context)
{
    // Either picture may be the one on show, so both contexts lead to the same refresh, which
    // works out anew which of them to use.
    if (context == kAthleteItemPictureContext || context == kItemPictureContext) updatePicture();
}

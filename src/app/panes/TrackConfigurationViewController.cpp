/*
 * Builds a fixed-size panel of controls over two settings objects, the map preferences and the
 * track preferences of the configuration item. User input goes from a control straight to a
 * setter; observers on the settings lead back to updateControls, which reloads the controls. While
 * it reloads, m_updatingControls keeps the controls' signals from being written back as if the
 * user had made the change. m_controls pairs each track setting key with its widget and serves
 * both the reload and controlForKey.
 */
#include "src/app/panes/TrackConfigurationViewController.h"

#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaDocumentZones.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/core/settings/KesaEnumDescriptionMapping.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The containers are placed by hand, one below the other: the provider at 12, the standard
// controls at 68, the additional ones at 264, ending at 396. With the lower margin the full view
// is 408 high, so a row that needs more room needs a larger height here.
constexpr int kWidth = 280, kMargin = 12;
constexpr int kProviderHeight = 56, kStandardHeight = 196, kAdditionalHeight = 132;

QString mapOptionText(const char* key)
{
    return platform::localized(QString::fromUtf8(key));
}

// These are the same keys under which the controls are registered in m_controls. A control added
// under a new key needs that key here too, or it keeps showing the old value when the setting
// changes elsewhere.
const QStringList kObservedKeys = {QStringLiteral("showMyMarkers"), QStringLiteral("showSplitMarkers"),
                                   QStringLiteral("absoluteSplitMetrics"), QStringLiteral("showStops"),
                                   QStringLiteral("showPeaks"), QStringLiteral("numberOfPeaks"),
                                   QStringLiteral("showSegments"), QStringLiteral("showDirection"),
                                   QStringLiteral("decoration"), QStringLiteral("decorationOrientation"),
                                   QStringLiteral("primaryZonesIndex"), QStringLiteral("secondaryZonesIndex")};

} // namespace

// A missing configuration item forces the provider-only form. The test reads the member, since the
// parameter has already been moved from, and so depends on m_configurationItem being declared
// before m_showMapProviderOnly.
TrackConfigurationViewController::TrackConfigurationViewController(
    std::shared_ptr<KesaDocumentVariableConfigurationItem> configurationItem, std::shared_ptr<BRMapPreferences> mapPreferences,
    bool showMapProviderOnly)
    : BRShapeWindowViewController(new QWidget()), m_configurationItem(std::move(configurationItem)),
      m_mapPreferences(std::move(mapPreferences)), m_showMapProviderOnly(showMapProviderOnly || !m_configurationItem)
{
    buildView();
    setupMapProviders();
    if (m_showMapProviderOnly) shrinkToProviderOnly();
    // One callback serves every key: it ignores what changed and reloads all the controls.
    const auto follow = [this](const QString&, platform::Object*, const platform::ValueDictionary&, const void*) {
        updateControls();
    };
    m_observations.emplace_back(m_mapPreferences.get(),
                                m_mapPreferences->addObserver(follow, QStringLiteral("mapProvider"), 0));
    if (const auto track = trackPreferences())
        for (const QString& key : kObservedKeys)
            m_observations.emplace_back(track.get(), track->addObserver(follow, key, platform::ObservingOptionNew));
    // The track controls get their first values here; until now they hold only the widgets'
    // defaults.
    updateControls();
}

TrackConfigurationViewController::~TrackConfigurationViewController()
{
    // The observers capture this, so they must be removed before the controller goes. The
    // destructor body runs before the members are destroyed, so the map preferences and the
    // configuration item are still held at this point.
    for (const auto& [object, observer] : m_observations) object->removeObserver(observer.get());
}

std::shared_ptr<KesaDocumentTrackPreferences> TrackConfigurationViewController::trackPreferences() const
{
    return m_configurationItem ? m_configurationItem->trackConfiguration() : nullptr;
}

std::shared_ptr<KesaDocumentZonesPreferences> TrackConfigurationViewController::zonesPreferences() const
{
    return m_configurationItem ? m_configurationItem->zonesConfiguration() : nullptr;
}

// ---------------------------------------------------------------------------------------------
// The view

void TrackConfigurationViewController::buildView()
{
    QWidget* root = view();
    root->setObjectName(QStringLiteral("TrackConfigurationView"));
    const int height = kMargin + kProviderHeight + kStandardHeight + kAdditionalHeight + kMargin;
    root->setFixedSize(kWidth, height);

    m_providerContainer = new QWidget(root);
    m_providerContainer->setGeometry(kMargin, kMargin, kWidth - 2 * kMargin, kProviderHeight);
    auto* providerLayout = new QVBoxLayout(m_providerContainer);
    providerLayout->setContentsMargins(0, 0, 0, 0);
    providerLayout->addWidget(new QLabel(mapOptionText("UI:MAP:OPTIONS:Map"), m_providerContainer));
    m_mapProviderPopup = new QComboBox(m_providerContainer);
    providerLayout->addWidget(m_mapProviderPopup);
    // QComboBox emits activated only for a choice by the user, so filling the popup or selecting
    // an item from code does not set the provider.
    QObject::connect(m_mapProviderPopup, QOverload<int>::of(&QComboBox::activated), root, [this] { mapProviderChanged(); });

    m_standardContainer = new QWidget(root);
    m_standardContainer->setGeometry(kMargin, kMargin + kProviderHeight, kWidth - 2 * kMargin, kStandardHeight);
    buildStandardControls();
    m_additionalContainer = new QWidget(root);
    m_additionalContainer->setGeometry(kMargin, kMargin + kProviderHeight + kStandardHeight, kWidth - 2 * kMargin,
                                       kAdditionalHeight);
    buildAdditionalControls();
}

// The container must already have a layout, because the box is added through it; peaksRow is given
// its own before it is passed in.
void TrackConfigurationViewController::addCheckBox(QWidget* container, const QString& key, const char* title)
{
    auto* box = new QCheckBox(mapOptionText(title), container);
    container->layout()->addWidget(box);
    QObject::connect(box, &QCheckBox::toggled, box, [this, key](bool on) {
        // toggled also fires when updateControls calls setChecked, and without this test a reload
        // would write to the settings it is reading.
        if (m_updatingControls) return;
        if (const auto track = trackPreferences()) track->setValueForKey(platform::Value(on), key);
    });
    m_controls.emplace_back(key, box);
}

void TrackConfigurationViewController::buildStandardControls()
{
    auto* layout = new QVBoxLayout(m_standardContainer);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(2);
    addCheckBox(m_standardContainer, QStringLiteral("showMyMarkers"), "UI:MAP:OPTIONS:Start and Finish");
    addCheckBox(m_standardContainer, QStringLiteral("showSplitMarkers"), "UI:MAP:OPTIONS:Laps");
    addCheckBox(m_standardContainer, QStringLiteral("absoluteSplitMetrics"), "UI:MAP:OPTIONS:Lap Values from Start");
    addCheckBox(m_standardContainer, QStringLiteral("showStops"), "UI:MAP:OPTIONS:Stops");
    auto* peaksRow = new QWidget(m_standardContainer);
    auto* peaksLayout = new QHBoxLayout(peaksRow);
    peaksLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(peaksRow);
    addCheckBox(peaksRow, QStringLiteral("showPeaks"), "UI:MAP:OPTIONS:Peaks");
    auto* stepper = new QSpinBox(peaksRow);
    // A stored number above 20 is shown as 20. With 25 stored, the reload sets the box to 20, and
    // the guard below keeps that 20 from replacing the 25.
    stepper->setRange(0, 20);
    peaksLayout->addWidget(stepper);
    QObject::connect(stepper, QOverload<int>::of(&QSpinBox::valueChanged), stepper, [this](int value) {
        if (m_updatingControls) return;
        // The number is stored before the action below turns the peaks on, so they appear with the
        // new number.
        if (const auto track = trackPreferences()) track->setNumberOfPeaks(value);
        numberOfPeaksStepperAction();
    });
    m_controls.emplace_back(QStringLiteral("numberOfPeaks"), stepper);
    addCheckBox(m_standardContainer, QStringLiteral("showSegments"), "UI:MAP:OPTIONS:Segments");
    addCheckBox(m_standardContainer, QStringLiteral("showDirection"), "UI:MAP:OPTIONS:Direction");
    layout->addStretch();
}

void TrackConfigurationViewController::buildAdditionalControls()
{
    auto* form = new QFormLayout(m_additionalContainer);
    form->setContentsMargins(0, 4, 0, 0);
    // Each item carries the value to store as its data, so the row order is free to differ from
    // the setting's values.
    const auto addCombo = [&](const QString& key, const char* title, const std::vector<std::pair<QString, int64_t>>& items) {
        auto* combo = new QComboBox(m_additionalContainer);
        for (const auto& [name, value] : items) combo->addItem(name, QVariant::fromValue<qlonglong>(value));
        form->addRow(mapOptionText(title), combo);
        QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo, [this, key, combo](int) {
            if (m_updatingControls) return;
            if (const auto track = trackPreferences())
                track->setValueForKey(platform::Value(int64_t(combo->currentData().toLongLong())), key);
        });
        m_controls.emplace_back(key, combo);
    };
    // The lists are filled once, at construction, and a reload only changes the selection. Without
    // track or zone preferences the matching lists stay empty.
    std::vector<std::pair<QString, int64_t>> styles, sides, sets;
    if (const auto track = trackPreferences())
        for (const auto& style : track->decorationStyles()) styles.emplace_back(style->description(), style->value());
    sides = {{mapOptionText("UI:MAP:OPTIONS:Left"), 0}, {mapOptionText("UI:MAP:OPTIONS:Right"), 1}};
    // Empty slots are skipped but the others keep their original position: for slots A, null, C
    // the items are A with 0 and C with 2. The stored index therefore still points into zones().
    // Colour and strength choose from this same list.
    if (const auto zones = zonesPreferences())
        for (size_t i = 0; i < zones->zones().size(); ++i)
            if (zones->zones()[i]) sets.emplace_back(zones->zones()[i]->chartTypeDescription(), int64_t(i));
    addCombo(QStringLiteral("decoration"), "UI:MAP:OPTIONS:Decoration", styles);
    addCombo(QStringLiteral("decorationOrientation"), "UI:MAP:OPTIONS:Side", sides);
    addCombo(QStringLiteral("primaryZonesIndex"), "UI:MAP:OPTIONS:Colour", sets);
    addCombo(QStringLiteral("secondaryZonesIndex"), "UI:MAP:OPTIONS:Strength", sets);
}

void TrackConfigurationViewController::shrinkToProviderOnly()
{
    // Taking 132 and 196 off the full 408 leaves 80, which is the provider's 56 and the two
    // margins of 12. The hidden containers keep their controls, so controlForKey still finds them.
    const int h1 = m_additionalContainer->height(), h2 = m_standardContainer->height();
    QWidget* root = view();
    root->setFixedSize(root->width(), root->height() - (h1 + h2));
    // Measured from the top, the provider choice keeps its place.
    m_standardContainer->hide();
    m_additionalContainer->hide();
}

QWidget* TrackConfigurationViewController::controlForKey(const QString& key) const
{
    // A widget that has been destroyed also yields null, as its QPointer clears itself.
    for (const auto& [name, control] : m_controls)
        if (name == key) return control;
    return nullptr;
}

void TrackConfigurationViewController::updateControls()
{
    // Stays set for the whole reload, since setChecked and setValue emit their signals at once,
    // inside the call.
    m_updatingControls = true;
    if (const auto track = trackPreferences()) {
        for (const auto& [key, control] : m_controls) {
            if (!control) continue;
            // A combo box whose items lack the stored value gets -1 from findData and shows no
            // selection, for example when a zone index points to a skipped slot. The setting
            // itself is left as it is.
            const platform::Value value = track->valueForKey(key);
            if (auto* box = qobject_cast<QCheckBox*>(control)) box->setChecked(value.toBool());
            else if (auto* spin = qobject_cast<QSpinBox*>(control)) spin->setValue(int(value.toInt()));
            else if (auto* combo = qobject_cast<QComboBox*>(control))
                combo->setCurrentIndex(combo->findData(QVariant::fromValue<qlonglong>(value.toInt())));
        }
    }
    if (m_mapProviderPopup) {
        const auto selected = selectedMapProviderIndexes();
        const int item = selected.empty() ? -1 : m_mapProviderPopup->findData(QVariant::fromValue<qlonglong>(selected.front()));
        // Unlike the combo boxes above, the popup keeps its previous selection when the current
        // provider is not found.
        if (item >= 0) m_mapProviderPopup->setCurrentIndex(item);
    }
    m_updatingControls = false;
}

// ---------------------------------------------------------------------------------------------
// The provider

void TrackConfigurationViewController::setupMapProviders()
{
    QComboBox& popup = *m_mapProviderPopup;
    popup.clear();
    const auto& providers = m_mapPreferences->mapProviders();
    // Holds a popup row, not a provider position, because separators take up rows as well.
    int selected = -1;
    for (size_t i = 0; i < providers.size(); ++i) {
        if (i > 0 && providers[i - 1]->supportsRetina() && !providers[i]->supportsRetina())
            popup.insertSeparator(popup.count());
        // For three providers of which only the last lacks retina support, the rows are 0, 1, a
        // separator at 2, and 3; the last item still carries position 2 as its data.
        popup.addItem(providers[i]->title(), QVariant::fromValue<qlonglong>(qlonglong(i)));
        if (providers[i] == m_mapPreferences->mapProvider()) selected = popup.count() - 1;
    }
    // When the current provider is not in the table the first row is shown, but the preferences
    // are not changed to match.
    popup.setCurrentIndex(selected >= 0 ? selected : (popup.count() > 0 ? 0 : -1));
}

void TrackConfigurationViewController::mapProviderChanged()
{
    // Reads the position from the item's data, as the row may be shifted by separators. With no
    // current item the data converts to 0, the first position.
    const qlonglong tag = m_mapProviderPopup->currentData().toLongLong();
    m_mapPreferences->setCurrentMapProviderByIndex(long(std::max<qlonglong>(0, tag)));
}

std::vector<int64_t> TrackConfigurationViewController::selectedMapProviderIndexes() const
{
    const long index = m_mapPreferences->currentMapProviderIndex();
    return index < 0 ? std::vector<int64_t>() : std::vector<int64_t>{index};
}

void TrackConfigurationViewController::setSelectedMapProviderIndexes(const std::vector<int64_t>& indexes)
{
    const auto& providers = m_mapPreferences->mapProviders();
    // Only the first position counts. An empty list or a position outside the table is ignored and
    // the current provider stays, so with three providers 2 is accepted and 3 is not.
    if (!indexes.empty() && indexes.front() >= 0 && indexes.front() < int64_t(providers.size()))
        m_mapPreferences->setMapProvider(providers[size_t(indexes.front())]);
}

void TrackConfigurationViewController::numberOfPeaksStepperAction()
{
    // Changing the number turns the peaks on, even when the new number is 0. The test avoids
    // setting a value that is already true; turning the peaks off leaves the number alone.
    if (const auto track = trackPreferences(); track && !track->showPeaks()) track->setShowPeaks(true);
}

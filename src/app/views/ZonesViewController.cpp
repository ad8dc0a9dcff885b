/*
 * Shows one zone set as a bar of value ranges, with a field for renaming a zone and a choice of
 * heart-rate option below it. The ZonesRangesController holds the set and works out its ranges;
 * this class passes user actions on to it and refills the bar when its onRangesChanged callback
 * fires. The bar asks back, through its delegate, for the text of a range and reports clicks,
 * which open or finish renaming. Option changes come from the radio buttons or from commands and
 * meet in setNewHRZonesOption.
 */
#include "src/app/views/ZonesViewController.h"

#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/settings/AppPreferences.h"

#include <QButtonGroup>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

// The option columns' titles, in option order (0 % of maximum, 1 % of reserve, 2 beats per minute).
const char* const kZonesOptionTitles[] = {"UI:Zones:Option:Percent HRmax", "UI:Zones:Option:Percent HRreserve",
                                     "UI:Zones:Option:BPM"};
constexpr int kZonesBarHeight = 74;

} // namespace

QString ZonesViewController::interfaceName(Interface interface)
{
    return interface == Interface::ZonesRangesView ? QStringLiteral("ZonesRangesView")
                                                   : QStringLiteral("ZonesChartConfigurationView");
}

ZonesViewController::ZonesViewController(Interface interface, std::shared_ptr<KesaAthlete> athlete, KesaDocumentZonesPtr zones,
                                         KesaDocumentVariableConfigurationPtr variableConfiguration)
    : BRShapeWindowViewController(new QWidget()), m_interface(interface),
      m_ranges(std::make_unique<ZonesRangesController>(std::move(athlete), std::move(zones), std::move(variableConfiguration)))
{
    // The bar must exist and the callback must be set before begin(), so that ranges reported from
    // there have somewhere to go. The closing updateOptionMatrix sets the radio buttons even if no
    // report came.
    buildView();
    m_ranges->onRangesChanged = [this] { rangesChanged(); };
    addOptionCommand(QStringLiteral("setPercentHRMaxZonesOption"), KesaHeartrateZonesOptionPercentHRmax);
    addOptionCommand(QStringLiteral("setPercentHRReserveZonesOption"), KesaHeartrateZonesOptionPercentHRres);
    addOptionCommand(QStringLiteral("setAbsoluteHRZonesOption"), KesaHeartrateZonesOptionBpm);
    addCommand(QStringLiteral("done"), [this](const platform::Command&) { done(); });
    platform::ResponderChain::attachController(view(), this);
    m_ranges->begin();
    updateOptionMatrix();
}

ZonesViewController::~ZonesViewController()
{
    if (view()) platform::ResponderChain::detachController(view(), this);
    // The bar and the ranges controller both hold a way back to this object, and both are cut
    // before the set is let go. Otherwise ending the editing could call rangesChanged on an object
    // that is being destroyed.
    m_nameContainer = nullptr;
    if (m_valueRangesView) m_valueRangesView->setDelegate(nullptr);
    m_ranges->onRangesChanged = nullptr;
    m_ranges.reset(); // ends the editing of the shown set
}

void ZonesViewController::buildView()
{
    QWidget* root = view();
    root->setObjectName(interfaceName(m_interface));
    auto* column = new QVBoxLayout(root);
    column->setContentsMargins(8, 8, 8, 8);

    m_valueRangesView = new BRValueRangesView(root);
    m_valueRangesView->setObjectName(QStringLiteral("valueRangesView"));
    m_valueRangesView->setMinimumHeight(kZonesBarHeight);
    m_valueRangesView->setDelegate(this);
    const auto& preferences = m_valueRangesView->preferences();
    preferences->setTransparentBackground(true);
    preferences->setIsInteractive(true);
    column->addWidget(m_valueRangesView, 1);

    // Only this interface can rename. In the other one the name widgets are not created, and the
    // renaming methods return early when they find none.
    if (m_interface == Interface::ZonesRangesView) {
        m_nameContainer = new QWidget(root);
        auto* row = new QHBoxLayout(m_nameContainer);
        row->setContentsMargins(0, 0, 0, 0);
        m_nameField = new QLineEdit(m_nameContainer);
        m_nameSaveButton = new QPushButton(platform::localized(QStringLiteral("UI:Zones:Button:Rename")), m_nameContainer);
        m_nameSaveButton->adjustSize();
        row->addWidget(m_nameField, 1);
        row->addWidget(m_nameSaveButton);
        m_nameContainer->setVisible(false);
        column->addWidget(m_nameContainer);
        QObject::connect(m_nameSaveButton, &QPushButton::clicked, root, [this] { applyZoneNameAndHide(); });
        QObject::connect(m_nameField, &QLineEdit::returnPressed, root, [this] {
            // Return counts only once the field is ready; while makeNameEditorVisibleWithZone
            // fills it the flag is set and nothing is applied.
            if (!m_settingUpNameField) applyZoneNameAndHide();
        });
        // Keeps the clicked range marked, which shows the zone the name field belongs to.
        preferences->setPermanentlyHighlightClickedRange(true);
    }

    m_optionMatrix = new QWidget(root);
    m_optionMatrix->setObjectName(QStringLiteral("optionMatrix"));
    auto* options = new QHBoxLayout(m_optionMatrix);
    options->setContentsMargins(0, 0, 0, 0);
    m_optionButtons = new QButtonGroup(m_optionMatrix);
    for (int i = 0; i < 3; ++i) {
        auto* button = new QRadioButton(platform::localized(QString::fromLatin1(kZonesOptionTitles[i])), m_optionMatrix);
        // The id serves as the column in changeHeartRateOption and as the option value in
        // updateOptionMatrix, so titles, ids and option values must keep the same order.
        m_optionButtons->addButton(button, i);
        options->addWidget(button);
    }
    options->addStretch(1);
    column->addWidget(m_optionMatrix);
    // idClicked fires for clicks but not for setChecked, so updateOptionMatrix can check a button
    // without starting another change.
    QObject::connect(m_optionButtons, &QButtonGroup::idClicked, root, [this](int id) { changeHeartRateOption(id); });
}

void ZonesViewController::addOptionCommand(const QString& name, int64_t option)
{
    addCommand(
        name, [this, option](const platform::Command&) { setNewHRZonesOption(option); },
        [this, option](platform::CommandValidation& validation) {
            // The check mark follows the shown set and is off without one; the validation itself
            // returns true in either case.
            validation.checked = zones() && zones()->zonesOptions() == option;
            return true;
        });
}

void ZonesViewController::setZones(KesaDocumentZonesPtr zones)
{
    m_ranges->setZones(std::move(zones));
    updateOptionMatrix();
}

// There is no early return for an unchanged value, so each call also redraws the bar.
void ZonesViewController::setUseNauticalUnits(bool use)
{
    m_useNauticalUnits = use;
    updateAll();
}

void ZonesViewController::updateAll()
{
    if (m_valueRangesView) m_valueRangesView->controller().updateAll();
}

void ZonesViewController::rangesChanged()
{
    // The zone being renamed may not be among the new ranges, so the editor closes first. Text
    // typed but not yet applied is dropped.
    hideNameEditor();
    if (m_valueRangesView)
        m_valueRangesView->setRanges(m_ranges->valueRanges(), m_ranges->integerValues(), m_ranges->minimumDifference(),
                                     m_ranges->positiveValues(), true);
    updateOptionMatrix();
}

void ZonesViewController::updateOptionMatrix()
{
    if (!m_optionMatrix) return;
    m_optionMatrix->setVisible(!heartRateSettingsHidden());
    // The set is used without a null test below, so heartRateSettingsHidden() has to be true when
    // there is no set.
    if (heartRateSettingsHidden()) return;
    if (QAbstractButton* button = m_optionButtons->button(int(zones()->zonesOptions()))) button->setChecked(true);
}

// ---- renaming -----------------------------------------------------------------------------------

void ZonesViewController::makeNameEditorVisibleWithZone(const BRValueRange& range)
{
    // Clicking a second range while a first is being renamed comes straight here: renaming starts
    // over for the new range, and its zone's name replaces the typed text without that being
    // applied.
    if (!m_nameContainer || !m_nameField) return;
    m_settingUpNameField = true;
    m_ranges->beginRenaming(&range);
    if (const KesaDocumentZonePtr& zone = m_ranges->nameEditingZone()) m_nameField->setText(zone->name());
    m_nameContainer->setVisible(true);
    m_nameField->setFocus(Qt::OtherFocusReason);
    m_nameField->selectAll();
    m_settingUpNameField = false;
}

void ZonesViewController::hideNameEditor()
{
    // The zone held by the ranges controller tells whether a renaming is under way; without one
    // there is nothing to end.
    if (!m_ranges->nameEditingZone()) return;
    m_ranges->endRenaming();
    if (m_nameContainer) m_nameContainer->setVisible(false);
}

void ZonesViewController::applyZoneNameAndHide()
{
    if (!m_nameField) return;
    // The bar is redrawn to show the new name. If the name is not applied, the editor stays open
    // with the typed text.
    if (m_ranges->applyZoneName(m_nameField->text())) {
        if (m_valueRangesView) m_valueRangesView->controller().updateAll();
        if (m_nameContainer) m_nameContainer->setVisible(false);
    }
}

// ---- heart-rate options -------------------------------------------------------------------------

void ZonesViewController::changeHeartRateOption(int column)
{
    // A column without an option is ignored. Commands skip this step, since they carry the option
    // value itself.
    if (const auto option = ZonesRangesController::optionForColumn(column)) setNewHRZonesOption(*option);
}

void ZonesViewController::setNewHRZonesOption(int64_t option)
{
    // m_today is called anew for each change, so a view that stays open does not pass on an old
    // value.
    m_ranges->setNewHRZonesOption(option, m_today());
    // Reads the option back from the set instead of trusting the click: if the set kept its old
    // option, the old button is checked again, and after a command the buttons follow.
    updateOptionMatrix();
}

// ---- the bar ------------------------------------------------------------------------------------

QString ZonesViewController::valueRangesNeedsTextForRange(BRValueRangesViewController&, const BRValueRange& range)
{
    // Units are looked up each time a text is asked for and not stored with the ranges, which is
    // why updateAll is enough after a units change.
    return ZonesRangesController::textForRange(range, m_useNauticalUnits, AppPreferences::sharedPreferences().unitOptions());
}

void ZonesViewController::valueRangesDidClickRange(BRValueRangesViewController&, BRValueRange* range)
{
    // A click that hits no range finishes the renaming in the same way as Return or the button.
    if (!range) {
        applyZoneNameAndHide();
        return;
    }
    makeNameEditorVisibleWithZone(*range);
}

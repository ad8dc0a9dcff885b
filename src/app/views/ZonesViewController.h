#pragma once

#include "BRFramework/widgets/BRShapeWindowController.h"
#include "BRFramework/widgets/BRValueRangesView.h"
#include "platform/appkit/Responder.h"
#include "src/presentation/browsing/ZonesRangesController.h"

#include <QButtonGroup>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <memory>


// The zones bar of one zone set: a BRValueRangesView with one coloured range per zone in use
// (drag a divider to move a zone's upper bound, the top zone open-ended), optionally a rename
// field opened by a click on a range, and for heart-rate sets the three heart-rate options
// (% of maximum, % of reserve, beats per minute). Every change is in the model at once and the
// zone-editing notifications of the variable configuration tell the document window
// (ZonesRangesController has the rules).
//
// Two interfaces, chosen at construction:
//  - "ZonesRangesView" (the zones editor sheet): bar, rename field with its save button, options;
//  - "ZonesChartConfigurationView" (the chart's zones popover): bar and options only — a click on
//    a range opens no rename field. The chart sets useNauticalUnits for nautical activities.
// Absent parts are null; every operation works with any of them missing.
//
// The heart-rate option commands ("setPercentHRMaxZonesOption", "setPercentHRReserveZonesOption",
// "setAbsoluteHRZonesOption") are taken by this controller as a responder (menu items show a check
// mark on the current option); "done" closes the popover.
//
// Lifetime: athlete, zone set and configuration are shared and kept; the controller owns its view.
// Going away ends the editing of the shown set (its end is posted). Main thread only.
class ZonesViewController : public BRShapeWindowViewController,
                           public BRValueRangesViewDelegate,
                           public platform::Responder {
public:
    enum class Interface { ZonesRangesView, ZonesChartConfigurationView };
    static QString interfaceName(Interface interface);

    ZonesViewController(Interface interface, std::shared_ptr<KesaAthlete> athlete, KesaDocumentZonesPtr zones,
                        KesaDocumentVariableConfigurationPtr variableConfiguration);
    ~ZonesViewController() override;

    Interface interface() const { return m_interface; }
    ZonesRangesController& rangesController() { return *m_ranges; }
    const std::shared_ptr<KesaAthlete>& athlete() const { return m_ranges->athlete(); }
    void setAthlete(std::shared_ptr<KesaAthlete> athlete) { m_ranges->setAthlete(std::move(athlete)); }
    const KesaDocumentZonesPtr& zones() const { return m_ranges->zones(); }
    // Ends the old set's editing and starts the new one's (see ZonesRangesController::setZones).
    void setZones(KesaDocumentZonesPtr zones);
    const KesaDocumentVariableConfigurationPtr& variableConfiguration() const { return m_ranges->variableConfiguration(); }
    bool heartRateSettingsHidden() const { return m_ranges->heartRateSettingsHidden(); }
    bool useNauticalUnits() const { return m_useNauticalUnits; }
    void setUseNauticalUnits(bool use);
    // "Today" for the heart-rate conversions (the date of the athlete log entry used); tests set it.
    void setTodayProvider(std::function<platform::Date()> today) { m_today = std::move(today); }

    // --- parts (null when the interface has none) ---
    BRValueRangesView* valueRangesView() const { return m_valueRangesView; }
    QWidget* optionMatrix() const { return m_optionMatrix; }
    QButtonGroup* optionButtons() const { return m_optionButtons; }
    QWidget* zoneNameEditorContainer() const { return m_nameContainer; }
    QLineEdit* zoneNameField() const { return m_nameField; }
    QPushButton* zoneNameSaveButton() const { return m_nameSaveButton; }

    void updateZonesValueRanges() { m_ranges->updateZonesValueRanges(); }
    void clearZonesValueRanges() { m_ranges->clearZonesValueRanges(); }
    // Redraws the bar (after a units change).
    void updateAll();

    // --- renaming ---
    const KesaDocumentZonePtr& nameEditingZone() const { return m_ranges->nameEditingZone(); }
    void makeNameEditorVisibleWithZone(const BRValueRange& range);
    void hideNameEditor();
    void applyZoneNameAndHide();

    // --- heart-rate options ---
    // The option column chosen (0, 1 or 2; others ignored).
    void changeHeartRateOption(int column);
    void setNewHRZonesOption(int64_t option);

    void done() { disconnectAndClose(); }

    // --- the bar ---
    QString valueRangesNeedsTextForRange(BRValueRangesViewController& bar, const BRValueRange& range) override;
    // A click on a range opens its rename field (only with one); a click outside any range applies
    // a pending rename.
    void valueRangesDidClickRange(BRValueRangesViewController& bar, BRValueRange* range) override;
    void valueRangesDidCompleteDragOfRange(BRValueRangesViewController&, BRValueRange&) override {}

private:
    void buildView();
    void rangesChanged();
    void updateOptionMatrix();
    void addOptionCommand(const QString& name, int64_t option);

    Interface m_interface;
    std::unique_ptr<ZonesRangesController> m_ranges;
    bool m_useNauticalUnits = false;
    bool m_settingUpNameField = false;
    std::function<platform::Date()> m_today = [] { return platform::Date::now(); };
    QPointer<BRValueRangesView> m_valueRangesView;
    QPointer<QWidget> m_optionMatrix;
    QButtonGroup* m_optionButtons = nullptr; // child of m_optionMatrix
    QPointer<QWidget> m_nameContainer;
    QPointer<QLineEdit> m_nameField;
    QPointer<QPushButton> m_nameSaveButton;
};

/*
 * Exercises the editing of training zones, first in the zones view alone and then in the sheet
 * that hosts it. The view tests call the controller's delegate methods and buttons directly and
 * check that the zone set and the displayed ranges change together. The sheet test follows a whole
 * session: it selects one set after another, changes the number of zones and closes the sheet,
 * while observers log when editing of a set starts and ends. Those notifications are sent with the
 * document's variable configuration as sender, so the observers filter on it.
 */
#include "src/app/views/ZonesEditorWindowController.h"
#include "src/app/views/ZonesViewController.h"

#include "platform/appkit/Window.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "support/ClickAt.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSlider>
#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::NotificationCenter;

// The model objects handed to a controller. Tests keep their own pointers to them, so they can
// check what the controller wrote into the zone sets.
struct ZonesSetup {
    std::shared_ptr<KesaAthlete> athlete = std::make_shared<KesaAthlete>();
    KesaDocumentVariableConfigurationPtr configuration = std::make_shared<KesaDocumentVariableConfiguration>();
    KesaDocumentZonesPtr heartRate = KesaDocumentZones::zonesForChartType(KLHeartRateChartType);
    KesaDocumentZonesPtr speed = KesaDocumentZones::zonesForChartType(KLSpeedChartType);
};

TEST(ZonesView, RenamingOnlyWhereTheInterfaceHasAField)
{
    ZonesSetup s;
    // Both interfaces run over the same speed set. The ranges view goes first and leaves its
    // second zone renamed, which the later pass does not depend on.
    for (const auto interface : {ZonesViewController::Interface::ZonesRangesView,
                                 ZonesViewController::Interface::ZonesChartConfigurationView}) {
        const bool sheet = interface == ZonesViewController::Interface::ZonesRangesView;
        SCOPED_TRACE(ZonesViewController::interfaceName(interface).toStdString());
        ZonesViewController zones(interface, s.athlete, s.speed, s.configuration);
        ASSERT_TRUE(zones.valueRangesView());
        EXPECT_EQ(zones.valueRangesView()->controller().ranges().size(), size_t(s.speed->numberOfZones()));
        EXPECT_EQ(zones.zoneNameField() != nullptr, sheet);
        // Ranges and zones share their order, so range 1 stands for items()[1], the zone whose
        // name is checked below.
        BRValueRange& range = *zones.rangesController().valueRanges().at(1);
        // Calls the delegate method directly in place of a mouse click on the bar; the null range
        // further down plays a click beside the ranges.
        zones.valueRangesDidClickRange(zones.valueRangesView()->controller(), &range);
        EXPECT_EQ(zones.nameEditingZone() != nullptr, sheet);
        // The remaining steps use the name field, which this interface does not have.
        if (!sheet) continue;
        // isHidden reads the widget's own flag and not whether its window is on screen, so it
        // works here although nothing has been shown.
        EXPECT_FALSE(zones.zoneNameEditorContainer()->isHidden());
        EXPECT_EQ(zones.zoneNameField()->text(), s.speed->items()[1]->name());
        zones.zoneNameField()->setText(QStringLiteral("Steady"));
        // A click outside any range applies the pending rename.
        zones.valueRangesDidClickRange(zones.valueRangesView()->controller(), nullptr);
        EXPECT_EQ(s.speed->items()[1]->name(), "Steady");
        EXPECT_TRUE(zones.zoneNameEditorContainer()->isHidden());
        EXPECT_EQ(zones.nameEditingZone(), nullptr);
    }
}

TEST(ZonesView, HeartRateOptionsShowOnlyForHeartRateSetsAndConvert)
{
    ZonesSetup s;
    // A fixed day, used both for the history entry and as the controller's today, so the entry's
    // heart rates apply whenever the test runs.
    const platform::Date today(8.0e8);
    auto entry = std::make_shared<KesaAthleteWeightHistoryItem>(today);
    entry->setMaximumHeartrate(190.0);
    entry->setRestingHeartrate(50.0);
    s.athlete->addNewItem(entry);
    ZonesViewController zones(ZonesViewController::Interface::ZonesChartConfigurationView, s.athlete, s.speed,
                              s.configuration);
    zones.setTodayProvider([today] { return today; });
    EXPECT_TRUE(zones.heartRateSettingsHidden());
    EXPECT_TRUE(zones.optionMatrix()->isHidden());
    // Swapping the set in a living controller has to bring up the heart rate controls that the
    // speed set kept hidden.
    zones.setZones(s.heartRate);
    EXPECT_FALSE(zones.heartRateSettingsHidden());
    EXPECT_FALSE(zones.optionMatrix()->isHidden());
    EXPECT_EQ(zones.optionButtons()->checkedId(), 0);
    // Read before the click, because the conversion overwrites the bound in place.
    const double first = s.heartRate->items()[0]->maxValue();
    // The click goes to a real widget, so the window holding the button is shown first.
    zones.optionButtons()->button(2)->window()->show();
    testsupport::clickAt(zones.optionButtons()->button(2));
    EXPECT_EQ(s.heartRate->zonesOptions(), KesaHeartrateZonesOptionBpm);
    // The bound starts as a fraction of the maximum heart rate and becomes whole beats: with a
    // maximum of 190, a bound of 0.6 would give 114.
    EXPECT_EQ(s.heartRate->items()[0]->maxValue(), std::round(first * 190.0));
    // The bar has to follow the model; a stale range would still hold the old fraction.
    EXPECT_EQ(zones.valueRangesView()->controller().ranges().front()->maxValue(), s.heartRate->items()[0]->maxValue());
    // The return value tells whether the command is enabled, while the check mark comes back
    // through the struct passed in.
    platform::CommandValidation validation{QStringLiteral("setAbsoluteHRZonesOption")};
    EXPECT_TRUE(zones.validateCommand(validation));
    EXPECT_TRUE(validation.checked);
    zones.changeHeartRateOption(7); // not an option: nothing
    EXPECT_EQ(s.heartRate->zonesOptions(), KesaHeartrateZonesOptionBpm);
}

TEST(ZonesView, NauticalTextsInTheChartsPopover)
{
    ZonesSetup s;
    ZonesViewController zones(ZonesViewController::Interface::ZonesChartConfigurationView, s.athlete, s.speed,
                              s.configuration);
    const BRValueRange& range = *zones.rangesController().valueRanges().front();
    const QString plain = zones.valueRangesNeedsTextForRange(zones.valueRangesView()->controller(), range);
    zones.setUseNauticalUnits(true);
    const QString nautical = zones.valueRangesNeedsTextForRange(zones.valueRangesView()->controller(), range);
    // Guards the next check: if both unit systems gave the same text, it would pass even with the
    // flag ignored.
    EXPECT_NE(plain, nautical);
    // The expected text comes from the zone itself, using the upper bound of the range and the
    // shared unit options.
    EXPECT_EQ(nautical, s.speed->items()[0]->descriptionOfValue(range.maxValue(), 2,
                                                                  AppPreferences::sharedPreferences().unitOptions()));
}

// Adds nothing to its base; the sheet just needs a document to belong to.
struct SheetDocument : BaseSheetDocument {};

// Follows one editing session from opening to closing and checks the exact order of the start and
// end notifications.
TEST(ZonesEditorSheet, ListSliderAndEditingNotifications)
{
    auto data = std::make_shared<KesaData>();
    data->usePreferences(std::make_shared<KesaDocumentPreferences>());
    auto activity = Activity::activity();
    activity->setActivityTypeId(QStringLiteral("Running"));
    activity->setDate(platform::Date(7.4e8));
    data->addActivitiesNotUndoable({activity});
    const auto configuration = data->preferences()->variableConfiguration();
    ASSERT_TRUE(configuration);
    QStringList log;
    std::vector<NotificationCenter::Token> tokens;
    for (const auto& [name, tag] : {std::pair{kKesaDocumentZonesWillStartEditingZonesNotificationName, "start"},
                                    std::pair{kKesaDocumentZonesDidFinishEditingZonesNotificationName, "end"}})
        tokens.push_back(NotificationCenter::defaultCenter().addObserver(
            name, configuration.get(), [&log, tag = QString::fromLatin1(tag)](const platform::Notification& n) {
                const auto zones =
                    n.userInfo.value(kKesaDocumentZonesChangedZonesNotificationUserinfoKey).toObject<KesaDocumentZones>();
                // Entries read like start:N, with N the type of the set being edited, or -1 if the
                // notification carried no set.
                log << tag + QStringLiteral(":") + QString::number(zones ? int(zones->type()) : -1);
            }));

    SheetDocument document;
    platform::Window window;
    window.resize(900, 600);
    window.show();
    {
        // Lives in an inner scope so that it is destroyed while the observers are still registered
        // and its last end entry reaches the log.
        ZonesEditorWindowController sheet(&document, data, activity);
        ASSERT_TRUE(sheet.zonesPreferences());
        EXPECT_EQ(sheet.heading(), platform::localized("UI:Zones")) << "the common setup";
        ASSERT_TRUE(sheet.displaySheetForWindow(window));
        const auto& sets = sheet.zonesPreferences()->zones();
        ASSERT_GE(sets.size(), 2u);
        EXPECT_EQ(sheet.zonesViewController()->zones(), sets[0]);
        // Switching sets ends the old one's editing before starting the new one's.
        sheet.zonesController().setSelectionIndexes(platform::IndexSet{1});
        EXPECT_EQ(sheet.zonesViewController()->zones(), sets[1]);
        EXPECT_EQ(log, (QStringList{QStringLiteral("start:%1").arg(int(sets[0]->type())),
                                    QStringLiteral("end:%1").arg(int(sets[0]->type())),
                                    QStringLiteral("start:%1").arg(int(sets[1]->type()))}));

        // The slider at the current count changes nothing; another count rebuilds the bar.
        const int64_t count = sets[1]->numberOfZones();
        EXPECT_EQ(sheet.numberOfZonesSlider()->value(), count);
        // Called directly because a slider set to the value it already has emits no valueChanged
        // signal.
        sheet.numberOfZonesChanged();
        EXPECT_EQ(sets[1]->numberOfZones(), count);
        // Picks a count that surely differs and keeps it from growing past 9: 5 becomes 7, 7
        // becomes 9 and 8 becomes 6.
        const int64_t other = count < 8 ? count + 2 : count - 2;
        // Setting the slider is enough, as its change signal updates the set, the label and the
        // bar.
        sheet.numberOfZonesSlider()->setValue(int(other));
        EXPECT_EQ(sets[1]->numberOfZones(), other);
        EXPECT_EQ(sheet.numberOfZonesLabel()->text(), QString::number(other));
        EXPECT_EQ(sheet.zonesViewController()->valueRangesView()->controller().ranges().size(), size_t(other));
        sheet.done();
    }
    EXPECT_TRUE(log.back().startsWith(QStringLiteral("end:"))) << "the sheet going ends the editing";
    // The default center outlives this test and the observers refer to the local log, so they must
    // be removed before it goes.
    for (auto token : tokens) NotificationCenter::defaultCenter().removeObserver(token);
}

} // namespace

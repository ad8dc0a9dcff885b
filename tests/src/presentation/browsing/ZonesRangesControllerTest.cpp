/*
 * Checks the controller that presents a set of zones as editable value ranges, and the rules
 * behind the zone editor's slider and heading. The controller is given an athlete, a set and a
 * configuration; begin() builds one range per zone in use, and edits to a range are written back
 * to its zone. Editing is announced through notifications posted for the configuration, which
 * EditingLog collects in order. The tests therefore compare three views of one edit: the range,
 * the zone and the log.
 */
#include "src/presentation/browsing/ZonesEditorRules.h"
#include "src/presentation/browsing/ZonesRangesController.h"

#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/KesaAthleteWeightHistoryItem.h"
#include "src/core/store/collections/KesaActivityTypes.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using platform::NotificationCenter;

// Records the zone-editing notifications of one configuration as "start:<set>", "change:<set>",
// "end:<set>" with the set's chart type.
struct EditingLog {
    std::vector<NotificationCenter::Token> tokens;
    QStringList entries;

    // Observing with the configuration as the sender keeps out notifications posted for other
    // configurations. The handlers hold a pointer to this log, so the log must stay at the same
    // address while they are registered.
    explicit EditingLog(const KesaDocumentVariableConfiguration* configuration)
    {
        const std::pair<QString, const char*> names[] = {
            {kKesaDocumentZonesWillStartEditingZonesNotificationName, "start"},
            {kKesaDocumentZonesDidChangeZonesNotificationName, "change"},
            {kKesaDocumentZonesDidFinishEditingZonesNotificationName, "end"},
        };
        // The tag is copied into each handler as a string because the handler outlives the loop
        // variables.
        for (const auto& [name, tag] : names)
            tokens.push_back(NotificationCenter::defaultCenter().addObserver(
                name, configuration, [this, tag = QString::fromLatin1(tag)](const platform::Notification& n) {
                    // A notification that carries no set is logged with -1, so it shows up as a
                    // mismatch instead of being followed as a null pointer.
                    const auto zones =
                        n.userInfo.value(kKesaDocumentZonesChangedZonesNotificationUserinfoKey).toObject<KesaDocumentZones>();
                    entries << QStringLiteral("%1:%2").arg(tag).arg(zones ? int(zones->type()) : -1);
                }));
    }
    ~EditingLog()
    {
        // Without this, a later notification would call a handler whose log is already gone.
        for (auto token : tokens) NotificationCenter::defaultCenter().removeObserver(token);
    }
};

struct ZonesFixture {
    std::shared_ptr<KesaAthlete> athlete = std::make_shared<KesaAthlete>();
    KesaDocumentVariableConfigurationPtr configuration = std::make_shared<KesaDocumentVariableConfiguration>();
    KesaDocumentZonesPtr heartRate = KesaDocumentZones::zonesForChartType(KLHeartRateChartType);
    KesaDocumentZonesPtr speed = KesaDocumentZones::zonesForChartType(KLSpeedChartType);
};

TEST(ZonesRanges, OnlyZonesInUseBecomeRangesAndTheTopOneIsOpenEnded)
{
    ZonesFixture f;
    f.heartRate->setNumberOfZones(4);
    ZonesRangesController controller(f.athlete, f.heartRate, f.configuration);
    int rebuilt = 0;
    // The callback is set before begin() because the first build of the ranges is expected to be
    // announced too, exactly once.
    controller.onRangesChanged = [&] { ++rebuilt; };
    controller.begin();
    ASSERT_EQ(controller.valueRanges().size(), 4u);
    EXPECT_EQ(rebuilt, 1);
    for (size_t i = 0; i < 4; ++i) {
        const BRValueRange& range = *controller.valueRanges()[i];
        const KesaDocumentZonePtr zone = f.heartRate->items()[i];
        EXPECT_EQ(ZonesRangesController::zoneOfRange(range), zone);
        EXPECT_EQ(range.name(), zone->name());
        EXPECT_EQ(range.color(), zone->color());
        // The top range has no upper bound, which is expressed as NaN. NaN is unequal even to
        // itself, so it has to be tested with isnan and not by comparison.
        if (i == 3) EXPECT_TRUE(std::isnan(range.maxValue()));
        else EXPECT_EQ(range.maxValue(), zone->maxValue());
    }
    EXPECT_FALSE(controller.heartRateSettingsHidden());
    controller.setZones(f.speed);
    EXPECT_TRUE(controller.heartRateSettingsHidden());
}

TEST(ZonesRanges, ADragWritesTheZoneAndPostsTheChangeWithItsSet)
{
    ZonesFixture f;
    ZonesRangesController controller(f.athlete, f.speed, f.configuration);
    controller.begin();
    // The log starts after begin(), so the start notification is not in it and the drag's change
    // must be the only entry.
    EditingLog log(f.configuration.get());
    const BRValueRangePtr second = controller.valueRanges().at(1);
    const double moved = second->maxValue() + 0.5;
    second->setMaxValue(moved);
    EXPECT_EQ(f.speed->items()[1]->maxValue(), moved);
    EXPECT_EQ(log.entries, QStringList{QStringLiteral("change:%1").arg(int(KLSpeedChartType))});

    // A colour picked for a range reaches its zone.
    const auto red = platform::Color::calibratedRGB(1, 0, 0, 1);
    second->setColor(red);
    EXPECT_EQ(f.speed->items()[1]->color(), red);
}

TEST(ZonesRanges, SwitchingSetsEndsTheOldOneBeforeStartingTheNew)
{
    ZonesFixture f;
    // The log is created before the controller and outlives the inner block, so it catches both
    // the start from begin() and the end that the controller's destruction brings.
    EditingLog log(f.configuration.get());
    {
        ZonesRangesController controller(f.athlete, f.heartRate, f.configuration);
        controller.begin();
        controller.setZones(f.heartRate); // the same set: nothing
        controller.setZones(f.speed);
        // A null set ends the current editing without starting another, and leaves no ranges
        // behind.
        controller.setZones(nullptr);
        EXPECT_TRUE(controller.valueRanges().empty());
        controller.setZones(f.heartRate);
    }
    const int hr = KLHeartRateChartType, sp = KLSpeedChartType;
    // Traced through the calls: begin() starts heart rate, the repeated set adds nothing, speed
    // ends heart rate and starts itself, null ends speed, and the last switch starts heart rate,
    // which the end of the block finishes. That makes six entries, each start closed by its own
    // end before the next one.
    EXPECT_EQ(log.entries, (QStringList{QStringLiteral("start:%1").arg(hr), QStringLiteral("end:%1").arg(hr),
                                        QStringLiteral("start:%1").arg(sp), QStringLiteral("end:%1").arg(sp),
                                        QStringLiteral("start:%1").arg(hr), QStringLiteral("end:%1").arg(hr)}))
        << "the controller going ends the editing";
}

TEST(ZonesRanges, RenamingAppliesToTheClickedZoneOnly)
{
    ZonesFixture f;
    ZonesRangesController controller(f.athlete, f.speed, f.configuration);
    controller.begin();
    EXPECT_FALSE(controller.applyZoneName("Nobody")) << "no rename pending";
    // A name is only accepted while a zone is pending, so this call has to come before
    // applyZoneName(). Applying the name updates the zone and its range and clears the pending
    // zone.
    controller.beginRenaming(controller.valueRanges().at(2).get());
    EXPECT_EQ(controller.nameEditingZone(), f.speed->items()[2]);
    EXPECT_TRUE(controller.applyZoneName("Tempo"));
    EXPECT_EQ(f.speed->items()[2]->name(), "Tempo");
    EXPECT_EQ(controller.valueRanges().at(2)->name(), "Tempo");
    EXPECT_EQ(controller.nameEditingZone(), nullptr);
}

// With usable heart rates in today's entry the bounds are converted; without, the target option's
// defaults are taken; either way the bar is built again.
TEST(ZonesRanges, AHeartRateOptionSwitchConvertsWithTodaysEntry)
{
    const platform::Date today(8.0e8);
    for (const bool usable : {true, false}) {
        SCOPED_TRACE(usable ? "usable heart rates" : "no usable heart rates");
        ZonesFixture f;
        auto entry = std::make_shared<KesaAthleteWeightHistoryItem>(today);
        entry->setMaximumHeartrate(200.0);
        // The maximum is present in both rounds; a missing resting heart rate alone is enough to
        // make the entry unusable.
        entry->setRestingHeartrate(usable ? std::optional<double>(50.0) : std::nullopt);
        f.athlete->addNewItem(entry);
        ASSERT_EQ(f.heartRate->zonesOptions(), KesaHeartrateZonesOptionPercentHRmax);
        // The bound is read before the switch because the conversion overwrites it in the same
        // zone object.
        const double before = f.heartRate->items()[0]->maxValue();
        auto defaults = KesaDocumentZones::zonesForChartType(KLHeartRateChartType);
        // A null entry makes the conversion fall back on the option's defaults, which gives the
        // expected bounds for the round without usable heart rates.
        defaults->convertHeartrateZonesToOption(KesaHeartrateZonesOptionBpm, nullptr);

        ZonesRangesController controller(f.athlete, f.heartRate, f.configuration);
        controller.begin();
        int rebuilt = 0;
        controller.onRangesChanged = [&] { ++rebuilt; };
        controller.setNewHRZonesOption(KesaHeartrateZonesOptionBpm, today);
        EXPECT_EQ(f.heartRate->zonesOptions(), KesaHeartrateZonesOptionBpm);
        // Percentages are held as fractions of the maximum, so with a maximum of 200 a bound of
        // 0.6 would become 120 beats per minute.
        const double expected = usable ? std::round(before * 200.0) : defaults->items()[0]->maxValue();
        EXPECT_EQ(f.heartRate->items()[0]->maxValue(), expected);
        EXPECT_EQ(controller.valueRanges()[0]->maxValue(), expected);
        // At least one rebuild is required, but the exact number is left open.
        EXPECT_GE(rebuilt, 1);
    }
    EXPECT_EQ(ZonesRangesController::optionForColumn(1), 1);
    EXPECT_EQ(ZonesRangesController::optionForColumn(3), std::nullopt);
    EXPECT_EQ(ZonesRangesController::optionForColumn(-1), std::nullopt);
}

TEST(ZonesEditor, TheSliderChangesTheCountOnlyWhenItDiffers)
{
    ZonesFixture f;
    KesaDocumentZones& zones = *f.speed;
    const int64_t count = zones.numberOfZones();
    // The slider delivers a fractional number: with 5 zones, 5.4 still means 5, so nothing changes
    // and false is returned.
    EXPECT_FALSE(ZonesEditorRules::changeNumberOfZones(&zones, double(count) + 0.4)) << "the current count";
    EXPECT_FALSE(ZonesEditorRules::changeNumberOfZones(nullptr, 3));
    // A request for one zone is still carried out, but the count does not fall below two.
    ASSERT_TRUE(ZonesEditorRules::changeNumberOfZones(&zones, 1));
    EXPECT_GE(zones.numberOfZones(), 2);
    // Later bounds pushed up: every bound in use exceeds the previous by the minimum difference.
    ASSERT_TRUE(ZonesEditorRules::changeNumberOfZones(&zones, 9));
    EXPECT_EQ(zones.numberOfZones(), 9);
    // Nine zones have eight bounds in use, at indices 0 to 7, since the top zone is open-ended.
    // The small tolerance absorbs floating-point rounding in the sums.
    for (int64_t i = 1; i < 8; ++i)
        EXPECT_GE(zones.items()[i]->maxValue() + 1e-9, zones.items()[i - 1]->maxValue() + zones.minimumDifference()) << i;
}

TEST(ZonesEditor, TheHeadingFollowsTheKindOfSetup)
{
    auto types = KesaActivityTypes::builtInTypes();
    const KesaActivityTypePtr running = types->activityTypeForId("Running");
    EXPECT_EQ(ZonesEditorRules::heading(0, running.get()), platform::localized("UI:Zones"));
    EXPECT_EQ(ZonesEditorRules::heading(1, running.get()),
              platform::format(platform::localized("UI:Zones for Category \"%@\""), running->localizedCategory()));
    EXPECT_TRUE(ZonesEditorRules::heading(1, running.get()).contains(running->localizedCategory()));
    EXPECT_TRUE(ZonesEditorRules::heading(2, running.get()).contains(running->localizedName()));
    // An unknown kind of setup, or a missing activity type where its name is needed, gives a null
    // string and not merely an empty one.
    EXPECT_TRUE(ZonesEditorRules::heading(3, running.get()).isNull());
    EXPECT_TRUE(ZonesEditorRules::heading(2, nullptr).isNull());
}

} // namespace

/*
 * Checks the calendar's preferences: which configuration a display mode selects, the metrics and
 * text attributes of the plain and deep purple styles, and the notice sent when the mode changes.
 * A new object starts plain, with its text attributes built. Switching to deep purple replaces the
 * metrics and leaves the attributes to be built by a separate call. Lookups by text key go through
 * the current display mode, so a test sets the mode before it asks for attributes.
 */
#include "BRFramework/BRColors.h"
#include "BRFramework/calendar/BRCalendarPreferences.h"
#include "BRFramework/calendar/BRCalendarUnitController.h"
#include "CalendarTestSupport.h"
#include "platform/graphics/Font.h"

#include <gtest/gtest.h>

namespace K = BRCalendarTextKeys;

namespace {

// Calls check for each display mode of the plain style, then of the deep purple style (with its
// text attributes built), with the mode current.
void forEachStyleAndMode(BRCalendarPreferences& preferences, const std::function<void(bool purple)>& check)
{
    for (bool purple : {false, true}) {
        // The switch goes one way, so plain comes first. When the function returns, the
        // preferences are left in deep purple with mode 2 current, and code after a call can rely
        // on that.
        if (purple) {
            preferences.setupDeepPurplePreferences();
            // Needed before check runs: the deep purple style has no attribute sets of its own at
            // this point, and callers read fonts from them.
            preferences.setupTextAttributes();
        }
        for (int32_t mode = 0; mode < 3; ++mode) {
            SCOPED_TRACE(testing::Message() << "purple " << purple << " mode " << mode);
            preferences.setDisplayMode(mode);
            check(purple);
        }
    }
}

} // namespace

TEST(BRCalendarPreferencesTest, UnknownModesHaveNoConfigurationAndAUnitInOneReadsZero)
{
    BRCalendarPreferences preferences;
    for (int32_t mode : {3, -1, 100}) {
        SCOPED_TRACE(mode);
        EXPECT_EQ(preferences.configurationForDisplayMode(mode), nullptr);
        preferences.setDisplayMode(mode);
        // An unknown mode can be set, and a lookup in it gives no attributes instead of failing.
        EXPECT_FALSE(preferences.attributesForKey(K::dayNumber));
    }
    // The environment and the host are declared before the unit, so both are still there when it
    // is destroyed.
    calendartest::PinnedEnvironment pinned;
    calendartest::Host host;
    auto shared = std::make_shared<BRCalendarPreferences>();
    // Mode 3 is the first number past the three known ones. The unit must still be built and have
    // metrics to read, though the preferences give it no configuration.
    BRCalendarUnitController unit(&host, calendartest::formatters(), shared, nullptr, calendartest::day(2014, 6, 1), 3,
                                  platform::Rect(0, 0, 100, 100));
    const BRCalendarUnitMetrics& m = unit.configuration().metrics();
    EXPECT_EQ(m.unitMargin, 0);
    EXPECT_EQ(m.unitMinimumSize, platform::Size());
    EXPECT_EQ(m.fontSizeHeading, 0);
    // With a margin of 0 nothing is taken off, so the visible frame is the whole frame.
    EXPECT_EQ(unit.unitVisibleFrame(), platform::Rect(0, 0, 100, 100));
}

TEST(BRCalendarPreferencesTest, CopiesStartWithoutTextAttributesAndThePlainMonthGetsItsOwn)
{
    BRCalendarPreferences preferences;
    const auto copy = preferences.weekConfiguration()->copy();
    // The metrics are copied but the attribute sets are not, so a copy has to be given its own
    // before text can be drawn with it.
    EXPECT_FALSE(copy->textAttributes());
    EXPECT_EQ(copy->metrics().name, "mac-regular");
    EXPECT_EQ(copy->metrics().unitMinimumSize, preferences.weekConfiguration()->metrics().unitMinimumSize);
    // Builds the sets into the configuration passed in, here a copy that the preferences do not
    // hold.
    preferences.setupTextAttributesWithConfiguration(*copy);
    ASSERT_TRUE(copy->textAttributes());
    EXPECT_EQ(copy->textAttributes()->size(), 10u);

    // The month configuration began as a copy of the week's and has sets of its own.
    ASSERT_TRUE(preferences.monthConfiguration()->textAttributes());
    EXPECT_NE(preferences.monthConfiguration(), preferences.weekConfiguration());
    EXPECT_EQ(preferences.monthConfiguration()->metrics().name, "mac-regular");

    // The deep purple style builds none; a host builds them afterwards.
    preferences.setupDeepPurplePreferences();
    // The plain style had sets for the modes; after the switch none may remain, or text would be
    // drawn with the plain fonts.
    for (int32_t mode = 0; mode < 3; ++mode) EXPECT_FALSE(preferences.configurationForDisplayMode(mode)->textAttributes());
}

TEST(BRCalendarPreferencesTest, TheTwoShadowSetsNeverBuiltAnswerNoneInEveryConfiguration)
{
    BRCalendarPreferences preferences;
    forEachStyleAndMode(preferences, [&](bool) {
        // The faded set itself exists, which shows that the two answers below are none because
        // those sets are missing and not because nothing was built.
        EXPECT_TRUE(preferences.attributesForKey(K::dayNumberFaded));
        EXPECT_FALSE(preferences.attributesForKey(K::dayNumberFadedShadow));
        EXPECT_FALSE(preferences.attributesForKey(K::dayNumberNegativeShadow));
    });
}

TEST(BRCalendarPreferencesTest, StylesSetTheirMetricsBoldnessAndColours)
{
    BRCalendarPreferences preferences;
    EXPECT_TRUE(preferences.usesScopebar());
    EXPECT_TRUE(preferences.orderedDescending());
    EXPECT_TRUE(preferences.transparentBackground());
    EXPECT_EQ(preferences.selectionMode(), BRCalendarSelectionModeItems);
    EXPECT_GE(preferences.weekConfiguration()->metrics().unitMinimumSize.height, 130);
    EXPECT_GE(preferences.miniConfiguration()->metrics().unitMinimumSize.width, 200);

    // Plain flags after the creation steps: auto-adjusted all, multiple units for week and mini.
    struct Flags {
        // The rows follow the mode numbers: week, month, mini. The month does without multiple
        // units because a single one fills the frame, and the mini mode alone allows several
        // columns.
        bool autoAdjust, multipleUnits, multipleColumns, fillsDay;
    } const plain[] = {{true, true, false, false}, {true, false, false, false}, {true, true, true, true}};
    for (int32_t mode = 0; mode < 3; ++mode) {
        const BRCalendarUnitMetrics& m = preferences.configurationForDisplayMode(mode)->metrics();
        SCOPED_TRACE(mode);
        EXPECT_EQ(m.autoAdjustUnitsToFillClientHeight, plain[mode].autoAdjust);
        EXPECT_EQ(m.mustDisplayMultipleUnits, plain[mode].multipleUnits);
        EXPECT_EQ(m.canDisplayMultipleColumns, plain[mode].multipleColumns);
        EXPECT_EQ(m.fillsDay, plain[mode].fillsDay);
    }

    // Day names are bold only in deep purple; headings in both.
    auto bold = [&](const QString& key) { return preferences.attributesForKey(key)->font()->bold(); };
    forEachStyleAndMode(preferences, [&](bool purple) {
        EXPECT_EQ(bold(K::weekdays), purple);
        EXPECT_EQ(bold(K::weekdaysShadow), purple);
        EXPECT_TRUE(bold(K::unitHeading));
        EXPECT_FALSE(bold(K::dayNumber));
    });
    // Deep purple has been in force since the loop above, and it changed the selection mode from
    // items to days.
    EXPECT_EQ(preferences.selectionMode(), BRCalendarSelectionModeDays);
    EXPECT_EQ(preferences.calendarDayNumberText(), BRColors::calendarDeepPurpleDayNumberText());
    // The flag outweighs the style: the colour turns plain although the deep purple configurations
    // stay in place.
    preferences.setUsesPlainStyleDrawingMode(true);
    EXPECT_EQ(preferences.calendarDayNumberText(), BRColors::calendarPlainStyleDayNumberText());
}

TEST(BRCalendarPreferencesTest, PlainFontSizesFollowTheSystemSizes)
{
    // s = 13 (regular), m = 11 (small).
    ASSERT_EQ(platform::systemFontSizeForControlSize(platform::ControlSize::Regular), 13);
    ASSERT_EQ(platform::systemFontSizeForControlSize(platform::ControlSize::Small), 11);
    BRCalendarPreferences preferences;
    struct Sizes {
        double heading, dayNames, dayNumbers;
    } const expected[] = {{18, 10.45, 9.9}, {18, 10.45, 9.9}, {14, 9.02, 8.25}};
    for (int32_t mode = 0; mode < 3; ++mode) {
        SCOPED_TRACE(mode);
        preferences.setDisplayMode(mode);
        const BRCalendarUnitMetrics& m = preferences.currentConfiguration()->metrics();
        EXPECT_DOUBLE_EQ(m.fontSizeHeading, expected[mode].heading);
        EXPECT_DOUBLE_EQ(m.fontSizeDayNames, expected[mode].dayNames);
        EXPECT_DOUBLE_EQ(m.fontSizeDayNumbers, expected[mode].dayNumbers);
        const auto heading = preferences.attributesForKey(K::unitHeading);
        EXPECT_DOUBLE_EQ(platform::fontPointSize(*heading->font()), expected[mode].heading);
        EXPECT_EQ(heading->kerning(), 0.7);
        EXPECT_EQ(heading->paragraphStyle()->lineBreakMode, platform::LineBreakMode::ByTruncatingTail);
        // A heading that is too long ends in an ellipsis when drawn, while the measuring set
        // clips, so no ellipsis enters into the measured text.
        EXPECT_EQ(preferences.attributesForKey(K::unitHeadingMeasuring)->paragraphStyle()->lineBreakMode,
                  platform::LineBreakMode::ByClipping);
        EXPECT_DOUBLE_EQ(platform::fontPointSize(*preferences.attributesForKey(K::dayNumber)->font()),
                         expected[mode].dayNumbers);
    }
}

TEST(BRCalendarPreferencesTest, DisplayModeChangesAreAnnounced)
{
    BRCalendarPreferences preferences;
    int calls = 0;
    // The callback counts into a local variable by reference, so it must not be called once the
    // test has returned.
    auto observer = preferences.addObserver([&](const QString&, platform::Object*, const platform::ValueDictionary&,
                                                const void*) { ++calls; },
                                            QStringLiteral("displayMode"));
    preferences.setDisplayMode(BRCalendarDisplayModeMini);
    EXPECT_EQ(calls, 1);
    // The value is readable by the same key that is observed, and mini is mode 2.
    EXPECT_EQ(preferences.valueForKey(QStringLiteral("displayMode")).toInt(), 2);
    // Removed by hand while the counter still exists: the preferences are declared first and so
    // are destroyed after it.
    preferences.removeObserver(observer.get());
}

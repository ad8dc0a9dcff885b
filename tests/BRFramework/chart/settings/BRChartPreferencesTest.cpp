/*
 * Checks the default chart settings, the text styles built for labels and bubbles, and the notices
 * sent when observed settings change. The style tests read attributes back from a preferences
 * object or call its static builders directly, comparing font size, colour, shadow and paragraph
 * style. The last test registers observers, changes settings in a fixed order and compares the old
 * values that were announced.
 */
#include "BRFramework/chart/settings/BRChartObject.h"
#include "BRFramework/chart/settings/BRChartPreferences.h"

#include "platform/graphics/Font.h"

#include <gtest/gtest.h>

using platform::Color;
using platform::TextAttributes;

TEST(BRChartPreferences, Defaults)
{
    // Held by a shared pointer because the chart object further down is given the same instance
    // and must hand it back.
    auto preferences = std::make_shared<BRChartPreferences>();
    // The zoom starts at its lower limit, so by default a chart can be zoomed in up to tenfold but
    // not out.
    EXPECT_EQ(preferences->horizontalZoom(), 1.0);
    EXPECT_EQ(preferences->horizontalZoomMinimum(), 1.0);
    EXPECT_EQ(preferences->horizontalZoomMaximum(), 10.0);
    EXPECT_EQ(preferences->lineEpsilon(), 0.0);
    EXPECT_EQ(preferences->printOptions(), 0u);
    EXPECT_TRUE(preferences->glassScopebar());
    EXPECT_TRUE(preferences->fillSelectedLine());
    EXPECT_TRUE(preferences->clearBubbleOnClick());
    EXPECT_TRUE(preferences->usesSynchronizedScrolling());
    EXPECT_TRUE(preferences->allowsSelection());
    EXPECT_TRUE(preferences->showSelectionMetrics());
    EXPECT_FALSE(preferences->showGridLines());
    EXPECT_EQ(preferences->verticalAxisOverhang(), 5.0);
    EXPECT_EQ(preferences->horizontalAxisOverhang(), 10.0);
    EXPECT_EQ(preferences->chartContentTopSpacing(), 12.0);
    EXPECT_EQ(preferences->chartContentRightSpacing(), 20.0);
    EXPECT_EQ(preferences->areaDividerWidth(), 1.0);
    // Asserted, as a missing formatter would leave the preferences incomplete for the checks that
    // follow.
    ASSERT_TRUE(preferences->numberFormatter());
    EXPECT_EQ(BRChartObject(preferences).preferences(), preferences);

    const TextAttributes axis = preferences->verticalAxisLabelTextAttributes();
    EXPECT_EQ(platform::fontPointSize(*axis.font()), 9.5);
    EXPECT_EQ(axis.foregroundColor(), Color::calibratedWhite(0.23));
    EXPECT_EQ(axis.paragraphStyle()->lineBreakMode, platform::LineBreakMode::ByTruncatingTail);
    EXPECT_EQ(preferences->horizontalAxisLabelTextAttributes().paragraphStyle()->alignment,
              platform::TextAlignment::Center);
    EXPECT_EQ(preferences->verticalAxisLabelTextShadowAttributes().foregroundColor(), Color::calibratedWhite(1.0));
    EXPECT_EQ(platform::fontPointSize(*preferences->verticalAxisUnitLabelTextAttributes().font()), 7.0);
    const TextAttributes bubble = preferences->markerBubbleAttentionTextShadowAttributes();
    // The bubble's size is 11 scaled by 0.9, about 9.9. The product is not exact in binary, hence
    // the tolerance.
    EXPECT_NEAR(platform::fontPointSize(*bubble.font()), 11 * 0.9, 1e-9);
    EXPECT_EQ(bubble.foregroundColor(), Color::calibratedWhite(1.0, 0.8));
}

TEST(BRChartPreferences, UnitLabelStylesStartAlikeAndChangeApart)
{
    BRChartPreferences preferences;
    EXPECT_EQ(preferences.horizontalAxisUnitLabelTextAttributes(), preferences.verticalAxisUnitLabelTextAttributes());
    EXPECT_EQ(preferences.horizontalAxisUnitLabelTextShadowAttributes(),
              preferences.verticalAxisUnitLabelTextShadowAttributes());
    // Taken before the horizontal style changes, so the comparison below shows whether the
    // vertical style moved along with it.
    const TextAttributes before = preferences.verticalAxisUnitLabelTextAttributes();
    preferences.setHorizontalAxisUnitLabelTextAttributes(BRChartPreferences::bubbleTextAttributes(std::nullopt));
    EXPECT_EQ(preferences.verticalAxisUnitLabelTextAttributes(), before);

    // The scope bar's style is made on every read.
    preferences.setScopeBarTextAttributes(before);
    // The style just set does not come back. The read gives white text in the small control size
    // with no kerning, whatever was stored.
    const TextAttributes scopeBar = preferences.scopeBarTextAttributes();
    EXPECT_EQ(scopeBar.foregroundColor(), Color::calibratedWhite(1.0));
    EXPECT_EQ(platform::fontPointSize(*scopeBar.font()),
              platform::systemFontSizeForControlSize(platform::ControlSize::Small));
    EXPECT_EQ(scopeBar.kerning(), 0.0);
}

TEST(BRChartPreferences, BuildersAddShadowAndParagraphStyleOnlyWhenAsked)
{
    struct Case {
        bool lineBreak, centered, shadow;
    };
    // Covers no paragraph style, each of its two parts alone, and both together. The shadow is
    // asked for in one case, where centring already needs a paragraph style.
    for (const Case c : {Case{false, false, false}, Case{true, false, false}, Case{false, true, true},
                         Case{true, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.lineBreak << c.centered << c.shadow);
        const TextAttributes a = BRChartPreferences::textAttributes(9, c.lineBreak, c.centered, std::nullopt, c.shadow);
        EXPECT_EQ(a.shadow().has_value(), c.shadow);
        // Either flag is enough to need a paragraph style; with neither, the attribute stays
        // absent instead of holding defaults.
        EXPECT_EQ(a.paragraphStyle().has_value(), c.lineBreak || c.centered);
        if (a.paragraphStyle()) {
            // Comparing both parts with their flags shows that asking for one does not switch on
            // the other. A centred text, for instance, must not be truncated at its tail.
            EXPECT_EQ(a.paragraphStyle()->lineBreakMode == platform::LineBreakMode::ByTruncatingTail, c.lineBreak);
            EXPECT_EQ(a.paragraphStyle()->alignment == platform::TextAlignment::Center, c.centered);
        }
        if (a.shadow()) {
            EXPECT_EQ(a.shadow()->offset, (platform::Size{0, -1}));
            EXPECT_EQ(a.shadow()->blurRadius, 1.0);
        }
    }
    BRChartPreferences preferences;
    // Covers styles read from a preferences object, as opposed to those built directly above. Even
    // the one with shadow in its name carries no shadow attribute, since that name refers to a
    // separate style.
    for (const TextAttributes& a : {preferences.markerBubbleNormalTextAttributes(),
                                    preferences.markerBubbleSelectedTextShadowAttributes(),
                                    preferences.verticalAxisLabelTextAttributes()})
        EXPECT_FALSE(a.shadow());
    // The bubble text has no paragraph style at all, while the vertical axis label has one for its
    // truncation.
    EXPECT_FALSE(preferences.markerBubbleNormalTextAttributes().paragraphStyle());
}

TEST(BRChartPreferences, ObservedSettingsAnnounceTheirChanges)
{
    BRChartPreferences preferences;
    std::vector<std::pair<QString, double>> heard;
    // Notes the key together with the value before the change. Flags are stored as numbers, 0 for
    // false and 1 for true, so one list can hold all settings.
    auto record = [&](const QString& key, platform::Object*, const platform::ValueDictionary& change, const void*) {
        heard.emplace_back(key, change.value(platform::kKeyValueChangeOldKey).toDouble());
    };
    // Keeps the observers alive during the changes and gives the raw pointers needed to remove
    // them at the end.
    std::vector<std::shared_ptr<platform::KeyValueObserver>> observers;
    for (const char* key : {"horizontalZoom", "showGridLines", "lineEpsilon", "horizontalScrollOffsetFactor",
                            "showSelectionMetrics"})
        observers.push_back(preferences.addObserver(record, QString::fromLatin1(key), platform::ObservingOptionOld));
    preferences.setHorizontalZoom(2.5);
    // A second change to the same key must report 2.5, the value set just before, and not the
    // default of 1.
    preferences.setHorizontalZoom(4);
    preferences.setShowGridLines(true);
    preferences.setLineEpsilon(0.3);
    preferences.setHorizontalScrollOffsetFactor(0.5);
    // This flag is on by default, so switching it off is a real change, with 1 as its old value.
    preferences.setShowSelectionMetrics(false);
    using Heard = std::vector<std::pair<QString, double>>;
    // The list is compared as a whole, so a missing, doubled or misplaced notice fails as well as
    // a wrong old value.
    EXPECT_EQ(heard, (Heard{{QStringLiteral("horizontalZoom"), 1.0},
                            {QStringLiteral("horizontalZoom"), 2.5},
                            {QStringLiteral("showGridLines"), 0.0},
                            {QStringLiteral("lineEpsilon"), 0.0},
                            {QStringLiteral("horizontalScrollOffsetFactor"), 0.0},
                            {QStringLiteral("showSelectionMetrics"), 1.0}}));
    // The observers are removed while the preferences and the list they write to still exist.
    for (const auto& observer : observers) preferences.removeObserver(observer.get());
}

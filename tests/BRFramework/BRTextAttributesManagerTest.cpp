/*
 * Checks how text attribute sets are built from plain arguments and how single entries are swapped
 * afterwards. The builders return a value holding keyed entries, and the tests read it back
 * through typed getters and through keys(), whose order is part of what is expected. The replacing
 * functions take such a set and return another one, leaving their input alone. Optional arguments
 * decide whether an entry exists at all, not merely what it holds.
 */
#include "BRFramework/BRTextAttributesManager.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {
const Color kBlack = Color::calibratedWhite(0);
} // namespace

TEST(BRTextAttributesManager, EntriesInOrderOnlyWhenAsked)
{
    using K = TextAttributeKey;
    // No shadow colour and a kerning of 0.0 add no entries, so the set holds just the three basic
    // keys.
    const auto plain = BRTextAttributesManager::attributesWithFontSize(12, false, kBlack, TextAlignment::Center,
                                                                       LineBreakMode::ByWordWrapping, std::nullopt, 0.0);
    EXPECT_EQ(plain.keys(), (std::vector<K>{K::Font, K::ForegroundColor, K::ParagraphStyle}));

    const auto full = BRTextAttributesManager::attributesWithFontSize(
        12, true, true, kBlack, TextAlignment::Right, LineBreakMode::ByTruncatingTail, Color::calibratedWhite(1), -0.5);
    // The vectors are compared element by element, so the order of the keys matters as well as
    // their presence.
    EXPECT_EQ(full.keys(),
              (std::vector<K>{K::Font, K::ForegroundColor, K::UnderlineStyle, K::ParagraphStyle, K::Shadow, K::Kerning}));
    EXPECT_EQ(full.underlineStyle(), 1);
    EXPECT_EQ(full.kerning(), -0.5);
    EXPECT_EQ(full.paragraphStyle(), (ParagraphStyle{TextAlignment::Right, LineBreakMode::ByTruncatingTail}));
    // The caller passes only the shadow's colour; the blur radius of 1 and the offset of one point
    // come from the builder.
    EXPECT_EQ(full.shadow()->blurRadius, 1.0);
    EXPECT_EQ(full.shadow()->offset, (Size{0, -1}));
    EXPECT_EQ(full.shadow()->color, Color::calibratedWhite(1));
    EXPECT_EQ(full.font()->weight(), QFont::Bold);

    // Neither bold nor truncation is passed here: the symbol form sets both itself.
    const auto symbol = BRTextAttributesManager::symbolAttributesWithFontSize(10, kBlack);
    EXPECT_EQ(symbol.paragraphStyle()->lineBreakMode, LineBreakMode::ByTruncatingTail);
    EXPECT_EQ(symbol.font()->weight(), QFont::Bold);
}

TEST(BRTextAttributesManager, ControlSizesAndFontSize)
{
    // A control size stands for a fixed point size, which is read back from the font in the
    // finished set.
    const std::pair<ControlSize, float> sizes[] = {{ControlSize::Regular, 13}, {ControlSize::Small, 11}, {ControlSize::Mini, 9}};
    for (const auto& [controlSize, points] : sizes) {
        const auto attributes = BRTextAttributesManager::attributesWithControlSize(controlSize, false, kBlack,
                                                                                   TextAlignment::Left);
        EXPECT_EQ(BRTextAttributesManager::fontSizeInAttributes(attributes), points);
        EXPECT_EQ(attributes.paragraphStyle()->lineBreakMode, LineBreakMode::ByWordWrapping);
        EXPECT_FALSE(attributes.contains(TextAttributeKey::UnderlineStyle));
    }
    // A set without a font reports size 0, so a caller has to handle 0 before using it as a real
    // size.
    EXPECT_EQ(BRTextAttributesManager::fontSizeInAttributes(TextAttributes()), 0.0f);
}

TEST(BRTextAttributesManager, Replacing)
{
    const auto attributes = BRTextAttributesManager::attributesWithFontSize(12, false, kBlack, LineBreakMode::ByClipping);
    // No value: the attributes unchanged.
    EXPECT_EQ(BRTextAttributesManager::attributesByReplacingColorInAttributes(attributes, std::nullopt), attributes);
    // An absent font means "keep the present one"; it does not remove the entry.
    EXPECT_EQ(BRTextAttributesManager::attributesByReplacingFontInAttributes(attributes, std::nullopt), attributes);

    const Color red = Color::calibratedRGB(1, 0, 0);
    const auto recoloured = BRTextAttributesManager::attributesByReplacingColorInAttributes(attributes, red);
    EXPECT_EQ(recoloured.foregroundColor(), red);
    EXPECT_EQ(recoloured.keys(), attributes.keys()); // replaced in place
    EXPECT_EQ(attributes.foregroundColor(), kBlack);  // the original is untouched

    // The general form takes its key at run time, so whether the value suits the key can only be
    // decided inside the call.
    const auto kerned = BRTextAttributesManager::attributesByReplacingObjectForKey(TextAttributeKey::Kerning,
                                                                                   attributes, 1.5);
    EXPECT_EQ(kerned.kerning(), 1.5);
    // A value of the wrong type for its key changes nothing.
    EXPECT_EQ(BRTextAttributesManager::attributesByReplacingObjectForKey(TextAttributeKey::Kerning, attributes, red),
              attributes);
}

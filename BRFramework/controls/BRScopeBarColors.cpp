/*
 * Maps the states of a scope bar and its items to fixed greys. Disabled is tested first and
 * overrides every other state, so a disabled item looks the same whether or not it is also
 * selected or pressed. An empty optional stands for no colour at all, so callers must test it
 * before painting. Item background, text and relief share one condition: whenever a background
 * exists, the text is white and the relief black, so a change to one of these tests belongs in the
 * others too.
 */
#include "BRFramework/controls/BRScopeBarColors.h"

using platform::Color;

Color BRScopeBarGrey(double level) { return Color::calibratedRGB(level / 255.0, level / 255.0, level / 255.0, 1.0); }

Color BRScopeBarGreyOfDarkness(double percent) { return Color::calibratedWhite(1.0 - percent / 100.0, 1.0); }

Color BRScopeBarColors::barBackgroundColor() { return Color::calibratedWhite(50.0 / 255.0, 0.2); }

Color BRScopeBarColors::barBackgroundBottomLineColor() { return Color::calibratedWhite(100.0 / 255.0, 0.25); }

Color BRScopeBarColors::barBackgroundSeparatorColor() { return Color::calibratedWhite(0.46, 1.0); }

// The order of the tests settles combined states, and each stronger state is darker: highlighted
// is 0.6 (level 153), selected 111, pressed 91. An item both selected and pressed therefore gets
// 91.
std::optional<Color> BRScopeBarColors::itemBackgroundColor(bool selected, bool highlighted, bool pressed, bool disabled)
{
    if (disabled) return std::nullopt;
    if (pressed) return BRScopeBarGrey(91);
    if (selected) return BRScopeBarGrey(111);
    if (highlighted) return Color::calibratedRGB(0.6, 0.6, 0.6, 1.0);
    return std::nullopt;
}

Color BRScopeBarColors::itemTextColor(bool selected, bool highlighted, bool pressed, bool disabled)
{
    if (disabled) return BRScopeBarGrey(65);
    if (pressed || selected || highlighted) return Color::calibratedRGB(1, 1, 1, 1);
    return BRScopeBarGrey(35);
}

std::optional<Color> BRScopeBarColors::itemTextReliefColor(bool, bool, bool, bool) { return std::nullopt; }

Color BRScopeBarColors::labelTextColor(bool disabled) { return BRScopeBarGrey(disabled ? 150 : 100); }

Color BRScopeBarColors::itemReliefSolidColor(bool selected, bool highlighted, bool pressed, bool disabled)
{
    if (disabled) return Color::calibratedRGB(1, 1, 1, 1);
    if (pressed || selected || highlighted) return Color::calibratedRGB(0, 0, 0, 1);
    return Color::calibratedRGB(1, 1, 1, 1);
}

double BRScopeBarColors::itemReliefAlpha(bool, bool, bool, bool disabled) { return disabled ? 1.0 : 0.4; }

// The black is translucent, so it darkens whatever lies beneath: over the highlighted 0.6 it gives
// 0.6 × 0.85 = 0.51.
std::optional<Color> BRScopeBarColors::itemPopupMenuBackgroundColor(bool, bool, bool popupHighlighted, bool,
                                                                    bool disabled)
{
    if (disabled || !popupHighlighted) return std::nullopt;
    return Color::calibratedWhite(0.0, 0.15);
}

// Wider than the popup background's condition: highlighting or pressing the item is enough, while
// selection alone gives no line.
std::optional<Color> BRScopeBarColors::itemPopupMenuBackgroundSeparatorColor(bool, bool highlighted,
                                                                             bool popupHighlighted, bool pressed,
                                                                             bool disabled)
{
    if (disabled) return std::nullopt;
    if (pressed || highlighted || popupHighlighted) return Color::calibratedWhite(0.0, 0.25);
    return std::nullopt;
}

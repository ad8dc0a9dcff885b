#pragma once

#include "platform/graphics/Color.h"

#include <optional>

// The colour scheme of scope bars: what the bar and its items (BRScopeBarButton) are painted with
// in each state. The state arguments are, in order, selected, highlighted (the pointer or the
// keyboard focus is on the item), pressed and disabled; the two popup methods take whether the
// pointer is over the popup part in third place. Functions of their arguments only; any thread.
class BRScopeBarColors {
public:
    using Color = platform::Color;

    static Color barBackgroundColor();
    static Color barBackgroundBottomLineColor();
    static Color barBackgroundSeparatorColor();
    // None for disabled items and for items in no state.
    static std::optional<Color> itemBackgroundColor(bool selected, bool highlighted, bool pressed, bool disabled);
    static Color itemTextColor(bool selected, bool highlighted, bool pressed, bool disabled);
    // Titles draw without relief: always none.
    static std::optional<Color> itemTextReliefColor(bool selected, bool highlighted, bool pressed, bool disabled);
    static Color labelTextColor(bool disabled);
    static Color itemReliefSolidColor(bool selected, bool highlighted, bool pressed, bool disabled);
    static double itemReliefAlpha(bool selected, bool highlighted, bool pressed, bool disabled);
    static std::optional<Color> itemPopupMenuBackgroundColor(bool selected, bool highlighted, bool popupHighlighted,
                                                             bool pressed, bool disabled);
    static std::optional<Color> itemPopupMenuBackgroundSeparatorColor(bool selected, bool highlighted,
                                                                      bool popupHighlighted, bool pressed,
                                                                      bool disabled);
};

// An opaque grey of level 0 to 255 (each RGB component level / 255), and one of a darkness in per
// cent (white 1 − percent / 100).
platform::Color BRScopeBarGrey(double level);
platform::Color BRScopeBarGreyOfDarkness(double percent);

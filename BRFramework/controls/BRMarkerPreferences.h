#pragma once

#include "platform/graphics/TextAttributes.h"

// Where a marker takes its text styles from: the settings object of whatever hosts it (a chart's,
// a map's, the value-ranges bar's, the collection grid's). A marker holds its preferences for its
// whole life and asks them each time it draws, so a host that changes a style sees it on the next
// redraw.
//
// Each normal style has a relief companion (the names ending in TextShadowAttributes): the copy of
// the text drawn one point off beneath it. The normal relief is also the main text style of markers
// tinted dark. Every getter answers a plain value; none may fail. Main thread only.
class BRMarkerPreferences {
public:
    virtual ~BRMarkerPreferences() = default;

    virtual platform::TextAttributes markerBubbleNormalTextAttributes() const = 0;
    virtual platform::TextAttributes markerBubbleAttentionTextAttributes() const = 0;
    virtual platform::TextAttributes markerBubbleSelectedTextAttributes() const = 0;
    virtual platform::TextAttributes markerBubbleBackgroundTextAttributes() const = 0;

    virtual platform::TextAttributes markerBubbleNormalTextShadowAttributes() const = 0;
    virtual platform::TextAttributes markerBubbleAttentionTextShadowAttributes() const = 0;
    virtual platform::TextAttributes markerBubbleSelectedTextShadowAttributes() const = 0;
    // Part of the interface for completeness; the marker base never asks for it.
    virtual platform::TextAttributes markerBubbleBackgroundTextShadowAttributes() const = 0;
};

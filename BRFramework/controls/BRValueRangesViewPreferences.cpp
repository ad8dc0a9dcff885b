/*
 * Builds the default marker text styles at construction and publishes isInteractive as a property
 * reachable by name. Both bubbleTextAttributes overloads end in textAttributesWithSize, so a
 * change there reaches all the default styles. Afterwards each style stands alone: replacing one
 * leaves its shadow as it was.
 */
#include "BRFramework/controls/BRValueRangesViewPreferences.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/graphics/Font.h"

using namespace platform;

namespace {

// A small system size of 11, say, gives 8.8 points.
double bubbleFontSize() { return systemFontSizeForControlSize(ControlSize::Small) * 0.8; }

} // namespace

BRValueRangesViewPreferences::BRValueRangesViewPreferences()
{
    const double size = bubbleFontSize();
    // Text and shadow contrast in brightness; the selected pair alone puts light text over a dark
    // shadow.
    m_normal = bubbleTextAttributes(Color::calibratedWhite(0.0));
    m_normalShadow = bubbleTextAttributes(Color::calibratedWhite(1.0));
    // Same point size as the normal pair; only the bold weight sets these apart.
    m_big = bubbleTextAttributes(Color::calibratedWhite(0.0), size, true);
    m_bigShadow = bubbleTextAttributes(Color::calibratedWhite(1.0), size, true);
    m_attention = bubbleTextAttributes(Color::calibratedWhite(0.14));
    m_attentionShadow = bubbleTextAttributes(Color::calibratedWhite(1.0, 0.8));
    m_selected = bubbleTextAttributes(Color::calibratedWhite(0.95));
    m_selectedShadow = bubbleTextAttributes(Color::calibratedWhite(0.0));
    m_background = bubbleTextAttributes(Color::calibratedWhite(0.4));
    m_backgroundShadow = bubbleTextAttributes(Color::calibratedWhite(0.95));
}

const PropertyTable& BRValueRangesViewPreferences::staticPropertyTable()
{
    using C = BRValueRangesViewPreferences;
    // Built once, on the first call, on top of the base class's table, so inherited properties
    // stay reachable. Writes by name go through setIsInteractive and so are announced too.
    static const PropertyTable table =
        PropertyTable(Observable::staticPropertyTable()).property("isInteractive", &C::isInteractive, &C::setIsInteractive);
    return table;
}

const PropertyTable& BRValueRangesViewPreferences::propertyTable() const { return staticPropertyTable(); }

TextAttributes BRValueRangesViewPreferences::textAttributesWithSize(double size, bool bold, bool lineBreak,
                                                                    bool centered, std::optional<Color> textColor)
{
    TextAttributes attributes;
    attributes.setFont(bold ? boldSystemFont(size) : systemFont(size));
    attributes.setForegroundColor(textColor.value_or(BRColors::labelColor()));
    // With only one flag set, the other field keeps ParagraphStyle's own default.
    if (lineBreak || centered) {
        ParagraphStyle style;
        if (lineBreak) style.lineBreakMode = LineBreakMode::ByTruncatingTail;
        if (centered) style.alignment = TextAlignment::Center;
        attributes.setParagraphStyle(style);
    }
    return attributes;
}

TextAttributes BRValueRangesViewPreferences::bubbleTextAttributes(const Color& color)
{
    return bubbleTextAttributes(color, bubbleFontSize(), false);
}

TextAttributes BRValueRangesViewPreferences::bubbleTextAttributes(const Color& color, double fontSize, bool bold)
{
    return textAttributesWithSize(fontSize, bold, false, false, color);
}

/*
 * Builds the default look of a chart and registers its observed settings by name. The constructor
 * runs setup, which fills the axis and bubble text styles and the spacings and makes the number
 * formatter. The axis and bubble builders both end in textAttributes, so their font, colour and
 * paragraph rules sit in one place; legend and scope bar styles take a separate path with a fixed
 * truncating paragraph style. The names in the property table must match the keys that the setters
 * announce.
 */
#include "BRFramework/chart/settings/BRChartPreferences.h"

#include "platform/foundation/values/PropertyTable.h"
#include "platform/graphics/Font.h"

using platform::Color;
using platform::TextAttributes;

namespace {

const Color kDefaultChartTextColor = Color::calibratedWhite(0.23);
const Color kWhite = Color::calibratedWhite(1.0);

} // namespace

BRChartPreferences::BRChartPreferences() { setup(); }

void BRChartPreferences::setup()
{
    // The flags are, in order, lineBreak, centered, relief, shadow and small text. Each shadow
    // style repeats the flags of its label with relief turned on, so both copies have the same
    // size and layout and differ only in colour.
    m_verticalAxisLabel = axisTextAttributes(true, false, false, false);
    m_verticalAxisLabelShadow = axisTextAttributes(true, false, true, false);
    m_verticalAxisUnitLabel = axisTextAttributes(true, false, false, false, true);
    m_verticalAxisUnitLabelShadow = axisTextAttributes(true, false, true, false, true);
    m_horizontalAxisLabel = axisTextAttributes(false, true, false, false);
    m_horizontalAxisLabelShadow = axisTextAttributes(false, true, true, false);
    // These are copies, so the vertical unit styles must already be built. They truncate and are
    // not centred, unlike the horizontal axis labels.
    m_horizontalAxisUnitLabel = m_verticalAxisUnitLabel;
    m_horizontalAxisUnitLabelShadow = m_verticalAxisUnitLabelShadow;
    m_horizontalAxisHintStyle = textAttributes(7.0, true, true, Color::calibratedWhite(0.5), false);

    m_bubbleNormal = bubbleTextAttributes(std::nullopt);
    m_bubbleNormalShadow = bubbleTextAttributes(Color::calibratedWhite(1.0));
    m_bubbleAttention = bubbleTextAttributes(Color::calibratedWhite(0.14));
    m_bubbleAttentionShadow = bubbleTextAttributes(Color::calibratedWhite(1.0, 0.8));
    // The selected pair is reversed: light text with a black shadow, where the other bubble states
    // put darker text on a light one.
    m_bubbleSelected = bubbleTextAttributes(Color::calibratedWhite(0.95));
    m_bubbleSelectedShadow = bubbleTextAttributes(Color::calibratedWhite(0.0));
    m_bubbleBackground = bubbleTextAttributes(Color::calibratedWhite(0.4));
    m_bubbleBackgroundShadow = bubbleTextAttributes(Color::calibratedWhite(0.95));

    // These replace the zeros of the field initialisers.
    m_verticalAxisOverhang = 5.0;
    m_horizontalAxisOverhang = 10.0;
    m_chartContentTopSpacing = 12.0;
    m_chartContentRightSpacing = 20.0;
    m_numberFormatter = std::make_shared<BRChartNumberFormatter>();
}

const platform::PropertyTable& BRChartPreferences::staticPropertyTable()
{
    using C = BRChartPreferences;
    // Built once, on the first call, from Observable's own entries plus these five, so that the
    // base's properties stay reachable through this table.
    static const platform::PropertyTable table =
        platform::PropertyTable(Observable::staticPropertyTable())
            .property("showGridLines", &C::showGridLines, &C::setShowGridLines)
            .property("lineEpsilon", &C::lineEpsilon, &C::setLineEpsilon)
            .property("horizontalZoom", &C::horizontalZoom, &C::setHorizontalZoom)
            .property("horizontalScrollOffsetFactor", &C::horizontalScrollOffsetFactor,
                      &C::setHorizontalScrollOffsetFactor)
            .property("showSelectionMetrics", &C::showSelectionMetrics, &C::setShowSelectionMetrics);
    return table;
}

const platform::PropertyTable& BRChartPreferences::propertyTable() const { return staticPropertyTable(); }

TextAttributes BRChartPreferences::textAttributes(double size, bool lineBreak, bool centered,
                                                  std::optional<Color> textColor, bool shadow)
{
    TextAttributes attributes;
    attributes.setFont(platform::systemFont(size));
    attributes.setForegroundColor(textColor.value_or(kDefaultChartTextColor));
    if (lineBreak || centered) {
        platform::ParagraphStyle style;
        if (lineBreak) style.lineBreakMode = platform::LineBreakMode::ByTruncatingTail;
        if (centered) style.alignment = platform::TextAlignment::Center;
        attributes.setParagraphStyle(style);
    }
    if (shadow) attributes.setShadow({{0.0, -1.0}, 1.0, Color::calibratedWhite(1.0, 0.4)});
    return attributes;
}

TextAttributes BRChartPreferences::axisTextAttributes(bool lineBreak, bool centered, bool relief, bool shadow,
                                                      bool smallLabelText)
{
    // Without relief the empty optional lets textAttributes pick the default grey.
    return textAttributes(smallLabelText ? 7.0 : 9.5, lineBreak, centered,
                          relief ? std::optional<Color>(kWhite) : std::nullopt, shadow);
}

TextAttributes BRChartPreferences::bubbleTextAttributes(std::optional<Color> textColor)
{
    // A small system size of 11 gives 9.9 here.
    const double size = platform::systemFontSizeForControlSize(platform::ControlSize::Small) * 0.9;
    return textAttributes(size, false, false, std::move(textColor), false);
}

// Does not go through textAttributes: the colour is required, so the default grey never applies.
TextAttributes BRChartPreferences::legendItemTextAttributes(const Color& textColor, double textSize)
{
    TextAttributes attributes;
    attributes.setFont(platform::systemFont(textSize));
    attributes.setForegroundColor(textColor);
    platform::ParagraphStyle style;
    style.lineBreakMode = platform::LineBreakMode::ByTruncatingTail;
    attributes.setParagraphStyle(style);
    attributes.setKerning(0.0);
    return attributes;
}

TextAttributes BRChartPreferences::scopeBarTextAttributes() const
{
    return legendItemTextAttributes(kWhite, platform::systemFontSizeForControlSize(platform::ControlSize::Small));
}

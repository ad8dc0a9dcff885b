/*
 * Derives grey levels, contrasting text colours and inverses from a colour. The lightness
 * functions first convert to calibrated white, so RGB and grey colours are handled alike.
 */
#include "BRFramework/BRColorAdjustments.h"

using platform::Color;

Color::Model colorSpaceModel(const Color& color)
{
    return color.colorSpaceModel();
}

bool isDarkerThan(const Color& color, float threshold)
{
    return color.toCalibratedWhite().whiteComponent() < double(threshold);
}

Color whiteContrastColor(const Color& color)
{
    // A level of exactly 0.5 does not count as darker and gives black.
    return Color::calibratedWhite(isDarkerThan(color, 0.5f) ? 1.0 : 0.0);
}

Color desaturatedColor(const Color& color)
{
    return color.toCalibratedWhite().toCalibratedRGB();
}

Color invertedColor(const Color& color)
{
    // The component counts include alpha. A colour matching neither case is returned unchanged.
    if (color.colorSpaceModel() == Color::RGBModel && color.numberOfComponents() > 3) {
        return Color::calibratedRGB(1.0 - color.redComponent(), 1.0 - color.greenComponent(),
                                    1.0 - color.blueComponent(), color.alphaComponent());
    }
    if (color.colorSpaceModel() == Color::MonochromeModel && color.numberOfComponents() == 2) {
        return Color::calibratedWhite(1.0 - color.whiteComponent(), color.alphaComponent());
    }
    return color;
}

/*
 * Supplies the caption, the content test and the picture for two small tiles, one for an activity
 * type and one for an equipment item. Both leave the layout to their labelled-image base and
 * override what goes into the image area: the type is drawn as a tinted icon with a relief, the
 * equipment as a photo cropped to the space above its caption. The host sets the type or item
 * first; with none set, the image drawing returns at once.
 */
#include "src/presentation/browsing/CollectionActivityTypeController.h"

#include "BRFramework/BRColorAdjustments.h"
#include "BRFramework/BRGeometry.h"
#include "platform/graphics/GraphicsContext.h"

#include <cmath>

using platform::Color;
using platform::Rect;

CollectionActivityTypeController::CollectionActivityTypeController(CollectionItemHost* host, bool condensedMode, int textSize)
    : CollectionLabeledImageController(host, condensedMode, textSize)
{
}

std::optional<Color> CollectionActivityTypeController::primaryIconFlapColor() const
{
    return m_activityType ? m_activityType->color() : std::nullopt;
}

QString CollectionActivityTypeController::imageLabelText() const
{
    return m_activityType ? m_activityType->localizedName() : QString();
}

bool CollectionActivityTypeController::drawsLightImage() const
{
    const auto color = primaryIconFlapColor();
    // The first two conditions are those under which the flap colour fills the tile, so the icon
    // turns white just where the fill behind it is dark.
    return selected() && m_useTypeColors && color && isDarkerThan(*color, 0.5f);
}

void CollectionActivityTypeController::drawImageInRect(platform::GraphicsContext& context, const Rect& image, const Rect&,
                                                       const Rect&, const platform::BezierPath&)
{
    if (!m_activityType || image.isEmpty()) return;
    const bool light = drawsLightImage();
    const Color black = Color::calibratedWhite(0, 1), white = Color::calibratedWhite(1, 1);
    // A 19.6 wide area asks for a 20 pixel icon.
    const QSize size(int(std::round(image.width())), int(std::round(image.height())));
    const auto icon = m_activityType->imageWithColor(light ? white : black, size);
    const auto relief = m_activityType->imageWithColor(light ? black : white, size);
    const Rect at(std::round(image.minX()), std::round(image.minY()), image.width(), image.height());
    // The relief goes first and one unit lower, so the icon covers it except for a thin lower
    // edge.
    if (relief) context.drawImage(*relief, at.offsetBy(0, -1), platform::CompositingOperation::SourceOver, 1.0);
    if (icon) context.drawImage(*icon, at, platform::CompositingOperation::SourceOver, 1.0);
}

CollectionEquipmentMiniController::CollectionEquipmentMiniController(CollectionItemHost* host, bool condensedMode, int textSize)
    : CollectionLabeledImageController(host, condensedMode, textSize)
{
    setPrintLabel(true);
}

bool CollectionEquipmentMiniController::hasContent() const
{
    return m_equipment && (!m_equipment->name().isEmpty() || !m_equipment->picture().isNull());
}

void CollectionEquipmentMiniController::drawImageInRect(platform::GraphicsContext& context, const Rect&, const Rect& label,
                                                        const Rect& outer, const platform::BezierPath& clip)
{
    if (!m_equipment) return;
    // Untrusted bytes: decoded through the capped reader; null beyond the cap or unreadable.
    const QImage picture = m_equipment->picture();
    if (picture.isNull()) return;
    const Rect target(outer.minX(), label.maxY(), outer.width(), outer.maxY() - label.maxY());
    if (target.isEmpty()) return;
    // The picture's central part of the target's proportions, in whole pixels.
    const Rect pixels(0, 0, picture.width(), picture.height());
    // The target's proportions are fitted into the pixels: a 400 × 300 picture for a square target
    // gives a 300 × 300 crop.
    const Rect crop = BRRectAspectFitIntegral(pixels, Rect({0, 0}, target.size));
    const QImage part = picture.copy(int(crop.minX()), int(crop.minY()), int(crop.width()), int(crop.height()));
    platform::GraphicsStateSaver saver(context);
    context.clipToPath(clip);
    context.drawImage(part, target, platform::CompositingOperation::SourceOver, 1.0);
}

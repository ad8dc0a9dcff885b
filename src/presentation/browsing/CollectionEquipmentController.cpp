/*
 * Feeds the data of one equipment item to the shared tile renderer, which asks for icons, texts,
 * rating, tags and metrics while it builds its drawing key and while it draws. Setting the item
 * fills the display texts, and the header and metrics read those texts rather than the item, so
 * setEquipment has to come before drawing. The picture lies outside the usual tile content: it is
 * drawn as additional background into the margin beside the tile.
 */
#include "src/presentation/browsing/CollectionEquipmentController.h"

#include "BRFramework/BRColors.h"
#include "BRFramework/BRGeometry.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/graphics/GraphicsContext.h"
#include "src/core/model/KesaResources.h"
#include "src/core/store/collections/KesaActivityTypes.h"

#include <cmath>

using platform::Color;
using platform::Rect;

CollectionEquipmentController::CollectionEquipmentController(CollectionItemHost* host, const KesaActivityTypes* activityTypes,
                                                             bool condensedMode, int textSize)
    : CollectionItemController(host, condensedMode, textSize), m_activityTypes(activityTypes)
{
    // drawTile calls drawAdditionalContentBackground when this flag is set; without it the picture
    // would not appear.
    setDrawsAdditionalContentBackground(true);
}

void CollectionEquipmentController::setEquipment(std::shared_ptr<Equipment> equipment)
{
    // The same pointer refills nothing, even when the item's fields have changed. A host that sets
    // null after each use gets a refill the next time, because the comparison is then against
    // null.
    if (equipment == m_equipment) return;
    m_equipment = std::move(equipment);
    if (m_equipment) propertiesForUpdate().updateForEquipment(*m_equipment);
}

std::optional<int> CollectionEquipmentController::rating() const
{
    if (!m_equipment) return std::nullopt;
    // Clamped first and then cut to whole stars: 3.7 shows 3, 7.2 shows 5, a missing rating shows
    // 0. No value at all is returned just when there is no item.
    return int(std::clamp(m_equipment->rating().value_or(0.0), 0.0, 5.0));
}

void CollectionEquipmentController::setRating(int rating)
{
    if (m_equipment) m_equipment->setRating(double(rating));
}

QStringList CollectionEquipmentController::tags() const
{
    return m_equipment && m_equipment->tags() ? *m_equipment->tags() : QStringList();
}

std::shared_ptr<const QImage> CollectionEquipmentController::primaryIconWithColor(const Color& color, double size) const
{
    if (!m_equipment || !m_activityTypes) return nullptr;
    return m_activityTypes->imageForId(m_equipment->activityTypeId(), color, QSize(int(size), int(size)));
}

std::optional<Color> CollectionEquipmentController::primaryIconFlapColor() const
{
    if (m_equipment && m_activityTypes)
        if (const auto color = m_activityTypes->optionalColorForId(m_equipment->activityTypeId())) return color;
    // The fallback means there is a flap colour even for an unknown type, so outside condensed
    // mode the icon gets its larger size.
    return BRColors::activityCollectionItemButtonGradientBegin();
}

std::shared_ptr<const QImage> CollectionEquipmentController::secondaryIconWithColor(const Color& color) const
{
    // A null image leaves button 1 undrawn and without a rectangle, so it takes no clicks.
    if (!m_equipment || !m_equipment->hasFiredChecks()) return nullptr;
    return KesaResources::sharedResources().tintedScaledImageNamed(QStringLiteral("ic_warning"), color, QSize(16, 16));
}

QString CollectionEquipmentController::textForButton(int button) const
{
    // An empty text tells the base to leave the button out, which is how button 4 stays absent
    // here.
    if (!m_equipment || button != 3) return {};
    const size_t count = m_equipment->maintenanceChecks().size();
    if (count == 0) return platform::localized(QStringLiteral("COLLECTION:EQUIPMENT:Checks:None"));
    return platform::localized(QStringLiteral("COLLECTION:EQUIPMENT:Checks:%ld")).replace(QStringLiteral("%ld"), QString::number(count));
}

QString CollectionEquipmentController::headerText() const
{
    const QString name = properties().metric(QStringLiteral("name"));
    return name.isEmpty() ? platform::localized(QStringLiteral("Equipment:Item:Unnamed")) : name;
}

QString CollectionEquipmentController::topItemLabelText() const
{
    // A blank label keeps the tab's place for items without a brand.
    if (!m_equipment || m_equipment->brand().isEmpty()) return QString(14, QLatin1Char(' '));
    return m_equipment->brand();
}

void CollectionEquipmentController::setupMetrics()
{
    // The order here is the order of the lines. The price has no symbol of its own and shares the
    // one of the store.
    static const std::pair<const char*, const char*> kMetrics[] = {
        {"duration", "duration"}, {"distance", "distance"}, {"laps", "usageCount"}, {"elevation", "elevation"},
        {"date", "date"},         {"store", "price"},       {"store", "store"},
    };
    for (const auto& [symbol, key] : kMetrics)
        addMetric(QString::fromLatin1(symbol), properties().metric(QString::fromLatin1(key)));
}

Rect CollectionEquipmentController::pictureSquare(const Rect& outer, const Rect& itemBounds)
{
    // The margin is measured from the item's left edge, so the inset has to push the tile to the
    // right. A 400 × 165 item with an outer width of 228 leaves 172 × 165; squaring moves x by 3
    // and gives 165 × 165, and the inset leaves 129 × 129 at (21, 18).
    Rect area(itemBounds.minX(), itemBounds.minY(), itemBounds.width() - outer.width(), itemBounds.height());
    if (area.width() > area.height())
        area = Rect(area.minX() + std::trunc((area.width() - area.height()) / 2), area.minY(), area.height(), area.height());
    area = area.insetBy(18, 18);
    return area.isEmpty() ? Rect() : area;
}

void CollectionEquipmentController::drawAdditionalContentBackground(platform::GraphicsContext& context, const Rect&,
                                                                    const Rect& outer, const platform::BezierPath&,
                                                                    const Rect& itemBounds)
{
    if (!m_equipment) return;
    // Untrusted bytes: picture() decodes through the capped reader and gives null beyond the cap.
    const QImage picture = m_equipment->picture();
    const Rect square = pictureSquare(outer, itemBounds);
    if (picture.isNull() || square.isEmpty()) return;
    const platform::BezierPath circle = platform::BezierPath::oval(square);
    // Painted before the circle is filled, so a ring 3 units wide remains visible around it.
    if (selected()) drawSelectionWithPath(context, platform::BezierPath::oval(square.insetBy(-3, -3)));
    context.setFillColor(backgroundColor());
    context.fill(circle);
    const platform::Size pixels{double(picture.width()) / picture.devicePixelRatio(), double(picture.height()) / picture.devicePixelRatio()};
    // The fit yields the picture's proportions and the fill then enlarges them until the square is
    // covered: 400 × 200 in a square of 100 becomes 100 × 50, then 200 × 100.
    const Rect fitted = BRRectAspectFitIntegral(square, Rect({0, 0}, pixels));
    const Rect cover = BRRectAspectFill(fitted, square);
    {
        // The clip ends with this block; otherwise it would cut off the outer half of the border
        // stroked below.
        platform::GraphicsStateSaver saver(context);
        context.clipToPath(circle);
        context.drawImage(picture, cover, platform::CompositingOperation::SourceOver, 1.0);
    }
    platform::BezierPath border = circle;
    border.setLineWidth(1);
    context.setStrokeColor(outerBorderColor());
    context.stroke(border);
}

#pragma once

#include "src/core/store/equipment/Equipment.h"
#include "src/presentation/browsing/CollectionItemController.h"

class KesaActivityTypes;

// The renderer of the equipment window's tiles: name as header, brand as top label, the type icon
// on its flap, the warning of a fired maintenance check as button 1, the checks button (3), the
// usage metrics, stars and tags, and the item's picture in a circle in the margin that the host's
// visible-item inset leaves beside the tile. The host attaches the item (setEquipment) in the
// renderer's calling order; the activity types outlive the renderer.
class CollectionEquipmentController : public CollectionItemController {
public:
    static constexpr platform::Size kStandardEquipmentItemSize{228, 165};

    CollectionEquipmentController(CollectionItemHost* host, const KesaActivityTypes* activityTypes, bool condensedMode,
                                  int textSize);

    const std::shared_ptr<Equipment>& equipment() const { return m_equipment; }
    // A new item that is not null refills the display texts.
    void setEquipment(std::shared_ptr<Equipment> equipment);

    platform::Size itemSize() const override { return kStandardEquipmentItemSize; }
    bool hasContent() const override { return m_equipment != nullptr; }
    std::optional<int> rating() const override;
    void setRating(int rating) override;
    QStringList tags() const override;
    std::shared_ptr<const QImage> primaryIconWithColor(const platform::Color& color, double size) const override;
    std::optional<platform::Color> primaryIconFlapColor() const override;
    std::shared_ptr<const QImage> secondaryIconWithColor(const platform::Color& color) const override;
    QString textForButton(int button) const override;
    QString headerText() const override;
    bool supportsTopItemLabelText() const override { return true; }
    QString topItemLabelText() const override;
    bool supportsGraphs() const override { return false; }
    void setupMetrics() override;
    void drawAdditionalContentBackground(platform::GraphicsContext& context, const platform::Rect& content,
                                         const platform::Rect& outer, const platform::BezierPath& clip,
                                         const platform::Rect& itemBounds) override;

    // The square whose oval holds the picture: the margin beside the tile (item width less the
    // outer width, the item's height), made square when wider than tall, inset by 18. Empty
    // when no circle fits.
    static platform::Rect pictureSquare(const platform::Rect& outer, const platform::Rect& itemBounds);

private:
    const KesaActivityTypes* m_activityTypes;
    std::shared_ptr<Equipment> m_equipment;
};

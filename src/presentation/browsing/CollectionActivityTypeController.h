#pragma once

#include "src/core/model/KesaActivityType.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/presentation/browsing/CollectionLabeledImageController.h"

// The small activity-type tile of the type editor, the type picker and the dashboard: the type's
// image (black with a white relief; white with a black relief on a selected tile filled with a
// dark type colour) and its name as caption.
class CollectionActivityTypeController : public CollectionLabeledImageController {
public:
    CollectionActivityTypeController(CollectionItemHost* host, bool condensedMode, int textSize);

    const KesaActivityTypePtr& activityType() const { return m_activityType; }
    void setActivityType(KesaActivityTypePtr type) { m_activityType = std::move(type); }
    bool useActivityTypeColorsForSelectedItems() const { return m_useTypeColors; }
    void setUseActivityTypeColorsForSelectedItems(bool use) { m_useTypeColors = use; }

    bool hasContent() const override { return m_activityType != nullptr; }
    std::optional<platform::Color> primaryIconFlapColor() const override;
    bool usesIconFlapColorAsBackground() const override { return selected() && m_useTypeColors; }
    platform::Size minimumContentSize() const override { return {20, 20}; }
    QString imageLabelText() const override;
    void drawImageInRect(platform::GraphicsContext& context, const platform::Rect& image, const platform::Rect& label,
                         const platform::Rect& outer, const platform::BezierPath& clip) override;
    // Whether the image is drawn white (on a selected tile of a dark type colour).
    bool drawsLightImage() const;

private:
    KesaActivityTypePtr m_activityType;
    bool m_useTypeColors = true;
};

// The small equipment tile of the activity's equipment picker: the item's picture cropped to the
// area above the caption, and its name as caption (printLabel is set).
class CollectionEquipmentMiniController : public CollectionLabeledImageController {
public:
    CollectionEquipmentMiniController(CollectionItemHost* host, bool condensedMode, int textSize);

    const std::shared_ptr<Equipment>& equipment() const { return m_equipment; }
    void setEquipment(std::shared_ptr<Equipment> equipment) { m_equipment = std::move(equipment); }

    // Something to show: a picture that decodes, or a name.
    bool hasContent() const override;
    QString imageLabelText() const override { return m_equipment ? m_equipment->name() : QString(); }
    void drawImageInRect(platform::GraphicsContext& context, const platform::Rect& image, const platform::Rect& label,
                         const platform::Rect& outer, const platform::BezierPath& clip) override;

private:
    std::shared_ptr<Equipment> m_equipment;
};

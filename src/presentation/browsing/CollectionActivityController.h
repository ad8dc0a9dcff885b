#pragma once

#include "src/core/model/Activity.h"
#include "src/core/model/LapMetrics.h"
#include "src/presentation/browsing/CollectionItemController.h"

class KesaActivityTypes;

// The renderer of an activity tile and of a lap tile: the location as header, the region path as
// top label, the type icon on its coloured flap, the weather (or, for nautical types, the wind)
// with its text, the display metrics, the track thumbnail as graph, the laps and equipment buttons,
// the stars, the tags and a badge with the selection order. A lap tile shows the lap's metrics and
// the lap's part of the track only (no extended features, no header, icons or badge).
//
// Hosts set the activity (and for a lap tile the lap) before each use and clear them afterwards;
// setting the same activity or lap again refills nothing. The activity types outlive the renderer.
class CollectionActivityController : public CollectionItemController {
public:
    static constexpr platform::Size kStandardActivityItemSize{228, 164};
    static constexpr platform::Size kStandardLapItemSize{180, 98};

    CollectionActivityController(CollectionItemHost* host, const KesaActivityTypes* activityTypes, bool condensedMode,
                                 int textSize);

    const ActivityPtr& activity() const { return m_activity; }
    void setActivity(ActivityPtr activity) { setActivity(std::move(activity), true); }
    // Refills the display texts for the activity when asked to, it is not null and no lap is set.
    void setActivity(ActivityPtr activity, bool updateMetrics);
    const LapMetricsPtr& lap() const { return m_lap; }
    // A lap that is not null refills the display texts for the lap.
    void setLap(LapMetricsPtr lap);
    bool suppressWeatherButton() const { return m_suppressWeatherButton; }
    void setSuppressWeatherButton(bool suppress) { m_suppressWeatherButton = suppress; }

    platform::Size itemSize() const override { return kStandardActivityItemSize; }

    std::optional<int> rating() const override;
    void setRating(int rating) override;
    QStringList tags() const override;
    std::shared_ptr<const QImage> primaryIconWithColor(const platform::Color& color, double size) const override;
    std::shared_ptr<const QImage> secondaryIconWithColor(const platform::Color& color) const override;
    QString secondaryIconText() const override;
    QString textForButton(int button) const override;
    QString badgeText() const override;
    std::optional<platform::Color> badgeColor() const override;
    bool hasContent() const override { return m_activity || m_lap; }
    QString headerText() const override;
    bool supportsTopItemLabelText() const override;
    QString topItemLabelText() const override;
    bool supportsExtendedFeatures() const override { return !m_lap; }
    std::optional<platform::Color> primaryIconFlapColor() const override;
    void setupMetrics() override;
    void drawGraphs(platform::GraphicsContext& context, const platform::Rect& graph) override;

protected:
    bool addOwnDrawingToKey(PixelsKey& key) const override;

public:

    // The 16 × 16 wind picture: an arrow along the display wind angle, a circle without one.
    static std::shared_ptr<const QImage> windImage(std::optional<double> displayWindAngle, const platform::Color& color);

private:
    bool usesNauticalUnits() const;
    QString typeId() const;

    const KesaActivityTypes* m_activityTypes;
    ActivityPtr m_activity;
    LapMetricsPtr m_lap;
    bool m_suppressWeatherButton = false;
};

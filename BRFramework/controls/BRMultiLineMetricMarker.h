#pragma once

#include "BRFramework/controls/BRGlossyContentMarker.h"
#include "BRFramework/controls/BRMarkerMetricsDrawer.h"

#include "platform/foundation/values/Value.h"

class BRMultiLineMetricMarker;

// Supplies a metric bubble's lines for the object it stands for (chart and map marker
// controllers). An empty answer means nothing to show.
class BRMultilineMetricMarkerDelegate {
public:
    virtual ~BRMultilineMetricMarkerDelegate() = default;
    virtual platform::ValueArray multiLineMetricMarker(const BRMultiLineMetricMarker& marker,
                                                       const platform::Value& representedObject) = 0;
};

// A glossy bubble filled with metric lines (value texts with symbols, see BRMarkerMetricsDrawer)
// that its delegate gives for the represented object (a track point, a lap, a chart point). A group
// master (see BRMarker) shows its own lines and, separated by dotted lines, those of its members:
// all of them for fewer than four members, else only the last member that has lines. A bubble
// without lines measures zero and so is neither moved nor drawn. It has no place of its own (frame
// at the origin); the chart and map bubbles place it.
//
// The drawer's text attributes are taken from bubbleTextAttr and bubbleShadowAttr at creation and
// on every setTintColor; the relief offset stays as it was at creation. The delegate is not kept
// alive: it must outlive the marker or be cleared first. Main thread only.
class BRMultiLineMetricMarker : public BRGlossyContentMarker {
public:
    BRMultiLineMetricMarker(std::shared_ptr<const BRMarkerPreferences> preferences, platform::Layer* parentLayer,
                            double zPosition);

    BRMultilineMetricMarkerDelegate* delegate() const { return m_delegate; }
    void setDelegate(BRMultilineMetricMarkerDelegate* delegate) { m_delegate = delegate; }
    const platform::Value& representedObject() const { return m_representedObject; }
    void setRepresentedObject(platform::Value object) { m_representedObject = std::move(object); }
    const BRMarkerMetricsDrawer& drawer() const { return m_drawer; }

    // The delegate's lines for the represented object; none without a delegate.
    platform::ValueArray metrics() const;
    static void addSeparatorToGroupMetrics(platform::ValueArray& metrics);
    // Appends marker's lines (after a separator when metrics is not empty); false, adding nothing,
    // for this marker itself, a marker of another class or one without lines.
    bool addMetricsOfMarker(const BRMarker& marker, platform::ValueArray& metrics) const;
    // The own lines merged with those of the group members.
    platform::ValueArray metricsResolvingGroups() const;

    virtual double metricMarkerBorderSize() const { return 4.0; }
    virtual platform::Rect metricsContentRectForRect(const platform::Rect& rect) const;

    void setTintColor(const std::optional<platform::Color>& tint) override;
    platform::Size sizeOfContent() override;
    void positionLayerFrameWithContentSize(platform::Size size) override;
    void drawGlossyContentInRect(platform::GraphicsContext& context, const platform::Rect& rect) override;

private:
    BRMultilineMetricMarkerDelegate* m_delegate = nullptr;
    platform::Value m_representedObject;
    BRMarkerMetricsDrawer m_drawer;
};

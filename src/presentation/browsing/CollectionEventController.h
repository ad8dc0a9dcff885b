#pragma once

#include "platform/foundation/text/DateFormatter.h"
#include "src/core/store/collections/KesaEvent.h"
#include "src/core/units/TimeIntervalValueTransformer.h"
#include "src/presentation/browsing/CollectionItemController.h"

// The renderer of a calendar event: its name, place, day, time of day and duration as metric
// lines; no buttons, stars, tags or badge, and always content. The host attaches the event
// (setEvent) in the renderer's calling order and sets the tile size itself.
class CollectionEventController : public CollectionItemController {
public:
    CollectionEventController(CollectionItemHost* host, bool condensedMode, int textSize);

    const KesaEventPtr& event() const { return m_event; }
    void setEvent(KesaEventPtr event) { m_event = std::move(event); }

    bool hasContent() const override { return true; }
    bool displaysButtons() const override { return false; }
    bool supportsExtendedFeatures() const override { return false; }
    void setupMetrics() override;

private:
    platform::DateFormatter m_dateFormatter; // short date, no time
    platform::DateFormatter m_timeFormatter; // short time, no date
    TimeIntervalValueTransformer m_timeIntervalTransformer;
    KesaEventPtr m_event;
};

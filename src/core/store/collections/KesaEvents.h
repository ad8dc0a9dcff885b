#pragma once

#include "src/core/store/collections/KesaEvent.h"
#include "src/core/store/collections/KesaItemCollection.h"

#include <memory>
#include <vector>

// The document's calendar events, stored as the package part "events" ("items", in the order of
// addition; a part without "items" reads as no events). While the collection observes its data and
// has an undo manager, every addition, removal and change of an event's name, date, location,
// notes, all-day flag or duration is one undo record (undone through the same operations, so the
// redo is recorded again) and marks the collection changed. No undo action name is set here.
// Main thread only.
class KesaEvents : public KesaItemCollection<KesaEvents, KesaEvent> {
public:
    static constexpr const char kClassName[] = "KesaEvents";
    static inline const QString kEventAdded = QStringLiteral("kKesaDataChangeEventAdded");
    static inline const QString kEventRemoved = QStringLiteral("kKesaDataChangeEventRemoved");

    void addEvent(const KesaEventPtr& event);
    // Each given event that is held, in order.
    void removeEvents(const std::vector<KesaEventPtr>& events);

protected:
    void encodeContents(platform::KeyedArchiver& coder) const override;
    bool decodeContents(platform::KeyedUnarchiver& coder) override;
};

using KesaEventsPtr = std::shared_ptr<KesaEvents>;

#pragma once

#include "src/core/store/KesaDataCollection.h"
#include "src/core/store/KesaEvent.h"

#include <memory>
#include <vector>

// The document's calendar events, stored as the package part "events" ("items", in the order of
// addition; a part without "items" reads as no events). While the collection observes its data and
// has an undo manager, every addition, removal and change of an event's name, date, location,
// notes, all-day flag or duration is one undo record (undone through the same operations, so the
// redo is recorded again) and marks the collection changed. No undo action name is set here.
// Main thread only.
class KesaEvents : public KesaDataCollection {
public:
    static inline const QString kEventAdded = QStringLiteral("kKesaDataChangeEventAdded");
    static inline const QString kEventRemoved = QStringLiteral("kKesaDataChangeEventRemoved");

    KesaEvents() = default;
    ~KesaEvents() override;
    KesaEvents(const KesaEvents&) = delete;
    KesaEvents& operator=(const KesaEvents&) = delete;

    const char* className() const override { return "KesaEvents"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    const std::vector<KesaEventPtr>& items() const { return m_items; }
    void addEvent(const KesaEventPtr& event);
    // Each given event that is held, in order.
    void removeEvents(const std::vector<KesaEventPtr>& events);

protected:
    void startObservingItems() override;
    void stopObservingItems() override;
    void encodeContents(platform::KeyedArchiver& coder) const override;
    bool decodeContents(platform::KeyedUnarchiver& coder) override;

private:
    void internalAddEvent(const KesaEventPtr& event);
    void internalRemoveEvent(const KesaEventPtr& event);

    std::vector<KesaEventPtr> m_items;
};

using KesaEventsPtr = std::shared_ptr<KesaEvents>;

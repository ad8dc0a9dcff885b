/*
 * Adds and removes calendar events so that each operation records the other as its undo step, and
 * archives the list of events.
 */
#include "src/core/store/collections/KesaEvents.h"

#include "platform/foundation/values/KeyedUnarchiver.h"

void KesaEvents::addEvent(const KesaEventPtr& event)
{
    if (!event) return;
    insertItem(event);
    registerUndo([this, event] { removeEvents({event}); });
    startObservingItem(*event);
}

void KesaEvents::removeEvents(const std::vector<KesaEventPtr>& events)
{
    for (const KesaEventPtr& event : events) {
        if (!event || !containsItem(event)) continue;
        stopObservingItem(*event);
        registerUndo([this, event] { addEvent(event); });
        removeItem(event);
    }
}

void KesaEvents::encodeContents(platform::KeyedArchiver& coder) const
{
    encodeItems(coder);
}

bool KesaEvents::decodeContents(platform::KeyedUnarchiver& coder)
{
    // Observers must come off the old events before the list is replaced, since stopping walks
    // m_items.
    stopObservingData();
    m_items = decodeItems(coder, {"KesaEvent"});
    return !coder.hasFailed();
}

/*
 * Keeps the ordered list of events and ties each addition or removal to change notices, undo and
 * observation of the event's keys. The public operations record each other as their inverse and
 * leave the list itself to the internal pair, which brackets every edit with notices for "items".
 * Loading fills the list directly, without notices or undo records.
 */
#include "src/core/store/KesaEvents.h"

#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"
#include "platform/foundation/dispatch/UndoManager.h"

#include <algorithm>

// Must happen here: in a base class destructor the override of stopObservingItems is no longer
// reached and the list is already destroyed.
KesaEvents::~KesaEvents() { stopObservingData(); }

const platform::PropertyTable& KesaEvents::staticPropertyTable()
{
    using C = KesaEvents;
    static const platform::PropertyTable table = platform::PropertyTable(platform::Observable::staticPropertyTable())
                                                     .toMany<C>(
                                                         "items", [](const C& c) { return int(c.m_items.size()); },
                                                         [](const C& c, int i) {
                                                             return platform::Value(platform::ObjectPtr(c.m_items[size_t(i)]));
                                                         });
    return table;
}

void KesaEvents::addEvent(const KesaEventPtr& event)
{
    if (!event) return;
    internalAddEvent(event);
    registerUndo([this, event] { removeEvents({event}); });
    startObservingKeys(*event, KesaEvent::observedKeys());
}

void KesaEvents::removeEvents(const std::vector<KesaEventPtr>& events)
{
    for (const KesaEventPtr& event : events) {
        // Skipping null and unheld events keeps observation balanced and avoids undo records for
        // nothing. If an event held once is passed twice, the second pass no longer finds it.
        if (!event || std::find(m_items.begin(), m_items.end(), event) == m_items.end()) continue;
        stopObservingKeys(*event, KesaEvent::observedKeys());
        registerUndo([this, event] { addEvent(event); });
        internalRemoveEvent(event);
    }
}

void KesaEvents::internalAddEvent(const KesaEventPtr& event)
{
    // The new event's index is the size before the append: with three events held, it is 3.
    const int index = int(m_items.size());
    willChange(platform::KeyValueChange::Insertion, {index}, QStringLiteral("items"));
    m_items.push_back(event);
    didChange(platform::KeyValueChange::Insertion, {index}, QStringLiteral("items"));
}

void KesaEvents::internalRemoveEvent(const KesaEventPtr& event)
{
    const auto it = std::find(m_items.begin(), m_items.end(), event);
    if (it == m_items.end()) return;
    // Taken before the erase, which invalidates the iterator; both notices need this same index.
    const int index = int(it - m_items.begin());
    willChange(platform::KeyValueChange::Removal, {index}, QStringLiteral("items"));
    m_items.erase(it);
    didChange(platform::KeyValueChange::Removal, {index}, QStringLiteral("items"));
}

void KesaEvents::startObservingItems()
{
    // Also covers events that came from an archive and never passed through addEvent. The key set
    // must match the one used when stopping.
    startObservingKeysOfEach(m_items, KesaEvent::observedKeys());
}

void KesaEvents::stopObservingItems()
{
    stopObservingKeysOfEach(m_items, KesaEvent::observedKeys());
}

void KesaEvents::encodeContents(platform::KeyedArchiver& coder) const
{
    platform::ValueArray items;
    items.reserve(m_items.size());
    for (const KesaEventPtr& event : m_items) items.emplace_back(platform::ObjectPtr(event));
    coder.encodeObject(platform::Value(std::move(items)), u"items", platform::KeyedArchiver::Mutability::Mutable);
}

bool KesaEvents::decodeContents(platform::KeyedUnarchiver& coder)
{
    // Observation has to end while the old events are still listed, since stopObservingItems walks
    // m_items.
    stopObservingData();
    m_items.clear();
    for (const platform::Value& v : coder.decodeObjectOfClasses({"NSArray", "NSMutableArray", "KesaEvent"}, u"items").toArray())
        if (auto event = v.toObject<KesaEvent>()) m_items.push_back(std::move(event));
    return !coder.hasFailed();
}

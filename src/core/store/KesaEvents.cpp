#include "src/core/store/KesaEvents.h"

#include "platform/foundation/ArchiveClassRegistry.h"
#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyTable.h"
#include "platform/foundation/UndoManager.h"

#include <algorithm>
#include <mutex>

namespace {

const char kEventPropertyChangeContext = 0;
const char* const kObservedEventKeys[] = {"name", "location", "date", "notes", "allDay", "duration"};

} // namespace

KesaEvents::~KesaEvents() { stopObservingData(); }

void KesaEvents::registerArchiveClasses()
{
    static std::once_flag once;
    std::call_once(once, [] {
        KesaEvent::registerArchiveClasses();
        platform::ArchiveClassRegistry::registerClass<KesaEvents>("KesaEvents");
    });
}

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
    registerUndo([event](KesaEvents& c) { c.removeEvents({event}); });
    startObservingEvent(*event);
}

void KesaEvents::removeEvents(const std::vector<KesaEventPtr>& events)
{
    for (const KesaEventPtr& event : events) {
        if (!event || std::find(m_items.begin(), m_items.end(), event) == m_items.end()) continue;
        stopObservingEvent(*event);
        registerUndo([event](KesaEvents& c) { c.addEvent(event); });
        internalRemoveEvent(event);
    }
}

void KesaEvents::internalAddEvent(const KesaEventPtr& event)
{
    const int index = int(m_items.size());
    willChange(platform::KeyValueChange::Insertion, {index}, QStringLiteral("items"));
    m_items.push_back(event);
    didChange(platform::KeyValueChange::Insertion, {index}, QStringLiteral("items"));
}

void KesaEvents::internalRemoveEvent(const KesaEventPtr& event)
{
    const auto it = std::find(m_items.begin(), m_items.end(), event);
    if (it == m_items.end()) return;
    const int index = int(it - m_items.begin());
    willChange(platform::KeyValueChange::Removal, {index}, QStringLiteral("items"));
    m_items.erase(it);
    didChange(platform::KeyValueChange::Removal, {index}, QStringLiteral("items"));
}

void KesaEvents::startObservingItems()
{
    for (const KesaEventPtr& event : m_items) startObservingEvent(*event);
}

void KesaEvents::stopObservingItems()
{
    for (const KesaEventPtr& event : m_items) stopObservingEvent(*event);
}

void KesaEvents::startObservingEvent(KesaEvent& event)
{
    if (!isObservingData()) return;
    for (const char* key : kObservedEventKeys)
        event.addObserver(this, QString::fromLatin1(key), platform::ObservingOptionNew | platform::ObservingOptionOld,
                          &kEventPropertyChangeContext);
}

void KesaEvents::stopObservingEvent(KesaEvent& event)
{
    if (!isObservingData()) return;
    for (const char* key : kObservedEventKeys)
        event.removeObserver(this, QString::fromLatin1(key), &kEventPropertyChangeContext);
}

void KesaEvents::observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                        const platform::ValueDictionary& change, const void* context)
{
    if (context != &kEventPropertyChangeContext || !object) return;
    const auto event = std::dynamic_pointer_cast<KesaEvent>(object->shared_from_this());
    if (!event) return;
    const platform::Value old = change.value(platform::kKeyValueChangeOldKey);
    registerUndo([event, keyPath, old](KesaEvents&) { event->setValueForKey(old, keyPath); });
}

void KesaEvents::registerUndo(std::function<void(KesaEvents&)> action)
{
    if (!undoManager()) return;
    std::weak_ptr<platform::Object> weak = weak_from_this();
    undoManager()->registerUndo(this, [weak, action = std::move(action)] {
        if (const auto self = std::static_pointer_cast<KesaEvents>(weak.lock())) action(*self);
    });
    setIsDirty(true);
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
    stopObservingData();
    m_items.clear();
    for (const platform::Value& v : coder.decodeObjectOfClasses({"NSArray", "NSMutableArray", "KesaEvent"}, u"items").toArray())
        if (auto event = v.toObject<KesaEvent>()) m_items.push_back(std::move(event));
    return !coder.hasFailed();
}

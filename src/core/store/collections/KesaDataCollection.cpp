/*
 * Runs item observation and undo recording for a document's collections. Once startObservingData
 * has run, a changed item key arrives in observeValueForKeyPath, becomes an action holding the
 * key's old value, and goes through registerUndo to the undo manager. The context pointer given
 * when observing decides which notices take that path.
 */
#include "src/core/store/collections/KesaDataCollection.h"

#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"

#include <vector>

void KesaDataCollection::setObserveData(bool observe)
{
    // Switching off ends a running observation; switching on only permits one, and
    // startObservingData must still be called.
    if (!observe) stopObservingData();
    m_observeData = observe;
}

void KesaDataCollection::startObservingData()
{
    if (!m_observeData || m_observingData) return;
    // Set before the items are visited, because startObservingKeys does nothing while this flag is
    // false.
    m_observingData = true;
    startObservingItems();
}

void KesaDataCollection::stopObservingData()
{
    if (!m_observingData) return;
    // The flag must still be true here: stopObservingKeys checks it, and clearing it first would
    // leave the observers registered on the items.
    stopObservingItems();
    m_observingData = false;
}

const void* KesaDataCollection::undoableChangeContext()
{
    // Only the address matters, as an identity to compare contexts with.
    static const char context = 0;
    return &context;
}

void KesaDataCollection::observeValueForKeyPath(const QString& keyPath, platform::Object* object,
                                                const platform::ValueDictionary& change, const void* context)
{
    if (context == undoableChangeContext() && object) registerUndoForChange(object->shared_from_this(), keyPath, change);
}

void KesaDataCollection::startObservingKeys(platform::Observable& item, const QStringList& keys, const void* context)
{
    if (!m_observingData) return;
    for (const QString& key : keys)
        item.addObserver(this, key, platform::ObservingOptionNew | platform::ObservingOptionOld, context);
}

void KesaDataCollection::stopObservingKeys(platform::Observable& item, const QStringList& keys, const void* context)
{
    if (!m_observingData) return;
    for (const QString& key : keys) item.removeObserver(this, key, context);
}

void KesaDataCollection::registerUndo(std::function<void()> action)
{
    if (!m_undoManager) return;
    std::weak_ptr<platform::Object> weak = weak_from_this();
    m_undoManager->registerUndo(this, [weak, action = std::move(action)] {
        // Held for the whole action: undoing may drop the collection's last other owner.
        if (const auto self = weak.lock()) action();
    });
    setIsDirty(true);
}

void KesaDataCollection::registerUndoForChange(const platform::ObjectPtr& item, const QString& keyPath,
                                               const platform::ValueDictionary& change)
{
    // The action shares ownership of the item, so it can still be restored after leaving the
    // collection; the old value is captured now, with the notice that carries it.
    registerUndo([item, keyPath, old = change.value(platform::kKeyValueChangeOldKey)] { item->setValueForKey(old, keyPath); });
}

void KesaDataCollection::encodeItemArray(platform::KeyedArchiver& coder, platform::ValueArray items)
{
    coder.encodeObject(platform::Value(std::move(items)), u"items", platform::KeyedArchiver::Mutability::Mutable);
}

platform::Value KesaDataCollection::decodeItemArray(platform::KeyedUnarchiver& coder,
                                                    std::initializer_list<const char*> itemClasses)
{
    std::vector<const char*> classes{"NSArray", "NSMutableArray"};
    classes.insert(classes.end(), itemClasses.begin(), itemClasses.end());
    return coder.decodeObjectOfClasses(classes, u"items");
}

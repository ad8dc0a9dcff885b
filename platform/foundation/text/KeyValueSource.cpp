/*
 * Adapts one weakly held Observable to the binding interface. Reads, writes and new observations
 * go through the weak pointer, so once the object is gone they give null, do nothing or return an
 * empty handle. An observation is a shared handle that owns the observer and unregisters it on
 * release.
 */
#include "platform/foundation/text/KeyValueSource.h"

#include "platform/foundation/text/BindingMarkers.h"
#include "platform/foundation/values/Observable.h"

namespace platform {

namespace {

// Removes its registration when released, unless the object went first.
struct KeyPathObservation {
    // Held weakly, so that a handle still in use does not keep the object alive.
    std::weak_ptr<Observable> object;
    std::shared_ptr<KeyValueObserver> observer;
    QString keyPath;
    ~KeyPathObservation()
    {
        if (const auto o = object.lock()) o->removeObserver(observer.get(), keyPath);
    }
};

} // namespace

ObservableKeyValueSource::ObservableKeyValueSource(const std::shared_ptr<Observable>& object) : m_object(object) {}

Value ObservableKeyValueSource::valueForKeyPath(const QString& keyPath) const
{
    const auto object = m_object.lock();
    return object ? object->valueForKeyPath(keyPath) : Value();
}

void ObservableKeyValueSource::setValueForKeyPath(const Value& value, const QString& keyPath)
{
    if (isSelectionMarker(value)) return;
    if (const auto object = m_object.lock()) object->setValueForKeyPath(value, keyPath);
}

KeyValueSource::Observation ObservableKeyValueSource::observeKeyPath(const QString& keyPath, std::function<void()> changed)
{
    const auto object = m_object.lock();
    if (!object) return {};
    auto observation = std::make_shared<KeyPathObservation>();
    observation->object = object;
    observation->keyPath = keyPath;
    observation->observer = object->addObserver(
        [changed = std::move(changed)](const QString&, Object*, const ValueDictionary&, const void*) { changed(); },
        keyPath);
    // The handle is typed as void, yet its last release still runs ~KeyPathObservation, as the
    // shared pointer remembers the deleter.
    return observation;
}

} // namespace platform

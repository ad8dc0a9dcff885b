#pragma once

#include "platform/foundation/values/Observable.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

// The key-value registrations of one observer, each kept with what removes it: a view adds and
// removes through this set, and whatever is left goes when the set goes, so no registration
// outlives its observer. An observed object held by shared pointers that went first needs no
// removal (it is held weakly); any other object must outlive its registrations (the view's own
// controllers and settings, which it keeps).
//
// liveCount counts the registrations of every set in the process, so that tests can check that a
// view left nothing behind. Main thread only.
class ViewObservations {
public:
    explicit ViewObservations(platform::KeyValueObserver* observer) : m_observer(observer) {}
    ~ViewObservations() { removeAll(); }
    ViewObservations(const ViewObservations&) = delete;
    ViewObservations& operator=(const ViewObservations&) = delete;

    void add(platform::Observable& object, const QString& keyPath, const void* context,
             platform::ObservingOptions options = platform::ObservingOptionNew);
    // Removes the registration added with the same object, key path and context; none: nothing.
    void remove(platform::Observable& object, const QString& keyPath, const void* context);
    // Removes every registration on the object (with the given context, or any when null).
    void removeAllOf(platform::Observable& object, const void* context = nullptr);
    void removeAll();
    size_t count() const { return m_entries.size(); }
    static int64_t liveCount();

private:
    struct Entry {
        std::weak_ptr<platform::Object> object; // empty for objects not held by shared pointers
        bool shared;
        platform::Observable* address;
        QString keyPath;
        const void* context;
    };
    void drop(size_t index);

    platform::KeyValueObserver* m_observer;
    std::vector<Entry> m_entries;
};

#pragma once

#include "platform/foundation/values/Value.h"

#include <QString>
#include <functional>
#include <memory>

namespace platform {

class Observable;

// What a binding reads, writes and watches: one object's keys, or the keys of a selection seen as
// one object (SelectionProxy). Values may be the selection markers of BindingMarkers.h.
//
// Main thread only, like the model objects behind it.
class KeyValueSource {
public:
    virtual ~KeyValueSource() = default;

    virtual Value valueForKeyPath(const QString& keyPath) const = 0;
    // Writing a selection marker changes nothing.
    virtual void setValueForKeyPath(const Value& value, const QString& keyPath) = 0;
    // Calls changed after every change of the value at keyPath, until the returned handle is
    // released. The source must outlive the handle.
    using Observation = std::shared_ptr<void>;
    virtual Observation observeKeyPath(const QString& keyPath, std::function<void()> changed) = 0;
};

// The keys of one Observable. The object is held weakly: once it is gone, reading gives null and
// writing does nothing.
class ObservableKeyValueSource final : public KeyValueSource {
public:
    explicit ObservableKeyValueSource(const std::shared_ptr<Observable>& object);

    Value valueForKeyPath(const QString& keyPath) const override;
    void setValueForKeyPath(const Value& value, const QString& keyPath) override;
    Observation observeKeyPath(const QString& keyPath, std::function<void()> changed) override;

private:
    std::weak_ptr<Observable> m_object;
};

} // namespace platform

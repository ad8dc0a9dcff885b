#pragma once

#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/values/Observable.h"

#include <QString>
#include <memory>
#include <vector>

// A record of key-value registrations and notification subscriptions made for one observer, so
// that each is removed exactly once: clear() removes every registration made through this record
// (and nothing another record made). The observed objects are held until then, so none dies while
// observed. Main thread only.
class ChartObservations {
public:
    explicit ChartObservations(platform::KeyValueObserver* observer) : m_observer(observer) {}
    ~ChartObservations() { clear(); }
    ChartObservations(const ChartObservations&) = delete;
    ChartObservations& operator=(const ChartObservations&) = delete;

    // Observes keyPath of object under context, asking for the new values (options).
    void observe(const std::shared_ptr<platform::Observable>& object, const QString& keyPath, const void* context,
                 platform::ObservingOptions options = platform::ObservingOptionNew);
    // Subscribes to name posted by sender.
    void subscribe(const QString& name, const void* sender, platform::NotificationHandler handler);
    // Removes the registrations of that one object made through this record.
    void stopObserving(const platform::Observable* object);
    // Removes every registration and subscription of this record.
    void clear();
    int64_t count() const { return int64_t(m_observations.size() + m_tokens.size()); }

private:
    struct Observation {
        std::shared_ptr<platform::Observable> object;
        QString keyPath;
        const void* context;
    };
    platform::KeyValueObserver* m_observer;
    std::vector<Observation> m_observations;
    std::vector<platform::NotificationCenter::Token> m_tokens;
};

/*
 * Each registration goes to the observed object or the notification centre first and into the
 * record second, and removal replays the record with the same observer, key path and context.
 * stopObserving() and clear() take their entries out of the record before they call
 * removeObserver, and go through the observations newest first.
 */
#include "src/presentation/panes/ChartObservations.h"

void ChartObservations::observe(const std::shared_ptr<platform::Observable>& object, const QString& keyPath,
                                const void* context, platform::ObservingOptions options)
{
    // A null object leaves no entry, so count() does not grow and the removal loops can use the
    // pointer unchecked.
    if (!object) return;
    object->addObserver(m_observer, keyPath, options, context);
    m_observations.push_back({object, keyPath, context});
}

void ChartObservations::subscribe(const QString& name, const void* sender, platform::NotificationHandler handler)
{
    m_tokens.push_back(platform::NotificationCenter::defaultCenter().addObserver(name, sender, std::move(handler)));
}

void ChartObservations::stopObserving(const platform::Observable* object)
{
    // These copies share ownership of the object, so it outlives the loop below even when this
    // record was its last owner.
    std::vector<Observation> removed;
    std::erase_if(m_observations, [&](const Observation& o) {
        if (o.object.get() != object) return false;
        removed.push_back(o);
        return true;
    });
    for (auto it = removed.rbegin(); it != removed.rend(); ++it)
        it->object->removeObserver(m_observer, it->keyPath, it->context);
}

void ChartObservations::clear()
{
    // Taken out first: a removal may announce nothing, but a handler must never see half a record.
    auto observations = std::move(m_observations);
    auto tokens = std::move(m_tokens);
    m_observations.clear();
    m_tokens.clear();
    for (auto it = observations.rbegin(); it != observations.rend(); ++it)
        it->object->removeObserver(m_observer, it->keyPath, it->context);
    for (const auto token : tokens) platform::NotificationCenter::defaultCenter().removeObserver(token);
}

/*
 * Pairs each addObserver call with an entry that can undo it. Removals all end in drop, which asks
 * the weak pointer whether a shared object still exists before it uses the raw address. The live
 * counter moves with the entries.
 */
#include "src/app/views/ViewObservations.h"

namespace {
int64_t g_live = 0;
} // namespace

int64_t ViewObservations::liveCount() { return g_live; }

void ViewObservations::add(platform::Observable& object, const QString& keyPath, const void* context,
                           platform::ObservingOptions options)
{
    object.addObserver(m_observer, keyPath, options, context);
    std::weak_ptr<platform::Object> weak = object.weak_from_this();
    // Expired at this point means not held by shared pointers. Recording it lets drop tell such an
    // object from a shared one that has died since.
    const bool shared = !weak.expired();
    m_entries.push_back({std::move(weak), shared, &object, keyPath, context});
    ++g_live;
}

void ViewObservations::drop(size_t index)
{
    // A copy, because erase destroys the element while its fields are still needed.
    const Entry entry = m_entries[index];
    m_entries.erase(m_entries.begin() + std::ptrdiff_t(index));
    --g_live;
    const std::shared_ptr<platform::Object> alive = entry.object.lock();
    if (entry.shared && !alive) return;
    entry.address->removeObserver(m_observer, entry.keyPath, entry.context);
}

void ViewObservations::remove(platform::Observable& object, const QString& keyPath, const void* context)
{
    // Counts down, so of equal registrations the newest goes first.
    for (size_t i = m_entries.size(); i-- > 0;)
        if (m_entries[i].address == &object && m_entries[i].keyPath == keyPath && m_entries[i].context == context) {
            drop(i);
            return;
        }
}

void ViewObservations::removeAllOf(platform::Observable& object, const void* context)
{
    // Going backwards keeps the indexes still to visit valid while drop erases.
    for (size_t i = m_entries.size(); i-- > 0;)
        if (m_entries[i].address == &object && (!context || m_entries[i].context == context)) drop(i);
}

void ViewObservations::removeAll()
{
    while (!m_entries.empty()) drop(m_entries.size() - 1);
}

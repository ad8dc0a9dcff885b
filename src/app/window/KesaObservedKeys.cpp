/*
 * Registers reactions to key changes on observed objects and removes them again, newest first,
 * passing over shared objects that have already gone.
 */
#include "src/app/window/KesaObservedKeys.h"

void KesaObservedKeys::add(platform::Observable& object, const QString& key, std::function<void()> reaction)
{
    Entry entry;
    entry.object = &object;
    entry.held = object.weak_from_this();
    // An empty weak pointer also reads as expired, so this flag tells an object that was never
    // shared from one that has since been destroyed.
    entry.shared = !entry.held.expired();
    entry.key = key;
    entry.handle = object.addObserver([reaction = std::move(reaction)](const QString&, platform::Object*,
                                                                       const platform::ValueDictionary&,
                                                                       const void*) { reaction(); },
                                      key, platform::ObservingOptionNew);
    m_entries.push_back(std::move(entry));
}

void KesaObservedKeys::clear()
{
    // Last in, first out, as the registrations were made.
    while (!m_entries.empty()) {
        const Entry entry = std::move(m_entries.back());
        m_entries.pop_back();
        if (entry.shared && entry.held.expired()) continue;
        entry.object->removeObserver(entry.handle.get(), entry.key, nullptr);
    }
}

#pragma once

#include "platform/foundation/values/Observable.h"

#include <QString>
#include <functional>
#include <memory>
#include <vector>

// One row of a controller's observation table: a key of the observed object and the controller's
// member function that reacts when it changes. A table is a constexpr array of rows, so each key
// and its one reaction are written once, side by side:
//
//     constexpr KesaKeyReaction<KesaWindowPanes> kSettingsReactions[] = {
//         {"showSidebar", &KesaWindowPanes::sidebarSettingChanged},
//         {"showChart", &KesaWindowPanes::chartSettingChanged},
//     };
//     m_observed.observe(*settings, *this, kSettingsReactions);
template <class Owner>
struct KesaKeyReaction {
    const char* key;
    void (Owner::*react)();
};

// The registrations of one controller's tables: each row observes its key of its object (new
// values only) and calls the reaction with nothing else; a reaction reads what it needs. Rows of
// one object react in table order. clear() (and the destructor) removes every registration.
//
// Lifetimes: the owner outlives this record (it is the owner's member); an observed object must
// outlive its registrations unless it is held by shared pointers, whose going first removes
// nothing. Main thread only.
class KesaObservedKeys {
public:
    KesaObservedKeys() = default;
    ~KesaObservedKeys() { clear(); }
    KesaObservedKeys(const KesaObservedKeys&) = delete;
    KesaObservedKeys& operator=(const KesaObservedKeys&) = delete;

    template <class Owner, size_t N>
    void observe(platform::Observable& object, Owner& owner, const KesaKeyReaction<Owner> (&rows)[N])
    {
        for (const KesaKeyReaction<Owner>& row : rows)
            add(object, QString::fromLatin1(row.key), [&owner, react = row.react] { (owner.*react)(); });
    }
    void add(platform::Observable& object, const QString& key, std::function<void()> reaction);
    void clear();
    size_t count() const { return m_entries.size(); }

private:
    struct Entry {
        platform::Observable* object;
        std::weak_ptr<platform::Object> held; // empty for objects not held by shared pointers
        bool shared;
        QString key;
        std::shared_ptr<platform::KeyValueObserver> handle;
    };
    std::vector<Entry> m_entries;
};

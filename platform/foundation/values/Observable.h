#pragma once

#include "platform/foundation/values/Object.h"
#include "platform/foundation/values/Value.h"

#include <functional>
#include <memory>
#include <vector>

namespace platform {

// What an observer asks to receive with each change notice.
enum ObservingOption : unsigned {
    ObservingOptionNew = 0x01,     // the change carries "new"
    ObservingOptionOld = 0x02,     // the change carries "old"
    ObservingOptionInitial = 0x04, // one notice with the current value right when the observer is added
    ObservingOptionPrior = 0x08,   // an extra notice before the change ("notificationIsPrior")
};
using ObservingOptions = unsigned;

// Keys of the change dictionary handed to observers. For a setting, "old" and "new" are present
// whenever they were asked for (a missing value is null). For insertion, removal and replacement,
// "indexes" holds the sorted indexes as an array of integers, "old" (removal, replacement) and "new"
// (insertion, replacement) arrays of the elements at those indexes.
inline const QString kKeyValueChangeKindKey = QStringLiteral("kind");
inline const QString kKeyValueChangeNewKey = QStringLiteral("new");
inline const QString kKeyValueChangeOldKey = QStringLiteral("old");
inline const QString kKeyValueChangeIndexesKey = QStringLiteral("indexes");
inline const QString kKeyValueChangeNotificationIsPriorKey = QStringLiteral("notificationIsPrior");

// Receives change notices. Observers are not retained: an observer removes itself before it goes.
// The context is compared by identity; it lets one observer tell its registrations apart.
class KeyValueObserver {
public:
    virtual ~KeyValueObserver() = default;
    virtual void observeValueForKeyPath(const QString& keyPath, Object* object, const ValueDictionary& change,
                                        const void* context) = 0;
};

using KeyValueObserverFunction =
    std::function<void(const QString& keyPath, Object* object, const ValueDictionary& change, const void* context)>;

// Base of objects whose properties can be observed (model and settings objects).
//
// Setters announce a change with willChange(key) before and didChange(key) after storing; the
// key-value setters of Object do so automatically. Pairs may nest; a pair for a key that is already
// being changed on this object joins the outer pair, so a setter that announces its own change can
// safely be called through setValueForKey. Keys declared as depending on a changed key
// (PropertyTable::dependsOn) are announced along with it.
//
// Observing a key path ("weatherData.temperature") follows the related object: when the object
// under "weatherData" is replaced, the observation moves to the new one and the observer is told
// the new value of the whole path. Only Observable links are watched: a related object that is a
// plain Object (or a dictionary value) is read for the path's values, but changes inside it are not
// seen. Dependent keys (PropertyTable::dependsOn) name keys of the same object, not paths.
//
// Objects nobody observes carry one null pointer and pay one test per announced change. Everything
// here is for one thread (the main thread for model objects); notices arrive on the changing thread.
class Observable : public Object {
public:
    Observable();
    // Copies and assignment never carry observers over.
    Observable(const Observable&);
    Observable& operator=(const Observable&);
    ~Observable() override;

    // Registers observer for keyPath. The same observer may register several times (different contexts).
    void addObserver(KeyValueObserver* observer, const QString& keyPath, ObservingOptions options = 0,
                     const void* context = nullptr);
    // Registers a function; the returned handle identifies it for removeObserver. The registration
    // keeps the function alive until it is removed.
    std::shared_ptr<KeyValueObserver> addObserver(KeyValueObserverFunction function, const QString& keyPath,
                                                  ObservingOptions options = 0, const void* context = nullptr);
    // Removes the most recent matching registration; returns false (and logs) when there is none.
    bool removeObserver(KeyValueObserver* observer, const QString& keyPath, const void* context);
    bool removeObserver(KeyValueObserver* observer, const QString& keyPath); // any context
    void removeObserver(KeyValueObserver* observer);                         // every key path

    bool hasObservers() const;

    // The change hooks of Object, announcing to the observers. Final, so that setters of
    // subclasses call them directly.
    void willChange(const QString& key) final;
    void didChange(const QString& key) final;
    // To-many changes at sorted indexes (for insertion: the indexes in the new list).
    void willChange(KeyValueChange kind, const std::vector<int>& indexes, const QString& key) final;
    void didChange(KeyValueChange kind, const std::vector<int>& indexes, const QString& key) final;

protected:
    // Setter helper: stores value into field between willChange and didChange.
    template <class T, class U>
    void changeValue(const QString& key, T& field, U&& value)
    {
        willChange(key);
        field = std::forward<U>(value);
        didChange(key);
    }

private:
    struct ObservationInfo;
    ObservationInfo& info();
    void addObservation(KeyValueObserver* observer, std::shared_ptr<KeyValueObserver> owned,
                        const QString& keyPath, ObservingOptions options, const void* context);
    void removeObservationAt(size_t index);
    void announceWill(const QString& key, KeyValueChange kind, const std::vector<int>& indexes);
    void announceDid(const QString& key);
    Value valuesAtIndexes(const QString& keyPath, const std::vector<int>& indexes) const;
    void compact();

    std::unique_ptr<ObservationInfo> m_observationInfo; // allocated on the first addObserver
};

} // namespace platform

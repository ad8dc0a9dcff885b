#pragma once

#include "platform/foundation/values/Observable.h"

#include <QStringList>
#include <functional>
#include <initializer_list>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
class UndoManager;
} // namespace platform

// What every stored collection of a document shares (equipment, activity types, events, segments,
// the zones index): a changed flag that the document root clears after a successful save, the
// document's undo manager (not owned) and whether the collection observes its items.
//
// The collection archives itself as one keyed-archive object; a collection that holds nothing yet
// writes an archive without keys, so that a package has every part from its first save on.
//
// Undo: a collection records each change as an action that restores the old state through the
// collection's own operations and setters, so that running it records the inverse step again (the
// redo). A collection given an undo manager is held by a shared pointer (the document root makes
// them so): its recorded actions hold it weakly and do nothing once it is gone.
// Main thread only.
class KesaDataCollection : public platform::Observable, protected platform::KeyValueObserver {
public:
    bool isDirty() const { return m_isDirty; }
    virtual void setIsDirty(bool dirty) { m_isDirty = dirty; }

    platform::UndoManager* undoManager() const { return m_undoManager; }
    virtual void setUndoManager(platform::UndoManager* manager) { m_undoManager = manager; }

    // Whether the collection observes its items (off for the import container's collections).
    bool observeData() const { return m_observeData; }
    void setObserveData(bool observe);
    bool isObservingData() const { return m_observingData; }
    // Start and stop observing the items; nothing while observation is switched off or already in
    // the asked state.
    void startObservingData();
    void stopObservingData();

    void encodeWithCoder(platform::KeyedArchiver& coder) const { encodeContents(coder); }
    bool initWithCoder(platform::KeyedUnarchiver& coder) { return decodeContents(coder); }

protected:
    KesaDataCollection() = default;
    // The item observations of the subclass; called by start/stopObservingData.
    virtual void startObservingItems() {}
    virtual void stopObservingItems() {}
    // The archived form of the subclass (nothing yet for the empty collections).
    virtual void encodeContents(platform::KeyedArchiver&) const {}
    virtual bool decodeContents(platform::KeyedUnarchiver&) { return true; }

    // The context under which an observed change of an item is simply recorded for undo
    // (registerUndoForChange, by the default observeValueForKeyPath).
    static const void* undoableChangeContext();
    // Observes (stops observing) these keys of one item with old and new values under the context;
    // nothing while the collection does not observe its data.
    void startObservingKeys(platform::Observable& item, const QStringList& keys,
                            const void* context = undoableChangeContext());
    void stopObservingKeys(platform::Observable& item, const QStringList& keys,
                           const void* context = undoableChangeContext());
    // The same for every item of a list of shared pointers.
    template <class Items>
    void startObservingKeysOfEach(const Items& items, const QStringList& keys)
    {
        for (const auto& item : items) startObservingKeys(*item, keys);
    }
    template <class Items>
    void stopObservingKeysOfEach(const Items& items, const QStringList& keys)
    {
        for (const auto& item : items) stopObservingKeys(*item, keys);
    }
    // Records the changes observed under undoableChangeContext(); ignores every other notice. A
    // subclass that observes with contexts of its own overrides it.
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

    // Records the action with the undo manager and marks the collection changed; nothing without
    // an undo manager. The action runs only while the collection lives (it may use `this`).
    void registerUndo(std::function<void()> action);
    // The undo step of an observed change of an item's key: the change's old value set back on the
    // item under the key (observed again, so it records the redo).
    void registerUndoForChange(const platform::ObjectPtr& item, const QString& keyPath,
                               const platform::ValueDictionary& change);

    // The archived list of a collection's items: written under "items" as a mutable array; read
    // accepting arrays of the given item classes (the array value; null when nothing is under the
    // key or it is of other classes).
    static void encodeItemArray(platform::KeyedArchiver& coder, platform::ValueArray items);
    static platform::Value decodeItemArray(platform::KeyedUnarchiver& coder,
                                           std::initializer_list<const char*> itemClasses);

private:
    bool m_isDirty = false;
    bool m_observeData = true;
    bool m_observingData = false;
    platform::UndoManager* m_undoManager = nullptr;
};

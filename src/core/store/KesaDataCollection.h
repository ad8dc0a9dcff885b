#pragma once

#include "platform/foundation/Observable.h"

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
// Main thread only.
class KesaDataCollection : public platform::Observable {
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

private:
    bool m_isDirty = false;
    bool m_observeData = true;
    bool m_observingData = false;
    platform::UndoManager* m_undoManager = nullptr;
};

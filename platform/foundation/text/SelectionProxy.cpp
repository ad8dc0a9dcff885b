/*
 * Presents the controller's selected objects as one key-value source and merges their change
 * notices. Reads compare the selected objects' values; writes run inside performGroupedEdit(),
 * which collects the Watcher's notices while m_writing is above zero and announces each collected
 * key once at the end. The single Watcher is registered on the watched objects for the keys of
 * m_observers, so that map and m_watchedObjects have to change in step.
 */
#include "platform/foundation/text/SelectionProxy.h"

#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/text/ArrayController.h"
#include "platform/foundation/text/BindingMarkers.h"
#include "platform/foundation/values/Observable.h"

#include <algorithm>

namespace platform {

namespace {

const QString kProxySelectionIndexesKey = QStringLiteral("selectionIndexes");
const QString kProxyArrangedObjectsKey = QStringLiteral("arrangedObjects");

} // namespace

// The callbacks of one key, each identified by the address of its own allocation.
struct SelectionProxy::KeyObservers {
    // Shared ownership lets announce() run a copied list even if a callback is removed meanwhile.
    std::vector<std::shared_ptr<std::function<void()>>> callbacks;
};

// Hears the selected objects' changes and hands them to the proxy.
struct SelectionProxy::Watcher final : KeyValueObserver {
    SelectionProxy* proxy;
    explicit Watcher(SelectionProxy* p) : proxy(p) {}
    void observeValueForKeyPath(const QString& keyPath, Object*, const ValueDictionary&, const void*) override
    {
        // Three objects reporting "name" during one write leave a single entry here, hence a
        // single announcement.
        if (proxy->m_writing > 0) {
            auto& changed = proxy->m_changedWhileWriting;
            if (std::find(changed.begin(), changed.end(), keyPath) == changed.end()) changed.push_back(keyPath);
            return;
        }
        proxy->announce(keyPath);
    }
};

SelectionProxy::SelectionProxy(std::shared_ptr<ArrayController> controller, UndoManager* undoManager,
                               ActionNamer actionNamer)
    : m_controller(std::move(controller)),
      m_undoManager(undoManager),
      m_actionNamer(std::move(actionNamer)),
      m_watcher(std::make_shared<Watcher>(this)),
      m_alive(std::make_shared<bool>(true))
{
    // After a rearrangement the same indexes can stand for other objects, so both keys lead to the
    // same handler.
    auto onSelection = [this](const QString&, Object*, const ValueDictionary&, const void*) { selectionChanged(); };
    m_selectionObservation = m_controller->addObserver(onSelection, kProxySelectionIndexesKey);
    m_arrangedObservation = m_controller->addObserver(onSelection, kProxyArrangedObjectsKey);
}

SelectionProxy::~SelectionProxy()
{
    *m_alive = false;
    unwatchSelectedObjects();
    m_controller->removeObserver(m_selectionObservation.get(), kProxySelectionIndexesKey);
    m_controller->removeObserver(m_arrangedObservation.get(), kProxyArrangedObjectsKey);
}

Value SelectionProxy::valueForKeyPath(const QString& keyPath) const
{
    const ValueArray selected = m_controller->selectedObjects();
    if (selected.empty()) return noSelectionMarker();
    auto read = [&keyPath](const Value& object) {
        // A member that is not an object reads as an empty Value and takes part in the comparison
        // like the others.
        const ObjectPtr o = object.toObject();
        return o ? o->valueForKeyPath(keyPath) : Value();
    };
    const Value first = read(selected.front());
    // Values 5, 5, 7 stop at the third with the multiple-values marker; a single selected object
    // gives its own value.
    for (size_t i = 1; i < selected.size(); ++i)
        if (!(read(selected[i]) == first)) return multipleValuesMarker();
    return first;
}

void SelectionProxy::setValueForKeyPath(const Value& value, const QString& keyPath)
{
    if (isSelectionMarker(value)) return;
    performGroupedEdit(keyPath, [&] {
        for (const Value& object : m_controller->selectedObjects())
            if (const ObjectPtr o = object.toObject()) o->setValueForKeyPath(value, keyPath);
    });
}

void SelectionProxy::performGroupedEdit(const QString& keyPath, const std::function<void()>& edit)
{
    // With nothing selected, edit is not run at all and no empty undo group is opened.
    if (m_controller->selectionIndexes().isEmpty()) return;
    // A counter, not a flag, because edit may itself call setValueForKeyPath(), which comes back
    // here. The inner call returns early and only the outermost one announces.
    ++m_writing;
    if (m_undoManager) m_undoManager->beginUndoGrouping();
    edit();
    if (m_undoManager) {
        // The name is set before the group closes, so that it applies to this group.
        if (m_actionNamer)
            if (const QString name = m_actionNamer(keyPath); !name.isEmpty()) m_undoManager->setActionName(name);
        m_undoManager->endUndoGrouping();
    }
    --m_writing;
    if (m_writing > 0) return;
    std::vector<QString> changed;
    // Emptying the member before any callback runs lets a write made by a callback collect its own
    // keys.
    changed.swap(m_changedWhileWriting);
    // The edited key is announced even if no object reported it, as with objects that are not
    // Observable.
    if (std::find(changed.begin(), changed.end(), keyPath) == changed.end()) changed.push_back(keyPath);
    for (const QString& key : changed) announce(key);
}

KeyValueSource::Observation SelectionProxy::observeKeyPath(const QString& keyPath, std::function<void()> changed)
{
    auto& observers = m_observers[keyPath];
    const bool firstOfKey = !observers;
    if (!observers) observers = std::make_shared<KeyObservers>();
    auto callback = std::make_shared<std::function<void()>>(std::move(changed));
    observers->callbacks.push_back(callback);
    // Objects already watched only need the new key. With none watched, watchSelectedObjects()
    // registers every key in m_observers, which by now includes this one; doing both would
    // register the watcher twice.
    if (firstOfKey && !m_watchedObjects.empty()) {
        for (const auto& weak : m_watchedObjects)
            if (const auto o = std::dynamic_pointer_cast<Observable>(weak.lock())) o->addObserver(m_watcher.get(), keyPath);
    } else if (m_watchedObjects.empty()) {
        watchSelectedObjects();
    }
    std::weak_ptr<bool> alive = m_alive;
    const void* token = callback.get();
    // The deleter frees nothing itself; it unregisters the callback. Capturing callback keeps its
    // allocation alive, so no later callback can get the same address and be mistaken for this
    // token. The weak alive reference has expired once the proxy is gone, and then the deleter
    // leaves the proxy untouched.
    return std::shared_ptr<void>(callback.get(), [this, alive, keyPath, token, callback](void*) {
        if (alive.lock()) removeCallback(keyPath, token);
    });
}

void SelectionProxy::removeCallback(const QString& keyPath, const void* token)
{
    const auto it = m_observers.find(keyPath);
    if (it == m_observers.end()) return;
    auto& callbacks = it.value()->callbacks;
    std::erase_if(callbacks, [token](const auto& c) { return c.get() == token; });
    if (!callbacks.empty()) return;
    m_observers.erase(it);
    for (const auto& weak : m_watchedObjects)
        if (const auto o = std::dynamic_pointer_cast<Observable>(weak.lock())) o->removeObserver(m_watcher.get(), keyPath);
    // selectionChanged() ignores changes while there are no observers, so a kept list would go
    // stale. Clearing it makes the next observeKeyPath() watch the selection of that moment.
    if (m_observers.isEmpty()) m_watchedObjects.clear();
}

void SelectionProxy::selectionChanged()
{
    if (m_observers.isEmpty()) return;
    // The old objects must be released first, because watchSelectedObjects() appends to the same
    // list.
    unwatchSelectedObjects();
    watchSelectedObjects();
    // A copy of the keys, since callbacks may add or drop observers during the loop; announce()
    // skips a key that has gone.
    const QList<QString> keys = m_observers.keys();
    for (const QString& key : keys) announce(key);
}

void SelectionProxy::watchSelectedObjects()
{
    for (const Value& object : m_controller->selectedObjects()) {
        const auto observable = object.toObject<Observable>();
        // Such members are still read and written, but their own changes go unheard.
        if (!observable) continue;
        m_watchedObjects.push_back(observable);
        for (auto it = m_observers.cbegin(); it != m_observers.cend(); ++it)
            observable->addObserver(m_watcher.get(), it.key());
    }
}

void SelectionProxy::unwatchSelectedObjects()
{
    for (const auto& weak : m_watchedObjects)
        if (const auto o = std::dynamic_pointer_cast<Observable>(weak.lock())) o->removeObserver(m_watcher.get());
    m_watchedObjects.clear();
}

void SelectionProxy::announce(const QString& keyPath)
{
    const auto it = m_observers.constFind(keyPath);
    if (it == m_observers.cend()) return;
    // A callback may release its own or another observation: call a copy of the list.
    const auto keep = it.value();
    const auto callbacks = keep->callbacks;
    // A callback removed during this round is still called once, from the copy.
    for (const auto& callback : callbacks) (*callback)();
}

} // namespace platform

#pragma once

#include "platform/foundation/text/KeyValueSource.h"

#include <QHash>
#include <functional>
#include <memory>
#include <vector>

namespace platform {

class ArrayController;
class KeyValueObserver;
class UndoManager;

// The selected objects of an ArrayController seen as one object, key by key:
// - reading a key gives the value the selected objects share, multipleValuesMarker() when they
//   differ, noSelectionMarker() when nothing is selected;
// - writing a key gives the value to every selected object, all in one undo group of the undo
//   manager (when there is one), named by the action namer for that key (when it answers a name),
//   so one edit over many objects is one undo step. Writing a marker changes nothing.
// - an observer of a key is told once per change of any selected object's value at that key, once
//   per write through the proxy (however many objects it reaches), and when the selection changes.
//
// Lifetimes: the controller and the undo manager outlive the proxy; the proxy watches the selected
// objects only while someone observes one of their keys. Main thread only.
class SelectionProxy final : public KeyValueSource {
public:
    // The undo name of an edit of a key; an empty text leaves the group's name to the model.
    using ActionNamer = std::function<QString(const QString& keyPath)>;

    SelectionProxy(std::shared_ptr<ArrayController> controller, UndoManager* undoManager = nullptr,
                   ActionNamer actionNamer = {});
    ~SelectionProxy() override;
    SelectionProxy(const SelectionProxy&) = delete;
    SelectionProxy& operator=(const SelectionProxy&) = delete;

    const std::shared_ptr<ArrayController>& controller() const { return m_controller; }

    Value valueForKeyPath(const QString& keyPath) const override;
    void setValueForKeyPath(const Value& value, const QString& keyPath) override;
    Observation observeKeyPath(const QString& keyPath, std::function<void()> changed) override;

    // Runs edit inside one undo group named by the namer for keyPath (when it answers a name):
    // for edits that write the selected objects by other means than setValueForKeyPath.
    void performGroupedEdit(const QString& keyPath, const std::function<void()>& edit);

private:
    struct Watcher;
    struct KeyObservers;

    void selectionChanged();
    void watchSelectedObjects();
    void unwatchSelectedObjects();
    void announce(const QString& keyPath);
    void removeCallback(const QString& keyPath, const void* token);

    std::shared_ptr<ArrayController> m_controller;
    UndoManager* m_undoManager;
    ActionNamer m_actionNamer;
    std::shared_ptr<KeyValueObserver> m_selectionObservation;
    std::shared_ptr<KeyValueObserver> m_arrangedObservation;
    QHash<QString, std::shared_ptr<KeyObservers>> m_observers;
    std::vector<std::weak_ptr<Object>> m_watchedObjects;
    std::shared_ptr<Watcher> m_watcher;
    int m_writing = 0;                // nested writes through the proxy
    std::vector<QString> m_changedWhileWriting;
    std::shared_ptr<bool> m_alive;
};

} // namespace platform

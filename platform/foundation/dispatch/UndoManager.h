#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QObject;

namespace platform {

// Notifications posted to NotificationCenter::defaultCenter() with the undo manager as sender.
inline const QString kUndoManagerCheckpointNotification = QStringLiteral("NSUndoManagerCheckpointNotification");
inline const QString kUndoManagerWillUndoChangeNotification = QStringLiteral("NSUndoManagerWillUndoChangeNotification");
inline const QString kUndoManagerDidUndoChangeNotification = QStringLiteral("NSUndoManagerDidUndoChangeNotification");
inline const QString kUndoManagerWillRedoChangeNotification = QStringLiteral("NSUndoManagerWillRedoChangeNotification");
inline const QString kUndoManagerDidRedoChangeNotification = QStringLiteral("NSUndoManagerDidRedoChangeNotification");
inline const QString kUndoManagerDidOpenUndoGroupNotification = QStringLiteral("NSUndoManagerDidOpenUndoGroupNotification");
inline const QString kUndoManagerWillCloseUndoGroupNotification = QStringLiteral("NSUndoManagerWillCloseUndoGroupNotification");
inline const QString kUndoManagerDidCloseUndoGroupNotification = QStringLiteral("NSUndoManagerDidCloseUndoGroupNotification");

// Records undo actions in groups and plays them back.
//
// - Groups nest (beginUndoGrouping / endUndoGrouping, groupingLevel). A closed nested group becomes
//   part of its enclosing group; a closed top-level group with actions is one step on the undo stack.
// - With groupsByEvent (the default) the first registration of an event-loop turn opens a top-level
//   group that is closed when the turn ends; an explicit beginUndoGrouping at level 0 opens that
//   event group first, so the explicit group is at level 2.
// - setActionName names the innermost open group (or, with no group open, the last closed step).
//   A nested group's name reaches its enclosing group only when that group has no name of its own,
//   so the outermost group keeps its name.
// - undo plays the last step's actions in reverse order. What is registered meanwhile forms the
//   redo step (named like the undone step); what is registered during redo forms an undo step.
//   Any other registration clears the redo stack.
// - Registration can be disabled (a nested counter); removeAllActions clears everything and
//   enables registration again.
//
// Main thread only: the event group is closed from the thread's event loop.
class UndoManager {
public:
    UndoManager();
    ~UndoManager();
    UndoManager(const UndoManager&) = delete;
    UndoManager& operator=(const UndoManager&) = delete;

    void beginUndoGrouping();
    void endUndoGrouping();
    int groupingLevel() const { return int(m_open.size()); }
    bool groupsByEvent() const { return m_groupsByEvent; }
    void setGroupsByEvent(bool groupsByEvent) { m_groupsByEvent = groupsByEvent; }
    // Steps kept on each stack; 0 keeps all.
    int levelsOfUndo() const { return m_levelsOfUndo; }
    void setLevelsOfUndo(int levels);

    // Records action (run on undo or redo) for target; the target only identifies actions for
    // removeAllActionsWithTarget.
    void registerUndo(const void* target, std::function<void()> action);

    void setActionName(const QString& name);
    QString undoActionName() const;
    QString redoActionName() const;

    bool canUndo() const;
    bool canRedo() const;
    // Closes the open event group now instead of at the end of the turn (a save takes what was
    // registered so far as one step); nothing while explicit groups are open or none is.
    void closeEventGroup();
    // Closes an open event group first; does nothing while explicit groups are open.
    void undo();
    void redo();
    bool isUndoing() const { return m_state == State::Undoing; }
    bool isRedoing() const { return m_state == State::Redoing; }

    void disableUndoRegistration();
    void enableUndoRegistration();
    bool isUndoRegistrationEnabled() const { return m_disabled == 0; }

    void removeAllActions();
    void removeAllActionsWithTarget(const void* target);

    // How many new steps (top-level groups with actions, closed outside undo and redo) were put on
    // the undo stack so far; it only grows. A document compares it before and after a group closes
    // to count a change.
    uint64_t recordedStepCount() const { return m_recordedSteps; }

private:
    struct Action {
        const void* target;
        std::function<void()> run;
    };
    struct Group {
        QString name;
        bool hasName = false;
        bool isEventGroup = false; // opened for the event-loop turn
        bool isPlayback = false;   // opened by undo or redo to collect the inverse step
        std::vector<Action> actions;
    };
    enum class State { Normal, Undoing, Redoing };

    void openGroup(bool eventGroup);
    void closeGroup();
    void scheduleEventGroupClose();
    void push(std::vector<Group>& stack, Group group);
    void play(State state);
    void post(const QString& name);

    std::vector<Group> m_undoStack;
    std::vector<Group> m_redoStack;
    std::vector<Group> m_open; // open groups, outermost first
    State m_state = State::Normal;
    int m_disabled = 0;
    uint64_t m_recordedSteps = 0;
    int m_levelsOfUndo = 0;
    bool m_groupsByEvent = true;
    bool m_closeScheduled = false;
    std::unique_ptr<QObject> m_eventContext; // receives the end-of-turn call; gone with the manager
};

} // namespace platform

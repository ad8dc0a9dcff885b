/*
 * Gathers registered actions in the innermost open group and, when the outermost group closes with
 * actions in it, pushes it as one step. undo and redo take a step off its stack and run it through
 * play, where a playback group at the bottom of m_open catches what the actions register and
 * becomes the step on the opposite stack. m_state tells new edits from playback: only new edits
 * clear the redo stack and count in m_recordedSteps. An event group is closed by a call queued on
 * the Qt event loop, or earlier by undo or a direct closeEventGroup.
 */
#include "platform/foundation/dispatch/UndoManager.h"

#include "platform/foundation/values/Log.h"
#include "platform/foundation/dispatch/NotificationCenter.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QObject>
#include <algorithm>

namespace platform {

UndoManager::UndoManager() : m_eventContext(std::make_unique<QObject>()) {}

UndoManager::~UndoManager() = default;

void UndoManager::post(const QString& name)
{
    NotificationCenter::defaultCenter().post(name, this);
}

void UndoManager::openGroup(bool eventGroup)
{
    post(kUndoManagerCheckpointNotification);
    Group group;
    group.isEventGroup = eventGroup;
    m_open.push_back(std::move(group));
    post(kUndoManagerDidOpenUndoGroupNotification);
    if (eventGroup) scheduleEventGroupClose();
}

void UndoManager::closeGroup()
{
    post(kUndoManagerCheckpointNotification);
    post(kUndoManagerWillCloseUndoGroupNotification);
    Group group = std::move(m_open.back());
    m_open.pop_back();
    if (!m_open.empty()) {
        Group& parent = m_open.back();
        // A nested group without actions vanishes together with its name.
        if (!group.actions.empty()) {
            if (!parent.hasName && group.hasName) {
                parent.name = group.name;
                parent.hasName = true;
            }
            for (Action& action : group.actions) parent.actions.push_back(std::move(action));
        }
    } else if (!group.actions.empty()) {
        if (m_state == State::Normal) ++m_recordedSteps;
        push(m_state == State::Undoing ? m_redoStack : m_undoStack, std::move(group));
    }
    post(kUndoManagerDidCloseUndoGroupNotification);
}

void UndoManager::beginUndoGrouping()
{
    if (m_open.empty() && m_groupsByEvent && m_state == State::Normal) openGroup(true);
    openGroup(false);
}

void UndoManager::endUndoGrouping()
{
    if (m_open.empty() || m_open.back().isPlayback) {
        BR_LOG("endUndoGrouping without a matching beginUndoGrouping");
        return;
    }
    closeGroup();
    // The queued close may have run while the explicit group was open and done nothing, so the
    // event group needs a new one.
    if (m_open.size() == 1 && m_open.front().isEventGroup) scheduleEventGroupClose();
}

void UndoManager::scheduleEventGroupClose()
{
    // One queued close at a time is enough. Without a QCoreApplication none is queued, and the
    // group stays open until undo or closeEventGroup closes it.
    if (m_closeScheduled || !QCoreApplication::instance()) return;
    m_closeScheduled = true;
    // The call is bound to m_eventContext: destroying that object with the manager drops a pending
    // call, so the captured pointer is not used afterwards.
    QMetaObject::invokeMethod(m_eventContext.get(), [this] { closeEventGroup(); }, Qt::QueuedConnection);
}

void UndoManager::closeEventGroup()
{
    m_closeScheduled = false;
    // Explicit groups still open keep the event group open; their end schedules the close again.
    if (m_open.size() == 1 && m_open.front().isEventGroup) closeGroup();
}

void UndoManager::push(std::vector<Group>& stack, Group group)
{
    stack.push_back(std::move(group));
    if (m_levelsOfUndo > 0 && int(stack.size()) > m_levelsOfUndo) {
        // Drops the oldest steps, at the front: with a limit of 3 and 4 steps, one goes.
        stack.erase(stack.begin(), stack.end() - m_levelsOfUndo);
    }
}

void UndoManager::setLevelsOfUndo(int levels)
{
    // A negative limit becomes 0, which keeps all steps, so nothing is trimmed.
    m_levelsOfUndo = std::max(levels, 0);
    if (m_levelsOfUndo == 0) return;
    for (auto* stack : {&m_undoStack, &m_redoStack}) {
        if (int(stack->size()) > m_levelsOfUndo) stack->erase(stack->begin(), stack->end() - m_levelsOfUndo);
    }
}

void UndoManager::registerUndo(const void* target, std::function<void()> action)
{
    if (m_disabled > 0 || !action) return;
    if (m_open.empty()) {
        if (!m_groupsByEvent) {
            BR_LOG("registerUndo outside an undo group while groupsByEvent is off: ignored");
            return;
        }
        openGroup(true);
    }
    // During playback the redo stack must survive: redoing one step leaves the later ones to be
    // redone.
    if (m_state == State::Normal) m_redoStack.clear();
    m_open.back().actions.push_back({target, std::move(action)});
}

void UndoManager::setActionName(const QString& name)
{
    Group* group = nullptr;
    if (!m_open.empty()) {
        group = &m_open.back();
    } else {
        auto& stack = m_state == State::Undoing ? m_redoStack : m_undoStack;
        if (!stack.empty()) group = &stack.back();
    }
    if (!group) return;
    group->name = name;
    group->hasName = true;
}

QString UndoManager::undoActionName() const
{
    // undo would close this lone open group and play it first, so its name, even when empty, comes
    // before that of the last closed step.
    if (m_state == State::Normal && m_open.size() == 1 && !m_open.front().actions.empty()) return m_open.front().name;
    return m_undoStack.empty() ? QString() : m_undoStack.back().name;
}

QString UndoManager::redoActionName() const
{
    return m_redoStack.empty() ? QString() : m_redoStack.back().name;
}

bool UndoManager::canUndo() const
{
    if (m_state == State::Normal && m_open.size() == 1 && !m_open.front().actions.empty()) return true;
    return !m_undoStack.empty();
}

bool UndoManager::canRedo() const
{
    return !m_redoStack.empty();
}

void UndoManager::undo()
{
    if (m_state != State::Normal || m_open.size() > 1) {
        BR_LOG("undo while %s: ignored", m_state != State::Normal ? "undoing or redoing" : "undo groups are open");
        return;
    }
    // Turns what was registered so far into the step to undo; if the group has no actions, the
    // last closed step is undone instead.
    if (m_open.size() == 1) closeGroup();
    play(State::Undoing);
}

void UndoManager::redo()
{
    // Unlike undo, redo is refused even with a single open group.
    if (m_state != State::Normal || !m_open.empty()) {
        BR_LOG("redo while %s: ignored", m_state != State::Normal ? "undoing or redoing" : "undo groups are open");
        return;
    }
    play(State::Redoing);
}

// Pops the last step of the undo (or redo) stack and runs its actions in reverse order inside a
// playback group that collects what they register: the step that reverses this one.
void UndoManager::play(State state)
{
    const bool undoing = state == State::Undoing;
    std::vector<Group>& from = undoing ? m_undoStack : m_redoStack;
    if (from.empty()) return;
    post(undoing ? kUndoManagerWillUndoChangeNotification : kUndoManagerWillRedoChangeNotification);
    // Taken off the stack before it runs, so an action that calls removeAllActions does not
    // destroy the list being played.
    Group step = std::move(from.back());
    from.pop_back();

    m_state = state;
    Group inverse;
    inverse.name = step.name;
    inverse.hasName = step.hasName;
    inverse.isPlayback = true;
    m_open.push_back(std::move(inverse));
    // Actions recorded as A, B run as B, A and register their inverses in that order; playing the
    // inverse step backwards then runs A's inverse before B's.
    for (auto it = step.actions.rbegin(); it != step.actions.rend(); ++it) it->run();
    // Groups an action left open become part of the inverse step.
    while (m_open.size() > 1) {
        BR_LOG("an undo action left an undo group open");
        closeGroup();
    }
    inverse = std::move(m_open.back());
    m_open.pop_back();
    m_state = State::Normal;
    // A step whose actions registered nothing leaves no step to reverse it.
    if (!inverse.actions.empty()) {
        inverse.isPlayback = false;
        push(undoing ? m_redoStack : m_undoStack, std::move(inverse));
    }
    post(undoing ? kUndoManagerDidUndoChangeNotification : kUndoManagerDidRedoChangeNotification);
}

void UndoManager::disableUndoRegistration()
{
    ++m_disabled;
}

void UndoManager::enableUndoRegistration()
{
    if (m_disabled == 0) {
        BR_LOG("enableUndoRegistration without a matching disableUndoRegistration");
        return;
    }
    --m_disabled;
}

void UndoManager::removeAllActions()
{
    m_undoStack.clear();
    m_redoStack.clear();
    // The groups themselves stay open, so that pending endUndoGrouping calls still find their
    // match.
    for (Group& group : m_open) group.actions.clear();
    m_disabled = 0;
}

void UndoManager::removeAllActionsWithTarget(const void* target)
{
    auto strip = [target](Group& group) {
        std::erase_if(group.actions, [target](const Action& a) { return a.target == target; });
    };
    for (auto* stack : {&m_undoStack, &m_redoStack}) {
        for (Group& group : *stack) strip(group);
        // A step left without actions would keep canUndo or canRedo true and then change nothing.
        std::erase_if(*stack, [](const Group& g) { return g.actions.empty(); });
    }
    for (Group& group : m_open) strip(group);
}

} // namespace platform


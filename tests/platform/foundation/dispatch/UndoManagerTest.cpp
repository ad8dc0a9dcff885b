/*
 * Drives an undo manager through grouping, naming, undo and redo, disabled registration, removal,
 * the level limit and its notifications. In the first test a recorder observes a small settings
 * object and registers the old value of each change; undoing sets that value, which is observed in
 * turn and registers the way back. The other tests register plain closures and note the order they
 * run in. Where grouping by event is on, a step is complete only after the event loop has closed
 * its group, so the tests wait for level 0 before they undo.
 */
#include "platform/foundation/dispatch/UndoManager.h"

#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/PropertyTable.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

// Gives the recorder three keys to watch. The setters go through changeValue, which is how a
// direct setA(1) reaches the observers as well as a set by key.
class Settings : public Observable {
public:
    const PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const PropertyTable& staticPropertyTable()
    {
        static const PropertyTable table = PropertyTable(Observable::staticPropertyTable())
                                               .property("a", &Settings::a, &Settings::setA)
                                               .property("b", &Settings::b, &Settings::setB)
                                               .property("c", &Settings::c, &Settings::setC);
        return table;
    }
    int a() const { return m_a; }
    void setA(int v) { changeValue("a", m_a, v); }
    int b() const { return m_b; }
    void setB(int v) { changeValue("b", m_b, v); }
    int c() const { return m_c; }
    void setC(int v) { changeValue("c", m_c, v); }

private:
    int m_a = 0, m_b = 0, m_c = 0;
};

// Registers the old value of every observed change with the undo manager, the way a document root
// makes edits undoable; the restoring set is observed again and so registers the opposite step.
class UndoRecorder : public KeyValueObserver {
public:
    UndoRecorder(Settings& settings, UndoManager& undo) : m_settings(settings), m_undo(undo)
    {
        for (const char* key : {"a", "b", "c"}) settings.addObserver(this, key, ObservingOptionOld);
    }
    // The settings were given a raw pointer to this recorder, so it has to be withdrawn before the
    // recorder goes.
    ~UndoRecorder() override { m_settings.removeObserver(this); }

    void observeValueForKeyPath(const QString& keyPath, Object* object, const ValueDictionary& change,
                                const void*) override
    {
        // Copied out of the change, since the closure below runs long after this call has
        // returned.
        const Value old = change[kKeyValueChangeOldKey];
        // For a going from 0 to 1 the closure holds 0. Running it in an undo sets a back to 0, the
        // observer is told of old value 1, and a closure holding 1 lands on the redo stack. It
        // captures this and object as raw pointers, so both must be alive whenever the manager
        // undoes or redoes.
        m_undo.registerUndo(object, [this, object, keyPath, old] {
            played.push_back(keyPath + (m_undo.isUndoing() ? " undo" : m_undo.isRedoing() ? " redo" : " ?"));
            object->setValueForKey(old, keyPath);
        });
    }

    std::vector<QString> played;

private:
    Settings& m_settings;
    UndoManager& m_undo;
};

bool eventGroupClosed(const UndoManager& undo)
{
    // The event group is not closed by endUndoGrouping but by the event loop, so the loop has to
    // turn before the level falls to 0.
    return testsupport::runUntil([&] { return undo.groupingLevel() == 0; });
}

} // namespace

TEST(UndoManager, GroupOfThreeChangesUndoesInReverseAndRedoes)
{
    UndoManager undo;
    auto settings = std::make_shared<Settings>();
    UndoRecorder recorder(*settings, undo);

    undo.beginUndoGrouping();
    EXPECT_EQ(undo.groupingLevel(), 2); // inside the event group
    settings->setA(1);
    settings->setB(2);
    settings->setC(3);
    undo.setActionName("Edit");
    undo.endUndoGrouping();
    ASSERT_TRUE(eventGroupClosed(undo));
    EXPECT_TRUE(undo.canUndo());
    EXPECT_FALSE(undo.canRedo());
    EXPECT_EQ(undo.undoActionName(), "Edit");

    undo.undo();
    EXPECT_EQ(recorder.played, (std::vector<QString>{"c undo", "b undo", "a undo"}));
    EXPECT_EQ(settings->a() + settings->b() + settings->c(), 0);
    EXPECT_FALSE(undo.isUndoing());
    EXPECT_FALSE(undo.canUndo());
    ASSERT_TRUE(undo.canRedo()); // what the undo registered went to the redo stack
    EXPECT_EQ(undo.redoActionName(), "Edit");

    recorder.played.clear();
    undo.redo();
    // The undo registered its opposites in the order c, b, a, and redo plays a group backwards
    // too, which gives a, b, c.
    EXPECT_EQ(recorder.played, (std::vector<QString>{"a redo", "b redo", "c redo"}));
    EXPECT_EQ(settings->a(), 1);
    EXPECT_EQ(settings->b(), 2);
    EXPECT_EQ(settings->c(), 3);
    EXPECT_TRUE(undo.canUndo()); // and what the redo registered to the undo stack
    EXPECT_FALSE(undo.canRedo());

    // Undo again, then a new edit: the redo step is dropped.
    undo.undo();
    EXPECT_TRUE(undo.canRedo());
    // The undo left b at 0, so 9 is a real change and registers a new step.
    settings->setB(9);
    EXPECT_FALSE(undo.canRedo());
    EXPECT_TRUE(undo.canUndo()); // the open event group counts
}

TEST(UndoManager, OutermostGroupKeepsItsActionName)
{
    int target = 0;
    struct Case {
        bool groupsByEvent;
        const char* outerName; // set right after opening the outer explicit group
        const char* innerName; // set inside a nested group
        const char* expected;
    };
    const Case cases[] = {
        {false, "Import", "Weather", "Import"},
        {true, "Import", "Weather", "Import"},
        {false, nullptr, "Weather", "Weather"}, // an unnamed outer group takes the inner name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        UndoManager undo;
        // Without event grouping the two explicit groups are all there is; with it they sit inside
        // an event group, and the name has to reach that outermost one.
        undo.setGroupsByEvent(c.groupsByEvent);
        undo.beginUndoGrouping();
        if (c.outerName) undo.setActionName(c.outerName);
        undo.registerUndo(&target, [] {});
        undo.beginUndoGrouping();
        // The level is 2 without an event group around and 3 with one.
        EXPECT_GE(undo.groupingLevel(), 2);
        undo.registerUndo(&target, [] {});
        undo.setActionName(c.innerName);
        undo.endUndoGrouping();
        undo.endUndoGrouping();
        ASSERT_TRUE(eventGroupClosed(undo));
        EXPECT_EQ(undo.undoActionName(), c.expected);
    }
}

TEST(UndoManager, EventGroupsDisablingRemovalAndLevels)
{
    UndoManager undo;
    // Only the addresses matter: they tell the manager which target an action belongs to.
    int first = 0, second = 0;
    std::vector<int> ran;
    // Everything registered during one event-loop turn is one step.
    undo.registerUndo(&first, [&] { ran.push_back(1); });
    undo.registerUndo(&second, [&] { ran.push_back(2); });
    EXPECT_EQ(undo.groupingLevel(), 1);
    ASSERT_TRUE(eventGroupClosed(undo));
    undo.registerUndo(&first, [&] { ran.push_back(3); });
    ASSERT_TRUE(eventGroupClosed(undo));

    // Disabled registration (nested) records nothing.
    undo.disableUndoRegistration();
    // Disabling counts: after two disables and one enable, registration is still off, so the
    // action for 99 must leave no trace.
    undo.disableUndoRegistration();
    undo.enableUndoRegistration();
    undo.registerUndo(&first, [&] { ran.push_back(99); });
    undo.enableUndoRegistration();
    EXPECT_TRUE(undo.isUndoRegistrationEnabled());
    EXPECT_EQ(undo.groupingLevel(), 0);

    undo.undo();
    EXPECT_EQ(ran, (std::vector<int>{3}));
    ran.clear();
    undo.redo(); // nothing was registered while undoing: there is no redo step
    EXPECT_FALSE(undo.canRedo());
    undo.undo();
    // Actions 1 and 2 were registered in one turn and form one step, which runs newest first.
    EXPECT_EQ(ran, (std::vector<int>{2, 1}));

    // Removing a target's actions drops steps that become empty.
    undo.registerUndo(&first, [&] { ran.push_back(4); });
    ASSERT_TRUE(eventGroupClosed(undo));
    undo.registerUndo(&second, [&] { ran.push_back(5); });
    undo.registerUndo(&first, [&] { ran.push_back(6); });
    ASSERT_TRUE(eventGroupClosed(undo));
    // The stack holds the steps {4} and {5, 6}. Taking out the first target leaves nothing of the
    // older step and {5} of the newer, so one undo runs 5 and leaves nothing to undo.
    undo.removeAllActionsWithTarget(&first);
    ran.clear();
    undo.undo();
    EXPECT_EQ(ran, (std::vector<int>{5}));
    EXPECT_FALSE(undo.canUndo());

    // Only the newest levelsOfUndo steps are kept.
    undo.setLevelsOfUndo(2);
    // Three steps for 10, 11 and 12 against a limit of two: the one for 10 falls off the old end.
    for (int i = 0; i < 3; ++i) {
        undo.registerUndo(&first, [&ran, i] { ran.push_back(10 + i); });
        ASSERT_TRUE(eventGroupClosed(undo));
    }
    ran.clear();
    while (undo.canUndo()) undo.undo();
    EXPECT_EQ(ran, (std::vector<int>{12, 11}));

    undo.registerUndo(&first, [] {});
    undo.removeAllActions();
    EXPECT_FALSE(undo.canUndo());
}

TEST(UndoManager, PostsGroupAndUndoNotifications)
{
    UndoManager undo;
    undo.setGroupsByEvent(false);
    std::vector<QString> names;
    const auto token = NotificationCenter::defaultCenter().addObserver(QString(), &undo, [&](const Notification& n) {
        // Checkpoint notifications are left out of the list, and the common prefix is cut to keep
        // the expected names short.
        if (n.name != kUndoManagerCheckpointNotification) names.push_back(QString(n.name).remove("NSUndoManager"));
    });
    int target = 0;
    // The action registers itself again each time it runs, so the undo leaves a step for the redo.
    // It refers to flip by reference, so flip has to outlive both calls.
    std::function<void()> flip = [&] { undo.registerUndo(&target, flip); };
    undo.beginUndoGrouping();
    undo.registerUndo(&target, flip);
    undo.endUndoGrouping();
    undo.undo();
    undo.redo();
    // The default center outlives this test while the observer writes to the local names, so it
    // must be withdrawn before the test ends.
    NotificationCenter::defaultCenter().removeObserver(token);
    // The action registers during undo and redo too, yet no group notifications are expected
    // between their Will and Did pairs.
    EXPECT_EQ(names, (std::vector<QString>{"DidOpenUndoGroupNotification", "WillCloseUndoGroupNotification",
                                           "DidCloseUndoGroupNotification", "WillUndoChangeNotification",
                                           "DidUndoChangeNotification", "WillRedoChangeNotification",
                                           "DidRedoChangeNotification"}));
}

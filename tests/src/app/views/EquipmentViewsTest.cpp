/*
 * These tests run the equipment window, its tile and list displays, the picker for an activity,
 * the maintenance checks and the details editors against an in-memory document. Each builds an
 * EquipmentDocument, hands its data and often its preferences to a controller, acts through
 * commands, clicks or typed keys, and then reads the model, the preferences or the undo stack.
 * Undo is not grouped by event here, so tests that check undoing open and close a group around an
 * edit themselves. Work that a click or a closing alert leaves queued must be run before the
 * result is read.
 */
#include "src/app/views/ActivityEquipmentViewController.h"
#include "src/app/views/ActivityTypesWindowController.h"
#include "src/app/views/EquipmentCollectionViewController.h"
#include "src/app/views/EquipmentDetailsViewController.h"
#include "src/app/views/EquipmentMaintenanceChecksViewController.h"
#include "src/app/views/EquipmentOutlineViewController.h"
#include "src/app/views/KesaEquipmentWindowController.h"

#include "BRFramework/widgets/BRStatusViewController.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/appkit/Window.h"
#include "platform/foundation/files/UserDefaults.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/notifications/SoundPlayer.h"
#include "src/core/model/Activity.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/units/DistanceValueTransformer.h"
#include "src/core/units/WeightValueTransformer.h"
#include "src/presentation/browsing/EquipmentPickerRules.h"
#include "src/presentation/browsing/EquipmentWindowRules.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"
#include "support/ClickAt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPlainTextEdit>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QLineEdit>
#include <gtest/gtest.h>

namespace W = EquipmentWindowRules;
namespace P = EquipmentPickerRules;
using platform::Value;

namespace {

// A document under undo with named items and activities using some of them.
struct EquipmentDocument {
    // Declared before the data, which keeps a pointer to it, so that it is destroyed after the
    // document lets go of the data.
    platform::UndoManager undo;
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    std::shared_ptr<KesaDocumentPreferences> preferences = data->preferences();
    // In the order of the names given, so tests refer to an item by its position in that list.
    std::vector<EquipmentPtr> items;
    std::vector<ActivityPtr> activities;

    // usedBy[i]: how many activities use item i.
    EquipmentDocument(const QStringList& names, const std::vector<int>& usedBy = {})
    {
        // Without this, groups would follow event loop passes, and a test that never returns to
        // the loop could not tell one undo step from the next.
        undo.setGroupsByEvent(false);
        for (const QString& name : names) {
            items.push_back(Equipment::equipmentNamed(name));
            data->equipment()->addEquipment(items.back());
        }
        // The counts may be fewer than the names; items past the end are used by nothing. With {2,
        // 1} this makes three activities, two using item 0 and one using item 1. More counts than
        // names would index past the items.
        for (size_t i = 0; i < usedBy.size(); ++i)
            for (int n = 0; n < usedBy[i]; ++n) {
                auto activity = Activity::activity();
                activity->setActivityTypeId(QStringLiteral("Running"));
                // The growing size of the list puts each activity one day after the one before.
                activity->setDate(platform::Date(7.4e8 + 86400.0 * double(activities.size())));
                activity->setEquipmentIds(QStringList{items[i]->uniqueId()});
                activities.push_back(activity);
            }
        data->addActivitiesNotUndoable(activities);
        // The undo manager is attached only once the document is filled, and its stack is emptied
        // too, so a later canUndo() speaks only of what the test did.
        data->setUndoManager(&undo);
        undo.removeAllActions();
    }
};

// Application settings over defaults of their own.
struct TestSettings {
    // A file in a temporary folder keeps the tests away from the user's own settings. It comes
    // before the preferences because they are constructed over it.
    platform::UserDefaults defaults{testsupport::temporaryFolder() + QStringLiteral("/defaults.plist"), 0};
    AppPreferences app{defaults};
};

// Notes the names instead of making a sound, and reports success so that the caller sees a normal
// playback.
struct RecordingPlayer : platform::SoundPlayer {
    QStringList played;
    bool playSoundNamed(const QString& name) override
    {
        played << name;
        return true;
    }
};

// Keeps the order of the values, which is what the sorting tests compare. Values that hold no
// equipment are left out, so they show up as a shorter list.
QStringList namesOf(const platform::ValueArray& values)
{
    QStringList names;
    for (const auto& v : values)
        if (const auto item = v.toObject<Equipment>()) names << item->name();
    return names;
}

} // namespace

TEST(KesaEquipmentWindow, AreasStatusAndTheDisplaySwitch)
{
    testsupport::SteppedClock clock;
    EquipmentDocument doc({"Road bike", "Trail shoes", "Chain"});
    // The first id matches nothing and the second does: the unknown one must be passed over
    // without losing the selection of the known one.
    KesaEquipmentWindowController controller(doc.data, doc.preferences, {"no-such-id", doc.items[1]->uniqueId()});
    controller.window()->show();
    EXPECT_FALSE(controller.shouldCloseDocument());
    for (const QString& name : {KesaEquipmentWindowController::kGroupsAreaName, KesaEquipmentWindowController::kCollectionAreaName,
                                KesaEquipmentWindowController::kOuterAreaName, KesaEquipmentWindowController::kStatusAreaName})
        EXPECT_NE(controller.multiSplitView()->areaWithName(name), nullptr) << name.toStdString();
    // An empty group selection shows and counts every item; the unknown initial id only logged.
    EXPECT_EQ(controller.statusText(), "3 Items");
    EXPECT_EQ(controller.currentEquipmentDisplayController(), controller.collectionViewController());
    EXPECT_EQ(controller.collectionViewController()->arrayController().arrangedObjects().size(), 3u);
    EXPECT_EQ(controller.currentEquipment(), doc.items[1]);

    // The list through the setting; the menu's check marks follow; focus moves with the switch.
    controller.collectionViewController()->makeFirstResponder();
    ASSERT_TRUE(controller.collectionViewController()->containsFirstResponder());
    controller.switchToListDisplay();
    // Steps the clock well past the switch, so that the checks below see its final state.
    clock.advance(2.0);
    EXPECT_EQ(controller.currentEquipmentDisplayController(), controller.outlineViewController());
    EXPECT_TRUE(controller.outlineViewController()->containsFirstResponder());
    // The choice is stored in the document's preferences, where 1 stands for the list.
    EXPECT_EQ(doc.preferences->equipmentDisplay(), 1);
    // The display that was left is disconnected, so only the visible one goes on following the
    // items.
    EXPECT_FALSE(controller.collectionViewController()->objectControllerConnected());
    // validateCommand answers twice: its return value says whether the command is enabled, and it
    // writes the check mark into the request. The request is therefore filled anew for another
    // command.
    platform::CommandValidation asked{W::switchToListDisplay, false};
    EXPECT_TRUE(controller.validateCommand(asked));
    EXPECT_EQ(asked.checked, std::optional<bool>(true));
    asked = {W::switchToCollectionDisplay, false};
    controller.validateCommand(asked);
    EXPECT_EQ(asked.checked, std::optional<bool>(false));
    // Item commands need a current object.
    asked = {W::deleteEquipment, false};
    EXPECT_FALSE(controller.validateCommand(asked));
    // Presenting an item gives the list a current object, and the same delete request that was
    // just refused is now accepted.
    controller.presentEquipmentWithId(doc.items[0]->uniqueId());
    EXPECT_TRUE(controller.validateCommand(asked));
    EXPECT_EQ(controller.windowTitleForDocumentDisplayName("Log"), "Log — Equipment");
    // The layout is saved under its key whenever an area is resized.
    controller.multiSplitViewDidResizeArea(*controller.multiSplitView(),
                                           *controller.multiSplitView()->areaWithName(KesaEquipmentWindowController::kGroupsAreaName));
    EXPECT_TRUE(doc.preferences->splitLayoutForKey(KesaEquipmentWindowController::kSplitLayoutKey).isDictionary());
}

TEST(KesaEquipmentWindow, DeletingAsksOnlyWhenActivitiesUseTheItem)
{
    struct Case {
        int users;
        bool asks;
        QString message;
    };
    // No users deletes at once, one user gives the singular wording, and two give the number.
    const Case cases[] = {{0, false, {}}, {1, true, "“Chain” is used by an activity."}, {2, true, "“Chain” is used by 2 activities."}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.users);
        // The bike always has one user of its own. With one user for the chain there are two
        // activities in all, yet the message must speak of one.
        EquipmentDocument doc({"Chain", "Bike"}, {c.users, 1});
        KesaEquipmentWindowController controller(doc.data, doc.preferences);
        controller.window()->show();
        controller.deleteEquipment(doc.items[0]);
        ASSERT_EQ(controller.deleteAlert() != nullptr, c.asks);
        if (!c.asks) {
            // Without an alert the deletion has already happened: two items less the chain.
            EXPECT_EQ(doc.data->equipment()->items().size(), 1u);
            continue;
        }
        EXPECT_EQ(controller.deleteAlert()->text(), c.message);
        // Don't Delete (Escape) changes nothing.
        controller.deleteAlert()->reject();
        // Lets anything the closing alert queued take effect first; a deletion arriving late would
        // otherwise slip past the two checks below.
        testsupport::SteppedClock::runQueuedWork();
        EXPECT_EQ(doc.data->equipment()->items().size(), 2u);
        EXPECT_FALSE(doc.undo.canUndo());
    }
}

TEST(KesaEquipmentWindow, DeleteRemovesTheItemAndItsReferencesInOneUndoStep)
{
    EquipmentDocument doc({"Chain", "Bike"}, {2, 1});
    KesaEquipmentWindowController controller(doc.data, doc.preferences);
    controller.window()->show();
    // Kept as a string because the item is looked up by it after it has left the collection.
    const QString id = doc.items[0]->uniqueId();
    controller.deleteEquipment(doc.items[0]);
    ASSERT_NE(controller.deleteAlert(), nullptr);
    // The button is found by its label. If none matched, nothing would be clicked and the checks
    // below would fail.
    for (QAbstractButton* button : controller.deleteAlert()->buttons())
        if (button->text() == "Delete") testsupport::clickAt(button);
    testsupport::SteppedClock::runQueuedWork();
    EXPECT_EQ(doc.data->equipment()->findEquipmentWithId(id), nullptr);
    EXPECT_TRUE(doc.data->activitiesUsingEquipment(id).empty());
    EXPECT_EQ(controller.statusText(), "1 Item");
    EXPECT_EQ(doc.undo.undoActionName(), "Delete Equipment");
    // A single undo has to bring back both the item and the two references to it. The empty stack
    // afterwards shows that no second step was recorded.
    doc.undo.undo();
    EXPECT_NE(doc.data->equipment()->findEquipmentWithId(id), nullptr);
    EXPECT_EQ(doc.data->activitiesUsingEquipment(id).size(), 2u);
    EXPECT_FALSE(doc.undo.canUndo());
}

TEST(KesaEquipmentWindow, PopoversAnchorAndOnlyTheDetailsStay)
{
    EquipmentDocument doc({"Chain", "Bike"});
    // The initial id makes the chain current, which the edit commands below act on.
    KesaEquipmentWindowController controller(doc.data, doc.preferences, {doc.items[0]->uniqueId()});
    controller.window()->resize(900, 600);
    controller.window()->show();
    // Gives the shown window its layout, so that the popover has the place of a real tile to point
    // at.
    QCoreApplication::processEvents();
    controller.editCurrentEquipment();
    BRShapeWindowController* details = controller.currentStickyDetailWindowController();
    ASSERT_NE(details, nullptr);
    EXPECT_FALSE(details->closesWhenLoosingKey());
    EXPECT_EQ(details->anchorMode(), BRShapeAnchorMode::Tip);
    // Opening the checks closes the details: one sticky popover at most.
    controller.editEquipmentChecks();
    EXPECT_EQ(controller.currentStickyDetailWindowController(), nullptr);
    BRShapeWindowController* checks = controller.lastPopover();
    ASSERT_NE(checks, nullptr);
    EXPECT_TRUE(checks->closesWhenLoosingKey());
    // Nothing anchors an item off screen: the 100 × 20 fallback in the middle of the view.
    const platform::Rect fallback = controller.anchorFrameForEquipment({}, W::editEquipmentChecks, nullptr, nullptr, nullptr);
    EXPECT_EQ(fallback.size, (platform::Size{100, 20}));
    // The warning button clears the fired flags and opens the checks.
    auto check = doc.data->equipment()->addNewMaintenanceCheckToEquipment(doc.items[0]);
    // Set by hand here, so that there is a flag to clear without any distance or time having to
    // pass.
    check->setFired(true);
    controller.clearFiredFlagAndEditEquipmentChecks();
    EXPECT_FALSE(doc.items[0]->hasFiredChecks());
}

TEST(KesaEquipmentWindow, TheTypeButtonOpensThePickerWhosePickRetypesTheItem)
{
    // The picker remembers its filter in the shared preferences, which outlive a single test.
    // Choosing all types makes sure that Hiking is listed whatever was chosen before.
    AppPreferences::sharedPreferences().setActivityTypesWindowSelectedScopeBarButtonContext(
        ActivityTypesPickerRules::kAllButtonContext);
    EquipmentDocument doc({"Chain", "Bike"});
    doc.items[0]->setActivityTypeId(QStringLiteral("Biking"));
    KesaEquipmentWindowController controller(doc.data, doc.preferences, {doc.items[0]->uniqueId()});
    controller.window()->resize(900, 600);
    controller.window()->show();
    QCoreApplication::processEvents();
    // The tile's type button, as a click on it sends it.
    ASSERT_TRUE(platform::ResponderChain::sendCommand({W::editCurrentActivityType, {}}, controller.window()));
    auto* picker = dynamic_cast<ActivityTypesWindowController*>(controller.lastPopover());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->closesWhenLoosingKey());
    EXPECT_EQ(picker->parentWindow(), controller.window());
    EXPECT_EQ(doc.items[0]->activityTypeId(), "Biking"); // opening is not a pick
    ActivityTypesViewController& types = picker->typesViewController();
    const platform::ValueArray& arranged = types.arrayController().arrangedObjects();
    // The position depends on how the picker sorts its types, so it is looked up by id. The
    // assertion after the loop keeps the -1 for not found from being used as a selection.
    int hiking = -1;
    for (size_t i = 0; i < arranged.size(); ++i)
        if (arranged[i].toObject<KesaActivityType>()->uniqueId() == "Hiking") hiking = int(i);
    ASSERT_GE(hiking, 0);
    doc.undo.beginUndoGrouping(); // what the event loop opens around the click
    // Selecting is the pick: no further confirmation is needed before the item changes its type.
    types.collectionView()->controller().setSelectionIndex(hiking, false, BRCollectionViewController::NotFound);
    doc.undo.endUndoGrouping();
    EXPECT_EQ(doc.items[0]->activityTypeId(), "Hiking");
    doc.undo.undo();
    EXPECT_EQ(doc.items[0]->activityTypeId(), "Biking");
}

TEST(EquipmentViews, TileSortCommandsAndTheStoredListSort)
{
    EquipmentDocument doc({"b", "a", "c"});
    // The distances make the orders distinct: as added it is b, a, c, by name a, b, c, and by
    // falling distance b, c, a. No expected order can come about by doing nothing.
    doc.items[0]->setDistance(30);
    doc.items[1]->setDistance(10);
    doc.items[2]->setDistance(20);
    // A stored key that the list does not sort by falls back to the name. The stored descending
    // flag is dropped with it, since the result is ascending.
    doc.preferences->setValueForKey(Value(QStringLiteral("notes")), QStringLiteral("equipmentOutlineSortDescriptorKey"));
    doc.preferences->setValueForKey(Value(false), QStringLiteral("equipmentOutlineSortDescriptorAscending"));
    EquipmentOutlineViewController list(doc.data, doc.preferences);
    EXPECT_EQ(list.contentController().sortKeys(), (std::vector<platform::SortKey>{{"name", true}}));

    EquipmentCollectionViewController tiles(doc.data, doc.preferences);
    tiles.view();
    tiles.activateView(true, nullptr, std::nullopt);
    EXPECT_EQ(namesOf(tiles.arrayController().arrangedObjects()), (QStringList{"a", "b", "c"}));
    // The two commands work separately: the first picks the key, the second changes only the
    // direction and keeps that key.
    EXPECT_TRUE(tiles.performCommand({QStringLiteral("activateDistanceSortDescriptor"), {}}));
    EXPECT_TRUE(tiles.performCommand({W::makeDescendingSortOrder, {}}));
    EXPECT_EQ(namesOf(tiles.arrayController().arrangedObjects()), (QStringList{"b", "c", "a"}));
    platform::CommandValidation asked{QStringLiteral("activateDistanceSortDescriptor"), false};
    tiles.validateMenuCommand(asked, {});
    EXPECT_EQ(asked.checked, std::optional<bool>(true));
    asked = {W::makeAscendingSortOrder, false};
    tiles.validateMenuCommand(asked, {});
    EXPECT_EQ(asked.checked, std::optional<bool>(false));

    // The right-click menu offers the same commands with the same check marks, and runs them.
    auto titlesOn = [](const platform::PopupMenu& menu) {
        QStringList titles;
        for (const auto& item : menu.items)
            titles << (item.isSeparator ? "-" : item.title + (item.state == platform::MenuItemState::On ? "+" : ""));
        return titles;
    };
    platform::PopupMenuPtr menu = tiles.contextMenu();
    EXPECT_EQ(titlesOn(*menu), (QStringList{"Sort By", "-", "Ascending", "Descending+"}));
    // Stops the test here if the submenu is absent, because the next lines go through it.
    ASSERT_TRUE(menu->items[0].submenu);
    EXPECT_EQ(titlesOn(*menu->items[0].submenu),
              (QStringList{"Date", "Name", "Brand", "Duration", "Distance+", "Usages", "Activity Type", "Retired"}));
    // Actions are reached by position, and a separator takes a position too: in the outer menu 0
    // is Sort By, 1 the separator and 2 Ascending.
    menu->items[0].submenu->items[1].action(); // Name
    menu->items[2].action();                   // Ascending
    EXPECT_EQ(doc.preferences->equipmentCollectionSortKey(), "name");
    EXPECT_EQ(namesOf(tiles.arrayController().arrangedObjects()), (QStringList{"a", "b", "c"}));
    // A new menu is requested because the marks are to reflect the sort just chosen.
    EXPECT_EQ(titlesOn(*tiles.contextMenu()->items[0].submenu)[1], "Name+");
}

TEST(ActivityEquipmentPicker, NoEquipmentShowsTheMessageAndManageAdds)
{
    EquipmentDocument doc({}, {});
    auto activity = Activity::activity();
    TestSettings settings;
    ActivityEquipmentViewController picker(doc.data->equipment(), activity, doc.preferences, &settings.app);
    // With no items both the grid and the filter bar give way to the message.
    EXPECT_TRUE(picker.collectionView()->isHidden());
    EXPECT_TRUE(picker.scopeBarView()->isHidden());
    EXPECT_TRUE(picker.noEquipmentInfo()->text().contains("There is no equipment yet"));
    EXPECT_EQ(picker.manageButton()->text(), "Add Equipment…");
    // The same call serves both purposes: with an empty collection it closes for adding, and with
    // items present it closes for managing, as the next test shows.
    picker.manageEquipment();
    EXPECT_TRUE(picker.closedForAddingEquipment());
    EXPECT_FALSE(picker.closedForManagingEquipment());
}

TEST(ActivityEquipmentPicker, FiltersWriteNothingAndTicksKeepHiddenItems)
{
    EquipmentDocument doc({"Chain", "Bike", "Old", "Shoes"});
    // Having a part is what makes the bike a group for the Groups filter; the other three have
    // none.
    doc.items[1]->setPartIds(QStringList{doc.items[0]->uniqueId()});
    doc.items[2]->setRetired(true);
    auto activity = Activity::activity();
    // One retired and one ordinary item are assigned. Neither is a group, so both drop out of
    // sight when the filter changes.
    activity->setEquipmentIds(QStringList{doc.items[2]->uniqueId(), doc.items[3]->uniqueId()});
    TestSettings settings;
    // Set before the picker is made, because it takes its starting filter from these settings.
    settings.app.setActivityEquipmentWindowSelectedScopeBarButtonContext(P::kUsedContext);
    ActivityEquipmentViewController picker(doc.data->equipment(), activity, doc.preferences, &settings.app);
    // Used was remembered and the activity has equipment: the retired assigned item shows.
    EXPECT_EQ(namesOf(picker.arrayController().arrangedObjects()), (QStringList{"Old", "Shoes"}));
    EXPECT_EQ(picker.selectedEquipmentIds().size(), 2);
    // Groups: only the bike; switching writes nothing.
    ASSERT_TRUE(picker.selectFilterContext(P::kGroupsContext));
    EXPECT_EQ(settings.app.activityEquipmentWindowSelectedScopeBarButtonContext(), P::kGroupsContext);
    EXPECT_EQ(namesOf(picker.arrayController().arrangedObjects()), (QStringList{"Bike"}));
    // Changing the filter also changes which tiles can be selected. That must not be taken for the
    // user unticking the two items that vanished.
    EXPECT_EQ(activity->equipmentIds()->size(), 2);
    // Ticking the bike (with its part) leaves the hidden items assigned.
    picker.arrayController().setSelectionIndexes(platform::IndexSet{0});
    const QStringList ids = *activity->equipmentIds();
    EXPECT_TRUE(ids.contains(doc.items[1]->uniqueId()));
    EXPECT_TRUE(ids.contains(doc.items[2]->uniqueId()));
    EXPECT_TRUE(ids.contains(doc.items[3]->uniqueId()));
    picker.manageEquipment();
    EXPECT_TRUE(picker.closedForManagingEquipment());
}

TEST(ActivityEquipmentPicker, GridRowsFollowTheNumberOfItems)
{
    struct Case {
        int items;
        int rows; // 3: two and a part
    };
    // Set by the first case and used by the later ones, so the case with a single row has to stay
    // at the front.
    int fiveRowHeight = 0;
    // Five items fill a row: 5 needs one and 6 starts a second, 10 fills that, and 11 starts a
    // third. The cases sit on both sides of each step.
    for (const Case& c : {Case{5, 1}, Case{6, 2}, Case{10, 2}, Case{11, 3}}) {
        QStringList names;
        for (int i = 0; i < c.items; ++i) names << QStringLiteral("Item %1").arg(i);
        EquipmentDocument doc(names);
        TestSettings settings;
        ActivityEquipmentViewController picker(doc.data->equipment(), Activity::activity(), doc.preferences, &settings.app);
        const QSize grid = picker.collectionView()->size();
        const platform::Size item = CollectionEquipmentMiniController(nullptr, false, 0).itemSize();
        // The width is the same for every count; only the height depends on the number of items.
        EXPECT_EQ(grid.width(), int(std::round(5 * item.width + 4 + BRCollectionViewController::scrollBarWidth() + 16))) << c.items;
        if (c.rows == 1) fiveRowHeight = grid.height();
        // A second full row adds exactly one tile height plus 1. Six and ten items must give the
        // same result.
        if (c.rows == 2) { EXPECT_EQ(grid.height(), fiveRowHeight + int(item.height) + 1) << c.items; }
        // Only a lower bound, as the third row is shown in part.
        if (c.rows == 3) { EXPECT_GT(grid.height(), fiveRowHeight + int(item.height) + 1) << c.items; }
    }
}

TEST(EquipmentMaintenanceChecks, RemoveResetAndSoundPreview)
{
    EquipmentDocument doc({"Chain"});
    const EquipmentPtr chain = doc.items[0];
    // The checks appear in the order added: row 0 is the fired one, row 1 the one that has not
    // fired.
    auto fired = doc.data->equipment()->addNewMaintenanceCheckToEquipment(chain);
    fired->setFired(true);
    doc.data->equipment()->addNewMaintenanceCheckToEquipment(chain);
    RecordingPlayer player;
    // The list names the sounds that may be played; the test uses it to tell known names from
    // others.
    EquipmentMaintenanceChecksViewController checks(doc.data->equipment(), QStringList{"bell", "complete"}, &player);
    checks.editEquipment(chain);
    EXPECT_TRUE(checks.rowLooksFired(0));
    EXPECT_FALSE(checks.rowLooksFired(1));
    // Remove with nothing selected changes nothing.
    checks.selectCheckRow(-1);
    checks.addRemoveCheck(1);
    EXPECT_EQ(chain->maintenanceChecks().size(), 2u);
    // Removes the unfired check, so that the fired one is still there for the sound and reset
    // steps below.
    checks.selectCheckRow(1);
    checks.addRemoveCheck(1);
    EXPECT_EQ(chain->maintenanceChecks().size(), 1u);
    // A sound on the list plays once; one off the list (or a path) plays nothing.
    fired->setSound(QStringLiteral("bell"));
    fired->setSound(QStringLiteral("../../etc/alarm"));
    fired->setSound(QStringLiteral("unknown"));
    // Three names were set and one was played. A one-element list rules out a repeat as well as
    // the other two.
    EXPECT_EQ(player.played, QStringList{"bell"});
    checks.resetChecks();
    EXPECT_FALSE(chain->hasFiredChecks());
    EXPECT_FALSE(checks.rowLooksFired(0));
}

TEST(EquipmentDetails, UntouchedFieldsKeepDifferingValuesAndPartsRules)
{
    EquipmentDocument doc({"Road bike", "Trail bike", "Chain", "Old chain"});
    doc.items[0]->setBrand(QStringLiteral("Alpha"));
    doc.items[1]->setBrand(QStringLiteral("Beta"));
    doc.items[3]->setRetired(true);
    // Only the road bike has the old chain, so the menu below has to deal with a part that just
    // one of the edited items owns.
    doc.items[0]->setPartIds(QStringList{doc.items[3]->uniqueId()});
    EquipmentDetailsViewController details(*doc.data);
    details.setEquipmentItems({doc.items[0], doc.items[1]});
    details.updateDisplay();
    // Committed with nothing typed. As the brands differ, the field has no common value to show,
    // and writing what it shows would wipe out both.
    details.commitEditing();
    EXPECT_EQ(doc.items[0]->brand(), "Alpha");
    EXPECT_EQ(doc.items[1]->brand(), "Beta");
    // The parts menu: the retired part checked and disabled, the edited items left out.
    QStringList entries;
    for (QAction* action : details.partsMenu()->actions())
        entries << action->text() + (action->isChecked() ? "+" : "") + (action->isEnabled() ? "" : "!");
    // The "+" is for checked and the "!" for disabled. The old chain stays listed although retired
    // because it is assigned; it just cannot be changed here.
    EXPECT_EQ(entries, (QStringList{"Chain", "Old chain+!"}));
    // The trail bike started without this part, so finding it there shows that an assignment
    // reaches the second edited item as well.
    details.assignPart(doc.items[2]->uniqueId());
    EXPECT_TRUE(doc.items[1]->partIds()->contains(doc.items[2]->uniqueId()));
    // Clear picture only with a picture.
    EXPECT_FALSE(details.clearPictureEnabled());
    QImage red(8, 8, QImage::Format_ARGB32);
    red.fill(Qt::red);
    // Calls the drop callback directly with an image in memory, in place of a real drag.
    details.BRBorderedImageViewDidReceiveDroppedImage(*details.pictureView(), red);
    EXPECT_TRUE(doc.items[1]->userAssignedPicture());
    EXPECT_TRUE(details.clearPictureEnabled());
    // The header takes its colour from the picture. An image of pure red makes the result
    // predictable, with a small tolerance for the averaging and conversion on the way.
    const auto top = details.topContainerViewColor();
    ASSERT_TRUE(top);
    EXPECT_NEAR(top->redComponent(), 1.0, 0.02);
    details.clearPicture();
    EXPECT_FALSE(details.clearPictureEnabled());
}

TEST(EquipmentDetails, DeleteInAnUntouchedFieldClearsEveryItemsValue)
{
    EquipmentDocument doc({"Road bike", "Trail bike"});
    doc.items[0]->setBrand(QStringLiteral("Alpha"));
    doc.items[1]->setBrand(QStringLiteral("Beta"));
    EquipmentDetailsViewContainerController container(*doc.data);
    container.editEquipment({doc.items[0], doc.items[1]});
    QComboBox* brand = container.detailsController().brandCombo();
    // Blank because Alpha and Beta differ, not because the items have no brand.
    EXPECT_EQ(brand->currentText(), QString());
    // The text is empty before and after, so no change of text can signal the edit. The key press
    // itself has to mark the field as touched, and it goes to the combo box's inner line edit,
    // where typing arrives.
    QTest::keyClick(brand->lineEdit(), Qt::Key_Delete);
    container.doneEdit();
    EXPECT_TRUE(doc.items[0]->brand().isEmpty());
    EXPECT_TRUE(doc.items[1]->brand().isEmpty());
}

TEST(EquipmentDetails, EveryFieldWritesEachEditedItemAndUndoes)
{
    EquipmentDocument doc({"Road bike", "Trail bike"});
    // The initial counters are disabled on a locked item, and the loop below expects each field to
    // accept typing.
    for (const EquipmentPtr& item : doc.items) item->setEditable(true);
    EquipmentDetailsViewContainerController container(*doc.data);
    container.editEquipment({doc.items[0], doc.items[1]});
    EquipmentDetailsViewController& details = container.detailsController();
    // The fields are filled in the form of the current locale, so 24.5 may have to be typed with a
    // decimal comma.
    const auto typed = [](double value) { return QLocale().toString(value); };
    struct Case {
        const char* key;
        QString text;
        // These readers dereference optional values, so they are called only after the edit that
        // sets them.
        std::function<platform::Value(const Equipment&)> read;
        platform::Value expected;
    };
    // Typed in the units of the moment; stored in the store's units.
    const Case cases[] = {
        {"price", typed(24.5), [](const Equipment& e) { return platform::Value(*e.price()); }, platform::Value(24.5)},
        {"weight", typed(9.5), [](const Equipment& e) { return platform::Value(*e.weight()); },
         WeightValueTransformer().reverseTransformedValue(platform::Value(9.5))},
        {"initialDistance", typed(100), [](const Equipment& e) { return platform::Value(*e.initialDistance()); },
         DistanceValueTransformer().reverseTransformedValue(platform::Value(100.0))},
        {"initialUsageCount", typed(3), [](const Equipment& e) { return platform::Value(double(*e.initialUsageCount())); },
         platform::Value(3.0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        auto* field = qobject_cast<QLineEdit*>(details.fieldForKey(QString::fromLatin1(c.key)));
        // A key without a field, or with a field of another kind, gives null from the cast and
        // ends the test before it is used.
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->isEnabled());
        doc.undo.beginUndoGrouping(); // what the event loop opens around a user's edit
        field->clear();
        QTest::keyClicks(field, c.text);
        // Key clicks alone neither press Return nor move the focus, so the end of editing is
        // signalled by hand; the value is read right after it.
        emit field->editingFinished();
        doc.undo.endUndoGrouping();
        for (const EquipmentPtr& item : doc.items) EXPECT_NEAR(c.read(*item).toDouble(), c.expected.toDouble(), 1e-6);
    }
    // An initial value moves its counter by the difference (the store's rule).
    EXPECT_EQ(doc.items[1]->usageCount().value_or(0), 3);
    auto* rating = qobject_cast<QComboBox*>(details.fieldForKey("rating"));
    ASSERT_NE(rating, nullptr);
    doc.undo.beginUndoGrouping();
    rating->setCurrentIndex(4);
    // Qt sends activated only for a choice by the user, not for setCurrentIndex, so it is emitted
    // here. Entry 4 of the list is a rating of 4.
    emit rating->activated(4);
    doc.undo.endUndoGrouping();
    EXPECT_EQ(doc.items[0]->rating(), std::optional<double>(4));
    auto* autoAssign = qobject_cast<QCheckBox*>(details.fieldForKey("autoAssign"));
    ASSERT_NE(autoAssign, nullptr);
    doc.undo.beginUndoGrouping();
    // The container was never displayed in this test, and a mouse click needs a visible check box.
    autoAssign->window()->show();
    testsupport::clickAt(autoAssign);
    doc.undo.endUndoGrouping();
    EXPECT_TRUE(doc.items[1]->isAutoAssign());
    auto* notes = qobject_cast<QPlainTextEdit*>(details.fieldForKey("notes"));
    ASSERT_NE(notes, nullptr);
    QTest::keyClicks(notes, QStringLiteral("New tyres in May"));
    doc.undo.beginUndoGrouping();
    // A plain text edit has no editingFinished signal, so the notes are finished by doneEdit, and
    // the undo group is opened around that call.
    container.doneEdit();
    doc.undo.endUndoGrouping();
    EXPECT_EQ(doc.items[0]->plainNotes(), "New tyres in May");
    EXPECT_NE(details.fieldForKey("purchasedOn"), nullptr);

    // Each edit undoes on its own, the counter with its initial value.
    while (doc.undo.canUndo()) doc.undo.undo();
    for (const EquipmentPtr& item : doc.items) {
        EXPECT_FALSE(item->price());
        // Accepts an unset value as well as a zero, since either means there is no initial count.
        EXPECT_FALSE(item->initialUsageCount().value_or(0));
        EXPECT_EQ(item->usageCount().value_or(0), 0);
        EXPECT_FALSE(item->isAutoAssign());
    }
}

TEST(EquipmentDetails, TheLockGuardsTheInitialCounters)
{
    EquipmentDocument doc({"Chain"});
    EquipmentDetailsViewController details(*doc.data);
    details.setEquipmentItems({doc.items[0]});
    details.updateDisplay();
    QWidget* initial = details.fieldForKey("initialDistance");
    ASSERT_NE(initial, nullptr);
    // Compared with the item's own flag instead of a fixed value, so the test holds whichever
    // state a new item starts in.
    EXPECT_EQ(details.isLocked(), !doc.items[0]->editable());
    EXPECT_EQ(initial->isEnabled(), doc.items[0]->editable());
    details.toggleLock();
    // The same widget is read again after toggling: the lock changes its enabled state in place,
    // without building the fields anew.
    EXPECT_EQ(initial->isEnabled(), doc.items[0]->editable());
    EXPECT_EQ(details.isLocked(), !doc.items[0]->editable());
    // The name, brand and the rest stay editable either way.
    EXPECT_TRUE(details.fieldForKey("price")->isEnabled());
}

TEST(NewEquipmentSheet, StartsWithTheRememberedTypeAndCancelAddsNothing)
{
    EquipmentDocument doc({});
    platform::Window window;
    window.resize(900, 700);
    window.show();
    {
        // Nothing has been remembered in this new document yet, so this is the default type. The
        // inner blocks destroy each sheet before the next one opens on the same window.
        NewEquipmentSheetController sheet(nullptr, *doc.data);
        EXPECT_EQ(sheet.equipment()->activityTypeId(), "Biking");
        ASSERT_TRUE(sheet.displaySheetForWindow(window));
        sheet.cancelButton()->window()->show();
        // The name and brand boxes are labelled in a colour that reads on the top's.
        QWidget* top = sheet.detailsController()->topContainerView();
        const auto fill = sheet.detailsController()->topContainerViewColor();
        ASSERT_TRUE(fill);
        QStringList labels;
        // Looks only at direct children, so that labels inside nested controls are not counted
        // among the two expected ones.
        for (const QLabel* label : top->findChildren<QLabel*>(Qt::FindDirectChildrenOnly)) {
            labels << label->text();
            const QColor text = label->palette().color(QPalette::WindowText);
            // qGray runs from 0 to 255, so more than half the range has to lie between text and
            // fill. On a fill of 230 the text must be below 102, on a fill of 40 above 168.
            EXPECT_GT(std::abs(qGray(text.rgb()) - qGray(fill->toQColor().rgb())), 128) << qPrintable(label->text());
        }
        EXPECT_EQ(labels, (QStringList{"Name", "Brand"}));
        testsupport::clickAt(sheet.cancelButton());
        testsupport::SteppedClock::runQueuedWork();
        EXPECT_TRUE(doc.data->equipment()->items().empty());
        // Cancelling must not remember the type either, or the next sheet would start from a
        // choice that was never confirmed.
        EXPECT_TRUE(doc.preferences->lastNewObjectInfo().isNull());
    }
    {
        NewEquipmentSheetController sheet(nullptr, *doc.data);
        sheet.equipment()->setActivityTypeId(QStringLiteral("Running"));
        ASSERT_TRUE(sheet.displaySheetForWindow(window));
        sheet.addButton()->window()->show();
        testsupport::clickAt(sheet.addButton());
        // Waits for the item to arrive while the sheet still exists, since the addition may
        // complete after the click has returned.
        ASSERT_TRUE(testsupport::runUntil([&] { return doc.data->equipment()->items().size() == 1; }));
    }
    NewEquipmentSheetController next(nullptr, *doc.data);
    // Read without displaying the sheet: the remembered type is already in place once the
    // controller is constructed.
    EXPECT_EQ(next.equipment()->activityTypeId(), "Running");
}

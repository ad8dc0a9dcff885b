/*
 * Checks the document window's toolbar on real windows: which items it holds, how their controls
 * follow the window's state, and how clicks become commands. All tests but the one for the athlete
 * picture open a window through the fixture, reach the toolbar controller by way of the window's
 * binding, and advance a stepped clock until layout and animations have settled. The fixture's
 * settings outlive a single window, so a second one can be opened to see what the first one
 * stored. Hiding an item can destroy its view, so controls are fetched again after an item has
 * come back.
 */
#include "AppTestSupport.h"

#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/dispatch/SystemBeep.h"
#include "platform/foundation/text/TextTable.h"
#include "src/app/window/KesaSegmentedControl.h"
#include "src/app/window/KesaToolbarController.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaToolbarBinding.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/window/KesaWindowPanes.h"
#include "src/app/window/KesaWindowSearch.h"
#include "src/app/panes/TrackViewController.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/app/views/KesaSearchController.h"
#include "src/app/views/KesaSearchField.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/store/groups/ActivityGroupNode.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "support/SteppedClock.h"
#include "support/ClickAt.h"
#include "support/TextFit.h"

#include <QMenu>
#include <QToolBar>
#include <QToolButton>

using namespace apptest;
using Item = KesaToolbarItems::Item;

// Document windows over test settings, offscreen, the map loading no tiles.
struct KesaToolbarTest : ::testing::Test {
    // The order of the members matters: the path of the defaults is built from the folder, and the
    // preferences keep working on the defaults, so each is declared after what it needs. Windows
    // are opened inside the tests and are gone before all of these.
    testsupport::SteppedClock clock;
    QString folder = testsupport::temporaryFolder();
    platform::UserDefaults defaults{folder + QStringLiteral("/defaults.plist"), 0};
    AppPreferences app{defaults};

    // Opens a window ready for checking. window() comes first because it loads the views, and tile
    // loading is switched off before the window is shown so that the map asks for none. The width
    // of 1300 leaves room for the whole toolbar, and the short advance lets the layout settle.
    std::unique_ptr<KesaWindowController> open(const std::shared_ptr<KesaData>& data)
    {
        auto controller = std::make_unique<KesaWindowController>(data, [] { return true; }, &app);
        controller->window();
        controller->trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
        controller->window()->resize(1300, 800);
        controller->window()->show();
        clock.advance(0.2);
        return controller;
    }
    // The reference is good for as long as the window controller lives, unlike the controls
    // reached through it, which may go when an item is hidden.
    static KesaToolbarController& toolbar(KesaWindowController& window) { return *window.toolbarBinding().toolbar(); }
};

TEST_F(KesaToolbarTest, TheDefaultToolbarShowsTheNineItemsWithTheirSegmentsAndTips)
{
    const auto window = open(documentWithActivities(3));
    KesaToolbarController& bar = toolbar(*window);
    EXPECT_FALSE(bar.toolbar()->isMovable());
    EXPECT_EQ(bar.toolbar()->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(bar.arrangement(), KesaToolbarItems::defaultIdentifiers());
    for (const auto& row : KesaToolbarItems::items()) {
        QWidget* view = bar.itemView(row.item);
        ASSERT_TRUE(view) << row.identifier;
        EXPECT_EQ(view->parentWidget(), bar.toolbar()) << row.identifier;
        EXPECT_TRUE(view->isEnabled()) << row.identifier;
        // Items such as the search field and the athlete button are no segmented controls and give
        // null here, so they skip the segment checks.
        if (KesaSegmentedControl* control = bar.segmentedControl(row.item)) {
            // An item that lists no segment pictures still has one segment to click, hence the
            // minimum of 1.
            EXPECT_EQ(control->segmentCount(), std::max<int>(1, int(row.segmentImages.size())));
            EXPECT_GE(control->button(0)->width(), KesaToolbarItems::kSegmentWidth);
        }
    }
    EXPECT_EQ(bar.displayModeSegment()->toolTip(2), platform::localized("OSX:UI:Main:Toolbar:Views:Tooltip:Calendar"));
    // Without this, a missing text would go unnoticed, since both sides of the comparison above
    // would be empty.
    EXPECT_FALSE(bar.displayModeSegment()->toolTip(2).isEmpty());
    EXPECT_EQ(bar.searchField(), window->search().searchController()->searchField());
    // The views stand in the order of the arrangement, left to right.
    EXPECT_LT(bar.dashboardSegment()->x(), bar.displayModeSegment()->x());
    // Compares neighbours in pairs, so a failure names the two items that stand in the wrong
    // order.
    EXPECT_LT(bar.athleteToolbarButton()->x(), bar.documentFeaturesSegment()->x());
    EXPECT_LT(bar.documentFeaturesSegment()->x(), bar.searchField()->x());
}

// A narrow window squeezes the toolbar's items before it moves the last ones into its overflow
// menu: at every width, from a 1280-pixel screen's at 1x down to less than that screen's at 2x
// (half as many points; fonts measure alike at both scales, so the room is what differs), every
// label still shown is whole.
TEST_F(KesaToolbarTest, EveryLabelShownInTheToolbarIsWholeAtEveryWindowWidth)
{
    const auto window = open(documentWithActivities(3));
    KesaToolbarController& bar = toolbar(*window);
    // Half of 1280 is 640, so the last step, 600, lies just below the narrowest case. Steps of 40
    // give 18 widths.
    for (int width = 1280; width >= 600; width -= 40) {
        SCOPED_TRACE(width);
        window->window()->resize(width, 800);
        clock.advance(0.2);
        // A minimum size could keep the window wider than asked for; the checks would then pass
        // without having tried this width.
        ASSERT_EQ(window->window()->width(), width);
        EXPECT_EQ(testsupport::unreadableTexts(*bar.toolbar()), QStringList());
        // Moving items into the overflow menu also leaves no cut labels, so this makes sure that
        // the toolbar was not simply emptied.
        EXPECT_TRUE(bar.dashboardSegment()->isVisible()) << "the first item stays in the toolbar";
    }
}

TEST_F(KesaToolbarTest, AnEmptyDocumentDisablesEveryControlButSyncAndAction)
{
    const auto window = open(std::make_shared<KesaData>());
    // The panel over an empty document is what disables the controls, so the test makes sure it is
    // up before looking at them.
    ASSERT_TRUE(window->panes().emptyDocumentOverlay());
    KesaToolbarController& bar = toolbar(*window);
    for (const auto& row : KesaToolbarItems::items()) {
        const bool expected = row.item == Item::Sync || row.item == Item::Action;
        EXPECT_EQ(bar.itemView(row.item)->isEnabled(), expected) << row.identifier;
    }
    // A disabled switch's pictures are drawn lighter, not in the normal text colour.
    const QIcon icon = bar.windowFeaturesSegment()->button(0)->icon();
    // Both pictures are drawn at 20 points and 2x, that is 40 x 40 pixels, so the two modes are
    // compared at the same size.
    const QImage normal = icon.pixmap(QSize(20, 20), 2.0, QIcon::Normal).toImage();
    const QImage disabled = icon.pixmap(QSize(20, 20), 2.0, QIcon::Disabled).toImage();
    // Finds the lightness of the darkest nearly opaque pixel. Pixels with an alpha of 200 or less
    // are passed over, because the colour of soft edges and of the empty background says nothing
    // about the drawing; a picture without any solid pixel gives 255.
    const auto darkest = [](const QImage& image) {
        int lightness = 255;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (const QColor c = image.pixelColor(x, y); c.alpha() > 200) lightness = std::min(lightness, c.lightness());
        return lightness;
    };
    // The margin of 40 steps out of 255 asks for a difference that can be seen, not one from
    // rounding.
    EXPECT_GT(darkest(disabled), darkest(normal) + 40);
    // An item the user adds while the panel is up joins disabled as well.
    bar.setItemShown(Item::Places, false);
    bar.setItemShown(Item::Places, true);
    // The control is a new one, made after the others were disabled, so it has to take over the
    // state in force when it joins.
    EXPECT_FALSE(bar.showPlacesSegment()->isEnabled());

    // The first activities take the panel away, and every control is usable again.
    window->kesaData()->addActivitiesNotUndoable({storetest::makeActivity(20, 700000000.0)});
    // The panel leaves with an animation; the overlay is expected to be gone only after this time
    // has passed.
    clock.advance(2.0);
    ASSERT_FALSE(window->panes().emptyDocumentOverlay());
    for (const auto& row : KesaToolbarItems::items()) EXPECT_TRUE(bar.itemView(row.item)->isEnabled()) << row.identifier;
}

// The controls show the window's states as they change, and an item that rejoins shows those of the
// moment.
TEST_F(KesaToolbarTest, TheControlsShowTheWindowsStatesAsTheyChange)
{
    const auto data = documentWithActivities(3);
    const auto window = open(data);
    KesaToolbarController& bar = toolbar(*window);
    // Compares the controls with the states the window computes, not with fixed values. The
    // separate checks after each call pin down the expected state itself, as a mistake shared by
    // both sides would pass here.
    const auto expectShown = [&](const char* when) {
        SCOPED_TRACE(when);
        const KesaToolbarControlStates& states = window->panes().toolbarControlStates();
        KesaSegmentedControl* features = bar.windowFeaturesSegment();
        for (int i = 0; i < KesaWindowFeatures::kFeatureCount; ++i) {
            EXPECT_EQ(features->isEnabledForSegment(i), states.windowFeatureSegmentEnabled[size_t(i)]) << i;
            EXPECT_EQ(features->isSelectedForSegment(i), states.windowFeatureSegmentSelected[size_t(i)]) << i;
        }
        EXPECT_EQ(bar.dashboardSegment()->isSelectedForSegment(0), states.dashboardSelected);
        EXPECT_EQ(bar.displayModeSegment()->isEnabled(), states.displayModeEnabled);
        EXPECT_EQ(bar.showPlacesSegment()->isEnabledForSegment(0), states.placesSegmentEnabled);
    };
    // Opening a window may select an activity, so the selection is emptied explicitly. Focus mode
    // needs a selected activity, and its segment is disabled without one.
    window->browsing().setCurrentActivitySelection({});
    clock.advance(0.3);
    expectShown("nothing selected");
    EXPECT_FALSE(bar.windowFeaturesSegment()->isEnabledForSegment(KesaWindowFeatures::FocusMode));

    window->browsing().setCurrentActivitySelection({data->activities()[0]});
    clock.advance(0.3);
    expectShown("one selected");
    EXPECT_TRUE(bar.windowFeaturesSegment()->isEnabledForSegment(KesaWindowFeatures::FocusMode));

    window->panes().toggleFocusMode();
    // The change is animated over kFocusModeDuration; the extra tenth of a second puts the check
    // safely after its end.
    clock.advance(KesaWindowFeatures::kFocusModeDuration + 0.1);
    expectShown("focus mode");
    EXPECT_TRUE(bar.windowFeaturesSegment()->isSelectedForSegment(KesaWindowFeatures::FocusMode));

    // The item is taken out while focus mode is on, and the mode ends while there is no control to
    // tell. The segment that comes back must therefore read the present state and not the one last
    // shown.
    bar.setItemShown(Item::WindowFeatures, false);
    window->panes().toggleFocusMode();
    clock.advance(KesaWindowFeatures::kFocusModeDuration + 0.1);
    bar.setItemShown(Item::WindowFeatures, true);
    expectShown("the switch rejoined after focus mode ended");
    EXPECT_FALSE(bar.windowFeaturesSegment()->isSelectedForSegment(KesaWindowFeatures::FocusMode));

    window->panes().makeDashboardVisible(true, false);
    clock.advance(1.0);
    expectShown("dashboard");
    EXPECT_TRUE(bar.dashboardSegment()->isSelectedForSegment(0));
    // The search works on the list of activities, which the dashboard replaces, so its field
    // cannot be used meanwhile.
    EXPECT_FALSE(bar.searchField()->isEnabled());
}

TEST_F(KesaToolbarTest, HiddenItemsHaveNoViewAndTheArrangementSurvivesARestart)
{
    {
        // The first window lives in a block of its own and is closed at its end. The second one
        // then starts from the stored settings, as after a restart.
        const auto window = open(documentWithActivities(2));
        KesaToolbarController& bar = toolbar(*window);
        // A QPointer turns null when its object is deleted, which tells a destroyed view from one
        // that is merely hidden.
        QPointer<KesaSegmentedControl> places = bar.showPlacesSegment();
        bar.setItemShown(Item::Places, false);
        EXPECT_FALSE(bar.showPlacesSegment());
        EXPECT_FALSE(places) << "the view of a removed item goes";
        bar.setItemShown(Item::Athlete, false);
        EXPECT_FALSE(bar.athleteToolbarButton());
        window->browsing().setDisplayModeSegmentIndex(
            KesaWindowController::Calendar); // tolerated without the athlete item
        // Moves the search one place to the left. The second window below finds it before the
        // document features, which it follows in the default order.
        bar.moveItem(Item::Search, -1);
        bar.setItemShown(Item::Action, false);
        EXPECT_FALSE(bar.actionPopupButton());
        bar.setItemShown(Item::Action, true);
        ASSERT_TRUE(bar.actionPopupButton()) << "the action pop-up comes back";
        // The button is made anew when the item returns, so its menu has to be attached again as
        // well.
        EXPECT_TRUE(bar.actionPopupButton()->menu());
    }
    const auto window = open(documentWithActivities(2));
    KesaToolbarController& bar = toolbar(*window);
    // Compares what was stored with what the new window shows, so both the saving and the loading
    // are covered.
    EXPECT_EQ(app.documentToolbarArrangement(), bar.arrangement());
    EXPECT_FALSE(bar.isShown(Item::Places));
    EXPECT_FALSE(bar.athleteToolbarButton());
    EXPECT_LT(bar.searchField()->x(), bar.documentFeaturesSegment()->x()) << "the user's order is kept";
    // The context menu lists the nine items in order, checked as shown; unchecking hides.
    std::unique_ptr<QMenu> menu(bar.makeContextMenu(nullptr, QPoint(-5, -5)));
    // The entries are looked up by the item's number, so the menu keeps the fixed order of the
    // items even though the user has moved the search in the toolbar.
    const QList<QAction*> entries = menu->actions();
    // At least the items' count, since the menu may hold further entries after them.
    ASSERT_GE(entries.size(), KesaToolbarItems::kItemCount);
    EXPECT_EQ(entries[0]->text(), platform::localized("OSX:UI:Main:Toolbar:Views:Tooltip:Dashboard"));
    EXPECT_FALSE(entries[int(Item::Places)]->isChecked());
    EXPECT_TRUE(entries[int(Item::Sync)]->isChecked());
    // setChecked emits toggled but not triggered, so the entry has to act on the change of its
    // check mark.
    entries[int(Item::Sync)]->setChecked(false);
    EXPECT_FALSE(bar.syncSegment());
    entries[int(Item::Places)]->setChecked(true);
    EXPECT_TRUE(bar.showPlacesSegment());
}

TEST_F(KesaToolbarTest, HidingTheSearchItemTakesTheSearchOutOfTheBrowsingFilter)
{
    const auto window = open(documentWithActivities(4));
    KesaToolbarController& bar = toolbar(*window);
    window->search().searchController()->searchField()->setSearchTextAndSendAction(QStringLiteral("d>0"));
    ASSERT_TRUE(window->browsing().searchPredicate());
    // Kept for the comparison at the end, when the item is back and its text has to filter as
    // before.
    const platform::PredicatePtr search = window->browsing().searchPredicate();

    bar.setItemShown(Item::Search, false);
    EXPECT_FALSE(bar.searchField());
    // With the field out of sight the user could not see or clear the search, so it must not go on
    // hiding activities.
    EXPECT_FALSE(window->browsing().searchPredicate());
    EXPECT_FALSE(window->browsing().filterPredicate()) << "no sidebar group filters either";

    bar.setItemShown(Item::Search, true);
    EXPECT_EQ(bar.searchField(), window->search().searchController()->searchField());
    // The text was not typed again: the search controller kept it while the item was hidden.
    EXPECT_EQ(window->browsing().searchPredicate(), search) << "the field's text filters again";
}

TEST_F(KesaToolbarTest, TheDisplayModeControlAndTheSettingFollowEachOther)
{
    const auto data = documentWithActivities(3);
    const auto window = open(data);
    // This pointer holds until the item is hidden further down; from there on the control is
    // fetched anew.
    KesaSegmentedControl* modes = toolbar(*window).displayModeSegment();
    ASSERT_TRUE(modes);
    EXPECT_EQ(modes->selectedIndex(), data->preferences()->displayMode());

    modes->performClick(KesaWindowController::Calendar);
    EXPECT_EQ(data->preferences()->displayMode(), KesaWindowController::Calendar);
    EXPECT_EQ(modes->selectedIndex(), KesaWindowController::Calendar);

    // The opposite direction: the setting is changed from outside and the control has to follow
    // it.
    data->preferences()->setDisplayMode(KesaWindowController::List);
    EXPECT_EQ(modes->selectedIndex(), KesaWindowController::List);
    EXPECT_EQ(data->preferences()->displayMode(), KesaWindowController::List) << "no echo sets it again";

    // A control made again when the item comes back shows the mode in force.
    toolbar(*window).setItemShown(Item::DisplayMode, false);
    // The mode changes while no control exists, so the new one cannot have learned it from a
    // notification.
    data->preferences()->setDisplayMode(KesaWindowController::Segments);
    toolbar(*window).setItemShown(Item::DisplayMode, true);
    EXPECT_EQ(toolbar(*window).displayModeSegment()->selectedIndex(), KesaWindowController::Segments);
}

TEST_F(KesaToolbarTest, SegmentsSendTheirCommandsAlongTheResponderChain)
{
    const auto window = open(documentWithActivities(2));
    std::vector<std::pair<QString, int>> sent;
    // Puts recorders in place of the window's own commands, so the clicks are noted without their
    // usual effects.
    for (const char* name : {"showDocumentFeatures", "showAthleteDetails", "toggleDashboard"})
        window->addCommand(QString::fromLatin1(name), [&](const platform::Command& command) {
            sent.emplace_back(command.name, command.argument.toInt());
        });
    KesaToolbarController& bar = toolbar(*window);
    // The command's argument is the index of the clicked segment, here 1; the athlete button has
    // no segments and is recorded with 0.
    bar.documentFeaturesSegment()->performClick(1);
    testsupport::clickAt(bar.athleteToolbarButton());
    bar.dashboardSegment()->performClick(0);
    const std::vector<std::pair<QString, int>> expected = {
        {"showDocumentFeatures", 1}, {"showAthleteDetails", 0}, {"toggleDashboard", 0}};
    EXPECT_EQ(sent, expected);
    // A momentary control remembers which segment was clicked, for the command's receiver to read,
    // but does not keep it pressed in.
    EXPECT_EQ(bar.documentFeaturesSegment()->selectedSegment(), 1);
    EXPECT_FALSE(bar.documentFeaturesSegment()->isSelectedForSegment(1)) << "momentary";
    // The dashboard segment changes its own state on the click. The recorder did nothing to the
    // dashboard, so the selection can only come from the control.
    EXPECT_TRUE(bar.dashboardSegment()->isSelectedForSegment(0)) << "select any";
}

TEST_F(KesaToolbarTest, TheAthleteButtonShowsTheNameBetweenBlanksAndGrowsWithIt)
{
    const auto data = documentWithActivities(2);
    // Emptied before the window opens, so the button has to show the substitute text from the
    // start.
    data->athlete()->setName(QString());
    const auto window = open(data);
    QToolButton* button = toolbar(*window).athleteToolbarButton();
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(), QStringLiteral(" %1 ").arg(platform::localized("UI:OSX:Toolbar:Athlete:No Name")));
    // Makes sure the substitute exists; otherwise a button with nothing but blanks would have
    // passed the check above.
    EXPECT_NE(platform::localized("UI:OSX:Toolbar:Athlete:No Name"), QString());
    const int before = button->width();
    data->athlete()->setName(QStringLiteral("Alexandra Konstantinopoulou-Smith"));
    EXPECT_EQ(button->text(), QStringLiteral(" Alexandra Konstantinopoulou-Smith "));
    // The clock is not advanced between the change and this check, so the new width must not wait
    // for a later layout pass.
    EXPECT_GT(button->width(), before + 100) << "wider at once";
    EXPECT_EQ(button->iconSize(), QSize(24, 24));
}

TEST(KesaToolbarImage, TheAthletePictureIsAnOvalStrokedDarkGrey)
{
    // A plain red picture makes the parts easy to tell apart: red is the picture, grey the stroke,
    // and transparent the outside.
    QImage red(40, 40, QImage::Format_ARGB32);
    red.fill(Qt::red);
    for (double scale : {1.0, 2.0}) {
        const QImage image = KesaToolbarController::athleteButtonImage(red, scale);
        // The picture measures 24 points a side: 24 pixels at 1x and 48 at 2x.
        const int side = int(24 * scale);
        ASSERT_EQ(image.size(), QSize(side, side));
        EXPECT_EQ(qAlpha(image.pixel(0, 0)), 0) << "outside the oval";
        EXPECT_EQ(image.pixelColor(side / 2, side / 2), QColor(Qt::red));
        // On the oval's edge (one point in from the left), the stroke.
        const QColor edge = image.pixelColor(int(1 * scale), side / 2);
        // The unstroked picture would have a red of 255 here, so a value below 140 means the dark
        // stroke covers it.
        EXPECT_LT(edge.red(), 140) << scale;
        EXPECT_LT(std::abs(edge.green() - edge.blue()), 10) << "grey";
    }
}

TEST_F(KesaToolbarTest, ASearchMadeIntoAGroupJoinsTheSidebarWhenConfirmed)
{
    const auto data = documentWithActivities(4);
    const auto window = open(data);
    // There may be no root for the user's groups yet, which counts as no groups.
    const auto customCount = [&] {
        const auto root = data->activityGroups()->customGroupsRoot();
        return root ? root->nodes().size() : size_t(0);
    };
    const size_t before = customCount();
    // Without any filter there is nothing to make a group of.
    int beeps = 0;
    // The handler refers to the local counter, so the previous one is kept and put back further
    // down, before the counter goes out of scope.
    const auto previous = platform::setSystemBeepHandler([&] { ++beeps; });
    window->search().makeGroupFromSearchFilter();
    EXPECT_EQ(beeps, 1);
    EXPECT_FALSE(window->search().customActivityGroupEditor());

    window->search().searchController()->searchField()->setSearchTextAndSendAction(QStringLiteral("d>0"));
    // Sent by hand in place of the search field's own command, to cover the connection from the
    // search controller to the editor.
    emit window->search().searchController()->makeGroupRequested(QStringLiteral("d>0"));
    ASSERT_TRUE(window->search().customActivityGroupEditor());
    EXPECT_TRUE(window->search().customActivityGroupEditor()->addingNewGroup());
    // The second request must not put another editor on top of the first: the single cancel that
    // follows leaves none open.
    window->search().makeGroupFromSearchFilter();                  // a second request while it is open
    window->search().customActivityGroupEditor()->cancelEditing(); // cancelled: nothing added
    EXPECT_FALSE(window->search().customActivityGroupEditor());
    EXPECT_EQ(customCount(), before);
    // Lets the cancelled editor finish closing before the next one is asked for.
    clock.advance(0.1);

    window->search().makeGroupFromSearchFilter();
    ASSERT_TRUE(window->search().customActivityGroupEditor());
    // Taken while the editor is open, as the editor is gone after confirming; the checks below
    // compare the sidebar with this very group.
    const ActivityGroupNodePtr group = window->search().customActivityGroupEditor()->groupOriginal();
    window->search().customActivityGroupEditor()->doneEditing();
    clock.advance(0.1);
    EXPECT_EQ(customCount(), before + 1);
    // The document has four activities and each has a distance above 0, so "d>0" matches all four.
    EXPECT_EQ(group->usageCounter(), 4);
    EXPECT_EQ(window->groupsViewController()->currentFirstCustomActivityGroup(), group) << "selected in the sidebar";
    platform::setSystemBeepHandler(previous);

    // An existing group edited and confirmed is not added again.
    EXPECT_TRUE(platform::ResponderChain::sendCommand({QStringLiteral("editCustomActivityGroup"), {}}, window->window()))
        << "the window takes the sidebar's edit command";
    // The false says that the group is not new. Confirming then has to change the group in place,
    // where a new one would be added to the sidebar.
    window->search().showCustomActivityGroupEditorWindowForPredicate(group, false);
    ASSERT_TRUE(window->search().customActivityGroupEditor());
    EXPECT_EQ(window->search().customActivityGroupEditor()->groupOriginal(), group);
    EXPECT_FALSE(window->search().customActivityGroupEditor()->addingNewGroup());
    window->search().customActivityGroupEditor()->doneEditing();
    EXPECT_EQ(customCount(), before + 1) << "an edited group is not added again";
}

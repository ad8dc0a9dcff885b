/*
 * Builds lap and weather popovers over small documents in memory and checks what they show, what
 * they write back and when they open and close. Lap views tell a recording window about selection
 * and closing, while weather views fill the activity's record from a local server or by hand. The
 * unit options, the weather client and the form setting are shared by the whole process, so the
 * tests set them before a view is built and put them back or empty them afterwards. Time in the
 * popover switching test runs on a stepped clock, which makes the short delays exact.
 */
#include "src/app/views/ActivityLapsWindowController.h"
#include "src/app/views/WeatherDetailsWindowController.h"

#include "BRFramework/widgets/BRAngleSliderView.h"
#include "BRFramework/widgets/BRCollectionView.h"
#include "BRFramework/widgets/BRHyperLinkTextField.h"
#include "BRFramework/widgets/BRScopeBarView.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/keyring/SecretStore.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/units/Units.h"
#include "src/core/weather/BRWeatherForecastManager.h"
#include "support/LocalHttpServer.h"
#include "support/SteppedClock.h"
#include "support/TestSupport.h"
#include "support/ClickAt.h"
#include "support/TextFit.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <gtest/gtest.h>

namespace {

// A document with one activity of the type and the number of laps.
struct LapDocument {
    // Declared first and so destroyed last: the data below holds a pointer to it.
    platform::UndoManager undo;
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    std::shared_ptr<KesaDocumentPreferences> preferences = std::make_shared<KesaDocumentPreferences>();
    ActivityPtr activity = Activity::activity();

    explicit LapDocument(int laps, const QString& type = QStringLiteral("Running"))
    {
        // Undo groups must not depend on a turn of the event loop, which a test may never run.
        undo.setGroupsByEvent(false);
        data->setUndoManager(&undo);
        activity->setActivityTypeId(type);
        activity->setDate(platform::Date(7.4e8));
        activity->setEditable(true);
        std::vector<LapMetricsPtr> list;
        for (int i = 0; i < laps; ++i) {
            // Lap numbers start at 1, the loop at 0. Three laps get 1000, 1250 and 1500 m at 3.0,
            // 3.1 and 3.2 m/s, so a displayed distance tells which lap is shown.
            auto lap = LapMetrics::lapMetricsWithActivity(activity.get(), 0, 0, i + 1);
            lap->setDistance(1000.0 + 250.0 * i);
            lap->setAverageSpeed(3.0 + 0.1 * i);
            list.push_back(lap);
        }
        // An activity without laps holds nullopt, not an empty list.
        activity->setLaps(laps ? std::optional(list) : std::nullopt);
        data->addActivitiesNotUndoable({activity});
        // Removes any steps the setup registered, so that canUndo() and the action name later
        // speak for the test's own changes.
        undo.removeAllActions();
    }
};

// Displayed values follow the application settings' units while it lives (other tests install
// fixed units).
struct UnitsFromSettings {
    // The initialiser installs the new source and keeps the one it replaced. Nested guards
    // therefore have to end in reverse order, as scopes do.
    units::UnitOptionsSource previous =
        units::setCurrentUnitOptionsSource([] { return AppPreferences::sharedPreferences().unitOptions(); });
    ~UnitsFromSettings() { units::setCurrentUnitOptionsSource(previous); }
};

// Metric distances, speeds and temperatures while it lives.
struct MetricUnits {
    // Declared first, so the settings are the source before the options change, and stay so until
    // the destructor body has put the options back.
    UnitsFromSettings source;
    int64_t before = AppPreferences::sharedPreferences().unitOptions();
    MetricUnits()
    {
        // The bits are added to the present options, so the choices outside these three stay as
        // they were.
        AppPreferences::sharedPreferences().setUnitOptions(before | kUnitOptionMetricDistance | kUnitOptionMetricSpeed |
                                                           kUnitOptionMetricTemperature);
    }
    ~MetricUnits() { AppPreferences::sharedPreferences().setUnitOptions(before); }
};

// Plays the main window for the grid and the presenter and keeps what it is told in order of
// arrival, so tests can check the number of calls as well as the last one.
struct RecordingWindow : ActivityLapsPresenter::Window {
    QWidget window;
    std::vector<LapMetricsPtr> selectedLaps;
    std::vector<ActivityPtr> closed;
    RecordingWindow() { window.resize(900, 700); }
    void lapSelectionChanged(const LapMetricsPtr& lap) override { selectedLaps.push_back(lap); }
    QWidget* lapsParentWindow() override { return &window; }
    // A fixed frame inside the 900 by 700 window, the same for any activity.
    QRectF lapsAnchorFrame(const ActivityPtr&) override { return {400, 300, 40, 40}; }
    void lapsDidClose(const ActivityPtr& activity) override { closed.push_back(activity); }
};

TEST(LapsGrid, SizeSelectionAndUnitChanges)
{
    struct Case {
        int laps;
        int columns, rows;
    };
    // Five laps in two columns need three rows. Nine would need five, but the expected size stops
    // at four rows.
    const Case cases[] = {{1, 1, 1}, {5, 2, 3}, {9, 2, 4}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.laps);
        LapDocument doc(c.laps);
        RecordingWindow host;
        ActivityLapsViewController laps(doc.preferences, doc.activity, doc.data->activityTypes(), &host);
        const QSize initial(int(ActivityLapsViewController::kInitialCollectionSize.width),
                            int(ActivityLapsViewController::kInitialCollectionSize.height));
        if (c.laps == 0) {
            EXPECT_EQ(laps.collectionView()->size(), initial) << "no laps: the size it was made with";
            EXPECT_FALSE(laps.currentSelection());
            EXPECT_TRUE(host.selectedLaps.empty());
            continue;
        }
        // Tiles are 180 by 98 with 1 between neighbours. Five laps give 2 * 180 + 1 + 28 = 389
        // wide and 3 * 98 + 2 + 8 = 304 high.
        const int width = c.columns * 180 + (c.columns - 1) + 12 + 16;
        const int height = c.rows * 98 + (c.rows - 1) + 8;
        EXPECT_EQ(laps.collectionView()->size(), QSize(width, height));
        // One narrow column gets a wider popover: the row of buttons under it needs the room.
        EXPECT_EQ(laps.view()->width(), c.columns == 1 ? laps.doneButton()->geometry().right() + 9 : width);
        // QRect::right() is the last pixel inside the button, so a value of width - 9 leaves a
        // margin of 8 pixels, the same as the gap above the button.
        EXPECT_EQ(laps.doneButton()->geometry().right(), laps.view()->width() - 9) << "Done moved with the width";
        EXPECT_EQ(testsupport::unreadableTexts(*laps.view()), QStringList());
        EXPECT_EQ(laps.doneButton()->y(), laps.collectionView()->height() + 8);
        // The first lap is selected at opening and told to the window; a click on another tells it too.
        ASSERT_EQ(host.selectedLaps.size(), 1u);
        EXPECT_EQ(host.selectedLaps.back()->lapNumber(), 1);
        // Five laps select index 4, which is lap 5. With one lap the index stays 0, and the last
        // lap told is still lap 1.
        laps.arrayController().setSelectionIndexes({c.laps - 1});
        EXPECT_EQ(host.selectedLaps.back()->lapNumber(), c.laps);
    }
}

TEST(LapsGrid, AUnitChangeRedrawsEveryTile)
{
    LapDocument doc(3);
    RecordingWindow host;
    ActivityLapsViewController laps(doc.preferences, doc.activity, doc.data->activityTypes(), &host);
    laps.view()->show();
    // Lets the grid lay out and paint its tiles first; a paint still pending would blur what the
    // flags say below.
    QCoreApplication::processEvents();
    BRCollectionViewController& grid = laps.collectionView()->controller();
    ASSERT_EQ(grid.visibleItems().size(), 3u);
    // With the flags cleared, one that is set afterwards comes from the unit change.
    for (BRCollectionViewItem* item : grid.visibleItems()) item->layer()->clearNeedsDisplay();
    AppPreferences& preferences = AppPreferences::sharedPreferences();
    const int64_t before = preferences.unitOptions();
    // Flipping the bit is a real change whatever the settings hold; setting a fixed value might
    // equal the present one and notify nobody.
    preferences.setUnitOptions(before ^ kUnitOptionMetricDistance);
    for (BRCollectionViewItem* item : grid.visibleItems()) EXPECT_TRUE(item->layer()->needsDisplay());
    // The checks above are EXPECT and do not leave the test, so this line is reached even when one
    // fails.
    preferences.setUnitOptions(before);
}

TEST(LapDetails, PagingMenuAndEnds)
{
    // Has to come before the view is built, since the distances below are expected in kilometres.
    MetricUnits metric;
    LapDocument doc(3);
    ActivityLapDetailsViewController details(*doc.data, doc.activity);
    EXPECT_EQ(details.indexOfLap(), 0u);
    EXPECT_FALSE(details.previousLapButton()->enabled());
    EXPECT_TRUE(details.nextLapButton()->enabled());
    EXPECT_EQ(details.distanceField()->text(), QStringLiteral("1"));
    BRScopeBar& bar = details.scopeBarView()->bar();
    // Calls the delegate method as the bar would on a click; the button passed in decides the
    // direction.
    details.BRScopeBarDidSelectButton(bar, details.nextLapButton().get());
    details.BRScopeBarDidSelectButton(bar, details.nextLapButton().get());
    EXPECT_EQ(details.indexOfLap(), 2u);
    // The third lap has 1000 + 2 * 250 = 1500 m.
    EXPECT_EQ(details.distanceField()->text(), QStringLiteral("1.5"));
    EXPECT_FALSE(details.nextLapButton()->enabled());
    EXPECT_TRUE(details.previousLapButton()->enabled());
    details.BRScopeBarDidSelectButton(bar, details.nextLapButton().get()); // nothing on the last lap
    EXPECT_EQ(details.indexOfLap(), 2u);
    // The title counts from 1, so index 2 reads "Lap 3".
    EXPECT_EQ(details.currentLapButton()->title(), QStringLiteral("Lap 3"));
    EXPECT_EQ(details.lapsMenuItemForCurrentLap(), 2u) << "the menu opens at the current lap";
    ASSERT_EQ(details.lapsMenu()->items.size(), 3u);
    // A menu item goes straight to its lap: from index 2 to 0 without passing 1.
    details.lapsMenu()->items[0].action();
    EXPECT_EQ(details.indexOfLap(), 0u);
    EXPECT_EQ(details.distanceField()->text(), QStringLiteral("1"));
    details.BRScopeBarDidSelectButton(bar, details.previousLapButton().get()); // nothing on the first
    EXPECT_EQ(details.indexOfLap(), 0u);
    // A unit change shows the lap in the new units at once.
    AppPreferences::sharedPreferences().setUnitOptions(metric.before & ~kUnitOptionMetricDistance & ~kUnitOptionMetricSpeed);
    // 1000 m is about 0.6214 miles, shown with two decimals. The guard read its saved options
    // before this change, so its destructor still puts the right ones back.
    EXPECT_EQ(details.distanceField()->text(), QStringLiteral("0.62"));
    EXPECT_EQ(details.speedUnitLabel()->text(), AppPreferences::sharedPreferences().speedUnitName());

    // No laps: no lap, nothing to page to, an empty menu.
    LapDocument empty(0);
    ActivityLapDetailsViewController none(*empty.data, empty.activity);
    EXPECT_FALSE(none.lap());
    EXPECT_FALSE(none.previousLapButton()->enabled());
    EXPECT_FALSE(none.nextLapButton()->enabled());
    EXPECT_TRUE(none.lapsMenu()->items.empty());
    // The delegate can be called even though the button is disabled; it must not step into an
    // empty list.
    none.BRScopeBarDidSelectButton(none.scopeBarView()->bar(), none.nextLapButton().get());
    EXPECT_FALSE(none.lap());
}

TEST(LapDetails, PartTabAndRowsFollowTheTypesWords)
{
    LapDocument plain(2, QStringLiteral("Biking"));
    const KesaActivityTypePtr biking = plain.data->activityTypes()->activityTypeForId(QStringLiteral("Biking"));
    ASSERT_TRUE(biking);
    // Emptying both names takes the exercise words from the type, whatever the defaults gave it.
    biking->setExerciseName(QString());
    biking->setLocalizedExerciseName(QString());
    // Other words of the type may still give it part details, so the single tab is expected just
    // when none are left.
    if (!biking->hasPartDetails()) {
        ActivityLapDetailsViewController details(*plain.data, plain.activity);
        EXPECT_EQ(details.tabView()->count(), 1) << "no part tab";
    }

    LapDocument grouped(2, QStringLiteral("Grouped"));
    auto type = grouped.data->activityTypes()->activityTypeForIdOrName(QStringLiteral("Grouped"), true);
    ASSERT_TRUE(type);
    type->setActivityPartName(QStringLiteral("Set"));
    type->setExerciseGroupName(QStringLiteral("Group"));
    // The activity was made with the type's name, while the type is found by its id, which may
    // differ.
    grouped.activity->setActivityTypeId(type->uniqueId());
    // The row checks below mean something just for a type with a group and no exercise, so both
    // are made certain first.
    ASSERT_FALSE(type->hasExercise());
    ASSERT_TRUE(type->hasExerciseGroup());
    ActivityLapDetailsViewController details(*grouped.data, grouped.activity);
    ASSERT_EQ(details.tabView()->count(), 2);
    // isHidden() reads the widget's own flag and works in a view that was never shown; isVisible()
    // would be false for both rows.
    EXPECT_TRUE(details.partRowLabel(LapViewRules::ExerciseRow)->isHidden());
    EXPECT_FALSE(details.partRowLabel(LapViewRules::GroupRow)->isHidden());
    EXPECT_EQ(details.partRowLabel(LapViewRules::GroupRow)->y(), 10) << "in the exercise row's place";
}

TEST(LapDetails, SpeedOrPaceAndTheLock)
{
    LapDocument doc(2, QStringLiteral("Running"));
    ActivityLapDetailsViewController details(*doc.data, doc.activity);
    // The form shown first depends on the activity type, so the checks are written relative to it
    // and hold for either default.
    const bool pace = doc.data->activityTypes()->usesPaceForActivityType(QStringLiteral("Running"));
    // isVisibleTo() tells whether the field would show once the view is shown, so no window has to
    // open.
    EXPECT_EQ(details.averagePaceField()->isVisibleTo(details.view()), pace);
    EXPECT_EQ(details.averageSpeedField()->isVisibleTo(details.view()), !pace);
    details.toggleVelocityDisplay();
    EXPECT_EQ(details.averagePaceField()->isVisibleTo(details.view()), !pace);
    // The button names the form it leads to. If pace came first, speed is showing now and the
    // button offers pace.
    EXPECT_EQ(details.toggleSpeedPaceButton()->text(),
              platform::localized(pace ? QStringLiteral("UI-BTN:Show as Pace") : QStringLiteral("UI-BTN:Show as Speed")));
    details.toggleVelocityDisplay();
    EXPECT_FALSE(details.distanceField()->isReadOnly());
    // The lock is kept in the activity, not in the view: the toggle changes editable(), and the
    // fields follow.
    details.toggleLock();
    EXPECT_FALSE(doc.activity->editable());
    EXPECT_TRUE(details.distanceField()->isReadOnly());
}

TEST(LapPopovers, SwitchingFormReopensTheOtherFormLaterAndAltInvertsOnce)
{
    // Created before the presenter, so the animations and delays started below run on this clock
    // and not on real time.
    testsupport::SteppedClock clock;
    LapDocument doc(4);
    RecordingWindow window;
    window.window.show();
    AppPreferences& preferences = AppPreferences::sharedPreferences();
    const bool before = preferences.showActivityLapDetailsWindow();
    // Makes the grid the form that opens first, whatever the stored setting was.
    preferences.setShowActivityLapDetailsWindow(false);
    {
        // The inner block ends the presenter before the setting is put back.
        ActivityLapsPresenter presenter(doc.data, doc.preferences, &window);
        ASSERT_TRUE(presenter.showLapsForActivity(doc.activity, false));
        auto* grid = dynamic_cast<ActivityLapsWindowController*>(presenter.current().get());
        ASSERT_TRUE(grid);
        clock.advance(1.0);
        grid->content().switchButton()->window()->show();
        testsupport::clickAt(grid->content().switchButton());
        EXPECT_TRUE(preferences.showActivityLapDetailsWindow());
        // Steps of 1 ms find the moment of closing to within 1 ms, which the delay check below
        // depends on. The limit of 1000 steps ends the loop if the popover never closes.
        for (int step = 0; step < 1000 && window.closed.empty(); ++step) clock.advance(0.001); // the close animation
        ASSERT_EQ(window.closed.size(), 1u);
        EXPECT_FALSE(presenter.current());
        // Closing fell somewhere within the last step, so 8 to 9 ms have passed now, and 11 to 12
        // ms after the next advance: one on each side of 10 ms.
        clock.advance(0.008);
        EXPECT_FALSE(presenter.current()) << "not before 0.01 s";
        clock.advance(0.003);
        auto* details = dynamic_cast<ActivityLapDetailsWindowController*>(presenter.current().get());
        ASSERT_TRUE(details) << "the details of the same activity 0.01 s later";
        EXPECT_EQ(details->activity(), doc.activity);

        // Alt held: the other form once, the setting unchanged.
        ASSERT_TRUE(presenter.showLapsForActivity(doc.activity, true));
        // The details popover was still open, so the call replaces it instead of refusing. The
        // setting says details, and Alt turns that into the grid.
        EXPECT_TRUE(dynamic_cast<ActivityLapsWindowController*>(presenter.current().get()));
        EXPECT_TRUE(preferences.showActivityLapDetailsWindow());
        clock.advance(1.0);
        ASSERT_TRUE(presenter.showLapsForActivity(doc.activity, false));
        // Without Alt the setting decides again, so the inversion was not remembered.
        EXPECT_TRUE(dynamic_cast<ActivityLapDetailsWindowController*>(presenter.current().get()));
        clock.advance(1.0);
    }
    preferences.setShowActivityLapDetailsWindow(before);
}

// ---- weather --------------------------------------------------------------------------------------

// The shared weather client pointed at a fake service on 127.0.0.1 while the test runs.
class WeatherPopoverTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The store in memory is in place before configure() sets a key, so the user's own keyring
        // is left out of it.
        platform::SecretStore::setShared(std::make_shared<platform::InMemorySecretStore>());
        // The local server speaks plain http, so this permission is given before the client gets
        // the server's address.
        BRWeatherForecastManager::setAllowsPlainHTTPToLoopbackForTesting(true);
        configure(true);
        QFile file(testsupport::fixturePath(QStringLiteral("weather/heavy_rain.json")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        server.body = file.readAll();
    }
    void TearDown() override { configure(false); }
    // Key and address are set or emptied together. With both empty the popover treats the service
    // as not set up and shows its label for that.
    void configure(bool on)
    {
        BRWeatherForecastManager& client = BRWeatherForecastManager::sharedManager();
        client.setAPIKey(on ? QStringLiteral("0123456789abcdef0123456789abcdef") : QString());
        client.setBaseURL(on ? server.url(QStringLiteral("/forecast/")) : QUrl());
    }
    // The controller is given the data object and not its shared pointer, so doc has to outlive
    // the popover. There is no parent window and no anchor.
    static std::shared_ptr<WeatherDetailsWindowController> popover(LapDocument& doc)
    {
        return std::make_shared<WeatherDetailsWindowController>(*doc.data, doc.activity, nullptr, QRectF());
    }
    // The test framework builds a new fixture for each test, so the request list starts empty and
    // the status and held answers do not carry over.
    testsupport::LocalHttpServer server;
};

TEST_F(WeatherPopoverTest, AnEmptyRecordWithAStartLocationIsFetchedOnceAtOpening)
{
    LapDocument doc(0);
    // The location has to be there before the popover is built, because the fetch starts at
    // opening.
    doc.activity->setStartLocation(std::make_shared<GeoCoordinate>(47.5, 8.25, 0, 0));
    const auto window = popover(doc);
    WeatherDetailsViewController& content = window->content();
    // No event has been processed yet, so the request is still running and the form shows its
    // waiting state.
    EXPECT_FALSE(content.progressIndicator()->isHidden());
    EXPECT_TRUE(content.manualButton()->isHidden());
    EXPECT_TRUE(content.refetchButton()->isHidden());
    ASSERT_TRUE(testsupport::runUntil([&] { return !content.model()->fetchingData(); }));
    // The reply fills the record; if that started a fetch of its own, a second request would
    // appear here.
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(doc.activity->weatherData()->condition(), QStringLiteral("heavy rain"));
    EXPECT_TRUE(content.progressIndicator()->isHidden());
    EXPECT_TRUE(content.refetchButton()->isHidden()) << "no fetch again after success";
    WeatherDataViewController& data = content.recordedWeatherController();
    EXPECT_TRUE(data.messageLabel()->isHidden());
    EXPECT_FALSE(data.conditionsModifierSegment()->isHidden());
    // Segments count from 0, so "heavy rain" selects the third one.
    EXPECT_EQ(data.selectedModifierSegment(), 2);
    // Weather that was fetched can be undone like an edit; the setup cleared the stack, so this
    // name comes from the fetch.
    EXPECT_EQ(doc.undo.undoActionName(), QStringLiteral("Weather"));
}

TEST_F(WeatherPopoverTest, WithoutLocationOrServiceNothingIsSentAndManualEntryFillsTheRecord)
{
    // Two ways to have nothing to ask for: a service without a start location, then a location
    // without a service.
    for (bool configured : {true, false}) {
        SCOPED_TRACE(configured);
        configure(configured);
        LapDocument doc(0);
        if (!configured) doc.activity->setStartLocation(std::make_shared<GeoCoordinate>(47.5, 8.25, 0, 0));
        const auto window = popover(doc);
        WeatherDetailsViewController& content = window->content();
        WeatherDataViewController& data = content.recordedWeatherController();
        EXPECT_FALSE(content.model()->fetchingData());
        EXPECT_FALSE(data.messageLabel()->isHidden());
        EXPECT_EQ(data.messageLabel()->text(), QStringLiteral("No weather data recorded."));
        EXPECT_EQ(testsupport::unreadableTexts(*data.view()), QStringList()) << "the message lies over no row";
        EXPECT_FALSE(content.manualButton()->isHidden());
        EXPECT_TRUE(content.refetchButton()->isHidden());
        // This label tells the two rounds apart: it is hidden while the service is configured.
        EXPECT_EQ(content.notSetUpLabel()->isHidden(), configured);
        content.manualButton()->window()->show();
        testsupport::clickAt(content.manualButton());
        // Manual entry writes starting values into the record, which makes it non-empty, so the
        // message and the button go away.
        EXPECT_EQ(doc.activity->weatherData()->condition(), QStringLiteral("clear"));
        EXPECT_EQ(doc.activity->weatherData()->windDirection(), QStringLiteral("NONE"));
        EXPECT_TRUE(content.manualButton()->isHidden());
        EXPECT_TRUE(data.messageLabel()->isHidden());
    }
    // A request that was started by mistake would need the event loop to reach the server, so the
    // loop is run before the list is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(server.requests.isEmpty());
}

TEST_F(WeatherPopoverTest, ChoosingConditionsAndModifiers)
{
    LapDocument doc(0);
    const KesaWeatherDataPtr record = doc.activity->weatherData();
    // One value is enough to make the record non-empty, so the rows show instead of the message
    // while the condition stays unset.
    record->setTemperature(12);
    const auto window = popover(doc);
    WeatherDataViewController& data = window->content().recordedWeatherController();
    const auto& groups = AppPreferences::sharedPreferences().weatherCarouselData();
    // The group is looked up by condition because its index depends on the data in the settings.
    const auto rain = WeatherViewRules::selectionForCondition(groups, QStringLiteral("rain"), false);
    ASSERT_TRUE(rain.group);
    EXPECT_FALSE(data.conditionsPopupButton()->isHidden());
    EXPECT_TRUE(data.conditionField()->isHidden());

    // A three-entry group chosen with no segment selected: its middle entry; then heavy.
    EXPECT_FALSE(data.selectedModifierSegment());
    // With no segment to keep, the middle of the three entries is taken: index 1, plain "rain".
    data.selectCondition(int(*rain.group));
    EXPECT_EQ(record->condition(), QStringLiteral("rain"));
    EXPECT_EQ(data.selectedModifierSegment(), 1);
    EXPECT_FALSE(data.conditionsModifierSegment()->isHidden());
    data.conditionModifierSelected(2);
    EXPECT_EQ(record->condition(), QStringLiteral("heavy rain"));
    // The modifier moves within the group, so the popup stays on the same row.
    EXPECT_EQ(data.conditionsPopupButton()->currentIndex(), int(*rain.group));
    EXPECT_FALSE(data.conditionImage()->pixmap().isNull());

    // A condition no group knows shows the last group ("unknown") without modifier.
    record->setCondition(QStringLiteral("green sky"));
    // The record was changed directly and not through the popover, so the view has to follow it by
    // itself.
    EXPECT_EQ(data.conditionsPopupButton()->currentIndex(), int(groups.size()) - 1);
    EXPECT_TRUE(data.conditionsModifierSegment()->isHidden());
}

TEST_F(WeatherPopoverTest, UnitsNauticalWindAndAUnitChangeAtOnce)
{
    LapDocument doc(0, QStringLiteral("Sailing"));
    const KesaActivityTypePtr sailing = doc.data->activityTypes()->activityTypeForIdOrName(QStringLiteral("Sailing"), true);
    // The type is prepared before the popover opens, so the wind is in knots from the first
    // display.
    sailing->setUsesNauticalUnits(true);
    doc.activity->setActivityTypeId(sailing->uniqueId());
    const KesaWeatherDataPtr record = doc.activity->weatherData();
    // The record keeps Celsius and metres per second whatever units are shown; the fields convert
    // for display.
    record->setTemperature(30);
    record->setHumidity(70);
    record->setWindSpeed(10);
    record->setCondition(QStringLiteral("clear"));
    UnitsFromSettings source;
    AppPreferences& preferences = AppPreferences::sharedPreferences();
    const int64_t before = preferences.unitOptions();
    preferences.setUnitOptions(before | kUnitOptionMetricTemperature | kUnitOptionMetricDistance);
    const auto window = popover(doc);
    WeatherDataViewController& data = window->content().recordedWeatherController();
    EXPECT_EQ(data.windSpeedUnitLabel()->text(), preferences.nauticalSpeedUnitName());
    // 10 * 3600 / 1852 is about 19.438. The metric distance option is on, yet the nautical type
    // takes precedence.
    EXPECT_EQ(data.windSpeedField()->text(), QStringLiteral("19.44")); // 10 m/s in knots
    const QString celsius = data.temperatureField()->text();
    const QString feelsCelsius = data.feelsLikeLabel()->text();
    EXPECT_EQ(celsius, QStringLiteral("30"));
    preferences.setUnitOptions(before & ~kUnitOptionMetricTemperature & ~kUnitOptionMetricDistance);
    // 30 * 9 / 5 + 32 = 86.
    EXPECT_EQ(data.temperatureField()->text(), QStringLiteral("86"));
    // Compared just for a change, so the test does not depend on the formula behind the felt
    // temperature.
    EXPECT_NE(data.feelsLikeLabel()->text(), feelsCelsius);
    EXPECT_EQ(data.temperatureUnitLabel()->text(), preferences.temperatureUnitName());
    preferences.setUnitOptions(before);
}

TEST_F(WeatherPopoverTest, TheMapPointFormIsReadOnlyAndAFailureKeepsTheFetchAgain)
{
    // Set before the popover is built, since its first request leaves at opening.
    server.status = 503;
    const auto point = BRMapCoordinate::mapCoordinateWithLatitude(46.95, 7.45, 0);
    // This form has a point and a name but no activity or document to write to, hence the
    // read-only fields checked below.
    const auto window = std::make_shared<WeatherDetailsWindowController>(point, QStringLiteral("Bern"), nullptr, QRectF());
    WeatherDetailsViewController& content = window->content();
    WeatherDataViewController& data = content.recordedWeatherController();
    EXPECT_EQ(content.headingField()->text(), QStringLiteral("Current conditions in Bern"));
    EXPECT_TRUE(data.conditionsPopupButton()->isHidden());
    EXPECT_FALSE(data.conditionField()->isHidden());
    EXPECT_TRUE(data.conditionsModifierSegment()->isHidden());
    EXPECT_TRUE(data.temperatureField()->isReadOnly());
    EXPECT_FALSE(data.windAngleSlider()->editable());
    EXPECT_TRUE(content.manualButton()->isHidden());
    ASSERT_TRUE(testsupport::runUntil([&] { return !content.model()->fetchingData(); }));
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_FALSE(content.refetchButton()->isHidden()) << "a failure offers the fetch again";
    // The failed reply must not leave half-filled values behind.
    EXPECT_FALSE(data.weatherData()->hasAnyWeatherInformation());

    // Fetched again, now answered: the read-only form shows the condition in its field.
    server.status = 200;
    content.refetchButton()->window()->show();
    testsupport::clickAt(content.refetchButton());
    // The wait relies on the click having started the fetch already; otherwise it would end at
    // once with the old state.
    ASSERT_TRUE(testsupport::runUntil([&] { return !content.model()->fetchingData(); }));
    // Compared with the record's own localized text, because the wording depends on the language.
    EXPECT_EQ(data.conditionField()->text(), data.weatherData()->localizedCondition());
    EXPECT_TRUE(content.refetchButton()->isHidden());
}

TEST_F(WeatherPopoverTest, AReplyAfterClosingChangesNothing)
{
    // The server keeps its answers back until releaseHeld(), so the popover can be closed with a
    // request under way.
    server.holdAnswers = true;
    LapDocument doc(0);
    doc.activity->setStartLocation(std::make_shared<GeoCoordinate>(47.5, 8.25, 0, 0));
    auto window = popover(doc);
    ASSERT_TRUE(window->content().model()->fetchingData());
    // Waits until the request has reached the server; closing earlier would test a request that
    // was never sent.
    ASSERT_TRUE(testsupport::runUntil([&] { return server.heldCount() == 1; }));
    // The popover is disconnected and dropped before the answer is let go, so the reply finds no
    // view.
    window->content().disconnectObject();
    window.reset();
    server.releaseHeld();
    // Waits until the client is done with the reply. Without this the checks below could pass
    // simply because nothing had arrived yet.
    ASSERT_TRUE(testsupport::runUntil([] { return BRWeatherForecastManager::sharedManager().runningRequestCount() == 0; }));
    EXPECT_FALSE(doc.activity->weatherData()->hasAnyWeatherInformation());
    EXPECT_FALSE(doc.undo.canUndo());
}

TEST_F(WeatherPopoverTest, AThreeLineHeadingGrowsThePopover)
{
    LapDocument doc(0);
    // With neither date nor place the heading falls back to its shortest form, which serves as the
    // height to compare with.
    doc.activity->setDate(std::nullopt);
    const auto plain = popover(doc);
    EXPECT_EQ(plain->content().headingField()->text(), QStringLiteral("Conditions in Unknown Location"));
    // The heading turns this code into the country's name, as the ending checked below shows.
    doc.activity->setRegionInfoCountryCode(QStringLiteral("CH"));
    doc.activity->setRegionInfoDivision(QStringLiteral("Graubünden"));
    doc.activity->setRegionInfoCity(QStringLiteral("Sankt Moritz Bad über dem langen See mit einem sehr langen Namen"));
    // Built anew after the region is set, while the first popover keeps its one-line height.
    const auto tall = popover(doc);
    EXPECT_TRUE(tall->content().headingField()->text().endsWith(QStringLiteral("Graubünden, Switzerland")));
    // The two heights are compared with each other because the pixels of a line depend on the
    // font.
    EXPECT_GT(tall->content().view()->height(), plain->content().view()->height());
}

} // namespace

namespace {

TEST_F(WeatherPopoverTest, TheCreditLinksOnlyToTheServicesHttpsHomePage)
{
    // The fixture has set the local server's plain http address, which gives no home page.
    EXPECT_TRUE(WeatherDetailsViewController::providerHomePage().isEmpty()) << "plain http is never opened";
    BRWeatherForecastManager::sharedManager().setBaseURL(QUrl(QStringLiteral("https://weather.example/forecast/")));
    // The path /forecast/ is dropped, leaving the root of the same host.
    EXPECT_EQ(WeatherDetailsViewController::providerHomePage(), QUrl(QStringLiteral("https://weather.example/")));
    LapDocument doc(0);
    // The record is not empty and the activity has no start location, so opening the popover sends
    // no request to this host.
    doc.activity->weatherData()->setTemperature(3);
    const auto window = popover(doc);
    // The credit takes its name from the host of the client's address.
    EXPECT_EQ(window->content().linkTextField()->stringValue(), QStringLiteral("Weather data from weather.example"));
    EXPECT_TRUE(window->content().notSetUpLabel()->isHidden());
}

} // namespace

// The dashboard over a window: periods and navigation over a fixture document, the type filter,
// the tiles' stored order, and the overlay's slides on the stepped clock.
#include "src/app/panes/DashboardActivityTypeStrip.h"
#include "src/app/panes/DashboardController.h"
#include "src/app/panes/DashboardPerformanceViewController.h"
#include "src/app/panes/DashboardStatusViewController.h"
#include "src/app/panes/DashboardViewController.h"

#include "BRFramework/BRFirstWeekday.h"
#include "BRFramework/widgets/BRValueRangesView.h"
#include "BRFramework/widgets/BRWindowContentLayout.h"
#include "platform/foundation/text/Locale.h"
#include "platform/foundation/text/TimeZone.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "support/SteppedClock.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"

#include <QApplication>
#include <QMouseEvent>
#include <gtest/gtest.h>

namespace dashboardtest {

// Built on first use and kept for the whole run. The result is dereferenced directly, so the
// system's zone data must know the name.
const platform::TimeZone& berlin()
{
    static const platform::TimeZone zone = *platform::TimeZone::fromName(QStringLiteral("Europe/Berlin"));
    return zone;
}

// Dates are wall-clock times in Berlin whatever the machine's zone: day(2026, 12, 15, 14) is 14:00
// there, which is 13:00 UTC in winter.
platform::Date day(int year, int month, int dayOfMonth, int hour = 0)
{
    platform::Calendar calendar(berlin(), platform::Locale(QStringLiteral("en_US")));
    return *calendar.dateFromComponents({.year = year, .month = month, .day = dayOfMonth, .hour = hour});
}

// A pinned zone, locale, first weekday and units; "now" is 15 December 2026, 14:00.
struct DashboardFixture : ::testing::Test {
    // Members are initialised before this body runs, so the document already exists when locale,
    // zone and weekday are pinned. Dashboards are made later, inside the tests, and see the pinned
    // values.
    DashboardFixture()
    {
        platform::Locale::setCurrent(platform::Locale(QStringLiteral("en_US")));
        platform::TimeZone::setDefaultZone(berlin());
        setCustomFirstWeekDay(2);
    }
    // The pinned values are process-wide, so they are undone here; otherwise later tests in the
    // same run would inherit them.
    ~DashboardFixture() override
    {
        setCustomFirstWeekDay(0);
        platform::TimeZone::resetDefaultZone();
        platform::Locale::resetCurrent();
    }

    // Distance and duration both follow from km: the default 10 gives 10000 and 3300. The activity
    // goes straight into the document, so a dashboard that is already open has to notice it by
    // itself.
    void run(platform::Date date, const char* type = "Running", double km = 10)
    {
        ActivityPtr a = Activity::activity();
        a->setDate(date);
        a->setActivityTypeId(QString::fromLatin1(type));
        a->setDistance(km * 1000);
        a->setDuration(km * 330);
        data->addActivitiesNotUndoable({a});
    }
    // Each call builds a new controller over the same document, so stored preferences carry over
    // while the controller's own state starts afresh. The lambda fixes "now", and the size gives
    // the tiles room to be laid out.
    std::unique_ptr<DashboardViewController> dashboard()
    {
        auto controller = std::make_unique<DashboardViewController>(data, [] { return day(2026, 12, 15, 14); });
        controller->view()->resize(1200, 800);
        return controller;
    }
    // Looks the entry up in the properties shown at this moment, which is why the tests call it
    // again after a change instead of keeping the pointer.
    const KesaDataStatusEntry* shown(KesaDataStatusKey key, DashboardViewController& c)
    {
        return c.shownProperties()->entry(key);
    }

    // Declared before the document, so metric units are in force while it is built and until after
    // it is destroyed.
    ScopedPreferredUnits units{kUnitOptionsAllMetric};
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
};

TEST_F(DashboardFixture, StoredIntervalsOutsideTheTableShowFiveWeeks)
{
    // One value below the table and one above it. The new dashboard made in each round has to read
    // the stored index and fall back to 2.
    for (int64_t stored : {-1LL, 7LL}) {
        data->preferences()->dashboardPreferences()->setIntervalIndex(stored);
        EXPECT_EQ(dashboard()->currentIntervalDescriptionIndex(), 2) << stored;
    }
    auto c = dashboard();
    c->setCurrentIntervalDescriptionIndex(5);
    // The setter writes through to the document's preferences, so a valid choice survives the
    // controller.
    EXPECT_EQ(data->preferences()->dashboardPreferences()->intervalIndex(), 5);
}

TEST_F(DashboardFixture, AnOldNewestActivityGivesTheLastPeriodWithActivities)
{
    run(day(2025, 3, 4, 9));
    run(day(2026, 6, 1, 9));
    auto c = dashboard();
    // The newest run is over six months before "now", so the period ends at that run, with its
    // 09:00 kept, instead of today. Nothing newer exists, hence no way forward, and the 2025 run
    // lies outside the five weeks.
    EXPECT_EQ(c->statusInfoToDate(), day(2026, 6, 1, 9));
    EXPECT_FALSE(c->nextEnabled());
    EXPECT_TRUE(c->previousEnabled());
    EXPECT_EQ(shown(KesaDataStatusKey::NumberOfActivities, *c)->value.toInt(), 1);

    c->scrollStatusInfo(-1); // the five weeks ending 27 April 2026: nothing, the 2025 run before
    EXPECT_EQ(c->statusInfoToDate(), day(2026, 4, 27));
    EXPECT_EQ(shown(KesaDataStatusKey::NumberOfActivities, *c)->value.toInt(), 0);
    EXPECT_TRUE(c->nextEnabled());
    // Five weeks are 35 days: 1 June back to 27 April, then forward to 1 June again. Scrolling
    // back dropped the time of day, so the end is now midnight and not the 09:00 it started from.
    c->scrollStatusInfo(1);
    EXPECT_EQ(c->statusInfoToDate(), day(2026, 6, 1)) << "forward by whole periods";
}

TEST_F(DashboardFixture, WithoutEarlierActivitiesTheShownStartIsTheOldestActivity)
{
    run(day(2026, 12, 1, 7));
    run(day(2026, 12, 10, 7));
    auto c = dashboard();
    // No end date means the period runs up to "now", as both runs are recent enough to fall into
    // it.
    EXPECT_FALSE(c->statusInfoToDate());
    EXPECT_FALSE(c->previousEnabled());
    // The period itself would begin on 11 November; the shown start moves up to the first run
    // because nothing lies before it.
    EXPECT_EQ(c->shownStart(), day(2026, 12, 1, 7));
    EXPECT_FALSE(c->shownPeriodText().isEmpty());
    EXPECT_FALSE(c->comparisonPeriodText().isEmpty());

    // An empty document: the line starts at the period's start.
    data->removeActivities(data->activities(), false);
    // 11 November to 15 December is 35 days with both ends counted: 20 in November and 15 in
    // December. The same controller is asked, so the removal has reached it without a rebuild.
    EXPECT_EQ(c->shownStart(), day(2026, 11, 11));
    EXPECT_EQ(shown(KesaDataStatusKey::NumberOfActivities, *c)->value.toInt(), 0);
}

TEST_F(DashboardFixture, TheTypeFilterNeverEmptiesAndComparesWithThePeriodBefore)
{
    run(day(2026, 12, 1, 7), "Running", 10);
    run(day(2026, 12, 2, 7), "Biking", 40);
    run(day(2026, 10, 20, 7), "Running", 5);
    auto c = dashboard();
    ASSERT_EQ(c->usedActivityTypeIds().size(), 2);
    EXPECT_EQ(c->typeStrip()->selectedIds().size(), 2) << "the strip starts with every type selected";
    EXPECT_EQ(shown(KesaDataStatusKey::TotalDistance, *c)->value.toDouble(), 50000.0);
    // The 35 days before begin on 7 October and hold just the 5 km run, so the change is (50 - 5)
    // / 5 = 9.
    EXPECT_DOUBLE_EQ(*shown(KesaDataStatusKey::TotalDistance, *c)->relativeChange, 9.0);

    c->setSelectedActivityTypeIds({QStringLiteral("Running")});
    EXPECT_EQ(shown(KesaDataStatusKey::TotalDistance, *c)->value.toDouble(), 10000.0);
    EXPECT_EQ(c->selectedActivityTypeIds(), QStringList{QStringLiteral("Running")});
    // Preferences hold the types switched off, not those switched on, so choosing Running alone
    // leaves a stored value.
    EXPECT_FALSE(data->preferences()->dashboardPreferences()->deselectedActivityTypeIds().isNull());

    // A stored set naming every type restores all.
    platform::ValueArray all;
    for (const QString& id : c->usedActivityTypeIds()) all.emplace_back(id);
    data->preferences()->dashboardPreferences()->setDeselectedActivityTypeIds(platform::Value::set(all));
    EXPECT_EQ(c->selectedActivityTypeIds(), c->usedActivityTypeIds());
    // An empty selection is taken as no filter at all: the stored set is cleared to null instead
    // of naming both types.
    c->setSelectedActivityTypeIds({});
    EXPECT_TRUE(data->preferences()->dashboardPreferences()->deselectedActivityTypeIds().isNull());
}

TEST_F(DashboardFixture, TilesKeepTheirKeysAndStoreOnlyRealMoves)
{
    run(day(2026, 12, 1, 7));
    auto c = dashboard();
    DashboardStatusViewController& tiles = *c->statusController();
    ASSERT_EQ(tiles.items().size(), 9u);
    const DashboardStatusViewController::Item& calories = tiles.items()[2];
    EXPECT_EQ(calories.key, QStringLiteral("kKesaDataStatusTotalCaloriesKey"));
    ASSERT_TRUE(calories.view);
    EXPECT_FALSE(calories.view->property()) << "no calories recorded: an empty tile";
    // A tile without a value still knows its key, which it needs to be moved or stored.
    EXPECT_EQ(calories.view->key(), QStringLiteral("kKesaDataStatusTotalCaloriesKey"));
    EXPECT_EQ(tiles.items()[0].view->geometry().topLeft(), QPoint(0, 0)) << "count at the top left";

    // Refers to the view and not to its slot, so the same tile can be handed to both moves.
    DashboardStatusInfoView& count = *tiles.items()[0].view;
    tiles.moveView(count, 0);
    EXPECT_TRUE(data->preferences()->dashboardPreferences()->infoKeys().isNull()) << "its own slot stores nothing";
    tiles.moveView(count, 4);
    EXPECT_EQ(tiles.orderedPropertyKeys().indexOf(QStringLiteral("kKesaDataStatusNumberOfActivitiesKey")), 4);
    // One real move stores the complete order of nine keys, not just the key that moved.
    EXPECT_EQ(data->preferences()->dashboardPreferences()->infoKeys().toArray().size(), 9u);

    // A NaN change (no runs in the period before) shows no change bar.
    const DashboardStatusInfoView& distance = *tiles.items()[6].view;
    EXPECT_EQ(distance.key(), QStringLiteral("kKesaDataStatusTotalDistanceKey"));
    EXPECT_TRUE(distance.gainView()->controller().ranges().empty());
    // The oldest date has no change at all, unlike the NaN above. NaN leaves the bar without
    // ranges, while a missing change is drawn as 0 and gives four.
    tiles.changePropertyForView(*tiles.items()[6].view, QStringLiteral("kKesaDataStatusOldestActivityDateKey"));
    EXPECT_EQ(tiles.items()[6].view->gainView()->controller().ranges().size(), 4u) << "a missing change reads as 0";
}

// --- overlay ---

struct RecordingDelegate final : DashboardControllerDelegate {
    // Finished slides alone are noted, so a slide that is overtaken by another leaves no entry.
    QStringList calls;
    void dashboardControllerDidFinishOrderIn(DashboardController&) override { calls << QStringLiteral("in"); }
    void dashboardControllerDidFinishOrderOut(DashboardController&) override { calls << QStringLiteral("out"); }
};

// Lies beneath the dashboard and counts the presses that get through to it.
struct Pane final : QWidget {
    using QWidget::QWidget;
    int presses = 0;
    void mousePressEvent(QMouseEvent*) override { ++presses; }
};

// Content of 900 by 600 whose top strip can be covered: covered = 52 leaves a rectangle at y = 52
// that is 548 high. Setting the field tells nobody, so the test has to announce the change itself.
struct CoveredTop final : BRWindowContentLayout {
    double covered = 0;
    QRectF contentRect() const override { return QRectF(0, 0, 900, 600); }
    QRectF contentLayoutRect() const override { return QRectF(0, covered, 900, 600 - covered); }
};

TEST_F(DashboardFixture, TheOverlaySlidesOnTheSteppedClockAndTheLaterRequestWins)
{
    testsupport::SteppedClock clock;
    QWidget window;
    window.resize(900, 600);
    auto* pane = new Pane(&window);
    pane->setGeometry(0, 0, 900, 600);
    window.show();
    RecordingDelegate delegate;
    DashboardController controller(data, &window);
    controller.setDelegate(&delegate);

    controller.orderInDashboard(false);
    DashboardBackgroundView* cover = controller.backgroundView();
    EXPECT_EQ(cover->parentWidget(), &window);
    EXPECT_EQ(cover->geometry(), QRect(0, -600, 900, 600)) << "starts above the top edge";
    // The cover travels from y = -600 to 0, so -300 is half the way. This step and the next add up
    // to 0.55, by which time the slide is over.
    clock.advance(0.3);
    EXPECT_GT(cover->y(), -300) << "ease-out: more than half the way after half the time";
    EXPECT_LT(cover->y(), 0);
    clock.advance(0.25);
    EXPECT_EQ(cover->geometry(), QRect(0, 0, 900, 600));
    EXPECT_EQ(delegate.calls, QStringList{QStringLiteral("in")});

    // Clicks over the dashboard never reach the pane beneath.
    for (QPoint at : {QPoint(5, 5), QPoint(450, 300), QPoint(880, 590)}) {
        QWidget* target = window.childAt(at);
        ASSERT_TRUE(target);
        EXPECT_TRUE(cover == target || cover->isAncestorOf(target));
        // The press is sent directly to the widget childAt found. Qt hands an ignored press on to
        // parent widgets, and the pane is a sibling of the cover, so it isn't on that path.
        QMouseEvent press(QEvent::MouseButtonPress, target->mapFrom(&window, QPointF(at)), window.mapToGlobal(QPointF(at)),
                          Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(target, &press);
    }
    EXPECT_EQ(pane->presses, 0);

    // A covered top strip keeps the dashboard below it; a change refits at once.
    auto layout = std::make_shared<CoveredTop>();
    cover->setWindowContentLayout(layout);
    EXPECT_EQ(cover->dashboardView()->geometry(), QRect(0, 0, 900, 600));
    layout->covered = 52;
    // Without this call the dashboard would keep its old rectangle, since the layout object
    // reports no change of its own.
    cover->contentLayoutDidChange();
    EXPECT_EQ(cover->dashboardView()->geometry(), QRect(0, 52, 900, 548));

    window.resize(1000, 700);
    EXPECT_EQ(cover->geometry(), QRect(0, 0, 1000, 700)) << "follows the window";

    // Out, and in again before the slide-out ends: the slide-out's end does nothing.
    controller.orderOutDashboard();
    clock.advance(0.2);
    // The slide-out has run for 0.2 and is still under way. After another 1.0 both slides would be
    // over, yet the delegate has a second "in" and no "out", and the cover is still in the window.
    controller.orderInDashboard(true);
    clock.advance(1.0);
    EXPECT_EQ(delegate.calls, (QStringList{QStringLiteral("in"), QStringLiteral("in")}));
    EXPECT_EQ(cover->parentWidget(), &window);
    EXPECT_EQ(cover->geometry(), QRect(0, 0, 1000, 700));

    controller.orderOutDashboard();
    clock.advance(0.55);
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("out"));
    // The cover is taken out of the window but not deleted: the pointer is still used here.
    EXPECT_NE(cover->parentWidget(), &window) << "removed after the slide-out";
    EXPECT_EQ(window.childAt(QPoint(450, 300)), pane);
}

TEST_F(DashboardFixture, AWindowClosedUnderAShownDashboardLeavesTheControllerSafe)
{
    run(day(2026, 12, 1, 7));
    testsupport::SteppedClock clock;
    // Held by pointer so that the window can be destroyed while the controller lives on.
    auto window = std::make_unique<QWidget>();
    window->resize(900, 600);
    window->show();
    DashboardController controller(data, window.get());
    controller.orderInDashboard(true);
    clock.advance(0.2);
    window.reset(); // the cover and the dashboard's view go with it, mid-slide
    // Runs past the slide's end, so a step that still touched the deleted cover would show up
    // here.
    clock.advance(1.0);
    // Asks for an animated update although no view is left to animate.
    controller.dashboardViewController().updateActivityInfoWithToDate(std::nullopt, 2, true);
    run(day(2026, 12, 2, 7)); // the document still tells the controller, which has no view to update
    // Both December runs are counted, so the properties are still kept up to date after the views
    // have gone.
    EXPECT_EQ(controller.dashboardViewController().shownProperties()->entry(KesaDataStatusKey::NumberOfActivities)->value.toInt(), 2);
}

} // namespace dashboardtest

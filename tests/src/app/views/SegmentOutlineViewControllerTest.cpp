/*
 * Checks how a segment outline turns a document's activities into segment rows with pass rows
 * beneath them, and how filtering, header sorting, selection, notifications and right clicks act
 * on that tree. A test builds its own SegmentsShown, which supplies the document, the controller
 * and a host window, and then calls activateView, because the tree stays empty until then. Results
 * are read back through the controller's model, current selection and rebuild count. Segment
 * changes are simulated by posting to the default notification center with the document's segment
 * collection as the sender.
 */
#include "src/app/views/SegmentOutlineViewController.h"

#include "platform/foundation/text/Predicate.h"
#include "src/core/store/collections/KesaSegments.h"
#include "tests/scenes/BrowseFixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <gtest/gtest.h>

using platform::Value;
using platform::ValueArray;

namespace {

// 12 activities, 4 segments, each activity passing two segments (3 passes of each segment... in turn).
struct SegmentsShown {
    SegmentsShown()
    {
        browsefixture::addSegmentPasses(*data, 4, 2);
        window.resize(800, 500);
        view->view()->setParent(&window);
        view->view()->setGeometry(0, 0, 800, 500);
        view->setDelegate(&window);
        // The action captures this, so the fixture must stay where it was built while the
        // controller can still report.
        view->setChangeAction([this](QObject*) { ++reports; });
        window.show();
    }
    const platform::ArrayControllerItemModel& model() const { return *view->model(); }
    // Declared before view because members are initialized in declaration order and the controller
    // is built from this document.
    std::shared_ptr<KesaData> data = browsefixture::document(12, 10);
    std::unique_ptr<SegmentOutlineViewController> view =
        std::make_unique<SegmentOutlineViewController>(data, std::make_shared<KesaDocumentPreferences>());
    // Destroyed before view, since members go in reverse order; as the Qt parent it takes the
    // controller's widget with it.
    QWidget window;
    int reports = 0;
};

// Matches activities whose location equals the given text exactly, for use with
// setFilterPredicate.
platform::PredicatePtr onlyLocation(const QString& location)
{
    return platform::ComparisonPredicate::keyPathComparison(QStringLiteral("location"),
                                                            platform::ComparisonPredicate::Operator::EqualTo, Value(location));
}

} // namespace

TEST(SegmentOutlineView, FilterRemovesAndReturnsRowsKeepingNodesExpansionAndSelection)
{
    SegmentsShown s;
    s.view->activateView(true, nullptr, std::nullopt);
    ASSERT_EQ(s.model().rowCount(), 4);
    // Kept as a bare address so the later comparison proves that the node itself was reused, not
    // rebuilt with equal content.
    const SegmentTreeNode* firstSegment = s.view->rootNode()->items()[0].get();
    BROutlineView& outline = *s.view->outlineView();
    outline.expand(s.model().index(0, 0));
    const ActivityPtr chosen = s.data->activities()[0];
    s.view->setCurrentSelection({Value(chosen)});
    // The activity passes two segments and so has two rows, yet the selection must list it once.
    ASSERT_EQ(s.view->currentSelection().size(), 1u);

    // An unrelated change of the filtered activities: the same nodes, still expanded and selected.
    s.view->setFilterPredicate(platform::Predicate::truePredicate());
    EXPECT_EQ(s.view->rootNode()->items()[0].get(), firstSegment);
    EXPECT_TRUE(outline.isExpanded(s.model().index(0, 0)));
    ASSERT_EQ(s.view->currentSelection().size(), 1u);
    EXPECT_EQ(s.view->currentSelection()[0].toObject<Activity>(), chosen);

    // One activity left: only the two segments it passes; widening brings the others back.
    s.view->setFilterPredicate(onlyLocation(QStringLiteral("Loop 1")));
    EXPECT_EQ(s.model().rowCount(), 2);
    // A null predicate means no filter, so the row count goes from 2 back to 4.
    s.view->setFilterPredicate(nullptr);
    EXPECT_EQ(s.model().rowCount(), 4);
}

// A click on a column header orders the passes under each segment by that column too.
TEST(SegmentOutlineView, PassesFollowTheHeaderSort)
{
    SegmentsShown s;
    s.view->activateView(true, nullptr, std::nullopt);
    BROutlineView& outline = *s.view->outlineView();
    // Reads the durations in displayed order from the model on each call, so it has to run again
    // after every sort.
    const auto durationsUnderFirstSegment = [&] {
        std::vector<double> durations;
        const QModelIndex segment = s.model().index(0, 0);
        for (int row = 0; row < s.model().rowCount(segment); ++row)
            durations.push_back(s.model().objectAtIndex(s.model().index(row, 0, segment)).toObject<platform::Object>()
                                    ->valueForKey(QStringLiteral("duration")).toDouble());
        return durations;
    };
    outline.expand(s.model().index(0, 0));
    const int durationColumn = s.model().columnWithIdentifier(QStringLiteral("duration"));
    ASSERT_GE(durationColumn, 0);
    // Both directions are tried because the passes might already lie in one of them before any
    // sorting.
    for (const Qt::SortOrder order : {Qt::DescendingOrder, Qt::AscendingOrder}) {
        outline.sortByColumn(durationColumn, order);
        const std::vector<double> durations = durationsUnderFirstSegment();
        ASSERT_GE(durations.size(), 2u);
        // Equal durations would count as sorted either way, so the ends must differ for the checks
        // below to mean anything.
        EXPECT_NE(durations.front(), durations.back()) << "the fixture's passes differ in duration";
        // Descending order is checked by reading backwards: 30, 20, 10 becomes 10, 20, 30, which
        // is_sorted accepts.
        if (order == Qt::DescendingOrder) EXPECT_TRUE(std::is_sorted(durations.rbegin(), durations.rend()));
        else EXPECT_TRUE(std::is_sorted(durations.begin(), durations.end()));
    }
}

TEST(SegmentOutlineView, SegmentRowsReportNoActivityButLimitToTheirPasses)
{
    SegmentsShown s;
    s.view->activateView(true, nullptr, std::nullopt);
    const QModelIndex segmentRow = s.model().index(0, 0);
    // Drops reports made while the view was being activated, so that the selection below is
    // counted alone.
    s.reports = 0;
    s.view->outlineView()->selectionModel()->select(segmentRow, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    EXPECT_EQ(s.reports, 1);
    EXPECT_TRUE(s.view->currentSelection().empty()) << "a segment row alone selects no activity";
    ValueArray all;
    for (const ActivityPtr& a : s.data->activities()) all.push_back(Value(a));
    const ValueArray limited = s.view->limitActivitiesToSelectedSegments(all);
    // The sizes agree because no activity passes this segment twice; a repeated pass would add a
    // row but no further activity.
    EXPECT_EQ(int(limited.size()), s.model().rowCount(segmentRow)) << "each pass of that segment is another activity";
    EXPECT_TRUE(s.view->limitActivitiesToSelectedSegments({}).empty());
}

// Hidden here means that activateView has not been called; the fixture's host window is already on
// screen.
TEST(SegmentOutlineView, NotificationsWhileHiddenRebuildNothing)
{
    SegmentsShown s;
    s.view->view();
    // Taken as a baseline, so the test does not depend on how many rebuilds setting up the
    // controller needs.
    const int before = s.view->rebuildCount();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(kKesaSegmentAddedNotificationName, s.data->segments().get());
    EXPECT_EQ(s.view->rebuildCount(), before) << "hidden: nothing rebuilt";
    EXPECT_TRUE(s.view->rootNode()->items().empty());
    s.view->activateView(true, nullptr, std::nullopt);
    EXPECT_EQ(s.model().rowCount(), 4) << "showing rebuilds from the activities";
    const int shown = s.view->rebuildCount();
    center.post(kKesaSegmentRemovedNotificationName, s.data->segments().get());
    // The post removes no segment; it only has to cause at least one more rebuild now that the
    // view is active.
    EXPECT_GT(s.view->rebuildCount(), shown);
}

// A right click on the outline shows the activity menu (the same items as the other views').
TEST(SegmentOutlineView, ARightClickShowsTheActivityMenu)
{
    SegmentsShown shown;
    shown.view->activateView(true, nullptr, std::nullopt);
    QCoreApplication::processEvents();
    QWidget* viewport = shown.view->outlineView()->viewport();
    QStringList titles;
    // Queued before the event is sent, because the titles are compared right after sendEvent
    // returns: the timer has to fire inside the event loop that the open menu runs. Closing the
    // menu ends that loop and lets sendEvent return.
    QTimer::singleShot(0, [&] {
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            for (QAction* action : menu->actions())
                if (!action->isSeparator()) titles << action->text();
            menu->close();
        }
    });
    // The event carries the same point twice, in viewport and in screen coordinates, and goes to
    // the viewport because that is the widget a scroll area takes mouse input through.
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 10), viewport->mapToGlobal(QPoint(40, 10)));
    QApplication::sendEvent(viewport, &event);
    QStringList expected;
    const platform::PopupMenuPtr menu = shown.view->activityMenu();
    for (const platform::PopupMenuItem& item : menu->items)
        if (!item.isSeparator) expected << item.title;
    // Without this check, a menu that never opened would pass if the expected list were empty too.
    EXPECT_FALSE(titles.isEmpty());
    EXPECT_EQ(titles, expected);
}

// The track-point editor: which activity it edits, cell edits as undoable changes that undo
// without writing back, forced stops and split points, trimming, restoring and splitting with
// their enabling, the row and map selections following each other, and the stored column setup.
#include "src/app/panes/TrackEditorViewController.h"

#include "BRFramework/BRColors.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/dispatch/UndoManager.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/store/collections/KesaSegments.h"
#include "src/core/store/KesaData.h"
#include "support/TestSupport.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"
#include "support/ClickAt.h"

#include <QHeaderView>
#include <QItemSelectionModel>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>
#include <gtest/gtest.h>

namespace {

// Builds a track that climbs steadily north, so expected values follow from the index. Point 2 of
// the first activity, for example, has latitude 47.002, heart rate 102, distance 220 and a time 20
// seconds after the start.
ActivityPtr activityWithPoints(int count, double startLatitude)
{
    TrackPointVector track;
    for (int i = 0; i < count; ++i) {
        TrackPointValues values;
        values.timeStamp = platform::Date(7.4e8 + 10.0 * i);
        // A step of 0.001 degrees of latitude is about 111 metres on the ground, close to the 110
        // metres that the stored distance grows by.
        values.latitude = startLatitude + 0.001 * i;
        values.longitude = 8.0;
        values.altitude = 400 + i;
        values.heartrate = 100 + i;
        values.distance = 110.0 * i;
        track.emplace_back(values);
    }
    // The track is moved into the activity, so the local vector must not be read afterwards.
    ActivityPtr activity = Activity::activityWithTrack(std::move(track));
    activity->setDate(platform::Date(7.4e8));
    activity->setActivityTypeId(QStringLiteral("Running"));
    activity->updateTrackFlags();
    return activity;
}

// Counts the editor's point-selection notices.
struct SelectionNotices {
    SelectionNotices()
    {
        // The null sender means that notices from any object are heard. The callback holds this
        // object's address, so the recorder must stay where it was built until its destructor has
        // removed the observer.
        token = platform::NotificationCenter::defaultCenter().addObserver(
            kKesaDataActivityTrackPointSelectionNotificationName, nullptr,
            [this](const platform::Notification& n) { heard.push_back(n.userInfo.value(kKesaDataActivityTrackNotificationPointsKey)); });
    }
    ~SelectionNotices() { platform::NotificationCenter::defaultCenter().removeObserver(token); }
    platform::NotificationCenter::Token token;
    std::vector<platform::Value> heard;
};

// Gives each test an editor in a visible window with two activities, of six and four points, and
// the first one selected. The editor, the data and the tests share one undo manager, so a test can
// undo what the editor did.
class TrackEditorTest : public ::testing::Test {
protected:
    TrackEditorTest()
    {
        // The activities go in before the data gets its undo manager. The undo stack therefore
        // starts empty, which the later check for a single undo step relies on.
        data->addActivitiesNotUndoable({first, second});
        data->setUndoManager(&undo);
        window.resize(900, 500);
        editor->view()->setParent(&window);
        editor->view()->setGeometry(0, 0, 900, 500);
        window.show();
        editor->setCurrentSelection({platform::Value(first)});
        // Running the events here settles the showing and the selection, so a test's first edit
        // starts in an event of its own.
        testsupport::runPendingEvents();
    }
    ~TrackEditorTest() override
    {
        // The editor goes first, while the window that is its view's parent still exists. The
        // window is the last member and would otherwise be destroyed before the editor, taking the
        // child view with it.
        editor.reset();
        // The data holds a plain pointer to the undo manager; clearing it leaves nothing dangling
        // should the data outlive the fixture.
        data->setUndoManager(nullptr);
    }
    TrackPointTableModel& model() { return *editor->model(); }
    // Finds a cell by the column's key, so the tests do not depend on the order of the columns.
    QModelIndex cell(int row, const char* column) { return model().index(row, TrackPointTableModel::columnOf(QLatin1String(column))); }
    // Replaces the selection by clearing it and then adding one row at a time. Observers can
    // therefore hear several changes from one call, and tests should look at the last of them.
    void selectRows(std::initializer_list<int> rows)
    {
        QItemSelectionModel* selection = editor->outlineView()->selectionModel();
        selection->clearSelection();
        for (int row : rows) selection->select(model().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    // Returns a reference into the activity's track. Read it at once and do not keep it across a
    // trim, an undo or anything else that may rebuild the track.
    const TrackPoint& pointOf(const ActivityPtr& activity, int index) { return (*activity->track())[size_t(index)]; }
    // Ends the event's undo group.
    void endEvent() { testsupport::runPendingEvents(); }

    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    // The order of these members matters: the editor's initialiser uses the data, the settings and
    // the undo manager, so all three have to be declared before it.
    platform::UndoManager undo;
    std::shared_ptr<KesaData> data = std::make_shared<KesaData>();
    ActivityPtr first = activityWithPoints(6, 47.0);
    ActivityPtr second = activityWithPoints(4, 46.0);
    std::shared_ptr<KesaDocumentPreferences> settings = std::make_shared<KesaDocumentPreferences>();
    std::unique_ptr<TrackEditorViewController> editor = std::make_unique<TrackEditorViewController>(data, settings, &undo);
    QWidget window;
};

} // namespace

TEST_F(TrackEditorTest, EditsTheFirstSelectedActivityAndKeepsItForNone)
{
    EXPECT_EQ(editor->activity(), first);
    EXPECT_EQ(model().rowCount(), 6);
    EXPECT_TRUE(editor->noDataLabel()->isHidden());
    EXPECT_FALSE(editor->dateField()->text().isEmpty());

    // The order of the selection decides, not the order in the data: second is named first, so its
    // four points replace the six.
    editor->setCurrentSelection({platform::Value(second), platform::Value(first)});
    EXPECT_EQ(editor->activity(), second);
    EXPECT_EQ(model().rowCount(), 4);
    // An empty selection is ignored and the editor goes on reporting the activity it holds.
    editor->setCurrentSelection({});
    EXPECT_EQ(editor->activity(), second);
    ASSERT_EQ(editor->currentSelection().size(), 1u);
    EXPECT_EQ(editor->currentSelection()[0].toObject<Activity>(), second);

    // Deactivated: no activity, no rows, the label without data.
    editor->activateView(false, nullptr, std::nullopt);
    EXPECT_EQ(editor->activity(), nullptr);
    EXPECT_EQ(model().rowCount(), 0);
    EXPECT_FALSE(editor->noDataLabel()->isHidden());
    // Deactivating clears the kept selection too, unlike the empty selection above.
    EXPECT_TRUE(editor->currentSelection().empty());
}

TEST_F(TrackEditorTest, ACellEditIsOneUndoStepThatUndoesWithoutWritingAndTurnsTheRowRed)
{
    // The normal colour is read before the edit, to show afterwards that the neighbouring row has
    // kept it.
    const QColor normal = model().data(cell(2, "heartrate"), Qt::ForegroundRole).value<QColor>();
    ASSERT_TRUE(model().flags(cell(2, "heartrate")) & Qt::ItemIsEditable);
    ASSERT_TRUE(model().setData(cell(2, "heartrate"), 150, Qt::EditRole));
    // Closing the group here makes the edit a step of its own, which undo() below can take back
    // alone.
    endEvent();
    EXPECT_EQ(pointOf(first, 2).heartrate(), 150);
    EXPECT_EQ(model().data(cell(2, "heartrate"), Qt::DisplayRole).toString(), QStringLiteral("150"));
    EXPECT_EQ(undo.undoActionName(), platform::localized(QStringLiteral("UNDO:Change Track")));
    EXPECT_EQ(model().data(cell(2, "heartrate"), Qt::ForegroundRole).value<QColor>(), BRColors::redColor().toQColor());
    EXPECT_EQ(model().data(cell(1, "heartrate"), Qt::ForegroundRole).value<QColor>(), normal);

    undo.undo();
    // The original value of point 2 is 100 + 2.
    EXPECT_EQ(pointOf(first, 2).heartrate(), 102);
    EXPECT_EQ(model().data(cell(2, "heartrate"), Qt::DisplayRole).toString(), QStringLiteral("102"));
    // The fixture left the stack empty, so a single undo has to empty it again. A write made
    // during the undo could have registered a new step.
    EXPECT_FALSE(undo.canUndo()) << "one step, and nothing written while undoing";
    EXPECT_TRUE(undo.canRedo());
    undo.redo();
    EXPECT_EQ(pointOf(first, 2).heartrate(), 150);

    // An edited position moves the running distance of every later row.
    const double before = model().proxyAt(5).distanceFromStart.value();
    // Moving point 3 from 47.003 to 47.01 makes the leg from point 2 about 890 metres and the leg
    // to point 4 about 670. Together they were about 220, so the total grows by some 1300 metres,
    // well over the 1000 asked for.
    ASSERT_TRUE(model().setData(cell(3, "latitude"), 47.01, Qt::EditRole));
    EXPECT_GT(model().proxyAt(5).distanceFromStart.value(), before + 1000.0);
    // Displayed in the unit of the settings: kilometres for distances.
    EXPECT_EQ(model().data(cell(1, "distance"), Qt::DisplayRole).toString(), QStringLiteral("0.110"));
}

TEST_F(TrackEditorTest, ACellEditIsAnnouncedOnceAndAdvancesTheCounterAsEachOfItsStepsWould)
{
    // The counter is stored with the activity: it advances by one for each step (the point's
    // backup, the value, a forced stop's stop flag), while observers hear of the edit once.
    struct Case {
        const char* name;
        int row;
        const char* column;
        QVariant value;
        int role;
        // How far the counter must move for this one edit, however few notices are sent.
        int64_t counterSteps;
    };
    // The order of the cases matters. The second depends on the backup that the first one made, so
    // it counts one step; the third uses row 3, which has no backup yet, and counts 1 + 1 + 1 = 3.
    const Case cases[] = {
        {"first edit of a point: backup and value", 2, "heartrate", 150, Qt::EditRole, 2},
        {"the same point again: the value only", 2, "heartrate", 151, Qt::EditRole, 1},
        {"forced stop: backup, forced stop and stop", 3, "isForcedStop", Qt::Checked, Qt::CheckStateRole, 3},
    };
    std::vector<platform::ValueDictionary> notices;
    // Naming the activity as sender keeps out track changes of the other one.
    const auto token = platform::NotificationCenter::defaultCenter().addObserver(
        kKesaDataActivityTrackChangeNotificationName, first.get(),
        [&](const platform::Notification& n) { notices.push_back(n.userInfo); });
    std::vector<int64_t> countersSeen;
    const auto counter = first->addObserver(
        [&](const QString&, platform::Object*, const platform::ValueDictionary&, const void*) {
            // The counter is read inside the callback, so a notice sent halfway through the edit
            // would record an intermediate value.
            countersSeen.push_back(first->trackChangeCounter());
        },
        QStringLiteral("trackChangeCounter"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        notices.clear();
        countersSeen.clear();
        const int64_t before = first->trackChangeCounter();
        ASSERT_TRUE(model().setData(cell(c.row, c.column), c.value, c.role));
        // The event ends before anything is counted, so notices that arrive late are included.
        endEvent();
        EXPECT_EQ(first->trackChangeCounter(), before + c.counterSteps);
        // One call is expected even where the counter moves by three: from n, observers see n + 3
        // and not n + 1 or n + 2.
        ASSERT_EQ(countersSeen.size(), 1u);
        EXPECT_EQ(countersSeen[0], before + c.counterSteps) << "observers see the final value";
        ASSERT_EQ(notices.size(), 1u);
        const platform::ValueArray indexes = notices[0].value(kKesaDataActivityTrackNotificationPointsKey).toArray();
        ASSERT_EQ(indexes.size(), 1u);
        // The notice names the changed point by its index in the track, which here equals the row.
        EXPECT_EQ(indexes[0].toInt(), c.row);
    }
    // Both callbacks refer to local variables of this test, so they have to be removed before
    // those go out of scope.
    first->removeObserver(counter.get());
    platform::NotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(TrackEditorTest, WritesAreRefusedWhileAGuardStands)
{
    // While the guard is up the model leaves the point alone: the heart rate stays at 100 + 1. The
    // same call goes through once the guard is down, which shows that the guard alone stopped it.
    editor->setExternalUpdateOfValuesInProgress(true);
    model().setData(cell(1, "heartrate"), 170, Qt::EditRole);
    EXPECT_EQ(pointOf(first, 1).heartrate(), 101);
    editor->setExternalUpdateOfValuesInProgress(false);
    model().setData(cell(1, "heartrate"), 170, Qt::EditRole);
    EXPECT_EQ(pointOf(first, 1).heartrate(), 170);
    // Values outside a column's range are not written.
    EXPECT_FALSE(model().setData(cell(1, "latitude"), 500.0, Qt::EditRole));
}

TEST_F(TrackEditorTest, AForcedStopIsAStopAndASplitPointRebuildsTheLaps)
{
    ASSERT_TRUE(model().setData(cell(3, "isForcedStop"), Qt::Checked, Qt::CheckStateRole));
    endEvent();
    EXPECT_TRUE(pointOf(first, 3).isForcedStop());
    // Setting the forced stop also sets the plain stop flag, and the undo below has to clear both.
    EXPECT_TRUE(pointOf(first, 3).isStop());
    EXPECT_EQ(model().data(cell(3, "isForcedStop"), Qt::CheckStateRole).toInt(), Qt::Checked);
    undo.undo();
    EXPECT_FALSE(pointOf(first, 3).isForcedStop());
    EXPECT_FALSE(pointOf(first, 3).isStop()) << "both flags went in one step";

    // An activity may have no lap list at all; that counts as zero laps.
    const size_t lapsBefore = first->laps() ? first->laps()->size() : 0;
    ASSERT_TRUE(model().setData(cell(2, "isSplitPoint"), Qt::Checked, Qt::CheckStateRole));
    // The laps are checked without running events first, so they have to be rebuilt within setData
    // itself.
    ASSERT_TRUE(first->laps());
    EXPECT_GT(first->laps()->size(), lapsBefore);
}

TEST_F(TrackEditorTest, TrimAndRestoreFollowTheFirstSelectedRow)
{
    // Nothing lies before the first point, so there is nothing to trim there and no first piece to
    // split off. No point has been edited yet, so there is no backup either.
    selectRows({0});
    EXPECT_FALSE(editor->isCommandEnabled(TrackEditorCommand::TrimBefore));
    EXPECT_TRUE(editor->isCommandEnabled(TrackEditorCommand::TrimAfter));
    EXPECT_FALSE(editor->isCommandEnabled(TrackEditorCommand::RestoreFromBackup));
    EXPECT_FALSE(editor->splitButton()->isEnabled());
    // Row 5 is the last of six, so the same limits apply at the other end.
    selectRows({5});
    EXPECT_TRUE(editor->isCommandEnabled(TrackEditorCommand::TrimBefore));
    EXPECT_FALSE(editor->isCommandEnabled(TrackEditorCommand::TrimAfter));
    EXPECT_FALSE(editor->isCommandEnabled(TrackEditorCommand::SplitAt));
    // An inner point leaves a track on both sides, which is what a split needs.
    selectRows({2});
    EXPECT_TRUE(editor->splitButton()->isEnabled());

    // Restore: the edited value comes back from the backup, without a second write.
    model().setData(cell(4, "heartrate"), 180, Qt::EditRole);
    endEvent();
    // Row 1 was not edited and has no backup; one selected row with a backup is enough to allow
    // restoring.
    selectRows({4, 1});
    ASSERT_TRUE(editor->selectionHasBackups());
    editor->restoreFromBackup();
    endEvent();
    // The value from before the edit was 100 + 4.
    EXPECT_EQ(pointOf(first, 4).heartrate(), 104);
    EXPECT_EQ(undo.undoActionName(), platform::localized(QStringLiteral("UNDO:Restore Track")));

    selectRows({2});
    editor->trimBefore();
    endEvent();
    // Trimming before row 2 drops points 0 and 1 and keeps the selected one, so points 2 to 5
    // remain.
    EXPECT_EQ(first->track()->size(), 4u);
    EXPECT_EQ(model().rowCount(), 4);
    EXPECT_EQ(undo.undoActionName(), platform::localized(QStringLiteral("UNDO:Trim Track")));
    // The restore and the trim were separate events, so this takes back the trim alone and all six
    // rows return.
    undo.undo();
    EXPECT_EQ(model().rowCount(), 6);
}

TEST_F(TrackEditorTest, SplittingAsksFirstAndGivesTwoActivitiesSharingThePoint)
{
    // Clicks the first button whose role fits the answer: the accepting one for true, any other
    // for false. A failed ASSERT inside leaves just this lambda and not the whole test.
    const auto answer = [&](bool confirm) {
        QMessageBox* alert = editor->splitAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->windowModality(), Qt::WindowModal);
        for (QAbstractButton* button : alert->buttons())
            if ((alert->buttonRole(button) == QMessageBox::AcceptRole) == confirm) {
                testsupport::clickAt(button);
                break;
            }
        // The alert finishes its work through the event loop, so the outcome can be checked only
        // after the events have run.
        testsupport::runPendingEvents();
    };
    selectRows({2});
    editor->splitAt();
    answer(false);
    // Declining leaves the two activities as they were and releases the alert.
    EXPECT_EQ(data->activities().size(), 2u);
    EXPECT_EQ(editor->splitAlert(), nullptr);

    // Row 2 is still selected after the refusal, so the same split can be asked for again.
    editor->splitAt();
    answer(true);
    // Splitting adds two new activities and keeps the original: 2 + 2 = 4.
    ASSERT_EQ(data->activities().size(), 4u);
    std::vector<ActivityPtr> pieces;
    for (const ActivityPtr& activity : data->activities())
        if (activity != first && activity != second) pieces.push_back(activity);
    ASSERT_EQ(pieces.size(), 2u);
    std::sort(pieces.begin(), pieces.end(), [](const ActivityPtr& a, const ActivityPtr& b) { return a->numberOfTrackPoints() > b->numberOfTrackPoints(); });
    // The tracks have to be loaded before they are dereferenced below.
    pieces[0]->makeTrackAvailableImmediately();
    pieces[1]->makeTrackAvailableImmediately();
    // A set compares the sizes without regard to which piece came first. Six points give 3 + 4 = 7
    // because one of them is in both pieces.
    const auto sizes = std::set<size_t>{pieces[0]->track()->size(), pieces[1]->track()->size()};
    EXPECT_EQ(sizes, (std::set<size_t>{3u, 4u})) << "0 … 2 and 2 … 5";
    // The date is copied from point 2 of the original, 20 seconds after the start, and identifies
    // the shared point by its time.
    const platform::Date shared = *pointOf(first, 2).timeStamp();
    int holding = 0;
    // Each match adds 1 and a point without a time adds 0. All times in the track differ, so a
    // total of 2 means one match in each piece.
    for (const ActivityPtr& piece : pieces)
        for (const TrackPoint& point : *piece->track()) holding += point.timeStamp() && point.timeStamp()->timeIntervalSinceDate(shared) == 0;
    EXPECT_EQ(holding, 2) << "both pieces hold the point split at";
}

TEST_F(TrackEditorTest, RowAndMapSelectionsFollowEachOtherWithoutASecondNotice)
{
    SelectionNotices notices;
    selectRows({3});
    ASSERT_FALSE(notices.heard.empty());
    // Selecting may send more than one notice, since the old selection is cleared first; the last
    // one describes the final state.
    const platform::Value last = notices.heard.back();
    ASSERT_TRUE(last.isArray());
    ASSERT_EQ(last.toArray().size(), 1u);
    EXPECT_EQ(last.toArray()[0].toInt(), 3);
    editor->outlineView()->selectionModel()->clearSelection();
    // Observers must expect a null value here, not an empty array.
    EXPECT_TRUE(notices.heard.back().isNull()) << "no selected point: no list";

    // Emptying the list leaves room for just the notices that the map's selection might cause.
    notices.heard.clear();
    TrackViewManagementController manager{nullptr, std::make_shared<KesaDocumentVariableConfiguration>(), nullptr,
                                          std::make_shared<KesaSegments>(), data->activityTypes()};
    // The map's selection arrives as track indexes; it selects the rows and posts nothing.
    editor->trackViewManagementControllerDidChangeCoordinateSelection(manager, {1, 4});
    // Silence matters here: a notice sent in answer to the map's selection would pass the same
    // change back to where it came from.
    EXPECT_TRUE(notices.heard.empty());
    EXPECT_EQ(editor->selectedTrackPointIndexes(), (std::vector<int64_t>{1, 4}));
}

TEST_F(TrackEditorTest, ColumnChangesAreStoredButARestoredSetupIsNot)
{
    BROutlineView& outline = *editor->outlineView();
    // Building and showing the editor stores no setup, so a null value means that the columns have
    // not been changed.
    EXPECT_TRUE(settings->trackPointEditorColumnSetup().isNull());
    const int hr = TrackPointTableModel::columnOf(QStringLiteral("heartrate"));
    EXPECT_FALSE(outline.header()->isSectionHidden(hr));
    EXPECT_TRUE(outline.header()->isSectionHidden(TrackPointTableModel::columnOf(QStringLiteral("speedSinceLastPoint"))));
    outline.header()->resizeSection(hr, 97);
    // The stored value is kept in a local copy because the setting is cleared next.
    const platform::Value stored = settings->trackPointEditorColumnSetup();
    ASSERT_FALSE(stored.isNull());

    // With the setting empty, a restore that wrote its own changes back would show up as a value
    // that is no longer null.
    settings->setTrackPointEditorColumnSetup({});
    outline.restoreColumnSetup(stored);
    EXPECT_TRUE(settings->trackPointEditorColumnSetup().isNull());
    EXPECT_EQ(outline.header()->sectionSize(hr), 97);
}

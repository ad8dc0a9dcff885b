/*
 * Drives a publishing run to its end and checks what it tells its delegate, what it reports and
 * which pages it leaves. PagesRun builds the run and its generator with pictures and map switched
 * off, and RecordingDelegate collects the messages. After start() the tests wait until the finish
 * message has arrived, and read the recorded values after that. Cancelling, an empty list, a
 * missing folder and a blocked file each end in one report rather than in silence.
 */
#include "src/presentation/publishing/KesaPublishingRun.h"
#include "platform/foundation/text/DateFormatter.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"
#include "tests/scenes/PublishingFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Records each message before calling the optional hook, so a hook sees the lists already up to
// date. Hooks run inside the run's callback and may act on it, for example to cancel.
struct RecordingDelegate final : KesaPublishingRunDelegate {
    void publishingRunWillPublishActivity(KesaPublishingRun& run, const QString& name) override
    {
        names << name;
        if (onWill) onWill(run);
    }
    void publishingRunDidAdvance(KesaPublishingRun& run, int64_t done) override
    {
        advances.push_back(done);
        if (onAdvance) onAdvance(run, done);
    }
    void publishingRunDidFinish(KesaPublishingRun&, const KesaPublishingReport& r) override
    {
        // Counted instead of flagged, so a test can tell a second finish message from the first.
        ++finished;
        report = r;
    }
    QStringList names;
    std::vector<int64_t> advances;
    int finished = 0;
    KesaPublishingReport report;
    std::function<void(KesaPublishingRun&)> onWill;
    std::function<void(KesaPublishingRun&, int64_t)> onAdvance;
};

// A run of the activities into folder with pages only (no images), to the end.
struct PagesRun {
    PagesRun(std::vector<ActivityPtr> activities, const QString& folder)
    {
        auto preferences = publishingtest::settingsForFolder(folder);
        auto& settings = *preferences->publishingPreferences();
        settings.setCreateActivityIcon(false);
        settings.setCreateLapIcons(false);
        settings.setCreateChart(false);
        // Without a track no map library is copied. None is set here, so leaving this on would
        // bring failures the tests don't expect.
        settings.setAddTrack(false);
        run = KesaPublishingRun::create(std::make_unique<KesaPublishingGenerator>(preferences, nullptr, nullptr),
                                        std::move(activities), folder, KesaPublishingGenerator::styleSheetResourcePath());
        // The run gets the address of a member, so a PagesRun must stay where it was built and not
        // be copied or moved.
        run->setDelegate(&delegate);
    }
    bool toTheEnd()
    {
        run->start();
        // Waits for the delegate's finish message; false means it didn't arrive, which callers
        // turn into a failed assertion.
        return testsupport::runUntil([this] { return delegate.finished > 0; });
    }
    // Declared before run so that it is destroyed after it: the delegate's address stays valid
    // while this struct lets go of the run.
    RecordingDelegate delegate;
    std::shared_ptr<KesaPublishingRun> run;
};

std::vector<ActivityPtr> fiveRuns(mappane::TypedDocument& document)
{
    std::vector<ActivityPtr> runs;
    for (int i = 0; i < 5; ++i) {
        runs.push_back(publishingtest::fixtureRun(document, 20, QStringLiteral("Loop %1").arg(i + 1)));
        // Starts an hour apart give different file names without any "-2". 800000000 seconds after
        // the 2001 reference date is 2026-05-09 06:13:20 UTC, so the runs start at 06:13:20 up to
        // 10:13:20.
        runs.back()->setDate(platform::Date(800000000.0 + 3600 * i));
    }
    return runs;
}

// The pages under folder, each in its activity's own folder.
QStringList pagesIn(const QString& folder)
{
    QStringList pages;
    // The iterator's order is not defined; callers use just the number of pages.
    QDirIterator it(folder, {QStringLiteral("*.html")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) pages << it.next();
    return pages;
}

} // namespace

// Cancelling stops new activities from being taken but completes those already taken, and the
// shared files are still concluded.
TEST(PublishingRun, CancellingAfterTheFirstOfFiveKeepsWhatWasTaken)
{
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    const QString folder = testsupport::temporaryFolder();
    PagesRun run(fiveRuns(document), folder);
    // cancel() is called from within a delegate message, while the run is still at work, so the
    // run has to tolerate that.
    run.delegate.onAdvance = [](KesaPublishingRun& r, int64_t done) {
        if (done == 1) r.cancel();
    };
    ASSERT_TRUE(run.toTheEnd());
    EXPECT_TRUE(run.delegate.report.cancelled);
    // When the first activity is done, "Loop 2" has already been announced. It is therefore
    // finished and counted, giving two names, two pages and a published count of 2, while loops 3
    // to 5 never start.
    EXPECT_EQ(run.delegate.names, (QStringList{"Loop 1", "Loop 2"})) << "the second was under way when the first was written";
    EXPECT_EQ(pagesIn(folder).size(), 2);
    EXPECT_EQ(run.delegate.report.published, 2);
    EXPECT_TRUE(QFile::exists(folder + "/training-log-activity.css")) << "the style sheet is still copied";
    EXPECT_TRUE(run.delegate.report.failures.empty());
    EXPECT_EQ(run.delegate.finished, 1);
}

TEST(PublishingRun, AllActivitiesInOrderAndTheirProgress)
{
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    const QString folder = testsupport::temporaryFolder();
    PagesRun run(fiveRuns(document), folder);
    ASSERT_TRUE(run.toTheEnd());
    EXPECT_FALSE(run.delegate.report.cancelled);
    EXPECT_EQ(run.delegate.names.size(), 5);
    // Progress rises by one per activity and in order, without skipped or repeated values.
    EXPECT_EQ(run.delegate.advances, (std::vector<int64_t>{1, 2, 3, 4, 5}));
    EXPECT_EQ(pagesIn(folder).size(), 5);
}

TEST(PublishingRun, EmptyListMissingFolderAndUnwritableFile)
{
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    {
        const QString folder = testsupport::temporaryFolder();
        // With nothing to publish the run still finishes and copies the style sheet.
        PagesRun empty({}, folder);
        ASSERT_TRUE(empty.toTheEnd());
        EXPECT_EQ(empty.delegate.report.published, 0);
        EXPECT_TRUE(empty.delegate.names.isEmpty());
        EXPECT_TRUE(QFile::exists(folder + "/training-log-activity.css"));
    }
    {
        // The parent exists but "gone" does not. The run must stop before announcing any activity,
        // name the folder in its message and not create it.
        const QString missing = testsupport::temporaryFolder() + "/gone";
        PagesRun stopped(fiveRuns(document), missing);
        ASSERT_TRUE(stopped.toTheEnd());
        EXPECT_TRUE(stopped.delegate.report.stopMessage.contains(missing));
        EXPECT_TRUE(stopped.delegate.names.isEmpty());
        EXPECT_FALSE(QFile::exists(missing));
    }
    {
        const QString folder = testsupport::temporaryFolder();
        auto runs = fiveRuns(document);
        runs.resize(2);
        const QString name = KesaPublishingNames::baseName(*runs[1], KesaDocumentPublishingPreferences());
        // A folder is put where the second page belongs, so that page can't be written while the
        // first one can.
        const QString blocked = folder + "/" + name + "/" + name + ".html";
        QDir().mkpath(blocked);
        PagesRun partly(runs, folder);
        ASSERT_TRUE(partly.toTheEnd());
        ASSERT_EQ(partly.delegate.report.failures.size(), 1u);
        EXPECT_EQ(partly.delegate.report.failures[0].file, blocked);
        // An activity with a failed file still counts as published; the failures list is where the
        // difference shows.
        EXPECT_EQ(partly.delegate.report.published, 2);
    }
}

// Walks up the fallbacks one at a time: nothing, then the date, then the route, then the location.
// Each value added takes precedence over those before it, and the route is shown without the date.
TEST(PublishingRun, ProgressNameFallsBackToTheDateThenNone)
{
    // A fixed locale and UTC make the expected "2026-05-09 06:13" independent of the machine.
    platform::DateFormatter formatter(platform::Locale::posix(), platform::TimeZone::utc());
    formatter.setDateFormat(QStringLiteral("yyyy-MM-dd HH:mm"));
    const ActivityPtr activity = Activity::activity();
    activity->setDate(std::nullopt);
    EXPECT_EQ(KesaPublishingRun::progressNameForActivity(*activity, formatter), QString()) << "neither";
    activity->setDate(platform::Date(800000000.0));
    EXPECT_EQ(KesaPublishingRun::progressNameForActivity(*activity, formatter), QStringLiteral("2026-05-09 06:13"));
    activity->setRoute(QStringLiteral("Hill"));
    EXPECT_EQ(KesaPublishingRun::progressNameForActivity(*activity, formatter), QStringLiteral("Hill"));
    activity->setLocation(QStringLiteral("Lake"));
    // Checks the beginning alone, so the name may go on after the location now that a route is set
    // too.
    EXPECT_TRUE(KesaPublishingRun::progressNameForActivity(*activity, formatter).startsWith(QStringLiteral("Lake")));
}

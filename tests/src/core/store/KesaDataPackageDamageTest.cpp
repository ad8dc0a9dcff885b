// Damaged packages, as a careless disk or a hostile folder would present them: each opens with the
// damage reported or is refused with the part named, a save afterwards keeps every activity, and
// nothing outside the package is ever written or deleted.
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataPackageJournal.h"
#include "src/core/store/KesaDataPackageSave.h"
#include "src/core/store/StoreTestSupport.h"
#include "src/core/store/KesaDataPackage.h"

#include "platform/foundation/values/Compression.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/model/KesaDataTrackCoordinator.h"

#include <QFile>
#include <gtest/gtest.h>

#include <functional>

using namespace storetest;

namespace {

// Builds real packages in a temporary folder, damages them on disk, opens them through
// KesaDataPackage and compares the outcome with what the damage should cause. Damaged supplies a
// fresh package with known ids for each scenario, and the small file helpers overwrite, link or
// read back its parts. The usual course is damage, open, look at the error or at
// activityProblems(), save in place, then open again to see what the save left. Where a link or a
// path leads out of the package, a snapshot of the neighbouring folder is taken after the damage
// and compared at the end.
QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as empty, so a comparison with non-empty expected bytes
    // also fails when the file is gone.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Replaces the whole content, and counts a short write as a failure. It creates no folders, so the
// parent must exist already.
bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

// Every file and link below a folder with its contents (or link target).
std::map<QString, QByteArray> snapshot(const QString& folder)
{
    // Keyed by relative path and sorted, so two snapshots compare equal whatever order the disk
    // lists its entries in.
    std::map<QString, QByteArray> result;
    // Hidden is needed to see dot files such as a leftover ".keep.txt.saving-1". Links to folders
    // are listed but not entered, as FollowSymlinks is not set.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo info(path);
        // The link test comes first because isDir() follows links: a link to a folder would
        // otherwise be recorded as a plain folder, and a swap of one for the other would go
        // unnoticed.
        result[QDir(folder).relativeFilePath(path)] =
            info.isSymLink() ? "link:" + info.symLinkTarget().toUtf8() : info.isDir() ? QByteArray("folder") : readAll(path);
    }
    return result;
}

// A saved package of three activities (two with tracks) beside a folder "outside" that holds a
// copy of the package's tracks and a file of its own.
struct Damaged {
    QString folder, path, outside;
    QStringList ids;

    Damaged()
    {
        folder = testsupport::temporaryFolder();
        path = folder + QStringLiteral("/Log.kesa");
        outside = folder + QStringLiteral("/outside");
        KesaData data;
        // Index 0 has a track of 20 points, index 1 has none and index 2 has one of 30. The tests
        // pick their index by this: 0 or 2 when they need a track file, 1 for a summary alone.
        data.addActivitiesNotUndoable({makeActivity(20), makeActivity(0, 700100000.0), makeActivity(30, 700200000.0)});
        ids = idsOf(data);
        EXPECT_TRUE(data.package().writeToPackage(path));
        QDir().mkpath(outside);
        writeAll(outside + QStringLiteral("/keep.txt"), "the user's own file");
        // With the same track files outside, a link placed in the package leads to data that would
        // decode. A refusal is then due to the link and not to a missing target.
        copyFolder(path + QStringLiteral("/tracks"), outside + QStringLiteral("/tracks"));
    }

    static void copyFolder(const QString& from, const QString& to)
    {
        QDirIterator it(from, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            const QString target = to + QLatin1Char('/') + QDir(from).relativeFilePath(file);
            // QFile::copy does not create missing folders, so each target's parent is made first.
            // Only files are walked, so empty folders are not copied.
            QDir().mkpath(QFileInfo(target).path());
            QFile::copy(file, target);
        }
    }

    QString part(const QString& name) const { return path + QLatin1Char('/') + name; }
    // The index counts in the order the activities had when the package was saved, and the path is
    // built whether or not a file exists there.
    QString detail(const QString& partName, int index) const { return part(detailPath(partName, ids[index])); }

    // The id list holding these ids.
    void writeIdList(const QStringList& list) const
    {
        // The ids go in unchecked, duplicates and invalid ones included, but the archive itself is
        // well formed. The reader thus gets past decoding and meets the damage in the ids.
        platform::ValueArray values;
        for (const QString& id : list) values.emplace_back(id);
        writeAll(part(QStringLiteral("activityIds")),
                 platform::KeyedArchiver::archivedData(platform::Value(std::move(values)), QStringLiteral("activityIds")));
    }
};

// Puts a symbolic link where a real file or folder stood. The old entry has to go first, since a
// link cannot be created over an existing name. A failed ASSERT leaves only this helper; the
// calling test runs on, already marked as failed.
void replaceByLink(const QString& path, const QString& target)
{
    if (QFileInfo(path).isDir()) QDir(path).removeRecursively();
    else QFile::remove(path);
    ASSERT_TRUE(QFile::link(target, path)) << qPrintable(path);
}

} // namespace

TEST(KesaDataPackageDamage, EachDamageIsReportedOrRefusedByNameAndNothingOutsideIsTouched)
{
    // A row with one text after the damage expects a refusal. A row that gives {} there and a text
    // after it expects the package to open with that problem, and its count stays 3 unless a last
    // number says otherwise.
    struct Case {
        const char* name;
        std::function<void(Damaged&)> damage;
        QString refused{};     // the start of the error text; empty: opens
        QString reported{};    // a text the first problem reported holds (when it opens)
        int activities = 3;    // when it opens
    };
    const Case cases[] = {
        {"core deleted", [](Damaged& d) { QFile::remove(d.part(QStringLiteral("core"))); }, QStringLiteral("Missing package parts: core")},
        {"core empty", [](Damaged& d) { writeAll(d.part(QStringLiteral("core")), {}); }, QStringLiteral("Damaged package parts: core (")},
        {"core cut", [](Damaged& d) { writeAll(d.part(QStringLiteral("core")), readAll(d.part(QStringLiteral("core"))).left(60)); },
         QStringLiteral("Damaged package parts: core (")},
        {"core garbled", [](Damaged& d) { writeAll(d.part(QStringLiteral("core")), QByteArray(300, 'x')); },
         QStringLiteral("Damaged package parts: core (")},
        {"core a folder",
         [](Damaged& d) {
             // The file must be removed first, because mkpath cannot make a folder under a name
             // that a file holds.
             QFile::remove(d.part(QStringLiteral("core")));
             QDir().mkpath(d.part(QStringLiteral("core")));
         },
         QStringLiteral("Damaged package parts: core (a folder)")},
        {"core a link",
         [](Damaged& d) {
             // The intact core is copied out before the link replaces it, so the link leads to a
             // readable core and only its being a link can cause the refusal.
             QFile::copy(d.part(QStringLiteral("core")), d.outside + QStringLiteral("/core"));
             replaceByLink(d.part(QStringLiteral("core")), d.outside + QStringLiteral("/core"));
         },
         QStringLiteral("Damaged package parts: core (a symbolic link")},
        {"package a plain file",
         [](Damaged& d) {
             // The path then exists but has nothing below it, so the outcome is the one for
             // missing parts.
             QDir(d.path).removeRecursively();
             writeAll(d.path, "not a package");
         },
         QStringLiteral("Missing package parts: core")},
        {"package a dangling link",
         [](Damaged& d) {
             QDir(d.path).removeRecursively();
             QFile::link(d.folder + QStringLiteral("/gone"), d.path);
         },
         QStringLiteral("Missing package parts: core")},
        {"equipment a folder",
         [](Damaged& d) {
             // A folder in a part's place refuses the package, whereas the garbled bytes in
             // "athlete" further down only lead to a reported problem.
             QFile::remove(d.part(QStringLiteral("equipment")));
             QDir().mkpath(d.part(QStringLiteral("equipment")));
         },
         QStringLiteral("Damaged package parts: equipment (a folder)")},
        {"tracks a link to a folder outside", [](Damaged& d) { replaceByLink(d.part(QStringLiteral("tracks")), d.outside + QStringLiteral("/tracks")); },
         QStringLiteral("Damaged package parts: tracks (a symbolic link")},
        {"athlete garbled", [](Damaged& d) { writeAll(d.part(QStringLiteral("athlete")), QByteArray(100, 'y')); }, {},
         QStringLiteral("\"athlete\" of the document is damaged")},
        {"settings empty", [](Damaged& d) { writeAll(d.part(QStringLiteral("preferences")), {}); }, {},
         QStringLiteral("\"preferences\" of the document is damaged")},
        {"id list with one digit changed",
         [](Damaged& d) {
             QString changed = d.ids[1];
             // Index 35 is the last character of the id. A 0 becomes 1 and anything else becomes
             // 0, so the id always changes and remains well formed. The list then names an
             // activity that has no file, while the file of ids[1] is named by nobody; three
             // activities still open.
             changed[35] = changed[35] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
             d.writeIdList({d.ids[0], changed, d.ids[2]});
         },
         {}, QStringLiteral("missing from the document's list")},
        {"id listed twice", [](Damaged& d) { d.writeIdList({d.ids[0], d.ids[0], d.ids[2]}); }, {},
         QStringLiteral("missing from the document's list")},
        {"id replaced by an invalid one", [](Damaged& d) { d.writeIdList({d.ids[0], QStringLiteral("../x"), d.ids[2]}); }, {},
         QStringLiteral("missing from the document's list")},
        {"a track sub-folder a link to a folder outside",
         [](Damaged& d) {
             // Track files lie in folders named after the id's leading characters, so the first
             // one gives the outer folder holding the track of ids[0]. The summaries lie
             // elsewhere, which is why all three activities still open.
             const QString c1 = d.ids[0].left(1);
             replaceByLink(d.part(QStringLiteral("tracks/") + c1), d.outside + QStringLiteral("/tracks/") + c1);
         },
         {}, QStringLiteral("is a symbolic link")},
        {"a summary garbled", [](Damaged& d) { writeAll(d.detail(QStringLiteral("activities"), 1), QByteArray(80, 'z')); }, {},
         QStringLiteral("could not be read"), 2},
        {"a save list garbled", [](Damaged& d) { writeAll(d.part(KesaDataPackageJournal::kFileName), "rename\tx\ty\n"); }, {},
         QStringLiteral("could not be used")},
        {"a save list naming a file outside",
         [](Damaged& d) {
             // The list is complete from its header to "end", so only its paths are at fault. Seen
             // from the package folder, ../outside/keep.txt is the file the constructor wrote, and
             // the snapshot would show it changed.
             writeAll(d.part(KesaDataPackageJournal::kFileName),
                      "kesa package save journal 1\nrename\t../outside/.keep.txt.saving-1\t../outside/keep.txt\nend\n");
         },
         {}, QStringLiteral("outside the package's layout")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each row gets its own package, so no damage carries over to the next.
        Damaged d;
        c.damage(d);
        // Taken after the damage, as "core a link" itself adds a file outside. From here on, only
        // opening and saving could change the folder.
        const auto outsideBefore = snapshot(d.outside);
        platform::Error error;
        auto read = KesaDataPackage::kesaDataWithContentsOfPackage(d.path, false, &error);
        if (!c.refused.isEmpty()) {
            EXPECT_FALSE(read);
            EXPECT_EQ(error.code, 259);
            // Only the start is compared, since further parts may follow in the text, as when the
            // whole package is gone.
            EXPECT_TRUE(error.text.startsWith(c.refused)) << qPrintable(error.text);
        } else {
            ASSERT_TRUE(read) << qPrintable(error.text);
            EXPECT_EQ(read->countOfActivities(), c.activities);
            // ASSERT and not EXPECT, because front() below needs at least one problem. Only the
            // first is looked at, so a damage may cause more.
            ASSERT_FALSE(read->activityProblems().empty());
            EXPECT_TRUE(read->activityProblems().front().description.contains(c.reported))
                << qPrintable(read->activityProblems().front().description);
            // Every track that can be reached loads; a save of an edit keeps every activity.
            for (const ActivityPtr& activity : read->activities()) {
                (void)activity->trackOrLoadedTrackData();
                // Gives the save a change to write in every activity that opened, including those
                // whose track did not load.
                activity->setLocation(QStringLiteral("edited"));
            }
            // Saves onto the damaged package itself, so the save has to cope with the damage still
            // on the disk.
            ASSERT_TRUE(read->package().writeToPackage(d.path, false, &error)) << qPrintable(error.text);
            auto again = KesaDataPackage::kesaDataWithContentsOfPackage(d.path, false, &error);
            ASSERT_TRUE(again) << qPrintable(error.text);
            // The same count as at the first opening: 2 for the garbled summary, 3 for the other
            // rows that open.
            EXPECT_EQ(again->countOfActivities(), c.activities);
        }
        // Checked for refused and opened rows alike.
        EXPECT_EQ(snapshot(d.outside), outsideBefore);
    }
}

// A package's part that cannot be read opens at its defaults, and its bytes are kept beside it.
TEST(KesaDataPackageDamage, ADamagedPartsBytesAreKeptBesideItByTheSave)
{
    Damaged d;
    const QByteArray garbled(100, 'y');
    writeAll(d.part(QStringLiteral("athlete")), garbled);
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(d.path, false);
    ASSERT_TRUE(read);
    ASSERT_TRUE(read->athlete());
    // Nothing was edited since the opening, so the damage alone must make the save replace the
    // part and set the old bytes aside.
    ASSERT_TRUE(read->package().writeToPackage(d.path));
    EXPECT_EQ(readAll(d.part(QStringLiteral("athlete.damaged"))), garbled);
    auto again = KesaDataPackage::kesaDataWithContentsOfPackage(d.path, false);
    ASSERT_TRUE(again);
    // The part written by the save reads well, and the "athlete.damaged" left beside it is not
    // reported as a problem.
    EXPECT_TRUE(again->activityProblems().empty());
}

// The list is an index: summaries it does not name are read, and no save deletes their files.
TEST(KesaDataPackageDamage, ASummaryTheListDoesNotNameIsReadAndItsFilesKept)
{
    Damaged d;
    d.writeIdList({d.ids[0], d.ids[2]});
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(d.path, false);
    ASSERT_TRUE(read);
    // The listed ids come first in the list's order, and the one found only on disk follows them:
    // 0, 2, then 1.
    EXPECT_EQ(idsOf(*read), (QStringList{d.ids[0], d.ids[2], d.ids[1]}));
    // Removing a listed activity makes the save change the list and delete files, which is when
    // the files of ids[1] could be lost by mistake.
    read->removeActivities({read->activityWithUniqueId(d.ids[0])});
    ASSERT_TRUE(read->package().writeToPackage(d.path));
    EXPECT_TRUE(QFileInfo::exists(d.detail(QStringLiteral("activities"), 1)));
    auto again = KesaDataPackage::kesaDataWithContentsOfPackage(d.path, false);
    ASSERT_TRUE(again);
    EXPECT_EQ(idsOf(*again), (QStringList{d.ids[2], d.ids[1]}));
    // The saved list now names ids[1] too, so the complaint about an activity missing from the
    // list is gone.
    EXPECT_TRUE(again->activityProblems().empty());
}

// A list long enough to be decoded on several threads, with damage spread through it: each fault
// is reported once, in list order, and the activities that open keep the list's order.
TEST(KesaDataPackageDamage, DamageAmongManySummariesIsReportedInListOrder)
{
    const QString path = testsupport::temporaryFolder() + QStringLiteral("/Many.kesa");
    QStringList ids;
    {
        KesaData data;
        std::vector<ActivityPtr> activities;
        // No track points, so only summaries are written. The second arguments lie 86400 apart,
        // which keeps the activities distinct.
        for (int i = 0; i < 96; ++i) activities.push_back(makeActivity(0, 700000000.0 + 86400.0 * i));
        data.addActivitiesNotUndoable(activities);
        ids = idsOf(data);
        ASSERT_TRUE(data.package().writeToPackage(path));
    }
    const auto summary = [&](int i) { return path + QLatin1Char('/') + detailPath(QStringLiteral("activities"), ids[i]); };
    ASSERT_TRUE(writeAll(summary(7), QByteArray(80, 'z')));
    ASSERT_TRUE(QFile::remove(summary(30)));
    // A sound summary under the wrong name: the file of ids[61] now holds activity 62. It decodes,
    // so the fault shows only when the id inside is compared with the id listed.
    ASSERT_TRUE(writeAll(summary(61), readAll(summary(62))));
    QStringList listed = ids;
    // The invalid id becomes entry 80 and moves the later ones down by one, giving 97 entries. It
    // lies after the faults at 7, 30 and 61, so it must be reported last.
    listed.insert(80, QStringLiteral("../x"));
    platform::ValueArray values;
    for (const QString& id : listed) values.emplace_back(id);
    ASSERT_TRUE(writeAll(path + QStringLiteral("/activityIds"),
                         platform::KeyedArchiver::archivedData(platform::Value(std::move(values)), QStringLiteral("activityIds"))));

    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(path, false);
    ASSERT_TRUE(read);
    const struct {
        QString id;
        QString says;
    } expected[] = {{ids[7], QStringLiteral("could not be read")},
                    {ids[30], QStringLiteral("holds no file of it")},
                    {ids[61], QStringLiteral("it holds activity ") + ids[62]},
                    {QStringLiteral("../x"), QStringLiteral("which is no valid activity id")}};
    const auto& problems = read->activityProblems();
    // The exact number shows that no fault is reported twice, and it keeps the loop below within
    // the expected rows.
    ASSERT_EQ(problems.size(), std::size(expected));
    for (size_t i = 0; i < problems.size(); ++i) {
        EXPECT_EQ(problems[i].activityId, expected[i].id) << i;
        EXPECT_TRUE(problems[i].description.contains(expected[i].says)) << qPrintable(problems[i].description);
    }
    QStringList opened = ids;
    // Removed from the highest index down, so the lower ones stay valid: taking out 7 first would
    // move 30 to 29. Of the 96 activities 93 remain.
    for (int i : {61, 30, 7}) opened.removeAt(i);
    EXPECT_EQ(idsOf(*read), opened);
}

// A changed track behind a link is not written through it: the save fails naming the link, the
// files outside and the link stay, and the package opens as before.
TEST(KesaDataPackageDamage, ASaveDoesNotWriteThroughALinkInThePackage)
{
    Damaged d;
    const QString c1 = d.ids[0].left(1);
    const QString link = d.part(QStringLiteral("tracks/") + c1);
    replaceByLink(link, d.outside + QStringLiteral("/tracks/") + c1);
    const auto outsideBefore = snapshot(d.outside);
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(d.path, false);
    ASSERT_TRUE(read);
    const ActivityPtr behind = read->activityWithUniqueId(d.ids[0]);
    // Not loaded through the link.
    EXPECT_FALSE(behind->trackOrLoadedTrackData());
    // The new track belongs in the folder that is now a link, so the save cannot store it without
    // going through that link.
    behind->setNewTrack(shortTrack(7));
    platform::Error error;
    EXPECT_FALSE(read->package().writeToPackage(d.path, false, &error));
    EXPECT_TRUE(error.text.contains(QStringLiteral("symbolic link"))) << qPrintable(error.text);
    EXPECT_EQ(snapshot(d.outside), outsideBefore);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    auto again = KesaDataPackage::kesaDataWithContentsOfPackage(d.path, false);
    ASSERT_TRUE(again);
    // The failed save and the link leave the summaries alone, so all three activities are still
    // there.
    EXPECT_EQ(again->countOfActivities(), 3);
}

// A track file that does not decode is reported once, when it first fails to load, and kept.
TEST(KesaDataPackageDamage, ADamagedTrackIsReportedWhenItFailsToLoadAndKept)
{
    Damaged d;
    const QString track = d.detail(QStringLiteral("tracks"), 2);
    writeAll(track, QByteArray(64, 'q'));
    auto read = KesaDataPackage::kesaDataWithContentsOfPackage(d.path, false);
    ASSERT_TRUE(read);
    // Opening does not decode the tracks, so the damage is still unknown at this point.
    EXPECT_TRUE(read->activityProblems().empty());
    const ActivityPtr activity = read->activityWithUniqueId(d.ids[2]);
    EXPECT_FALSE(activity->trackOrLoadedTrackData());
    // The second attempt fails as well but must not add a second problem, which the size of 1
    // below confirms.
    EXPECT_FALSE(activity->trackOrLoadedTrackData());
    ASSERT_EQ(read->activityProblems().size(), 1u);
    EXPECT_EQ(read->activityProblems().front().activityId, d.ids[2]);
    activity->setLocation(QStringLiteral("edited"));
    ASSERT_TRUE(read->package().writeToPackage(d.path));
    // The edit concerned the summary only, so the save leaves the track file as it is, under its
    // own name, and not set aside as a damaged "athlete" is.
    EXPECT_EQ(readAll(track), QByteArray(64, 'q'));
}

// A track is refused as soon as its inflation passes what its stored point count could take.
TEST(KesaDataPackageDamage, ATrackInflatingBeyondItsPointCountIsRefusedEarly)
{
    // 20 MiB of zero bytes deflate to roughly a thousandth of their size, so a small input stands
    // for a very large output.
    const QByteArray bomb = *platform::zlibDeflate(QByteArray(20 * 1024 * 1024, '\0'), 9);
    platform::Error error;
    // The last argument is the stored point count that sets the limit. With 10 points the limit is
    // passed long before the 20 MiB are inflated, and the error names that count.
    EXPECT_FALSE(Activity::trackFromCompressedData(bomb, &error, 10));
    EXPECT_EQ(error.code, platform::kCompressionTooLarge);
    EXPECT_TRUE(error.text.contains(QStringLiteral("10 points"))) << qPrintable(error.text);
    // A real track is well inside its bound.
    const TrackPointVector track = shortTrack(500);
    const QByteArray compressed = Activity::compressedTrackData(track, false);
    // The 500 points must inflate to less than a quarter of their limit, so the check leaves ample
    // room for genuine tracks.
    EXPECT_LT(platform::zlibInflate(compressed)->size(), Activity::maxInflatedTrackBytesForPoints(500) / 4);
    EXPECT_EQ(Activity::trackFromCompressedData(compressed, &error, 500)->size(), 500u);
}

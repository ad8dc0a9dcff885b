/*
 * Publishes fixture runs into temporary folders and checks what is then on disk: names, image
 * sizes, page references, file modes and reported failures. Folders prepares the target folder
 * with a map library beside it, and Publisher ties a generator to that folder's preferences.
 * Publishing takes two steps in a fixed order: the generator writes one activity's page and
 * pictures, then the conclusion copies the shared style sheet and map library, adding its failures
 * to the same list. Tests that call the generator directly skip the second step, so their failure
 * lists hold nothing about shared files.
 */
#include "src/presentation/publishing/KesaPublishingGenerator.h"
#include "src/presentation/publishing/KesaPublishingNames.h"
#include "tests/src/core/settings/ScopedPreferredUnits.h"
#include "tests/scenes/PublishingFixtures.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// A fresh folder, with a map library of two small files beside it.
struct Folders {
    // The member initializers at the end of the struct have already run here, in declaration
    // order, so root must stay declared above pages and library, which are built from it.
    Folders()
    {
        QDir().mkpath(pages);
        QDir().mkpath(library);
        testsupport::writeFile(library + QStringLiteral("/leaflet.js"), "/* map script */");
        testsupport::writeFile(library + QStringLiteral("/leaflet.css"), "/* map style */");
    }
    // Every file under the pages' folder, as a path below it ("b/b.html"), sorted.
    QStringList files() const
    {
        QStringList found;
        // The filter has no QDir::Hidden, so dot files do not show up in the listing. QDir::System
        // also brings in links whose target is missing.
        QDirIterator it(pages, QDir::Files | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) found << QDir(pages).relativeFilePath(it.next());
        // QDirIterator promises no order, so the list is sorted to be comparable. The comparison
        // goes by character code: '-' comes before '/', which puts "x-2/x-2.html" ahead of
        // "x/x.html".
        found.sort();
        return found;
    }
    QString root = testsupport::temporaryFolder();
    QString pages = root + QStringLiteral("/pages");
    QString library = root + QStringLiteral("/leaflet");
};

// Holds the preferences and a generator that shares them. The preferences must stay declared
// before the generator, whose initializer reads them. One Publisher stands for one series of
// publications: an activity name used twice with it gets a number the second time.
struct Publisher {
    explicit Publisher(const Folders& folders) : preferences(publishingtest::settingsForFolder(folders.pages))
    {
        generator.setMapLibraryFolder(folders.library);
    }
    // Tests change options through this reference after the generator has been built and expect
    // the next publication to follow them, so the generator has to read the shared object and not
    // a snapshot from its construction.
    KesaDocumentPublishingPreferences& settings() { return *preferences->publishingPreferences(); }
    std::vector<KesaPublishingFailure> publish(const ActivityPtr& activity, const QString& folder)
    {
        // The activity's own failures come first and those of the shared files are appended behind
        // them; tests that index into the result rely on that order.
        auto failures = generator.generateOutputForActivity(activity, folder);
        KesaPublishingGenerator::concludeOutput(
            generator.conclusionForFolder(folder, KesaPublishingGenerator::styleSheetResourcePath()), failures);
        return failures;
    }
    std::shared_ptr<KesaDocumentPreferences> preferences;
    KesaPublishingGenerator generator{preferences, nullptr, mappane::TypedDocument().types};
};

// A file that can't be opened gives an empty array, the same result as an empty file.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Computes the expected name with untouched preferences, which leave the location out. No time
// zone is passed, so the result follows baseName's default; that is why tests build their expected
// paths from this helper instead of writing a date out.
QString base(const Activity& activity)
{
    return KesaPublishingNames::baseName(activity, KesaDocumentPublishingPreferences());
}

// The activity's files below the pages' folder: in a folder of the activity's own name.
QString inFolder(const QString& base)
{
    // For example "20260509-061320" becomes "20260509-061320/20260509-061320"; callers append
    // ".html", "_chart.png" and the like.
    return base + QLatin1Char('/') + base;
}

} // namespace

// Runs one activity through a table of option changes and compares the complete file listing, so
// an unexpected extra file fails a case just as a missing one does.
TEST(PublishingGenerator, FilesByTheOptions)
{
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    const ActivityPtr run = publishingtest::fixtureRun(document, 60);
    const QString b = inFolder(base(*run));
    // These lie directly in the chosen folder, not in the activity's folder, hence no base name in
    // front. They vary separately: the CSS option drops the first, and switching the track off
    // drops the two leaflet files.
    const QStringList styleSheets{QStringLiteral("training-log-activity.css"), QStringLiteral("leaflet.css"),
                                  QStringLiteral("leaflet.js")};
    const struct {
        const char* name;
        // A plain function pointer, so the lambdas in the table can't capture anything; a case can
        // change nothing but the settings passed to it. The chart cases show that a zero height
        // alone is enough to suppress the chart.
        void (*set)(KesaDocumentPublishingPreferences&);
        QStringList expected;
    } cases[] = {
        {"everything", [](KesaDocumentPublishingPreferences&) {},
         QStringList{b + ".html", b + "_activity.png", b + "_chart.png", b + "_lap01.png", b + "_lap02.png"} +
             styleSheets},
        {"no pages: no style sheets, images still",
         [](KesaDocumentPublishingPreferences& s) { s.setCreateHTMLFile(false); },
         {b + "_activity.png", b + "_chart.png", b + "_lap01.png", b + "_lap02.png"}},
        {"no style sheet",
         [](KesaDocumentPublishingPreferences& s) { s.setCreateCSSFile(false); },
         {b + ".html", b + "_activity.png", b + "_chart.png", b + "_lap01.png", b + "_lap02.png", "leaflet.css",
          "leaflet.js"}},
        {"no map: no map library",
         [](KesaDocumentPublishingPreferences& s) { s.setAddTrack(false); },
         {b + ".html", b + "_activity.png", b + "_chart.png", b + "_lap01.png", b + "_lap02.png",
          "training-log-activity.css"}},
        {"no tiles",
         [](KesaDocumentPublishingPreferences& s) { s.setCreateActivityIcon(false), s.setCreateLapIcons(false); },
         QStringList{b + ".html", b + "_chart.png"} + styleSheets},
        {"chart 0 × 0: no chart", [](KesaDocumentPublishingPreferences& s) { s.setChartSizeX(0), s.setChartSizeY(0); },
         QStringList{b + ".html", b + "_activity.png", b + "_lap01.png", b + "_lap02.png"} + styleSheets},
        {"chart 300 × 0: no chart", [](KesaDocumentPublishingPreferences& s) { s.setChartSizeY(0); },
         QStringList{b + ".html", b + "_activity.png", b + "_lap01.png", b + "_lap02.png"} + styleSheets},
    };
    for (const auto& c : cases) {
        // A new folder and generator for each case: files of an earlier case would otherwise
        // appear in the listing, and the repeated base name would come out with a "-2".
        Folders folders;
        Publisher publisher(folders);
        c.set(publisher.settings());
        EXPECT_TRUE(publisher.publish(run, folders.pages).empty()) << c.name;
        QStringList expected = c.expected;
        // The table lists the activity's files first and the shared ones after them, while files()
        // returns sorted paths, so both sides need the same order.
        expected.sort();
        EXPECT_EQ(folders.files(), expected) << c.name;
        if (QFile::exists(folders.pages + "/" + b + ".html")) {
            const QByteArray page = readFile(folders.pages + "/" + b + ".html");
            // The chart is the one picture a page shows. In the zero-size cases the activity and
            // lap tiles are still written, yet the page must hold no img element.
            EXPECT_EQ(page.contains("<img "), QFile::exists(folders.pages + "/" + b + "_chart.png")) << c.name;
        }
    }
}

// Lap pictures are named by the lap's own number, not its position: the laps at index 0 and 1
// become "_lap03" and "_lap12". The chart takes the size from the settings, while the tiles are
// expected at sizes that no option changed here controls.
TEST(PublishingGenerator, ImagesAtTheirSizesAndLapsByTheirNumbers)
{
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    const ActivityPtr run = publishingtest::fixtureRun(document, 60);
    (*run->laps())[0]->setLapNumber(3);
    (*run->laps())[1]->setLapNumber(12);
    Folders folders;
    Publisher publisher(folders);
    publisher.settings().setChartSizeX(320);
    publisher.settings().setChartSizeY(120);
    EXPECT_TRUE(publisher.publish(run, folders.pages).empty());
    const QString b = folders.pages + "/" + inFolder(base(*run));
    // QImage yields a null image of size 0 × 0 for a missing or undecodable file, so these
    // comparisons also prove that the picture was written under the expected name.
    EXPECT_EQ(QImage(b + "_activity.png").size(), QSize(228, 164));
    EXPECT_EQ(QImage(b + "_lap03.png").size(), QSize(180, 98));
    EXPECT_EQ(QImage(b + "_lap12.png").size(), QSize(180, 98));
    EXPECT_EQ(QImage(b + "_chart.png").size(), QSize(320, 120));
}

// Covers two activities with the same date and location, a location full of path separators, and
// an activity from which no name can be made.
TEST(PublishingGenerator, SameSecondActivitiesAndUnsafeNames)
{
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    Folders folders;
    Publisher publisher(folders);
    // With pictures off, the listing below comes down to the two pages and the shared files.
    publisher.settings().setCreateActivityIcon(false);
    publisher.settings().setCreateLapIcons(false);
    publisher.settings().setCreateChart(false);
    // Kind 1 appends the location to the date, which brings the path-like text into the file name.
    publisher.settings().setBaseFilenameKind(1);
    const ActivityPtr first = publishingtest::fixtureRun(document, 20, QStringLiteral("../../etc/x"));
    const ActivityPtr second = publishingtest::fixtureRun(document, 20, QStringLiteral("../../etc/x"));
    EXPECT_TRUE(publisher.publish(first, folders.pages).empty());
    EXPECT_TRUE(publisher.publish(second, folders.pages).empty());
    // Each '/' of "../../etc/x" turns into '_' and another '_' joins the location to the date. The
    // dots stay because they are not at the start of the whole name.
    const QString b = base(*first) + QStringLiteral("_.._.._etc_x");
    // The second activity gets "-2" in both its folder and its file name. It is listed first
    // because '-' sorts before '/'.
    EXPECT_EQ(folders.files(), (QStringList{inFolder(b + "-2") + ".html", inFolder(b) + ".html", "leaflet.css",
                                            "leaflet.js", "training-log-activity.css"}));
    EXPECT_FALSE(QFile::exists(folders.root + "/etc"));

    const ActivityPtr undated = publishingtest::fixtureRun(document, 20);
    // Without a date the base name is empty, so there is no path to report; the failure's file
    // field carries the activity's location instead.
    undated->setDate(std::nullopt);
    const auto failures = publisher.generator.generateOutputForActivity(undated, folders.pages);
    ASSERT_EQ(failures.size(), 1u) << "an activity without a name is reported and skipped";
    EXPECT_EQ(failures[0].file, QStringLiteral("Lakeside loop"));
}

// Sets up three obstacles in one publication: a folder in the chart's place, a link in the
// activity picture's place and a map library that isn't there. The remaining files must still be
// written.
TEST(PublishingGenerator, FailuresAreReportedAndLinksReplacedNotFollowed)
{
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    const ActivityPtr run = publishingtest::fixtureRun(document, 20);
    Folders folders;
    Publisher publisher(folders);
    const QString b = folders.pages + "/" + inFolder(base(*run));
    // mkpath also creates the activity's folder, which the link below needs. The expected paths
    // carry no "-2", so a folder already on disk is reused; numbering depends on names claimed by
    // the generator, not on what exists.
    QDir().mkpath(b + "_chart.png"); // a folder where the chart goes: it cannot be written
    const QString outside = folders.root + "/outside.txt";
    testsupport::writeFile(outside, "kept");
    // The link sits at the picture's path and points to outside.txt, so writing through it would
    // change that file's text.
    ASSERT_TRUE(QFile::link(outside, b + "_activity.png"));
    // Replaces the valid library folder that Publisher's constructor has set. Both library files
    // then fail in the concluding step.
    publisher.generator.setMapLibraryFolder(folders.library + "-missing");
    const auto failures = publisher.publish(run, folders.pages);
    // The chart fails during generation, then leaflet.js and leaflet.css during the conclusion, in
    // that order. The link counts as no failure, because the picture can take its place.
    ASSERT_EQ(failures.size(), 3u);
    EXPECT_EQ(failures[0].file, b + "_chart.png");
    EXPECT_FALSE(failures[0].reason.isEmpty());
    EXPECT_EQ(failures[1].file, folders.pages + "/leaflet.js");
    EXPECT_EQ(failures[2].file, folders.pages + "/leaflet.css");
    // The chart's outcome must therefore be known before the page's content is put together.
    EXPECT_FALSE(readFile(b + ".html").contains("_chart.png")) << "no reference to a chart not written";
    // These three checks belong together: the target kept its text, the path is no longer a link,
    // and a real picture of the usual size stands there.
    EXPECT_EQ(readFile(outside), QByteArray("kept"));
    EXPECT_FALSE(QFileInfo(b + "_activity.png").isSymLink());
    EXPECT_EQ(QImage(b + "_activity.png").size(), QSize(228, 164));
}

// An existing style sheet is left alone unless overwriting is switched on, and leaving it counts
// as success. Both passes share one failures vector, which concludeOutput appends to, so it must
// still be empty after the second.
TEST(PublishingGenerator, AStyleSheetKeptIsNoFailure)
{
    Folders folders;
    testsupport::writeFile(folders.pages + "/training-log-activity.css", "/* mine */");
    auto preferences = publishingtest::settingsForFolder(folders.pages);
    // Null is enough for the last argument because no activity is generated here, just the
    // concluding step.
    KesaPublishingGenerator generator(preferences, nullptr, nullptr);
    const QString source = KesaPublishingGenerator::styleSheetResourcePath();
    // Stops the test early, since the final comparison reads the expected text from this path.
    ASSERT_FALSE(source.isEmpty());
    std::vector<KesaPublishingFailure> failures;
    KesaPublishingGenerator::concludeOutput(generator.conclusionForFolder(folders.pages, source), failures);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(readFile(folders.pages + "/training-log-activity.css"), QByteArray("/* mine */"));
    preferences->publishingPreferences()->setOverwriteCSSFile(true);
    // The conclusion is requested again after the option has changed, so that it is made with
    // overwriting in force.
    KesaPublishingGenerator::concludeOutput(generator.conclusionForFolder(folders.pages, source), failures);
    EXPECT_TRUE(failures.empty());
    EXPECT_EQ(readFile(folders.pages + "/training-log-activity.css"), readFile(source));
}

// Pages and pictures are the user's files like any other they make: the mode the umask gives a new
// file (not the private one of the file written aside before the rename).
TEST(PublishingGenerator, WrittenFilesHaveTheModeTheUmaskGives)
{
    // POSIX umask() can't be read without being set, so it is set to 0 for a moment and put back
    // by the next statement. The mask belongs to the whole process: a file created between the two
    // calls would get wider permissions.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mappane::TypedDocument document;
    const ActivityPtr run = publishingtest::fixtureRun(document, 60);
    Folders folders;
    Publisher publisher(folders);
    ASSERT_TRUE(publisher.publish(run, folders.pages).empty());
    const QString b = inFolder(base(*run));
    for (const QString& name : {b + ".html", b + "_activity.png", b + "_chart.png"}) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(folders.pages + "/" + name).constData(), &info), 0) << qPrintable(name);
        // The & 0777 strips the file type bits from st_mode. With a umask of 022 the expected mode
        // is 0644. A temporary file's private 0600 would fail here if it survived the rename.
        EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << qPrintable(name);
    }
}

// Each activity's files go into a folder of its own, never loose into the chosen folder; the pages
// find the one style sheet and map library one folder up. A link planted at an activity folder's
// name is refused, not followed.
TEST(PublishingGenerator, EachActivityInAFolderOfItsOwnSharingOneStyleSheet)
{
    ScopedPreferredUnits metric{kUnitOptionsAllMetric};
    mappane::TypedDocument document;
    const ActivityPtr first = publishingtest::fixtureRun(document, 20);
    const ActivityPtr second = publishingtest::fixtureRun(document, 20);
    // One day later, so the names differ by their date; with equal dates the second folder would
    // get "-2" and base(*second) would no longer match it.
    second->setDate(platform::Date(first->date()->timeIntervalSinceReferenceDate + 86400.0));
    Folders folders;
    Publisher publisher(folders);
    ASSERT_TRUE(publisher.publish(first, folders.pages).empty());
    ASSERT_TRUE(publisher.publish(second, folders.pages).empty());
    // Lists the top level alone, files and folders together. A picture or page left loose in the
    // chosen folder would appear as an extra entry.
    const QStringList top = QDir(folders.pages).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name);
    EXPECT_EQ(top,
              (QStringList{base(*first), base(*second), "leaflet.css", "leaflet.js", "training-log-activity.css"}));
    for (const ActivityPtr& activity : {first, second}) {
        const QByteArray page = readFile(folders.pages + "/" + inFolder(base(*activity)) + ".html");
        // The page lies one level down, so shared files are reached through "../", while its chart
        // is named without any folder. On failure the first 600 bytes of the page are printed,
        // enough to show its head.
        EXPECT_TRUE(page.contains("href=\"../training-log-activity.css\"")) << page.left(600).constData();
        EXPECT_TRUE(page.contains("href=\"../leaflet.css\""));
        EXPECT_TRUE(page.contains("src=\"../leaflet.js\""));
        EXPECT_TRUE(page.contains("src=\"" + base(*activity).toUtf8() + "_chart.png\""))
            << "its own pictures beside it";
    }

    const ActivityPtr third = publishingtest::fixtureRun(document, 20);
    // Two days after the first, a name not yet claimed, so the generator must arrive at exactly
    // the path where the link is placed.
    third->setDate(platform::Date(first->date()->timeIntervalSinceReferenceDate + 2 * 86400.0));
    // The link's target is a real, empty folder: following the link would succeed and leave files
    // there, which the last check would find.
    const QString elsewhere = folders.root + QStringLiteral("/elsewhere");
    QDir().mkpath(elsewhere);
    ASSERT_TRUE(QFile::link(elsewhere, folders.pages + "/" + base(*third)));
    // Called without the concluding step, so the list holds this activity's failure alone. It is
    // one entry naming the folder, not one per file, because nothing inside is attempted.
    const auto failures = publisher.generator.generateOutputForActivity(third, folders.pages);
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(failures[0].file, folders.pages + "/" + base(*third));
    EXPECT_TRUE(QDir(elsewhere).isEmpty());
}

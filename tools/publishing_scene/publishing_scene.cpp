// Draws the pictures and pages of publishing to look at (run by hand):
//   DIR/chart-1x.png, DIR/chart-2x.png   the chart image of a fixture run (500 × 200 points)
//   DIR/map-1x.png, DIR/map-2x.png       the map image of its track (500 × 350) on numbered fixture
//                                        tiles served from 127.0.0.1
//   DIR/places-1x.png                    the map of four activities' starts (500 × 350)
//   DIR/pages/                           the run published as a web page with its tiles, chart,
//                                        style sheet and map library
//   DIR/sheet-data.png                   the publishing settings sheet over a document window
//   DIR/sheet-progress.png               the progress sheet after the first of five activities
//   DIR/sheet-report.png                 the progress sheet listing a file it could not write
// Under Xvfb, at 1x and 2x (the sheets follow the screen's scale; the images are made at both):
//   xvfb-run -s "-screen 0 1200x800x24" env QT_QPA_PLATFORM=xcb build/tools/publishing_scene DIR
//   xvfb-run -s "-screen 0 2400x1600x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/publishing_scene DIR2
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/appkit/Window.h"
#include "src/app/panes/KesaPublishingDataSheetController.h"
#include "src/app/panes/KesaPublishingGeneratorSheetController.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPublishingPreferences.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "src/core/units/Units.h"
#include "src/presentation/publishing/KesaPublishingGenerator.h"
#include "src/presentation/publishing/KesaPublishingNames.h"
#include "src/presentation/publishing/KesaUtilities.h"
#include "tests/scenes/PublishingFixtures.h"
#include "tools/SheetPicture.h"
#include "tools/ToolUsage.h"
#include "tools/map_image/FixtureTileServer.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProgressBar>
#include <QTemporaryDir>
#include <cstdio>

namespace {

void save(const QImage& image, const QString& path)
{
    if (!image.save(path)) std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
    else std::printf("%s: %dx%d\n", qPrintable(path), image.width(), image.height());
}

void waitFor(const std::function<bool()>& condition)
{
    while (!condition()) QApplication::processEvents(QEventLoop::AllEvents, 20);
}

std::vector<ActivityPtr> fiveRuns(mappane::TypedDocument& document)
{
    const QStringList places{"Lakeside loop", "Hill repeats", "Forest trail", "River path", "Harbour sprint"};
    std::vector<ActivityPtr> runs;
    for (int i = 0; i < 5; ++i) {
        runs.push_back(publishingtest::fixtureRun(document, 3600, places[i]));
        runs.back()->setDate(platform::Date(800000000.0 + 86400.0 * i));
    }
    return runs;
}

void showDocumentWindow(platform::Window& window)
{
    window.setWindowTitle(QStringLiteral("Training Log"));
    window.setGeometry(60, 40, 900, 620);
    auto* pane = new QLabel(QStringLiteral("Activities"));
    pane->setAlignment(Qt::AlignCenter);
    pane->setStyleSheet(QStringLiteral("QLabel { background: #eef0f4; color: #202020; font: 13px 'DejaVu Sans'; }"));
    window.setCentralWidget(pane);
    window.show();
    window.activateWindow();
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "DIR");
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir cacheHome;
    qputenv("XDG_CACHE_HOME", cacheHome.path().toLocal8Bit());
    QTemporaryDir configHome;
    qputenv("BR_CONFIG_HOME", configHome.path().toLocal8Bit());
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
        return 2;
    }
    core_store::registerArchiveClasses();
    // Metric units, in settings of a temporary folder (the user's are never touched).
    AppPreferences::sharedPreferences().setUnitOptions(kUnitOptionsAllMetric);
    const QString dir = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(dir + QStringLiteral("/pages"));
    tools::FixtureTileServer tiles;

    mappane::TypedDocument document;
    const std::vector<ActivityPtr> runs = fiveRuns(document);
    const ActivityPtr run = runs.front();
    auto preferences = publishingtest::settingsForFolder(dir + QStringLiteral("/pages"));
    const auto mapSettings = [&] {
        auto settings = KesaUtilities::offscreenMapPreferences(nullptr, 5.0);
        settings->setOpenStreetMapTileURLTemplate(tiles.tileTemplate());
        settings->setCurrentMapProviderByIndex(BRMapPreferences::kOpenStreetMapRow);
        return settings;
    };
    for (double scale : {1.0, 2.0}) {
        const QString suffix = scale == 1.0 ? QStringLiteral("-1x.png") : QStringLiteral("-2x.png");
        save(KesaUtilities::chartImageForActivity(run, nullptr, *preferences, {500, 200}, nullptr, scale), dir + "/chart" + suffix);
        save(KesaUtilities::mapImageForActivity(run, nullptr, *preferences, {500, 350}, mapSettings(), nullptr, document.types, scale),
             dir + "/map" + suffix);
    }
    std::vector<ActivityPtr> spread;
    for (int i = 0; i < 4; ++i) {
        auto samples = publishingtest::loopSamples(200);
        for (auto& s : samples) *s.east += 5000.0 * i, s.north += 3000.0 * (i % 2);
        spread.push_back(mappane::activityOf(document, samples));
    }
    save(KesaUtilities::mapImageForActivities(spread, document.types, *preferences, {500, 350}, mapSettings()),
         dir + "/places-1x.png");

    KesaPublishingGenerator generator(preferences, nullptr, document.types);
    auto failures = generator.generateOutputForActivity(run, dir + QStringLiteral("/pages"));
    KesaPublishingGenerator::concludeOutput(
        generator.conclusionForFolder(dir + QStringLiteral("/pages"), KesaPublishingGenerator::styleSheetResourcePath()), failures);
    for (const auto& failure : failures) std::printf("failure: %s: %s\n", qPrintable(failure.file), qPrintable(failure.reason));

    platform::Window window;
    showDocumentWindow(window);
    app.processEvents();
    {
        KesaPublishingDataSheetController sheet(nullptr, preferences->publishingPreferences(), run, runs);
        sheet.displaySheetForWindow(window);
        app.processEvents();
        save(tools::windowWithSheet(window, *sheet.window()), dir + "/sheet-data.png");
        sheet.cancel();
        app.processEvents();
    }
    {
        const QString folder = dir + QStringLiteral("/pages-run");
        QDir().mkpath(folder);
        KesaPublishingGeneratorSheetController sheet(nullptr, publishingtest::settingsForFolder(folder), runs, nullptr,
                                                     document.types);
        sheet.displaySheetForWindow(window);
        waitFor([&] { return sheet.progressIndicator()->value() >= 1; });
        save(tools::windowWithSheet(window, *sheet.window()), dir + "/sheet-progress.png");
        waitFor([&] { return sheet.run()->isFinished(); });
        app.processEvents();
    }
    {
        const QString folder = dir + QStringLiteral("/pages-blocked");
        const QString name = KesaPublishingNames::baseName(*runs[2], KesaDocumentPublishingPreferences());
        QDir().mkpath(folder + "/" + name + "/" + name + ".html");
        KesaPublishingGeneratorSheetController sheet(nullptr, publishingtest::settingsForFolder(folder), runs, nullptr,
                                                     document.types);
        sheet.displaySheetForWindow(window);
        waitFor([&] { return sheet.run()->isFinished(); });
        app.processEvents();
        save(tools::windowWithSheet(window, *sheet.window()), dir + "/sheet-report.png");
        sheet.endSheetWithReturnCode(0);
        app.processEvents();
    }
    return 0;
}

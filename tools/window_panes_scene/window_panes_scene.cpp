// Pictures of a document window's panes to look at (run by hand): the real window controller over
// 40 activities on the stepped clock, in its normal state, with the sidebar and chart switched
// off, in focus mode, with the dashboard slid in, with three activities selected at the highest
// status verbosity, and an empty document under its welcome panel. Under Xvfb, at 1x and 2x:
//   xvfb-run -a -s "-screen 0 1400x900x24" env QT_QPA_PLATFORM=xcb build/tools/window_panes_scene panes-1x
//   xvfb-run -a -s "-screen 0 2800x1800x24" env QT_QPA_PLATFORM=xcb QT_SCALE_FACTOR=2 build/tools/window_panes_scene panes-2x
// writes PREFIX-normal.png, -hidden.png, -focus.png, -dashboard.png, -status.png (and -strip.png,
// the status strip alone) and -welcome.png. The map asks BR_MAP_TILE_URL_TEMPLATE for tiles (set it
// to a closed loopback port, as the tests do, to keep everything on the machine).
#include "bench/BenchLargeDocument.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowBrowsing.h"
#include "src/app/window/KesaWindowPanes.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/StoreArchiveClasses.h"
#include "support/SteppedClock.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QWidget>

namespace {

std::shared_ptr<KesaData> document(int count)
{
    auto data = std::make_shared<KesaData>();
    data->preferences()->setDisplayMode(1); // the list
    std::vector<ActivityPtr> activities;
    for (int i = 0; i < count; ++i) {
        const double start = 780000000.0 + i * 86400.0;
        ActivityPtr activity = Activity::activityWithTrack(benchdocument::smallTrack(start));
        activity->setDate(platform::Date(start));
        activity->setDistance(10000.0 + i * 250.0);
        activity->setDuration(3600.0 + i * 60.0);
        activity->setLocation(QStringLiteral("Place %1").arg(i % 5));
        activity->updateTrackFlags();
        activities.push_back(activity);
    }
    data->addActivitiesNotUndoable(activities);
    return data;
}

std::unique_ptr<KesaWindowController> openWindow(const std::shared_ptr<KesaData>& data, testsupport::SteppedClock& clock)
{
    auto window = std::make_unique<KesaWindowController>(data, [] { return true; });
    window->window()->resize(1280, 800);
    window->window()->move(0, 0);
    window->showWindow();
    clock.advance(1.5);
    return window;
}

void save(KesaWindowController& window, testsupport::SteppedClock& clock, const QString& prefix, const char* name)
{
    clock.advance(0.05);
    QApplication::processEvents();
    window.window()->grab().save(prefix + QLatin1Char('-') + QLatin1String(name) + QStringLiteral(".png"));
}

} // namespace

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "[PREFIX]  (panes by default: PREFIX-*.png)");
    QApplication app(argc, argv);
    core_store::registerArchiveClasses();
    const QString prefix = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("panes");
    testsupport::SteppedClock clock;
    AppPreferences::sharedPreferences().setSelectMostRecentActivityAfterLaunch(true);

    const auto data = document(40);
    auto window = openWindow(data, clock);
    save(*window, clock, prefix, "normal");

    window->panes().toggleWindowFeature(KesaWindowFeatures::Sidebar);
    window->panes().toggleWindowFeature(KesaWindowFeatures::Chart);
    clock.advance(1.0);
    save(*window, clock, prefix, "hidden");
    window->panes().toggleWindowFeature(KesaWindowFeatures::Sidebar);
    clock.advance(0.5);
    window->panes().toggleWindowFeature(KesaWindowFeatures::Chart);
    clock.advance(1.0);

    window->panes().toggleFocusMode();
    clock.advance(KesaWindowFeatures::kFocusModeDuration + 0.1);
    save(*window, clock, prefix, "focus");
    window->panes().toggleFocusMode();
    clock.advance(KesaWindowFeatures::kFocusModeDuration + 0.1);

    window->panes().toggleDashboard();
    clock.advance(1.0);
    save(*window, clock, prefix, "dashboard");
    window->panes().toggleDashboard();
    clock.advance(1.0);

    const auto& activities = data->activities();
    window->browsing().setCurrentActivitySelection({activities[37], activities[38], activities[39]});
    data->preferences()->setStatusMessageVerbosity(2);
    clock.advance(1.0);
    save(*window, clock, prefix, "status");
    QWidget* strip = window->window()->centralWidget();
    const int stripHeight = 24;
    strip->grab(QRect(0, strip->height() - stripHeight, strip->width(), stripHeight))
        .save(prefix + QStringLiteral("-strip.png"));
    window.reset();

    auto empty = openWindow(document(0), clock);
    clock.advance(0.5); // the panel slides in after a second
    save(*empty, clock, prefix, "welcome");
    return 0;
}

// Draws the groups sidebar of a fixture document of 60 activities (three types, places in two
// countries, a custom group) offscreen into a PNG: badges of the chosen kind, the import progress
// pies turning on the all and last-import rows, or dimmed as while a track is edited.
// Usage: groups_sidebar_scene count|distance|duration|progress|dimmed OUTPUT.png
//        (scale: QT_SCALE_FACTOR=2 for 2x)
#include "BRFramework/widgets/BRImageBadgeTextCell.h"
#include "platform/foundation/files/UserDefaults.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "tests/scenes/BrowseFixture.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QDir>
#include <QPixmap>
#include <QWidget>

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "count|distance|duration|progress|dimmed OUTPUT.png");
    if (argc < 3) return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const QString mode = QString::fromLocal8Bit(argv[1]);
    tilesheet::useMetricUnits();

    const std::shared_ptr<KesaData> data = browsefixture::document(60, 10);
    const char* places[][3] = {{"DE", "Bavaria", "Munich"}, {"DE", "Saxony", "Leipzig"}, {"FR", "Alsace", "Colmar"}};
    for (size_t i = 0; i < data->activities().size(); ++i) {
        data->activities()[i]->setRegionInfoCountryCode(QString::fromLatin1(places[i % 3][0]));
        data->activities()[i]->setRegionInfoDivision(QString::fromLatin1(places[i % 3][1]));
        data->activities()[i]->setRegionInfoCity(QString::fromLatin1(places[i % 3][2]));
    }
    data->resetActivityGroups();
    ActivityGroups& groups = *data->activityGroups();
    groups.addCustomGroup(groups.defaultCustomGroup());
    groups.customGroupsRoot()->nodes().back()->setUsageCounterByCountingMatchingActivities(data->activities());

    platform::UserDefaults defaults(QDir::temp().filePath(QStringLiteral("groups_sidebar_scene.plist")), 0);
    AppPreferences settings(defaults);
    settings.setSidebarBadgeOption(mode == QStringLiteral("distance") ? 1 : mode == QStringLiteral("duration") ? 2 : 0);
    auto preferences = std::make_shared<KesaDocumentPreferences>();
    // The dates collapsed, so the places show below the types.
    preferences->collapsedActivityGroups().push_back(platform::Value(KesaMakeValue(ActivityGroupTypeDate, QString())));
    ActivityGroupsViewController sidebar(data, preferences, false, true, &settings);
    QWidget window;
    sidebar.setupViewInContainer(&window, nullptr, {}, false);
    window.resize(260, 640);
    window.show();
    QCoreApplication::processEvents();
    sidebar.selectGroup(groups.groups()->findNodeOfType(ActivityGroupTypeAll, QStringLiteral("Running")).get());
    if (mode == QStringLiteral("progress")) {
        sidebar.setProgressHidden(false);
        // A quarter turn on, as the heartbeat leaves it.
        auto* cell = static_cast<BRImageBadgeTextCell*>(sidebar.outline()->itemDelegateForColumn(0));
        for (int i = 0; i < 3; ++i) cell->nextProgressStep();
    }
    if (mode == QStringLiteral("dimmed")) preferences->setEditingTrackData(true);
    QCoreApplication::processEvents();
    const bool saved = window.grab().save(QString::fromLocal8Bit(argv[2]));
    sidebar.setProgressHidden(true);
    return saved ? 0 : 1;
}

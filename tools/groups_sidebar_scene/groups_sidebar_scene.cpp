// Draws the groups sidebar of a fixture document of 60 activities (three types, places in two
// countries, a custom group) offscreen into a PNG: badges of the chosen kind, the import progress
// pies turning on the all and last-import rows, dimmed as while a track is edited, or with the
// custom group selected and the sidebar's menu open beside it (as the main window makes it editable).
// Usage: groups_sidebar_scene count|distance|duration|progress|dimmed|menu OUTPUT.png
//        (scale: QT_SCALE_FACTOR=2 for 2x)
#include "BRFramework/widgets/BRImageBadgeTextCell.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/files/UserDefaults.h"
#include "src/app/views/ActivityGroupsViewController.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/store/groups/ActivityGroups.h"
#include "tests/scenes/BrowseFixture.h"
#include "tools/ToolUsage.h"

#include <QApplication>
#include <QDir>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QWidget>

int main(int argc, char** argv)
{
    tools::answerUsage(argc, argv, "count|distance|duration|progress|dimmed|menu OUTPUT.png");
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
    // Takes the custom-group commands as the main window does.
    platform::Responder commands;
    for (const char* name : {"addCustomActivityGroup", "editCustomActivityGroup", "deleteCustomActivityGroup"})
        commands.addCommand(QString::fromLatin1(name), [](const platform::Command&) {});
    platform::ResponderChain::attachController(&window, &commands);
    sidebar.setupViewInContainer(&window, nullptr, {}, false);
    if (mode == QStringLiteral("menu")) sidebar.makeEditable();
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
    QImage picture = window.grab().toImage();
    if (mode == QStringLiteral("menu")) {
        const ActivityGroupNodePtr custom = groups.customGroupsRoot()->nodes().back();
        sidebar.selectCustomGroupNode(custom.get());
        QCoreApplication::processEvents();
        QMenu* menu = sidebar.outlineMenu();
        menu->popup(window.mapToGlobal(QPoint(120, 300)));
        QCoreApplication::processEvents();
        // The sidebar, then the menu drawn where it opened (offscreen menus are windows of their own).
        picture = window.grab().toImage();
        const int extra = int(120 * picture.devicePixelRatio());
        QImage wide(picture.width() + extra, picture.height(), picture.format());
        wide.setDevicePixelRatio(picture.devicePixelRatio());
        wide.fill(Qt::white);
        QPainter painter(&wide);
        painter.drawImage(QPoint(0, 0), picture);
        painter.drawPixmap(QPoint(120, 300), menu->grab());
        painter.end();
        picture = wide;
        menu->close();
    }
    const bool saved = picture.save(QString::fromLocal8Bit(argv[2]));
    platform::ResponderChain::detachController(&window, &commands);
    sidebar.setProgressHidden(true);
    return saved ? 0 : 1;
}

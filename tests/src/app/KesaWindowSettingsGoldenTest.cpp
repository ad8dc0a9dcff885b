#include "AppTestSupport.h"

#include "BRFramework/widgets/BRMultiSplitView.h"
#include "BRFramework/widgets/BRStatusViewController.h"
#include "BRFramework/map/settings/BRMapPreferences.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "src/app/panes/TrackViewController.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowLayout.h"
#include "src/core/settings/KesaDocumentPreferences.h"
#include "src/core/settings/KesaDocumentPublishingPreferences.h"
#include "support/ClickAt.h"
#include "support/SteppedClock.h"

#include <QDir>
#include <QFile>

namespace {

// What the window writes into the document settings while a user works in it (display modes, pane
// switches, the dashboard, the track editor, the status strip's verbosity, a divider let go) is
// stored byte for byte as the window wrote it before its controllers were split out: the golden file
// was written by that code. The settings' random document id and the test's home folder are set
// aside: the home as a whole, wherever the machine keeps its temporary files.
TEST(KesaWindowSettingsGoldenTest, TheSettingsAWindowWritesKeepTheirBytes)
{
    testsupport::SteppedClock clock;
    const QString folder = testsupport::temporaryFolder();
    platform::UserDefaults defaults{folder + QStringLiteral("/defaults.plist"), 0};
    AppPreferences app{defaults};
    const auto data = documentWithActivities(3);
    KesaWindowController window(
        data, [] { return true; }, &app);
    window.window();
    window.trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
    window.window()->resize(1200, 800);
    window.window()->show();
    clock.advance(0.2);

    const auto send = [&](const char* command) {
        platform::ResponderChain::sendCommand(platform::Command{QString::fromLatin1(command), {}}, window.window());
        clock.advance(2.0);
    };
    for (const char* command :
         {"switchToCalendarDisplay", "toggleWindowFeatureSidebar", "toggleWindowFeatureChart", "toggleDashboard",
          "toggleDashboard", "switchToListDisplay", "showActivityTrackData", "showActivityTrackData",
          "toggleWindowFeatureChart", "toggleWindowFeatureSidebar", "switchToSegmentDisplay"})
        send(command);
    ASSERT_TRUE(testsupport::clickAt(window.statusViewController()->view()));
    clock.advance(1.0);
    BRMultiSplitView& split = *window.multiSplitView();
    ASSERT_TRUE(split.delegate());
    split.delegate()->multiSplitViewDidResizeArea(split, *split.areaWithName(KesaWindowLayout::sidebar));
    clock.advance(1.0);

    // The publishing folder's default is the user's home: the test program's own, made anew in the
    // machine's temporary folder on each run. It is set aside whole: the golden holds this home.
    const auto& publishing = data->preferences()->publishingPreferences();
    ASSERT_TRUE(publishing && publishing->URL());
    ASSERT_EQ(publishing->URL()->path(), QDir::homePath());
    publishing->setURL(platform::URL::fileURLWithPath(QStringLiteral("/tmp/br-test-config-000000/home")));

    const QString id = data->preferences()->documentID();
    platform::ValueDictionary root;
    root.insert(QStringLiteral("window"), platform::Value(platform::ObjectPtr(data->preferences())));
    QByteArray written = platform::KeyedArchiver::archivedData(platform::Value(std::move(root)), u"root");
    ASSERT_EQ(id.size(), 36);
    written.replace(id.toLatin1(), QByteArrayLiteral("00000000-0000-4000-8000-000000000001"));
    const QString golden = QStringLiteral("settings/window-settings.golden.archive");
    if (testsupport::rewriteFixtureWhenAsked("BR_WRITE_GOLDEN", golden, written)) return;
    QFile file(testsupport::fixturePath(golden));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(golden);
    EXPECT_TRUE(file.readAll() == written) << "the settings the window wrote changed their bytes";
}

} // namespace

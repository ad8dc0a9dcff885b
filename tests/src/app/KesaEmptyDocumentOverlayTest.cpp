#include "AppTestSupport.h"

#include "BRFramework/map/settings/BRMapPreferences.h"
#include "BRFramework/widgets/BRMapView.h"
#include "platform/appkit/Responder.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "src/app/window/KesaEmptyDocumentMessageViewController.h"
#include "src/app/window/KesaEmptyDocumentOverlayContainerView.h"
#include "src/app/window/KesaEmptyDocumentOverlayController.h"
#include "src/app/window/KesaWidgetMotion.h"
#include "src/app/window/KesaWindowController.h"
#include "src/app/window/KesaWindowPanes.h"
#include "src/app/panes/AthleteDetailsViewController.h"
#include "src/app/panes/TrackViewController.h"
#include "src/core/model/KesaAthlete.h"
#include "src/core/sync/KesaSyncManager.h"
#include "support/ClickAt.h"
#include "support/SteppedClock.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>

using namespace apptest;

// A window standing in for the main window: a 1000 × 800 content with an overlay view filling it
// and a responder that records the commands the panel sends.
class KesaOverlayHost : public platform::Responder {
public:
    QWidget window;
    QWidget* overlay = new QWidget(&window);
    QStringList commands;
    int clicksBelow = 0;
    KesaOverlayHost()
    {
        window.resize(1000, 800);
        overlay->setGeometry(0, 0, 1000, 800);
        for (const char* name : {"syncAll", "syncUsingManager", "makeAndImportDemoActivities"})
            addCommand(QString::fromLatin1(name), [this](const platform::Command& command) { commands << command.name; });
        platform::ResponderChain::attachController(&window, this);
        overlay->installEventFilter(&counter);
        counter.count = &clicksBelow;
    }
    ~KesaOverlayHost() override { platform::ResponderChain::detachController(&window, this); }
    struct Counter : QObject {
        int* count = nullptr;
        bool eventFilter(QObject*, QEvent* event) override
        {
            if (event->type() == QEvent::MouseButtonPress) ++*count;
            return false;
        }
    } counter;
};

struct KesaEmptyDocumentOverlayTest : ::testing::Test {
    testsupport::SteppedClock clock;
    QString folder = testsupport::temporaryFolder();
    platform::UserDefaults defaults{folder + QStringLiteral("/defaults.plist"), 0};
    AppPreferences app{defaults};
    std::shared_ptr<KesaData> data = documentWithActivities(0);
    KesaOverlayHost host;
    std::unique_ptr<KesaEmptyDocumentOverlayController> overlay = std::make_unique<KesaEmptyDocumentOverlayController>(data, &app);

    void SetUp() override
    {
        host.window.show();
        overlay->showInContainer(&host.window, host.overlay);
    }
    // Lets a page change run through its four groups.
    void settle() { clock.advance(1.0); }
    // Lets the panel slide in to where its buttons can be pressed.
    void slideIn()
    {
        clock.advance(KesaEmptyDocumentOverlayController::kSlideDelay +
                      KesaEmptyDocumentOverlayController::kSlideDuration + 0.05);
    }
    bool shown(QWidget* widget) { return widget && !widget->isHidden() && KesaWidgetMotion::opacity(widget) > 0.99; }
    QString stepTitle() { return overlay->stepButton()->text(); }
};

TEST(KesaEmptyDocumentOverlayGeometryTest, ThePanelSitsAtTwoThirdsOfTheFreeHeightAndPagesRestAtTheBottomRight)
{
    const QRect frame = KesaEmptyDocumentOverlayController::frameInOverlay(QRect(0, 0, 1000, 800), QSize(400, 300));
    EXPECT_EQ(frame.x(), 300);
    EXPECT_EQ(800 - frame.bottom() - 1, 333); // from the bottom, as the window's y axis goes up
    EXPECT_EQ(frame.size(), QSize(400, 300));
    EXPECT_EQ(KesaEmptyDocumentOverlayController::pageFrame(QSize(440, 286), QSize(400, 230), 0), QRect(10, 56, 400, 230));
    EXPECT_EQ(KesaEmptyDocumentOverlayController::pageFrame(QSize(440, 286), QSize(400, 230), 440).x(), 450);
}

TEST_F(KesaEmptyDocumentOverlayTest, ThePanelSlidesInAfterOneSecondAndStaysCentred)
{
    const QRect centred = overlay->frameInOverlay(host.overlay);
    EXPECT_EQ(overlay->panel()->geometry(), centred.translated(1000, 0));
    clock.advance(0.99);
    EXPECT_EQ(overlay->panel()->geometry(), centred.translated(1000, 0));
    clock.advance(0.3);
    const int halfway = overlay->panel()->x();
    EXPECT_LT(halfway, centred.x() + 1000);
    EXPECT_GT(halfway, centred.x());
    clock.advance(0.3);
    EXPECT_EQ(overlay->panel()->geometry(), centred);
    EXPECT_EQ(overlay->panel()->blurView()->geometry(), centred.adjusted(10, 10, -10, -10));
    EXPECT_EQ(stepTitle(), QStringLiteral("Continue"));
    EXPECT_EQ(overlay->currentViewControllerIndex(), 0);

    host.window.resize(1400, 600);
    host.overlay->resize(1400, 600);
    EXPECT_EQ(overlay->panel()->geometry(), overlay->frameInOverlay(host.overlay));

    // Clicks on the panel reach nothing beneath it.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(200, 200), QPointF(200, 200), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(overlay->panel(), &press);
    EXPECT_EQ(host.clicksBelow, 0);
}

// The pages in order: the buttons and the privacy note each page shows, the athlete page's name
// committed when it leaves and focused when it comes, the step on the sync page sending syncAll.
TEST_F(KesaEmptyDocumentOverlayTest, TheStepButtonWalksThroughThePages)
{
    slideIn();
    // Buttons not shown on a page take no click: the welcome page's empty row is only the panel.
    EXPECT_NE(testsupport::widgetOnTopOf(overlay->cloudButton()), overlay->cloudButton());
    EXPECT_NE(testsupport::widgetOnTopOf(overlay->demoButton()), overlay->demoButton());
    const struct {
        int64_t page;
        QString step;
        bool cloudAndDemo;
        bool privacy;
    } pages[] = {
        {1, QStringLiteral("Continue"), false, true},
        {2, QStringLiteral("Sync"), true, false},
    };
    for (const auto& p : pages) {
        if (p.page == 2) {
            overlay->athleteController().athleteNameField()->setFocus();
            overlay->athleteController().athleteNameField()->setText(QStringLiteral("Ana"));
            overlay->athleteController().athleteNameField()->setModified(true);
        }
        testsupport::clickAt(overlay->stepButton());
        EXPECT_EQ(overlay->currentViewControllerIndex(), p.page);
        clock.advance(0.1);
        EXPECT_LT(KesaWidgetMotion::opacity(overlay->stepButton()), 1.0) << p.page; // group A fades the buttons
        settle();
        EXPECT_EQ(stepTitle(), p.step) << p.page;
        EXPECT_TRUE(shown(overlay->stepButton())) << p.page;
        EXPECT_EQ(shown(overlay->cloudButton()), p.cloudAndDemo) << p.page;
        EXPECT_EQ(shown(overlay->demoButton()), p.cloudAndDemo) << p.page;
        EXPECT_EQ(KesaWidgetMotion::opacity(overlay->privacyLabel()), p.privacy ? 1.0 : 0.0) << p.page;
        EXPECT_EQ(overlay->currentPageView()->geometry(),
                  KesaEmptyDocumentOverlayController::pageFrame(overlay->containerView()->size(), overlay->currentPageView()->size(), 0));
        EXPECT_LT(overlay->pageView(p.page - 1)->geometry().right(), 0) << "the outgoing page waits out of sight on the left";
        if (p.page == 1) {
            EXPECT_TRUE(overlay->athleteController().athleteNameField()->hasFocus() || !host.window.isActiveWindow());
        }
    }
    EXPECT_EQ(data->athlete()->name(), QStringLiteral("Ana"));

    // The sync page's three buttons, pressed where they are (the privacy note shares their row).
    testsupport::clickAt(overlay->stepButton());
    testsupport::clickAt(overlay->cloudButton());
    testsupport::clickAt(overlay->demoButton());
    settle();
    EXPECT_EQ(host.commands, (QStringList{QStringLiteral("syncAll"), QStringLiteral("syncUsingManager"), QStringLiteral("makeAndImportDemoActivities")}));
    EXPECT_EQ(overlay->currentViewControllerIndex(), 2);
}

TEST_F(KesaEmptyDocumentOverlayTest, ImportsMoveToProgressBackToSyncAndToDone)
{
    settle();
    overlay->showProgressAnimation(); // from the welcome page straight on
    settle();
    EXPECT_EQ(overlay->currentViewControllerIndex(), 3);
    EXPECT_FALSE(shown(overlay->stepButton()));
    EXPECT_TRUE(stepTitle().isEmpty());

    // An empty sync of another document changes nothing; of this one, the sync page 0.4 s later.
    auto other = documentWithActivities(0);
    platform::NotificationCenter::defaultCenter().post(kKesaSyncManagerCompletedEmptySyncNotificationName, other.get());
    clock.advance(0.5);
    EXPECT_EQ(overlay->currentViewControllerIndex(), 3);
    for (const QString& name : {kKesaSyncManagerCompletedEmptySyncNotificationName, kKesaSyncManagerCompletedNoActivitiesNotificationName}) {
        overlay->showProgressAnimation();
        settle();
        platform::NotificationCenter::defaultCenter().post(name, data.get());
        clock.advance(0.39);
        EXPECT_EQ(overlay->currentViewControllerIndex(), 3) << qPrintable(name);
        clock.advance(0.02);
        EXPECT_EQ(overlay->currentViewControllerIndex(), 2) << qPrintable(name);
        settle();
        EXPECT_TRUE(shown(overlay->cloudButton())) << qPrintable(name);
        EXPECT_TRUE(shown(overlay->demoButton())) << qPrintable(name);
    }

    // Content: the done page, and 1.0 s later the panel slides out to the left and is gone.
    overlay->hideProgressAnimation();
    bool removed = false;
    overlay->removeFromContainerWithOverlay(host.overlay, [&] { removed = true; });
    EXPECT_EQ(overlay->currentViewControllerIndex(), 4);
    clock.advance(1.0);
    EXPECT_FALSE(removed);
    clock.advance(0.6);
    EXPECT_TRUE(removed);
    EXPECT_TRUE(overlay->panel()->isHidden());
}

TEST_F(KesaEmptyDocumentOverlayTest, GoingAwayMidwayLeavesNothingRunning)
{
    slideIn();
    testsupport::clickAt(overlay->stepButton());
    platform::NotificationCenter::defaultCenter().post(kKesaSyncManagerCompletedEmptySyncNotificationName, data.get());
    overlay->removeFromContainerWithOverlay(host.overlay, {});
    clock.advance(0.1);
    overlay.reset();
    clock.advance(3.0); // nothing scheduled runs into the controller
    // The overlay view stays with the window: resizing it reaches nothing of the panel's.
    host.overlay->resize(1400, 600);
    host.window.showMaximized();
    testsupport::runPendingEvents();
    SUCCEED();
}

TEST(KesaEmptyDocumentMessageTest, EachModeShowsItsTexts)
{
    const struct {
        int32_t mode;
        bool title;
        bool message;
        bool progress;
    } modes[] = {{0, true, true, false}, {1, true, true, false}, {2, true, false, true}, {3, true, true, false}, {7, false, false, false}};
    for (const auto& m : modes) {
        KesaEmptyDocumentMessageViewController page(m.mode);
        page.view();
        EXPECT_EQ(!page.titleLabel()->isHidden(), m.title) << m.mode;
        EXPECT_EQ(!page.messageLabel()->isHidden(), m.message) << m.mode;
        EXPECT_EQ(!page.progressView()->isHidden(), m.progress) << m.mode;
        EXPECT_TRUE(page.linkLabel()->isHidden()) << "no site address is set: no link";
    }
    KesaEmptyDocumentMessageViewController sync(1);
    sync.view();
    EXPECT_TRUE(sync.messageLabel()->text().contains(QStringLiteral("Sync"))) << qPrintable(sync.messageLabel()->text());
    EXPECT_TRUE(KesaEmptyDocumentMessageViewController::supportedDevicesURL().isEmpty());
}

// The main window shows the panel over an empty document and lets it go after the first import.
TEST_F(KesaEmptyDocumentOverlayTest, TheMainWindowShowsThePanelUntilTheFirstContent)
{
    overlay.reset();
    auto window = std::make_unique<KesaWindowController>(data, [] { return true; }, &app);
    window->window();
    window->trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
    ASSERT_TRUE(window->panes().emptyDocumentOverlay());
    auto full = std::make_unique<KesaWindowController>(documentWithActivities(2), [] { return true; }, &app);
    full->window();
    full->trackViewController()->mapView()->preferences()->setTileLoadingDisabled(true);
    EXPECT_FALSE(full->panes().emptyDocumentOverlay());

    platform::NotificationCenter::defaultCenter().post(kKesaSyncManagerStartedDataImportNotificationName, window->syncManager().get());
    EXPECT_EQ(window->panes().emptyDocumentOverlay()->currentViewControllerIndex(), 3);
    data->addActivitiesNotUndoable({storetest::makeActivity(20, 700000000.0)});
    clock.advance(1.0);
    EXPECT_TRUE(window->panes().emptyDocumentOverlay());
    clock.advance(1.0);
    EXPECT_FALSE(window->panes().emptyDocumentOverlay());
    testsupport::runPendingEvents(); // the panel's controller is released after the event that let it go

    // The window's panes stay: resizing and maximising reach nothing of the panel's.
    window->window()->show();
    window->window()->resize(1400, 900);
    window->window()->showMaximized();
    testsupport::runPendingEvents();
    SUCCEED();
}

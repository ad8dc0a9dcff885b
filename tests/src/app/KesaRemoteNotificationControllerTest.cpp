// The program's notices: what a notice file may name, the page opened in the browser, and the two
// commands of the Help menu, which ask the notice server only when one is set.
#include "AppTestSupport.h"

#include "platform/appkit/CommandActions.h"
#include "platform/appkit/Workspace.h"
#include "src/app/AppDelegate.h"
#include "src/app/window/KesaMainMenu.h"
#include "src/app/KesaRemoteNotificationController.h"
#include "support/LocalHttpServer.h"
#include "support/SteppedClock.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

using testsupport::LocalHttpServer;
using State = BRRemoteNotificationController::State;

namespace {

// Twelve hours in seconds (12 x 3600). It is both the retry interval handed to the checker and the
// step the clock is advanced by, so one advance brings the retry exactly due.
constexpr double kTwelveHours = 43200.0;

} // namespace

// A fixture server for the notice files; the addresses handed to the desktop are recorded instead
// of opened.
struct NoticeTest : apptest::AppFixture {
    testsupport::SteppedClock clock;
    LocalHttpServer server;
    struct {
        QList<QUrl> opened;
    } opener;

    // Installs a process-wide handler that holds this fixture's pointer. Answering true reports
    // the page as opened, which the checker needs to reach the Shown state.
    NoticeTest()
    {
        platform::setOpenURLHandlerForTesting([this](const QUrl& url) {
            opener.opened << url;
            return true;
        });
    }
    // The handler captures this fixture, so it has to be taken out before the fixture is gone.
    ~NoticeTest() override { platform::setOpenURLHandlerForTesting({}); }

    // Runs one forced check against the local server and waits until the download is over,
    // whatever its outcome. The checker is handed back alive so that the caller can read its state
    // and watch its retry; dropping it would end both.
    std::unique_ptr<KesaRemoteNotificationController> checkedWith(const QByteArray& body,
                                                                  const KesaRemoteNotificationController::Parameters& parameters = {})
    {
        server.body = body;
        auto checker = std::make_unique<KesaRemoteNotificationController>(QStringLiteral("skipCheck"), QStringLiteral("showMenu"), &defaults);
        checker->checkForRemoteNotification(server.url(QStringLiteral("/notice.txt")).toString(), parameters, true, kTwelveHours);
        EXPECT_TRUE(testsupport::runUntil([&] { return checker->state() != State::Downloading; }));
        return checker;
    }
};

TEST_F(NoticeTest, ANoticeNamesAnHttpsPageWhichOpensInTheBrowserAndEverythingElseIsRetried)
{
    struct Case {
        const char* what;
        QByteArray body;
        const char* opens; // nullptr: refused, and retried
    };
    const Case cases[] = {
        {"https page", "https://notices.example.org/page.html", "https://notices.example.org/page.html"},
        {"final line break", "https://notices.example.org/page.html\r\n", "https://notices.example.org/page.html"},
        {"plain http", "http://notices.example.org/page.html", nullptr},
        {"another scheme", "ftp://notices.example.org/page.html", nullptr},
        {"scheme further in", "see https://notices.example.org/page.html", nullptr},
        {"empty", "", nullptr},
        {"only a line break", "\n", nullptr},
        {"not ASCII", "https://notices.example.org/p\xc3\xa4ge.html", nullptr},
        {"two lines", "https://notices.example.org/a.html\nhttps://other.example.org/b.html", nullptr},
        {"3,000 characters", "https://notices.example.org/" + QByteArray(3000 - 28, 'a'), nullptr},
        {"no host", "https:///page.html", nullptr},
        {"user info", "https://me@notices.example.org/page.html", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        opener.opened.clear();
        // The defaults are shared by the rows, so the flag set by an accepted row must be cleared
        // or a later refused row would appear to have set it.
        defaults.setBool(false, QStringLiteral("showMenu"));
        // The server's request list grows over the rows, so the count is taken relative to this
        // point: the first check makes it +1 and the retry +2.
        const int requestsBefore = int(server.requests.size());
        auto checker = checkedWith(c.body);
        if (c.opens) {
            EXPECT_EQ(checker->state(), State::Shown);
            EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(QString::fromLatin1(c.opens))});
            EXPECT_TRUE(defaults.boolForKey(QStringLiteral("showMenu")));
        } else {
            EXPECT_EQ(checker->state(), State::Waiting);
            EXPECT_TRUE(opener.opened.isEmpty());
            EXPECT_FALSE(defaults.boolForKey(QStringLiteral("showMenu")));
            // The retry asks again after twelve hours.
            clock.advance(kTwelveHours);
            EXPECT_TRUE(testsupport::runUntil([&] { return int(server.requests.size()) == requestsBefore + 2; }));
            // Lets the retry finish before the checker goes out of scope and the next row changes
            // the served body.
            EXPECT_TRUE(testsupport::runUntil([&] { return checker->state() != State::Downloading; }));
        }
    }
}

TEST_F(NoticeTest, ParametersAreReplacedInSortedOrderAndAShownPageOpensAgainWithoutADownload)
{
    // The placeholder stands in the downloaded text, not in the address asked for: "%lang%"
    // becomes "de" in the page address after the download.
    auto checker = checkedWith("https://notices.example.org/%lang%/page.html", {{QStringLiteral("%lang%"), QStringLiteral("de")}});
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(QStringLiteral("https://notices.example.org/de/page.html"))});

    // The second check passes no parameters and still opens the "de" page, so the address is
    // remembered with its replacements already made.
    checker->checkForRemoteNotification(server.url(QStringLiteral("/notice.txt")).toString(), {}, true, kTwelveHours);
    // Gives a wrongly started download the chance to reach the server before the requests are
    // counted.
    testsupport::runPendingEvents();
    EXPECT_EQ(server.requests.size(), 1);
    EXPECT_EQ(opener.opened.size(), 2);
    EXPECT_EQ(opener.opened.last(), QUrl(QStringLiteral("https://notices.example.org/de/page.html")));

    // Keys in sorted order: "%a%" first, whose value holds the later key "%b%".
    const KesaRemoteNotificationController::Parameters chained{{QStringLiteral("%b%"), QStringLiteral("B")},
                                                               {QStringLiteral("%a%"), QStringLiteral("%b%")}};
    // Traced: "%a%" turns "x/%a%/%b%" into "x/%b%/%b%", then "%b%" gives "x/B/B". In the opposite
    // order the result would be "x/%b%/B", so the fixed order matters.
    EXPECT_EQ(KesaRemoteNotificationController::replaceURLParameters(QStringLiteral("x/%a%/%b%"), chained), QStringLiteral("x/B/B"));
}

TEST_F(NoticeTest, TheHelpMenusNoticeCommandsAreDisabledAndRequestNothingWithoutAServer)
{
    controller.reset(); // the delegate makes the program's own
    AppDelegate delegate(&defaults, &preferences);
    QMainWindow window;
    installKesaMainMenu(window);
    QMenu* help = window.menuBar()->actions().last()->menu();
    ASSERT_TRUE(help);
    // The two actions are found by their command's prefix, not by title or position, so the size
    // check below fails if another Help command starting with "show" is added.
    QList<QAction*> notices;
    for (QAction* action : help->actions())
        if (platform::CommandActions::commandOf(action).startsWith(QLatin1String("show"))) notices << action;
    ASSERT_EQ(notices.size(), 2);

    server.body = "https://notices.example.org/page.html";
    struct Setting {
        QString server;
        bool enabled;
    };
    // The one accepted address stands last on purpose: the refused rows can then expect an
    // untouched server, and the setting left in force after the loop is the one the triggered
    // commands need.
    const Setting settings[] = {
        {QString(), false},
        {QStringLiteral("http://notices.example.org"), false}, // plain http off the machine
        {QStringLiteral("https://notices.example.org/path"), false},
        {server.url(QString()).toString(), true},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.server.toStdString());
        preferences.setNoticeServer(setting.server);
        // No menu is opened here, so the enabled states are brought up to date by hand after the
        // setting changes.
        platform::CommandActions::validate(notices, &window);
        for (QAction* action : notices) EXPECT_EQ(action->isEnabled(), setting.enabled);
        if (setting.enabled) continue;
        // Chosen anyway (a stale menu): nothing is asked.
        delegate.checkForVersion5UpgradeAndShow(true);
        delegate.checkForIOSVersionAndShow(true);
        testsupport::runPendingEvents();
        EXPECT_TRUE(server.requests.isEmpty());
        // A refused check stops before it makes a controller, so there is nothing left behind that
        // could retry later.
        EXPECT_EQ(delegate.v5UpgradeNotificationController(), nullptr);
    }

    // With the server: each command asks for its own file, forced past its skip-check default, and
    // records its own show-menu default.
    defaults.setBool(true, QStringLiteral("skipStartupCheckForVersion5Upgrade"));
    for (QAction* action : notices) action->trigger();
    // Both commands receive the same body, so two openings mean that both downloads were accepted.
    ASSERT_TRUE(testsupport::runUntil([&] { return opener.opened.size() == 2; }));
    QStringList paths;
    for (const auto& request : server.received) paths << request.path;
    // The two downloads run side by side and may arrive in either order; sorting makes the
    // comparison independent of it.
    paths.sort();
    EXPECT_EQ(paths, (QStringList{QStringLiteral("/autoupdate/ios_notification_plus.txt"), QStringLiteral("/autoupdate/osx_upgrade_v5.txt")}));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("upgradeToVersion5Available")));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("iOSPlusVersionAvailable")));
}

// The Help menu's web pages: each opens in the browser from its setting and is disabled, opening
// nothing, while its setting is empty or not a web address. The desktop is replaced by a recorder.
#include "AppTestSupport.h"

#include "platform/appkit/CommandActions.h"
#include "platform/appkit/ResponderChain.h"
#include "platform/appkit/Workspace.h"
#include "src/app/AppDelegate.h"
#include "src/app/window/KesaMainMenu.h"

#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace {

const char* const kPageCommands[] = {"openKesalogHomePage", "openKesalogFAQPage", "openKesalogForum", "openKesalogFacebookPage",
                                     "openKesalogTwitterPage"};

} // namespace

struct HelpMenuWebPagesTest : apptest::AppFixture {
    QList<QUrl> opened;
    QMainWindow window;
    QList<QAction*> pageItems;

    HelpMenuWebPagesTest()
    {
        controller.reset(); // the delegate makes the program's own
        platform::setOpenURLHandlerForTesting([this](const QUrl& url) {
            opened << url;
            return true;
        });
        installKesaMainMenu(window);
        QMenu* help = window.menuBar()->actions().last()->menu();
        for (const char* command : kPageCommands)
            for (QAction* action : help->actions())
                if (platform::CommandActions::commandOf(action) == QLatin1String(command)) pageItems << action;
    }
    ~HelpMenuWebPagesTest() override { platform::setOpenURLHandlerForTesting({}); }

    void setAll(const QString& value)
    {
        preferences.setHomePage(value);
        preferences.setMakerSite(value);
        preferences.setTwitterPage(value);
    }
};

TEST_F(HelpMenuWebPagesTest, EachPageOpensTheAddressMadeFromItsSettingInTheBrowser)
{
    AppDelegate delegate(&defaults, &preferences);
    ASSERT_EQ(pageItems.size(), 5);
    preferences.setHomePage(QStringLiteral(" https://www.example.org/en/ "));
    preferences.setMakerSite(QStringLiteral("https://maker.example.org"));
    preferences.setTwitterPage(QStringLiteral("https://social.example.com/traininglog"));
    platform::CommandActions::validate(pageItems, &window);
    for (QAction* item : pageItems) {
        EXPECT_TRUE(item->isEnabled()) << item->text().toStdString();
        item->trigger();
    }
    EXPECT_EQ(opened, (QList<QUrl>{QUrl(QStringLiteral("https://www.example.org/en")),
                                   QUrl(QStringLiteral("https://www.example.org/en/faq.html")),
                                   QUrl(QStringLiteral("https://maker.example.org/forum")),
                                   QUrl(QStringLiteral("https://maker.example.org/facebook")),
                                   QUrl(QStringLiteral("https://social.example.com/traininglog"))}));
}

TEST_F(HelpMenuWebPagesTest, WithoutAUsableAddressEveryPageIsDisabledAndOpensNothing)
{
    AppDelegate delegate(&defaults, &preferences);
    ASSERT_EQ(pageItems.size(), 5);
    const char* const refused[] = {"",
                                   "   ",
                                   "www.example.org",
                                   "ftp://www.example.org",
                                   "file:///etc/passwd",
                                   "javascript:alert(1)",
                                   "mailto:help@example.org",
                                   "https://",
                                   "https://me:secret@www.example.org",
                                   "https://www.example.org/?page=",
                                   "https://www.example.org/#top",
                                   "https://www.exa mple.org"};
    for (const char* setting : refused) {
        SCOPED_TRACE(setting);
        setAll(QString::fromLatin1(setting));
        platform::CommandActions::validate(pageItems, &window);
        for (QAction* item : pageItems) EXPECT_FALSE(item->isEnabled()) << item->text().toStdString();
        // Chosen anyway (a menu validated before the setting changed): nothing is opened.
        for (const char* command : kPageCommands) platform::ResponderChain::sendCommand({QString::fromLatin1(command), {}}, &window);
        using Page = AppDelegate::WebPage;
        for (Page page : {Page::Home, Page::FAQ, Page::Forum, Page::Facebook, Page::Twitter}) EXPECT_FALSE(delegate.openWebPage(page));
        EXPECT_TRUE(opened.isEmpty());
    }
}

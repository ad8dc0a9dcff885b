/*
 * Drives the sign-in sheet through the sizes it takes from a service's number and through one
 * authorization, from opening the page to cancelling. Opened URLs go to a hook instead of a
 * browser, and a network manager in the same process plays the browser's return to the sheet's
 * listener. The delegate writes each report into one list of strings, so both the content and the
 * order of the callbacks are checked.
 */
#include "BRFramework/widgets/BROAuthAuthorizeWindowController.h"

#include "BRFramework/services/BRWebServiceConfiguration.h"
#include "platform/appkit/Window.h"
#include "platform/appkit/Workspace.h"
#include "support/TestSupport.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {

class SignInSheetDelegate : public BROAuthAuthorizeUIControllerDelegate {
public:
    void authorizeWindowControllerDidCancel(BROAuthAuthorizeUIController&) override { heard << QStringLiteral("cancel"); }
    void authorizeWindowControllerFoundParameterNamed(BROAuthAuthorizeUIController&, const QString& name, const QString& value) override
    {
        heard << name + QLatin1Char('=') + value;
    }
    void authorizeWindowControllerDidNotFindParameterInCallback(BROAuthAuthorizeUIController&) override { heard << QStringLiteral("none"); }
    QStringList heard;
};

struct SignInOpenURLHook {
    SignInOpenURLHook()
    {
        platform::setOpenURLHandlerForTesting([this](const QUrl& url) {
            opened << url;
            return true;
        });
    }
    // The handler captures this, so it has to be taken out before the hook goes.
    ~SignInOpenURLHook() { platform::setOpenURLHandlerForTesting({}); }
    QList<QUrl> opened;
};

} // namespace

TEST(BROAuthAuthorizeWindowController, SizesFollowTheServicesValue)
{
    for (const auto& [size, expected] : {std::pair{0, QSize(520, 300)}, std::pair{1, QSize(390, 300)}, std::pair{2, QSize(312, 180)}}) {
        BROAuthAuthorizeWindowController sheet(BRWebServiceConfiguration::loopbackCallbackURLString(0),
                                               QStringLiteral("code"), size);
        EXPECT_EQ(sheet.window()->size(), expected) << size;
    }
}

TEST(BROAuthAuthorizeWindowController, OpensTheBrowserCatchesTheCallbackAndCancels)
{
    // Hook, host and delegate are declared before the sheet, so they outlive it: locals are
    // destroyed in reverse order.
    SignInOpenURLHook hook;
    platform::Window host;
    host.resize(700, 500);
    host.show();
    SignInSheetDelegate delegate;
    BROAuthAuthorizeWindowController sheet(BRWebServiceConfiguration::loopbackCallbackURLString(0),
                                           QStringLiteral("code"), 1);
    sheet.setAuthorizationDelegate(&delegate);
    const QUrl authorize(QStringLiteral("https://www.example.com/oauth/authorize?client_id=1"));
    sheet.displaySheetInWindow(&host, authorize);
    EXPECT_EQ(hook.opened, QList<QUrl>{authorize});
    EXPECT_EQ(host.attachedSheet(), sheet.window());
    EXPECT_TRUE(sheet.isListening());

    // The browser comes back: favicon first (404), then the callback.
    QNetworkAccessManager browser;
    QList<int> statuses;
    for (const QString& path : {QStringLiteral("/favicon.ico"), QStringLiteral("/get_access_token.html?code=abc")}) {
        QUrl url(sheet.callbackURLString());
        // Path and query are set apart because setPath would percent-encode the question mark. The
        // favicon has no second section, so its query is empty.
        url.setPath(path.section(QLatin1Char('?'), 0, 0));
        url.setQuery(path.section(QLatin1Char('?'), 1));
        QNetworkReply* reply = browser.get(QNetworkRequest(url));
        ASSERT_TRUE(testsupport::runUntil([&] { return reply->isFinished(); }));
        statuses << reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
    }
    EXPECT_EQ(statuses, QList<int>({404, 200}));
    // No "none" in the list: the favicon request was answered with 404 and not reported as a
    // callback lacking its parameter.
    EXPECT_EQ(delegate.heard, QStringList{"code=abc"});

    sheet.cancelButton()->click();
    EXPECT_EQ(delegate.heard, QStringList({"code=abc", "cancel"}));
    EXPECT_EQ(host.attachedSheet(), nullptr);
    EXPECT_FALSE(sheet.isListening());
    EXPECT_FALSE(sheet.window()->isVisible());
}

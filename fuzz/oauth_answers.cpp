// What services and browsers send the sign-in: token answers read in all three forms, and the
// input taken as the target of a request the loopback listener received, checked as a callback
// (with and without an expected parameter). Tokens read back their own form: a key that parsed
// from a body written again from it parses the same.
#include "fuzz/support/FuzzSupport.h"

#include "BRFramework/BRStrings.h"
#include "BRFramework/services/BRWebServiceConfiguration.h"
#include "BRFramework/web/BROAuthAuthorizeUIController.h"
#include "BRFramework/web/BROAuthToken.h"

namespace {

class Sink : public BROAuthAuthorizeUIControllerDelegate {
public:
    void authorizeWindowControllerDidCancel(BROAuthAuthorizeUIController&) override {}
    void authorizeWindowControllerFoundParameterNamed(BROAuthAuthorizeUIController&, const QString& name, const QString&) override
    {
        fuzzsupport::require(name == QLatin1String("code"), "only the expected parameter is reported");
    }
    void authorizeWindowControllerDidNotFindParameterInCallback(BROAuthAuthorizeUIController&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(fuzzsupport::bytes(data, size));
    const BROAuthToken oauth = BROAuthToken::tokenWithHTTPOAuthResponseBody(text);
    if (oauth.hasKey() && !oauth.secret().isNull()) {
        const QString again = QStringLiteral("oauth_token=") + URLEncodedString(oauth.key()) + QStringLiteral("&oauth_token_secret=") +
                              URLEncodedString(oauth.secret());
        fuzzsupport::require(BROAuthToken::tokenWithHTTPOAuthResponseBody(again) == oauth, "a token written again reads the same");
    }
    (void)BROAuthToken::tokenWithHTTPFacebookResponseBody(text, platform::Date(0));
    (void)BROAuthToken::tokenWithJSONBody(text);

    const QString callback = BRWebServiceConfiguration::loopbackCallbackURLString(8123);
    Sink sink;
    for (const QString& parameter : {QStringLiteral("code"), QString()}) {
        BROAuthAuthorizeUIController sheet(callback, parameter, 0);
        sheet.setAuthorizationDelegate(&sink);
        (void)sheet.processCallbackAddress(QStringLiteral("http://127.0.0.1:8123") + text);
        (void)sheet.processCallbackAddress(text);
    }
    return 0;
}

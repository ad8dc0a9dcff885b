#pragma once

#include "BRFramework/web/BRCloudAccessController.h"
#include "BRFramework/web/BROAuthSignInFlows.h"
#include "BRFramework/services/BRWebServiceConfiguration.h"

#include "platform/foundation/values/Date.h"

#include <optional>

// Fitbit: the body-weight and body-fat logs of the last month, turned into health-log entries
// (dictionaries with "date", "weight" and, when the fat log has an entry of the same "logId",
// "fatpct"; values as the service gives them). Signed in with the OAuth 1.0a flow in header mode
// (the request token names the callback in its Authorization header, the access token comes by a
// form POST); the data requests are GETs signed into the Authorization header, without a query.
//
// No download state: every run asks for the month up to now; entries at or before the cut-off are
// dropped. Dates are read ("yyyy-MM-dd HH:mm:ss") and written ("yyyy-MM-dd") with the POSIX locale
// in the user's zone, so that a locale with other digits neither breaks the entries nor the path.
// The entries go to the sync manager through outputDataObjects at the end (never individually);
// it adds them to the health log with the uniqueness check.
//
// Authorisation dictionary: "kBRFitbitAccessInfoTokenKeyKey" and "kBRFitbitAccessInfoTokenSecretKey",
// given only when the token has both. Credentials: kept in the SecretStore, never logged.
class BRFitbitAccessController : public BRCloudAccessController {
public:
    static constexpr const char* kServiceName = "Fitbit";
    static constexpr const char* kTokenKeyKey = "kBRFitbitAccessInfoTokenKeyKey";
    static constexpr const char* kTokenSecretKey = "kBRFitbitAccessInfoTokenSecretKey";
    static constexpr const char* kCallbackParameterName = "oauth_verifier";
    static constexpr int32_t kSheetSize = 0;
    enum class Log { Weight = 0, Fat = 1 };

    BRFitbitAccessController(int64_t downloadLimit, int64_t syncDays, const BRWebServiceConfiguration& configuration,
                             BRAuthorizationAccessControllerDelegate* delegate);

    const BRWebServiceConfiguration& configuration() const { return m_configuration; }
    void startAuthorization() override;
    void concludeAuthorization() { m_signIn.concludeAuthorization(); }
    std::optional<platform::ValueDictionary> authorizationInfo() const override;
    void setAuthorizationInfo(const platform::ValueDictionary& info) override;
    bool doDownload() override;

    // The log's answer for the month up to now; nothing when not authorised or on failure.
    std::optional<QByteArray> getMeasurementData(Log log);
    // The request path of a log for the month ending at the date ("/1/user/-/body/log/weight/date/
    // <start>/<end>.json").
    static QString logPath(Log log, platform::Date end);

    // The entries of the two answers (the fat answer nothing when its request failed), those at or
    // before the cut-off dropped; nothing when the weight answer is no object or the fat answer is
    // JSON but no object. Also for the fuzz target.
    static std::optional<platform::ValueArray> historyFromLogs(const QByteArray& weightAnswer, const std::optional<QByteArray>& fatAnswer,
                                                               const std::optional<platform::Date>& cutOff);

private:
    BRWebServiceConfiguration m_configuration;
    BROAuth1SignIn m_signIn;
};

#pragma once

#include "BRFramework/web/BRCloudAccessController.h"
#include "BRFramework/web/BROAuthSignInFlows.h"
#include "BRFramework/services/BRWebServiceConfiguration.h"
#include "BRFramework/web/BRWithingsAPI.h"

#include <optional>

// Withings: the user's body measures (weight, fat, height, blood pressure, pulse) as health-log
// entries (BRWithingsAPI's dictionaries). Signed in with the OAuth 1.0a flow in query mode on the
// site (OAuth) host, "/account/request_token", "/account/authorize" and "/account/access_token",
// the cookies of those addresses in the program's jar deleted first; the service's callback names
// the user as "userid", which must be a decimal number (any other value cancels the sign-in).
//
// The measures come in one signed GET of "/measure" on the API host ("userid", "action" =
// "getmeas", "category" = "1"), over https like every other address. The cut-off is applied to the
// answer: an entry at or before it is dropped. The download answers true exactly when the service's
// status was 0; no answer at all is a failure too. Entries go to the sync manager through
// outputDataObjects at the end; it adds them to the health log with the uniqueness check.
//
// Authorisation dictionary: "kBRWithingsAccessInfoTokenKeyKey", "kBRWithingsAccessInfoTokenSecretKey"
// and "kBRWithingsAccessInfoUseridKey", given only when all three exist. Credentials: kept in the
// SecretStore, never logged.
class BRWithingsAccessController : public BRCloudAccessController, private BRWithingsAPIDelegate {
public:
    static constexpr const char* kServiceName = "Withings";
    static constexpr const char* kTokenKeyKey = "kBRWithingsAccessInfoTokenKeyKey";
    static constexpr const char* kTokenSecretKey = "kBRWithingsAccessInfoTokenSecretKey";
    static constexpr const char* kUseridKey = "kBRWithingsAccessInfoUseridKey";
    static constexpr const char* kCallbackParameterName = "userid";
    static constexpr int32_t kSheetSize = 0;

    BRWithingsAccessController(int64_t downloadLimit, int64_t syncDays, const BRWebServiceConfiguration& configuration,
                               BRAuthorizationAccessControllerDelegate* delegate);

    const BRWebServiceConfiguration& configuration() const { return m_configuration; }
    void startAuthorization() override;
    void concludeAuthorization() { m_signIn.concludeAuthorization(); }
    std::optional<platform::ValueDictionary> authorizationInfo() const override;
    void setAuthorizationInfo(const platform::ValueDictionary& info) override;
    bool doDownload() override;

    // The measure answer; nothing when not authorised or on failure.
    std::optional<QByteArray> getMeasurementData();
    // Takes an entry unless it lies at or before the cut-off.
    void importHistoryEntry(const platform::ValueDictionary& entry);
    const platform::ValueArray& history() const { return m_history; }
    const std::optional<platform::Date>& latestEntryDate() const { return m_latestEntryDate; }
    // The status of the last download's answer.
    int32_t status() const { return m_api.status(); }
    // True for a user id the service may name: one or more ASCII digits.
    static bool isValidUserId(const QString& userId);

private:
    void BRWithingsAPIReceivedMeasures(BRWithingsAPI&, const platform::ValueDictionary& measures) override { importHistoryEntry(measures); }

    BRWebServiceConfiguration m_configuration;
    BROAuth1SignIn m_signIn;
    QString m_userId;
    BRWithingsAPI m_api;
    std::optional<platform::Date> m_latestEntryDate;
    platform::ValueArray m_history;
};

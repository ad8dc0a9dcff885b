#pragma once

#include "BRFramework/web/BRCloudAccessController.h"
#include "BRFramework/web/BRGarminConnectAccessInfo.h"
#include "BRFramework/web/BRServiceDownloadSupport.h"
#include "BRFramework/services/BRWebServiceConfiguration.h"

#include <QStringList>
#include <atomic>
#include <mutex>
#include <optional>

// Garmin Connect: the user's activities, signed on with the account's name and password through
// the service's single-sign-on pages (no OAuth); the signed-on state is cookies in the program's jar.
// The service host is the configuration's API host, the sign-on host its site host (falling back to
// the API host); every address goes over https (http only to 127.0.0.1), and the referer is a
// setting (empty: none sent).
//
// Sign-on: the service's root, the login page ("/sso/login" with "service", "clientId",
// "consumeServiceTicket"), its "lt" value, the form POST (username, password, _eventId, embed, lt),
// the "ticket=" in its answer, the ticket request ("/post-auth/login"), and a "location" it names on
// the same hosts. The lt value and the ticket are credentials: the log says only whether they were
// found. Any failure sets loginFailed, as does a 401 or 403 of the activity search.
//
// Listing: the search in pages of 100 ("totalPages" read as text or number); an activity with child
// ids (multisport) is replaced by its children; with a cut-off, one whose begin time does not read
// counts as 1970. Only ids of digits are taken (an id goes into request paths and file names).
// Per activity the summary and the details ("maxSize" = "999999999"), wrapped by plain
// concatenation in the root the importer reads (wrapperText); a failed details request leaves
// the summary alone. An id enters the success log ("kBRGarminConnectDownloadStateSuccessfullyRetrievedActivities",
// a set of texts) once its import succeeded.
//
// Every request but the login form waits for the process-wide pacer (one second apart,
// BRRequestPacer::garminConnect()). Debug copies go to "~/Kesalog-Debug/GarminConnect/" only when
// that folder exists.
//
// Authorisation dictionary: the two keys of BRGarminConnectAccessInfo.h, given only when both are
// set. The password lives in the SecretStore (through the sync item) and is never logged.
class BRGarminConnectAccessController : public BRCloudAccessController {
public:
    static constexpr const char* kServiceName = "Garmin Connect";
    static constexpr const char* kDownloadStateKey = "kBRGarminConnectDownloadStateSuccessfullyRetrievedActivities";
    static constexpr int kPageSize = 100;

    BRGarminConnectAccessController(int64_t downloadLimit, int64_t syncDays, const BRWebServiceConfiguration& configuration,
                                    BRAuthorizationAccessControllerDelegate* delegate = nullptr);

    std::optional<platform::ValueDictionary> authorizationInfo() const override;
    void setAuthorizationInfo(const platform::ValueDictionary& info) override;
    bool doDownload() override;
    bool loginFailed() const override { return m_loginFailed.load(); }
    void setLoginFailed(bool failed) { m_loginFailed.store(failed); }
    QString loginName() const;
    void setLoginName(const QString& name);
    QString loginPassword() const;
    void setLoginPassword(const QString& password);

    // Readers of the service's answers (no state; also for the fuzz target).
    // The text between `name="lt"` ... `value="` and the next `"`.
    static std::optional<QString> loginTicketFromPage(const QString& page);
    // The text between "ticket=" and the next "'".
    static std::optional<QString> serviceTicketFromAnswer(const QString& answer);
    struct SearchPage {
        struct Entry {
            QString id;
            std::optional<platform::Date> begin; // nothing when it does not read
        };
        std::vector<Entry> activities;
        int64_t totalPages = 0;
    };
    static std::optional<SearchPage> readSearchPage(const QByteArray& answer);
    // The child ids of a summary answer (texts as they are, numbers in decimal).
    static QStringList childIdsFromSummary(const QByteArray& answer);
    // The root the importer reads: the two answers inserted as they came, spaced as the importer's
    // stored downloads are; the summary alone without details.
    static QByteArray wrapperText(const QByteArray& summary, const std::optional<QByteArray>& details);

private:
    // One paced GET on the service host (or another address) with its query parameters.
    std::optional<QString> pacedGet(const QString& address, const QList<BRURLParameter>& parameters = {});
    bool loginCas();
    std::optional<QStringList> downloadActivityList();
    std::optional<QByteArray> downloadActivityJSONForId(const QString& id);
    std::optional<platform::ValueArray> downloadActivities(const QStringList& ids, BRSuccessLog& successLog);
    QString serviceURL(const QString& path) const { return m_configuration.apiURL(path); }
    QString loginPageURL() const;
    bool isOnServiceHosts(const QUrl& url) const;

    BRWebServiceConfiguration m_configuration;
    mutable std::mutex m_credentialsMutex;
    QString m_loginName;
    QString m_loginPassword;
    std::atomic<bool> m_loginFailed{false};
    QString m_debugFolder;
};

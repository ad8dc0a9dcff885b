#pragma once

#include "BRFramework/web/BRCloudAccessController.h"
#include "BRFramework/web/BROAuthSignInFlows.h"
#include "BRFramework/web/BRServiceDownloadSupport.h"
#include "BRFramework/services/BRWebServiceConfiguration.h"

#include "platform/foundation/text/DateFormatter.h"

#include <optional>

// RunKeeper: the user's fitness activities and weight entries. Signed in with the OAuth 2.0 code
// flow (token request with "grant_type" = "authorization_code"; the cookies of the site and of
// the API host in the program's jar deleted first); every API request is a GET on the API host
// with a bearer header.
//
// The user record ("/user/") names the paths of the activity feed and of the weight feed; the feeds
// are read in pages of 25 ("page" from 0, as long as the first page's "size" asks for more); their
// entries name the path ("uri") of a detail object. With a cut-off an entry is dropped only when
// its "start_time" reads ("EEE, d MMM yyyy HH:mm:ss", POSIX locale, the user's zone) and lies
// before it. The details go to the importer in the root of BRDownloadRootKeys.h: with individual
// sending one root per activity, then one root of all weights.
//
// Success logs (download state): the activity paths under
// "kBRRunKeeperDownloadStateSuccessfullyRetrievedActivities" and the weight paths under
// "kBRRunKeeperDownloadStateSuccessfullyRetrievedWeights". A path goes in only once its detail was
// an object and, handed over individually, its import succeeded.
//
// Authorisation dictionary: "kBRRunKeeperAccessInfoAccessTokenKey" (the access token), given only
// when the token has a key. A credential: kept in the SecretStore, never logged.
class BRRunKeeperAccessController : public BRCloudAccessController {
public:
    static constexpr const char* kServiceName = "RunKeeper";
    static constexpr const char* kAccessTokenKey = "kBRRunKeeperAccessInfoAccessTokenKey";
    static constexpr const char* kActivitiesStateKey = "kBRRunKeeperDownloadStateSuccessfullyRetrievedActivities";
    static constexpr const char* kWeightsStateKey = "kBRRunKeeperDownloadStateSuccessfullyRetrievedWeights";
    static constexpr const char* kCallbackParameterName = "code";
    static constexpr int32_t kSheetSize = 1;
    static constexpr int kPageSize = 25;

    BRRunKeeperAccessController(int64_t downloadLimit, int64_t syncDays, const BRWebServiceConfiguration& configuration,
                                BRAuthorizationAccessControllerDelegate* delegate);

    const BRWebServiceConfiguration& configuration() const { return m_configuration; }
    void startAuthorization() override;
    std::optional<platform::ValueDictionary> authorizationInfo() const override;
    void setAuthorizationInfo(const platform::ValueDictionary& info) override;
    bool doDownload() override;

    // The service's time text ("Sat, 1 Mar 2014 07:30:00") in the user's zone; nothing when it
    // does not read.
    std::optional<platform::Date> decodeDateFromRunKeeperDate(const QString& text) const;
    // The root the importer reads; nothing without either list.
    static std::optional<platform::ValueDictionary> makeRunKeeperJSONRootWithActivities(const std::optional<platform::ValueArray>& activities,
                                                                                    const std::optional<platform::ValueArray>& weights);

    // Readers of the service's answers (also for the fuzz target).
    struct UserRecord {
        QString fitnessActivitiesPath;
        QString weightPath;
    };
    // The two feed paths of a user record; nothing when it names neither.
    static std::optional<UserRecord> readUserRecord(const QByteArray& answer);
    struct FeedPage {
        int64_t size = 0; // "size" when a number, else 0
        platform::ValueArray items; // the object entries of "items"
    };
    static std::optional<FeedPage> readFeedPage(const QByteArray& answer);

private:
    std::optional<QByteArray> apiRequest(const QString& path, const QList<BRURLParameter>& parameters = {});
    std::optional<platform::ValueArray> downloadPagedItemsForPath(const QString& path);
    platform::ValueArray filterItems(const platform::ValueArray& items, const BRSuccessLog& log) const;
    // Fetches the details of the entries; with sendIndividually each goes to the delegate at once
    // and its path is recorded under stateKey once imported.
    std::optional<platform::ValueArray> downloadDetails(const platform::ValueArray& items, BRSuccessLog& successLog,
                                                        const QString& stepName, int64_t offset, int64_t total,
                                                        bool sendIndividually, const QString& stateKey);
    bool downloadActivitiesAndWeight();

    BRWebServiceConfiguration m_configuration;
    BROAuth2CodeSignIn m_signIn;
    QString m_fitnessActivitiesPath;
    QString m_weightPath;
    platform::DateFormatter m_dateFormatter;
};

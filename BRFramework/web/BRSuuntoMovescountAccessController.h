#pragma once

#include "BRFramework/web/BRCloudAccessController.h"
#include "BRFramework/web/BRServiceDownloadSupport.h"
#include "BRFramework/services/BRWebServiceConfiguration.h"

#include <QStringList>
#include <mutex>
#include <optional>

// Suunto Movescount: the user's moves. No OAuth: the user signs in once on the service's page
// ("/auth" on the site host, with the application key as "client_id", the callback, the e-mail and
// a user key this controller makes: the 32 hex digits of a new UUID, upper case, twice); the sign-in
// finishes only on a callback that carries "code". Every later request is a GET on the API host
// whose query starts with "appkey" (the configuration's client id), "email" and "userkey".
//
// Listing: "moves/private" from "startdate" (the cut-off's day before, or "2000-01-01") to
// "enddate" (tomorrow in the user's zone), dates with the POSIX locale; paged by the latest start of
// each page until a page brings no new move. Moves that start (their "LocalStartTime" in the user's
// zone) before the cut-off are skipped. Per move its header ("moves/<id>"), track points, sample
// sets and marks (the header's URIs, taken only as paths on the API host), handed to the importer
// in the wrapper of BRDownloadRootKeys.h with the member profile ("members/private"). A move's id
// enters the success log ("kBRSuuntoMovescountDownloadStateSuccessfullyRetrievedActivities", a set
// of numbers) once its import succeeded.
//
// Authorisation dictionary: "kBRSuuntoMovescountAccessInfoAccessEmailKey" and
// "kBRSuuntoMovescountAccessInfoAccessUserkeyKey", given only when both are set; the login sheet's
// dictionary (kLoginSheetEmailKey alone) sets the e-mail for the sign-in. The user key is a
// credential: kept in the SecretStore, never logged. Debug copies go to "~/Kesalog-Debug/Movescount/"
// only when that folder exists.
class BRSuuntoMovescountAccessController : public BRCloudAccessController, private BROAuthAuthorizeUIControllerDelegate {
public:
    static constexpr const char* kServiceName = "Suunto Movescount";
    static constexpr const char* kEmailKey = "kBRSuuntoMovescountAccessInfoAccessEmailKey";
    static constexpr const char* kUserkeyKey = "kBRSuuntoMovescountAccessInfoAccessUserkeyKey";
    // The key under which the login sheet hands over the e-mail address.
    static constexpr const char* kLoginSheetEmailKey = "kKesaWindowControllerSuuntMovescountEmailKey";
    static constexpr const char* kDownloadStateKey = "kBRSuuntoMovescountDownloadStateSuccessfullyRetrievedActivities";
    static constexpr const char* kCallbackParameterName = "code";
    static constexpr int32_t kSheetSize = 1;

    BRSuuntoMovescountAccessController(int64_t downloadLimit, int64_t syncDays, const BRWebServiceConfiguration& configuration,
                                       BRAuthorizationAccessControllerDelegate* delegate);
    ~BRSuuntoMovescountAccessController() override;

    void startAuthorization() override;
    std::optional<platform::ValueDictionary> authorizationInfo() const override;
    void setAuthorizationInfo(const platform::ValueDictionary& info) override;
    bool doDownload() override;

    QString userEmail() const;
    void setUserEmail(const QString& email);
    QString userKey() const;
    void setUserKey(const QString& key);
    static QString generateUserkey();

    // The first list request's dates: the day before the cut-off (or "2000-01-01"), and tomorrow,
    // as of now, in the user's zone.
    static QString firstStartDate(const std::optional<platform::Date>& cutOff);
    static QString endDate(platform::Date now);
    // The wrapper the importer reads.
    static platform::ValueDictionary rootWrapperDictionaryWithMoves(const platform::ValueArray& moves,
                                                                     const std::optional<platform::ValueDictionary>& profile);
    // A header's detail address as a path on the API host; nothing for one that leaves it.
    std::optional<QString> detailPath(const QString& uri) const;

private:
    void authorizeWindowControllerDidCancel(BROAuthAuthorizeUIController&) override;
    void authorizeWindowControllerFoundParameterNamed(BROAuthAuthorizeUIController&, const QString& name, const QString& value) override;
    std::optional<bool> authorizeWindowControllerFoundParametersInCallback(BROAuthAuthorizeUIController&,
                                                                           const QHash<QString, QString>&) override
    {
        return false;
    }
    void authorizeWindowControllerDidNotFindParameterInCallback(BROAuthAuthorizeUIController& sheet) override;

    std::optional<QByteArray> serviceRequest(const QString& path, const QList<BRURLParameter>& parameters = {});
    std::optional<QList<int64_t>> downloadMovesIds();
    std::optional<platform::ValueArray> downloadMoves(const QList<int64_t>& ids, BRSuccessLog& successLog,
                                                      const std::optional<platform::ValueDictionary>& profile);
    std::optional<platform::ValueDictionary> downloadMove(int64_t id);
    bool downloadActivitiesWithProfile(const std::optional<platform::ValueDictionary>& profile);

    BRWebServiceConfiguration m_configuration;
    mutable std::mutex m_credentialsMutex;
    QString m_userEmail;
    QString m_userKey;
    QString m_debugFolder;
};

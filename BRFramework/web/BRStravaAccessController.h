#pragma once

#include "BRFramework/geo/BRMapExtents.h"
#include "BRFramework/web/BRCloudAccessController.h"
#include "BRFramework/web/BROAuthSignInFlows.h"
#include "BRFramework/web/BRServiceDownloadSupport.h"
#include "BRFramework/services/BRWebServiceConfiguration.h"

#include <QList>
#include <optional>

// Strava: the athlete's activities for the sync manager, and the route segments of an area for the
// main window's segment command. Signed in with the OAuth 2.0 code flow (scope "view_private"; the
// site's cookies in the program's jar deleted first); every API request is a GET on the site's
// "/api/v3" with a bearer header.
//
// Activities: the list is paged by 30 ("after" = the cut-off in whole seconds when there is one);
// per activity the details (the list's summary when they fail), the laps and the streams, wrapped
// in the root the importer reads (BRDownloadRootKeys.h). Each delivered activity's id goes into
// the success log only once the delegate answered that its import succeeded, so an activity that
// failed to import is fetched again by the next run.
//
// Segments (prepareForDownloadingSegmentsForExtent): the starred ones of the activity's segments,
// else every segment of the area (running ones first when asked, then any) minus the excluded ids;
// outputDataObjects holds the service's segment dictionaries. That download never looks at the
// cancel flag.
//
// Authorisation dictionary: "kBRStravaAccessInfoAccessTokenKey" (the access token), given only
// when the token has a key. The token is a credential: it lives in the SecretStore (through the
// sync item) and is never logged.
//
// Debug copies of the answers go to "~/Kesalog-Debug/Strava/" only when that folder exists.
//
// Made with std::make_shared; the download runs on a worker of the shared queue (see the base).
class BRStravaAccessController : public BRCloudAccessController {
public:
    static constexpr const char* kServiceName = "Strava";
    static constexpr const char* kAccessTokenKey = "kBRStravaAccessInfoAccessTokenKey";
    static constexpr const char* kDownloadStateKey = "kBRStravaDownloadStateSuccessfullyRetrievedActivities";
    static constexpr const char* kCallbackParameterName = "code";
    static constexpr int32_t kSheetSize = 1;
    static constexpr int kPageSize = 30;
    // The streams asked for, in the path with each comma encoded as "%2C".
    static constexpr const char* kStreamTypes = "time,latlng,distance,altitude,velocity_smooth,heartrate,cadence,watts,temp,moving";

    BRStravaAccessController(int64_t downloadLimit, int64_t syncDays, const BRWebServiceConfiguration& configuration,
                             BRAuthorizationAccessControllerDelegate* delegate);

    const BRWebServiceConfiguration& configuration() const { return m_configuration; }
    // Not configured: ends cancelled at once.
    void startAuthorization() override;
    std::optional<platform::ValueDictionary> authorizationInfo() const override;
    void setAuthorizationInfo(const platform::ValueDictionary& info) override;
    bool doDownload() override;

    // Switches the next download to segments when extents are given. Main thread, before
    // startDownload.
    void prepareForDownloadingSegmentsForExtent(BRMapExtentsPtr extents, QList<int64_t> excludedIds, bool forRunning,
                                                std::optional<QList<int64_t>> activitySegmentIds);

    // Readers of the service's answers (no state; also for the fuzz target).
    // The activity record of a list entry: nothing unless the entry is an object with a numeric
    // "id"; the details when they are an object, else the entry itself; laps and streams when they
    // are arrays.
    static std::optional<platform::ValueDictionary> activityRecord(const platform::Value& summary,
                                                                   const std::optional<QByteArray>& details,
                                                                   const std::optional<QByteArray>& laps,
                                                                   const std::optional<QByteArray>& streams);
    // The root the importer reads, for a list of records; nothing for none.
    static std::optional<platform::ValueDictionary> makeStravaJSONRootWithActivities(const std::optional<platform::ValueArray>& records);
    // The "segments" list of an explore answer (nothing when missing or no list), and the numeric
    // ids of its object entries.
    static std::optional<platform::ValueArray> segmentSummaries(const QByteArray& answer);
    static QList<int64_t> idsOfSummaries(const platform::ValueArray& summaries);
    // The "%.6f" bounds of an area: south-west latitude and longitude, north-east latitude and longitude.
    static QString boundsText(const BRMapExtents& extents);
    // The numeric id of a list entry.
    static std::optional<int64_t> idOfEntry(const platform::Value& entry);

private:
    // One API request: the path below the API base with its query parameters; the answer's bytes.
    std::optional<QByteArray> apiRequest(const QString& path, const QList<BRURLParameter>& parameters = {});
    bool downloadActivities();
    std::optional<platform::ValueArray> downloadActivitiesSince(const std::optional<platform::Date>& cutOff);
    std::optional<platform::ValueArray> downloadDataForItems(const platform::ValueArray& items, BRSuccessLog& successLog,
                                                             int64_t total);
    std::optional<platform::ValueDictionary> activityDataForActivitySummary(const platform::Value& summary);
    bool downloadSegments();
    std::optional<platform::ValueArray> exploreSegments(bool running);
    std::optional<platform::ValueArray> segmentDetails(const QList<int64_t>& ids, bool starredOnly);
    void writeDebugCopy(const QString& fileName, const QByteArray& bytes) const;

    BRWebServiceConfiguration m_configuration;
    BROAuth2CodeSignIn m_signIn;
    QString m_debugFolder; // for the running download
    BRMapExtentsPtr m_segmentExtents;
    QList<int64_t> m_excludedIds;
    bool m_segmentsForRunning = false;
    std::optional<QList<int64_t>> m_activitySegmentIds;
};

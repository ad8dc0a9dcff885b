#pragma once

// The keys of the JSON roots the download controllers hand to the importer, which recognises a
// root by its top-level key and reads the members below it. Stored downloads and debug copies carry
// them too, so they never change.

// One root per activity: the service's summary and details documents inserted as they came.
inline constexpr char kBRGarminConnectRootJSONObjectName[] = "kBRGarminConnectRootJSONObjectName";
inline constexpr char kBRGarminConnectActivitySummaryJSONObjectName[] = "kBRGarminConnectActivitySummaryJSONObjectName";
inline constexpr char kBRGarminConnectActivityDetailsJSONObjectName[] = "kBRGarminConnectActivityDetailsJSONObjectName";

// Under the root an object holding the list of activity records; each record the details (or the
// summary when the details failed), the laps and the streams.
inline constexpr char kBRStravaRootJSONObjectName[] = "kBRStravaRootJSONObjectName";
inline constexpr char kBRStravaActivitiesJSONObjectName[] = "kBRStravaActivitiesJSONObjectName";
inline constexpr char kBRStravaActivityDetailsJSONObjectName[] = "kBRStravaActivityDetailsJSONObjectName";
inline constexpr char kBRStravaActivityLapsJSONObjectName[] = "kBRStravaActivityLapsJSONObjectName";
inline constexpr char kBRStravaActivityStreamsJSONObjectName[] = "kBRStravaActivityStreamsJSONObjectName";

// Under the root the lists of activity and weight detail objects.
inline constexpr char kBRRunKeeperRootJSONObjectName[] = "RunKeeper";
inline constexpr char kBRRunKeeperActivitiesJSONObjectName[] = "activities";
inline constexpr char kBRRunKeeperWeightJSONObjectName[] = "weight";

// Under the root the list of moves and the member profile; each move the service's header with
// its track points, sample sets and marks added.
inline constexpr char kBRSuuntoMovescountRootJSONObjectName[] = "SuuntoMovescount";
inline constexpr char kBRSuuntoMovescountActivitiesJSONObjectName[] = "activities";
inline constexpr char kBRSuuntoMovescountUserProfileJSONObjectName[] = "userProfile";
inline constexpr char kBRSuuntoMovescountTrackJSONObjectName[] = "kl-node-track";
inline constexpr char kBRSuuntoMovescountSamplesJSONObjectName[] = "kl-node-samples";
inline constexpr char kBRSuuntoMovescountMarksJSONObjectName[] = "kl-node-marks";

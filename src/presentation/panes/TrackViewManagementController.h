#pragma once

#include "BRFramework/map/BRMapUpdateDelegate.h"
#include "BRFramework/map/tracks/BRMapTrack.h"
#include "BRFramework/map/tracks/BRMapTrackDelegates.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/values/Observable.h"
#include "src/presentation/panes/TrackViewManagementPointIndexInfo.h"

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>
#include <optional>
#include <set>
#include <utility>
#include <unordered_map>
#include <vector>

class Activity;
class BRMapController;
class BRMapPreferences;
class BRMarker;
class KesaActivityTypes;
class KesaAthlete;
class KesaDocumentTrackPreferences;
class KesaDocumentVariableConfiguration;
class KesaDocumentVariableConfigurationItem;
class KesaDocumentZones;
class KesaQuickMetricsController;
class KesaSegmentMatchInfo;
class KesaSegments;
class TrackPoint;
class TrackPointMarker;
class TrackViewManagementController;
class TrackViewResizeFit;

// The marker kinds of a track, by the key they are recorded under.
inline const QString kTrackViewControllerMarkerInfoTypeLapKey = QStringLiteral("kTrackViewControllerMarkerInfoTypeLapKey");
inline const QString kTrackViewControllerMarkerInfoTypeGeneralMarkerKey =
    QStringLiteral("kTrackViewControllerMarkerInfoTypeGeneralMarkerKey");
inline const QString kTrackViewControllerMarkerInfoTypeStopKey = QStringLiteral("kTrackViewControllerMarkerInfoTypeStopKey");
inline const QString kTrackViewControllerMarkerInfoTypePeakKey = QStringLiteral("kTrackViewControllerMarkerInfoTypePeakKey");
inline const QString kTrackViewControllerMarkerInfoTypeSegmentKey =
    QStringLiteral("kTrackViewControllerMarkerInfoTypeSegmentKey");
inline const QString kTrackViewControllerMarkerInfoTypeSegmentInfoKey =
    QStringLiteral("kTrackViewControllerMarkerInfoTypeSegmentInfoKey");
// The bubbles of the user's own markers on track points (shown with start and finish).
inline const QString kTrackViewControllerMarkerInfoTypeUserMarkerKey =
    QStringLiteral("kTrackViewControllerMarkerInfoTypeUserMarkerKey");

// Posted by the track-point editor with the activity as sender: the indexes of the points it
// selected under kKesaDataActivityTrackNotificationPointsKey.
inline const QString kKesaDataActivityTrackPointSelectionNotificationName =
    QStringLiteral("kKesaDataActivityTrackPointSelectionNotificationName");

// The passes of one segment in one activity, as the user info of its label and result bubble.
using TrackViewSegmentMatchInfos = std::vector<std::shared_ptr<KesaSegmentMatchInfo>>;

// The map pane hears the map's bounds and the segment edit requests.
class TrackViewManagementControllerDelegate {
public:
    virtual ~TrackViewManagementControllerDelegate() = default;
    // After every change of the map's bounds: the centre of the content layout rect (unwrapped) and the zoom.
    virtual void trackViewManagementControllerDidUpdateCenter(TrackViewManagementController& controller,
                                                              const BRMapCoordinatePtr& center, double zoom) = 0;
    // A segment's result bubble was double-clicked.
    virtual void trackViewManagementControllerWantsToEditSegmentEndingAtCoordinate(
        TrackViewManagementController& controller, const BRMapCoordinatePtr& coordinate,
        const std::shared_ptr<KesaSegmentMatchInfo>& matchInfo) = 0;
    // A user marker's bubble was double-clicked: its popover is wanted.
    virtual void trackViewManagementControllerWantsToEditUserMarker(TrackViewManagementController&,
                                                                     const std::shared_ptr<Activity>&,
                                                                     const std::shared_ptr<TrackPointMarker>&,
                                                                     const BRMapCoordinatePtr&)
    {
    }
    // A user marker's bubble was torn off the map: the marker is to go.
    virtual void trackViewManagementControllerDidTearOffUserMarker(TrackViewManagementController&,
                                                                   const std::shared_ptr<Activity>&,
                                                                   const std::shared_ptr<TrackPointMarker>&)
    {
    }
};

// The track editor hears the points selected on the map (track point indexes).
class TrackViewManagementControllerEditorDelegate {
public:
    virtual ~TrackViewManagementControllerEditorDelegate() = default;
    virtual void trackViewManagementControllerDidChangeCoordinateSelection(TrackViewManagementController& controller,
                                                                           const std::set<int64_t>& indexes) = 0;
};

// Puts activities on a map: for each shown activity its converted track (one coordinate per drawn
// track point, each carrying a TrackViewManagementPointIndexInfo) through a track controller of the
// map controller, its zone and segment decoration, its markers (laps, start and finish and the
// user's own markers, stops, peaks, segment labels and result bubbles, recorded by kind so that a
// setting adds or removes exactly one kind), and the answers to the track controllers' requests for
// bubble lines; or the activities' starts as places. It keeps all that in step with the current
// setup's track and zone settings, the application settings, the activities and the route segments,
// and copies the map settings of the setup both ways. When the map changes size (a window resized,
// a pane shown or hidden), tracks that were wholly in view are fitted again if they no longer are
// (TrackViewResizeFit).
//
// It drives the map controller (never a widget), so that map images need no window. The map pane
// attaches the controller of its view; the off-screen map images attach one of their own and give no
// selection delegate and no segments.
//
// Observation: every key-value registration and notification registration is recorded with the
// object it was made on and removed with it (observationCount and notificationCount tell how many
// stand): the application settings while the controller lives, the map settings while a map is
// attached, the current setup's track settings, zone items and zone sets while it is current, each
// shown activity while it is shown, each shown user marker's label while its bubble is, the setups
// store, the segments and the athlete's log while the controller lives. A change of the athlete's
// log decorates the tracks again once, on the next turn of the main loop, however many entries and
// values it touched.
//
// Main thread only. The delegates, the selection delegate and the map controller's owner are not
// retained; the map controller is held until detached.
class TrackViewManagementController : public platform::KeyValueObserver,
                                      public BRMapTrackControllerMarkerDelegate,
                                      public BRMapTrackControllerEditorDelegate,
                                      public BRMapUpdateDelegate {
public:
    using ActivityPtr = std::shared_ptr<Activity>;
    using MarkerList = std::vector<std::shared_ptr<BRMarker>>;

    // One shown activity.
    struct TrackInfo {
        ActivityPtr activity;
        BRMapTrackPtr track; // the converted track
        std::shared_ptr<KesaQuickMetricsController> metricsController;
        std::shared_ptr<BRMapTrackController> trackController;
        std::map<QString, MarkerList> markerInfo; // marker type key -> the markers of that type
        // The user markers whose bubbles are shown, their labels observed (kept: a marker taken
        // out of the activity is still told goodbye).
        std::vector<std::shared_ptr<TrackPointMarker>> observedUserMarkers;
        // The track's step lengths the decoration measured, kept for the next decoration of the
        // same points (a setup switch measures nothing again); empty until the first.
        std::vector<double> stepDistances;
        const TrackPoint* stepDistancesPoints = nullptr;
        int64_t stepDistancesCounter = -1;
    };

    // selectionDelegate: the selection coordinator of the window (may be null; it must outlive the
    // manager); a KesaActivitySelectionCoordinator gets the manager as its track controller until
    // the manager goes. Configuration and segments may be null (no setups: nothing is decorated; no segments: no segment markers).
    TrackViewManagementController(BRMapTrackControllerSelectionDelegate* selectionDelegate,
                                  std::shared_ptr<KesaDocumentVariableConfiguration> configuration,
                                  std::shared_ptr<KesaAthlete> athlete, std::shared_ptr<KesaSegments> segments,
                                  std::shared_ptr<KesaActivityTypes> activityTypes);
    ~TrackViewManagementController() override;
    TrackViewManagementController(const TrackViewManagementController&) = delete;
    TrackViewManagementController& operator=(const TrackViewManagementController&) = delete;

    // ---- the map ----
    // Detaches from the old controller (shut down) and attaches to the new one (null: none).
    void setMapController(std::shared_ptr<BRMapController> controller);
    const std::shared_ptr<BRMapController>& mapController() const { return m_mapController; }
    TrackViewManagementControllerDelegate* delegate() const { return m_delegate; }
    void setDelegate(TrackViewManagementControllerDelegate* delegate) { m_delegate = delegate; }
    TrackViewManagementControllerEditorDelegate* editorDelegate() const { return m_editorDelegate; }
    void setEditorDelegate(TrackViewManagementControllerEditorDelegate* delegate) { m_editorDelegate = delegate; }
    // The placeholder's frame becomes the map's content layout rect.
    void setContentLayoutRect(const platform::Rect& rect);

    // ---- showing ----
    void showActivities(const std::vector<ActivityPtr>& activities);
    // The starts of the activities as places, fitted when the settings say so or forceZoom; the
    // places already shown asked for again change nothing (unless forceZoom).
    void showPlacesForActivities(const std::vector<ActivityPtr>& activities, bool forceZoom);
    // The activities of the shown places among the map's represented objects (anything else is
    // left out): the map hands them on untyped.
    std::vector<ActivityPtr> activitiesOfPlaces(const std::vector<std::shared_ptr<void>>& representedObjects) const;
    bool isDisplayingTracks() const { return !m_tracks.empty(); }
    std::vector<ActivityPtr> allDisplayedActivities() const;
    const TrackInfo* infoForActivity(const Activity* activity) const;
    const TrackInfo* infoForTrackController(const BRMapTrackController& controller) const;
    void redisplayActivity(ActivityPtr activity); // by value: the shown track info goes first
    // Every shown activity drawn again from its track as it is now (after the track editor).
    void redisplayShownActivities();
    // While the map edits: the activity's line replaced by its track as it is now, in the same track
    // controller (the editing goes on), and its markers set up again on the new line.
    void replaceTrackForActivity(const ActivityPtr& activity);
    // What a conversion read of the points it drew, so that the decoration and markers of the fresh
    // track need not read every coordinate (and its point) again.
    struct ConvertedPoints {
        std::vector<int64_t> indexes;     // each coordinate's track point, rising along the track
        std::vector<size_t> lapsAndStops; // positions of split points, stops and the coordinates ending a lap
    };
    // A new track from the activity's points, one coordinate per drawn point (see the .cpp); with
    // read, what it read of them.
    static BRMapTrackPtr convertedTrackFromActivityTrack(const Activity& activity, int64_t startIndex = 0,
                                                         ConvertedPoints* read = nullptr);

    // ---- the setup ----
    const std::shared_ptr<KesaDocumentVariableConfiguration>& variableConfiguration() const { return m_variableConfiguration; }
    const std::shared_ptr<KesaDocumentVariableConfigurationItem>& currentConfiguration() const { return m_currentConfiguration; }
    void setCurrentConfiguration(const std::shared_ptr<KesaDocumentVariableConfigurationItem>& configuration);
    std::shared_ptr<KesaDocumentTrackPreferences> effectiveTrackPreferences() const;
    const std::shared_ptr<KesaAthlete>& athlete() const { return m_athlete; }
    // The athlete's log is observed while the athlete is set: the zone colours of heart-rate zones
    // that are shares of the athlete's heart rates follow a changed maximum or resting heart rate.
    void setAthlete(std::shared_ptr<KesaAthlete> athlete);
    bool isApplyingCoordinateChanges() const { return m_isApplyingCoordinateChanges; }

    // ---- decoration and markers (TrackViewManagementController+Decoration.cpp, +Markers.cpp) ----
    // read: what the conversion of the controller's fresh track read (else the coordinates are read).
    void decorateTrackOfTrackController(const BRMapTrackController& controller, const ConvertedPoints* read = nullptr);
    void redecorateTracks();
    // redecorateTracks on the next turn of the main loop, once for any number of calls before, while
    // the tracks are decorated.
    void redecorateTracksLater();
    // read as for decorateTrackOfTrackController; a fresh track without passes is left as it is.
    void decorateSegmentsOfTrackController(const BRMapTrackController& controller,
                                           const ConvertedPoints* read = nullptr);
    void redoSegmentDecoration();
    // The divisor (and subtrahend in *constant) that turns a cruncher value into the zone set's units.
    static double zonesValueFactorForZones(const KesaDocumentZones& zones, const platform::Object* historyItem,
                                           double* constant);
    struct MarkerKinds {
        bool laps = false, markers = false, stops = false, peaks = false, segments = false;
        bool userMarkers = false; // the activity's own markers, each a bubble its switches fill
    };
    // segmentId empty: every segment. read: what the conversion of the controller's fresh track read
    // (only the coordinates it names are visited then; else every coordinate is).
    void setupMarkersForTrackController(const BRMapTrackController& controller, const MarkerKinds& kinds,
                                        const QString& segmentId, bool revealNewMarkers,
                                        const ConvertedPoints* read = nullptr);
    void addMarkers(const MarkerKinds& kinds);
    void removeUserMarkersInTrackController(const BRMapTrackController& controller, const QString& typeId);
    void removeUserMarkersWithTypeId(const QString& typeId);
    void resetTrackMarkers();
    // Every kind of marker of one track taken away and set up again as the settings choose.
    void resetMarkersOfTrackController(const BRMapTrackController& controller, bool revealNewMarkers);
    // The user marker a bubble of the track stands for; null for any other marker.
    std::shared_ptr<TrackPointMarker> userMarkerOfBubble(const TrackInfo& info, const BRMarker& bubble) const;
    // The shown activity whose drawn point lies nearest to a point of the map (the root layer's
    // coordinates) within a track's hit distance, and in *trackIndex that point's track index;
    // null when no track is there.
    ActivityPtr trackPointNearMapPoint(platform::Point point, int64_t* trackIndex) const;
    // The last result bubble or label of the class recorded for the segment; null when none.
    std::shared_ptr<BRMarker> segmentMarkerRepresentingSegmentId(const QString& typeId, const QString& segmentId,
                                                                 const BRMapTrackController& controller) const;
    bool removeSegmentMarker(const std::shared_ptr<BRMarker>& marker, const QString& segmentId, TrackInfo& info);

    // ---- mapping, selections and answers (TrackViewManagementController+Selections.cpp) ----
    static int64_t mappedIndex(int64_t trackIndex, const BRMapTrack& track, int64_t start, bool mustMatchExactly);
    static std::vector<int64_t> mappedIndexes(const std::set<int64_t>& trackIndexes, const BRMapTrack& track,
                                              bool mustMatchExactly);
    static int64_t trackPointIndexFromCoordinate(const BRMapCoordinate& coordinate);
    void addOrUpdateSelectionWithId(const std::shared_ptr<const void>& identifier, int64_t from, int64_t to,
                                    const Activity& activity);
    void removeSelectionsWithIds(const std::vector<std::shared_ptr<const void>>& identifiers, const Activity& activity);
    // The activity of the map's current selection with its first and last track indexes; null when none.
    ActivityPtr currentSelectionBoundaries(int64_t* startIndex, int64_t* endIndex) const;
    // The lap's track range (its start and end index) is highlighted; none removes the highlight.
    void showLap(std::optional<std::pair<int64_t, int64_t>> lapRange, const Activity& activity);
    void highlightTrackOfActivity(const Activity& activity, int64_t from, int64_t to);
    void ensureSegmentsVisible();
    // The match info on the bubble's current page; null for another marker or a page out of range.
    static std::shared_ptr<KesaSegmentMatchInfo> currentMatchInfoInPagingMarker(const BRMarker& marker);

    // ---- BRMapTrackControllerMarkerDelegate ----
    platform::ValueArray trackControllerNeedsMetricsForMarker(BRMapTrackController& controller,
                                                              const BRMapMultilineMetricMarker& marker,
                                                              const BRMapCoordinatePtr& coordinate) override;
    platform::ValueArray trackControllerNeedsMetricsForSelection(BRMapTrackController& controller,
                                                                 const BRMapTrackSelectionPtr& selection) override;
    QString trackControllerNeedsPlaceholderText(BRMapTrackController& controller) override;
    void trackControllerDidClickOnMetricsMarker(BRMapTrackController& controller, const BRMapMultilineMetricMarker& marker,
                                                const BRMapCoordinatePtr& coordinate,
                                                const platform::InputEvent& event) override;
    void trackControllerDidTearOffMetrics(BRMapTrackController& controller, const BRMapMultilineMetricMarker& marker,
                                          const BRMapCoordinatePtr& coordinate, const platform::InputEvent& event) override;
    // ---- BRMapTrackControllerEditorDelegate ----
    void trackControllerDidSelectCoordinates(BRMapTrackController& controller,
                                             const std::vector<BRMapCoordinatePtr>& coordinates) override;
    void trackControllerDidMoveCoordinates(BRMapTrackController& controller,
                                           const std::vector<BRMapCoordinatePtr>& coordinates) override;
    // ---- BRMapUpdateDelegate ----
    void mapWillUpdateBounds(BRMap&) override {}
    void mapDidUpdateBounds(BRMap& map) override;
    void mapDidChangePixelBounds(BRMap&, bool originChanged, bool sizeChanged) override;
    void mapDidChangeContentLayoutRect(BRMap&) override;
    void mapDidChangeZoom(BRMap&) override {}
    void mapAnimationWillStart(BRMap&, int) override {}
    void mapAnimationDidEnd(BRMap&) override;
    // ---- KeyValueObserver ----
    void observeValueForKeyPath(const QString& keyPath, platform::Object* object, const platform::ValueDictionary& change,
                                const void* context) override;

    // How many key-value and notification registrations stand now.
    size_t observationCount() const { return m_observations.size(); }
    size_t notificationCount() const { return m_notifications.size(); }
    bool isDeletingSegment() const { return m_isDeletingSegment; }

private:
    struct Observation {
        platform::Observable* object;
        QString keyPath;
        const void* context;
    };
    struct NotificationRegistration {
        const void* owner;
        platform::NotificationCenter::Token token;
    };

    // Observation bookkeeping.
    void observe(platform::Observable& object, const QString& keyPath, platform::ObservingOptions options,
                 const QString& context);
    void stopObserving(const platform::Observable* object);
    void listen(const void* owner, const QString& name, const void* sender,
                void (TrackViewManagementController::*handler)(const platform::Notification&));
    void stopListening(const void* owner);
    void observeConfiguration(KesaDocumentVariableConfigurationItem& configuration);
    void stopObservingConfiguration(KesaDocumentVariableConfigurationItem& configuration);
    void observeAthlete();
    void observeActivity(Activity& activity);
    void stopObservingActivity(Activity& activity);
    // Whether the places show exactly these activities, in any order.
    bool samePlaceActivities(std::vector<ActivityPtr> activities) const;

    // Showing.
    void setCurrentConfigurationForActivities(const std::vector<ActivityPtr>& activities);
    ActivityPtr primaryActivityWithNewActivities(const std::vector<ActivityPtr>& activities) const;
    void showNewActivities(const std::vector<ActivityPtr>& activities, bool updateImmediately);
    void addActivity(const ActivityPtr& activity, bool updateImmediately);
    void removeTrackForInfo(const TrackInfo* info);
    void removeAllTrackInfos();
    void resetTrackColors();
    TrackInfo* mutableInfo(const BRMapTrackController& controller);

    // Settings both ways.
    void configureMapPreferences();
    void updateZoomPreferences();
    void updateMapPreferences();
    void trackSettingChanged(const void* context, const platform::ValueDictionary& change);
    void setMarkerKind(const QString& typeId, bool on, MarkerKinds kinds);
    // Every kind the track settings show.
    static MarkerKinds markerKindsOf(const KesaDocumentTrackPreferences& track);

    // Notifications.
    void didSwitchConfiguration(const platform::Notification& notification);
    void willSwitchConfiguration(const platform::Notification&) {}
    void segmentAddedNotification(const platform::Notification& notification);
    void segmentRemovedNotification(const platform::Notification& notification);
    void zonesWillChangeZonesOptionNotification(const platform::Notification& notification);
    void zonesDidChangeZonesOptionNotification(const platform::Notification& notification);
    void activityTrackChangeNotification(const platform::Notification& notification);
    void activityTrackPointSelectionNotification(const platform::Notification& notification);
    void zoneItemChanged(platform::Object* zone);

    // Lap bubbles placed while a scope is open (a show, a setup switch: no track point changes
    // meanwhile) count their lap numbers in track order instead of from each track's start.
    struct LapCountingScope {
        explicit LapCountingScope(TrackViewManagementController& owner);
        ~LapCountingScope();
        LapCountingScope(const LapCountingScope&) = delete;
        LapCountingScope& operator=(const LapCountingScope&) = delete;
        TrackViewManagementController& owner;
    };
    std::vector<std::shared_ptr<KesaQuickMetricsController>> m_countingLaps; // begun inside the open scope
    int m_lapCountingScopes = 0;

    // Markers.
    void addMarker(const std::shared_ptr<BRMarker>& marker, const QString& typeId, MarkerList* reveal, TrackInfo& info,
                   bool revealNewMarkers);
    void addUserMarkers(TrackInfo& info, MarkerList* reveal, bool revealNewMarkers);
    void stopObservingUserMarkers(TrackInfo& info);
    // After the activity's list of markers or one marker's label changed.
    void userMarkersChanged(const platform::Object* activityOrMarker);
    platform::ValueArray userMarkerMetrics(const TrackInfo& info, const TrackPointMarker& marker) const;
    bool usesPace(const Activity& activity) const;
    std::vector<BRMapCoordinatePtr> findMapCoordinates(const TrackInfo& info, const platform::Value& points) const;
    bool mapIsEditing() const;

    TrackViewManagementControllerDelegate* m_delegate = nullptr;
    TrackViewManagementControllerEditorDelegate* m_editorDelegate = nullptr;
    BRMapTrackControllerSelectionDelegate* m_selectionDelegate;
    std::shared_ptr<BRMapController> m_mapController;
    std::unique_ptr<TrackViewResizeFit> m_resizeFit; // for m_mapController
    std::shared_ptr<BRMapPreferences> m_mapPreferences;
    std::shared_ptr<KesaDocumentVariableConfiguration> m_variableConfiguration;
    std::shared_ptr<KesaDocumentVariableConfigurationItem> m_currentConfiguration;
    std::shared_ptr<KesaAthlete> m_athlete;
    std::shared_ptr<KesaSegments> m_segments;
    std::shared_ptr<KesaActivityTypes> m_activityTypes;
    // Shown activities in the order they were added, and by track controller.
    std::vector<std::unique_ptr<TrackInfo>> m_tracks;
    std::vector<ActivityPtr> m_placeActivities; // the activities whose places are shown
    std::unordered_map<const BRMapTrackController*, TrackInfo*> m_trackByController;
    const KesaDocumentZones* m_zonesOptionChangingInProgress = nullptr; // not retained
    bool m_isApplyingCoordinateChanges = false;
    bool m_isDeletingSegment = false;
    bool m_redecorationPosted = false;
    std::shared_ptr<int> m_alive = std::make_shared<int>(0); // posted work checks it

    std::vector<Observation> m_observations;
    std::vector<NotificationRegistration> m_notifications;
};

#pragma once

#include "platform/foundation/values/Geometry.h"

#include <QImage>
#include <QString>
#include <map>
#include <memory>
#include <optional>
#include <vector>

class Activity;
class BRMapPreferences;
class KesaActivityTypes;
class KesaAthlete;
class KesaDocumentPreferences;
class KesaSegments;

// Pictures and texts of activities for sharing, printing and the web pages, without a window:
// the activity chart and the map of an activity's track, drawn off screen by the headless chart
// and map managers, the map of several activities' starts, and the sentence (or, verbose, the lines)
// that describes an activity.
//
// Images: sizes are in points, scale is pixels per point (the image carries it as its device pixel
// ratio). A size with a side below one point gives a null image. The chart is built from the
// document's activity chart settings and variable configuration for this one activity; nothing of
// it outlives the call. The maps use the map settings given (mapSettings), which they change for
// the picture (synchronous tile loading, no animated zooms, controls hidden): pass a copy made by
// offscreenMapPreferences, never the settings of a map on screen. Tiles come from the settings'
// provider, from its disk cache or over the network, waiting no longer than the settings'
// synchronousTileDeadline in all; tiles that do not come by then keep their placeholders.
//
// Texts: the display names and connectors are text-table keys ("twfb-in", "Location", ...); the
// metric texts are in the unit choices of the moment (units::currentUnitOptions()).
//
// Main thread only (the model, the managers and the map controller live there). Stateless.
class KesaUtilities {
public:
    using ActivityPtr = std::shared_ptr<Activity>;
    using Metrics = std::map<QString, QString>;

    static QImage chartImageForActivity(const ActivityPtr& activity, const std::shared_ptr<KesaAthlete>& athlete,
                                        const KesaDocumentPreferences& preferences, platform::Size size,
                                        const std::shared_ptr<KesaSegments>& segments = nullptr, double scale = 1.0);
    static QImage mapImageForActivity(const ActivityPtr& activity, const std::shared_ptr<KesaAthlete>& athlete,
                                      const KesaDocumentPreferences& preferences, platform::Size size,
                                      const std::shared_ptr<BRMapPreferences>& mapSettings,
                                      const std::shared_ptr<KesaSegments>& segments = nullptr,
                                      const std::shared_ptr<KesaActivityTypes>& activityTypes = nullptr, double scale = 1.0);
    static QImage mapImageForActivities(const std::vector<ActivityPtr>& activities,
                                        const std::shared_ptr<KesaActivityTypes>& activityTypes,
                                        const KesaDocumentPreferences& preferences, platform::Size size,
                                        const std::shared_ptr<BRMapPreferences>& mapSettings, double scale = 1.0);
    // New map settings for a picture: the provider, tile sources, units and whether tiles are loaded
    // and cached on disk at all of source (none: the defaults, the ruler in the distance unit of the
    // moment), synchronous tile loading within
    // deadline seconds, no animated zooms.
    static std::shared_ptr<BRMapPreferences> offscreenMapPreferences(const BRMapPreferences* source, double deadline);

    // The sentence of one activity: its type, then "in" the location, "on" the date, "at" the
    // time, the weather, "at" the temperature, then ", " distance, duration, heart rate and
    // calories; a hash tag (when given, also empty) after " "; verbose puts distance onwards on
    // lines of their own ("Display name value") and adds ascent, descent, speeds and paces.
    static QString composeSharingMessageForActivity(Activity& activity, bool verbose, const std::optional<QString>& hashTag);
    // The status text, then " " and the hash tag when one is given.
    static QString composeSharingMessageWithStatus(const QString& status, const std::optional<QString>& hashTag);
    // The metrics of the sentence for the activity (those of KesaDataMetrics with long units when
    // verbose, plus "activityType" and "weathercondition").
    static Metrics sharingMetricsForActivity(Activity& activity, bool verbose);
    // The sentence from metrics already made (the part of composeSharingMessageForActivity after
    // the metrics).
    static QString composeSharingMessage(const Metrics& metrics, bool verbose, const std::optional<QString>& hashTag);
    // Appends one metric (nothing when the metrics hold no text, or an empty one, for the key):
    // verbose with a connector that is not a word: a line break (unless the text is empty) and the
    // display name; otherwise a non-empty connector, after a space when it is a word and the text is
    // not empty; then a space (unless the text is empty) and the metric's text. displayNameKey and
    // connectorKey are text-table keys (empty: none).
    static void appendActivityMetricNamed(const QString& key, const Metrics& metrics, const QString& displayNameKey,
                                          const QString& connectorKey, bool connectorIsWord, bool verbose, QString& text);
};

#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/KesaWeatherData.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <memory>
#include <optional>
#include <vector>

class KesaWeatherImportOpenWeatherMapNode;
using KesaWeatherImportOpenWeatherMapNodePtr = std::shared_ptr<KesaWeatherImportOpenWeatherMapNode>;

// One place that reports weather: a city or a weather station near an asked coordinate, with its
// distance from it and its latest report.
class KesaWeatherImportOpenWeatherMapNode {
public:
    KesaWeatherImportOpenWeatherMapNode(QString nodeId, QString name, bool isCity, GeoCoordinatePtr coordinate,
                                        std::optional<double> distance, KesaWeatherDataPtr currentConditions);

    // Null without the city's "id" or "name". The distance is the answer's "distance" when it has
    // one, else measured from the asked coordinate.
    static KesaWeatherImportOpenWeatherMapNodePtr cityOpenWeatherMapNodeForCoordinate(
        const GeoCoordinate& coordinate, const platform::ValueDictionary& json);
    // Null without the station's "id" or "name". The distance is measured from the asked coordinate,
    // else the answer's "distance" in kilometres.
    static KesaWeatherImportOpenWeatherMapNodePtr stationOpenWeatherMapNodeForCoordinate(
        const GeoCoordinate& coordinate, const platform::ValueDictionary& json);

    const QString& nodeId() const { return m_nodeId; }
    const QString& name() const { return m_name; }
    bool isCity() const { return m_isCity; }
    const GeoCoordinatePtr& coordinate() const { return m_coordinate; }
    // Metres.
    std::optional<double> distance() const { return m_distance; }
    const KesaWeatherDataPtr& currentConditions() const { return m_currentConditions; }
    // The id, the name and the distance in display units.
    QString description() const;

private:
    QString m_nodeId;
    QString m_name;
    bool m_isCity = false;
    GeoCoordinatePtr m_coordinate;
    std::optional<double> m_distance;
    KesaWeatherDataPtr m_currentConditions;
};

// A second weather source beside the forecast lookup: asks the weather-station service for the
// cities and stations near a coordinate and answers the current conditions of the nearest one, or
// for a moment more than six hours away the hourly report closest to it; a missing condition is
// taken from the next nearer place that has one.
//
// The service's base address (a user default, HTTPS only) and its API key (system keyring) are
// configuration: nothing is built in and without both no request is made. The key travels in the
// query, so addresses are logged only redacted. Answers larger than kMaximumAnswerBytes are refused.
//
// Every call blocks its thread for its requests (up to 30 s each): call it on a worker, never on
// the main thread. A client keeps no state between calls besides its configuration; one client is
// used by one thread at a time.
class KesaWeatherImportOpenWeatherMap {
public:
    static constexpr const char* kServiceURLDefaultsKey = "BRWeatherStationServiceURL";
    static constexpr const char* kAPIKeySecretReference = "BRWeatherStationAPIKey";
    static constexpr qint64 kMaximumAnswerBytes = 4 * 1024 * 1024;
    static constexpr double kRequestTimeout = 30.0;

    // Configured from the settings.
    KesaWeatherImportOpenWeatherMap();
    // Reads address and key again; true when both are set and the address may carry the key.
    bool configureFromSettings();
    // E.g. "https://weather.example"; the requests go to "<base>/data/2.5/...".
    void setBaseURL(const QUrl& url) { m_baseURL = url; }
    void setAPIKey(const QString& key) { m_apiKey = key; }
    bool isConfigured() const;

    // The default weather of the nearest place; null when no place was found.
    KesaWeatherDataPtr currentConditionsForCoordinate(const GeoCoordinate& coordinate);
    // The weather at the coordinate and moment (none: now); see the .cpp for the rules of age.
    KesaWeatherDataPtr weatherForCoordinate(const GeoCoordinate& coordinate, std::optional<platform::Date> timestamp,
                                            bool forceUsingPastWeather);

    // Building blocks.
    // The address of a query ("find?lat=...") with the key appended; invalid when unconfigured.
    QUrl urlForQuery(const QString& query) const;
    std::optional<QByteArray> textDataForURL(const QUrl& url, QString* charset = nullptr);
    // The answer when it is JSON of the expected kind (a dictionary or an array).
    std::optional<platform::Value> weatherJSONObjectForURL(const QUrl& url, bool expectDictionary);
    std::vector<KesaWeatherImportOpenWeatherMapNodePtr> cityWeatherNodesForCoordinate(const GeoCoordinate& coordinate);
    static std::vector<KesaWeatherImportOpenWeatherMapNodePtr> cityWeatherNodesForCoordinate(
        const GeoCoordinate& coordinate, const platform::Value& json);
    std::vector<KesaWeatherImportOpenWeatherMapNodePtr> stationWeatherNodesForCoordinate(const GeoCoordinate& coordinate);
    static std::vector<KesaWeatherImportOpenWeatherMapNodePtr> stationWeatherNodesForCoordinate(
        const GeoCoordinate& coordinate, const platform::Value& json);
    // Cities and stations, nearest first (places without a distance last).
    std::vector<KesaWeatherImportOpenWeatherMapNodePtr> weatherNodesForCoordinate(const GeoCoordinate& coordinate);
    // The places, and in *defaultWeather a copy of the nearest one's report with the condition of
    // the nearest place that reports one.
    std::vector<KesaWeatherImportOpenWeatherMapNodePtr> nodesForCoordinate(const GeoCoordinate& coordinate,
                                                                          KesaWeatherDataPtr* defaultWeather);
    static KesaWeatherImportOpenWeatherMapNodePtr firstNodeWithConditionInNodes(
        const std::vector<KesaWeatherImportOpenWeatherMapNodePtr>& nodes);
    // The records of a history answer ("list"), grouped entries for stations.
    static std::vector<KesaWeatherDataPtr> weatherConditionsWithJSON(const platform::Value& json,
                                                                     bool isGroupedDictionary);
    // Index of the record closest to the date (the first of equals); -1 for none.
    static int64_t nearestWeatherDataIndexFromHistory(const std::vector<KesaWeatherDataPtr>& history,
                                                      platform::Date date);
    std::vector<KesaWeatherDataPtr> pastDataForNode(const KesaWeatherImportOpenWeatherMapNode& node,
                                                    platform::Date day);
    KesaWeatherDataPtr pastWeatherDataForNode(const KesaWeatherImportOpenWeatherMapNode& node, platform::Date timestamp);
    KesaWeatherDataPtr pastWeatherDataForNodes(const std::vector<KesaWeatherImportOpenWeatherMapNodePtr>& nodes,
                                               platform::Date timestamp);

    // The text with the key replaced by "<redacted>".
    QString redacted(const QString& text) const;

private:
    QUrl m_baseURL;
    QString m_apiKey;
};

/*
 * Asks a web service for cities and stations near a coordinate and reduces their reports to one
 * weather record for a moment. Two searches give nodes sorted by distance; the nearest one's
 * report becomes the default, and for older or forced moments the nodes' histories are asked in
 * the same order. Requests are built by urlForQuery and run through textDataForURL and
 * weatherJSONObjectForURL, where a failure becomes an empty optional, so callers see fewer places
 * or a null record. The later steps rely on the nearest-first order.
 */
#include "src/core/weather/KesaWeatherImportOpenWeatherMap.h"

#include "BRFramework/net/BRURLRequests.h"
#include "platform/foundation/text/Format.h"
#include "platform/foundation/values/JsonValue.h"
#include "platform/foundation/values/Log.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/files/UserDefaults.h"
#include "src/core/weather/BRWeatherForecastManager.h"
#include "src/core/weather/KesaWeatherStations.h"
#include "platform/keyring/SecretStore.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/units/DistanceValueTransformer.h"

#include <QDateTime>
#include <QStringDecoder>
#include <QUrlQuery>
#include <algorithm>
#include <cmath>

using platform::Value;
using platform::ValueDictionary;
using NodePtr = KesaWeatherImportOpenWeatherMapNodePtr;

namespace {

constexpr double kSecondsPerHour = 3600.0;
// Past this age a moment is answered from the hourly history, ...
constexpr double kHistoryAgeHours = 6;
// ... whose missing condition the current one fills up to this age, ...
constexpr double kCurrentConditionAgeHours = 12;
// ... and up to this age the current weather stands in when there is no history.
constexpr double kCurrentWeatherAgeHours = 48;
// Nesting limit given to the JSON reader, since the answer comes from outside.
constexpr int kMaximumAnswerDepth = 64;
// An answer of the wrong kind may be megabytes long; only this much of its start goes to the log.
constexpr qint64 kLoggedAnswerBytes = 1024;

// Keeps a missing or non-numeric value apart from a real 0, which is a valid latitude, longitude
// or distance.
std::optional<double> number(const Value& v)
{
    if (v.isInt() || v.isDouble()) return v.toDouble();
    return std::nullopt;
}

// An id as the service writes it: a whole number, in decimal.
QString decimalId(const Value& v)
{
    if (v.isInt()) return QString::number(v.toInt());
    if (v.isDouble()) {
        const double d = v.toDouble();
        // Below 1e15 a double holds whole numbers exactly and the cast to int64_t cannot overflow.
        // So 2643743.0 gives "2643743", while 12.5 or 1e15 falls through to the empty string,
        // which the node factories treat as no id.
        if (std::fabs(d) < 1e15 && std::trunc(d) == d) return QString::number(int64_t(d));
    }
    return QString();
}

GeoCoordinatePtr coordinateOf(const Value& coord)
{
    if (!coord.isDictionary()) return nullptr;
    const std::optional<double> lat = number(coord.toDictionary().value(QStringLiteral("lat")));
    const std::optional<double> lon = number(coord.toDictionary().value(QStringLiteral("lon")));
    // Half a coordinate is no coordinate: without both numbers the node has no place, and its
    // distance must come from the answer.
    if (!lat || !lon) return nullptr;
    return GeoCoordinate::geoCoordinateWithLatitude(*lat, *lon, 0);
}

QString kindName(const Value& v)
{
    if (v.isDictionary()) return QStringLiteral("dictionary");
    if (v.isArray()) return QStringLiteral("array");
    if (v.isString()) return QStringLiteral("string");
    if (v.isNull()) return QStringLiteral("null");
    return QStringLiteral("number");
}

// Whole hours of the local calendar.
platform::Date startOfHour(platform::Date date)
{
    // The conversion yields local time, so the minutes are cut by the local clock: 14:37:20
    // becomes 14:00:00. This matters where the zone is offset from UTC by a fraction of an hour.
    QDateTime local = QDateTime::fromMSecsSinceEpoch(qint64(date.timeIntervalSince1970() * 1000.0));
    local.setTime(QTime(local.time().hour(), 0));
    return platform::Date::fromUnixTime(double(local.toSecsSinceEpoch()));
}


// Gives the caller a record of its own, so that setting a condition on it does not change the one
// a node holds. Null stays null.
KesaWeatherDataPtr copyOf(const KesaWeatherDataPtr& record)
{
    if (!record) return nullptr;
    auto copy = std::make_shared<KesaWeatherData>();
    copy->copyValuesFrom(record.get());
    return copy;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Places

KesaWeatherImportOpenWeatherMapNode::KesaWeatherImportOpenWeatherMapNode(QString nodeId, QString name, bool isCity,
                                                                         GeoCoordinatePtr coordinate,
                                                                         std::optional<double> distance,
                                                                         KesaWeatherDataPtr currentConditions)
    : m_nodeId(std::move(nodeId)), m_name(std::move(name)), m_isCity(isCity), m_coordinate(std::move(coordinate)),
      m_distance(distance), m_currentConditions(std::move(currentConditions))
{
}

NodePtr KesaWeatherImportOpenWeatherMapNode::cityOpenWeatherMapNodeForCoordinate(const GeoCoordinate& coordinate,
                                                                                 const ValueDictionary& json)
{
    const QString id = decimalId(json.value(QStringLiteral("id")));
    const Value& name = json.value(QStringLiteral("name"));
    if (id.isEmpty() || !name.isString()) return nullptr;
    GeoCoordinatePtr where = coordinateOf(json.value(QStringLiteral("coord")));
    // The answer's number is stored unscaled, so it counts as metres like the other distances; the
    // stations' "distance" is converted instead. With neither a number nor a coordinate the node
    // has no distance and sorts last.
    std::optional<double> distance = number(json.value(QStringLiteral("distance")));
    if (!distance && where) distance = coordinate.distanceTo(*where);
    return std::make_shared<KesaWeatherImportOpenWeatherMapNode>(
        id, name.toString(), true, std::move(where), distance, kesaweather::weatherDataWithOpenWeatherMapJSON(json, false));
}

NodePtr KesaWeatherImportOpenWeatherMapNode::stationOpenWeatherMapNodeForCoordinate(const GeoCoordinate& coordinate,
                                                                                    const ValueDictionary& json)
{
    // A station entry nests its identity under "station", while "distance" and the latest report,
    // "last", lie beside it in the entry itself.
    const Value& stationValue = json.value(QStringLiteral("station"));
    if (!stationValue.isDictionary()) return nullptr;
    const ValueDictionary& station = stationValue.toDictionary();
    const QString id = decimalId(station.value(QStringLiteral("id")));
    const Value& name = station.value(QStringLiteral("name"));
    if (id.isEmpty() || !name.isString()) return nullptr;
    GeoCoordinatePtr where = coordinateOf(station.value(QStringLiteral("coord")));
    std::optional<double> distance;
    if (where) {
        distance = coordinate.distanceTo(*where);
    } else if (const std::optional<double> kilometres = number(json.value(QStringLiteral("distance")))) {
        // For example, 2.5 in the answer becomes 2500 metres, comparable with the measured
        // distances when the nodes are sorted.
        distance = *kilometres * 1000.0;
    }
    // A station without "last" is still kept: it has no current conditions, but a history request
    // needs only its id and kind.
    const Value& last = json.value(QStringLiteral("last"));
    KesaWeatherDataPtr current =
        last.isDictionary() ? kesaweather::weatherDataWithOpenWeatherMapJSON(last.toDictionary(), false) : nullptr;
    return std::make_shared<KesaWeatherImportOpenWeatherMapNode>(id, name.toString(), false, std::move(where), distance,
                                                                 std::move(current));
}

QString KesaWeatherImportOpenWeatherMapNode::description() const
{
    QString text = m_nodeId;
    if (!m_name.isEmpty()) text += platform::format(platform::localized(QStringLiteral("WS: - %@")), m_name);
    if (m_distance) {
        // The text built so far becomes an argument of the distance template, so the name has to
        // be appended first. A missing name or distance just leaves its part out.
        DistanceValueTransformer transformer;
        const double display = transformer.transformedValue(Value(*m_distance)).toDouble();
        text = platform::format(platform::localized(QStringLiteral("WS:%@ - %.1f %@")), text, display,
                                AppPreferences::sharedPreferences().distanceUnitName());
    }
    return text;
}

// ---------------------------------------------------------------------------------------------
// Configuration and requests

KesaWeatherImportOpenWeatherMap::KesaWeatherImportOpenWeatherMap() { configureFromSettings(); }

bool KesaWeatherImportOpenWeatherMap::configureFromSettings()
{
    const QString address =
        platform::UserDefaults::standardUserDefaults().stringForKey(QString::fromLatin1(kServiceURLDefaultsKey));
    const QUrl url(address, QUrl::StrictMode);
    m_baseURL = !address.isEmpty() && BRWeatherForecastManager::isUsableServiceURL(url) ? url : QUrl();
    // Cleared before the early return, so a key from an earlier configuration does not remain when
    // the new address is unusable.
    m_apiKey.clear();
    if (m_baseURL.isEmpty()) return false; // nothing to ask the keyring for
    platform::Error error;
    const std::optional<QByteArray> key = platform::SecretStore::shared()->read(QString::fromLatin1(kAPIKeySecretReference), &error);
    // A failed keyring read is not reported separately: the key stays empty and isConfigured
    // returns false.
    m_apiKey = key ? QString::fromUtf8(*key) : QString();
    return isConfigured();
}

bool KesaWeatherImportOpenWeatherMap::isConfigured() const
{
    // The address is checked again because setBaseURL stores whatever it is given, without the
    // test configureFromSettings makes.
    return !m_apiKey.isEmpty() && !m_baseURL.isEmpty() && BRWeatherForecastManager::isUsableServiceURL(m_baseURL);
}

QString KesaWeatherImportOpenWeatherMap::redacted(const QString& text) const
{
    return BRWeatherForecastManager::redactedText(text, m_apiKey);
}

QUrl KesaWeatherImportOpenWeatherMap::urlForQuery(const QString& query) const
{
    if (!isConfigured()) return QUrl();
    QString base = m_baseURL.toString(QUrl::FullyEncoded);
    while (base.endsWith(u'/')) base.chop(1);
    // The key is one query value whatever it holds.
    const QString address = base + QStringLiteral("/data/2.5/") + query + QStringLiteral("&APPID=") +
                            QString::fromLatin1(QUrl::toPercentEncoding(m_apiKey));
    return QUrl(address, QUrl::StrictMode);
}

std::optional<QByteArray> KesaWeatherImportOpenWeatherMap::textDataForURL(const QUrl& url, QString* charset)
{
    // The invalid address urlForQuery returns when unconfigured ends here, before any request and
    // without a log entry.
    if (!url.isValid() || !BRWeatherForecastManager::isUsableServiceURL(url)) return std::nullopt;
    BRURLRequest request;
    request.request = QNetworkRequest(url);
    request.timeoutInterval = kRequestTimeout;
    request.maximumBodyBytes = kMaximumAnswerBytes;
    BRURLResponse response;
    platform::Error error;
    std::optional<QByteArray> body = sendSynchronousRequest(request, &response, &error, true);
    // An empty body counts as a failure like a status of 400 or more, so callers never receive
    // empty data. Address and error text are both redacted before logging, as either may contain
    // the key.
    if (!body || body->isEmpty() || response.statusCode > 399) {
        platform::logText(platform::formatC(QStringLiteral("Weather: Download failed for URL %@\nStatus: %ld\nError: %@"),
                                            redacted(url.toString()), long(response.statusCode), redacted(error.text)));
        return std::nullopt;
    }
    if (charset) {
        // Cleared first so that the caller's old value does not survive an answer that names no
        // encoding.
        charset->clear();
        for (const auto& [name, value] : response.headers) {
            if (name.compare("content-type", Qt::CaseInsensitive) != 0) continue;
            // The position is found in a lower-case copy but the name is cut from the original; 8
            // is the length of "charset=". From application/json; Charset="ISO-8859-1"; a=b the
            // steps leave ISO-8859-1: cut at the next semicolon, trim, then drop the quotes.
            const int at = value.toLower().indexOf("charset=");
            if (at >= 0) *charset = QString::fromLatin1(value.mid(at + 8)).section(u';', 0, 0).trimmed().remove(u'"');
        }
    }
    return body;
}

std::optional<Value> KesaWeatherImportOpenWeatherMap::weatherJSONObjectForURL(const QUrl& url, bool expectDictionary)
{
    QString charset;
    const std::optional<QByteArray> data = textDataForURL(url, &charset);
    if (!data) return std::nullopt;
    // The reader takes UTF-8: text in another named encoding is converted first, ASCII when the
    // encoding is unknown or the text does not decode.
    QByteArray utf8 = *data;
    // Without a named encoding the bytes go to the reader unchanged, as UTF-8.
    if (!charset.isEmpty() && charset.compare(u"utf-8", Qt::CaseInsensitive) != 0) {
        QStringDecoder decoder(charset.toLatin1().constData());
        QString text;
        if (decoder.isValid()) text = decoder.decode(*data);
        // hasError tells something only after decode has run, hence the order. The Latin-1
        // fallback maps each byte to one character and cannot fail, so the JSON reader still gets
        // valid UTF-8 and plain ASCII parts of the answer stay intact.
        if (!decoder.isValid() || decoder.hasError()) text = QString::fromLatin1(*data);
        utf8 = text.toUtf8();
    }
    const std::optional<Value> json = platform::valueFromJson(utf8, kMaximumAnswerDepth);
    // Callers read the value as the kind they asked for, so valid JSON of the other kind is
    // refused here too.
    const bool expected = json && (expectDictionary ? json->isDictionary() : json->isArray());
    if (!expected) {
        platform::logText(platform::formatC(
            QStringLiteral("KesaWeather - Decoding:\nExpected Class: %@\nActual Class: %@\nError: %@\nData: %@"),
            expectDictionary ? QStringLiteral("dictionary") : QStringLiteral("array"),
            json ? kindName(*json) : QStringLiteral("(null)"),
            json ? QStringLiteral("(null)") : QStringLiteral("not JSON"),
            QString::fromUtf8(utf8.left(kLoggedAnswerBytes))));
        return std::nullopt;
    }
    return json;
}

// ---------------------------------------------------------------------------------------------
// Places near a coordinate

std::vector<NodePtr> KesaWeatherImportOpenWeatherMap::cityWeatherNodesForCoordinate(const GeoCoordinate& coordinate,
                                                                                    const Value& json)
{
    // An answer of another shape gives an empty list, and a bad entry is skipped without losing
    // the rest. The service's order is kept until weatherNodesForCoordinate sorts.
    std::vector<NodePtr> nodes;
    if (!json.isDictionary()) return nodes;
    const Value& list = json.toDictionary().value(QStringLiteral("list"));
    if (!list.isArray()) return nodes;
    for (const Value& entry : list.toArray())
        if (entry.isDictionary())
            if (NodePtr node = KesaWeatherImportOpenWeatherMapNode::cityOpenWeatherMapNodeForCoordinate(coordinate, entry.toDictionary()))
                nodes.push_back(std::move(node));
    return nodes;
}

std::vector<NodePtr> KesaWeatherImportOpenWeatherMap::stationWeatherNodesForCoordinate(const GeoCoordinate& coordinate,
                                                                                       const Value& json)
{
    // The station answer is itself the array, unlike the city answer with its "list", so there is
    // no outer dictionary to open.
    std::vector<NodePtr> nodes;
    if (!json.isArray()) return nodes;
    for (const Value& entry : json.toArray())
        if (entry.isDictionary())
            if (NodePtr node = KesaWeatherImportOpenWeatherMapNode::stationOpenWeatherMapNodeForCoordinate(coordinate, entry.toDictionary()))
                nodes.push_back(std::move(node));
    return nodes;
}

std::vector<NodePtr> KesaWeatherImportOpenWeatherMap::cityWeatherNodesForCoordinate(const GeoCoordinate& coordinate)
{
    // %f writes six decimals: latitude 51.5 is sent as lat=51.500000. The second argument, true,
    // demands a dictionary; the station search below passes false for its array.
    const std::optional<Value> json = weatherJSONObjectForURL(
        urlForQuery(platform::formatC(QStringLiteral("find?lat=%f&lon=%f&cnt=10&lang=en"), coordinate.latitude(),
                                      coordinate.longitude())),
        true);
    return json ? cityWeatherNodesForCoordinate(coordinate, *json) : std::vector<NodePtr>();
}

std::vector<NodePtr> KesaWeatherImportOpenWeatherMap::stationWeatherNodesForCoordinate(const GeoCoordinate& coordinate)
{
    const std::optional<Value> json = weatherJSONObjectForURL(
        urlForQuery(platform::formatC(QStringLiteral("station/find?lat=%f&lon=%f&cnt=10&lang=en"),
                                      coordinate.latitude(), coordinate.longitude())),
        false);
    return json ? stationWeatherNodesForCoordinate(coordinate, *json) : std::vector<NodePtr>();
}

std::vector<NodePtr> KesaWeatherImportOpenWeatherMap::weatherNodesForCoordinate(const GeoCoordinate& coordinate)
{
    // Stops before two requests that could not be built anyway.
    if (!isConfigured()) return {};
    std::vector<NodePtr> nodes = cityWeatherNodesForCoordinate(coordinate);
    const std::vector<NodePtr> stations = stationWeatherNodesForCoordinate(coordinate);
    nodes.insert(nodes.end(), stations.begin(), stations.end());
    // A node with a distance goes before one without, and two without count as equal, which keeps
    // the ordering consistent as the sort requires. Being stable, the sort leaves cities ahead of
    // stations at equal distance, because they were inserted first. City 900, station 400 and
    // station unknown become station 400, city 900, station unknown.
    std::stable_sort(nodes.begin(), nodes.end(), [](const NodePtr& a, const NodePtr& b) {
        if (!a->distance() || !b->distance()) return a->distance().has_value() && !b->distance().has_value();
        return *a->distance() < *b->distance();
    });
    return nodes;
}

// Returns the first match in the given order, so it is the nearest only if the nodes are already
// sorted. Nodes without a report are passed over.
NodePtr KesaWeatherImportOpenWeatherMap::firstNodeWithConditionInNodes(const std::vector<NodePtr>& nodes)
{
    for (const NodePtr& node : nodes)
        if (node->currentConditions() && node->currentConditions()->hasCondition()) return node;
    return nullptr;
}

std::vector<NodePtr> KesaWeatherImportOpenWeatherMap::nodesForCoordinate(const GeoCoordinate& coordinate,
                                                                        KesaWeatherDataPtr* defaultWeather)
{
    std::vector<NodePtr> nodes = weatherNodesForCoordinate(coordinate);
    if (defaultWeather) {
        *defaultWeather = nodes.empty() ? nullptr : copyOf(nodes.front()->currentConditions());
        if (*defaultWeather && !(*defaultWeather)->hasCondition())
            if (const NodePtr withCondition = firstNodeWithConditionInNodes(nodes))
                (*defaultWeather)->setCondition(withCondition->currentConditions()->condition());
    }
    return nodes;
}

// ---------------------------------------------------------------------------------------------
// History

std::vector<KesaWeatherDataPtr> KesaWeatherImportOpenWeatherMap::weatherConditionsWithJSON(const Value& json,
                                                                                          bool isGroupedDictionary)
{
    std::vector<KesaWeatherDataPtr> records;
    if (!json.isDictionary()) return records;
    const Value& list = json.toDictionary().value(QStringLiteral("list"));
    if (!list.isArray()) return records;
    // The grouping flag must fit the kind of place asked: pastDataForNode passes true for stations
    // and false for cities.
    for (const Value& entry : list.toArray())
        if (entry.isDictionary())
            if (KesaWeatherDataPtr record = kesaweather::weatherDataWithOpenWeatherMapJSON(entry.toDictionary(), isGroupedDictionary))
                records.push_back(std::move(record));
    return records;
}

int64_t KesaWeatherImportOpenWeatherMap::nearestWeatherDataIndexFromHistory(const std::vector<KesaWeatherDataPtr>& history,
                                                                            platform::Date date)
{
    int64_t nearest = -1;
    double best = 0;
    for (size_t i = 0; i < history.size(); ++i) {
        if (!history[i]->date()) continue;
        const double difference =
            std::fabs(history[i]->date()->timeIntervalSinceReferenceDate - date.timeIntervalSinceReferenceDate);
        // The negative index marks that no dated record has been seen, so the first one is taken
        // whatever its difference. The strict comparison keeps the earlier of equals: differences
        // of 1800, 600 and 600 seconds give index 1. Undated records are skipped, and a list of
        // them alone gives -1.
        if (nearest < 0 || difference < best) {
            nearest = int64_t(i);
            best = difference;
        }
    }
    return nearest;
}

std::vector<KesaWeatherDataPtr> KesaWeatherImportOpenWeatherMap::pastDataForNode(const KesaWeatherImportOpenWeatherMapNode& node,
                                                                                 platform::Date day)
{
    // Asks for about a day around the moment, with both ends cut down to the hour. For 14:37 the
    // window runs from 02:00 that day to 02:00 the next, barring a clock change, so it reaches
    // slightly further back than forward.
    const double start = startOfHour(platform::Date(day.timeIntervalSinceReferenceDate - 12 * kSecondsPerHour))
                             .timeIntervalSince1970();
    const double end = startOfHour(platform::Date(day.timeIntervalSinceReferenceDate + 12 * kSecondsPerHour))
                           .timeIntervalSince1970();
    const QString format = node.isCity()
                               ? QStringLiteral("history/city?id=%@&type=hour&start=%ld&end=%ld&lang=en")
                               : QStringLiteral("history/station?id=%@&type=hour&start=%ld&end=%ld&lang=en");
    // The id is the service's number written in decimal; encoded anyway, since it came from outside.
    const QString id = QString::fromLatin1(QUrl::toPercentEncoding(node.nodeId()));
    const std::optional<Value> json =
        weatherJSONObjectForURL(urlForQuery(platform::formatC(format, id, long(start), long(end))), true);
    return json ? weatherConditionsWithJSON(*json, !node.isCity()) : std::vector<KesaWeatherDataPtr>();
}

KesaWeatherDataPtr KesaWeatherImportOpenWeatherMap::pastWeatherDataForNode(const KesaWeatherImportOpenWeatherMapNode& node,
                                                                          platform::Date timestamp)
{
    const std::vector<KesaWeatherDataPtr> history = pastDataForNode(node, timestamp);
    const int64_t index = nearestWeatherDataIndexFromHistory(history, timestamp);
    // The -1 has to be caught before the cast, since size_t would turn it into a huge index.
    return index < 0 ? nullptr : history[size_t(index)];
}

// Walks the nodes in order, with one blocking request each, until a condition is found. The first
// record found supplies all values, and a later one lends only its condition. If A has no history,
// B a record without a condition and C one with it, the result is B's record with C's condition
// after three requests. If no node has a condition, the record is returned without one.
KesaWeatherDataPtr KesaWeatherImportOpenWeatherMap::pastWeatherDataForNodes(const std::vector<NodePtr>& nodes,
                                                                           platform::Date timestamp)
{
    KesaWeatherDataPtr found;
    for (const NodePtr& node : nodes) {
        KesaWeatherDataPtr record = pastWeatherDataForNode(*node, timestamp);
        if (!record) continue;
        if (!found) {
            found = record;
            if (found->hasCondition()) break;
        } else if (record->hasCondition()) {
            found->setCondition(record->condition());
            break;
        }
    }
    return found;
}

// ---------------------------------------------------------------------------------------------
// Answers

KesaWeatherDataPtr KesaWeatherImportOpenWeatherMap::currentConditionsForCoordinate(const GeoCoordinate& coordinate)
{
    KesaWeatherDataPtr defaultWeather;
    // Only the default record is wanted; the returned places are dropped.
    nodesForCoordinate(coordinate, &defaultWeather);
    return defaultWeather;
}

// Up to 6 hours away the current weather answers; further away the hourly history (taking the
// current condition up to 12 hours away when the history has none), and without history the
// current weather up to 48 hours away.
KesaWeatherDataPtr KesaWeatherImportOpenWeatherMap::weatherForCoordinate(const GeoCoordinate& coordinate,
                                                                         std::optional<platform::Date> timestamp,
                                                                         bool forceUsingPastWeather)
{
    // The absolute value treats a future moment like a past one at the same distance. No timestamp
    // means age 0, so the current weather answers unless history is forced.
    const double ageHours =
        timestamp ? std::fabs(platform::Date::now().timeIntervalSinceReferenceDate - timestamp->timeIntervalSinceReferenceDate) /
                        kSecondsPerHour
                  : 0.0;
    KesaWeatherDataPtr defaultWeather;
    const std::vector<NodePtr> nodes = nodesForCoordinate(coordinate, &defaultWeather);
    if (nodes.empty()) return nullptr;
    KesaWeatherDataPtr past;
    if (ageHours > kHistoryAgeHours || forceUsingPastWeather) {
        // The current weather is fetched first in every case, as its nodes are needed for the
        // history. Forced without a timestamp, the history is searched around now.
        past = pastWeatherDataForNodes(nodes, timestamp.value_or(platform::Date::now()));
        // At 8 hours, a history record without a condition takes the current one; at 20 hours it
        // stays without.
        if (past && !past->hasCondition() && ageHours <= kCurrentConditionAgeHours && defaultWeather)
            past->setCondition(defaultWeather->condition());
    }
    if (past) return past;
    // Reached when history was not asked or gave nothing: at 30 hours the current weather still
    // answers, at 60 hours the result is null.
    return ageHours <= kCurrentWeatherAgeHours ? defaultWeather : nullptr;
}

/*
 * Builds the web page of an activity in two stages, first collecting plain values and then turning
 * them into markup. contentForActivity reads the metrics, weather, laps and track into a Content,
 * with mapOf deciding whether there is a map at all. xhtml then needs nothing but that Content and
 * writes head, body, container and sections in document order through one PublishingXMLWriter. The
 * optional map ties several places together: the head's script, the body's onload and the map
 * block all depend on the same value and have to agree.
 */
#include "src/presentation/publishing/KesaPublishingPage.h"

#include "platform/foundation/text/Format.h"
#include "src/core/export/KesaExportNames.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/charts/KesaDataMetrics.h"
#include "src/core/model/Activity.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/GeoMapExtents.h"
#include "src/core/model/KesaWeatherData.h"
#include "src/core/model/LapMetrics.h"
#include "src/core/model/TrackPoint.h"
#include "src/core/settings/KesaDocumentPublishingPreferences.h"
#include "src/presentation/publishing/PublishingXMLWriter.h"

#include <charconv>
#include <cmath>
#include <string>

namespace {

// The metrics of a section, in order: metric key and display-name key.
constexpr std::pair<const char*, const char*> kSectionMetrics[] = {
    {"route", "Route"},
    {"date", "Date"},
    {"time", "Time"},
    {"distance", "Active Distance"},
    {"duration", "Active Duration"},
    {"totalDistance", "Total Distance"},
    {"totalDuration", "Total Duration"},
    {"ascent", "Ascent"},
    {"descent", "Descent"},
    {"avgSpeed", "Average Speed"},
    {"minSpeed", "Minimum Speed"},
    {"maxSpeed", "Maximum Speed"},
    {"avgPace", "Average Pace"},
    {"minPace", "Minimum Pace"},
    {"maxPace", "Maximum Pace"},
    {"heartrate", "Average Heart Rate"},
    {"calories", "Calories"},
    {"cadence", "Average Cadence"},
    {"power", "Average Power"},
    {"weathercondition", "Weather Conditions"},
    {"temperature", "Temperature"},
};

// Walks the metric table in its order and drops metrics whose text is empty, so a lap without a
// heart rate simply has no such line. It reads whatever metrics was last updated for, so the
// caller must update it first.
KesaPublishingPage::Section sectionOf(const KesaDataMetrics& metrics, const QString& heading)
{
    KesaPublishingPage::Section section{heading, {}};
    for (const auto& [key, name] : kSectionMetrics) {
        const QString value = metrics.metric(QString::fromLatin1(key));
        if (!value.isEmpty()) section.lines.push_back({platform::localized(QString::fromLatin1(name)), value});
    }
    return section;
}

bool finiteCoordinate(double latitude, double longitude) { return std::isfinite(latitude) && std::isfinite(longitude); }

// Gives a map only if the settings ask for it, the track has coordinates, the extents are valid
// and at least one usable point remains. Every other case returns nothing, and the page is then
// written without script, onload or map block.
std::optional<KesaPublishingPage::Map> mapOf(Activity& activity, const KesaDocumentPublishingPreferences& settings)
{
    if (!settings.addTrack() || !activity.hasTrackFlag(TrackFlagCoordinates)) return std::nullopt;
    const auto& extents = activity.extents();
    if (!extents || !extents->isValid()) return std::nullopt;
    KesaPublishingPage::Map map;
    const auto center = extents->center();
    map.center = {center->latitude(), center->longitude()};
    map.southWest = {extents->southWest()->latitude(), extents->southWest()->longitude()};
    map.northEast = {extents->northEast()->latitude(), extents->northEast()->longitude()};
    // A NaN or infinity would be printed into the script as "nan" or "inf", which JavaScript does
    // not read as numbers, so one bad corner gives up the map.
    for (const auto& corner : {map.center, map.southWest, map.northEast})
        if (!finiteCoordinate(corner.latitude, corner.longitude)) return std::nullopt;
    const TrackPointVector& points = activity.trackPoints();
    map.trackPoints.reserve(points.size());
    // Unusable points are left out without a break, so the line joins the neighbours on either
    // side of a gap.
    for (const TrackPoint& point : points)
        if (point.hasValidCoordinate() && finiteCoordinate(point.latitude(), point.longitude()))
            map.trackPoints.push_back({point.latitude(), point.longitude()});
    if (map.trackPoints.empty()) return std::nullopt;
    map.width = settings.trackSizeX();
    map.height = settings.trackSizeY();
    map.tileTemplate = KesaPublishingPage::tileTemplate(settings);
    map.tileAttribution = KesaPublishingPage::tileAttribution(settings);
    return map;
}

// "%.16g" of the C locale (to_chars' general form at a precision is printf's %g, whatever the locale).
void appendNumber(std::string& out, double value)
{
    // The longest result is 23 characters: sign, 16 digits, point and an exponent such as "e-308".
    // The buffer therefore suffices and the error code needs no check. Trailing zeros are dropped,
    // and 16 digits print 0.1 as "0.1", where 17 would give 0.10000000000000001.
    char digits[40];
    const auto result = std::to_chars(digits, digits + sizeof digits, value, std::chars_format::general, 16);
    out.append(digits, result.ptr);
}

void appendLatLng(std::string& out, const KesaPublishingPage::LatLng& at)
{
    out += "L.latLng(";
    appendNumber(out, at.latitude);
    out += ',';
    appendNumber(out, at.longitude);
    out += ')';
}

void writeHead(PublishingXMLWriter& page, const KesaPublishingPage::Content& content)
{
    page.startTag("head");
    page.newline();
    page.indent(2);
    page.emptyTag("meta", {{"http-equiv", QStringLiteral("Content-Type")}, {"content", QStringLiteral("text/html; charset=utf-8")}});
    page.newline();
    page.indent(2);
    page.emptyTag("meta", {{"http-equiv", QStringLiteral("Content-Style-Type")}, {"content", QStringLiteral("text/css")}});
    page.newline();
    page.indent(2);
    page.emptyTag("meta", {{"name", QStringLiteral("GENERATOR")}, {"content", QString::fromLatin1(kKesaProductName)}});
    page.newline();
    page.indent(2);
    page.element("title", content.title);
    page.newline();
    page.indent(2);
    page.emptyTag("link",
                  {{"rel", QStringLiteral("STYLESHEET")},
                   {"href", content.sharedFilesPrefix + QString::fromLatin1(KesaPublishingPage::kStyleSheetName)},
                   {"type", QStringLiteral("text/css")}});
    page.newline();
    if (content.map) {
        page.indent(2);
        page.emptyTag(
            "link", {{"rel", QStringLiteral("stylesheet")},
                     {"href", content.sharedFilesPrefix + QString::fromLatin1(KesaPublishingPage::kMapStyleSheetName)},
                     {"type", QStringLiteral("text/css")}});
        page.newline();
        page.indent(2);
        page.startTag("script",
                      {{"type", QStringLiteral("text/javascript")},
                       {"src", content.sharedFilesPrefix + QString::fromLatin1(KesaPublishingPage::kMapScriptName)}});
        // Start and end tag are written separately because an HTML parser ignores the slash of a
        // self-closed script element and would take the markup after it as script text.
        page.endTag("script");
        page.newline();
        page.indent(2);
        page.startTag("script", {{"type", QStringLiteral("text/javascript")}});
        page.newline();
        // The script is built first so that its size is known when asking the writer for room; a
        // long track makes it the largest part of the page. It contains no '<' or '&', which HTML
        // and XHTML parsers treat differently inside a script, so keep those characters out of
        // mapScript.
        const std::string script = KesaPublishingPage::mapScript(*content.map);
        page.reserve(script.size() + 16384);
        page.script(script);
        page.indent(2);
        page.endTag("script");
        page.newline();
    }
    page.endTag("head");
    page.newline();
}

// Writes the summary and the laps in the same form; divClass is what lets a style sheet tell them
// apart.
void writeSection(PublishingXMLWriter& page, const char* divClass, const KesaPublishingPage::Section& section)
{
    page.startTag("div", {{"class", QString::fromLatin1(divClass)}});
    page.newline();
    page.element("h1", section.heading);
    page.newline();
    page.startTag("ul", {{"class", QStringLiteral("propertylist")}});
    page.newline();
    for (const auto& line : section.lines) {
        page.indent(2);
        page.startTag("li", {{"class", QStringLiteral("property")}});
        page.element("span", line.name, {{"class", QStringLiteral("propertyname")}});
        // The space keeps name and value apart when the page is shown without its style sheet.
        page.text(QStringLiteral(" "));
        page.element("span", line.value, {{"class", QStringLiteral("propertyvalue")}});
        page.endTag("li");
        page.newline();
    }
    page.endTag("ul");
    page.newline();
    page.endTag("div");
    page.newline();
}

// The container block is written even when there is neither chart nor map, so the page's outer
// structure stays the same.
void writeContainer(PublishingXMLWriter& page, const KesaPublishingPage::Content& content)
{
    page.startTag("div", {{"class", QStringLiteral("container")}});
    page.newline();
    if (!content.chartFile.isEmpty()) {
        page.startTag("div", {{"class", QStringLiteral("chart")}});
        page.newline();
        page.indent(2);
        page.emptyTag("img", {{"src", content.chartFile}, {"class", QStringLiteral("chartimage")}, {"alt", content.chartAlt}});
        page.endTag("div");
        page.newline();
    }
    if (const auto& map = content.map) {
        page.startTag("div", {{"class", QStringLiteral("googlemap")}});
        page.newline();
        // The id and "data-tiles" must match what mapScript looks up. The size is set inline
        // because Leaflet needs an element with a height to draw in. Passing the tile address as
        // an attribute keeps text from the settings out of the script.
        page.startTag("div", {{"id", QStringLiteral("map_canvas")},
                              {"style", platform::formatC(QStringLiteral("width: %ldpx; height: %ldpx;"), map->width, map->height)},
                              {"data-tiles", map->tileTemplate}});
        page.endTag("div");
        page.newline();
        // The script turns off Leaflet's own attribution control, so this paragraph is where the
        // credit for the tiles appears.
        page.element("p", map->tileAttribution, {{"class", QStringLiteral("mapattribution")}});
        page.newline();
        page.endTag("div");
        page.newline();
    }
    page.endTag("div");
    page.newline();
}

} // namespace

QString KesaPublishingPage::tileTemplate(const KesaDocumentPublishingPreferences& settings)
{
    const QString& address = settings.mapTileURLTemplate();
    if (address.startsWith(QLatin1String("https://"))) return address;
    return QString::fromLatin1(kDefaultTileTemplate);
}

QString KesaPublishingPage::tileAttribution(const KesaDocumentPublishingPreferences& settings)
{
    // The settings' attribution counts only together with an address that is really used. With an
    // http address the default tiles are shown, and crediting the other source would be wrong.
    if (settings.mapTileURLTemplate().startsWith(QLatin1String("https://")) && !settings.mapTileAttribution().isEmpty())
        return settings.mapTileAttribution();
    // Reached with the default tiles in use, either as the fallback or because the settings name
    // that same address without an attribution.
    if (tileTemplate(settings) == QLatin1String(kDefaultTileTemplate)) return QString::fromUtf8(kDefaultTileAttribution);
    // What remains is an https address of its own with no attribution, so this returns an empty
    // text.
    return settings.mapTileAttribution();
}

// Uses one metrics object for the activity and then for each lap in turn, so the title and the
// summary must be taken before the lap loop overwrites its values. sharedFilesPrefix is not set
// here; unless the caller fills it in, the page's links point to its own folder.
KesaPublishingPage::Content KesaPublishingPage::contentForActivity(Activity& activity,
                                                                   const KesaDocumentPublishingPreferences& settings,
                                                                   const QString& chartFile, int64_t unitOptions)
{
    Content content;
    KesaDataMetrics metrics(unitOptions);
    metrics.setUseLongUnits(true);
    metrics.updateForActivityOrLap(activity);
    const auto& weather = activity.weatherData();
    if (weather) metrics.addPropertyNamed(QStringLiteral("weathercondition"), weather->localizedCondition());
    // The location alone: the metrics' "location" falls back to the date, and a page without a
    // location has no heading and an empty title.
    content.title = metrics.metric(QStringLiteral("locationOnly"));
    content.chartFile = chartFile;
    content.chartAlt = platform::localized(QStringLiteral("Publish:Image:Alt:Chart"));
    content.map = mapOf(activity, settings);
    content.activity = sectionOf(metrics, platform::localized(QStringLiteral("Publish:Text:Summary")));
    if (const auto& laps = activity.laps()) {
        for (const LapMetricsPtr& lap : *laps) {
            // A null lap gets no section and no placeholder; the others keep their order.
            if (!lap) continue;
            metrics.updateForActivityOrLap(*lap);
            // The weather belongs to the activity, so it is added again after each update to
            // appear in every lap's section as well.
            if (weather) metrics.addPropertyNamed(QStringLiteral("weathercondition"), weather->localizedCondition());
            // The heading is the metric "laps", read after the update so that it belongs to this
            // lap.
            content.laps.push_back(sectionOf(metrics, metrics.metric(QStringLiteral("laps"))));
        }
    }
    return content;
}

// Produces the text of initialize(), which the body's onload calls once the library and the map
// block are loaded. Only numbers are inserted; the tile address is looked up in the page at run
// time, so no text needs escaping for JavaScript.
std::string KesaPublishingPage::mapScript(const Map& map)
{
    std::string script;
    // A point's line is at most 12 + 9 + 2 × 23 + 1 + 2 bytes.
    script.reserve(map.trackPoints.size() * 72 + 1400);
    script += "    var map = null;\n"
              "    function initialize() {\n"
              "      var canvas = document.getElementById('map_canvas');\n"
              "      var mapCenter = ";
    appendLatLng(script, map.center);
    script += ";\n      var mapBounds = L.latLngBounds(";
    appendLatLng(script, map.southWest);
    script += ',';
    appendLatLng(script, map.northEast);
    // Zoom 5 is only a starting view, replaced by fitBounds at the end. The panes have to exist
    // before the lines that name them are added. Their z-indexes 410 and 420 lie above Leaflet's
    // tiles (200) and its overlay pane (400) and put the track over its border.
    script += ");\n"
              "      var map = L.map(canvas, { center: mapCenter, zoom: 5, attributionControl: false });\n"
              "      L.tileLayer(canvas.getAttribute('data-tiles'), { maxZoom: 19 }).addTo(map);\n"
              "      map.createPane('border').style.zIndex = 410;\n"
              "      map.createPane('track').style.zIndex = 420;\n"
              "      var trackPoints = [\n";
    // The separator goes before each point except the first, so the array has no trailing comma.
    bool first = true;
    for (const LatLng& point : map.trackPoints) {
        if (!first) script += ",\n";
        first = false;
        script += "            ";
        appendLatLng(script, point);
    }
    // Both lines run through the same points. The border is 6 wide and the track 4, so one pixel
    // of border shows on each side.
    script += "\n      ];\n"
              "      var border = L.polyline(trackPoints, { interactive: true, pane: 'border', color: '#78a120', weight: 6.000000, opacity: 1 });\n"
              "      var track = L.polyline(trackPoints, { interactive: true, pane: 'track', color: '#beff33', weight: 4.000000, opacity: 1 });\n"
              "      border.addTo(map);\n"
              "      track.addTo(map);\n"
              "      map.fitBounds(mapBounds);\n"
              "    }\n";
    return script;
}

// Depends on its argument alone, so the same Content gives the same page. Tags are opened and
// closed by hand in pairs; a block put behind a condition must keep both its tags inside it.
QByteArray KesaPublishingPage::xhtml(const Content& content)
{
    PublishingXMLWriter page;
    page.reserve(16384);
    page.fixed("<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"\n"
               "    \"http://www.w3.org/TR/xhtml1/DTD/xhtml1-strict.dtd\">\n");
    page.startTag("html", {{"xmlns", QStringLiteral("http://www.w3.org/1999/xhtml")}, {"xml:lang", QStringLiteral("en")},
                           {"lang", QStringLiteral("en")}},
                  true);
    page.newline();
    writeHead(page, content);
    // initialize() exists only when writeHead wrote the map script, so this condition must stay
    // the same as the one there.
    if (content.map) page.startTag("body", {{"onload", QStringLiteral("initialize();")}});
    else page.startTag("body");
    page.newline();
    if (!content.title.isEmpty()) {
        page.startTag("div", {{"class", QStringLiteral("heading")}});
        page.newline();
        page.element("h1", content.title);
        page.newline();
        page.endTag("div");
        page.newline();
    }
    writeContainer(page, content);
    writeSection(page, "activity", content.activity);
    // Without laps the whole block is left out, rather than written as an empty element.
    if (!content.laps.empty()) {
        page.startTag("div", {{"class", QStringLiteral("laps")}});
        page.newline();
        for (const Section& lap : content.laps) writeSection(page, "lap", lap);
        page.endTag("div");
        page.newline();
    }
    page.endTag("body");
    page.newline();
    page.endTag("html");
    return page.utf8();
}

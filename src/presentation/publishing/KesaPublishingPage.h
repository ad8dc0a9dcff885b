#pragma once

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Activity;
class KesaDocumentPublishingPreferences;

// The web page of one published activity, in two steps: what it shows (Content, taken from the
// activity on the main thread, where the model lives) and its text (xhtml, on any thread).
//
// The page is XHTML 1.0 Strict in UTF-8: the head with the style sheet "training-log-activity.css";
// when the activity's track has coordinates and the settings add the map, the map library's style
// sheet and script (copied beside the pages) and a script of fixed code and numbers that draws the
// track as two polylines, "border" (#78a120, 6) under "track" (#beff33, 4), over tiles whose
// address the script reads from the map block's "data-tiles" attribute; the body with a heading
// block (the location, when there is one), a container with the chart image (only when one was
// written) and the map block with the tiles' attribution, a summary section and one section per
// lap, each a list of "name value" lines. Every text and attribute value is escaped
// (PublishingXMLWriter); numbers in the script are printed with "%.16g" in the C locale.
class KesaPublishingPage {
public:
    static constexpr const char* kStyleSheetName = "training-log-activity.css";
    static constexpr const char* kMapScriptName = "leaflet.js";
    static constexpr const char* kMapStyleSheetName = "leaflet.css";
    // The tiles when the settings name none (or one that is not https), and their attribution.
    static constexpr const char* kDefaultTileTemplate = "https://tile.openstreetmap.org/{z}/{x}/{y}.png";
    static constexpr const char* kDefaultTileAttribution = "\u00A9 OpenStreetMap contributors";

    struct Line {
        QString name, value;
    };
    struct Section {
        QString heading;
        std::vector<Line> lines;
    };
    struct LatLng {
        double latitude = 0, longitude = 0;
    };
    struct Map {
        LatLng center, southWest, northEast;
        std::vector<LatLng> trackPoints; // valid coordinates, in track order
        int64_t width = 0, height = 0;   // CSS pixels
        QString tileTemplate, tileAttribution;
    };
    struct Content {
        QString title;                // the location; empty: no heading block
        QString chartFile;            // the chart image's file name; empty: none written
        QString chartAlt;
        std::optional<Map> map;       // none: no script, a plain body, no map block
        Section activity;             // heading "Summary"
        std::vector<Section> laps;    // none: no laps block
        QString sharedFilesPrefix;    // where the page finds the style sheet and map library ("../")
    };

    // What the page of the activity shows under the settings; chartFile as the caller wrote it
    // (empty when no chart image was written). unitOptions: the kUnitOption... bits of the texts.
    // Main thread; the activity's track must be loaded for the map.
    static Content contentForActivity(Activity& activity, const KesaDocumentPublishingPreferences& settings,
                                      const QString& chartFile, int64_t unitOptions);
    // The tile address and attribution the settings give (the defaults when none or not https).
    static QString tileTemplate(const KesaDocumentPublishingPreferences& settings);
    static QString tileAttribution(const KesaDocumentPublishingPreferences& settings);

    // The page's text. Any thread.
    static QByteArray xhtml(const Content& content);
    // The script that draws the map (UTF-8): fixed code and the map's numbers only.
    static std::string mapScript(const Map& map);
};

#pragma once

#include "BRFramework/BRXMLElement.h"
#include "platform/foundation/values/Value.h"
#include "src/core/import/ImportedActivity.h"
#include "src/core/import/xml/KesaXMLValues.h"

#include <QHash>
#include <QString>
#include <optional>
#include <span>
#include <string_view>

class KesaImportSink;
class KesaXMLChunks;

// Reads GPX documents (1.0 and 1.1, plain or with a "gpx:" prefix on every element): each track
// becomes one activity, all routes of a file together one activity. Waypoints and metadata are
// not read.
//
// Point values come from the standard elements and from three extension families, in this order
// of precedence: a heart-rate track of the whole file (then nothing else is read from a point's
// extensions), the "gpxdata" point extension, the "gpxtpx" track point extension (only when the
// gpxdata one has neither heart rate nor cadence). A file's activity block may also give split
// times, details (location, notes, weather...) and "gpxdata:lap" laps.
//
// One reader per document, used on the import thread (a long segment's points are also read on
// helper threads, all done before the reader goes on); element handles are valid only while the
// document lives.
class KesaGPXReader {
public:
    // What a file states for all of its activities.
    struct FileData {
        // Point time text (as written) -> heart-rate text; present when the file has a heart-rate
        // track, even an empty one.
        std::optional<QHash<QString, QString>> heartrates;
        // Seconds after the activity start (numbers) or dates; present when the file lists splits.
        std::optional<ImportedMarkers> splits;
        // The info shared by every activity of the file: what one track's name sets stays for the
        // following tracks unless they set it again.
        ImportedActivityInfo info;
    };

    // The import hash of a long track is digested on a helper while the points are added: a point
    // is never changed once the next is added.
    explicit KesaGPXReader(KesaImportSink& sink) : m_sink(sink) { m_activity.digestPointsWhileBuilding(); }
    // Points of a file parsed in chunks, joining a segment of the first track given to
    // importGPXTracks (KesaXMLChunks): their values are read on the threads that parse them. When a
    // chunk is refused nothing is handed to the sink.
    void setChunks(KesaXMLChunks* chunks);

    // The file-level activity block (gpx/extensions/st:activity): heart-rate track, details and,
    // when its start time reads, split times.
    void importGPXSportTracksData(const BRXMLElement& root, FileData& file);
    // Laps of gpx/extensions/gpxdata:lap as split dates; the list is made on the first date.
    void importAscentData(const BRXMLElement& root, std::optional<ImportedMarkers>& splits);
    // In track mode the given trk and each following sibling, one activity each; in route mode
    // (given the gpx root) every rte of it together as one activity.
    void importGPXTracks(const BRXMLElement& first, FileData& file, bool namespaced, bool route);
    // One point; skipped without both coordinates. A point dated before the latest point of its
    // activity takes that point's time.
    void importGPXTrackPoint(const BRXMLElement& point, const FileData& file, bool namespaced, bool pointIsStop);

    // The stored weather condition of an activity block's condition text, or a null text.
    static QString mapSporttracksWeatherCondition(const QString& condition);
    // A track name as this program writes it: "notes ---- activity type". Without the separator
    // the whole name is the notes (untrimmed); with it both parts are trimmed of blanks and tabs
    // and the type is left null when nothing follows the separator.
    static void decodeiPhoneGPXName(const QString& name, QString& notes, QString& type);

private:
    // The points of one segment, in their order; the first is a forced stop when so told. The
    // points of a long segment are read on the process's block helpers too (all read before they
    // are added). False when the segment joins chunks and one was refused.
    bool importGPXSegment(const BRXMLElement& segment, const FileData& file, bool namespaced,
                          std::string_view pointName, bool firstPointIsStop);
    // Reads and adds these points of a segment; `index` counts the segment's point elements so far.
    void addGPXPoints(std::span<const BRXMLElement> points, const FileData& file, bool namespaced,
                      bool firstPointIsStop, size_t& index);
    // Reads and adds the points of the chunks; false when a chunk was refused.
    bool addGPXChunkPoints(const FileData& file, bool namespaced, std::string_view pointName, bool firstPointIsStop,
                           size_t& index);
    // A point's values as its element states them; nothing without both coordinates. Reads only
    // the element, the file data and the given text reader: safe on any thread while the document
    // lives.
    static std::optional<TrackPointValues> readGPXTrackPoint(const BRXMLElement& point, const FileData& file,
                                                             bool namespaced, KesaXMLValues::TextReader& text);
    // Adds read values as the activity's next point (its time kept from going back).
    void addGPXTrackPoint(TrackPointValues values, bool pointIsStop);

    KesaImportSink& m_sink;
    ImportedActivity m_activity;
    // The latest time of the activity being read.
    std::optional<platform::Date> m_latestTimeStamp;
    KesaXMLValues::TextReader m_text;
    KesaXMLChunks* m_chunks = nullptr;
};

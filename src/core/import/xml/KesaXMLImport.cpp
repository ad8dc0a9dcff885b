#include "src/core/import/xml/KesaXMLImport.h"

#include "platform/foundation/text/Format.h"
#include "platform/foundation/text/TextTable.h"
#include "platform/foundation/values/Log.h"
#include "src/core/import/xml/KesaExerciseXMLReader.h"
#include "src/core/import/xml/KesaFitlogReader.h"
#include "src/core/import/xml/KesaGPXReader.h"
#include "src/core/import/xml/KesaLogbookReader.h"
#include "src/core/import/xml/KesaMovesCountReader.h"
#include "src/core/import/xml/KesaPwxReader.h"
#include "src/core/import/xml/KesaSmlReader.h"
#include "src/core/import/xml/KesaSportsDataReader.h"
#include "src/core/import/xml/KesaTCXReader.h"
#include "src/core/import/xml/KesaXMLChunks.h"

#include <algorithm>
#include <cstring>

namespace {

using Roots = KesaXMLImport::Roots;

// --- Dispatch functions, one per format family ---

bool readTCX(KesaImportSink& sink, const Roots& roots)
{
    KesaTCXReader reader(sink);
    if (const BRXMLElement activity = roots.root.findNodeWithPath({"TrainingCenterDatabase", "Activities", "Activity"})) {
        // Chunks are laps of the first activity, read before it is handed over.
        if (roots.chunks) {
            if (roots.chunks->joinElement().parent() != activity) return false;
            reader.setChunks(roots.chunks);
        }
        reader.importTCXActivities(activity);
        return true;
    }
    if (roots.chunks) return false;
    if (const BRXMLElement sport =
            roots.root.findNodeWithPath({"TrainingCenterDatabase", "Activities", "MultiSportSession", "FirstSport"})) {
        reader.importTCXMultiSportSession(sport);
        return true;
    }
    // The older history form: every Track of the first Lap of the first Run is an activity.
    if (const BRXMLElement track =
            roots.root.findNodeWithPath({"TrainingCenterDatabase", "History", "Running", "Run", "Lap", "Track"})) {
        reader.importTCXTracks(track, true, std::nullopt);
        return true;
    }
    return false; // e.g. a file of courses only
}

bool readGPX(KesaImportSink& sink, const Roots& roots)
{
    const bool namespaced = roots.root.isElementNodeWithName("gpx:gpx");
    const BRXMLElement track = namespaced ? roots.root.findNodeWithPath({"gpx:gpx", "gpx:trk"})
                                          : roots.root.findNodeWithPath({"gpx", "trk"});
    KesaGPXReader reader(sink);
    // Chunks are points of a segment of the first track, read before it is handed over.
    if (roots.chunks) {
        const BRXMLElement segment = roots.chunks->joinElement().parent();
        if (!track || segment.parent() != track
            || !segment.isElementNodeWithName(namespaced ? "gpx:trkseg" : "trkseg"))
            return false;
        reader.setChunks(roots.chunks);
    }
    KesaGPXReader::FileData file;
    if (!namespaced) {
        // The file-level extensions are read under their plain names only.
        reader.importGPXSportTracksData(roots.root, file);
        if (!file.splits) reader.importAscentData(roots.root, file.splits);
    }
    if (track) {
        reader.importGPXTracks(track, file, namespaced, false);
        return true;
    }
    // Routes are read from plain files only; all of them together make one activity.
    if (roots.root.findNodeWithPath({"gpx", "rte"})) {
        reader.importGPXTracks(roots.root.findNodeWithPath({"gpx"}), file, namespaced, true);
        return true;
    }
    return false;
}

bool readFitlog(KesaImportSink& sink, const Roots& roots)
{
    const BRXMLElement activity = roots.root.findNodeWithPath({"FitnessWorkbook", "AthleteLog", "Activity"});
    if (!activity) return false;
    KesaFitlogReader(sink).importFitlogActivities(activity);
    return true;
}

bool readSportsData(KesaImportSink& sink, const Roots& roots)
{
    KesaSportsDataReader(sink).importNikePlusSportsData(roots.root);
    return true;
}

bool readWrappedSportsData(KesaImportSink& sink, const Roots& roots)
{
    const BRXMLElement sportsData = roots.root.findNodeWithPath({"plusService", "sportsData"});
    if (!sportsData) return false;
    KesaSportsDataReader(sink).importNikePlusSportsData(sportsData);
    return true;
}

bool readLogbook(KesaImportSink& sink, const Roots& roots)
{
    const BRXMLElement history = roots.root.findNodeWithPath({"Logbook", "Athlete", "History"});
    if (!history.isElementNodeWithName("History")) return false;
    KesaLogbookReader(sink).importLogBookHistory(history);
    return true;
}

bool readPwx(KesaImportSink& sink, const Roots& roots)
{
    const BRXMLElement workout = roots.root.findNodeWithPath({"pwx", "workout"});
    if (!workout.isElementNodeWithName("workout")) return false;
    // A workout that yields no activity is still a known file.
    KesaPwxReader(sink).importPeakswareWorkout(workout);
    return true;
}

bool readMovesCount(KesaImportSink& sink, const Roots& roots)
{
    return KesaMovesCountReader(sink).importSuuntoMovesCount(roots.root);
}

bool readExerciseXML(KesaImportSink& sink, const Roots& roots)
{
    const BRXMLElement exercise = roots.root.findNodeWithPath({"polar-exercise-data", "calendar-items", "exercise"});
    if (!exercise.isElementNodeWithName("exercise")) return false;
    return KesaExerciseXMLReader(sink).importPolarXML(exercise);
}

// Both sample forms are found from the document root: only re-rooted files are read whole.
bool readWatchSamples(KesaImportSink& sink, const Roots& roots)
{
    const BRXMLElement& top = roots.documentRoot;
    KesaSmlReader reader(sink);
    const BRXMLElement header = top.findNodeWithPath({"fixroot", "sml", "DeviceLog", "Header"});
    const BRXMLElement samples = top.findNodeWithPath({"fixroot", "sml", "DeviceLog", "Samples"});
    if (header.isElementNodeWithName("Header") && samples.isElementNodeWithName("Samples"))
        return reader.importSuuntoMovescount2XML(header, {}, {}, samples,
                                                 top.findNodeWithPath({"fixroot", "sml", "DeviceLog", "R-R"}));
    const BRXMLElement olderHeader = top.findNodeWithPath({"fixroot", "header"});
    if (!olderHeader.isElementNodeWithName("header")) return false;
    return reader.importSuuntoMovescount2XML(olderHeader, top.findNodeWithPath({"fixroot", "samples"}),
                                             top.findNodeWithPath({"fixroot", "Laps"}),
                                             top.findNodeWithPath({"fixroot", "Samples"}),
                                             top.findNodeWithPath({"fixroot", "R-R"}));
}

// The rows are in no particular order; a root name appears once.
constexpr KesaXMLImport::RootEntry kXMLRootReaders[] = {
    {"TrainingCenterDatabase", readTCX},
    {"gpx", readGPX},
    {"gpx:gpx", readGPX},
    // FitnessWorkbook/AthleteLog/Activity, false when absent.
    {"FitnessWorkbook", readFitlog},
    // The root itself (always true).
    {"sportsData", readSportsData},
    // plusService/sportsData, false when absent.
    {"plusService", readWrappedSportsData},
    // Logbook/Athlete/History, false when absent.
    {"Logbook", readLogbook},
    // pwx/workout (true whatever the reader answers), false when absent.
    {"pwx", readPwx},
    // The root itself; the reader's answer.
    {"MovesCount", readMovesCount},
    // polar-exercise-data/calendar-items/exercise; the reader's answer, false when absent.
    {"polar-exercise-data", readExerciseXML},
    // Moveslink 2 files: found from the document root, so only re-rooted files are read
    // (fixroot/sml/DeviceLog/Header and .../Samples, else fixroot/header with samples, Laps,
    // Samples and R-R beside it); the reader's answer, false when neither form is found.
    {"sml", readWatchSamples},
    {"header", readWatchSamples},
    {"samples", readWatchSamples},
    {"Laps", readWatchSamples},
    {"Samples", readWatchSamples},
};

// Whether the bytes begin as XML does: '<' after an optional UTF-8 byte order mark and blanks.
bool looksLikeXML(const QByteArray& data)
{
    qsizetype i = data.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    while (i < data.size() && (data[i] == ' ' || data[i] == '\t' || data[i] == '\n' || data[i] == '\r')) ++i;
    return i < data.size() && data[i] == '<';
}

} // namespace

bool KesaXMLImport::dispatch(KesaImportSink& sink, const BRXMLDocument& document, bool usingFixRoot,
                             KesaXMLChunks* chunks)
{
    const BRXMLElement root = rootElementInDocument(document, usingFixRoot);
    if (!root) return false;
    for (const RootEntry& entry : kXMLRootReaders) {
        if (!root.isElementNodeWithName(entry.rootName)) continue;
        return entry.read && entry.read(sink, Roots{root, document.rootElement(), usingFixRoot, chunks});
    }
    return false;
}

std::span<const KesaXMLImport::RootEntry> KesaXMLImport::rootReaders()
{
    return kXMLRootReaders;
}

std::optional<qsizetype> KesaXMLImport::rangeOfXMLHeaderInData(const QByteArray& data)
{
    // Only the first bytes are looked at: a declaration far into the file is not a header.
    constexpr qsizetype kMinimumLength = 81;
    constexpr qsizetype kLastOffset = 73;
    if (data.size() < kMinimumLength) return std::nullopt;
    const char* bytes = data.constData();
    bool declarationSeen = false;
    for (qsizetype offset = 0; offset <= kLastOffset; ++offset) {
        if (bytes[offset] != '<') continue;
        if (!declarationSeen) {
            if (std::memcmp(bytes + offset + 1, "?xml ", 5) == 0) {
                declarationSeen = true;
                offset += 5; // past "?xml" and the blank
            }
        } else if (bytes[offset + 1] != '!') {
            return offset; // comments and document types before the element stay outside
        }
    }
    return std::nullopt;
}

QByteArray KesaXMLImport::rerootXMLData(const QByteArray& data)
{
    const std::optional<qsizetype> header = rangeOfXMLHeaderInData(data);
    if (!header) return {};
    const QByteArray name(kFixRootElementName.data(), qsizetype(kFixRootElementName.size()));
    QByteArray rerooted;
    rerooted.reserve(data.size() + 2 * name.size() + 5);
    rerooted.append(data.constData(), *header);
    rerooted.append('<').append(name).append('>');
    rerooted.append(data.constData() + *header, data.size() - *header);
    rerooted.append("</").append(name).append('>');
    return rerooted;
}

BRXMLElement KesaXMLImport::rootElementInDocument(const BRXMLDocument& document, bool usingFixRoot)
{
    const BRXMLElement root = document.rootElement();
    if (usingFixRoot && root) return root.firstChild();
    return root;
}

bool KesaXMLImport::importXMLDocument(KesaImportSink& sink, const BRXMLDocument& document, bool usingFixRoot)
{
    return dispatch(sink, document, usingFixRoot, nullptr);
}

std::string_view KesaXMLImport::chunkElementName(std::string_view rootName)
{
    if (rootName == "gpx") return "trkpt";
    if (rootName == "gpx:gpx") return "gpx:trkpt";
    if (rootName == "TrainingCenterDatabase") return "Lap";
    return {};
}

bool KesaXMLImport::importXMLData(KesaImportSink& sink, const QByteArray& data)
{
    return importXMLData(sink, data, kChunkBytes);
}

bool KesaXMLImport::importXMLData(KesaImportSink& sink, const QByteArray& data, qsizetype chunkBytes,
                                  bool* readInChunks)
{
    if (readInChunks) *readInChunks = false;
    if (const std::optional<qsizetype> header = rangeOfXMLHeaderInData(data); header && chunkBytes > 0) {
        // The root element's name as written: up to a blank, "/" or ">".
        const char* name = data.constData() + *header + 1;
        const char* end = data.constData() + data.size();
        const char* nameEnd = std::find_if(name, end, [](char c) {
            return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '/' || c == '>';
        });
        const std::string_view cutName = chunkElementName(std::string_view(name, size_t(nameEnd - name)));
        if (!cutName.empty())
            if (const std::unique_ptr<KesaXMLChunks> chunks =
                    KesaXMLChunks::make(data, *header, kFixRootElementName, cutName, chunkBytes)) {
                const bool recognised = dispatch(sink, chunks->skeleton(), true, chunks.get());
                if (chunks->consumed()) {
                    if (readInChunks) *readInChunks = true;
                    return recognised;
                }
                // Nothing was handed to the sink: read the whole file.
            }
    }
    QByteArray rerooted = rerootXMLData(data);
    const bool usingFixRoot = !rerooted.isNull();
    platform::Error error;
    // The re-rooted copy is ours: parsed in place, it is the only copy.
    const BRXMLDocument document = usingFixRoot ? BRXMLDocument::initWithOwnedData(std::move(rerooted), &error)
                                                : BRXMLDocument::initWithData(data, &error);
    if (!document.rootElement()) {
        // Bytes that are no XML at all (JSON, text) are another reader's: not this one's to refuse.
        if (!looksLikeXML(data)) return false;
        // Damaged XML: refused with the byte where it breaks, counted in the file as read.
        std::ptrdiff_t offset = document.errorOffset();
        if (usingFixRoot && offset > *rangeOfXMLHeaderInData(data)) offset -= qsizetype(kFixRootElementName.size()) + 2;
        platform::logText(QStringLiteral("Error in XML document: %1").arg(error.description()));
        sink.noteRefusal(platform::format(platform::localized(QStringLiteral("XML:The file is damaged at byte %lld.")),
                                          (long long)std::max<std::ptrdiff_t>(offset, 0)));
        return false;
    }
    return importXMLDocument(sink, document, usingFixRoot);
}

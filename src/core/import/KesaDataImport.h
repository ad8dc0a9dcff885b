#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Value.h"
#include "src/core/import/KesaImportReaderRegistry.h"
#include "src/core/import/KesaImportResult.h"
#include "src/core/import/KesaImportSink.h"
#include "src/core/model/Activity.h"
#include "src/core/model/KesaDocumentServices.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

class KesaData;
class KesaDocumentPreferences;
class KesaEquipment;

// Where an object handed to importFromObject comes from. Only the program's own items (files and
// folders the user chose, watched folders, device folders) name local paths; anything a web
// service sent is data, and a text in it is never opened as a path.
enum class KesaImportObjectOrigin { LocalItem, Download };

// The import collector: what one import run reads everything into. Imported activities collect in
// its activity list, imported athlete-log entries in its athlete's log; it holds copies of the
// target document's activity types and athlete, the document's settings and its memory of deleted
// activities, so that imported type names resolve and post-processing needs no document.
//
// Readers (KesaImportReader, one per family of formats) are tried by format detection
// (importFromURL / importFromData / importFromObject) in the order of the reader registry. A reader
// sees the collector only as its KesaImportSink: it builds each activity as an ImportedActivity
// (points, summary values, device laps, markers, info) and hands it over; the working state of a
// reader lives in that reader.
//
// While post-processing computes the derived values, the run's activities see the collector as
// their document (KesaDocumentServices): its types, athlete and settings; it has no track
// coordinator and no latest import.
//
// Threads: a collector is filled on the thread of its import run and touched by no other thread
// until the run hands it to its delegate. The duplicate test of the model may have the main thread
// load an activity's track and wait for it.
class KesaDataImport : public KesaImportSink, public KesaDocumentServices {
public:
    // An empty run: no activities, a light athlete, the built-in activity types, empty equipment,
    // an empty import result, no readers and the default options.
    KesaDataImport();
    ~KesaDataImport() override;
    KesaDataImport(const KesaDataImport&) = delete;
    KesaDataImport& operator=(const KesaDataImport&) = delete;

    // --- The run's activities ---
    const std::vector<ActivityPtr>& activities() const { return m_activities; }
    int64_t countOfActivities() const { return int64_t(m_activities.size()); }
    // The list itself, for the post-processing steps that join, merge or reorder it.
    std::vector<ActivityPtr>& mutableActivities() { return m_activities; }
    // Drops the activities at those positions; positions outside the list and repeated ones are
    // ignored, the others keep their order.
    void removeActivitiesAtIndexes(std::vector<int64_t> indexes);
    // The first activity of the run that is the same recording as the given one (import hashes,
    // else the points, else the dates of track-less ones); null when none is.
    ActivityPtr existingActivityMatchingActivity(const Activity& activity) const;
    // The activities, types and equipment of a whole program document, whose own observation has
    // stopped and whose tracks are loaded. Types and items the run knows (by id) are kept.
    void addDocumentData(const KesaData& document);

    // --- The run's copies of the document's parts ---
    // A light athlete (KesaAthlete::athleteForImport); the controller copies the document's into
    // it, readers add log entries.
    const std::shared_ptr<KesaAthlete>& athleteObject() const { return m_athlete; }
    // A copy of the document's types (no undo, no observation); never null. Until types are set,
    // the built-in types (KesaActivityTypes::builtInTypes), made when first asked for (by this or
    // any look-up of a type): runs that are handed the document's types or never look a type up
    // make none.
    const std::shared_ptr<KesaActivityTypes>& activityTypes() const;
    void setActivityTypes(std::shared_ptr<KesaActivityTypes> types);
    // Equipment items of imported program documents; empty for every other import.
    const std::shared_ptr<KesaEquipment>& equipment() const { return m_equipment; }
    // The document's settings (shared, only read); null until the controller sets them.
    const std::shared_ptr<KesaDocumentPreferences>& preferencesObject() const { return m_preferences; }
    void usePreferences(std::shared_ptr<KesaDocumentPreferences> preferences) { m_preferences = std::move(preferences); }
    // Import hashes of the activities the user deleted from the document.
    const std::optional<QSet<QString>>& deletedActivityImportHashes() const { return m_deletedActivityImportHashes; }
    void setDeletedActivityImportHashes(std::optional<QSet<QString>> hashes) { m_deletedActivityImportHashes = std::move(hashes); }

    // --- Result and reset ---
    KesaImportResult& importResult() { return m_importResult; }
    const KesaImportResult& importResult() const { return m_importResult; }
    // Every activity, the equipment of imported documents, the pending updates and the result go.
    // The athlete's log and the activity types stay: the controller replaces them when it
    // prepares a run.
    void clear();
    // makeImportHash on every collected activity (a hash that exists is kept).
    void updateImportHashes();

    // --- Handing over to the document ---
    // A document activity that already holds an imported activity and lacks data the imported
    // copy has (device laps, R-R data, web segment ids). Found by post-processing on the run's
    // thread; applied by mergeIntoDocument on the main thread.
    struct ActivityUpdate {
        ActivityPtr existing; // the document's
        ActivityPtr imported; // the run's copy (no longer in the collector)
    };
    const std::vector<ActivityUpdate>& pendingActivityUpdates() const { return m_pendingUpdates; }
    void addPendingActivityUpdate(ActivityUpdate update) { m_pendingUpdates.push_back(std::move(update)); }
    // Main thread, after the run ended: one undo step on the document's undo manager that lets the
    // existing activities take their data, imports the new athlete-log entries and adds the
    // collected activities with their types and equipment (KesaData::addImportedActivities). The number of
    // log entries the document took is returned. With verifyingLogUniqueness the document's athlete
    // takes only entries at instants its log does not hold yet (KesaAthlete::importHistoryItems),
    // so that entries a service delivers again are not doubled.
    int64_t mergeIntoDocument(KesaData& document, bool addEstimatedPower, bool verifyingLogUniqueness = false);

    // --- Readers ---
    const KesaImportReaderRegistryPtr& readerRegistry() const { return m_readers; }
    void setReaderRegistry(KesaImportReaderRegistryPtr readers) { m_readers = std::move(readers); }

    // --- Format detection ---
    // Reads the whole regular file at `path` and offers its bytes to the readers in order; the
    // first that recognises them ends the search. A file that cannot be read (missing, not a
    // regular file, unreadable, larger than kMaxImportFileBytes) goes to the result's open-error
    // list with its reason; a file no reader recognises to its unknown-format list; a file read
    // only up to a damage to its read-in-part list. True when a reader recognised the file.
    bool importFromURL(const QString& path);
    // The same for downloaded bytes: no path, so a failure only sets dataInUnknownFormat.
    bool importFromData(const QByteArray& data);
    // Data goes to importFromData, a dictionary to the readers' importDictionary (a JSON object a
    // web-service client built). A text names a file only for LocalItem objects; any other
    // object, and a text of a download, is not imported (logged, nothing recorded).
    bool importFromObject(const platform::Value& object, KesaImportObjectOrigin origin);
    // Largest file format detection reads into memory.
    static constexpr qint64 kMaxImportFileBytes = qint64(1) << 30;

    // --- Options (copied from the application settings by the import controller) ---
    const KesaImportReaderOptions& readerOptions() const override { return m_options; }
    KesaImportReaderOptions& mutableReaderOptions() { return m_options; }
    bool useActivityTypePreset() const { return m_options.useActivityTypePreset; }
    void setUseActivityTypePreset(bool v) { m_options.useActivityTypePreset = v; }
    bool importEmptyActivities() const { return m_options.importEmptyActivities; }
    void setImportEmptyActivities(bool v) { m_options.importEmptyActivities = v; }
    uint64_t fitlogCategoryImportOption() const { return m_options.fitlogCategoryImportOption; }
    void setFitlogCategoryImportOption(uint64_t v) { m_options.fitlogCategoryImportOption = v; }
    bool importFitlogNameAsRoute() const { return m_options.importFitlogNameAsRoute; }
    void setImportFitlogNameAsRoute(bool v) { m_options.importFitlogNameAsRoute = v; }
    bool preferBarometricElevationReading() const { return m_options.preferBarometricElevationReading; }
    void setPreferBarometricElevationReading(bool v) { m_options.preferBarometricElevationReading = v; }
    int64_t unitOptions() const { return m_options.unitOptions; }
    void setUnitOptions(int64_t v) { m_options.unitOptions = v; }
    bool metricUnitsForWeight() const { return m_options.metricUnitsForWeight(); }

    // --- What readers hand over (KesaImportSink) ---
    const std::shared_ptr<KesaActivityTypes>& importActivityTypes() const override { return activityTypes(); }
    void addImportedActivity(ImportedActivity& activity) override;
    ActivityPtr addSummaryActivity(std::optional<platform::Date> date, ImportedActivity& activity,
                                   bool ignoringDuration = false,
                                   const std::optional<platform::ValueArray>& overrideLaps = std::nullopt) override;
    void addWholeActivity(const ActivityPtr& activity) override;
    void addAthleteLogEntry(std::shared_ptr<KesaAthleteWeightHistoryItem> entry) override;
    void noteRefusal(const QString& reason) override { m_refusal = reason; }
    void noteReadInPart(const QString& reason) override { m_readInPart = reason; }
    void noteMended(const QString& remark) override { m_mended = remark; }

    // --- The document the run's activities see (KesaDocumentServices) ---
    KesaTrackCoordinator* trackCoordinator() override { return nullptr; }
    std::shared_ptr<KesaActivityType> activityTypeForId(const QString& typeId) const override;
    std::shared_ptr<KesaActivityType> activityTypeForIdOrName(const QString& idOrName) const override;
    std::shared_ptr<KesaActivityType> defaultActivityType() const override;
    QString makeEquipmentListForIds(const QStringList& ids) const override;
    QStringList findPartsOf(const QStringList& ids) const override;
    QStringList latestImportActivityIds() const override { return {}; }
    bool isLatestImportActivity(const Activity&) const override { return false; }
    KesaAthlete* athlete() const override { return m_athlete.get(); }
    KesaDocumentPreferences* preferences() const override { return m_preferences.get(); }
    double weightForEquipmentWithIds(const QStringList& ids) const override;
    bool usesPaceForActivityType(const QString& typeId) const override;
    int32_t intensityAssignmentForActivity(const Activity& activity) const override;

private:
    // Appends an activity handed over (no undo manager; its track and summary count as changed).
    void addActivity(const ActivityPtr& activity);
    // Applies the value's summary values and info: the type is the collector's swimming type for
    // a watch's swim, and for a FIT swim unless activityType names a type the run knows (the
    // sub-sport's, e.g. open water); else with useActivityTypePreset the type activityType names
    // (by id or name, never created); a name that matches nothing leaves the type unset. Import flags:
    // KesaImportFlagFromFITFile when a FIT sport is given, else 0.
    void applyImported(const ImportedActivity& imported, Activity& activity);
    // Places each marker on the first point whose time stamp is not earlier; markers outside the
    // time-stamped track are ignored. Splits get the point's time-stamp offset (marker time minus
    // point time); stops become forced stops.
    static void setTrackMarkers(Activity& activity, const ImportedMarkers& markers, bool isSplits);
    // One heart rate per second from the activity's date; the first point outside the list ends it.
    static void setTrackHeartrate(Activity& activity, const std::vector<int64_t>& heartrates);

    std::vector<ActivityPtr> m_activities;
    std::shared_ptr<KesaAthlete> m_athlete;
    // Null until set or first asked for (activityTypes()).
    mutable std::shared_ptr<KesaActivityTypes> m_activityTypes;
    std::shared_ptr<KesaEquipment> m_equipment;
    std::shared_ptr<KesaDocumentPreferences> m_preferences;
    std::optional<QSet<QString>> m_deletedActivityImportHashes;
    KesaImportResult m_importResult;
    std::vector<ActivityUpdate> m_pendingUpdates;
    KesaImportReaderRegistryPtr m_readers;
    KesaImportReaderOptions m_options;
    // Why a reader refused the input being read (noteRefusal), or read it only in part
    // (noteReadInPart); reset for each file.
    QString m_refusal;
    QString m_readInPart;
    QString m_mended; // what a reader mended of the input being read (noteMended); reset for each file
};

using KesaDataImportPtr = std::shared_ptr<KesaDataImport>;

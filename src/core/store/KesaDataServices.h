#pragma once

#include "src/core/background/KesaBackgroundProcessor.h"
#include "src/core/model/KesaDocumentServices.h"

class KesaData;

// What the root's activities, its track coordinator, its group trees and its background processor
// ask of their document, answered from the root's collections, athlete, settings, latest-import set
// and package. The root owns one and hands it to those parts in its place, so that they see these
// questions and nothing else of the root; it keeps only the root (which outlives it).
//
// Threads: trackWrapperForUniqueId and trackFileCouldNotBeRead may be asked on any thread (the
// package unit guards what they read); everything else on the main thread, as the root.
class KesaDataServices final : public KesaDocumentServices, public KesaBackgroundProcessorData {
public:
    explicit KesaDataServices(KesaData& document) : m_document(document) {}
    KesaDataServices(const KesaDataServices&) = delete;
    KesaDataServices& operator=(const KesaDataServices&) = delete;

    // KesaDocumentServices
    KesaTrackCoordinator* trackCoordinator() override;
    std::shared_ptr<KesaActivityType> activityTypeForId(const QString& typeId) const override;
    std::shared_ptr<KesaActivityType> activityTypeForIdOrName(const QString& idOrName) const override;
    // The placeholder type (no id) stands for none.
    std::shared_ptr<KesaActivityType> defaultActivityType() const override;
    QString makeEquipmentListForIds(const QStringList& ids) const override;
    QStringList findPartsOf(const QStringList& ids) const override;
    QStringList latestImportActivityIds() const override;
    bool isLatestImportActivity(const Activity& activity) const override;
    KesaAthlete* athlete() const override;
    KesaDocumentPreferences* preferences() const override;
    double weightForEquipmentWithIds(const QStringList& ids) const override;
    int32_t intensityAssignmentForActivity(const Activity& activity) const override;
    bool usesPaceForActivityType(const QString& typeId) const override;
    // The package's track file of the activity, or nullptr (no package, no such file, or an id
    // that cannot name a file).
    platform::FileWrapperPtr trackWrapperForUniqueId(const QString& uniqueId) const override;
    // The same with the summary a track of a package opened read-only may need (KesaDataPackage::storedTrack).
    StoredTrack storedTrackForUniqueId(const QString& uniqueId) const override;
    // Reported once per activity among the root's activityProblems(); the file is kept.
    void trackFileCouldNotBeRead(const QString& uniqueId, const QString& why) const override;

    // KesaBackgroundProcessorData: the segment collection serves the segment kinds, the zones
    // index the zone recount.
    ActivityPtr activityWithUniqueId(const QString& uniqueId) const override;
    const KesaAthlete* backgroundAthlete() const override;
    KesaBackgroundTaskTarget* backgroundTaskTarget(int32_t type) override;

private:
    KesaData& m_document;
};

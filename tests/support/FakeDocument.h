#pragma once

// Small stand-ins for the neighbours of Activity: the document, its track coordinator, activity
// types and the calculations. Each records what it was asked.

#include "src/core/model/Activity.h"
#include "src/core/model/KesaActivityServices.h"

#include <map>

// A type of that id named "Type <id>" (no category, no words).
inline std::shared_ptr<KesaActivityType> makeFakeActivityType(const QString& id)
{
    return std::make_shared<KesaActivityType>(nullptr, id, QStringLiteral("Type ") + id, QString(), std::nullopt,
                                              QString(), KesaIntensityAssignmentNone, false);
}

// Loads tracks from the activity's compressed cache, or from a "package" of compressed tracks by
// unique id, as the document does.
class FakeTrackCoordinator : public KesaTrackCoordinator {
public:
    std::map<QString, QByteArray> trackFiles;
    int immediateLoads = 0;
    int relinquished = 0;

    void makeTrackAvailableForActivity(Activity& activity) override { makeTrackAvailableForActivityImmediately(activity); }
    void makeTrackAvailableForActivityImmediately(Activity& activity) override
    {
        ++immediateLoads;
        activity.setTrack(loadTrackForActivityImmediately(activity));
    }
    std::optional<TrackPointVector> loadTrackForActivityImmediately(Activity& activity) override
    {
        if (!activity.compressedTrackCache().isEmpty()) return activity.trackFromCompressedCache();
        const auto file = trackFiles.find(activity.uniqueId());
        if (file == trackFiles.end()) return std::nullopt;
        return Activity::trackFromCompressedData(file->second);
    }
    void relinquishTrackForActivity(Activity&) override { ++relinquished; }
};

class FakeDocument : public KesaDocumentServices {
public:
    FakeTrackCoordinator coordinator;
    QStringList latestImports;

    KesaTrackCoordinator* trackCoordinator() override { return &coordinator; }
    std::shared_ptr<KesaActivityType> activityTypeForId(const QString& typeId) const override
    {
        return typeId.isEmpty() ? nullptr : makeFakeActivityType(typeId);
    }
    QString makeEquipmentListForIds(const QStringList& ids) const override { return ids.join(QStringLiteral(", ")); }
    QStringList findPartsOf(const QStringList&) const override { return {}; }
    QStringList latestImportActivityIds() const override { return latestImports; }
    KesaAthlete* athlete() const override { return nullptr; }
    KesaDocumentPreferences* preferences() const override { return nullptr; }
};

// Records which calculation ran on which activity.
class FakeCalculations : public KesaActivityCalculations {
public:
    QStringList calls;

    void calculatePropertiesForAthlete(Activity& a, KesaAthlete*, KesaDocumentPreferences*, bool) override { note("properties", a); }
    void calculateSimplifiedPropertiesUsingTrackDataForAthlete(Activity& a, KesaAthlete*, KesaDocumentPreferences*,
                                                               bool) override
    {
        note("simplified", a);
    }
    void updatePropertiesForLap(Activity& a, LapMetrics&, KesaAthlete*) override { note("lap", a); }
    void calculatePower(Activity& a) override { note("power", a); }
    void resetPower(Activity& a) override { note("resetPower", a); }
    void addPowerSegments(Activity& a) override { note("addPowerSegments", a); }
    void removePowerSegments(Activity& a) override { note("removePowerSegments", a); }
    void findStopsWithThreshold(Activity& a, double, bool, bool*) override { note("stops", a); }
    void clearAllStops(Activity& a) override { note("clearStops", a); }
    void smoothenTrack(TrackPointVector&) override { calls << QStringLiteral("smoothen"); }
    void calculateSegmentsWithAthlete(Activity& a, KesaAthlete*) override { note("segments", a); }
    std::optional<double> heartrateVariabilityFromCompressedRRData(const Activity&) override { return std::nullopt; }

private:
    void note(const char* what, const Activity& a) { calls << QString::fromLatin1(what) + QLatin1Char(':') + a.uniqueId(); }
};

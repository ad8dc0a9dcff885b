/*
 * Stands in for the activity calculations in tests: nothing is computed, and the overrides that
 * change an activity or track append an entry to one list. A test reads that list to check which
 * calculations ran and in what order.
 */
#pragma once

// The activity calculations as a recorder: which calculation ran on which activity.

#include "src/core/model/Activity.h"
#include "src/core/model/KesaActivityCalculations.h"

#include <QStringList>

namespace testsupport {

class FakeCalculations : public KesaActivityCalculations {
public:
    // Entries in call order, repeated calls included; it grows until the test clears it.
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
    // The bool pointer is not written to, so a caller sees the value it had before the call.
    void findStopsWithThreshold(Activity& a, double, bool, bool*) override { note("stops", a); }
    void clearAllStops(Activity& a) override { note("clearStops", a); }
    // Only points are passed here, so the entry has no activity id.
    void smoothenTrack(TrackPointVector&) override { calls << QStringLiteral("smoothen"); }
    void calculateSegmentsWithAthlete(Activity& a, KesaAthlete*) override { note("segments", a); }
    // A query, which leaves no entry and reports that there is no value.
    std::optional<double> heartrateVariabilityFromCompressedRRData(const Activity&) override { return std::nullopt; }

private:
    // Joins the name and the activity's id, as in "power:" followed by the id.
    void note(const char* what, const Activity& a) { calls << QString::fromLatin1(what) + QLatin1Char(':') + a.uniqueId(); }
};

} // namespace testsupport

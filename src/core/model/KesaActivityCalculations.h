#pragma once

#include "src/core/model/TrackPoint.h"

#include <optional>

class Activity;
class LapMetrics;
class KesaAthlete;
class KesaDocumentPreferences;

// The activity calculations as the activity reaches them: summary values, laps, power, stops,
// elevation, best efforts and heart-rate variability. All of them need the track loaded unless
// said otherwise.
class KesaActivityCalculations {
public:
    virtual ~KesaActivityCalculations() = default;
    virtual void calculatePropertiesForAthlete(Activity& activity, KesaAthlete* athlete,
                                               KesaDocumentPreferences* preferences, bool calculateEffort) = 0;
    virtual void calculateSimplifiedPropertiesUsingTrackDataForAthlete(Activity& activity, KesaAthlete* athlete,
                                                                       KesaDocumentPreferences* preferences,
                                                                       bool calculateEffort) = 0;
    virtual void updatePropertiesForLap(Activity& activity, LapMetrics& lap, KesaAthlete* athlete) = 0;
    // One undoable change named "UNDO:Power Calculation" each.
    virtual void calculatePower(Activity& activity) = 0;
    virtual void resetPower(Activity& activity) = 0;
    virtual void addPowerSegments(Activity& activity) = 0;
    virtual void removePowerSegments(Activity& activity) = 0;
    // Sets *hasLongIntervals (when given) once an interval longer than the long-gap limit is met;
    // never resets it.
    virtual void findStopsWithThreshold(Activity& activity, double threshold, bool useMetrics,
                                        bool* hasLongIntervals) = 0;
    virtual void clearAllStops(Activity& activity) = 0;
    // Writes the corrected altitude of the points; the raw altitude stays as recorded.
    virtual void smoothenTrack(TrackPointVector& track) = 0;
    virtual void calculateSegmentsWithAthlete(Activity& activity, KesaAthlete* athlete) = 0;
    // From the activity's gzip-compressed RR intervals (no track needed); nullopt without data or
    // without a positive result.
    virtual std::optional<double> heartrateVariabilityFromCompressedRRData(const Activity& activity) = 0;
};

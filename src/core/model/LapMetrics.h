#pragma once

#include "platform/foundation/values/Date.h"
#include "platform/foundation/values/Observable.h"
#include "src/core/model/SummaryValues.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}
class KesaLapOwner;

class LapMetrics;
using LapMetricsPtr = std::shared_ptr<LapMetrics>;

// One lap of an activity: a range of track indexes, its number and its own summary values (nil
// means unknown). A lap also answers the descriptive keys of an activity, forwarding some to its
// activity and answering the others with nothing, so that it can stand where an activity stands
// (a child row of its activity in lists and outlines).
class LapMetrics : public platform::Observable {
public:
    LapMetrics() = default;
    LapMetrics(KesaLapOwner* activity, int64_t startIndex, int64_t endIndex, int64_t lapNumber)
        : m_activity(activity), m_trackStartIndex(startIndex), m_trackEndIndex(endIndex), m_lapNumber(lapNumber)
    {
    }
    static LapMetricsPtr lapMetricsWithActivity(KesaLapOwner* activity, int64_t startIndex, int64_t endIndex,
                                                int64_t lapNumber);
    const char* className() const override { return "LapMetrics"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    // The owning activity; not retained and not stored (the decoding activity sets itself).
    KesaLapOwner* activity() const { return m_activity; }
    void setActivity(KesaLapOwner* activity) { m_activity = activity; }

    int64_t trackStartIndex() const { return m_trackStartIndex; }
    void setTrackStartIndex(int64_t v);
    int64_t trackEndIndex() const { return m_trackEndIndex; }
    void setTrackEndIndex(int64_t v);
    int64_t lapNumber() const { return m_lapNumber; }
    void setLapNumber(int64_t v);

    // The lap's summary values (its lowest and highest elevation, gradients and last speed are
    // never set), each also readable and settable on its own. The descent is 0 or less.
    const SummaryValues& summaryValues() const { return m_values; }
#define LAP_VALUE(T, name, Name)                                                                          \
    std::optional<T> name() const { return m_values.name; }                                               \
    void set##Name(std::optional<T> v);
    SUMMARY_VALUES(LAP_VALUE)
    LAP_VALUE(int64_t, effectivePower, EffectivePower)
#undef LAP_VALUE

    // The exercise of a strength lap.
    std::optional<int64_t> exerciseGroup() const { return m_exercise.group; }
    void setExerciseGroup(std::optional<int64_t> v);
    std::optional<bool> isActiveExercise() const { return m_exercise.isActive; }
    void setIsActiveExercise(std::optional<bool> v);
    std::optional<double> numberOfExerciseUnits() const { return m_exercise.numberOfUnits; }
    void setNumberOfExerciseUnits(std::optional<double> v);
    // Null: none.
    QString exerciseDescription() const { return m_exercise.description; }
    void setExerciseDescription(const QString& v);

    // Every summary value absent (total energy and the exercise fields are not looked at).
    bool hasNoData() const;
    // The time stamp of the lap's first point when the lap has a track range inside the track
    // (the track is loaded for it), else the activity's date.
    std::optional<platform::Date> startDate() const;
    QString timeOfDayString() const;
    // Only the hour, minute and second of the start date, in the current calendar.
    std::optional<platform::Date> timeOfDay() const;
    std::optional<platform::Date> dateDependingOnSelectionOrderIndex() const { return date(); }
    std::optional<platform::Date> date() const;

    // Seconds per kilometre; 0 for no speed.
    double minPace() const { return paceFor(m_values.minSpeed); }
    double maxPace() const { return paceFor(m_values.maxSpeed); }
    double averagePace() const { return paceFor(m_values.averageSpeed); }
    // By the activity's type, in the display units of unitOptions (the caller's; the key-value
    // forms of these take the current choices, for bindings on the main thread); 0 without an activity.
    double minPaceOrSwimPace(int64_t unitOptions) const;
    double maxPaceOrSwimPace(int64_t unitOptions) const;
    double averagePaceOrSwimPace(int64_t unitOptions) const;

    bool isLap() const { return true; }

    // Keys of an activity: forwarded to the activity, or answered with nothing.
    platform::Value valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const platform::Value& value, const QString& key) override;

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

private:
    struct Declared; // the property rows (LapMetrics.cpp)

    static double paceFor(const std::optional<double>& speed) { return speed && *speed != 0 ? 1000.0 / *speed : 0.0; }

    KesaLapOwner* m_activity = nullptr;
    int64_t m_trackStartIndex = 0;
    int64_t m_trackEndIndex = 0;
    int64_t m_lapNumber = 0;
    SummaryValues m_values;
    LapExercise m_exercise;
};

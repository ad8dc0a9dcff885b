#pragma once

#include "platform/foundation/Date.h"
#include "platform/foundation/Observable.h"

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
    static void registerArchiveClasses();

    const char* className() const override { return "LapMetrics"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    // The owning activity; not retained and not stored (the decoding activity sets itself).
    KesaLapOwner* activity() const { return m_activity; }
    void setActivity(KesaLapOwner* activity) { m_activity = activity; }

    int64_t trackStartIndex() const { return m_trackStartIndex; }
    void setTrackStartIndex(int64_t v) { changeValue(QStringLiteral("trackStartIndex"), m_trackStartIndex, v); }
    int64_t trackEndIndex() const { return m_trackEndIndex; }
    void setTrackEndIndex(int64_t v) { changeValue(QStringLiteral("trackEndIndex"), m_trackEndIndex, v); }
    int64_t lapNumber() const { return m_lapNumber; }
    void setLapNumber(int64_t v) { changeValue(QStringLiteral("lapNumber"), m_lapNumber, v); }

#define LAP_VALUE(T, name, Name)                                                                          \
    std::optional<T> name() const { return m_##name; }                                                    \
    void set##Name(std::optional<T> v) { changeValue(QStringLiteral(#name), m_##name, v); }
    LAP_VALUE(double, rawDuration, RawDuration)
    LAP_VALUE(double, duration, Duration)
    LAP_VALUE(double, rawDistance, RawDistance)
    LAP_VALUE(double, distance, Distance)
    LAP_VALUE(double, minSpeed, MinSpeed)
    LAP_VALUE(double, maxSpeed, MaxSpeed)
    LAP_VALUE(double, averageSpeed, AverageSpeed)
    LAP_VALUE(double, ascent, Ascent)
    LAP_VALUE(double, descent, Descent) // 0 or less
    LAP_VALUE(int64_t, averageHeartrate, AverageHeartrate)
    LAP_VALUE(int64_t, minHeartrate, MinHeartrate)
    LAP_VALUE(int64_t, maxHeartrate, MaxHeartrate)
    LAP_VALUE(int64_t, calories, Calories)
    LAP_VALUE(int64_t, averageCadence, AverageCadence)
    LAP_VALUE(int64_t, minCadence, MinCadence)
    LAP_VALUE(int64_t, maxCadence, MaxCadence)
    LAP_VALUE(int64_t, averagePower, AveragePower)
    LAP_VALUE(int64_t, minPower, MinPower)
    LAP_VALUE(int64_t, maxPower, MaxPower)
    LAP_VALUE(double, totalEnergy, TotalEnergy)
    LAP_VALUE(int64_t, effectivePower, EffectivePower)
    LAP_VALUE(int64_t, exerciseGroup, ExerciseGroup)
    LAP_VALUE(bool, isActiveExercise, IsActiveExercise)
    LAP_VALUE(double, numberOfExerciseUnits, NumberOfExerciseUnits)
#undef LAP_VALUE
    // Null: none.
    QString exerciseDescription() const { return m_exerciseDescription; }
    void setExerciseDescription(const QString& v)
    {
        changeValue(QStringLiteral("exerciseDescription"), m_exerciseDescription, v);
    }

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
    double minPace() const { return paceFor(m_minSpeed); }
    double maxPace() const { return paceFor(m_maxSpeed); }
    double averagePace() const { return paceFor(m_averageSpeed); }
    double minPaceOrSwimPace() const;
    double maxPaceOrSwimPace() const;
    double averagePaceOrSwimPace() const;

    bool isLap() const { return true; }

    // Keys of an activity: forwarded to the activity, or answered with nothing.
    platform::Value valueForUndefinedKey(const QString& key) const override;
    void setValueForUndefinedKey(const platform::Value& value, const QString& key) override;

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

private:
    static double paceFor(const std::optional<double>& speed) { return speed && *speed != 0 ? 1000.0 / *speed : 0.0; }

    KesaLapOwner* m_activity = nullptr;
    int64_t m_trackStartIndex = 0;
    int64_t m_trackEndIndex = 0;
    int64_t m_lapNumber = 0;
    std::optional<double> m_rawDuration, m_duration, m_rawDistance, m_distance, m_minSpeed, m_maxSpeed,
        m_averageSpeed, m_ascent, m_descent;
    std::optional<int64_t> m_averageHeartrate, m_minHeartrate, m_maxHeartrate, m_calories, m_averageCadence,
        m_minCadence, m_maxCadence, m_averagePower, m_minPower, m_maxPower;
    std::optional<double> m_totalEnergy;
    std::optional<int64_t> m_effectivePower;
    std::optional<int64_t> m_exerciseGroup;
    std::optional<bool> m_isActiveExercise;
    std::optional<double> m_numberOfExerciseUnits;
    QString m_exerciseDescription;
};

#pragma once

// A stand-in for the data cruncher's series, worked out from the track in the simplest way: one
// point per step between two samples, stamped with the later sample's index. Per step, on the
// distance basis the units are the metres of the step, on the time basis its seconds; the values
// are the step's seconds (duration), kilometres (distance), the later sample's power, its speed in
// km/h, and TRIMP as heart rate / 100 per minute. Splits are preset by the test per chart type.

#include "src/core/model/Activity.h"
#include "src/core/calculations/KesaActivitySeriesSource.h"
#include "src/core/settings/KesaCharting.h"
#include "support/TrackSamples.h"

#include <cmath>
#include <map>
#include <memory>

class FakeSeriesSource : public KesaActivitySeriesSource {
public:
    struct Call {
        bool splits;
        int32_t basis, chartType;
        double splitDistance;
        int64_t startIndex, endIndex;
        KesaAthlete* athlete;
        bool useSpeedData;
    };
    std::vector<Call> calls;
    int seriesObjects = 0;
    std::map<int32_t, std::vector<BRChartPoint>> presetSplits;
    std::map<int32_t, std::vector<BRChartPoint>> presetSequences;

    std::unique_ptr<KesaActivitySeries> seriesForActivity(const Activity&, const TrackPointVector& track,
                                                          KesaAthlete* athlete) override
    {
        ++seriesObjects;
        return std::make_unique<Series>(*this, track, athlete);
    }

private:
    class Series : public KesaActivitySeries {
    public:
        Series(FakeSeriesSource& source, const TrackPointVector& track, KesaAthlete* athlete)
            : m_source(source), m_track(track), m_athlete(athlete)
        {
        }
        std::vector<BRChartPoint> sequence(int32_t basis, int32_t chartType, int64_t startIndex, int64_t endIndex,
                                           bool useSpeedData) override
        {
            m_source.calls.push_back({false, basis, chartType, 0, startIndex, endIndex, m_athlete, useSpeedData});
            if (const auto preset = m_source.presetSequences.find(chartType); preset != m_source.presetSequences.end())
                return preset->second;
            std::vector<BRChartPoint> points;
            for (int64_t i = std::max<int64_t>(startIndex, 0) + 1; i <= endIndex && i < int64_t(m_track.size()); ++i) {
                const TrackPoint& a = m_track[size_t(i - 1)];
                const TrackPoint& b = m_track[size_t(i)];
                const double seconds = b.timeStamp()->timeIntervalSinceReferenceDate -
                                       a.timeStamp()->timeIntervalSinceReferenceDate;
                const double metres = b.distanceValue() - a.distanceValue();
                double value = 0;
                switch (chartType) {
                case KLDurationChartType: value = seconds; break;
                case KLDistanceChartType: value = metres / 1000; break;
                case KLPowerChartType: value = b.power() ? double(*b.power()) : NAN; break;
                case KLSpeedChartType: value = b.speedValue() * 3.6; break;
                case KLTrimpChartType: value = double(b.heartrateValue()) / 100 * seconds / 60; break;
                default: value = NAN;
                }
                points.push_back(
                    BRChartPoint::chartDataPointWithValue(value, QString(), basis == 0 ? metres : seconds, i, i));
            }
            return points;
        }
        std::vector<BRChartPoint> splits(int32_t basis, double splitDistance, int32_t chartType, int64_t startIndex,
                                         int64_t endIndex) override
        {
            m_source.calls.push_back({true, basis, chartType, splitDistance, startIndex, endIndex, m_athlete, false});
            const auto preset = m_source.presetSplits.find(chartType);
            return preset == m_source.presetSplits.end() ? std::vector<BRChartPoint>{} : preset->second;
        }

    private:
        FakeSeriesSource& m_source;
        const TrackPointVector& m_track;
        KesaAthlete* m_athlete;
    };
};

// Installs a fake series source for the life of the object.
class ScopedSeriesSource {
public:
    ScopedSeriesSource() : source(std::make_shared<FakeSeriesSource>()) { KesaActivitySeriesSource::setShared(source); }
    ~ScopedSeriesSource() { KesaActivitySeriesSource::setShared(nullptr); }
    FakeSeriesSource* operator->() const { return source.get(); }
    std::shared_ptr<FakeSeriesSource> source;
};

// A point a second (or `step` seconds) apart moving at the given speeds (m/s), with time stamps,
// distance, speed and, when given, power and heart rate; the coordinates move north by the
// distance.
inline TrackPointVector fakeSeriesTrack(const std::vector<double>& speeds, double step = 1,
                                        std::optional<int64_t> power = std::nullopt,
                                        std::optional<int64_t> heartrate = std::nullopt)
{
    std::vector<testsupport::Sample> samples;
    double distance = 0, t = 0;
    for (size_t i = 0; i <= speeds.size(); ++i) {
        const double speed = i == 0 ? 0 : speeds[i - 1];
        if (i > 0) {
            distance += speed * step;
            t += step;
        }
        samples.push_back({.t = t,
                           .offset = t,
                           .latitude = 45 + distance / 111132.0,
                           .longitude = 7,
                           .distance = distance,
                           .speed = speed,
                           .heartrate = heartrate,
                           .power = power});
    }
    return testsupport::trackOfSamples(samples, 1000);
}

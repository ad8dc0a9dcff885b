#pragma once

#include "platform/foundation/text/DateFormatter.h"
#include "platform/foundation/values/Date.h"

#include <QSet>
#include <QString>
#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>

class Activity;
class LapMetrics;

// What the equipment tiles show of an equipment item. (Values in stored units; nullopt where the
// item records nothing.)
class KesaDataMetricsEquipment {
public:
    virtual ~KesaDataMetricsEquipment() = default;
    virtual QString name() const = 0;
    virtual QString brand() const = 0;
    virtual QString nameAndBrand() const = 0;
    virtual std::optional<platform::Date> date() const = 0;
    virtual std::optional<double> distance() const = 0;  // m
    virtual std::optional<double> duration() const = 0;  // s
    virtual std::optional<int64_t> usageCount() const = 0;
    virtual std::optional<double> ascent() const = 0;    // m
    virtual std::optional<double> descent() const = 0;   // m, counted as a positive amount
    virtual std::optional<double> price() const = 0;
    virtual QString store() const = 0;
};

// The short formatted texts of an activity, a lap or an equipment item, by metric key ("date",
// "distance", "avgPace", "vitals"...), in the units of the unit choices it was made with; tiles,
// web pages and sharing texts pick them by key. One update computes them all (or only those of
// the configuration).
//
// An instance is used by one thread at a time; instances on different threads do not share
// anything mutable (each thread keeps its own date formatters). It never reads the
// settings: the unit choices come from its maker, taken where the settings live (the main
// thread: units::currentUnitOptions()), so an update may run on any thread.
class KesaDataMetrics {
public:
    using Metrics = std::map<QString, QString>;

    // unitOptions: the kUnitOption... bits every text is converted and labelled with.
    // configuration nullopt: every key.
    explicit KesaDataMetrics(int64_t unitOptions, std::optional<QSet<QString>> configuration = std::nullopt);

    int64_t unitOptions() const { return m_unitOptions; }

    bool isSupportedMetric(const QString& key) const;
    // Stores the text unless it is null.
    void addPropertyNamed(const QString& key, const QString& text);

    // This thread's formatter for the styles in the current locale and the named time zone (an
    // empty or unknown name: the computer's zone). Made on first use and kept, since making one is
    // dear; a change of the current locale or of the computer's zone forgets the kept ones. The
    // reference holds until the next call on this thread.
    static const platform::DateFormatter& keptDateFormatter(platform::DateFormatter::Style dateStyle,
                                                            platform::DateFormatter::Style timeStyle,
                                                            const QString& timeZoneName);

    // The activity being described (a lap's activity), and the lap; null outside an update.
    Activity* currentActivity() const;
    LapMetrics* currentLap() const { return m_lap; }

    void updateForActivityOrLap(Activity& activity);
    void updateForActivityOrLap(LapMetrics& lap);
    void updateForEquipment(const KesaDataMetricsEquipment& item);

    Metrics metrics() const;
    void setMetrics(Metrics metrics);
    // The text of a key; a null text when there is none.
    QString metric(const QString& key) const;

    bool useLongUnits() const { return m_useLongUnits; }
    void setUseLongUnits(bool v) { m_useLongUnits = v; }
    bool useShortDateStyle() const { return m_useShortDateStyle; }
    void setUseShortDateStyle(bool v) { m_useShortDateStyle = v; }
    bool skipCombinedMetrics() const { return m_skipCombinedMetrics; }
    void setSkipCombinedMetrics(bool v) { m_skipCombinedMetrics = v; }

private:
    void updateProperties();

    Activity* m_activity = nullptr;
    LapMetrics* m_lap = nullptr;
    const int64_t m_unitOptions;
    mutable std::mutex m_metricsMutex;
    Metrics m_metrics;
    std::optional<QSet<QString>> m_config;
    std::atomic<bool> m_useLongUnits{false};
    std::atomic<bool> m_useShortDateStyle{false};
    std::atomic<bool> m_skipCombinedMetrics{false};
};

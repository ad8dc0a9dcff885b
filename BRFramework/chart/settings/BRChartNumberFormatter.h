#pragma once

#include "BRFramework/chartdata/BRChartValueType.h"
#include "platform/foundation/values/ValueTransformer.h"

#include <QString>

class BRChartSeries;

// Turns chart values into the texts of axis labels and bubbles, by the value type of the series,
// with the decimal separator of the user's locale. Durations go through a replaceable transformer
// (a BRChartTimeIntervalValueTransformer at first). Owned by the chart's preferences; main thread.
class BRChartNumberFormatter {
public:
    BRChartNumberFormatter();

    // "%.1f"
    QString defaultNumberText(double value) const;
    // Rounded to a whole number, halves away from zero.
    QString integerNumberText(double value) const;
    // The fraction times 100 with "%.1f", without a percent sign.
    QString percentageNumberText(double value) const;
    // What the duration transformer makes of the seconds (a null text when it makes nothing).
    QString timeIntervalNumberText(double value) const;
    // Integer, percentage and time-interval texts for those types, the default text for any other.
    QString numberText(double value, BRChartValueType valueType) const;
    // The series' own transformer's text when its y values are custom and it has one; else by the
    // series' y value type.
    QString numberText(double value, const BRChartSeries& series) const;

    // The smallest difference of two values whose texts differ: 0.1 for the "%.1f" texts, 1 for
    // integers and durations (whole seconds), 0.001 for percentages; 0 (unknown) for a custom type.
    static double labelResolution(BRChartValueType valueType);
    // The resolution of the series' texts: 0 when its own transformer writes them.
    static double labelResolution(const BRChartSeries& series);
    // An axis step no finer than the texts can show, so that neighbouring labels differ: a step below
    // the resolution becomes the resolution; one that is no whole multiple of it (0.25 for "%.1f")
    // is doubled until it is (0.5), or else rounded up to the next multiple.
    static double stepShowingDistinctLabels(double step, double resolution);

    platform::ValueTransformerPtr timeIntervalTransformer() const { return m_timeIntervalTransformer; }
    void setTimeIntervalTransformer(platform::ValueTransformerPtr transformer);

private:
    platform::ValueTransformerPtr m_timeIntervalTransformer;
};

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

    platform::ValueTransformerPtr timeIntervalTransformer() const { return m_timeIntervalTransformer; }
    void setTimeIntervalTransformer(platform::ValueTransformerPtr transformer);

private:
    platform::ValueTransformerPtr m_timeIntervalTransformer;
};

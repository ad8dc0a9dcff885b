#pragma once

#include "platform/foundation/values/Geometry.h"

#include <QString>
#include <cstdint>
#include <optional>

// One value of a chart point (one per stacked or grouped series value) with the drawing state the
// chart engine computes for it, so that hit-testing and markers can find the drawn value again.
struct BRChartDataPointValue {
    double value = 0.0;                 // the number drawn; NaN is a gap
    platform::Point origin;             // of the drawn bar, marker or pie slice
    platform::Size dimensions;          // a negative height goes down from the origin
    double radius = 0.0;                // of a drawn pie or dot
    bool selected = false;
    bool highlighted = false;
    int64_t previousStackIndex = -1;    // value indexes below and above in a stack; -1 none
    int64_t nextStackIndex = -1;
    std::optional<double> tempValue;    // written by a smoothing pass

    BRChartDataPointValue() = default;
    explicit BRChartDataPointValue(double number) : value(number) {}
    static BRChartDataPointValue chartDataPointValueWithNumber(double number) { return BRChartDataPointValue(number); }

    // The unsmoothed number, kept by the first backupValue().
    const std::optional<double>& originalValue() const { return m_originalValue; }

    // Keeps the current value as the backup unless one exists already.
    void backupValue()
    {
        if (!m_originalValue) m_originalValue = value;
    }
    // Makes the temporary value the value, when there is one.
    void copyTemporaryValue()
    {
        if (tempValue) value = *tempValue;
    }
    // Makes the backup the value again, when there is one; the backup stays.
    void restoreValueFromBackup()
    {
        if (m_originalValue) value = *m_originalValue;
    }

    // The middle of the value's far edge, where markers and measurement lines attach.
    platform::Point screenPoint() const { return {origin.x + dimensions.width * 0.5, origin.y + dimensions.height}; }

    // The number as text, as a format's %@ gives it.
    QString description() const;

private:
    std::optional<double> m_originalValue;
};

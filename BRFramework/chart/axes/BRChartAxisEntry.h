#pragma once

#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/Color.h"

#include <QString>
#include <QStringList>
#include <cmath>
#include <optional>

// One label or tick of a chart axis: a number (vertical values, numeric x labels) or a text (point
// names, dates, pie legend names, section names) at a position along the axis. A plain value that
// the axis keeps in drawing order.
struct BRChartAxisEntry {
    // The value of a numeric entry; none for a text entry.
    std::optional<double> number;
    // The text of a text entry; a null text for a numeric entry.
    QString text;
    // What the entry contributes to the band row under a horizontal axis: one text per further date
    // format of a timeline entry, the name and short name of a section entry.
    QStringList sectionTexts;
    // Position along the axis as a fraction, 0 at the start (bottom, left) and 1 at the end; the
    // index of the point for a pie legend entry.
    double yOffset = 0.0;
    // The measured rectangle of the text, which layout later moves to where the text is drawn.
    platform::Rect displayRect;
    // Horizontal axes: the entry gets neither label nor tick.
    bool isMinorTick = false;
    // Swatch colour of a pie legend entry.
    std::optional<platform::Color> color;

    bool operator==(const BRChartAxisEntry&) const = default;

    static BRChartAxisEntry axisEntryWithNumber(double number, double offset)
    {
        BRChartAxisEntry entry;
        entry.number = number;
        entry.yOffset = offset;
        return entry;
    }
    static BRChartAxisEntry axisEntryWithText(const QString& text, double offset)
    {
        BRChartAxisEntry entry;
        entry.text = text;
        entry.yOffset = offset;
        return entry;
    }

    // The number lies within 1e-7 of a whole number (false for a text entry): the vertical axis of
    // an integer series skips the others.
    bool isIntegerPrintable() const { return number && std::fabs(*number - std::round(*number)) < 1e-7; }
};

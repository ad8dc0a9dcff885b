#pragma once

#include "BRFramework/BRFoundationFunctions.h"
#include "platform/foundation/values/Geometry.h"
#include "platform/graphics/TextAttributes.h"

#include <QString>
#include <map>
#include <memory>
#include <optional>

// The metrics of one display mode's units, in points. All zero (and false) by default: a
// configuration that was never set up reads 0 everywhere.
struct BRCalendarUnitMetrics {
    QString name; // a label; nothing consults it
    bool usesUppercaseDayNames = false;
    bool usesBoldDayNames = false;
    bool fillsDay = false; // false: the day-number tab's height stays free above the items
    double border = 0.0;   // inset of all calendar content from the view
    double unitSpacing = 0.0;
    platform::Size unitMinimumSize; // week units: height; mini units: width
    platform::Size unitMaximumSize;
    double unitMargin = 0.0;        // visible frame inside the unit's layer
    double unitBorder = 0.0;        // client frame inside the visible frame
    double unitBorderRadius = 0.0;  // the deep purple outline
    bool autoAdjustUnitsToFillClientHeight = false;
    bool mustDisplayMultipleUnits = false;
    bool canDisplayMultipleColumns = false;
    double unitHeadingSpacingLeftRight = 0.0;
    double unitHeadingSpacingTop = 0.0;
    double unitHeadingSpacingBottom = 0.0;
    double unitDayLabelSpacing = 0.0;
    bool unitDayNumbersOnTop = false; // the number and its tab are drawn over the items
    double unitHeaderContentSpacing = 0.0;
    double unitDayCellSpacing = 0.0;
    double unitDayCellBorder = 0.0;
    double unitDayItemSpacing = 0.0;
    platform::Size unitDayItemMaxSize; // zero: items are stacked rows; else the overlapping grid's largest item
    double unitDayItemMinShrink = 0.0; // smallest grid item, as a fraction of unitDayItemMaxSize
    double unitDayItemOverlap = 0.0;   // largest horizontal overlap of grid items, as a fraction of their width
    // Insets of a day number from its day's top-right corner (right, top), and how far its
    // highlight tab reaches beyond the number to the left and downward (left, bottom).
    BREdgeInsets unitDayNumberSpacing;
    double unitDayNumberRadius = 0.0;
    double scopebarContentSpacing = 0.0;
    double fontSizeHeading = 0.0;
    double fontSizeDayNames = 0.0;
    double fontSizeDayNumbers = 0.0;
};

// The text attribute sets of a configuration, by the keys the drawing looks them up with.
using BRCalendarTextAttributeSets = std::map<QString, platform::TextAttributes>;

// Everything a unit of one display mode needs to lay out and draw: the metrics, and the text
// attribute sets that BRCalendarPreferences builds from them. A copy (copy()) takes the metrics
// only and starts without text attributes until they are built for it. Main thread only.
class BRCalendarVisualConfiguration {
public:
    explicit BRCalendarVisualConfiguration(BRCalendarUnitMetrics metrics = {}) : m_metrics(std::move(metrics)) {}

    const BRCalendarUnitMetrics& metrics() const { return m_metrics; }
    BRCalendarUnitMetrics& metrics() { return m_metrics; }

    // None until built.
    const std::optional<BRCalendarTextAttributeSets>& textAttributes() const { return m_textAttributes; }
    void setTextAttributes(std::optional<BRCalendarTextAttributeSets> attributes) { m_textAttributes = std::move(attributes); }

    std::shared_ptr<BRCalendarVisualConfiguration> copy() const
    {
        return std::make_shared<BRCalendarVisualConfiguration>(m_metrics);
    }

private:
    BRCalendarUnitMetrics m_metrics;
    std::optional<BRCalendarTextAttributeSets> m_textAttributes;
};

using BRCalendarVisualConfigurationPtr = std::shared_ptr<BRCalendarVisualConfiguration>;

#pragma once

#include "platform/foundation/values/Observable.h"
#include "platform/graphics/Color.h"
#include "src/core/settings/KesaCharting.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}

// What kind of series a chart configuration item stands for.
enum KesaChartItemKind : int32_t {
    KesaChartItemKindPlain = 0,        // along the track, or per interval in a history chart
    KesaChartItemKindDistribution = 1, // zone distribution
    KesaChartItemKindBests = 2,        // best efforts
    KesaChartItemKindSwim = 3,         // swim lengths
    KesaChartItemKindAthlete = 4,      // athlete log values (history charts only)
};

// The x basis of the activity chart.
enum KesaChartBasis : int32_t {
    KesaChartBasisDistance = 0,
    KesaChartBasisTime = 1,
};

class KesaDocumentChartConfigurationItem;
using KesaDocumentChartConfigurationItemPtr = std::shared_ptr<KesaDocumentChartConfigurationItem>;

// One series of a chart: chart type and kind, value per interval, display type, smoothing, bar
// split and display flags. The chart pane builds its series from these and writes the user's
// changes back into them.
class KesaDocumentChartConfigurationItem : public platform::Observable {
public:
    // A chart type 0 plain item with the defaults of a new item (the archive reader overwrites
    // every field).
    KesaDocumentChartConfigurationItem();
    KesaDocumentChartConfigurationItem(KLChartType chartType, KesaChartItemKind kind, KesaChartValueType valueType,
                                       KesaChartDisplayType displayType, double smoothing = 0.0);

    static KesaDocumentChartConfigurationItemPtr itemWithChartType(KLChartType chartType, KesaChartItemKind kind,
                                                                  KesaChartValueType valueType,
                                                                  KesaChartDisplayType displayType,
                                                                  double smoothing = 0.0);

    const char* className() const override { return "KesaDocumentChartConfigurationItem"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    KesaDocumentChartConfigurationItemPtr copy() const;

    // Total for training-stress and athlete log types, Average for every other type.
    static KesaChartValueType defaultChartValueTypeForChartType(KLChartType chartType);
    // The value type the item takes when its display type becomes displayType or its value type
    // becomes valueType: the chart type's default when a bar series with a non-default value type
    // (other than Delta) turns into lines or dots; valueType otherwise.
    KesaChartValueType adjustedValueTypeForDisplayType(KesaChartDisplayType displayType,
                                                       KesaChartValueType valueType) const;
    // Width of the rolling smoothing window: base x smoothingLevel, the base being 14 days for
    // training-stress types, 30 days for athlete log types, else 200 (distance basis) or 120 (time).
    double smoothingWidthForBasis(int32_t basis) const;

    KLChartType chartType() const { return m_chartType; }
    void setChartType(KLChartType value);
    KesaChartItemKind kind() const { return m_kind; }
    void setKind(KesaChartItemKind value);
    int32_t distributionBasis() const { return m_distributionBasis; }
    void setDistributionBasis(int32_t value);
    int32_t legendKind() const { return m_legendKind; }
    void setLegendKind(int32_t value);
    KesaChartValueType valueType() const { return m_valueType; }
    void setValueType(KesaChartValueType value);
    KesaChartDisplayType displayType() const { return m_displayType; }
    void setDisplayType(KesaChartDisplayType value);
    double smoothingLevel() const { return m_smoothingLevel; }
    void setSmoothingLevel(double value);
    int64_t barSplitIndex() const { return m_barSplitIndex; }
    void setBarSplitIndex(int64_t value);
    bool zones() const { return m_zones; }
    void setZones(bool value);
    bool showAverage() const { return m_showAverage; }
    void setShowAverage(bool value);
    bool syncWithSelection() const { return m_syncWithSelection; }
    void setSyncWithSelection(bool value);
    bool groupByActivityType() const { return m_groupByActivityType; }
    void setGroupByActivityType(bool value);
    bool stackedGroups() const { return m_stackedGroups; }
    void setStackedGroups(bool value);
    bool showInactiveLengths() const { return m_showInactiveLengths; }
    void setShowInactiveLengths(bool value);
    bool showAnnotations() const { return m_showAnnotations; }
    void setShowAnnotations(bool value);
    // Fixed y-axis limits; none means automatic.
    std::optional<double> minYAxisValue() const { return m_minYAxisValue; }
    void setMinYAxisValue(std::optional<double> value);
    std::optional<double> maxYAxisValue() const { return m_maxYAxisValue; }
    void setMaxYAxisValue(std::optional<double> value);
    int64_t forecastDays() const { return m_forecastDays; }
    void setForecastDays(int64_t value);

    // Derived (observable through the keys they are made from).
    QString chartTypeName() const;
    QString valueTypeName() const;
    QString displayTypeName() const;
    platform::Color chartTypeColor() const;
    bool isStressChartItem() const { return KLIsTrainingStressChartType(m_chartType); }
    bool supportsAnnotations() const
    {
        return m_displayType == KesaChartDisplayTypeLine || m_displayType == KesaChartDisplayTypeDot;
    }

private:
    struct Declared; // the property rows (KesaDocumentChartConfigurationItem.cpp)

    KLChartType m_chartType = KLSpeedChartType;
    KesaChartItemKind m_kind = KesaChartItemKindPlain;
    int32_t m_distributionBasis = 0;
    int32_t m_legendKind = 0;
    KesaChartValueType m_valueType = KesaChartValueTypeAverage;
    KesaChartDisplayType m_displayType = KesaChartDisplayTypeBar;
    double m_smoothingLevel = 0.0;
    int64_t m_barSplitIndex = 3;
    bool m_zones = true;
    bool m_showAverage = false;
    bool m_syncWithSelection = true;
    bool m_groupByActivityType = false;
    bool m_stackedGroups = false;
    bool m_showInactiveLengths = true;
    bool m_showAnnotations = false;
    std::optional<double> m_minYAxisValue;
    std::optional<double> m_maxYAxisValue;
    int64_t m_forecastDays = 0;
};

#pragma once

#include "src/core/settings/KesaDocumentBaseChartPreferences.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class KesaDocumentChartPreferences;
using KesaDocumentChartPreferencesPtr = std::shared_ptr<KesaDocumentChartPreferences>;

// What bands subdivide the activity chart.
enum KesaChartSubdivision : int32_t {
    KesaChartSubdivisionNone = 0,
    KesaChartSubdivisionSections = 1,
    KesaChartSubdivisionSegments = 2,
};

// The activity chart's settings of a document: its choice lists, the table of bar split values and
// the chart's own settings (grid lines, selection metrics, subdivision, x basis).
class KesaDocumentChartPreferences : public KesaDocumentBaseChartPreferences {
public:
    // (distance in the display distance unit, time in seconds); a value of 0 or less: one bar per lap.
    using SplitValue = std::array<double, 2>;

    KesaDocumentChartPreferences();

    const char* className() const override { return "KesaDocumentChartPreferences"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    const std::vector<SplitValue>& possibleSplitValues() const { return m_possibleSplitValues; }
    int64_t minimumBarSplitIndex() const { return 0; }
    int64_t maximumBarSplitIndex() const { return int64_t(m_possibleSplitValues.size()) - 1; }
    // Element `basis` (0 distance, 1 time) of the split pair at index; -1 outside the table.
    double chartSplitValueForBasis(int32_t basis, int64_t index) const;

    int32_t chartBasis() const { return m_chartBasis; }
    void setChartBasis(int32_t value);
    bool showGridLines() const { return m_showGridLines; }
    void setShowGridLines(bool value);
    bool selectionMetricsHidden() const { return m_selectionMetricsHidden; }
    void setSelectionMetricsHidden(bool value);
    int32_t subdivision() const { return m_subdivision; }
    void setSubdivision(int32_t value);

private:
    struct Declared; // the property rows (KesaDocumentChartPreferences.cpp)

    std::vector<SplitValue> m_possibleSplitValues;
    int32_t m_chartBasis = 0;
    bool m_showGridLines = true;
    bool m_selectionMetricsHidden = false;
    int32_t m_subdivision = KesaChartSubdivisionSections;
};

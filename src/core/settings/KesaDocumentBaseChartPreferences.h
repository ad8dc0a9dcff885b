#pragma once

#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"
#include "src/core/settings/KesaCharting.h"

#include <memory>
#include <optional>
#include <vector>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}
class KesaPrefsPrimaryChartType;
class KesaPrefsChartValueType;
class KesaEnumDescriptionMapping;

// The fixed choices a chart offers: chart types for plain, distribution, best-effort, swim and
// athlete series, value types for bars and for lines, and display types. Subclasses fill the lists
// in their constructors; nothing of them is stored.
class KesaDocumentBaseChartPreferences : public platform::Observable {
public:
    using ChartTypes = std::vector<std::shared_ptr<KesaPrefsPrimaryChartType>>;
    using ValueTypes = std::vector<std::shared_ptr<KesaPrefsChartValueType>>;
    using DisplayTypes = std::vector<std::shared_ptr<KesaEnumDescriptionMapping>>;

    KesaDocumentBaseChartPreferences() = default;

    const char* className() const override { return "KesaDocumentBaseChartPreferences"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    // The base class stores nothing.
    void encodeWithCoder(platform::KeyedArchiver&) const {}
    bool initWithCoder(platform::KeyedUnarchiver&) { return true; }

    const ChartTypes& primaryChartTypes() const { return m_primaryChartTypes; }
    // The primary list when the subclass left this one empty.
    const ChartTypes& distributionChartTypes() const
    {
        return m_distributionChartTypes.empty() ? m_primaryChartTypes : m_distributionChartTypes;
    }
    const ChartTypes& bestsChartTypes() const { return m_bestsChartTypes; }
    const ChartTypes& additionalPrimaryChartTypes() const { return m_additionalPrimaryChartTypes; }
    const ChartTypes& swimChartTypes() const { return m_swimChartTypes; }
    const ChartTypes& athleteChartTypes() const { return m_athleteChartTypes; }
    const ValueTypes& chartValueTypesForBars() const { return m_chartValueTypesForBars; }
    const ValueTypes& chartValueTypesForLines() const { return m_chartValueTypesForLines; }
    const DisplayTypes& chartDisplayTypes() const { return m_chartDisplayTypes; }

    // The value types a chart type allows; none here (the history settings answer their own).
    virtual std::optional<ValueTypes> allowedValueTypesForChartType(KLChartType chartType) const;
    // The chart type of every distribution descriptor, in order: the types for which zone
    // distribution counters are kept.
    std::vector<KLChartType> distributionChartTypesConstants() const;

protected:
    // A descriptor named by the localised text of key.
    static std::shared_ptr<KesaPrefsPrimaryChartType> chartType(KLChartType type, const char* key);
    static std::shared_ptr<KesaPrefsChartValueType> valueType(KesaChartValueType type, const char* key);
    static std::shared_ptr<KesaEnumDescriptionMapping> displayType(KesaChartDisplayType type, const char* key);

    ChartTypes m_primaryChartTypes;
    ChartTypes m_distributionChartTypes;
    ChartTypes m_bestsChartTypes;
    ChartTypes m_additionalPrimaryChartTypes;
    ChartTypes m_swimChartTypes;
    ChartTypes m_athleteChartTypes;
    ValueTypes m_chartValueTypesForBars;
    ValueTypes m_chartValueTypesForLines;
    DisplayTypes m_chartDisplayTypes;
};

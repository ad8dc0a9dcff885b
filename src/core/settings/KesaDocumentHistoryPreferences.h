#pragma once

#include "src/core/settings/KesaDocumentBaseChartPreferences.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentVariableConfiguration.h"
#include "src/core/settings/KesaEnumDescriptionMapping.h"
#include "src/core/settings/KesaPrefsChartValueType.h"

#include "platform/foundation/values/Date.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class KesaDocumentChartConfiguration;
class KesaDocumentChartConfigurationItem;

class KesaDocumentHistoryPreferences;
using KesaDocumentHistoryPreferencesPtr = std::shared_ptr<KesaDocumentHistoryPreferences>;
class KesaDocumentSummaryPreferences;
using KesaDocumentSummaryPreferencesPtr = std::shared_ptr<KesaDocumentSummaryPreferences>;
class KesaDocumentDashboardPreferences;
using KesaDocumentDashboardPreferencesPtr = std::shared_ptr<KesaDocumentDashboardPreferences>;

using KesaChartConfigurationItems = std::vector<std::shared_ptr<KesaDocumentChartConfigurationItem>>;

// Settings of the history charts (values of many activities per day, week, month or year): a set of
// named chart setups, kept in a variable configuration used by name through its active key, and a
// few view settings. The training summary and the dashboard extend it.
class KesaDocumentHistoryPreferences : public KesaDocumentBaseChartPreferences {
public:
    // The four default setups. Subclasses that change the setups call buildDefaultConfiguration()
    // from their own constructor.
    KesaDocumentHistoryPreferences();

    const char* className() const override { return "KesaDocumentHistoryPreferences"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    bool hidesEmptyGroups() const { return m_hidesEmptyGroups; }
    void setHidesEmptyGroups(bool value);
    bool showGridLines() const { return m_showGridLines; }
    void setShowGridLines(bool value);
    const KesaDocumentVariableConfigurationPtr& variableConfiguration() const { return m_variableConfiguration; }
    // The history interval of the active setup: 0 daily, 1 weekly, 2 monthly, 3 yearly.
    virtual int32_t activeConfigurationInterval() const { return 2; }
    virtual void setActiveConfigurationInterval(int32_t) {}

    static std::shared_ptr<KesaDocumentChartConfiguration> chartConfigurationWithItems(const KesaChartConfigurationItems& items);
    static platform::ValueDictionary chartConfigurationInitInfoWithConfig(
        const std::shared_ptr<KesaDocumentChartConfiguration>& config, const QString& key, const QString& name);
    static platform::ValueDictionary chartConfigurationInitInfoWithItems(const KesaChartConfigurationItems& items,
                                                                         const QString& key, const QString& name);

    virtual KesaChartConfigurationItems defaultStandardConfigurationItems() const;
    virtual KesaChartConfigurationItems defaultConditionsConfigurationItems() const;
    virtual KesaChartConfigurationItems defaultTrainingStressConfigurationItems() const;
    virtual KesaChartConfigurationItems defaultAthleteLogConfigurationItems() const;
    virtual std::vector<platform::ValueDictionary> defaultChartConfigurationInfos() const;

protected:
    struct Declared; // the stored properties (KesaDocumentHistoryPreferences.cpp), shared by the subclasses

    // Replaces the setups by the defaults of this object's class.
    void buildDefaultConfiguration();
    // After the rows are read: without stored setups the object keeps defaults, the setups its class
    // made, to which a single setup of an older version is added.
    void readLegacySetup(platform::KeyedUnarchiver& coder, KesaDocumentVariableConfigurationPtr defaults);

    bool m_hidesEmptyGroups = false;
    bool m_showGridLines = false;
    KesaDocumentVariableConfigurationPtr m_variableConfiguration;
};

// The dashboard: a weekly history with its own standard setup and status interval.
class KesaDocumentDashboardPreferences : public KesaDocumentHistoryPreferences {
public:
    KesaDocumentDashboardPreferences();

    const char* className() const override { return "KesaDocumentDashboardPreferences"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    int32_t activeConfigurationInterval() const override { return 1; }
    KesaEnumDescriptionMappingPtr currentInterval() const;
    KesaChartConfigurationItems defaultStandardConfigurationItems() const override;

    // Index into the dashboard's status intervals; -1 when none was chosen.
    int64_t intervalIndex() const { return m_intervalIndex; }
    void setIntervalIndex(int64_t value) { m_intervalIndex = value; }
    // A set of activity type ids, or null.
    const platform::Value& deselectedActivityTypeIds() const { return m_deselectedActivityTypeIds; }
    void setDeselectedActivityTypeIds(const platform::Value& value) { m_deselectedActivityTypeIds = value; }
    // A list of status information keys, or null.
    const platform::Value& infoKeys() const { return m_infoKeys; }
    void setInfoKeys(const platform::Value& value) { m_infoKeys = value; }

private:
    struct Declared;

    int64_t m_intervalIndex = -1;
    platform::Value m_deselectedActivityTypeIds;
    platform::Value m_infoKeys;
};

// The training summary window: the history setups plus the summary's choice lists, per-setup interval,
// filter and group selection, and its own view settings.
class KesaDocumentSummaryPreferences : public KesaDocumentHistoryPreferences {
public:
    KesaDocumentSummaryPreferences();

    const char* className() const override { return "KesaDocumentSummaryPreferences"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    // Mutable in place (the sidebar edits it).
    platform::ValueArray& collapsedActivityGroups() { return m_collapsedActivityGroups; }
    const platform::ValueArray& collapsedActivityGroups() const { return m_collapsedActivityGroups; }
    const platform::Value& currentActivityTypes() const { return m_currentActivityTypes; }
    void setCurrentActivityTypes(const platform::Value& value) { m_currentActivityTypes = value; }
    const std::optional<platform::Date>& startDate() const { return m_startDate; }
    void setStartDate(std::optional<platform::Date> value) { m_startDate = value; }
    const std::optional<platform::Date>& endDate() const { return m_endDate; }
    void setEndDate(std::optional<platform::Date> value) { m_endDate = value; }
    bool showLogTable() const { return m_showLogTable; }
    void setShowLogTable(bool value);
    const KesaPrefsChartValueTypePtr& totalChartValueType() const { return m_totalChartValueType; }
    const KesaPrefsChartValueTypePtr& deltaChartValueType() const { return m_deltaChartValueType; }
    const platform::ValueArray& intervals() const { return m_intervals; }

    // Settings of the active setup, kept in its custom dictionary.
    void setActiveCustomConfigurationSettingWithKey(const QString& key, const platform::Value& object);
    platform::Value activeCustomConfigurationSettingWithKey(const QString& key) const;
    void setActiveCustomConfigurationSettingWithKey(const QString& key, int64_t value);
    int64_t activeCustomConfigurationSettingWithKey(const QString& key, int64_t defaultValue) const;

    int32_t activeConfigurationInterval() const override;
    void setActiveConfigurationInterval(int32_t interval) override;
    int64_t activeConfigurationFilterSelectionIndex() const;
    void setActiveConfigurationFilterSelectionIndex(int64_t index);
    // A set, or null.
    platform::Value activeConfigurationActivityGroupSelectionValues() const;
    void setActiveConfigurationActivityGroupSelectionValues(const platform::Value& values);

    // Value types the summary allows for a chart type; nullopt: no restriction.
    std::optional<ValueTypes> allowedValueTypesForChartType(KLChartType chartType) const override;

private:
    struct Declared;
    void buildChoiceLists();

    platform::ValueArray m_collapsedActivityGroups;
    platform::Value m_currentActivityTypes;
    std::optional<platform::Date> m_startDate;
    std::optional<platform::Date> m_endDate;
    bool m_showLogTable = false;
    KesaPrefsChartValueTypePtr m_totalChartValueType;
    KesaPrefsChartValueTypePtr m_deltaChartValueType;
    platform::ValueArray m_intervals;
};

#pragma once

#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"
#include "src/core/settings/KesaDocumentChartConfigurationItem.h"

#include <memory>
#include <vector>

class Activity;
class KesaDocumentChartConfiguration;
using KesaDocumentChartConfigurationPtr = std::shared_ptr<KesaDocumentChartConfiguration>;

// What a chart shows: its items in display order, and the saved layouts of the chart keyed by a
// layout identifier the chart pane makes (kept here without looking inside).
class KesaDocumentChartConfiguration : public platform::Observable {
public:
    using Items = std::vector<KesaDocumentChartConfigurationItemPtr>;

    KesaDocumentChartConfiguration() = default;
    KesaDocumentChartConfiguration(Items items, platform::ValueDictionary layoutIndex);

    static KesaDocumentChartConfigurationPtr configurationWithItems(Items items,
                                                                     platform::ValueDictionary layoutIndex = {});
    // The ten items of a new activity chart (speed, pace, elevation, heart rate and its
    // distribution, % HRmax, cadence, power, swim pace, SWOLF).
    static Items defaultConfigurationItemsForActivities();
    // A configuration of the default items and no layouts (a new setup).
    static KesaDocumentChartConfigurationPtr defaultForActivities();
    // The default items less the speed item when the activity's type is shown as pace, else less
    // the pace item. The caller answers usesPace from the activity type list.
    static KesaDocumentChartConfigurationPtr forActivity(bool activityTypeUsesPace);
    // The same, asking the activity's document whether its type is shown as pace.
    static KesaDocumentChartConfigurationPtr forActivity(const Activity& activity);

    const char* className() const override { return "KesaDocumentChartConfiguration"; }
    const platform::PropertyTable& propertyTable() const override { return staticPropertyTable(); }
    static const platform::PropertyTable& staticPropertyTable();

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    // Copies of every item and a copy of the layout index.
    KesaDocumentChartConfigurationPtr copy() const;

    const Items& items() const { return m_items; }
    const platform::ValueDictionary& layoutIndex() const { return m_layoutIndex; }
    platform::ValueDictionary& layoutIndex() { return m_layoutIndex; }

    // The first item of the chart type, or null.
    KesaDocumentChartConfigurationItemPtr chartConfigurationItemForType(KLChartType chartType) const;
    // Appends a new item with the type's default value type and no smoothing (observers of "items"
    // see an insertion).
    KesaDocumentChartConfigurationItemPtr addChartConfigurationItemForType(KLChartType chartType,
                                                                            KesaChartItemKind kind,
                                                                            KesaChartDisplayType displayType);
    void removeChartConfigurationItem(const KesaDocumentChartConfigurationItemPtr& item);

private:
    struct Declared; // the stored properties (KesaDocumentChartConfiguration.cpp)

    void insertItem(const KesaDocumentChartConfigurationItemPtr& item, int index);
    void removeItemAt(int index);

    Items m_items;
    platform::ValueDictionary m_layoutIndex;
};

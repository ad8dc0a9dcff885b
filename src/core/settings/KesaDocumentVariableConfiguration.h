#pragma once

#include "platform/foundation/values/Observable.h"
#include "platform/foundation/values/Value.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}

class Activity;
class KesaDocumentChartConfiguration;
class KesaDocumentTrackPreferences;
class KesaDocumentZonesPreferences;

// The scope of the setup found for an activity.
enum KesaVariableConfigurationKind : int32_t {
    KesaVariableConfigurationKindDefault = 0,
    KesaVariableConfigurationKindCategory = 1,
    KesaVariableConfigurationKindActivityType = 2,
};

// What the look-up needs to know of an activity: its activity type id and the category of its type
// (empty when the type has none).
struct KesaVariableConfigurationActivity {
    QString activityTypeId;
    QString category;
};

inline const QString kKesaDocumentVariableConfigurationWillSwitchConfigurationNotificationName =
    QStringLiteral("kKesaDocumentVariableConfigurationWillSwitchConfigurationNotificationName");
inline const QString kKesaDocumentVariableConfigurationDidSwitchConfigurationNotificationName =
    QStringLiteral("kKesaDocumentVariableConfigurationDidSwitchConfigurationNotificationName");
inline const QString kKesaDocumentVariableConfigurationDidApplyChangesWithSideEffectsNotificationName =
    QStringLiteral("kKesaDocumentVariableConfigurationDidApplyChangesWithSideEffectsNotificationName");
inline const QString kKesaDocumentZonesWillStartEditingZonesNotificationName =
    QStringLiteral("kKesaDocumentZonesWillStartEditingZonesNotificationName");
inline const QString kKesaDocumentZonesDidFinishEditingZonesNotificationName =
    QStringLiteral("kKesaDocumentZonesDidFinishEditingZonesNotificationName");
inline const QString kKesaDocumentZonesDidChangeZonesNotificationName =
    QStringLiteral("kKesaDocumentZonesDidChangeZonesNotificationName");
inline const QString kKesaDocumentZonesChangedZonesNotificationUserinfoKey =
    QStringLiteral("kKesaDocumentZonesChangedZonesNotificationUserinfoKey");

inline const QString kKesaDocumentVariableConfigurationInfoItemKey =
    QStringLiteral("kKesaDocumentVariableConfigurationInfoItemKey");
inline const QString kKesaDocumentVariableConfigurationInfoNameKey =
    QStringLiteral("kKesaDocumentVariableConfigurationInfoNameKey");
inline const QString kKesaDocumentVariableConfigurationChartConfigurationsInitConfigurationInfoKey =
    QStringLiteral("kKesaDocumentVariableConfigurationChartConfigurationsInitConfigurationInfoKey");
inline const QString kKesaDocumentVariableConfigurationChartConfigurationsInitKeyInfoKey =
    QStringLiteral("kKesaDocumentVariableConfigurationChartConfigurationsInitKeyInfoKey");
inline const QString kKesaDocumentVariableConfigurationChartConfigurationsInitNameInfoKey =
    QStringLiteral("kKesaDocumentVariableConfigurationChartConfigurationsInitNameInfoKey");

class KesaDocumentVariableConfigurationItem;
using KesaDocumentVariableConfigurationItemPtr = std::shared_ptr<KesaDocumentVariableConfigurationItem>;
class KesaDocumentVariableConfiguration;
using KesaDocumentVariableConfigurationPtr = std::shared_ptr<KesaDocumentVariableConfiguration>;

// One setup: chart, zones and track configurations filed under a store key, plus a free-form
// dictionary of the user of the setup.
class KesaDocumentVariableConfigurationItem : public platform::Object {
public:
    KesaDocumentVariableConfigurationItem() = default;
    // Holds the given objects (shared, not copied).
    KesaDocumentVariableConfigurationItem(const QString& key, std::shared_ptr<KesaDocumentChartConfiguration> chart,
                                          std::shared_ptr<KesaDocumentZonesPreferences> zones,
                                          std::shared_ptr<KesaDocumentTrackPreferences> track);
    static KesaDocumentVariableConfigurationItemPtr configurationWithKey(
        const QString& key, std::shared_ptr<KesaDocumentChartConfiguration> chart,
        std::shared_ptr<KesaDocumentZonesPreferences> zones, std::shared_ptr<KesaDocumentTrackPreferences> track);

    const char* className() const override { return "KesaDocumentVariableConfigurationItem"; }

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);
    // Copies of the key, the three configurations and the custom dictionary; the copy's layout
    // index is not protected.
    KesaDocumentVariableConfigurationItemPtr copy() const;

    const QString& key() const { return m_key; }
    void setKey(const QString& key) { m_key = key; }
    const std::shared_ptr<KesaDocumentChartConfiguration>& chartConfiguration() const { return m_chart; }
    const std::shared_ptr<KesaDocumentZonesPreferences>& zonesConfiguration() const { return m_zones; }
    const std::shared_ptr<KesaDocumentTrackPreferences>& trackConfiguration() const { return m_track; }
    // A dictionary or null.
    const platform::Value& customConfiguration() const { return m_custom; }
    void setCustomConfiguration(const platform::Value& custom) { m_custom = custom; }
    bool dontResetLayoutIndex() const { return m_dontResetLayoutIndex; }
    void setDontResetLayoutIndex(bool value) { m_dontResetLayoutIndex = value; }

private:
    struct Declared; // the stored properties (KesaDocumentVariableConfiguration.cpp)

    QString m_key;
    std::shared_ptr<KesaDocumentChartConfiguration> m_chart;
    std::shared_ptr<KesaDocumentZonesPreferences> m_zones;
    std::shared_ptr<KesaDocumentTrackPreferences> m_track;
    platform::Value m_custom;
    bool m_dontResetLayoutIndex = false; // in memory only
};

// A store of setups filed by key: the empty key for the common default, an activity category, or an
// activity type id. For an activity the setup of its type wins over that of its category, which wins
// over the default. The same class keeps named chart setups chosen through activeConfigurationKey.
//
// Used on the main thread; background work takes its own copy (encodeInArchive / decodeFromArchive).
class KesaDocumentVariableConfiguration : public platform::Observable {
public:
    // One default item under the empty key with a default chart configuration, zones and track
    // settings; no names.
    KesaDocumentVariableConfiguration();
    // The same, with the given track settings for the default item when not null (older documents).
    static KesaDocumentVariableConfigurationPtr initWithLegacyTrackPreferences(
        std::shared_ptr<KesaDocumentTrackPreferences> track);
    // An empty store without names.
    static KesaDocumentVariableConfigurationPtr initEmpty();
    // The given item under the empty key, named when a name is given.
    static KesaDocumentVariableConfigurationPtr initWithDefaultVariableConfigurationItem(
        const KesaDocumentVariableConfigurationItemPtr& item, const QString& name = QString());

    const char* className() const override { return "KesaDocumentVariableConfiguration"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);
    // The whole store as a keyed archive, and a new independent store read from one.
    QByteArray encodeInArchive() const;
    static KesaDocumentVariableConfigurationPtr decodeFromArchive(const QByteArray& data);

    // Look-up.
    KesaDocumentVariableConfigurationItemPtr defaultConfiguration() const;
    KesaDocumentVariableConfigurationItemPtr activeConfiguration() const;
    KesaDocumentVariableConfigurationItemPtr configurationWithKey(const QString& key) const;
    bool containsConfigurationWithKey(const QString& key) const;
    int numberOfConfigurationItems() const { return int(m_store.size()); }
    // The setup that applies to the activity (null: none) and its scope.
    KesaDocumentVariableConfigurationItemPtr configurationForActivity(const KesaVariableConfigurationActivity* activity,
                                                                      KesaVariableConfigurationKind* kind = nullptr) const;
    KesaDocumentVariableConfigurationItemPtr configurationForActivity(const Activity* activity,
                                                                      KesaVariableConfigurationKind* kind = nullptr) const;
    // The type id and category of an activity (null: no activity).
    static std::optional<KesaVariableConfigurationActivity> lookUpKeysOfActivity(const Activity* activity);
    // One {item, name} dictionary per named item.
    platform::ValueArray configurationInfo() const;
    QString nameOfConfigurationWithKey(const QString& key) const;
    bool isConfigurationNameInUse(const QString& name) const;
    const QMap<QString, KesaDocumentVariableConfigurationItemPtr>& store() const { return m_store; }
    const QMap<QString, QString>& configurationNames() const { return m_names; }
    const QString& activeConfigurationKey() const { return m_activeKey; }

    // Changes.
    KesaDocumentVariableConfigurationItemPtr makeConfigurationForKey(const QString& key,
                                                                     const KesaDocumentVariableConfigurationItemPtr& basedOn);
    void removeConfigurationForKey(const QString& key);
    bool moveConfigurationFromKey(const QString& from, const QString& to);
    void renameConfigurationWithKey(const QString& key, const QString& newName);
    void setActiveConfigurationKey(const QString& key);
    // From a chart setup description (the ...ChartConfigurationsInit... keys).
    KesaDocumentVariableConfigurationItemPtr addChartConfigurationWithInfo(const platform::ValueDictionary& info);
    void resetAllChartLayoutIndexes();
    // Switches the activity's setup to the requested scope; returns the setup that applies afterwards.
    KesaDocumentVariableConfigurationItemPtr makeConfigurationForActivity(const KesaVariableConfigurationActivity* activity,
                                                                          KesaVariableConfigurationKind kind);
    KesaDocumentVariableConfigurationItemPtr makeConfigurationForActivity(const Activity* activity,
                                                                          KesaVariableConfigurationKind kind);

    // Zones editing notifications (the zones editor calls them); zones is the zone set edited.
    void postStartEditingNotification(const platform::Value& zones);
    void postFinishedEditingNotification(const platform::Value& zones);
    void postDidChangeZonesNotificationWithZones(const platform::Value& zones);
    void postZonesEditingNotification(const QString& name, const platform::Value& zones);

    // A store without items or names (what initEmpty gives).
    struct Empty {};
    explicit KesaDocumentVariableConfiguration(Empty) {}

private:
    struct Declared; // the stored properties (KesaDocumentVariableConfiguration.cpp)

    QMap<QString, KesaDocumentVariableConfigurationItemPtr> m_store;
    QMap<QString, QString> m_names;
    QString m_activeKey; // null: none
};

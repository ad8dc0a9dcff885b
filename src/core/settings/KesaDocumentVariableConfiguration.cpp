#include "src/core/settings/KesaDocumentVariableConfiguration.h"

#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/NotificationCenter.h"
#include "platform/foundation/PropertyTable.h"

namespace {

// The three configurations of a setup, as the chart, zones and track settings make and copy them.
std::shared_ptr<KesaDocumentChartConfiguration> defaultChartConfiguration()
{
    return KesaDocumentChartConfiguration::defaultForActivities();
}

template <class T>
std::shared_ptr<T> copyOf(const std::shared_ptr<T>& object)
{
    return object ? object->copy() : nullptr;
}

const QString kActiveConfigurationKey = QStringLiteral("activeConfigurationKey");

} // namespace

// --- item ---

KesaDocumentVariableConfigurationItem::KesaDocumentVariableConfigurationItem(
    const QString& key, std::shared_ptr<KesaDocumentChartConfiguration> chart,
    std::shared_ptr<KesaDocumentZonesPreferences> zones, std::shared_ptr<KesaDocumentTrackPreferences> track)
    : m_key(key), m_chart(std::move(chart)), m_zones(std::move(zones)), m_track(std::move(track))
{
}

KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfigurationItem::configurationWithKey(
    const QString& key, std::shared_ptr<KesaDocumentChartConfiguration> chart,
    std::shared_ptr<KesaDocumentZonesPreferences> zones, std::shared_ptr<KesaDocumentTrackPreferences> track)
{
    return std::make_shared<KesaDocumentVariableConfigurationItem>(key, std::move(chart), std::move(zones),
                                                                   std::move(track));
}

KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfigurationItem::copy() const
{
    auto item = configurationWithKey(m_key, copyOf(m_chart), copyOf(m_zones), copyOf(m_track));
    item->m_custom = m_custom; // values are copied on write
    return item;
}

void KesaDocumentVariableConfigurationItem::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    coder.encodeObject(m_key.isNull() ? platform::Value() : platform::Value(m_key), u"key");
    coder.encodeObject(m_chart ? platform::Value(m_chart) : platform::Value(), u"chartConfiguration");
    coder.encodeObject(m_zones ? platform::Value(m_zones) : platform::Value(), u"zonesConfiguration");
    coder.encodeObject(m_track ? platform::Value(m_track) : platform::Value(), u"trackConfiguration");
    if (!m_custom.isNull())
        coder.encodeObject(m_custom, u"customConfiguration", platform::KeyedArchiver::Mutability::Mutable);
}

bool KesaDocumentVariableConfigurationItem::initWithCoder(platform::KeyedUnarchiver& coder)
{
    const platform::Value key = coder.decodeObjectOfClass("NSString", u"key");
    m_key = key.isNull() ? QString() : key.toString();
    m_chart = coder.decodeObjectOfClass<KesaDocumentChartConfiguration>("KesaDocumentChartConfiguration",
                                                                        u"chartConfiguration");
    m_zones = coder.decodeObjectOfClass<KesaDocumentZonesPreferences>("KesaDocumentZonesPreferences",
                                                                      u"zonesConfiguration");
    m_track = coder.decodeObjectOfClass<KesaDocumentTrackPreferences>("KesaDocumentTrackPreferences",
                                                                      u"trackConfiguration");
    // Free-form settings of the setup's user: carried as they are.
    if (coder.containsValueForKey(u"customConfiguration")) m_custom = coder.decodeAnyObject(u"customConfiguration");
    return !coder.hasFailed();
}

// --- store ---

KesaDocumentVariableConfiguration::KesaDocumentVariableConfiguration()
{
    m_store.insert(QString(""), KesaDocumentVariableConfigurationItem::configurationWithKey(
                                    QString(""), defaultChartConfiguration(),
                                    std::make_shared<KesaDocumentZonesPreferences>(),
                                    std::make_shared<KesaDocumentTrackPreferences>()));
}

KesaDocumentVariableConfigurationPtr KesaDocumentVariableConfiguration::initWithLegacyTrackPreferences(
    std::shared_ptr<KesaDocumentTrackPreferences> track)
{
    auto store = std::make_shared<KesaDocumentVariableConfiguration>();
    if (track) {
        const auto& item = store->m_store.value(QString(""));
        store->m_store.insert(QString(""), KesaDocumentVariableConfigurationItem::configurationWithKey(
                                               QString(""), item->chartConfiguration(), item->zonesConfiguration(),
                                               std::move(track)));
    }
    return store;
}

KesaDocumentVariableConfigurationPtr KesaDocumentVariableConfiguration::initEmpty()
{
    return std::make_shared<KesaDocumentVariableConfiguration>(Empty{});
}

KesaDocumentVariableConfigurationPtr KesaDocumentVariableConfiguration::initWithDefaultVariableConfigurationItem(
    const KesaDocumentVariableConfigurationItemPtr& item, const QString& name)
{
    auto store = initEmpty();
    item->setKey(QString(""));
    store->m_store.insert(QString(""), item);
    if (!name.isNull()) store->m_names.insert(QString(""), name);
    return store;
}

const platform::PropertyTable& KesaDocumentVariableConfiguration::staticPropertyTable()
{
    using T = KesaDocumentVariableConfiguration;
    static const platform::PropertyTable table =
        platform::PropertyTable(platform::Observable::staticPropertyTable())
            .computed<T>(
                kActiveConfigurationKey,
                [](const T& c) { return c.m_activeKey.isNull() ? platform::Value() : platform::Value(c.m_activeKey); },
                [](T& c, const platform::Value& v) { c.setActiveConfigurationKey(v.isNull() ? QString() : v.toString()); })
            .computed<T>("activeConfiguration", [](const T& c) { return platform::Value(c.activeConfiguration()); })
            .dependsOn("activeConfiguration", {kActiveConfigurationKey});
    return table;
}

const platform::PropertyTable& KesaDocumentVariableConfiguration::propertyTable() const
{
    return staticPropertyTable();
}

void KesaDocumentVariableConfiguration::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    platform::ValueDictionary store;
    for (auto it = m_store.cbegin(); it != m_store.cend(); ++it) store.insert(it.key(), platform::Value(it.value()));
    platform::ValueDictionary names;
    for (auto it = m_names.cbegin(); it != m_names.cend(); ++it) names.insert(it.key(), platform::Value(it.value()));
    coder.encodeObject(platform::Value(std::move(store)), u"store", platform::KeyedArchiver::Mutability::Mutable);
    coder.encodeObject(platform::Value(std::move(names)), u"configurationNames",
                       platform::KeyedArchiver::Mutability::Mutable);
    if (!m_activeKey.isNull()) coder.encodeObject(m_activeKey, kActiveConfigurationKey);
}

bool KesaDocumentVariableConfiguration::initWithCoder(platform::KeyedUnarchiver& coder)
{
    // The constructor made the default store; a stored one replaces it.
    if (coder.containsValueForKey(u"store")) {
        const platform::Value store = coder.decodeObjectOfClasses(
            {"NSDictionary", "NSString", "KesaDocumentVariableConfigurationItem"}, u"store");
        m_store.clear();
        for (const auto& [key, value] : store.toDictionary())
            if (auto item = value.toObject<KesaDocumentVariableConfigurationItem>()) m_store.insert(key, item);
    }
    m_names.clear();
    const platform::Value names = coder.decodeObjectOfClasses({"NSDictionary", "NSString"}, u"configurationNames");
    for (const auto& [key, value] : names.toDictionary())
        if (value.isString()) m_names.insert(key, value.toString());
    if (coder.containsValueForKey(kActiveConfigurationKey)) {
        const platform::Value active = coder.decodeObjectOfClass("NSString", kActiveConfigurationKey);
        m_activeKey = active.isNull() ? QString() : active.toString();
    }
    return !coder.hasFailed();
}

QByteArray KesaDocumentVariableConfiguration::encodeInArchive() const
{
    platform::KeyedArchiver archiver;
    archiver.encodeObject(platform::Value(std::const_pointer_cast<platform::Object>(shared_from_this())), u"root");
    return archiver.encodedData();
}

KesaDocumentVariableConfigurationPtr KesaDocumentVariableConfiguration::decodeFromArchive(const QByteArray& data)
{
    const std::optional<platform::Value> value =
        platform::KeyedUnarchiver::unarchivedObjectOfClasses({"KesaDocumentVariableConfiguration"}, data);
    return value ? value->toObject<KesaDocumentVariableConfiguration>() : nullptr;
}

KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::defaultConfiguration() const
{
    return m_store.value(QString(""));
}

KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::activeConfiguration() const
{
    if (!m_activeKey.isNull())
        if (auto item = m_store.value(m_activeKey)) return item;
    return defaultConfiguration();
}

KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::configurationWithKey(const QString& key) const
{
    return m_store.value(key);
}

bool KesaDocumentVariableConfiguration::containsConfigurationWithKey(const QString& key) const
{
    return m_store.contains(key);
}

KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::configurationForActivity(
    const KesaVariableConfigurationActivity* activity, KesaVariableConfigurationKind* kind) const
{
    if (activity) {
        if (auto item = m_store.value(activity->activityTypeId); item && !activity->activityTypeId.isEmpty()) {
            if (kind) *kind = KesaVariableConfigurationKindActivityType;
            return item;
        }
        if (!activity->category.isEmpty())
            if (auto item = m_store.value(activity->category)) {
                if (kind) *kind = KesaVariableConfigurationKindCategory;
                return item;
            }
    }
    if (kind) *kind = KesaVariableConfigurationKindDefault;
    return defaultConfiguration();
}

platform::ValueArray KesaDocumentVariableConfiguration::configurationInfo() const
{
    platform::ValueArray infos;
    for (auto it = m_store.cbegin(); it != m_store.cend(); ++it) {
        const auto name = m_names.constFind(it.key());
        if (name == m_names.cend()) continue;
        infos.emplace_back(platform::ValueDictionary{{kKesaDocumentVariableConfigurationInfoItemKey, platform::Value(it.value())},
                                                     {kKesaDocumentVariableConfigurationInfoNameKey, platform::Value(*name)}});
    }
    return infos;
}

QString KesaDocumentVariableConfiguration::nameOfConfigurationWithKey(const QString& key) const
{
    return m_names.value(key);
}

bool KesaDocumentVariableConfiguration::isConfigurationNameInUse(const QString& name) const
{
    for (const QString& used : m_names)
        if (used == name) return true;
    return false;
}

KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::makeConfigurationForKey(
    const QString& key, const KesaDocumentVariableConfigurationItemPtr& basedOn)
{
    if (m_store.contains(key) || !basedOn) return nullptr;
    auto item = basedOn->copy();
    item->setKey(key);
    m_store.insert(key, item);
    return item;
}

void KesaDocumentVariableConfiguration::removeConfigurationForKey(const QString& key)
{
    if (key.isEmpty()) return; // the default setup stays
    m_store.remove(key);
    m_names.remove(key);
}

bool KesaDocumentVariableConfiguration::moveConfigurationFromKey(const QString& from, const QString& to)
{
    if (m_store.contains(to) || !m_store.contains(from)) return false;
    auto item = m_store.take(from);
    item->setKey(to);
    m_store.insert(to, item);
    if (m_names.contains(from)) m_names.insert(to, m_names.take(from));
    return true;
}

void KesaDocumentVariableConfiguration::renameConfigurationWithKey(const QString& key, const QString& newName)
{
    m_names.insert(key, newName);
}

void KesaDocumentVariableConfiguration::setActiveConfigurationKey(const QString& key)
{
    changeValue(kActiveConfigurationKey, m_activeKey, key);
}

KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::addChartConfigurationWithInfo(
    const platform::ValueDictionary& info)
{
    const QString key = info.value(kKesaDocumentVariableConfigurationChartConfigurationsInitKeyInfoKey).toString();
    auto chart = info.value(kKesaDocumentVariableConfigurationChartConfigurationsInitConfigurationInfoKey)
                     .toObject<KesaDocumentChartConfiguration>();
    auto item = KesaDocumentVariableConfigurationItem::configurationWithKey(key, std::move(chart), nullptr, nullptr);
    m_store.insert(key, item);
    const platform::Value& name = info.value(kKesaDocumentVariableConfigurationChartConfigurationsInitNameInfoKey);
    if (name.isString()) m_names.insert(key, name.toString());
    return item;
}

void KesaDocumentVariableConfiguration::resetAllChartLayoutIndexes()
{
    for (const auto& item : std::as_const(m_store))
        if (!item->dontResetLayoutIndex() && item->chartConfiguration())
            item->chartConfiguration()->layoutIndex().clear();
}

KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::makeConfigurationForActivity(
    const KesaVariableConfigurationActivity* activity, KesaVariableConfigurationKind requested)
{
    KesaVariableConfigurationKind current = KesaVariableConfigurationKindDefault;
    KesaDocumentVariableConfigurationItemPtr item = configurationForActivity(activity, &current);
    if (!activity || requested == current) return item;

    const QString typeId = activity->activityTypeId;
    const QString category = activity->category;
    const bool hasCategory = !category.isEmpty();

    // What the switch asks for.
    QString createKey;  // a copy of the current setup filed under this key
    bool create = false;
    QString moveTo;     // the type's setup moved to the category key
    bool move = false;
    QString removeKey;
    bool remove = false;
    switch (current) {
    case KesaVariableConfigurationKindDefault:
        if (requested == KesaVariableConfigurationKindCategory && hasCategory) create = true, createKey = category;
        if (requested == KesaVariableConfigurationKindActivityType) create = true, createKey = typeId;
        break;
    case KesaVariableConfigurationKindCategory:
        if (requested == KesaVariableConfigurationKindDefault) remove = true, removeKey = item->key();
        if (requested == KesaVariableConfigurationKindActivityType) create = true, createKey = typeId;
        break;
    case KesaVariableConfigurationKindActivityType:
        if (requested == KesaVariableConfigurationKindDefault) remove = true, removeKey = typeId;
        if (requested == KesaVariableConfigurationKindCategory) {
            if (hasCategory) move = true, moveTo = category;
            remove = true, removeKey = typeId;
        }
        break;
    }
    if (!create && !move && !remove) return item;

    auto& center = platform::NotificationCenter::defaultCenter();
    center.post(kKesaDocumentVariableConfigurationWillSwitchConfigurationNotificationName, this);

    bool sideEffects = false;
    bool changed = false;
    if (create) {
        if (makeConfigurationForKey(createKey, item))
            changed = true;
        else
            sideEffects = true; // the key was taken: another setup applies from now on
    }
    bool moved = false;
    if (move) moved = moveConfigurationFromKey(typeId, moveTo);
    if (remove) {
        const bool existed = m_store.contains(removeKey) && !removeKey.isEmpty();
        removeConfigurationForKey(removeKey);
        if (existed) changed = true;
        // Removing a setup without moving it changes every activity of that category or type.
        if (existed && !moved) sideEffects = true;
    }
    if (moved) changed = true;
    if (changed) item = configurationForActivity(activity);

    center.post(kKesaDocumentVariableConfigurationDidSwitchConfigurationNotificationName, this);
    if (sideEffects)
        center.post(kKesaDocumentVariableConfigurationDidApplyChangesWithSideEffectsNotificationName, this);
    return item;
}

void KesaDocumentVariableConfiguration::postStartEditingNotification(const platform::Value& zones)
{
    postZonesEditingNotification(kKesaDocumentZonesWillStartEditingZonesNotificationName, zones);
}

void KesaDocumentVariableConfiguration::postFinishedEditingNotification(const platform::Value& zones)
{
    postZonesEditingNotification(kKesaDocumentZonesDidFinishEditingZonesNotificationName, zones);
}

void KesaDocumentVariableConfiguration::postDidChangeZonesNotificationWithZones(const platform::Value& zones)
{
    postZonesEditingNotification(kKesaDocumentZonesDidChangeZonesNotificationName, zones);
}

void KesaDocumentVariableConfiguration::postZonesEditingNotification(const QString& name, const platform::Value& zones)
{
    platform::NotificationCenter::defaultCenter().post(
        name, this, platform::ValueDictionary{{kKesaDocumentZonesChangedZonesNotificationUserinfoKey, zones}});
}

std::optional<KesaVariableConfigurationActivity> KesaDocumentVariableConfiguration::lookUpKeysOfActivity(
    const Activity* activity)
{
    if (!activity) return std::nullopt;
    KesaVariableConfigurationActivity keys{activity->activityTypeId(), QString()};
    if (const auto type = activity->activityType()) keys.category = type->category();
    return keys;
}

KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::configurationForActivity(
    const Activity* activity, KesaVariableConfigurationKind* kind) const
{
    const auto keys = lookUpKeysOfActivity(activity);
    return configurationForActivity(keys ? &*keys : nullptr, kind);
}

KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::makeConfigurationForActivity(
    const Activity* activity, KesaVariableConfigurationKind kind)
{
    const auto keys = lookUpKeysOfActivity(activity);
    return makeConfigurationForActivity(keys ? &*keys : nullptr, kind);
}

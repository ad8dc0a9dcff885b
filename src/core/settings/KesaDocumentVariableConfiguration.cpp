/*
 * Stores a document's setups, each joining chart, zones and track settings, and finds the one that
 * applies to an activity: by activity type, then by category, then the default. Switching an
 * activity to another level copies, moves or removes entries, with notifications before and after.
 * Names sit in a second map under the same keys, so moving or removing a setup has to handle both
 * maps. The overloads that take an Activity first reduce it to its type and category keys and then
 * share the same logic.
 */
#include "src/core/settings/KesaDocumentVariableConfiguration.h"

#include "src/core/model/Activity.h"
#include "src/core/settings/KesaDocumentChartConfiguration.h"
#include "src/core/settings/KesaDocumentTrackPreferences.h"
#include "src/core/settings/KesaDocumentZonesPreferences.h"

#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/dispatch/NotificationCenter.h"
#include "platform/foundation/values/PropertyTable.h"

namespace {

// The three configurations of a setup, as the chart, zones and track settings make and copy them.
std::shared_ptr<KesaDocumentChartConfiguration> defaultChartConfiguration()
{
    return KesaDocumentChartConfiguration::defaultForActivities();
}

// Null stays null, so a setup that has a chart but no zones or track settings can be copied too.
template <class T>
std::shared_ptr<T> copyOf(const std::shared_ptr<T>& object)
{
    return object ? object->copy() : nullptr;
}

} // namespace

struct KesaDocumentVariableConfigurationItem::Declared {
    using C = KesaDocumentVariableConfigurationItem;
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;

    static constexpr Row<QString> key{"key", &C::m_key};
    static constexpr Row<std::shared_ptr<KesaDocumentChartConfiguration>> chartConfiguration{
        .key = "chartConfiguration", .member = &C::m_chart, .objectClass = "KesaDocumentChartConfiguration"};
    static constexpr Row<std::shared_ptr<KesaDocumentZonesPreferences>> zonesConfiguration{
        .key = "zonesConfiguration", .member = &C::m_zones, .objectClass = "KesaDocumentZonesPreferences"};
    static constexpr Row<std::shared_ptr<KesaDocumentTrackPreferences>> trackConfiguration{
        .key = "trackConfiguration", .member = &C::m_track, .objectClass = "KesaDocumentTrackPreferences"};
    // Free-form settings of the setup's user, carried as they are; written only when there are some.
    static constexpr Row<platform::Value> customConfiguration{
        .key = "customConfiguration", .member = &C::m_custom, .archived = platform::Archived::IfSet,
        .mutability = platform::KeyedArchiver::Mutability::Mutable};

    // Encoding and decoding follow this list, but copy() is written by hand: a new row must be
    // added there as well.
    static constexpr platform::DeclaredProperties all{key, chartConfiguration, zonesConfiguration, trackConfiguration,
                                                      customConfiguration};
};

struct KesaDocumentVariableConfiguration::Declared {
    using C = KesaDocumentVariableConfiguration;
    template <class T>
    using Row = platform::DeclaredProperty<C, T>;
    using M = platform::KeyedArchiver::Mutability;

    // An archive without setups keeps the default setup the constructor made.
    static constexpr Row<QMap<QString, KesaDocumentVariableConfigurationItemPtr>> store{
        .key = "store", .member = &C::m_store, .archived = platform::Archived::YesIfPresent,
        .announced = platform::Announced::No, .mutability = M::Mutable,
        .objectClass = "KesaDocumentVariableConfigurationItem"};
    // Names are kept apart from the setups, so a setup may have none; configurationInfo then
    // leaves it out.
    static constexpr Row<QMap<QString, QString>> configurationNames{.key = "configurationNames", .member = &C::m_names,
                                                                    .announced = platform::Announced::No,
                                                                    .mutability = M::Mutable};
    // Null (none) is not written.
    static constexpr Row<QString> activeConfigurationKey{"activeConfigurationKey", &C::m_activeKey,
                                                         platform::Archived::IfSet};

    // All three are archived, but just the active key also goes into the property table; changes
    // to the two maps are not announced as properties.
    static constexpr platform::DeclaredProperties all{store, configurationNames, activeConfigurationKey};
};

// --- item ---

KesaDocumentVariableConfigurationItem::KesaDocumentVariableConfigurationItem(
    const QString& key, std::shared_ptr<KesaDocumentChartConfiguration> chart,
    std::shared_ptr<KesaDocumentZonesPreferences> zones, std::shared_ptr<KesaDocumentTrackPreferences> track)
    : m_key(key), m_chart(std::move(chart)), m_zones(std::move(zones)), m_track(std::move(track))
{
}

// The configurations are taken as they are, not copied, so an item shares them with whoever else
// holds the pointers.
KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfigurationItem::configurationWithKey(
    const QString& key, std::shared_ptr<KesaDocumentChartConfiguration> chart,
    std::shared_ptr<KesaDocumentZonesPreferences> zones, std::shared_ptr<KesaDocumentTrackPreferences> track)
{
    return std::make_shared<KesaDocumentVariableConfigurationItem>(key, std::move(chart), std::move(zones),
                                                                   std::move(track));
}

// The three configurations are copied, not shared, so editing the new setup leaves this one alone.
// The key is carried over, and a caller that files the copy elsewhere must set a new one.
KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfigurationItem::copy() const
{
    auto item = configurationWithKey(m_key, copyOf(m_chart), copyOf(m_zones), copyOf(m_track));
    item->m_custom = m_custom; // values are copied on write
    return item;
}

void KesaDocumentVariableConfigurationItem::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::all.encode(*this, coder);
}

// False means the coder failed, possibly after some members were already read.
bool KesaDocumentVariableConfigurationItem::initWithCoder(platform::KeyedUnarchiver& coder)
{
    Declared::all.decode(*this, coder);
    return !coder.hasFailed();
}

// --- store ---

KesaDocumentVariableConfiguration::KesaDocumentVariableConfiguration()
{
    // The lookups fall back to this entry, so it has to exist from the start. It has no name yet
    // and therefore does not appear in configurationInfo.
    m_store.insert(QString(""), KesaDocumentVariableConfigurationItem::configurationWithKey(
                                    QString(""), defaultChartConfiguration(),
                                    std::make_shared<KesaDocumentZonesPreferences>(),
                                    std::make_shared<KesaDocumentTrackPreferences>()));
}

// Wraps a lone set of track settings in a full store: the default setup keeps its new chart and
// zones and takes the given track. A null track leaves the plain default.
KesaDocumentVariableConfigurationPtr KesaDocumentVariableConfiguration::initWithLegacyTrackPreferences(
    std::shared_ptr<KesaDocumentTrackPreferences> track)
{
    auto store = std::make_shared<KesaDocumentVariableConfiguration>();
    if (track) {
        // value() returns by value, so this reference holds its own shared pointer and the old
        // item stays alive while its entry is replaced.
        const auto& item = store->m_store.value(QString(""));
        store->m_store.insert(QString(""), KesaDocumentVariableConfigurationItem::configurationWithKey(
                                               QString(""), item->chartConfiguration(), item->zonesConfiguration(),
                                               std::move(track)));
    }
    return store;
}

KesaDocumentVariableConfigurationPtr KesaDocumentVariableConfiguration::initEmpty()
{
    // The default constructor would build a default setup with all its configurations; this one is
    // chosen to avoid that.
    return std::make_shared<KesaDocumentVariableConfiguration>(Empty{});
}

KesaDocumentVariableConfigurationPtr KesaDocumentVariableConfiguration::initWithDefaultVariableConfigurationItem(
    const KesaDocumentVariableConfigurationItemPtr& item, const QString& name)
{
    auto store = initEmpty();
    // The caller's item is stored itself, not a copy, so its key changes for the caller too. The
    // item must not be null.
    item->setKey(QString(""));
    store->m_store.insert(QString(""), item);
    // A null name means no entry at all; an empty but non-null name would be stored.
    if (!name.isNull()) store->m_names.insert(QString(""), name);
    return store;
}

const platform::PropertyTable& KesaDocumentVariableConfiguration::staticPropertyTable()
{
    using T = KesaDocumentVariableConfiguration;
    static const platform::PropertyTable table = [] {
        platform::PropertyTable t(platform::Observable::staticPropertyTable());
        Declared::activeConfigurationKey.addTo(t);
        const QString activeConfiguration = QStringLiteral("activeConfiguration");
        // The dependency covers a change of the active key. Replacing the setup filed under that
        // same key is not covered by it.
        t.computed<T>(activeConfiguration, [](const T& c) { return platform::Value(c.activeConfiguration()); })
            .dependsOn(activeConfiguration, {QString::fromLatin1(Declared::activeConfigurationKey.key)});
        return t;
    }();
    return table;
}

const platform::PropertyTable& KesaDocumentVariableConfiguration::propertyTable() const
{
    return staticPropertyTable();
}

void KesaDocumentVariableConfiguration::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::all.encode(*this, coder);
}

// Runs on a constructed object, whose default setup may survive the decoding. False reports a
// coder failure.
bool KesaDocumentVariableConfiguration::initWithCoder(platform::KeyedUnarchiver& coder)
{
    Declared::all.decode(*this, coder);
    return !coder.hasFailed();
}

QByteArray KesaDocumentVariableConfiguration::encodeInArchive() const
{
    platform::KeyedArchiver archiver;
    // shared_from_this() requires that a shared_ptr already owns this object. Being const here, it
    // yields a pointer to const, and the cast is needed to put it into a Value.
    archiver.encodeObject(platform::Value(std::const_pointer_cast<platform::Object>(shared_from_this())), u"root");
    return archiver.encodedData();
}

KesaDocumentVariableConfigurationPtr KesaDocumentVariableConfiguration::decodeFromArchive(const QByteArray& data)
{
    // The root must be of the one class named here. A failed read leaves the optional empty and
    // becomes a null pointer for the caller.
    const std::optional<platform::Value> value =
        platform::KeyedUnarchiver::unarchivedObjectOfClasses({"KesaDocumentVariableConfiguration"}, data);
    return value ? value->toObject<KesaDocumentVariableConfiguration>() : nullptr;
}

// Null when no default has been inserted, as in a store fresh from initEmpty.
KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::defaultConfiguration() const
{
    return m_store.value(QString(""));
}

KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::activeConfiguration() const
{
    // The active key may name a setup that no longer exists, because removing a setup does not
    // reset the key; the default then takes its place.
    if (!m_activeKey.isNull())
        if (auto item = m_store.value(m_activeKey)) return item;
    return defaultConfiguration();
}

// An exact lookup without fallback: an unknown key gives null, unlike activeConfiguration.
KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::configurationWithKey(const QString& key) const
{
    return m_store.value(key);
}

bool KesaDocumentVariableConfiguration::containsConfigurationWithKey(const QString& key) const
{
    return m_store.contains(key);
}

// The more specific setup wins. If the store has entries for both the type and its category, the
// type's is returned; with the category's alone, that one is. The optional kind receives the level
// that matched, which makeConfigurationForActivity relies on.
KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::configurationForActivity(
    const KesaVariableConfigurationActivity* activity, KesaVariableConfigurationKind* kind) const
{
    if (activity) {
        // An empty type id never counts as a match, even if the map has an entry under it; the
        // search goes on with the category.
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
    // Also reached without an activity, so a given kind is set on every path.
    if (kind) *kind = KesaVariableConfigurationKindDefault;
    return defaultConfiguration();
}

platform::ValueArray KesaDocumentVariableConfiguration::configurationInfo() const
{
    platform::ValueArray infos;
    // QMap iterates in key order, so the result is sorted by key and not by name.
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

// Compares whole names with case: "Run" does not block "run".
bool KesaDocumentVariableConfiguration::isConfigurationNameInUse(const QString& name) const
{
    for (const QString& used : m_names)
        if (used == name) return true;
    return false;
}

// Files a copy of basedOn under a free key and returns it. Null means the key was taken or there
// was nothing to copy; an existing setup is never overwritten. The new setup has no name until
// renameConfigurationWithKey gives it one.
KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::makeConfigurationForKey(
    const QString& key, const KesaDocumentVariableConfigurationItemPtr& basedOn)
{
    if (m_store.contains(key) || !basedOn) return nullptr;
    auto item = basedOn->copy();
    // The copy still carries the source's key; an item's own key must equal the key it is filed
    // under, as the switching code removes by item->key().
    item->setKey(key);
    m_store.insert(key, item);
    return item;
}

void KesaDocumentVariableConfiguration::removeConfigurationForKey(const QString& key)
{
    if (key.isEmpty()) return; // the default setup stays
    m_store.remove(key);
    // Dropping the name as well makes it free again for isConfigurationNameInUse.
    m_names.remove(key);
}

bool KesaDocumentVariableConfiguration::moveConfigurationFromKey(const QString& from, const QString& to)
{
    // A move never overwrites. Equal keys are refused too, because the target then exists already.
    if (m_store.contains(to) || !m_store.contains(from)) return false;
    auto item = m_store.take(from);
    item->setKey(to);
    m_store.insert(to, item);
    // The name follows its setup to the new key; a setup without a name moves without one.
    if (m_names.contains(from)) m_names.insert(to, m_names.take(from));
    return true;
}

// Also gives a first name to an unnamed setup. Neither the key nor the uniqueness of the name is
// checked, so callers ask isConfigurationNameInUse first where that matters.
void KesaDocumentVariableConfiguration::renameConfigurationWithKey(const QString& key, const QString& newName)
{
    m_names.insert(key, newName);
}

// Goes through the row, as the computed activeConfiguration depends on this property. The key is
// not checked against the store.
void KesaDocumentVariableConfiguration::setActiveConfigurationKey(const QString& key)
{
    Declared::activeConfigurationKey.set(*this, key);
}

KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::addChartConfigurationWithInfo(
    const platform::ValueDictionary& info)
{
    const QString key = info.value(kKesaDocumentVariableConfigurationChartConfigurationsInitKeyInfoKey).toString();
    auto chart = info.value(kKesaDocumentVariableConfigurationChartConfigurationsInitConfigurationInfoKey)
                     .toObject<KesaDocumentChartConfiguration>();
    // The item gets a chart but no zones or track settings, so readers of this setup must expect
    // null for both.
    auto item = KesaDocumentVariableConfigurationItem::configurationWithKey(key, std::move(chart), nullptr, nullptr);
    // Unlike makeConfigurationForKey, this replaces a setup already filed under the key.
    m_store.insert(key, item);
    const platform::Value& name = info.value(kKesaDocumentVariableConfigurationChartConfigurationsInitNameInfoKey);
    // Without a string name, a name already filed under the key stays.
    if (name.isString()) m_names.insert(key, name.toString());
    return item;
}

void KesaDocumentVariableConfiguration::resetAllChartLayoutIndexes()
{
    // The const view keeps QMap from detaching, which would copy a shared map just to iterate it.
    for (const auto& item : std::as_const(m_store))
        if (!item->dontResetLayoutIndex() && item->chartConfiguration())
            item->chartConfiguration()->layoutIndex().clear();
}

// Changes which level of setup applies to the activity and returns the setup in force afterwards.
// It first works out the steps from the current and requested levels, then announces, carries them
// out and announces again. The requested level is a wish: the result may come from another level.
KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::makeConfigurationForActivity(
    const KesaVariableConfigurationActivity* activity, KesaVariableConfigurationKind requested)
{
    KesaVariableConfigurationKind current = KesaVariableConfigurationKindDefault;
    KesaDocumentVariableConfigurationItemPtr item = configurationForActivity(activity, &current);
    // Nothing to switch, so no notification is sent.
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
    // The steps are settled before anything is changed or announced. A request for the category
    // level by an activity without a category leaves the default case with no step, and the method
    // returns silently below.
    switch (current) {
    case KesaVariableConfigurationKindDefault:
        if (requested == KesaVariableConfigurationKindCategory && hasCategory) create = true, createKey = category;
        if (requested == KesaVariableConfigurationKindActivityType) create = true, createKey = typeId;
        break;
    case KesaVariableConfigurationKindCategory:
        // Removes the category's entry itself, so the other activities of that category fall back
        // as well.
        if (requested == KesaVariableConfigurationKindDefault) remove = true, removeKey = item->key();
        if (requested == KesaVariableConfigurationKindActivityType) create = true, createKey = typeId;
        break;
    case KesaVariableConfigurationKindActivityType:
        if (requested == KesaVariableConfigurationKindDefault) remove = true, removeKey = typeId;
        if (requested == KesaVariableConfigurationKindCategory) {
            if (hasCategory) move = true, moveTo = category;
            // Planned alongside the move for the case that the move is refused or there is no
            // category: the type's entry must go either way, or it would keep winning the lookup.
            remove = true, removeKey = typeId;
        }
        break;
    }
    if (!create && !move && !remove) return item;

    auto& center = platform::NotificationCenter::defaultCenter();
    // Sent before the maps change, so observers can still read the setup that is about to be
    // replaced.
    center.post(kKesaDocumentVariableConfigurationWillSwitchConfigurationNotificationName, this);

    bool sideEffects = false;
    bool changed = false;
    if (create) {
        // Starts the new level as a copy of the setup in force; the source stays for the
        // activities that still use it.
        if (makeConfigurationForKey(createKey, item))
            changed = true;
        else
            sideEffects = true; // the key was taken: another setup applies from now on
    }
    bool moved = false;
    // Fails when the category already has a setup. That setup is kept and applies once the type's
    // own is removed.
    if (move) moved = moveConfigurationFromKey(typeId, moveTo);
    if (remove) {
        // Must be read before the removal. After a successful move the type's key is already gone,
        // so this is false and the removal has nothing to take out; the move alone then counts as
        // the change, without side effects.
        const bool existed = m_store.contains(removeKey) && !removeKey.isEmpty();
        removeConfigurationForKey(removeKey);
        if (existed) changed = true;
        // Removing a setup without moving it changes every activity of that category or type.
        if (existed && !moved) sideEffects = true;
    }
    if (moved) changed = true;
    // The entry that applies may now be a different one, so it is looked up again. Going from type
    // to default, for example, can end at the category's setup if one exists.
    if (changed) item = configurationForActivity(activity);

    // Sent even if no step took effect, so that each "will" is followed by its "did". The side
    // effects notification comes last, when the new state is in place.
    center.post(kKesaDocumentVariableConfigurationDidSwitchConfigurationNotificationName, this);
    if (sideEffects)
        center.post(kKesaDocumentVariableConfigurationDidApplyChangesWithSideEffectsNotificationName, this);
    return item;
}

// This and the next two differ just in the notification name; the zones value is passed on as
// given.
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
    // This store is the sender, so observers can tell apart the stores of several documents. The
    // zones travel in the user info under a single key.
    platform::NotificationCenter::defaultCenter().post(
        name, this, platform::ValueDictionary{{kKesaDocumentZonesChangedZonesNotificationUserinfoKey, zones}});
}

std::optional<KesaVariableConfigurationActivity> KesaDocumentVariableConfiguration::lookUpKeysOfActivity(
    const Activity* activity)
{
    if (!activity) return std::nullopt;
    KesaVariableConfigurationActivity keys{activity->activityTypeId(), QString()};
    // Without a known activity type the category stays empty, and the lookup goes from the type id
    // straight to the default.
    if (const auto type = activity->activityType()) keys.category = type->category();
    return keys;
}

KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::configurationForActivity(
    const Activity* activity, KesaVariableConfigurationKind* kind) const
{
    const auto keys = lookUpKeysOfActivity(activity);
    // The pointer refers to the local optional, which outlives the call. A null activity is passed
    // on as null and yields the default setup.
    return configurationForActivity(keys ? &*keys : nullptr, kind);
}

KesaDocumentVariableConfigurationItemPtr KesaDocumentVariableConfiguration::makeConfigurationForActivity(
    const Activity* activity, KesaVariableConfigurationKind kind)
{
    const auto keys = lookUpKeysOfActivity(activity);
    // As in the lookup above, null stays null: the default setup is returned and nothing is
    // switched.
    return makeConfigurationForActivity(keys ? &*keys : nullptr, kind);
}

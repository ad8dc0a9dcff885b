/*
 * Backs a details editor for a set of activities: it supplies the values and choice lists to show
 * and carries out the edits. The constructor puts the activities into an array controller, selects
 * them all and lays a selection proxy over it; shared values are then read through the proxy, and
 * changes to activities run inside its grouped edits. Where one activity must speak for the whole
 * set, as for units, colour and region choices, the first one does. Suggestion lists built from
 * stored data are cached on first use until releaseCaches is called. Typed equipment stays a
 * pending token, and its item is created only when the tokens are committed.
 */
#include "src/presentation/browsing/ActivityDetailsModel.h"

#include "BRFramework/geo/BRMapCoordinate.h"
#include "BRFramework/geo/BRMapCountry.h"
#include "BRFramework/geo/BRMapCountryDivision.h"
#include "BRFramework/geo/BRMapCountryIndex.h"
#include "platform/foundation/text/ArrayController.h"
#include "platform/foundation/text/BindingMarkers.h"
#include "platform/foundation/text/SelectionProxy.h"
#include "platform/foundation/text/StringCompare.h"
#include "platform/foundation/text/TextTable.h"
#include "src/core/model/Activity.h"
#include "src/core/model/GeoCoordinate.h"
#include "src/core/model/KesaActivityType.h"
#include "src/core/region/ActivityRegion.h"
#include "src/core/settings/AppPreferences.h"
#include "src/core/store/KesaData.h"
#include "src/core/store/KesaDataRecorder.h"
#include "src/core/store/collections/KesaActivityTypes.h"
#include "src/core/store/equipment/Equipment.h"
#include "src/core/store/equipment/KesaEquipment.h"
#include "src/core/units/DistanceValueTransformer.h"
#include "src/core/units/SpeedValueTransformer.h"
#include "src/core/units/TimeIntervalValueTransformer.h"
#include "src/presentation/browsing/MapContextInfo.h"

#include <algorithm>

namespace {

// These keys serve both to read through the selection proxy and to open its grouped edits.
const QString kEquipmentIdsKey = QStringLiteral("equipmentIds");
const QString kEditableKey = QStringLiteral("editable");
const QString kRegionKey = QStringLiteral("regionInfoCountryCode");

platform::ValueArray activityValues(const std::vector<std::shared_ptr<Activity>>& activities)
{
    platform::ValueArray values;
    values.reserve(activities.size());
    for (const auto& activity : activities) values.push_back(platform::Value(platform::ObjectPtr(activity)));
    return values;
}

BRMapCountryPtr countryOf(const Activity* activity)
{
    // Null covers no activity, no country code, no index and an unknown code alike, so callers
    // need a single check.
    if (!activity || activity->regionInfoCountryCode().isEmpty()) return nullptr;
    const auto index = BRMapCountryIndex::sharedIndex();
    return index ? index->countryWithCode(activity->regionInfoCountryCode()) : nullptr;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Units

ActivityUnitChoice ActivityUnitChoice::forType(const KesaActivityType* type)
{
    ActivityUnitChoice choice;
    // Swimming is tested first and wins if a type should report both.
    if (type && type->isSwimmingActivity()) choice.kind = Kind::Swimming;
    else if (type && type->usesNauticalUnits()) choice.kind = Kind::Nautical;
    return choice;
}

std::shared_ptr<platform::ValueTransformer> ActivityUnitChoice::distanceTransformer() const
{
    auto transformer = std::make_shared<DistanceValueTransformer>();
    transformer->setUsesSwimUnits(kind == Kind::Swimming);
    transformer->setUsesNauticalUnits(kind == Kind::Nautical);
    return transformer;
}

// Swimming has no speed unit of its own, so it uses the standard one here. speedUnitName makes the
// same choice; the two must agree, or a number would be shown with the wrong unit.
std::shared_ptr<platform::ValueTransformer> ActivityUnitChoice::speedTransformer() const
{
    auto transformer = std::make_shared<SpeedValueTransformer>();
    transformer->setUsesNauticalUnits(kind == Kind::Nautical);
    return transformer;
}

// The reverse of speed: pace knows swim units but no nautical ones, so a nautical type gets
// standard pace, matching paceUnitName.
std::shared_ptr<platform::ValueTransformer> ActivityUnitChoice::paceTransformer() const
{
    auto transformer = std::make_shared<PaceValueTransformer>();
    transformer->setUsesSwimUnits(kind == Kind::Swimming);
    return transformer;
}

QString ActivityUnitChoice::distanceUnitName(const AppPreferences& preferences) const
{
    switch (kind) {
    case Kind::Swimming: return preferences.swimDistanceUnitName();
    case Kind::Nautical: return preferences.nauticalDistanceUnitName();
    case Kind::Standard: break;
    }
    return preferences.distanceUnitName();
}

QString ActivityUnitChoice::speedUnitName(const AppPreferences& preferences) const
{
    return kind == Kind::Nautical ? preferences.nauticalSpeedUnitName() : preferences.speedUnitName();
}

QString ActivityUnitChoice::paceUnitName(const AppPreferences& preferences) const
{
    return kind == Kind::Swimming ? preferences.swimPaceUnitName() : preferences.paceUnitName();
}

// ---------------------------------------------------------------------------------------------
// The model

ActivityDetailsModel::ActivityDetailsModel(KesaData& data, std::vector<std::shared_ptr<Activity>> activities)
    : m_data(data), m_activities(std::move(activities)), m_controller(std::make_shared<platform::ArrayController>())
{
    // The content goes in before the selection because the indexes refer to it.
    m_controller->setContent(activityValues(m_activities));
    platform::IndexSet all;
    // The second argument is the last index, not a count: three activities select 0 to 2. An empty
    // set would give -1, hence the check.
    if (!m_activities.empty()) all.insertRange(0, int(m_activities.size()) - 1);
    m_controller->setSelectionIndexes(all);
    // Made last, since it reads through the controller that has just been filled.
    m_selection = std::make_shared<platform::SelectionProxy>(m_controller, data.undoManager(),
                                                             &KesaDataRecorder::undoNameForActivityKey);
}

ActivityDetailsModel::~ActivityDetailsModel() = default;

std::shared_ptr<Activity> ActivityDetailsModel::firstActivity() const
{
    return m_activities.empty() ? nullptr : m_activities.front();
}

// Reads the controller's current selection, which can be narrower than m_activities. Entries that
// are not activities are skipped.
std::vector<std::shared_ptr<Activity>> ActivityDetailsModel::selectedActivities() const
{
    std::vector<std::shared_ptr<Activity>> list;
    for (const platform::Value& value : m_controller->selectedObjects())
        if (auto activity = value.toObject<Activity>()) list.push_back(std::move(activity));
    return list;
}

std::optional<platform::Color> ActivityDetailsModel::topColor() const
{
    const auto first = firstActivity();
    if (!first || !m_data.activityTypes()) return std::nullopt;
    return m_data.activityTypes()->optionalColorForId(first->activityTypeId());
}

const std::vector<std::pair<QString, QString>>& ActivityDetailsModel::timeZoneChoices()
{
    // Collected once, on the first call, and shared by all models afterwards. Names that give no
    // zone are left out, so each listed choice can be resolved.
    static const std::vector<std::pair<QString, QString>> choices = [] {
        std::vector<std::pair<QString, QString>> list;
        for (const QString& name : platform::TimeZone::knownTimeZoneNames())
            if (const auto zone = platform::TimeZone::fromName(name)) list.emplace_back(name, zone->localizedStandardName());
        return list;
    }();
    return choices;
}

// Passes over empty names and names that do not resolve; an unknown name followed by
// "Europe/Berlin" gives Berlin.
std::optional<platform::TimeZone> ActivityDetailsModel::firstValidTimeZone() const
{
    for (const auto& activity : selectedActivities())
        if (!activity->timeZoneName().isEmpty())
            if (auto zone = platform::TimeZone::fromName(activity->timeZoneName())) return zone;
    return std::nullopt;
}

platform::Date ActivityDetailsModel::firstValidDate(platform::Date now) const
{
    for (const auto& activity : selectedActivities())
        if (activity->date()) return *activity->date();
    return now;
}

ActivityUnitChoice ActivityDetailsModel::unitChoice() const
{
    // In a mixed selection the first activity's type sets the units for all. No activity, no type
    // list or an unknown type ends in the standard units.
    const auto first = firstActivity();
    const auto type = first && m_data.activityTypes() ? m_data.activityTypes()->activityTypeForId(first->activityTypeId())
                                                      : nullptr;
    return ActivityUnitChoice::forType(type.get());
}

bool ActivityDetailsModel::showsVelocityAsPace() const
{
    const auto first = firstActivity();
    return first && m_data.activityTypes() && m_data.activityTypes()->usesPaceForActivityType(first->activityTypeId());
}

QString ActivityDetailsModel::velocityDisplayButtonTitle() const
{
    // The title names what a click will do, so it is the opposite of the current display.
    return platform::localized(showsVelocityAsPace() ? QStringLiteral("UI-BTN:Show as Speed")
                                                     : QStringLiteral("UI-BTN:Show as Pace"));
}

void ActivityDetailsModel::toggleVelocityDisplay()
{
    const auto first = firstActivity();
    // The choice is stored per activity type, so it affects other activities of that type too.
    if (first && m_data.activityTypes()) m_data.activityTypes()->toggleUsesPaceForActivityType(first->activityTypeId());
}

bool ActivityDetailsModel::isUnlocked() const
{
    const platform::Value editable = m_selection->valueForKeyPath(kEditableKey);
    // Anything but a plain true counts as locked, including the marker the proxy returns when the
    // activities have no common value.
    return editable.isBool() && editable.toBool();
}

void ActivityDetailsModel::toggleLock()
{
    m_selection->performGroupedEdit(kEditableKey, [this] {
        // Each activity flips its own state, so a mixed pair of true and false becomes false and
        // true.
        for (const auto& activity : m_activities) activity->setEditable(!activity->editable());
    });
}

// ---------------------------------------------------------------------------------------------
// Choice lists and completions

std::optional<QStringList> ActivityDetailsModel::appendingDefaults(const std::optional<QStringList>& used,
                                                                   const QStringList& defaults)
{
    // Without a used list there is no result at all, not even the defaults.
    if (!used) return std::nullopt;
    QStringList list = *used;
    // Used entries keep their place and defaults follow. The comparison is exact: used "good" with
    // defaults "good" and "Good" gives "good", "Good".
    for (const QString& entry : defaults)
        if (!list.contains(entry)) list.push_back(entry);
    return list;
}

std::optional<QStringList> ActivityDetailsModel::cachedList(std::optional<QStringList>& cache, const QStringList& used,
                                                            const QStringList& defaults)
{
    // Once filled, the cache is returned whatever the arguments are, so newly used entries appear
    // only after releaseCaches.
    if (!cache) cache = appendingDefaults(used, defaults);
    return cache;
}

std::optional<QStringList> ActivityDetailsModel::moodDescriptions()
{
    return cachedList(m_moods, m_data.selectionChoices().moodDescriptions(),
                      AppPreferences::sharedPreferences().moodDescriptions());
}

std::optional<QStringList> ActivityDetailsModel::constitutionDescriptions()
{
    return cachedList(m_constitutions, m_data.selectionChoices().constitutionDescriptions(),
                      AppPreferences::sharedPreferences().constitutionDescriptions());
}

std::optional<QStringList> ActivityDetailsModel::intensityDescriptions()
{
    return cachedList(m_intensities, m_data.selectionChoices().intensityDescriptions(),
                      AppPreferences::sharedPreferences().intensityDescriptions());
}

std::optional<QStringList> ActivityDetailsModel::equipmentDescriptions()
{
    return appendingDefaults(std::nullopt, AppPreferences::sharedPreferences().equipmentDescriptions());
}

// The next request for each list reads the stored data again.
void ActivityDetailsModel::releaseCaches()
{
    m_moods.reset();
    m_constitutions.reset();
    m_intensities.reset();
    m_tags.reset();
}

std::optional<QStringList> ActivityDetailsModel::completions(const QString& substring, const QStringList& candidates)
{
    // Empty text gives no suggestions; as a prefix it would match every candidate.
    if (substring.isEmpty()) return std::nullopt;
    QStringList matches;
    for (const QString& candidate : candidates)
        if (candidate.startsWith(substring, Qt::CaseInsensitive)) matches.push_back(candidate);
    if (matches.isEmpty()) return std::nullopt;
    // Sorted for the user's language, so the order can differ from that of candidates.
    std::sort(matches.begin(), matches.end(),
              [](const QString& a, const QString& b) { return platform::localizedCompare(a, b) < 0; });
    return matches;
}

// The index refers to candidates in the order given, not to the sorted list from completions. -1
// means no match or empty text.
int ActivityDetailsModel::firstCompletionIndex(const QString& substring, const QStringList& candidates)
{
    if (substring.isEmpty()) return -1;
    for (int i = 0; i < candidates.size(); ++i)
        if (candidates[i].startsWith(substring, Qt::CaseInsensitive)) return i;
    return -1;
}

std::optional<QStringList> ActivityDetailsModel::tagCompletions(const QString& substring)
{
    if (substring.isEmpty()) return std::nullopt;
    if (!m_tags) m_tags = m_data.selectionChoices().tags();
    return completions(substring, *m_tags);
}

std::optional<QStringList> ActivityDetailsModel::equipmentCompletions(const QString& substring) const
{
    if (substring.isEmpty() || !m_data.equipment()) return std::nullopt;
    // Not cached, unlike the tags: names are fetched on each call, so an item just created can be
    // suggested.
    return completions(substring, m_data.equipment()->allUsedEquipmentNames());
}

std::optional<QStringList> ActivityDetailsModel::divisionCompletions() const
{
    const BRMapCountryPtr country = countryOf(firstActivity().get());
    if (!country) return std::nullopt;
    return country->localizedDivisionNames();
}

std::optional<QStringList> ActivityDetailsModel::cityCompletions() const
{
    const auto first = firstActivity();
    const BRMapCountryPtr country = countryOf(first.get());
    // A country was found only if first is not null, so first can be used here without its own
    // check.
    if (!country || first->regionInfoDivision().isEmpty()) return std::nullopt;
    const auto division = country->divisionWithName(first->regionInfoDivision());
    if (!division) return std::nullopt;
    return division->localizedCityNames();
}

// ---------------------------------------------------------------------------------------------
// Equipment

std::optional<EquipmentToken> ActivityDetailsModel::equipmentTokenForText(const QString& text) const
{
    const QString name = text.trimmed();
    if (name.isEmpty()) return std::nullopt;
    // A known name becomes a token with the item's id. An unknown one keeps the trimmed text as
    // pending, and nothing is created until commitEquipmentTokens.
    if (m_data.equipment())
        if (const auto item = m_data.equipment()->findEquipmentNamed(name)) return EquipmentToken{item->uniqueId(), {}};
    return EquipmentToken{{}, name};
}

QString ActivityDetailsModel::displayText(const EquipmentToken& token) const
{
    if (token.isPending()) return token.pendingName;
    return m_data.equipment() ? m_data.equipment()->nameOfEquipmentWithId(token.equipmentId) : QString();
}

std::optional<std::vector<EquipmentToken>> ActivityDetailsModel::equipmentTokens() const
{
    const platform::Value ids = m_selection->valueForKeyPath(kEquipmentIdsKey);
    // No result means that the selection has no single value to show; an empty list means that
    // there is a value and it holds no equipment.
    if (platform::isSelectionMarker(ids)) return std::nullopt;
    std::vector<EquipmentToken> tokens;
    if (ids.isArray())
        for (const platform::Value& id : ids.toArray())
            if (id.isString()) tokens.push_back(EquipmentToken{id.toString(), {}});
    return tokens;
}

QStringList ActivityDetailsModel::commitEquipmentTokens(const std::vector<EquipmentToken>& tokens)
{
    QStringList created;
    const auto first = firstActivity();
    // created is filled inside the edit and returned after it, so this relies on
    // performGroupedEdit running the function before it returns.
    m_selection->performGroupedEdit(kEquipmentIdsKey, [&] {
        QStringList ids;
        for (const EquipmentToken& token : tokens) {
            QString id = token.equipmentId;
            if (token.isPending() && m_data.equipment()) {
                // Typed meanwhile by another editor, or twice in this one: the item exists now.
                if (const auto item = m_data.equipment()->findEquipmentNamed(token.pendingName)) {
                    id = item->uniqueId();
                } else {
                    // A new item takes over the first activity's type. If the same name is pending
                    // twice, the second token finds this item, so one item is created and reported
                    // once.
                    id = m_data.equipment()->addEquipmentNamed(token.pendingName);
                    if (const auto item = m_data.equipment()->findEquipmentWithId(id); item && first)
                        item->setActivityTypeId(first->activityTypeId());
                    created.push_back(token.pendingName);
                }
            }
            // Drops repeated ids and keeps the token order. A pending token also ends here when
            // there is no equipment collection, because its id is still empty.
            if (!id.isEmpty() && !ids.contains(id)) ids.push_back(id);
        }
        // An empty list is stored as no value, so activities without equipment have one form only.
        const std::optional<QStringList> value = ids.isEmpty() ? std::nullopt : std::optional<QStringList>(ids);
        for (const auto& activity : selectedActivities()) activity->setEquipmentIds(value);
    });
    return created;
}

std::vector<EquipmentMenuEntry> ActivityDetailsModel::equipmentMenuEntries() const
{
    std::vector<EquipmentMenuEntry> entries;
    if (!m_data.equipment()) return entries;
    const auto selected = selectedActivities();
    for (const auto& item : m_data.equipment()->itemsSortedByName()) {
        const int state = KesaEquipment::usageStateForEquipmentId(item->uniqueId(), selected);
        // A retired item disappears from the menu unless its state for the selection is other than
        // 0.
        if (item->isRetired() && state == 0) continue;
        QString title = item->nameAndBrand();
        if (title.isEmpty()) title = platform::localized(QStringLiteral("Equipment:Item:Unnamed"));
        // The last field is false just for retired items with a nonzero state: they stay visible,
        // marked as such.
        entries.push_back(EquipmentMenuEntry{item->uniqueId(), title, state, state == 0 || !item->isRetired()});
    }
    return entries;
}

void ActivityDetailsModel::assignEquipment(const QString& equipmentId)
{
    // Toggling runs in one grouped edit over the current selection.
    m_selection->performGroupedEdit(kEquipmentIdsKey,
                                    [&] { KesaEquipment::toggleEquipmentId(equipmentId, selectedActivities()); });
}

// ---------------------------------------------------------------------------------------------
// Region

bool ActivityDetailsModel::regionResetControlsHidden() const
{
    const auto first = firstActivity();
    const GeoCoordinatePtr start = first ? first->startLocation() : nullptr;
    // The controls need a valid start location on the first activity; the others are not examined.
    return !start || !start->isValid();
}

void ActivityDetailsModel::resetRegionInfo()
{
    // One grouped edit spans all activities, each updated from its own track points.
    m_selection->performGroupedEdit(kRegionKey, [this] {
        for (const auto& activity : m_activities)
            ActivityRegion::updateRegionInformation(*activity, true, activity->trackPoints());
    });
}

bool ActivityDetailsModel::applyMapContextInfo(const void* sender, const platform::ValueDictionary& info)
{
    // Accepts only the sender whose address is that of this data's preferences. The null test
    // comes first because the preferences may be null as well, and two nulls would compare equal.
    if (!sender || sender != m_data.preferences().get()) return false;
    auto text = [&info](const QString& key) {
        const platform::Value value = info.value(key);
        // A missing or non-text entry becomes an empty string, so writing it clears the old value
        // and no stale city stays beside a new country.
        return value.isString() ? value.toString() : QString();
    };
    GeoCoordinatePtr coordinate;
    if (const auto mapCoordinate = info.value(kTrackViewControllerCoordinateContextInfoKey).toObject<BRMapCoordinate>())
        coordinate = GeoCoordinate::fromBRMapCoordinate(*mapCoordinate);
    m_selection->performGroupedEdit(kRegionKey, [&] {
        for (const auto& activity : selectedActivities()) {
            activity->setRegionInfoCountryCode(text(kTrackViewControllerRegionCountryCodeContextInfoKey));
            activity->setRegionInfoDivision(text(kTrackViewControllerRegionDivisionContextInfoKey));
            activity->setRegionInfoCity(text(kTrackViewControllerRegionCityContextInfoKey));
            // Without a coordinate in the info, only the three region texts change.
            if (coordinate) ActivityRegion::updateStartEndLocationForTrackLessActivity(*activity, coordinate);
        }
    });
    // True says that the info was meant for this model, even if no activity was selected.
    return true;
}

/*
 * Holds the ordered chart items and saved layouts of one chart, builds the default set for a new
 * activity, and archives both. List changes made by the add and remove methods or through the
 * key-value table pass through insertItem and removeItemAt, which announce them to observers.
 * Reading also moves the items' bar split indexes when the archive predates the current split
 * table, which is why writing leaves a marker.
 */
#include "src/core/settings/KesaDocumentChartConfiguration.h"

#include "src/core/model/Activity.h"

#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"

#include <algorithm>

namespace {

// Older documents index a bar split table without the entries 0.2 / 30 and 0.4 / 90.
int64_t movedBarSplitIndex(int64_t index)
{
    // Old position 1 was 0.25 / 60, which 0.2 / 30 now pushes to 2; position 0 lies before both
    // added entries and stays.
    if (index == 1) return 2;
    // From old position 2 on, both added entries lie in front: 0.5 / 120 moves from 2 to 4. The
    // bound is tested before adding because signed overflow is undefined.
    if (index >= 2) return index > INT64_MAX - 2 ? INT64_MAX : index + 2; // beyond any table either way
    return index;
}

// Written with every archive: the bar split indexes count the entries added to the table.
const char* const kBarSplitIndexUpdatedKey = "updated_400_barSplitIndex";

} // namespace

struct KesaDocumentChartConfiguration::Declared {
    using C = KesaDocumentChartConfiguration;
    using M = platform::KeyedArchiver::Mutability;
    // Changed through the to-many accessors of the key-value table, which announce insertions and
    // removals.
    static constexpr platform::DeclaredProperty<C, Items> items{.key = "items", .member = &C::m_items,
                                                                .announced = platform::Announced::No,
                                                                .mutability = M::Mutable,
                                                                .objectClass = "KesaDocumentChartConfigurationItem"};
    // The chart engine's saved layouts, carried through unread.
    static constexpr platform::DeclaredProperty<C, platform::ValueDictionary> layoutIndex{
        .key = "layoutIndex", .member = &C::m_layoutIndex, .announced = platform::Announced::No,
        .mutability = M::Mutable};
    static constexpr platform::DeclaredProperties all{items, layoutIndex};
};

KesaDocumentChartConfiguration::KesaDocumentChartConfiguration(Items items, platform::ValueDictionary layoutIndex)
    : m_items(std::move(items)), m_layoutIndex(std::move(layoutIndex))
{
}

KesaDocumentChartConfigurationPtr KesaDocumentChartConfiguration::configurationWithItems(
    Items items, platform::ValueDictionary layoutIndex)
{
    return std::make_shared<KesaDocumentChartConfiguration>(std::move(items), std::move(layoutIndex));
}

KesaDocumentChartConfiguration::Items KesaDocumentChartConfiguration::defaultConfigurationItemsForActivities()
{
    using Item = KesaDocumentChartConfigurationItem;
    const auto avg = KesaChartValueTypeAverage;
    // Every call makes new item objects, so configurations never share them. The trailing 0.25 is
    // the smoothing level: a window of 200 x 0.25 = 50 on the distance basis, 120 x 0.25 = 30 on
    // the time basis. Rows without it get 0.
    return {
        Item::itemWithChartType(KLSpeedChartType, KesaChartItemKindPlain, avg, KesaChartDisplayTypeLine, 0.25),
        Item::itemWithChartType(KLPaceChartType, KesaChartItemKindPlain, avg, KesaChartDisplayTypeLine, 0.25),
        Item::itemWithChartType(KLElevationChartType, KesaChartItemKindPlain, avg, KesaChartDisplayTypeLine, 0.25),
        Item::itemWithChartType(KLHeartRateChartType, KesaChartItemKindPlain, avg, KesaChartDisplayTypeLine),
        Item::itemWithChartType(KLHeartRateChartType, KesaChartItemKindDistribution, avg, KesaChartDisplayTypePie),
        Item::itemWithChartType(KLHeartRatePercentHRmaxChartType, KesaChartItemKindPlain, avg,
                                KesaChartDisplayTypeLine),
        Item::itemWithChartType(KLCadenceChartType, KesaChartItemKindPlain, avg, KesaChartDisplayTypeLine),
        Item::itemWithChartType(KLPowerChartType, KesaChartItemKindPlain, avg, KesaChartDisplayTypeLine),
        Item::itemWithChartType(KLSwimPaceChartType, KesaChartItemKindSwim, avg, KesaChartDisplayTypeBar),
        Item::itemWithChartType(KLSWOLFChartType, KesaChartItemKindSwim, avg, KesaChartDisplayTypeBar),
    };
}

KesaDocumentChartConfigurationPtr KesaDocumentChartConfiguration::defaultForActivities()
{
    return configurationWithItems(defaultConfigurationItemsForActivities());
}

KesaDocumentChartConfigurationPtr KesaDocumentChartConfiguration::forActivity(const Activity& activity)
{
    const KesaDocumentServices* document = activity.kesaData();
    // Without a document the answer is false, so the speed item stays and the pace item goes.
    return forActivity(document && document->usesPaceForActivityType(activity.activityTypeId()));
}

KesaDocumentChartConfigurationPtr KesaDocumentChartConfiguration::forActivity(bool activityTypeUsesPace)
{
    Items items = defaultConfigurationItemsForActivities();
    const KLChartType dropped = activityTypeUsesPace ? KLSpeedChartType : KLPaceChartType;
    items.erase(std::remove_if(items.begin(), items.end(),
                               [dropped](const auto& item) {
                                   return item->chartType() == dropped && item->kind() == KesaChartItemKindPlain;
                               }),
                items.end());
    return configurationWithItems(std::move(items));
}

const platform::PropertyTable& KesaDocumentChartConfiguration::staticPropertyTable()
{
    using C = KesaDocumentChartConfiguration;
    // Built once, on first use, on top of the base class's table. Its insert and remove entries
    // call the same private methods as the class's own editing, so a change made by key is
    // announced the same way.
    static const platform::PropertyTable table =
        platform::PropertyTable(platform::Observable::staticPropertyTable())
            .toMany<C>(
                QString::fromLatin1(Declared::items.key), [](const C& c) { return int(c.m_items.size()); },
                [](const C& c, int i) { return platform::Value(c.m_items[size_t(i)]); },
                [](C& c, const platform::Value& v, int i) {
                    // A value that does not hold a chart item is dropped, with no change and no
                    // notice.
                    if (auto item = v.toObject<KesaDocumentChartConfigurationItem>()) c.insertItem(item, i);
                },
                [](C& c, int i) { c.removeItemAt(i); })
            .computed<C>(QString::fromLatin1(Declared::layoutIndex.key),
                         [](const C& c) { return platform::Value(c.m_layoutIndex); });
    return table;
}

void KesaDocumentChartConfiguration::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::all.encode(*this, coder);
    // Without this marker each later load would move the indexes again, for example from 4 to 6.
    coder.encodeBool(true, kBarSplitIndexUpdatedKey);
}

bool KesaDocumentChartConfiguration::initWithCoder(platform::KeyedUnarchiver& coder)
{
    Declared::all.decode(*this, coder);
    // Only the marker's presence counts, not its value. The move has to follow decode, since it
    // works on the items decode has just filled in.
    if (!coder.containsValueForKey(kBarSplitIndexUpdatedKey)) {
        for (const auto& item : m_items) item->setBarSplitIndex(movedBarSplitIndex(item->barSplitIndex()));
    }
    return !coder.hasFailed();
}

KesaDocumentChartConfigurationPtr KesaDocumentChartConfiguration::copy() const
{
    Items items;
    items.reserve(m_items.size());
    // Items are held by shared pointer, so copying the pointers alone would let an edit in one
    // configuration appear in the other.
    for (const auto& item : m_items) items.push_back(item->copy());
    return configurationWithItems(std::move(items), m_layoutIndex);
}

KesaDocumentChartConfigurationItemPtr KesaDocumentChartConfiguration::chartConfigurationItemForType(
    KLChartType chartType) const
{
    // The kind is not compared: with the default items, heart rate gives the plain line item, not
    // the distribution listed after it.
    for (const auto& item : m_items)
        if (item->chartType() == chartType) return item;
    return nullptr;
}

KesaDocumentChartConfigurationItemPtr KesaDocumentChartConfiguration::addChartConfigurationItemForType(
    KLChartType chartType, KesaChartItemKind kind, KesaChartDisplayType displayType)
{
    // No search for an existing item of the type comes first, so repeated calls add duplicates.
    auto item = KesaDocumentChartConfigurationItem::itemWithChartType(
        chartType, kind, KesaDocumentChartConfigurationItem::defaultChartValueTypeForChartType(chartType), displayType);
    insertItem(item, int(m_items.size()));
    return item;
}

void KesaDocumentChartConfiguration::removeChartConfigurationItem(const KesaDocumentChartConfigurationItemPtr& item)
{
    // Compares pointers, not contents: an equal copy is not found, and the call then does nothing.
    const auto it = std::find(m_items.begin(), m_items.end(), item);
    if (it != m_items.end()) removeItemAt(int(it - m_items.begin()));
}

void KesaDocumentChartConfiguration::insertItem(const KesaDocumentChartConfigurationItemPtr& item, int index)
{
    // Clamped before the notices so that observers hear the index really used: in a list of ten,
    // -1 becomes 0 and 99 becomes 10, an append.
    index = std::clamp(index, 0, int(m_items.size()));
    const QString key = QString::fromLatin1(Declared::items.key);
    willChange(platform::KeyValueChange::Insertion, {index}, key);
    m_items.insert(m_items.begin() + index, item);
    didChange(platform::KeyValueChange::Insertion, {index}, key);
}

void KesaDocumentChartConfiguration::removeItemAt(int index)
{
    // Unlike in insertItem, a bad index is ignored rather than clamped, since clamping would
    // remove some other item.
    if (index < 0 || index >= int(m_items.size())) return;
    const QString key = QString::fromLatin1(Declared::items.key);
    willChange(platform::KeyValueChange::Removal, {index}, key);
    m_items.erase(m_items.begin() + index);
    didChange(platform::KeyValueChange::Removal, {index}, key);
}

#include "src/core/settings/KesaDocumentSyncPreferences.h"

#include "platform/foundation/KeyedArchiver.h"
#include "platform/foundation/KeyedUnarchiver.h"
#include "platform/foundation/PropertyTable.h"

KesaDocumentSyncPreferences::KesaDocumentSyncPreferences()
    : KesaDocumentSyncPreferences({}, {}, {}, {}, {}, {}, {})
{
}

KesaDocumentSyncPreferences::KesaDocumentSyncPreferences(
    const platform::Value& garminConnectInfo, const platform::Value& suuntoMovescountInfo,
    const platform::Value& stravaInfo, const platform::Value& runKeeperInfo, const platform::Value& mapmyfitnessInfo,
    const platform::Value& withingsInfo, const platform::Value& fitbitInfo)
    : m_items(defaultItemsWithGarminConnectInfo(garminConnectInfo, suuntoMovescountInfo, stravaInfo, runKeeperInfo,
                                                mapmyfitnessInfo, withingsInfo, fitbitInfo))
{
}

std::vector<KesaSyncItemPtr> KesaDocumentSyncPreferences::defaultItemsWithGarminConnectInfo(
    const platform::Value& garminConnectInfo, const platform::Value& suuntoMovescountInfo,
    const platform::Value& stravaInfo, const platform::Value& runKeeperInfo, const platform::Value&,
    const platform::Value& withingsInfo, const platform::Value& fitbitInfo)
{
    auto service = [](KesaSyncItemType type, const platform::Value& info) {
        return KesaSyncItem::itemWithType(type, !info.isNull(), info);
    };
    return {
        KesaSyncItem::itemWithType(KesaSyncItemTypeLocalDevice, true, {}),
        service(KesaSyncItemTypeGarminConnect, garminConnectInfo),
        service(KesaSyncItemTypeSuuntoMovescount, suuntoMovescountInfo),
        service(KesaSyncItemTypeStrava, stravaInfo),
        service(KesaSyncItemTypeRunKeeper, runKeeperInfo),
        service(KesaSyncItemTypeWithings, withingsInfo),
        service(KesaSyncItemTypeFitbit, fitbitInfo),
        KesaSyncItem::itemWithType(KesaSyncItemTypeUserFolder, false, {}),
    };
}

const platform::PropertyTable& KesaDocumentSyncPreferences::staticPropertyTable()
{
    static const platform::PropertyTable table =
        platform::PropertyTable(platform::Object::staticPropertyTable())
            .computed<KesaDocumentSyncPreferences>("items", [](const KesaDocumentSyncPreferences& p) {
                platform::ValueArray items;
                for (const KesaSyncItemPtr& item : p.m_items) items.emplace_back(item);
                return platform::Value(std::move(items));
            });
    return table;
}

const platform::PropertyTable& KesaDocumentSyncPreferences::propertyTable() const
{
    return staticPropertyTable();
}

KesaSyncItemPtr KesaDocumentSyncPreferences::itemForType(int32_t type) const
{
    for (const KesaSyncItemPtr& item : m_items)
        if (item->type() == type) return item;
    return nullptr;
}

platform::Value KesaDocumentSyncPreferences::infoForType(int32_t type) const
{
    const KesaSyncItemPtr item = itemForType(type);
    return item ? item->info() : platform::Value();
}

void KesaDocumentSyncPreferences::setInfoForType(const platform::Value& info, int32_t type)
{
    if (const KesaSyncItemPtr item = itemForType(type)) item->setInfo(info);
}

void KesaDocumentSyncPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    platform::ValueArray items;
    items.reserve(m_items.size());
    for (const KesaSyncItemPtr& item : m_items) items.emplace_back(item);
    coder.encodeObject(platform::Value(std::move(items)), u"items");
}

bool KesaDocumentSyncPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    if (!coder.containsValueForKey(u"items")) return true; // the default list made by the constructor
    const platform::Value items = coder.decodeObjectOfClasses({"NSArray", "KesaSyncItem"}, u"items");
    if (coder.hasFailed()) return false;
    m_items.clear();
    for (const platform::Value& value : items.toArray())
        if (auto item = value.toObject<KesaSyncItem>()) m_items.push_back(std::move(item));
    return true;
}

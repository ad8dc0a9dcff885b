/*
 * Keeps a document's ordered list of sync items, with lookup by type and archiving. Both
 * constructors fill the list from one builder, and decoding may then replace it. Reading and
 * writing a service's information go through the same search by type, so they act on the same item
 * and treat a missing type alike.
 */
#include "src/core/settings/KesaDocumentSyncPreferences.h"

#include "platform/foundation/files/DeclaredProperty.h"
#include "platform/foundation/values/KeyedArchiver.h"
#include "platform/foundation/values/KeyedUnarchiver.h"
#include "platform/foundation/values/PropertyTable.h"

struct KesaDocumentSyncPreferences::Declared {
    using C = KesaDocumentSyncPreferences;
    // An archive without the list keeps the default list the constructor made.
    static constexpr platform::DeclaredProperty<C, std::vector<KesaSyncItemPtr>> items{
        .key = "items", .member = &C::m_items, .archived = platform::Archived::YesIfPresent,
        .objectClass = "KesaSyncItem"};
    static constexpr platform::DeclaredProperties all{items};
};

// Seven null informations, so each service item starts with its flag false.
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
    // The flag follows from the information: a null Strava value gives an item with false, a
    // non-null one an item with true.
    auto service = [](KesaSyncItemType type, const platform::Value& info) {
        return KesaSyncItem::itemWithType(type, !info.isNull(), info);
    };
    // This order becomes the order of the list. The first and last items take no information, so
    // their flags are fixed whatever the arguments are.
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
            .computed<KesaDocumentSyncPreferences>(
                QString::fromLatin1(Declared::items.key), [](const KesaDocumentSyncPreferences& p) {
                    // The array is built anew on each read, so adding or removing entries in it
                    // leaves m_items alone.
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

// The first item of the type wins; a type that is not in the list gives null, which callers must
// check.
KesaSyncItemPtr KesaDocumentSyncPreferences::itemForType(int32_t type) const
{
    for (const KesaSyncItemPtr& item : m_items)
        if (item->type() == type) return item;
    return nullptr;
}

// A null result can mean a missing item or an item with null information; itemForType tells the
// two apart.
platform::Value KesaDocumentSyncPreferences::infoForType(int32_t type) const
{
    const KesaSyncItemPtr item = itemForType(type);
    return item ? item->info() : platform::Value();
}

// A type without an item is ignored: no item is added for it, so the information is dropped.
void KesaDocumentSyncPreferences::setInfoForType(const platform::Value& info, int32_t type)
{
    if (const KesaSyncItemPtr item = itemForType(type)) item->setInfo(info);
}

void KesaDocumentSyncPreferences::encodeWithCoder(platform::KeyedArchiver& coder) const
{
    Declared::all.encode(*this, coder);
}

// False reports a coder failure; the list may already have been replaced by then.
bool KesaDocumentSyncPreferences::initWithCoder(platform::KeyedUnarchiver& coder)
{
    Declared::all.decode(*this, coder);
    return !coder.hasFailed();
}

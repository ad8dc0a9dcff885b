#pragma once

#include "platform/foundation/values/Object.h"
#include "platform/foundation/values/Value.h"
#include "src/core/settings/KesaSyncItem.h"

#include <memory>
#include <vector>

namespace platform {
class KeyedArchiver;
class KeyedUnarchiver;
}

class KesaDocumentSyncPreferences;
using KesaDocumentSyncPreferencesPtr = std::shared_ptr<KesaDocumentSyncPreferences>;

// The document's list of sync items, in the order the sync manager shows them and queues the
// active ones.
class KesaDocumentSyncPreferences : public platform::Object {
public:
    // The default list without any service information.
    KesaDocumentSyncPreferences();
    // The default list with the given informations (null for none). The MapMyFitness information
    // is not used: the list has no item for it.
    KesaDocumentSyncPreferences(const platform::Value& garminConnectInfo, const platform::Value& suuntoMovescountInfo,
                                const platform::Value& stravaInfo, const platform::Value& runKeeperInfo,
                                const platform::Value& mapmyfitnessInfo, const platform::Value& withingsInfo,
                                const platform::Value& fitbitInfo);

    static std::vector<KesaSyncItemPtr> defaultItemsWithGarminConnectInfo(
        const platform::Value& garminConnectInfo, const platform::Value& suuntoMovescountInfo,
        const platform::Value& stravaInfo, const platform::Value& runKeeperInfo,
        const platform::Value& mapmyfitnessInfo, const platform::Value& withingsInfo,
        const platform::Value& fitbitInfo);

    const char* className() const override { return "KesaDocumentSyncPreferences"; }
    const platform::PropertyTable& propertyTable() const override;
    static const platform::PropertyTable& staticPropertyTable();

    void encodeWithCoder(platform::KeyedArchiver& coder) const;
    bool initWithCoder(platform::KeyedUnarchiver& coder);

    const std::vector<KesaSyncItemPtr>& items() const { return m_items; }
    KesaSyncItemPtr itemForType(int32_t type) const;
    platform::Value infoForType(int32_t type) const;
    void setInfoForType(const platform::Value& info, int32_t type);

private:
    struct Declared; // the stored properties (KesaDocumentSyncPreferences.cpp)

    std::vector<KesaSyncItemPtr> m_items;
};

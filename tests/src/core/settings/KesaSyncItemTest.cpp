#include "src/core/settings/SecretSettingsTestSupport.h"

#include "src/core/settings/KesaSyncItem.h"

#include "platform/foundation/ArchiveTypes.h"
#include "support/GoldenArchive.h"

namespace {

using SyncItemTest = SettingsTest;

// Stored items read and written again, and new ones of every storage form: the bytes are the ones
// the hand-written archiving produced. Web services hold only their secret's reference.
TEST_F(SyncItemTest, ArchivesStayByteIdentical)
{
    const auto folder = KesaSyncItem::itemWithURLs({platform::Value(platform::URL::fileURLWithPath("/data/runs"))},
                                                   true, platform::Value(platform::ValueArray{"fit", "gpx"}));
    const auto unknownType = KesaSyncItem::itemWithType(KesaSyncItemType(9), false,
                                                        platform::Value(platform::ValueDictionary{{"k", 1}}));
    testsupport::expectArchivesAsGolden<KesaSyncItem>(
        "settings/sync-items.archive", "KesaSyncItem",
        {{QStringLiteral("new"), std::make_shared<KesaSyncItem>()},
         {QStringLiteral("newFolder"), folder},
         {QStringLiteral("newWithingsWithoutInfo"), KesaSyncItem::itemWithType(KesaSyncItemTypeWithings, true, {})},
         {QStringLiteral("newUnknownType"), unknownType}},
        "settings/sync-items.golden.archive");
    testsupport::expectGoldenReadsBackUnchanged("settings/sync-items.golden.archive", "KesaSyncItem");
    EXPECT_EQ(secrets->count(), 0);
}

} // namespace

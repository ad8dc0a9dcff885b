#include "src/core/settings/SecretSettingsTestSupport.h"

#include "src/core/settings/KesaSyncItem.h"

#include "platform/foundation/values/ArchiveTypes.h"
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

// The type decides where the info lives, so it is read-only; the active flag and the info are
// settable and announced.
TEST_F(SyncItemTest, KeyValueTable)
{
    const auto item = KesaSyncItem::itemWithType(KesaSyncItemTypeStrava, false, {});
    QStringList changed;
    const auto note = [&](const QString& key, platform::Object*, const platform::ValueDictionary&, const void*) {
        if (!changed.contains(key)) changed << key;
    };
    auto active = item->addObserver(note, "active");
    auto setup = item->addObserver(note, "requiresSetup");
    item->setValueForKey(platform::Value(int64_t(KesaSyncItemTypeUserFolder)), QStringLiteral("type"));
    item->setValueForKey(platform::Value(true), QStringLiteral("active"));
    const platform::Value token(platform::ValueDictionary{{QStringLiteral("token"), platform::Value("t")}});
    item->setValueForKey(token, QStringLiteral("info"));
    EXPECT_EQ(changed, (QStringList{"active", "requiresSetup"}));
    EXPECT_EQ(item->type(), KesaSyncItemTypeStrava);
    EXPECT_TRUE(item->active());
    EXPECT_EQ(item->valueForKey(QStringLiteral("info")), token);
    EXPECT_EQ(secrets->count(), 1); // a web service's info went to the store
    item->removeObserver(active.get());
    item->removeObserver(setup.get());
}

} // namespace

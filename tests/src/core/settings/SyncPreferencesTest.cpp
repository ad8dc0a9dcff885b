/*
 * Exercises the list of sync items a document keeps and where each item's info is stored. Info for
 * web services goes to the shared secret store and the archive carries only a reference, while
 * folder info stays in the item. The tests therefore count the store's entries and search archive
 * bytes for the secret text, then read the archive back against the same store to see that the
 * reference still resolves.
 */
#include "src/core/settings/SecretSettingsTestSupport.h"

#include "src/core/settings/KesaDocumentSyncPreferences.h"

#include "platform/foundation/values/ArchiveTypes.h"

#include <QImage>
#include <QSet>

namespace {

platform::Value token(const char* text)
{
    return platform::Value(platform::ValueDictionary{{QStringLiteral("token"), platform::Value(text)}});
}

// The base class installs an empty in-memory store before each test, so the expected secret counts
// start from zero.
class SyncPreferencesTest : public SettingsTest {};

TEST_F(SyncPreferencesTest, DefaultListAndDerivedFlags)
{
    KesaDocumentSyncPreferences plain;
    std::vector<int> types;
    std::vector<bool> active;
    for (const auto& item : plain.items()) {
        types.push_back(item->type());
        active.push_back(item->active());
    }
    // Type 5 is absent from the default list, and only type 0 starts out active.
    EXPECT_EQ(types, (std::vector<int>{0, 1, 2, 3, 4, 6, 7, 8}));
    EXPECT_EQ(active, (std::vector<bool>{true, false, false, false, false, false, false, false}));
    EXPECT_TRUE(plain.infoForType(5).isNull());
    EXPECT_EQ(secrets->count(), 0);

    // Two tokens are passed but only one secret is stored: the "mmf" token has no item to belong
    // to and is dropped. The Strava item becomes active and needs no setup because it received
    // info.
    KesaDocumentSyncPreferences withStrava({}, {}, token("s"), {}, token("mmf"), {}, {});
    const auto strava = withStrava.itemForType(KesaSyncItemTypeStrava);
    EXPECT_TRUE(strava->active());
    EXPECT_FALSE(strava->requiresSetup());
    EXPECT_EQ(strava->info(), token("s"));
    EXPECT_TRUE(withStrava.infoForType(5).isNull()); // no MapMyFitness item
    EXPECT_EQ(secrets->count(), 1);

    struct Case {
        int type;
        bool auth, setup, always, resync;
    };
    // Types 9 and -1 lie outside the table on either side. They still ask for setup but need no
    // authentication, offer no resync and have no logo name.
    const Case cases[] = {{0, false, false, false, false}, {1, true, true, false, true}, {7, true, true, false, true},
                          {8, false, true, true, false},   {9, false, true, false, false}, {-1, false, true, false, false}};
    for (const Case& c : cases) {
        // The items are made without info, which is why all but type 0 report that setup is
        // required.
        KesaSyncItem item(KesaSyncItemType(c.type), false, {});
        EXPECT_EQ(item.requiresAuthentication(), c.auth) << c.type;
        EXPECT_EQ(item.requiresSetup(), c.setup) << c.type;
        EXPECT_EQ(item.alwaysShowsSetup(), c.always) << c.type;
        EXPECT_EQ(item.supportsResyncEverything(), c.resync) << c.type;
        EXPECT_EQ(item.logoName().isNull(), c.type < 0 || c.type > 8) << c.type;
    }
    // Every type of the table shows a logo of its own.
    QSet<QByteArray> logos;
    for (int type = 0; type <= 8; ++type) {
        const auto logo = KesaSyncItem(KesaSyncItemType(type), false, {}).logo();
        // This has to be fatal, since the next line dereferences the logo to read its pixels.
        ASSERT_TRUE(logo && !logo->isNull()) << type;
        // The set compares raw pixel bytes, so two types sharing one picture would leave fewer
        // than nine entries.
        logos.insert(QByteArray(reinterpret_cast<const char*>(logo->constBits()), logo->sizeInBytes()));
    }
    EXPECT_EQ(logos.size(), 9);
    EXPECT_FALSE(KesaSyncItem(KesaSyncItemType(9), false, {}).logo());
    // Every type has its texts in the English table; types outside the range have none.
    for (int type = 0; type <= 8; ++type) {
        const KesaSyncItem item(KesaSyncItemType(type), false, {});
        EXPECT_FALSE(item.name().isEmpty()) << type;
        EXPECT_FALSE(item.purpose().isEmpty()) << type;
        EXPECT_FALSE(item.setupTitle().isEmpty()) << type;
    }
    EXPECT_EQ(KesaSyncItem(KesaSyncItemTypeStrava, false, {}).name(), QStringLiteral("Strava"));
    EXPECT_TRUE(KesaSyncItem(KesaSyncItemType(9), false, {}).name().isNull());
}

TEST_F(SyncPreferencesTest, UserFolderItems)
{
    // A folder item without any URL is incomplete and asks for setup.
    EXPECT_TRUE(KesaSyncItem::itemWithURLs({}, false)->requiresSetup());
    const auto item = KesaSyncItem::itemWithURLs({platform::Value(platform::URL::fileURLWithPath("/data/runs"))}, true,
                                                 platform::Value(platform::ValueArray{"fit", "gpx"}));
    EXPECT_FALSE(item->requiresSetup());
    EXPECT_TRUE(item->active());
    EXPECT_EQ(item->infoDescription(), QStringLiteral("/data/runs"));
    EXPECT_TRUE(item->info().toDictionary().value(kKesaSyncItemIsFileImportInfoKey).toBool());
    EXPECT_TRUE(item->info().toDictionary().contains(kKesaSyncItemAcceptableFileExtensionsInfoKey));
    // When no extensions are given the key is left out of the dictionary altogether, not stored
    // with an empty value.
    EXPECT_FALSE(KesaSyncItem::itemWithURLs({}, false)->info().toDictionary().contains(
        kKesaSyncItemAcceptableFileExtensionsInfoKey));
    EXPECT_EQ(secrets->count(), 0); // folders are no secret

    const auto back = roundTrip(item, "KesaSyncItem");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->infoDescription(), QStringLiteral("/data/runs"));
}

TEST_F(SyncPreferencesTest, ServiceInfoIsKeptInTheSecretStoreOnly)
{
    auto prefs = std::make_shared<KesaDocumentSyncPreferences>();
    prefs->setInfoForType(token("garmin-secret"), KesaSyncItemTypeGarminConnect);
    // The default list has no item of this type, so the call stores nothing and the count below
    // stays at 1, for Garmin alone.
    prefs->setInfoForType(token("ignored"), KesaSyncItemTypeMapMyFitness);
    const QByteArray bytes = platform::KeyedArchiver::archivedData(platform::Value(prefs));
    EXPECT_FALSE(containsText(bytes, QStringLiteral("garmin-secret")));
    EXPECT_EQ(secrets->count(), 1);

    // The secret can only come from the store here, because the bytes were just shown not to
    // contain it. The same store must still be installed when the archive is read.
    const auto back = read<KesaDocumentSyncPreferences>(bytes, "KesaDocumentSyncPreferences", "root");
    ASSERT_TRUE(back);
    EXPECT_EQ(back->infoForType(KesaSyncItemTypeGarminConnect), token("garmin-secret"));
    // Both objects now refer to the same secret, so reading an archive makes no second entry. It
    // also means that clearing the info through one of them takes the secret away from the other.
    EXPECT_EQ(back->itemForType(KesaSyncItemTypeGarminConnect)->infoReference(),
              prefs->itemForType(KesaSyncItemTypeGarminConnect)->infoReference());

    // Clearing the info removes the secret.
    back->setInfoForType({}, KesaSyncItemTypeGarminConnect);
    EXPECT_EQ(secrets->count(), 0);
    EXPECT_TRUE(back->itemForType(KesaSyncItemTypeGarminConnect)->requiresSetup());
}

TEST_F(SyncPreferencesTest, OlderArchivesReadAsSpecifiedAndMoveClearInfoToTheStore)
{
    const QByteArray bytes = fixture("sync.archive");
    const auto noItems = read<KesaDocumentSyncPreferences>(bytes, "KesaDocumentSyncPreferences", "noItems");
    ASSERT_TRUE(noItems);
    // This object comes back with eight items, as many as a newly made one has.
    EXPECT_EQ(noItems->items().size(), 8u);

    const auto clear = read<KesaDocumentSyncPreferences>(bytes, "KesaDocumentSyncPreferences", "clearInfo");
    ASSERT_TRUE(clear);
    ASSERT_EQ(clear->items().size(), 2u);
    EXPECT_EQ(clear->infoForType(KesaSyncItemTypeStrava), token("strava-secret"));
    // Reading alone already files the secret: nothing has been written yet and the store holds one
    // entry.
    EXPECT_EQ(secrets->count(), 1);
    // Writing the object again replaces the clear text by the reference, and the second reading
    // must then find the token through the store.
    const QByteArray rewritten = platform::KeyedArchiver::archivedData(platform::Value(clear));
    EXPECT_FALSE(containsText(rewritten, QStringLiteral("strava-secret")));
    const auto again = read<KesaDocumentSyncPreferences>(rewritten, "KesaDocumentSyncPreferences", "root");
    EXPECT_EQ(again->infoForType(KesaSyncItemTypeStrava), token("strava-secret"));
}

} // namespace

/*
 * Pins down how file names are made: the base name built from date, location and prefix, the
 * replacement of characters that don't belong in a name, the check that a path stays in its
 * folder, and the numbering of laps and repeated names. Everything here works on strings and
 * in-memory activities, without writing files. An empty base name is the signal that an activity
 * can't be named, which the generator reports as a failure.
 */
#include "src/presentation/publishing/KesaPublishingNames.h"
#include "tests/scenes/PublishingFixtures.h"

#include <gtest/gtest.h>

namespace {

// Passed to baseName so that the written-out times hold on a machine in any time zone. The zone is
// built once, on first use, and lives until the program ends, so returning a reference is fine.
const platform::TimeZone& utc()
{
    static const platform::TimeZone zone = platform::TimeZone::utc();
    return zone;
}

} // namespace

TEST(PublishingNames, BaseNameFromDateLocationAndPrefix)
{
    mappane::TypedDocument document;
    const ActivityPtr located = publishingtest::fixtureRun(document, 20, QStringLiteral("Lakeside"));
    const ActivityPtr unlocated = publishingtest::fixtureRun(document, 20, QString());
    const struct {
        const char* name;
        // References to the two activities above, which outlive the table; nothing is copied.
        const ActivityPtr& activity;
        int32_t kind;
        QString prefix;
        QString expected;
    } cases[] = {
        {"date only", located, 0, QString(), "20260509-061320"},
        {"location appended for kind 1", located, 1, QString(), "20260509-061320_Lakeside"},
        {"kind 1 without a location: the date alone", unlocated, 1, QString(), "20260509-061320"},
        {"a prefix without a separator of its own", located, 0, QStringLiteral("run-"), "run-20260509-061320"},
        {"an empty prefix is none", located, 1, QStringLiteral(""), "20260509-061320_Lakeside"},
    };
    for (const auto& c : cases) {
        // New settings for each case, so a prefix or kind can't carry over. The location is joined
        // with '_', while a prefix goes in front exactly as given: "run-" makes
        // "run-20260509-061320".
        KesaDocumentPublishingPreferences settings;
        settings.setBaseFilenameKind(c.kind);
        settings.setFilenamePrefix(c.prefix);
        EXPECT_EQ(KesaPublishingNames::baseName(*c.activity, settings, utc()), c.expected) << c.name;
    }
    const ActivityPtr undated = Activity::activity();
    // Cleared explicitly, so the test doesn't depend on the date a new activity starts with.
    undated->setDate(std::nullopt);
    EXPECT_TRUE(KesaPublishingNames::baseName(*undated, KesaDocumentPublishingPreferences(), utc()).isEmpty());
}

TEST(PublishingNames, OutsideTextsStayInsideTheFolder)
{
    // 300 characters make 600 bytes. The 100 that remain make 200, so the limit counts bytes, and
    // the cut falls between characters.
    const QString longName(300, QChar(0x00E9)); // two bytes each in UTF-8
    // One character is replaced by one underscore, never dropped: "../x" has two leading dots and
    // a slash and becomes "___x". Dots are replaced at the start alone, so ".hidden.name" keeps
    // its second one.
    const struct {
        const char* name;
        QString raw;
        QString expected;
    } cases[] = {
        {"parent folder", "../x", "___x"},
        {"absolute path", "/etc/x", "_etc_x"},
        {"sub-folder", "a/b", "a_b"},
        {"backslash", "a\\b", "a_b"},
        {"control characters", QStringLiteral("a\tb\nc\x7f"), "a_b_c_"},
        {"leading dots only", ".hidden.name", "_hidden.name"},
        {"dots alone", "..", "__"},
        {"other letters kept", QStringLiteral("Zürich 日本"), QStringLiteral("Zürich 日本")},
        {"cut to whole characters", longName, QString(100, QChar(0x00E9))},
    };
    const QString folder = QStringLiteral("/tmp/pages");
    for (const auto& c : cases) {
        const QString safe = KesaPublishingNames::safeName(c.raw);
        EXPECT_EQ(safe, c.expected) << c.name;
        EXPECT_LE(safe.toUtf8().size(), KesaPublishingNames::kMaximumBaseBytes) << c.name;
        // The suffix is added after shortening: 200 bytes plus the 13 of "_activity.png" are 213,
        // below the 255 that common file systems allow.
        EXPECT_TRUE(KesaPublishingNames::staysInsideFolder(folder, safe + QStringLiteral("_activity.png"))) << c.name;
    }
    // Checks staysInsideFolder on raw names, independently of safeName. "a/b" is refused although
    // it lies below the folder, so a direct child is required.
    for (const char* unsafe : {"../x", "a/b", "", ".", "..", "/etc/passwd"})
        EXPECT_FALSE(KesaPublishingNames::staysInsideFolder(folder, QString::fromLatin1(unsafe))) << unsafe;
}

// Lap numbers are padded to two digits but not cut, so 123 keeps its three. The registry hands out
// the first claim unchanged and numbers repeats from 2.
TEST(PublishingNames, LapSuffixesAndOneNamePerActivityInARun)
{
    EXPECT_EQ(KesaPublishingNames::lapSuffix(1), QStringLiteral("_lap01"));
    EXPECT_EQ(KesaPublishingNames::lapSuffix(12), QStringLiteral("_lap12"));
    EXPECT_EQ(KesaPublishingNames::lapSuffix(123), QStringLiteral("_lap123"));
    KesaPublishingNames::Registry run;
    const QString a = QStringLiteral("20260509-061320");
    EXPECT_EQ(run.claimUnique(a), a);
    EXPECT_EQ(run.claimUnique(a), a + QStringLiteral("-2"));
    EXPECT_EQ(run.claimUnique(QStringLiteral("other")), QStringLiteral("other"));
    // The claim of another name in between has no effect on the count for this one.
    EXPECT_EQ(run.claimUnique(a), a + QStringLiteral("-3"));
}

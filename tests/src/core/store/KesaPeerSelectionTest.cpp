/*
 * Tests how peer activities are chosen by a numbered option and a number that means days or a
 * count. A table of cases runs two small lists of known ages against a fixed present, and each
 * result is compared in content and order. No value and an empty list are different answers.
 */
#include "src/core/store/KesaPeerSelection.h"

#include "src/core/store/StoreTestSupport.h"

#include <gtest/gtest.h>

namespace {

const platform::Date kPeerNow(800000000.0);

// A day is 86400 s, so 30 days ago is 800000000 - 2592000 = 797408000.
ActivityPtr peerDaysAgo(double days)
{
    return storetest::makeActivity(0, kPeerNow.timeIntervalSinceReferenceDate - days * 86400.0);
}

TEST(KesaPeerSelection, OptionsChooseByAgeOrNumber)
{
    // Document order differs from date order: 40, 35 and 50 days old.
    const ActivityPtr a = peerDaysAgo(40), b = peerDaysAgo(35), c = peerDaysAgo(50);
    const std::vector<ActivityPtr> old{a, b, c};
    // These are out of date order too, and one lies on the 30-day limit to the second.
    const ActivityPtr d = peerDaysAgo(10), e = peerDaysAgo(2), exactly = peerDaysAgo(30);
    const std::vector<ActivityPtr> recent{d, e, exactly};

    using List = std::optional<std::vector<ActivityPtr>>;
    struct Case {
        const char* what;
        // A reference, so the lists must outlive the table.
        const std::vector<ActivityPtr>& activities;
        int64_t option, number;
        List expected;
    };
    // When nothing fits, option 3 answers an empty list, but options 1, 2 and 4 answer no value.
    const Case cases[] = {
        {"everything, document order", old, 0, 0, List{{a, b, c}}},
        {"all older than 30 days, oldest first", old, 1, 30, List{{c, a, b}}},
        {"none older (the oldest is exactly 30 days old): nothing", recent, 1, 30, std::nullopt},
        {"older than 3 days", recent, 1, 3, List{{exactly, d}}},
        {"all but the newest 1", old, 2, 1, List{{c, a}}},
        {"no more than N: nothing", old, 2, 3, std::nullopt},
        {"newer than 30 days: none", old, 3, 30, List{std::vector<ActivityPtr>{}}},
        {"newer than 30 days: all, oldest first", recent, 3, 31, List{{exactly, d, e}}},
        {"newer than 30 days; exactly 30 days is neither", recent, 3, 30, List{{d, e}}},
        {"the newest 2, oldest first", old, 4, 2, List{{a, b}}},
        {"the newest 5 of 3: document order", old, 4, 5, List{{a, b, c}}},
        {"the newest 0: nothing", old, 4, 0, std::nullopt},
        {"an unknown option", old, 7, 1, std::nullopt},
    };
    for (const Case& k : cases)
        EXPECT_EQ(KesaPeerSelection::activitiesMatchingSelectionOption(k.activities, k.option, k.number, kPeerNow), k.expected)
            << k.what;
}

} // namespace

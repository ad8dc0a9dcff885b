/*
 * Checks that the connection options take their message cap from the preferences, while the other
 * limits and timeouts have fixed expected values.
 */
#include "src/core/peer/KesaNetworkConnectionOptions.h"
#include "src/core/settings/AppPreferences.h"

#include <gtest/gtest.h>

TEST(KesaNetworkConnectionOptions, TheMessageCapIsASetting)
{
    AppPreferences& preferences = AppPreferences::sharedPreferences();
    const int64_t kept = preferences.peerExchangeMaximumMessageSize();
    EXPECT_EQ(kept, int64_t(64) << 20);
    EXPECT_EQ(kesaNetworkConnectionOptions(preferences).limits.maxMessageSize, qsizetype(64) << 20);
    preferences.setPeerExchangeMaximumMessageSize(1 << 20);
    EXPECT_EQ(kesaNetworkConnectionOptions(preferences).limits.maxMessageSize, qsizetype(1) << 20);
    // Zero does not mean unlimited or nothing allowed; it falls back to 64 MiB.
    preferences.setPeerExchangeMaximumMessageSize(0);
    EXPECT_EQ(kesaNetworkConnectionOptions(preferences).limits.maxMessageSize, qsizetype(64) << 20);
    // The preferences are shared, so the old value is put back for later tests.
    preferences.setPeerExchangeMaximumMessageSize(kept);
    const platform::PeerConnectionOptions options = kesaNetworkConnectionOptions(preferences);
    EXPECT_EQ(options.limits.maxPendingRequests, 16);
    EXPECT_EQ(options.firstFrameTimeout, 10);
    EXPECT_EQ(options.frameTimeout, 30);
    EXPECT_EQ(options.replyTimeout, 120);
}

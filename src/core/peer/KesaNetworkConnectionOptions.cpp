/*
 * Builds the transport options for one connection, replacing the default message cap only when the
 * settings hold a positive one.
 */
#include "src/core/peer/KesaNetworkConnectionOptions.h"

#include "src/core/settings/AppPreferences.h"

platform::PeerConnectionOptions kesaNetworkConnectionOptions(const AppPreferences& preferences)
{
    platform::PeerConnectionOptions options;
    const int64_t cap = preferences.peerExchangeMaximumMessageSize();
    if (cap > 0) options.limits.maxMessageSize = qsizetype(cap);
    return options;
}

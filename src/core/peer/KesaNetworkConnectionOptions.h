#pragma once

#include "platform/network/PeerConnection.h"

class AppPreferences;

// The caps and waits of the exchange's connections: the transport's (PeerConnectionOptions) with
// the message cap of the settings (peerExchangeMaximumMessageSize; a value of 0 or less keeps the
// transport's 64 MiB). Main thread, like the settings.
platform::PeerConnectionOptions kesaNetworkConnectionOptions(const AppPreferences& preferences);

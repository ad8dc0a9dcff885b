#pragma once

// The keys of the Garmin Connect authorisation dictionary: the account's user name and password,
// as the login sheet collects them. The dictionary is a credential: it lives in the SecretStore
// (through the sync item) and is never logged.
inline constexpr const char* kBRGarminConnectAccessInfoNameKey = "kBRGarminConnectAccessInfoNameKey";
inline constexpr const char* kBRGarminConnectAccessInfoPasswordKey = "kBRGarminConnectAccessInfoPasswordKey";

// The settings of the online world: the web server ("WorldHost", "WorldPort", port 80 when
// absent) and the two salts of the request checksum ("WorldSalt1", 20 characters, hashed before
// the values; "WorldSalt2", 19 characters, hashed after them), and the store's host name
// ("WorldStoreHost"). They are read from the application's settings, never built in and never
// logged. Any thread.
#pragma once

#include "Utilities/FString.h"

#include <cstdint>
#include <vector>

struct WorldSettings {
    FString host;
    std::int32_t port = 80;
    FString leadSalt;
    FString trailSalt;
    FString storeHost;

    // Whether requests can be sent: a host and two salts of the right lengths.
    bool complete() const;
};

// The settings as configured now; a salt of the wrong length is left empty (and reported
// without its text).
WorldSettings readWorldSettings();

// The request checksum: SHA-1 of the lead salt, the values in order and the trail salt, each
// fed as one byte per UTF-16 unit ("-" for units of 128 and above), without separators; 40
// lower-case hexadecimal digits.
FString computeRequestChecksum(const WorldSettings& settings, const std::vector<FString>& values);
FString computeChecksum(const WorldSettings& settings, const FString& text);

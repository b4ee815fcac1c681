/*
 * Gathers the world server's settings into one value and hashes request data between its two
 * salts. Each call of readWorldSettings reads the settings afresh, and complete() tells whether
 * the result is enough to send with. The checksum functions do not test this: they hash with
 * whatever salts they are given, empty ones included.
 */
#include "World/Records/WorldSettings.h"

#include "Utilities/FLog.h"
#include "Utilities/FSha1Digest.h"
#include "Utilities/FUtilPlatformServices.h"

namespace {

constexpr std::size_t k_leadSaltLength = 20;
constexpr std::size_t k_trailSaltLength = 19;

FString salt(const char16_t* name, std::size_t length) {
    const FSharedPtr<FString> value = readSetting(name);
    if (!value) return FString();
    if (value->size() != length) {
        F_LOG(Warn) << "the setting " << FString(name) << " is not " << static_cast<int>(length) << " characters";
        return FString();
    }
    return *value;
}

}  // namespace

bool WorldSettings::complete() const {
    // A salt that salt() rejected is empty, so it fails here by its length. storeHost is not
    // tested: a missing store name does not stop requests.
    return !host.empty() && port > 0 && port <= 65535 && leadSalt.size() == k_leadSaltLength &&
           trailSalt.size() == k_trailSaltLength;
}

WorldSettings readWorldSettings() {
    WorldSettings settings;
    if (const FSharedPtr<FString> host = readSetting(u"WorldHost")) settings.host = *host;
    if (const FSharedPtr<FString> port = readSetting(u"WorldPort"); port && !port->empty())
        settings.port = stringToInt(port->toAsciiString().c_str());
    settings.leadSalt = salt(u"WorldSalt1", k_leadSaltLength);
    settings.trailSalt = salt(u"WorldSalt2", k_trailSaltLength);
    if (const FSharedPtr<FString> store = readSetting(u"WorldStoreHost")) settings.storeHost = *store;
    return settings;
}

FString computeRequestChecksum(const WorldSettings& settings, const std::vector<FString>& values) {
    return sha1Hex(settings.leadSalt, values, settings.trailSalt);
}

FString computeChecksum(const WorldSettings& settings, const FString& text) {
    return sha1Hex(settings.leadSalt, text, settings.trailSalt);
}

// Feeds damaged saved files to the user-data loader: the first byte chooses whether the
// integrity file matches the bytes (so the document itself is read) or is the input's last 20
// bytes. A damaged file must read as absent and leave the record as it was; nothing may raise.
#include "Agnostic/Model/GMRUserData.h"
#include "Modules/Files/FDirectoryArchive.h"
#include "Utilities/FString.h"
#include "Utilities/FUtilPlatformServices.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

// The user-data folder at a path found once.
class MadeFolder : public FDirectoryArchive {
public:
    explicit MadeFolder(FString root) : FDirectoryArchive(k_userData, u"Glintmoor"), m_root(std::move(root)) {}
    FString rootPath() const override { return m_root; }

private:
    FString m_root;
};

struct Folder {
    Folder() {
        root = std::filesystem::temp_directory_path() / ("glintmoor-fuzz-save-" + std::to_string(::getpid()));
        std::filesystem::create_directories(root);
        setenv("HOME", root.c_str(), 1);
        setenv("XDG_DATA_HOME", (root / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (root / "config").c_str(), 1);
        folder = root / "data" / "Kavro" / "Glintmoor";
        std::filesystem::create_directories(folder);
        // The user-data mount finds (and makes) its folder chain on every access; here the folder
        // is made once and named as the mount names it.
        const FString path = FDirectoryArchive(FDirectoryArchive::k_userData, applicationName()).rootPath();
        data.worker().startWith(FSharedPtr<FFileArchive>::wrap(new MadeFolder(path)), GSSaveSalts::fromSettings());
    }
    ~Folder() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    void write(const char* name, const std::string& bytes) const {
        std::ofstream(folder / name, std::ios::binary | std::ios::trunc) << bytes;
    }

    std::filesystem::path root;
    std::filesystem::path folder;
    GMRUserData data;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
    static Folder folder;
    if (size == 0) return 0;
    const bool matching = bytes[0] & 1;
    std::string file(reinterpret_cast<const char*>(bytes) + 1, size - 1);
    std::string checksum;
    if (matching) {
        const std::vector<std::uint8_t> digest = folder.data.worker().digestOf(file);
        checksum.assign(digest.begin(), digest.end());
    } else if (file.size() >= 20) {
        checksum = file.substr(file.size() - 20);
        file.resize(file.size() - 20);
    }
    for (const char* name : {"p0.xml", "settings.xml", "profiles.xml"}) {
        folder.write(name, file);
        folder.write((std::string(name) + ".crc").c_str(), checksum);
    }
    try {
        GMRPlayerProfile profile;
        profile.setProfileName(u"kept");
        if (!loadSaveFile(folder.data.profileAccess(), u"p0.xml", profile) && profile.getProfileName() != u"kept") {
            std::abort();  // a rejected file changed the record
        }
        profile.getUnlockedOutfits(1, 5);
        GameSettings settings(&folder.data);
        settings.load();
        loadSaveFile(folder.data.indexAccess(), u"profiles.xml", folder.data.profileManager());
        folder.data.profileManager().getCurrentProfile();
    } catch (...) {
        std::abort();  // reading user files never raises
    }
    return 0;
}

/*
 * Turns the option lists of a base-avatar file into a skin and models placed in an avatar's part
 * slots. The constructor fills a map from category to file paths, and the description holds the
 * chosen index into five of those lists. A full rebuild and a single-category switch both look up
 * a path this way, then load the model and swap it into its slot through the owner-thread calls.
 * The lists must be read before either can dress anything.
 */
#include "Agnostic/Avatars/AvatarAssembly.h"

#include "Agnostic/Avatars/GameDataFile.h"
#include "Stage/AGModel.h"
#include "Stage/AGResource.h"
#include "Stage/AGSkin.h"

namespace {

// The base-avatar file's arrays in reading order, with their categories.
constexpr std::pair<const char*, std::int32_t> k_arrays[] = {
    {"rigg", AvatarAssembly::k_rigg},
    {"head", AvatarAssembly::k_head},
    {"eye_left", AvatarAssembly::k_eyeLeft},
    {"eye_right", AvatarAssembly::k_eyeRight},
    {"Hairstyles_Options", AvatarAssembly::k_hairstyle},
    {"Eyewear_Options", AvatarAssembly::k_eyewear},
    {"Tops_Options", AvatarAssembly::k_top},
    {"Bottoms_Options", AvatarAssembly::k_bottom},
    {"Footwear_Options", AvatarAssembly::k_footwear},
};

// options() returns a reference, so a category without a list needs an object that outlives the
// call.
const std::vector<std::string> k_noOptions;

}  // namespace

AvatarAssembly::AvatarAssembly(FEngine* engine, const AvatarVisualRecord& description)
    : m_description(description), m_engine(engine) {
    // Without a file the map stays empty, and rebuild() later returns at its rigg check.
    if (!gamedata::namesNoFile(m_description.m_baseAvatar)) buildFromParts(m_description.m_baseAvatar);
}

AvatarAssembly::~AvatarAssembly() {
    m_options.clear();
    if (m_tracked.load()) untrack();
}

// The arrays are gathered in a local map and moved in at the end, so an error thrown midway leaves
// the options empty rather than partly filled.
void AvatarAssembly::buildFromParts(const FString& baseAvatarPath) {
    m_options.clear();
    std::unique_ptr<FXmlSerializer> reader = gamedata::open(baseAvatarPath);
    std::map<std::int32_t, std::vector<std::string>> options;
    for (const auto& [name, category] : k_arrays) options[category] = gamedata::readTextArray(*reader, name);
    m_options = std::move(options);
}

// The reference points into m_options, so don't keep it across another buildFromParts().
const std::vector<std::string>& AvatarAssembly::options(std::int32_t category) const {
    const auto it = m_options.find(category);
    return it == m_options.end() ? k_noOptions : it->second;
}

// Slot numbers differ from category numbers: k_top is category 6 but goes to slot 5.
int AvatarAssembly::partSlot(std::int32_t category) {
    switch (category) {
        case k_head:
            return 2;
        case k_eyeLeft:
            return 3;
        case k_eyeRight:
            return 4;
        case k_hairstyle:
            return 0;
        case k_eyewear:
            return k_eyewearPart;
        case k_top:
            return 5;
        case k_bottom:
            return 6;
        case k_footwear:
            return 8;
        default:
            return -1;
    }
}

bool AvatarAssembly::isNoEyewear(const std::string& path) {
    return path == k_noEyewearMale || path == k_noEyewearFemale;
}

// Every category not named here falls through to footwear, so callers must pass only 4 to 8.
std::int32_t& AvatarAssembly::optionIndex(std::int32_t category) {
    switch (category) {
        case k_hairstyle:
            return m_description.m_hairstyle;
        case k_eyewear:
            return m_description.m_eyewear;
        case k_top:
            return m_description.m_top;
        case k_bottom:
            return m_description.m_bottom;
        default:
            return m_description.m_footwear;
    }
}

void AvatarAssembly::dress(const std::string& model, int part) {
    auto* loaded = static_cast<AGModel*>(AGResourceManager::instance()->get(model, nullptr, ResourceKind::model));
    removePartOnOwnerThread(part);
    attachPartOnOwnerThread(loaded, part);
}

void AvatarAssembly::rebuild() {
    const std::vector<std::string>& rigg = options(k_rigg);
    if (rigg.empty()) return;
    // The new skin reaches the avatar (and the old one goes back) on the drawing thread, ahead
    // of the parts dressed below.
    setSkinOnOwnerThread(
        static_cast<AGSkin*>(AGResourceManager::instance()->get(rigg[0], nullptr, ResourceKind::skin)));
    // Head and eyes have no index in the description: the first entry is used.
    for (const std::int32_t category : {k_head, k_eyeLeft, k_eyeRight}) {
        const std::vector<std::string>& list = options(category);
        if (!list.empty()) dress(list[0], partSlot(category));
    }
    for (const std::int32_t category : {k_hairstyle, k_eyewear, k_top, k_bottom, k_footwear}) {
        const std::vector<std::string>& list = options(category);
        const std::int32_t index = optionIndex(category);
        // With three entries, indexes 0 to 2 dress the slot; 3 or -1 skips the category.
        if (index < 0 || static_cast<std::size_t>(index) >= list.size()) continue;
        const std::string& entry = list[static_cast<std::size_t>(index)];
        if (category == k_eyewear && isNoEyewear(entry)) continue;
        dress(entry, partSlot(category));
    }
}

void AvatarAssembly::changePart(std::int32_t category, std::int32_t index) {
    // This range test relies on the five switchable categories being consecutive enum values.
    if (category < k_hairstyle || category > k_footwear) return;
    std::int32_t& current = optionIndex(category);
    if (index == current) return;
    // Writes through the reference into m_description, so getVisual() returns the new choice.
    current = index;
    const std::vector<std::string>& list = options(category);
    if (index < 0 || static_cast<std::size_t>(index) >= list.size()) return;
    const std::string& entry = list[static_cast<std::size_t>(index)];
    // The no-eyewear entry hides the part instead of loading its model.
    if (category == k_eyewear && isNoEyewear(entry)) {
        hidePart11OnOwnerThread();
        return;
    }
    dress(entry, partSlot(category));
}

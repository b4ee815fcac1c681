// AvatarAssembly: a 3D figure dressed from an avatar description. The description's base-avatar
// file names the body's skin ("rigg"), head and eyes and lists the models of five categories
// (hairstyles, eyewear, tops, bottoms, footwear); the assembly loads the skin, puts head, eyes
// and the chosen model of each category into the avatar's part slots and can switch one
// category while the figure is shown. The avatar editor reads the option lists.
//
// Base-avatar file (XML, document element "root"): nine array elements "rigg", "head",
// "eye_left", "eye_right", "Hairstyles_Options", "Eyewear_Options", "Tops_Options",
// "Bottoms_Options", "Footwear_Options", each with a "count" attribute and children "_0", "_1",
// ... holding file paths. Every element must be present; one without "count" lists nothing.
//
// Threads: construction and the first rebuild before the figure joins a scene; changePart on
// the application thread while it is shown. Part changes go through the avatar's owner-thread
// twins.
#pragma once

#include "PlayerData/AvatarVisualRecord.h"
#include "Stage/AGAvatar.h"
#include "Utilities/FBase.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class FEngine;

class AvatarAssembly : public AGAvatar, public FBase {
public:
    // Option-list categories.
    enum Category : std::int32_t {
        k_head = 0,
        k_rigg = 1,
        k_eyeLeft = 2,
        k_eyeRight = 3,
        k_hairstyle = 4,
        k_eyewear = 5,
        k_top = 6,
        k_bottom = 7,
        k_footwear = 8,
    };
    static constexpr const char* k_noEyewearMale =
        "database/avatar/male/eyewear/_offline/gameshows/chm_eyes_noeyewear_mat0001.mdl";
    static constexpr const char* k_noEyewearFemale =
        "database/avatar/female/eyewear/_offline/gameshows/chf_eyes_noeyewear_mat0001.mdl";

    // Reads the description's base-avatar file unless it names none ("NULL" or empty). Nothing
    // is loaded into the part slots yet.
    AvatarAssembly(FEngine* engine, const AvatarVisualRecord& description);
    ~AvatarAssembly() override;

    // Empties the option lists and reads them from the base-avatar file (the resource prefix +
    // path). A missing file raises the game data loaders' error, a malformed one the
    // serializer's.
    void buildFromParts(const FString& baseAvatarPath);
    // Loads the skin and every part from the option lists; nothing without a rigg.
    void rebuild() override;
    // Switches one of categories 4 to 8 to another option.
    void changePart(std::int32_t category, std::int32_t index);

    const std::vector<std::string>& options(std::int32_t category) const;
    AvatarVisualRecord getVisual() const { return m_description; }
    FEngine* engine() const { return m_engine; }

    // The avatar part slot a category dresses, -1 for the rigg.
    static int partSlot(std::int32_t category);
    static bool isNoEyewear(const std::string& path);

protected:
    // The description's option index of categories 4 to 8.
    std::int32_t& optionIndex(std::int32_t category);

    std::map<std::int32_t, std::vector<std::string>> m_options;
    AvatarVisualRecord m_description;
    FEngine* m_engine;

private:
    // Loads the model and puts it into the slot in place of the one there.
    void dress(const std::string& model, int part);
};

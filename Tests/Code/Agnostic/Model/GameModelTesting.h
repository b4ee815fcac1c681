// The game model's test fixture: a user folder (which the file module mounts, so the game's data
// files are written there), the engine with its file module and a seeded random service, and
// helpers that write the opponent table, avatar descriptions and guest lists.
#pragma once

#include "Agnostic/Model/GMRGameModel.h"
#include "Support/Engine/SaveFileTesting.h"
#include "Modules/Core/FEngine.h"
#include "Modules/Files/FFileModule.h"
#include "Modules/Core/FRandomModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace modeltesting {

struct Opponent {
    std::string aiXml;
    std::int32_t buzzerSpeed = 5;
    std::int32_t questionStrength = 5;
    std::int32_t bigBoardStrength = 5;
    std::string bio = "Bio";
};

inline std::string element(const std::string& name, const std::string& text) {
    return "<" + name + ">" + text + "</" + name + ">";
}

inline std::string opponentXml(const Opponent& o) {
    return element("AIxml", o.aiXml) + element("BuzzerSpeed", std::to_string(o.buzzerSpeed)) +
           element("QuestionStrength", std::to_string(o.questionStrength)) +
           element("BigBoardStrength", std::to_string(o.bigBoardStrength)) + element("String_Bio", o.bio);
}

inline std::string episodesXml(const std::vector<std::vector<Opponent>>& episodes) {
    std::string xml = "<root><Episodes count=\"" + std::to_string(episodes.size()) + "\">";
    for (std::size_t e = 0; e < episodes.size(); ++e) {
        std::string inner;
        for (std::size_t o = 0; o < episodes[e].size(); ++o)
            inner += element("_" + std::to_string(o), opponentXml(episodes[e][o]));
        const std::string head = "<_" + std::to_string(e) + " count=\"" + std::to_string(episodes[e].size()) + "\"";
        xml += inner.empty() ? head + " />" : head + ">" + inner + "</_" + std::to_string(e) + ">";
    }
    return xml + "</Episodes></root>";
}

inline std::string visualXml(const std::string& name, const std::string& base, std::int32_t hair) {
    return "<root>" + element("Name", name) + element("Base_Avatar", base) + element("Anim_Kit", "Kit.xml") +
           element("Id_Hairstyle", std::to_string(hair)) + element("Id_Eyewear", "0") + element("Id_Top", "1") +
           element("Id_Bottom", "2") + element("Id_Footwear", "3") + "</root>";
}

inline const std::string k_male = "Database/Avatar/BaseAvatar/ChM_GMR_BaseAvatar0002.xml";
inline const std::string k_female = "Database/Avatar/BaseAvatar/ChF_GMR_BaseAvatar0002.xml";

class GameModelTest : public savetesting::UserFolderTest {
protected:
    GameModelTest() {
        m_model = std::make_unique<GMRGameModel>(nullptr);
        m_model->worker().start();
        m_model->loadUserData();
    }

    GMRGameModel& model() { return *m_model; }
    FRandomService& random() { return *getService<FRandomService>(FEngine::k_slotRandom); }

    // An opponent table of `shows` episodes of two opponents each: opponent o of episode e has
    // the avatar file "database/AI/e<e>o<o>.xml" (named "E<e>O<o>", hairstyle e) and the
    // strengths 1 + (e + o) % 10, 1 + (e + 2o) % 10, 10 - (e % 10).
    void writeShows(std::int32_t shows) {
        std::vector<std::vector<Opponent>> episodes(static_cast<std::size_t>(shows));
        for (std::int32_t e = 0; e < shows; ++e) {
            for (std::int32_t o = 0; o < 2; ++o) {
                const std::string stem = "e" + std::to_string(e) + "o" + std::to_string(o);
                episodes[e].push_back({"database/AI/" + stem + ".xml", strength(e, o, 0), strength(e, o, 1),
                                       strength(e, o, 2), "Bio" + stem});
                write("database/AI/" + stem + ".xml",
                      visualXml("E" + std::to_string(e) + "O" + std::to_string(o), o == 0 ? k_female : k_male, e));
            }
        }
        write("database/AI/GMR_AIs.xml", episodesXml(episodes));
    }
    static std::int32_t strength(std::int32_t episode, std::int32_t opponent, std::int32_t which) {
        if (which == 0) return 1 + (episode + opponent) % 10;
        if (which == 1) return 1 + (episode + 2 * opponent) % 10;
        return 10 - episode % 10;
    }

    // A current profile whose avatar is named `name`.
    void makeProfile(const char16_t* name) {
        ASSERT_TRUE(model().profileManager().createProfile(name));
        model().profileManager().getCurrentProfile()->getAvatarVisual().m_name = name;
    }

    FEngine m_engine;
    FFileModule m_files;
    FRandomModule m_random;
    std::unique_ptr<GMRGameModel> m_model;
};

}  // namespace modeltesting

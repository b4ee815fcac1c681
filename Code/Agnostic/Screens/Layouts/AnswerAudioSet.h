#pragma once

#include "Agnostic/Screens/Layouts/AssetSet.h"

#include <optional>
#include <string>
#include <tuple>

namespace layouts {

// The voice clips of the host naming each question's right answer: question number -> sound id.
class AnswerAudioSet : public GeneratedAssetSet<1, 0, NameIdMap> {
public:
    // The clip's object id, or none for a question without a clip.
    std::optional<std::int16_t> findAnswerClip(const std::string& questionNumber) const {
        return findNamedId(std::get<0>(m_set.maps), questionNumber);
    }
};

}  // namespace layouts

#pragma once

#include "Agnostic/Screens/Layouts/AssetSet.h"

#include <optional>
#include <string>
#include <tuple>

namespace layouts {

// The voice clips of the host reading each question: question number -> sound id.
class QuestionAudioSet : public GeneratedAssetSet<13, 0, NameIdMap> {
public:
    // The clip's object id, or none for a question without a clip.
    std::optional<std::int16_t> findQuestionClip(const std::string& questionNumber) const {
        return findNamedId(std::get<0>(m_set.maps), questionNumber);
    }
};

}  // namespace layouts

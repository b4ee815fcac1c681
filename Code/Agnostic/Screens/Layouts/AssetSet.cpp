#include "AssetSet.h"

namespace layouts {
namespace {

std::optional<std::int16_t> findId(const NameIdMap& map, const std::string& name) {
    const auto found = map.find(name);
    if (found == map.end()) return std::nullopt;
    return found->second;
}

ObjectHandle findHandle(const NameHandleMap& map, const std::string& name) {
    const auto found = map.find(name);
    return found == map.end() ? ObjectHandle() : found->second;
}

}  // namespace

std::optional<std::int16_t> AnswerAudioSet::findAnswerClip(const std::string& questionNumber) const {
    return findId(std::get<0>(m_set.maps), questionNumber);
}

std::optional<std::int16_t> QuestionAudioSet::findQuestionClip(const std::string& questionNumber) const {
    return findId(std::get<0>(m_set.maps), questionNumber);
}

ObjectHandle SharedTextSet::findBiography(const std::string& name) const {
    return findHandle(std::get<0>(m_set.maps), name);
}

ObjectHandle HeadIconSet::findHeadIcon(const std::string& name) const {
    return findHandle(std::get<0>(m_set.maps), name);
}

ObjectHandle ClothingIconSet::findClothingIcon(const std::string& name) const {
    return findHandle(std::get<0>(m_set.maps), name);
}

}  // namespace layouts

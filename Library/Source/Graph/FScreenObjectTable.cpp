#include "Graph/FScreenObjectTable.h"

ScreenObjectTable::~ScreenObjectTable() {
    clear();
    untrack();
}

void ScreenObjectTable::clear() {
    m_texts.clear();
    m_assets.clear();
    m_objects.clear();
}

FScreenObject findScreenObjectById(const ScreenObjectTable& table, std::int32_t id) {
    const std::uint32_t key = ScreenObjectTable::keyOf(id);
    FScreenObject found;
    if (const auto asset = table.m_assets.find(key); asset != table.m_assets.end()) {
        found.asset = asset->second;
    } else if (const auto text = table.m_texts.find(key); text != table.m_texts.end()) {
        found.text = text->second;
    }
    return found;
}

FSharedPtr<FString> findTextEntryById(const ScreenObjectTable& table, std::int32_t id) {
    const auto text = table.m_texts.find(ScreenObjectTable::keyOf(id));
    return text == table.m_texts.end() ? FSharedPtr<FString>() : text->second;
}

FSceneObject2DRef findScreenWidgetById(const ScreenObjectTable& table, std::uint32_t id) {
    const auto object = table.m_objects.find(id);
    return object == table.m_objects.end() ? FSceneObject2DRef() : object->second;
}

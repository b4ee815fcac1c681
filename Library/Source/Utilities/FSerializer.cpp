#include "Utilities/FSerializer.h"

FSerializer::~FSerializer() = default;

const FSerializer& FSerializer::root() const {
    const FSerializer* s = this;
    while (s->m_parent) s = s->m_parent;
    return *s;
}

void FSerializer::setOption(std::int32_t key, std::int32_t* value) {
    const_cast<FSerializer&>(root()).m_options.emplace(key, value);
}

std::int32_t* FSerializer::getOption(std::int32_t key) const {
    const auto& options = root().m_options;
    const auto it = options.find(key);
    return it == options.end() ? nullptr : it->second;
}

void serializeInt(FSerializer& serializer, const char* name, std::int32_t& value) {
    if (serializer.m_reading == 1) {
        std::int32_t read = 0;
        serializer.readInt(name, read);
        value = read;
    } else {
        serializer.writeInt(name, value);
    }
}

void serializeIntArray(FSerializer& serializer, const char* name, std::vector<std::int32_t>& values) {
    std::int32_t count = static_cast<std::int32_t>(values.size());
    serializer.beginArray(name, count);
    ArrayElementCursor cursor(serializer);
    if (serializer.m_reading == 1) {
        values.clear();
        // A tolerant reader goes on past a missing element: the count is the data's word, and
        // reading stops at the first element it lacks.
        for (std::int32_t i = 0; i < count && serializer.m_complete; ++i) {
            std::int32_t value = 0;
            cursor.read(value);
            if (serializer.m_complete) values.push_back(value);
        }
    } else {
        for (std::int32_t& value : values) cursor.write(value);
    }
    serializer.endArray(name);
}

std::string ArrayElementCursor::nextName() { return "_" + std::to_string(m_index++); }

void ArrayElementCursor::read(std::int32_t& value) { serializeInt(m_serializer, nextName().c_str(), value); }

void ArrayElementCursor::write(std::int32_t& value) {
    if (m_serializer.m_reading == 1) return;
    read(value);
}

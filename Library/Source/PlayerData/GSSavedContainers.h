// The container layout of saved user files. A list is an element with the attribute "count"
// and the children "_0", "_1", ...; a map adds, per entry i in ascending key order, "_i" with
// the key and "_iv" with the value; a record is a section holding the record's own elements.
// Reading empties the container first, reads "count" children (none when the attribute is
// absent) and keeps the first value of a repeated key.
#pragma once

#include "Utilities/FSerializer.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gssaved {

inline std::string elementName(std::int32_t index, const char* suffix = "") {
    return "_" + std::to_string(index) + suffix;
}

inline void serializeValue(FSerializer& serializer, const char* name, std::int32_t& value) {
    serializeInt(serializer, name, value);
}

inline void serializeValue(FSerializer& serializer, const char* name, bool& value) {
    if (serializer.m_reading == 1) {
        serializer.readBool(name, value);
    } else {
        serializer.writeBool(name, value);
    }
}

inline void serializeValue(FSerializer& serializer, const char* name, FString& value) {
    if (serializer.m_reading == 1) {
        serializer.readString(name, value);
    } else {
        serializer.writeString(name, value);
    }
}

// A record held through a shared handle; reading makes a new record.
template <class Record>
void serializeValue(FSerializer& serializer, const char* name, FSharedPtr<Record>& record) {
    if (serializer.m_reading == 1) record = FSharedPtr<Record>::wrap(new Record);
    std::int32_t count = -1;
    serializer.beginArray(name, count);
    record->serialize(serializer);
    serializer.endArray(name);
}

template <class Value>
void serializeValue(FSerializer& serializer, const char* name, std::vector<Value>& list);
template <class Value>
void serializeValue(FSerializer& serializer, const char* name, std::map<std::int32_t, Value>& map);

template <class Value>
void serializeValue(FSerializer& serializer, const char* name, std::vector<Value>& list) {
    std::int32_t count = static_cast<std::int32_t>(list.size());
    serializer.beginArray(name, count);
    if (serializer.m_reading == 1) {
        list.clear();
        for (std::int32_t i = 0; i < count && serializer.m_complete; ++i) {
            Value value{};
            serializeValue(serializer, elementName(i).c_str(), value);
            list.push_back(std::move(value));
        }
    } else {
        for (std::int32_t i = 0; i < count; ++i) serializeValue(serializer, elementName(i).c_str(), list[i]);
    }
    serializer.endArray(name);
}

template <class Value>
void serializeValue(FSerializer& serializer, const char* name, std::map<std::int32_t, Value>& map) {
    std::int32_t count = static_cast<std::int32_t>(map.size());
    serializer.beginArray(name, count);
    if (serializer.m_reading == 1) {
        map.clear();
        for (std::int32_t i = 0; i < count && serializer.m_complete; ++i) {
            std::int32_t key = 0;
            serializeInt(serializer, elementName(i).c_str(), key);
            Value value{};
            serializeValue(serializer, elementName(i, "v").c_str(), value);
            map.emplace(key, std::move(value));
        }
    } else {
        std::int32_t i = 0;
        for (auto& [stored, value] : map) {
            std::int32_t key = stored;
            serializeInt(serializer, elementName(i).c_str(), key);
            serializeValue(serializer, elementName(i, "v").c_str(), value);
            ++i;
        }
    }
    serializer.endArray(name);
}

}  // namespace gssaved

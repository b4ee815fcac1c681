// FSerializer: saving and loading structured data by name. A record's serialize operation tests
// m_reading and calls either the write or the read operations, so the same record code serves
// both directions:
//
//     if (s.m_reading) s.readIntDef("musicVolume", m_musicVolume, 35);
//     else s.writeIntDef("musicVolume", m_musicVolume, 35);
//
// Lists are a beginArray with their element count, the elements through an ArrayElementCursor,
// and endArray. A serializer is used by one thread at a time and takes no lock.
#pragma once

#include "Utilities/FString.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class FSerializer {
public:
    FSerializer() = default;
    FSerializer(const FSerializer&) = delete;
    FSerializer& operator=(const FSerializer&) = delete;
    virtual ~FSerializer();

    // Writes: the Def variants write nothing when the value equals the default (bools and
    // integers by value, doubles by inequality so a NaN is always written, FStrings by content,
    // narrow strings by pointer identity).
    virtual void writeBoolDef(const char* name, const bool& value, const bool& def) = 0;
    virtual void writeBool(const char* name, const bool& value) = 0;
    virtual void writeUIntDef(const char* name, const std::uint32_t& value, const std::uint32_t& def) = 0;
    virtual void writeUInt(const char* name, const std::uint32_t& value) = 0;
    virtual void writeIntDef(const char* name, const std::int32_t& value, const std::int32_t& def) = 0;
    virtual void writeInt(const char* name, const std::int32_t& value) = 0;
    virtual void writeDoubleDef(const char* name, const double& value, const double& def) = 0;
    virtual void writeDouble(const char* name, const double& value) = 0;
    virtual void writeCharsDef(const char* name, const char* const& value, const char* const& def) = 0;
    virtual void writeChars(const char* name, const char* const& value) = 0;
    virtual void writeStringDef(const char* name, const FString& value, const FString& def) = 0;
    virtual void writeString(const char* name, const FString& value) = 0;

    // Reads: the plain variants raise when the key is missing, the Def variants take the default.
    // Numeric reads set m_ok to whether the text converted; a text that does not convert leaves
    // the value as it was. A narrow string is a new engine-heap buffer that the caller frees
    // (FHeapRegistry::free).
    virtual void readBoolDef(const char* name, bool& value, const bool& def) = 0;
    virtual void readBool(const char* name, bool& value) = 0;
    virtual void readUIntDef(const char* name, std::uint32_t& value, const std::uint32_t& def) = 0;
    virtual void readUInt(const char* name, std::uint32_t& value) = 0;
    virtual void readIntDef(const char* name, std::int32_t& value, const std::int32_t& def) = 0;
    virtual void readInt(const char* name, std::int32_t& value) = 0;
    virtual void readDoubleDef(const char* name, double& value, const double& def) = 0;
    virtual void readDouble(const char* name, double& value) = 0;
    virtual void readCharsDef(const char* name, char*& value, const char* const& def) = 0;
    virtual void readChars(const char* name, char*& value) = 0;
    virtual void readStringDef(const char* name, FString& value, const FString& def) = 0;
    virtual void readString(const char* name, FString& value) = 0;

    // Opens a section (a record when count is -1, else an array of count elements). Reading
    // sets count to the stored number of elements, or -1 when none is stored.
    virtual void beginArray(const char* name, std::int32_t& count) = 0;
    virtual void endArray(const char* name) = 0;

    // Options live at the root of the parent chain; the pointees belong to the caller.
    // setOption keeps an existing entry of the same key.
    void setOption(std::int32_t key, std::int32_t* value);
    std::int32_t* getOption(std::int32_t key) const;

protected:
    const FSerializer& root() const;

    FSerializer* m_parent = nullptr;
    std::map<std::int32_t, std::int32_t*> m_options;

public:
    // Cleared by a numeric read whose text does not convert, and by record code that rejects a
    // value; loaders test it after a whole record.
    bool m_ok = true;
    // Cleared by a tolerant reader (FXmlSerializer::tolerateMissing) when an expected element is
    // missing or unreadable; loops over stored counts stop once it is false.
    bool m_complete = true;
    // 1 for a reading serializer, 0 for a writing one.
    std::int32_t m_reading = 0;
};

// One signed integer in the serializer's direction.
void serializeInt(FSerializer& serializer, const char* name, std::int32_t& value);
// A list of signed integers as an array of elements "_0", "_1", ...; reading replaces the list.
void serializeIntArray(FSerializer& serializer, const char* name, std::vector<std::int32_t>& values);

// Walks the elements of an open array: each call handles the element "_" + index and advances.
// The write forms do nothing at all (not even advance) on a reading serializer.
class ArrayElementCursor {
public:
    explicit ArrayElementCursor(FSerializer& serializer) : m_serializer(serializer) {}

    void read(std::int32_t& value);
    void write(std::int32_t& value);

    // A record is any type with serialize(FSerializer&); each element is a section of its own.
    template <class Record>
    void readRecord(Record& record) {
        const std::string name = nextName();
        std::int32_t count = -1;
        m_serializer.beginArray(name.c_str(), count);
        record.serialize(m_serializer);
        m_serializer.endArray(name.c_str());
    }
    template <class Record>
    void writeRecord(Record& record) {
        if (m_serializer.m_reading == 1) return;
        readRecord(record);
    }

private:
    std::string nextName();

    FSerializer& m_serializer;
    std::int32_t m_index = 0;
};

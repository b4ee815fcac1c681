// The kit's data-definition classes: objects that stream themselves (base fields first, then
// their own), clone themselves and test their type by name, the prototype registry that makes
// an object for a type name read from the wire, and the any-data holder that carries an object
// with its type name. The kit's own classes are here: user messages, text messages and
// gatherings. Objects belong to one thread at a time; a registry may be filled on one thread
// while another reads it.
#pragma once

#include "Lobby/Net/KitWire.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kit {

class Data {
public:
    virtual ~Data() = default;

    virtual const char* typeName() const { return "Data"; }
    // Whether the object is of the named type or derives from it.
    virtual bool isA(std::string_view name) const { return name == "Data"; }
    virtual std::unique_ptr<Data> clone() const { return std::make_unique<Data>(*this); }
    virtual void write(WireWriter&) const {}
    // False when the bytes run out or a count is out of range; the object may then be partly read.
    virtual bool read(WireReader&) { return true; }
};

// Makes objects by type name from registered prototypes (clones). Names nobody registered fall
// back to the registry's fallback prototype, which reads the fields it knows. Any thread: the
// caller's thread adds types while the receiver thread makes objects.
class DataRegistry {
public:
    explicit DataRegistry(std::unique_ptr<Data> fallback = nullptr);

    // The registry keeps the prototype; a second one of the same name replaces the first.
    void add(std::unique_ptr<Data> prototype);
    bool contains(std::string_view name) const;
    // A new object of the type, of the fallback type, or null when there is neither.
    std::unique_ptr<Data> make(std::string_view name) const;

private:
    mutable std::mutex m_lock;
    std::map<std::string, std::unique_ptr<Data>, std::less<>> m_prototypes;
    std::unique_ptr<Data> m_fallback;
};

// An object with the type name it travels under. On the wire: the type name, the byte count of
// the object's fields and the fields.
class AnyDataHolder {
public:
    AnyDataHolder() = default;
    explicit AnyDataHolder(std::unique_ptr<Data> object);

    void write(WireWriter& writer) const;
    // Reads a holder, making the object through the registry. False when it cannot be read; the
    // fields must fill the byte count exactly when the type is known, the rest of an object of
    // an unknown type read through the fallback is skipped.
    bool read(WireReader& reader, const DataRegistry& registry);

    const std::string& typeName() const { return m_typeName; }
    Data* get() const { return m_object.get(); }
    std::unique_ptr<Data> take() { return std::move(m_object); }
    // The object as T when its type is T (by name), else null.
    template <class T>
    T* as(std::string_view name) const {
        return m_object && m_object->isA(name) ? static_cast<T*>(m_object.get()) : nullptr;
    }

private:
    std::string m_typeName;
    std::unique_ptr<Data> m_object;
};

// A message between users. The server fills in the sender fields.
class UserMessage : public Data {
public:
    static constexpr const char* k_typeName = "UserMessage";
    const char* typeName() const override { return k_typeName; }
    bool isA(std::string_view name) const override { return name == k_typeName || Data::isA(name); }
    std::unique_ptr<Data> clone() const override { return std::make_unique<UserMessage>(*this); }
    void write(WireWriter& writer) const override;
    bool read(WireReader& reader) override;
    // The bytes of the message's texts (what a queue of received messages weighs).
    virtual std::size_t textBytes() const { return m_senderName.size() + m_subject.size(); }

    std::uint32_t m_id = 0;
    std::uint32_t m_recipientId = 0;
    std::uint32_t m_recipientKind = 0;
    std::uint32_t m_flags = 0;
    std::uint32_t m_senderId = 0;  // the fifth word
    std::string m_senderName;
    std::string m_subject;
};

class TextMessage : public UserMessage {
public:
    static constexpr const char* k_typeName = "TextMessage";
    const char* typeName() const override { return k_typeName; }
    bool isA(std::string_view name) const override { return name == k_typeName || UserMessage::isA(name); }
    std::unique_ptr<Data> clone() const override { return std::make_unique<TextMessage>(*this); }
    void write(WireWriter& writer) const override;
    bool read(WireReader& reader) override;
    std::size_t textBytes() const override { return UserMessage::textBytes() + m_body.size(); }

    std::string m_body;
};

// A gathering of users on the server (the main lobby, a room).
class Gathering : public Data {
public:
    static constexpr const char* k_typeName = "Gathering";
    const char* typeName() const override { return k_typeName; }
    bool isA(std::string_view name) const override { return name == k_typeName || Data::isA(name); }
    std::unique_ptr<Data> clone() const override { return std::make_unique<Gathering>(*this); }
    void write(WireWriter& writer) const override;
    bool read(WireReader& reader) override;

    std::uint32_t m_id = 0;
    std::uint32_t m_ownerId = 0;
    std::uint32_t m_hostId = 0;
    std::uint32_t m_minParticipants = 0;
    std::uint32_t m_maxParticipants = 0;
    std::uint32_t m_flags = 0;
    std::string m_description;
};

class GameSession : public Gathering {
public:
    static constexpr const char* k_typeName = "GameSession";
    const char* typeName() const override { return k_typeName; }
    bool isA(std::string_view name) const override { return name == k_typeName || Gathering::isA(name); }
    std::unique_ptr<Data> clone() const override { return std::make_unique<GameSession>(*this); }
};

// A received message to its handler. Called on the kit's receiver thread.
class MessageHandler {
public:
    virtual ~MessageHandler() = default;
    virtual void deliverMessage(std::unique_ptr<UserMessage> message) = 0;
};

// A notification event of the server: its source, its type and two parameters.
struct NotificationEvent {
    std::uint32_t m_source = 0;
    std::uint32_t m_type = 0;
    std::uint32_t m_param1 = 0;
    std::uint32_t m_param2 = 0;
    std::string m_text;
};

// Receives notification events. Called on the kit's receiver thread.
class NotificationHandler {
public:
    virtual ~NotificationHandler() = default;
    virtual void processEvent(const NotificationEvent& event) = 0;
};

}  // namespace kit

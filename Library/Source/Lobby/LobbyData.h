// The lobby's own data classes, streamed by the kit under their type names: the room gathering,
// the login data, the lobby message and the TV message. Each streams its base's fields first.
#pragma once

#include "Lobby/Net/KitData.h"

#include <cstdint>
#include <string>

// The gathering class of the lobby's rooms; its type name is also the gathering type of rooms.
class KavroTitleRoom : public kit::GameSession {
public:
    static constexpr const char* k_typeName = "KavroTitleRoom";
    const char* typeName() const override { return k_typeName; }
    bool isA(std::string_view name) const override { return name == k_typeName || kit::GameSession::isA(name); }
    // A new room with default fields.
    std::unique_ptr<kit::Data> clone() const override { return std::make_unique<KavroTitleRoom>(); }
    void write(kit::WireWriter& writer) const override;
    bool read(kit::WireReader& reader) override;

    std::uint32_t m_value = 0;
};

// The login data: type 2 and the user name.
class KavroTitleInfo : public kit::Data {
public:
    static constexpr const char* k_typeName = "KavroTitleInfo";
    const char* typeName() const override { return k_typeName; }
    bool isA(std::string_view name) const override { return name == k_typeName || kit::Data::isA(name); }
    std::unique_ptr<kit::Data> clone() const override { return std::make_unique<KavroTitleInfo>(*this); }
    void write(kit::WireWriter& writer) const override;
    bool read(kit::WireReader& reader) override;

    std::uint32_t m_type = 0;
    std::string m_name;
};

// A lobby message: a user message with a message type.
class KavroMessage : public kit::UserMessage {
public:
    static constexpr const char* k_typeName = "KavroMessage";
    const char* typeName() const override { return k_typeName; }
    bool isA(std::string_view name) const override { return name == k_typeName || kit::UserMessage::isA(name); }
    std::unique_ptr<kit::Data> clone() const override { return std::make_unique<KavroMessage>(*this); }
    void write(kit::WireWriter& writer) const override;
    bool read(kit::WireReader& reader) override;

    std::uint32_t m_messageType = 0;
};

// A TV message: four integers and a text.
class TVMessage : public kit::UserMessage {
public:
    static constexpr const char* k_typeName = "TVMessage";
    const char* typeName() const override { return k_typeName; }
    bool isA(std::string_view name) const override { return name == k_typeName || kit::UserMessage::isA(name); }
    std::unique_ptr<kit::Data> clone() const override { return std::make_unique<TVMessage>(*this); }
    void write(kit::WireWriter& writer) const override;
    bool read(kit::WireReader& reader) override;
    std::size_t textBytes() const override { return kit::UserMessage::textBytes() + m_text.size(); }

    std::uint32_t m_alpha = 0;
    std::uint32_t m_beta = 0;
    std::uint32_t m_gamma = 0;
    std::string m_text;
    std::uint32_t m_delta = 0;
};

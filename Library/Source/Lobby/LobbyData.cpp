/*
 * Streams the lobby's data classes to and from the wire, where each write and read pair shares one
 * field order and must be changed together.
 */
#include "Lobby/LobbyData.h"

void KavroTitleRoom::write(kit::WireWriter& writer) const {
    kit::GameSession::write(writer);
    writer.u32(m_value);
}

bool KavroTitleRoom::read(kit::WireReader& reader) { return kit::GameSession::read(reader) && reader.u32(m_value); }

void KavroTitleInfo::write(kit::WireWriter& writer) const { writer.u32(m_type).string(m_name); }

bool KavroTitleInfo::read(kit::WireReader& reader) { return reader.u32(m_type) && reader.string(m_name); }

void KavroMessage::write(kit::WireWriter& writer) const {
    kit::UserMessage::write(writer);
    writer.u32(m_messageType);
}

bool KavroMessage::read(kit::WireReader& reader) { return kit::UserMessage::read(reader) && reader.u32(m_messageType); }

void TVMessage::write(kit::WireWriter& writer) const {
    kit::UserMessage::write(writer);
    writer.u32(m_alpha).u32(m_beta).u32(m_gamma).string(m_text).u32(m_delta);
}

bool TVMessage::read(kit::WireReader& reader) {
    // m_text sits between m_gamma and m_delta, as in write. The first read that fails ends the
    // chain and leaves the later fields as they were.
    return kit::UserMessage::read(reader) && reader.u32(m_alpha) && reader.u32(m_beta) && reader.u32(m_gamma) &&
           reader.string(m_text) && reader.u32(m_delta);
}

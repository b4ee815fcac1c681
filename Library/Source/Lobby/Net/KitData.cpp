/*
 * Streams the kit's data objects and rebuilds them from bytes. Reading a holder asks the registry
 * for a clone under the received type name and lets that clone read only the bytes counted for it.
 * Text messages stream their user-message fields first, so a user-message clone can read the front
 * of one.
 */
#include "Lobby/Net/KitData.h"

namespace kit {

DataRegistry::DataRegistry(std::unique_ptr<Data> fallback) : m_fallback(std::move(fallback)) {}

void DataRegistry::add(std::unique_ptr<Data> prototype) {
    if (!prototype) return;
    std::string name = prototype->typeName();
    std::lock_guard guard(m_lock);
    m_prototypes[std::move(name)] = std::move(prototype);
}

bool DataRegistry::contains(std::string_view name) const {
    std::lock_guard guard(m_lock);
    return m_prototypes.find(name) != m_prototypes.end();
}

// The clone is made under the lock, because an add of the same name would destroy the prototype
// being copied.
std::unique_ptr<Data> DataRegistry::make(std::string_view name) const {
    std::lock_guard guard(m_lock);
    const auto it = m_prototypes.find(name);
    if (it != m_prototypes.end()) return it->second->clone();
    return m_fallback ? m_fallback->clone() : nullptr;
}

// The name is read before the object is moved away, which holds because m_typeName is declared
// before m_object.
AnyDataHolder::AnyDataHolder(std::unique_ptr<Data> object)
    : m_typeName(object ? object->typeName() : ""), m_object(std::move(object)) {}

void AnyDataHolder::write(WireWriter& writer) const {
    // The byte count precedes the fields, so they are built apart first: a UserMessage without
    // texts takes 5 * 4 + 2 * 4 = 28 bytes.
    WireWriter fields;
    if (m_object) m_object->write(fields);
    writer.string(m_typeName);
    writer.u32(static_cast<std::uint32_t>(fields.bytes().size()));
    writer.raw(fields.bytes());
}

bool AnyDataHolder::read(WireReader& reader, const DataRegistry& registry) {
    std::string name;
    std::uint32_t size = 0;
    std::string_view bytes;
    if (!reader.string(name) || !reader.u32(size) || !reader.raw(size, bytes)) return false;
    std::unique_ptr<Data> object = registry.make(name);
    if (!object) return false;
    // With 40 bytes under an unregistered name, a UserMessage fallback that uses 28 leaves 12,
    // which are skipped; a registered type with 12 left over fails. On failure the holder keeps
    // its old content.
    WireReader fields(bytes);
    if (!object->read(fields) || (registry.contains(name) && !fields.atEnd())) return false;
    m_typeName = std::move(name);
    m_object = std::move(object);
    return true;
}

void UserMessage::write(WireWriter& writer) const {
    writer.u32(m_id).u32(m_recipientId).u32(m_recipientKind).u32(m_flags).u32(m_senderId);
    writer.string(m_senderName).string(m_subject);
}

bool UserMessage::read(WireReader& reader) {
    return reader.u32(m_id) && reader.u32(m_recipientId) && reader.u32(m_recipientKind) && reader.u32(m_flags) &&
           reader.u32(m_senderId) && reader.string(m_senderName) && reader.string(m_subject);
}

void TextMessage::write(WireWriter& writer) const {
    UserMessage::write(writer);
    writer.string(m_body);
}

bool TextMessage::read(WireReader& reader) { return UserMessage::read(reader) && reader.string(m_body); }

void Gathering::write(WireWriter& writer) const {
    writer.u32(m_id).u32(m_ownerId).u32(m_hostId).u32(m_minParticipants).u32(m_maxParticipants).u32(m_flags);
    writer.string(m_description);
}

bool Gathering::read(WireReader& reader) {
    return reader.u32(m_id) && reader.u32(m_ownerId) && reader.u32(m_hostId) && reader.u32(m_minParticipants) &&
           reader.u32(m_maxParticipants) && reader.u32(m_flags) && reader.string(m_description);
}

}  // namespace kit

// Feeds answers of the world web service to the request core and to the readers of the world
// records: avatars with their slots, item, attribute, palette and resource lists, strings,
// localizations, inbox messages and milestones. Every answer must end in a status, never a
// crash, a hang or an engine error.
#include "World/Records/FKavroWorldGlobals.h"
#include "World/Requests/WorldOperation.h"
#include "World/Requests/WorldRequest.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

class EveryRecordRequest : public WorldWebRequest {
public:
    EveryRecordRequest() : WorldWebRequest(u"fuzz", nullptr, k_get, false) {}
    void parseAnswer(FSerializer& reader) override {
        static std::int32_t avatarMask = 0x3F;
        reader.setOption(k_maskAvatar, &avatarMask);
        avatar.serialize(reader);
        serializeItemList(reader, items);
        serializeResourceList(reader, "list_resources", resources);
        serializePaletteList(reader, "list_palettes", palettes);
        serializeAttributeList(reader, "list_attributes", attributes);
        serializeStringList(reader, strings);
        serializeLocalizationList(reader, localizations);
        serializeIntList(reader, "list_id_resource", integers);
        std::int32_t count = -1;
        reader.beginArray("message", count);
        message.serialize(reader);
        reader.endArray("message");
        milestones.serialize(reader);
    }

    FKWAvatar avatar;
    std::list<FKWItem> items;
    std::list<FKWResource> resources;
    std::list<FKWPalette> palettes;
    std::list<FKWAttribute> attributes;
    std::vector<FKWString> strings;
    std::list<FKWLocalization> localizations;
    std::list<std::int32_t> integers;
    FKWInboxMessage message;
    FKWMilestoneCount milestones;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    EveryRecordRequest request;
    request.onAnswer(std::string(reinterpret_cast<const char*>(data), size));
    return request.done() ? 0 : 1;
}

// Writer of the engine's screen folders: the target file "GWTarget" and the screen file
// "GWScreen" of a numbered folder (texts per language, assets, and the owner part with the
// screen's cameras and widget tree). Build a description in memory, then ask for its bytes; the
// bytes go into an archive under folderPath(number).
//
// All numbers are written big-endian, as the engine reads them. Values are written as given, so
// tests can describe malformed files as well (a name without its end, a wrong version).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace screenfile {

// Big-endian bytes.
class ByteWriter {
public:
    ByteWriter& u8(std::uint32_t value);
    ByteWriter& s16(std::int32_t value);
    ByteWriter& s32(std::int32_t value);
    ByteWriter& u32(std::uint32_t value);
    ByteWriter& bytes(const std::string& data);
    // The text's bytes and a zero byte.
    ByteWriter& cstring(const std::string& text);
    const std::string& data() const { return m_data; }

private:
    std::string m_data;
};

// Record kinds of a screen file.
enum RecordKind : std::int16_t {
    k_kindData = 0,
    k_kindFont = 1,
    k_kindMusic = 2,
    k_kindImage = 3,
    k_kindSound = 4,
    k_kindText = 5,
    k_kindButtonSkin = 6,
    k_kindVideo = 7,
};

// Load flags of an asset record's option (bits of its flags byte).
enum LoadFlag : std::uint8_t {
    k_deferLoad = 1,
    k_loadWhileUsed = 2,
    k_keepSource = 4,
    k_preload = 8,
};

// Type hashes of the engine's widgets.
constexpr std::uint32_t k_hashGroup = 3086532018u;
constexpr std::uint32_t k_hashImage = 969192502u;
constexpr std::uint32_t k_hashButton = 920622997u;

// One text in every language (index 0 English ... 7 Czech); each string is written with its zero
// byte counted in its length.
struct Text {
    std::int16_t id = 0;
    std::string name;
    std::vector<std::string> strings;
};

struct AssetOption {
    std::int16_t value = 0;
    std::uint8_t flags = 0;
    std::uint8_t policy = 0;  // unload policy: 0 default, 1 keep decoded data, 2 release all
};

// An asset record: kind, id, name, options, then the kind's own data (see the *Data helpers).
struct Asset {
    std::int16_t kind = k_kindData;
    std::int16_t id = 0;
    std::string name;
    std::vector<AssetOption> options;
    std::string kindData;
};

// Kind data of the asset kinds.
std::string imageData(bool pixelHitTest, bool secondFlag, std::int16_t pivotX, std::int16_t pivotY);
std::string flagData(bool flag);  // font and video
std::string soundData(std::int32_t value);

struct SkinState {
    std::int16_t image = 0;
    std::uint8_t tint[4] = {0, 0, 0, 255};  // red, green, blue, alpha
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::int16_t shadow = 0;
    std::uint8_t shadowTint[4] = {0, 0, 0, 255};
    std::int32_t shadowX = 0;
    std::int32_t shadowY = 0;
    std::int16_t third = 0;
    std::int32_t thirdA = 0;
    std::int32_t sound = 0;  // the id of the state's sound record (0 = none)
};
// States in the order normal, pressed, hovered, disabled; insets left, top, right, bottom.
std::string buttonSkinData(const SkinState (&states)[4], const std::int16_t (&insets)[4]);

struct Camera {
    std::int32_t x = 0;
    std::int32_t y = 0;  // thousandths
    std::int32_t z = 0;  // thousandths
};

// The group part of a widget record.
struct GroupFields {
    std::int32_t offsetX = 0;
    std::int32_t offsetY = 0;
    std::int32_t depth = 0;  // thousandths
    std::int32_t scaleX = 1000;  // thousandths
    std::int32_t scaleY = 1000;
};

// A widget: its id and type hash, the 2D object's fields, the group part and children when it
// is a group, then the widget's own data (see the *WidgetData helpers).
struct Widget {
    std::uint32_t id = 0;
    std::uint32_t typeHash = k_hashGroup;
    std::int16_t x = 0;
    std::int16_t y = 0;
    std::int16_t w = 0;
    std::int16_t h = 0;
    std::uint8_t visible = 1;
    std::optional<GroupFields> group;
    std::vector<Widget> children;
    std::string ownData;
};

// A widget with its rectangle, visible, no group part and no own data yet.
Widget widget(std::uint32_t id, std::uint32_t typeHash, std::int16_t x, std::int16_t y, std::int16_t w, std::int16_t h);

std::string imageWidgetData(std::int16_t imageId);

struct ButtonFields {
    std::int16_t skin = 0;
    std::int16_t caption = 0;
    std::uint8_t layout = 9;
    std::int32_t scale = 1000;  // thousandths
    std::uint8_t lineOption = 0;
    std::uint8_t layoutMode = 0;
    std::int32_t textOffsetX = 0;
    std::int32_t textOffsetY = 0;
    bool enabled = true;
    // Up, Down, Left, Right, Shift+Tab, Tab; 0 = none.
    std::uint32_t navigation[6] = {};
};
std::string buttonWidgetData(const ButtonFields& fields);

// A text label's own part: font and text ids (0 none), alignments (line option and layout mode),
// the text offset (x = k_automaticTextOffset: placed by the alignments), colour 0 and the wrap
// flag.
constexpr std::int32_t k_automaticTextOffset = -2147483647;
struct TextFields {
    std::int16_t font = 0;
    std::int16_t text = 0;
    std::uint8_t horizontal = 0;
    std::uint8_t vertical = 0;
    std::int32_t offsetX = k_automaticTextOffset;
    std::int32_t offsetY = 0;
    std::uint8_t colour[3] = {255, 255, 255};  // red, green, blue
    bool wrap = false;
};
std::string textWidgetData(const TextFields& fields);

// A text entry field: the label's part, then the selection colour and the targets of the two
// keys that leave the field (previous, next; 0 none).
struct TextEntryFields {
    TextFields label;
    std::uint8_t selection[4] = {80, 120, 200, 160};  // red, green, blue, alpha
    std::uint32_t previous = 0;
    std::uint32_t next = 0;
};
std::string textEntryWidgetData(const TextEntryFields& fields);

// The owner part: read by the screen that owns the folder.
struct Owner {
    std::vector<Camera> cameras;
    std::int32_t viewWidth = 0;
    std::int32_t viewValue = 0;
    // The screen's own record: the 2D object's fields, the group part and the widget tree (its
    // id and type hash are not written).
    Widget screen;
};

struct ScreenFile {
    std::uint32_t signature = 0x47575363;
    std::uint8_t version = 21;
    std::vector<Text> texts;  // written first
    std::vector<Asset> assets;  // then these
    std::optional<Owner> owner;
};

// "GWScreen" bytes.
std::string screenFileBytes(const ScreenFile& file);
// The bytes of one widget's record (without its id and hash), as a group's child follows them.
std::string widgetRecordBytes(const Widget& widget);
// "GWTarget" bytes holding the target name.
std::string targetFileBytes(const std::string& targetName);
// "005/GWScreen" for folder 5: the number with at least three digits.
std::string folderPath(int folder);

}  // namespace screenfile

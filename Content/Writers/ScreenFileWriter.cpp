/*
 * Turns an in-memory description of a screen folder into big-endian bytes. The numeric writes all
 * come down to ByteWriter::u8, and since each call returns the writer, a chain reads in file
 * order. The kind and widget helpers return finished strings that the caller stores in kindData or
 * ownData; screenFileBytes later copies these in unparsed, so choosing the helper that fits the
 * record is up to the caller. Records carry no overall length, so a change in field order or width
 * shifts everything after it.
 */
#include "Writers/ScreenFileWriter.h"

#include <cstdio>

namespace screenfile {

// The mask lets callers pass a shifted value untrimmed: s16 hands over all its bits and the low
// byte alone is kept.
ByteWriter& ByteWriter::u8(std::uint32_t value) {
    m_data.push_back(static_cast<char>(value & 0xFF));
    return *this;
}

// Keeps the low 16 bits: -2 gives FF FE, and 70000 (0x11170) gives 11 70. Counts and lengths pass
// through here too, so they must fit 16 bits.
ByteWriter& ByteWriter::s16(std::int32_t value) {
    const auto bits = static_cast<std::uint32_t>(value);
    return u8(bits >> 8).u8(bits);
}

ByteWriter& ByteWriter::s32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }

ByteWriter& ByteWriter::u32(std::uint32_t value) { return u8(value >> 24).u8(value >> 16).u8(value >> 8).u8(value); }

// Appends by the string's own length, so zero bytes inside nested binary records survive.
ByteWriter& ByteWriter::bytes(const std::string& data) {
    m_data += data;
    return *this;
}

ByteWriter& ByteWriter::cstring(const std::string& text) { return bytes(text).u8(0); }

std::string imageData(bool pixelHitTest, bool secondFlag, std::int16_t pivotX, std::int16_t pivotY) {
    return ByteWriter().u8(pixelHitTest ? 1 : 0).u8(secondFlag ? 1 : 0).s16(pivotX).s16(pivotY).data();
}

std::string flagData(bool flag) { return ByteWriter().u8(flag ? 1 : 0).data(); }

std::string soundData(std::int32_t value) { return ByteWriter().s32(value).data(); }

// The array references fix four states and four insets at compile time. The result is 162 bytes:
// the leading zero, 4 x 38 for the states and 8 for the insets.
std::string buttonSkinData(const SkinState (&states)[4], const std::int16_t (&insets)[4]) {
    ByteWriter out;
    out.s16(0);
    for (const SkinState& state : states) {
        out.s16(state.image);
        for (std::uint8_t byte : state.tint) out.u8(byte);
        out.s32(state.offsetX).s32(state.offsetY).s16(state.shadow);
        for (std::uint8_t byte : state.shadowTint) out.u8(byte);
        out.s32(state.shadowX).s32(state.shadowY).s16(state.third).s32(state.thirdA).s32(state.sound);
    }
    for (std::int16_t inset : insets) out.s16(inset);
    return out.data();
}

Widget widget(std::uint32_t id, std::uint32_t typeHash, std::int16_t x, std::int16_t y, std::int16_t w,
              std::int16_t h) {
    Widget made;
    made.id = id;
    made.typeHash = typeHash;
    made.x = x;
    made.y = y;
    made.w = w;
    made.h = h;
    return made;
}

std::string imageWidgetData(std::int16_t imageId) { return ByteWriter().s16(imageId).data(); }

// Fixed at 44 bytes, six navigation targets included; an unused target still takes its four zero
// bytes.
std::string buttonWidgetData(const ButtonFields& fields) {
    ByteWriter out;
    out.s16(fields.skin).s16(fields.caption).u8(fields.layout).s32(fields.scale);
    out.u8(fields.lineOption).u8(fields.layoutMode).s32(fields.textOffsetX).s32(fields.textOffsetY);
    out.u8(fields.enabled ? 1 : 0);
    for (std::uint32_t target : fields.navigation) out.u32(target);
    return out.data();
}

std::string textWidgetData(const TextFields& fields) {
    ByteWriter out;
    out.s16(fields.font).s16(fields.text).u8(fields.horizontal).u8(fields.vertical);
    out.s32(fields.offsetX).s32(fields.offsetY);
    for (std::uint8_t byte : fields.colour) out.u8(byte);
    return out.u8(fields.wrap ? 1 : 0).data();
}

// Starts with the label's 18 bytes exactly as a text widget writes them, so a change to
// textWidgetData changes this record as well.
std::string textEntryWidgetData(const TextEntryFields& fields) {
    ByteWriter out;
    out.bytes(textWidgetData(fields.label));
    for (std::uint8_t byte : fields.selection) out.u8(byte);
    return out.u32(fields.previous).u32(fields.next).data();
}

// Recurses through the tree, parents before children. A widget without a group takes 10 bytes plus
// its own data.
std::string widgetRecordBytes(const Widget& widget) {
    ByteWriter out;
    out.s16(widget.x).s16(widget.y).s16(widget.w).s16(widget.h).u8(0).u8(widget.visible);
    // Children are reached only through the group part: without it neither their count nor their
    // records are written.
    if (widget.group) {
        const GroupFields& group = *widget.group;
        out.s32(group.offsetX).s32(group.offsetY).s32(group.depth).s32(group.scaleX).s32(group.scaleY);
        out.s16(static_cast<std::int32_t>(widget.children.size()));
        for (const Widget& child : widget.children)
            out.u32(child.id).u32(child.typeHash).bytes(widgetRecordBytes(child));
    }
    return out.bytes(widget.ownData).data();
}

std::string screenFileBytes(const ScreenFile& file) {
    ByteWriter out;
    out.u32(file.signature).u8(file.version);
    // One count covers both lists, because a text is written as just another record that starts
    // with its kind.
    out.s16(static_cast<std::int32_t>(file.texts.size() + file.assets.size()));
    for (const Text& text : file.texts) {
        // The zero after the name stands where an asset writes its option count, which keeps the
        // two record heads alike.
        out.s16(k_kindText).s16(text.id).cstring(text.name).s16(0);
        out.s16(static_cast<std::int32_t>(text.strings.size()));
        // "OK" becomes 00 03, the two letters and 00; an empty string still takes three bytes, 00
        // 01 00.
        for (const std::string& string : text.strings)
            out.s16(static_cast<std::int32_t>(string.size() + 1)).cstring(string);
    }
    for (const Asset& asset : file.assets) {
        out.s16(asset.kind).s16(asset.id).cstring(asset.name).s16(static_cast<std::int32_t>(asset.options.size()));
        for (const AssetOption& option : asset.options) out.s16(option.value).u8(option.flags).u8(option.policy);
        out.bytes(asset.kindData);
    }
    if (file.owner) {
        const Owner& owner = *file.owner;
        out.s16(static_cast<std::int32_t>(owner.cameras.size()));
        for (const Camera& camera : owner.cameras) out.s32(camera.x).s32(camera.y).s32(camera.z);
        out.s32(owner.viewWidth).s32(owner.viewValue).s32(0).s32(0);
        // Works on a copy because the input is const. The default group guarantees that the root's
        // scales and child count are present even when the caller set none.
        Widget screen = owner.screen;
        if (!screen.group) screen.group = GroupFields{};
        out.bytes(widgetRecordBytes(screen));
    }
    return out.data();
}

// Nine bytes come before the name; it is measured by its 32-bit length and has no closing zero.
std::string targetFileBytes(const std::string& targetName) {
    return ByteWriter().u32(0).u8(0).u32(static_cast<std::uint32_t>(targetName.size())).bytes(targetName).data();
}

std::string folderPath(int folder) {
    char digits[16];
    std::snprintf(digits, sizeof digits, "%03d", folder);
    return std::string(digits) + "/GWScreen";
}

}  // namespace screenfile

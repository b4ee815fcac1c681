/*
 * Builds an InputLayout, the map from vertex components to stream, offset and type, and decodes
 * single elements with it. A layout comes either from the bits of a flexible vertex format, where
 * offsets follow from a fixed order, or from an explicit element list, which is validated on the
 * way. Both builders reset their output first and may leave it partly filled on failure, so the
 * result must be checked before the layout is used. declTypeSize ties the parts together: it
 * advances offsets, rejects types and tells readElement how much to copy.
 */
#include "Direct3D9/VertexInput.h"

#include "Direct3D9/Log.h"

#include <cstring>

namespace d3d9 {

UINT declTypeSize(BYTE type) {
    switch (type) {
        case D3DDECLTYPE_FLOAT1:
            return 4;
        case D3DDECLTYPE_FLOAT2:
            return 8;
        case D3DDECLTYPE_FLOAT3:
            return 12;
        case D3DDECLTYPE_FLOAT4:
            return 16;
        case D3DDECLTYPE_D3DCOLOR:
            return 4;
        default:
            // Zero doubles as the "not supported" answer that layoutFromDeclaration tests for.
            return 0;
    }
}

HRESULT layoutFromFvf(DWORD fvf, InputLayout* layout) {
    *layout = InputLayout{};
    // Runs through the vertex in the format's fixed order. XYZ, normal and one two-float set give
    // offsets 0, 12 and 24, and a stride of 32.
    UINT offset = 0;
    const DWORD position = fvf & D3DFVF_POSITION_MASK;
    if (position == D3DFVF_XYZ) {
        layout->position = {0, offset, D3DDECLTYPE_FLOAT3};
        offset += 12;
    } else if (position == D3DFVF_XYZRHW || position == D3DFVF_XYZW) {
        layout->position = {0, offset, D3DDECLTYPE_FLOAT4};
        layout->pretransformed = position == D3DFVF_XYZRHW;
        offset += 16;
    } else if (position != 0) {
        logLine("vertex format 0x%x: position kind 0x%x is not supported", fvf, position);
        return D3DERR_INVALIDCALL;
    }
    if (fvf & D3DFVF_NORMAL) {
        layout->normal = {0, offset, D3DDECLTYPE_FLOAT3};
        offset += 12;
    }
    // Point size is not kept, but its 4 bytes must be stepped over or all later offsets would be
    // wrong.
    if (fvf & D3DFVF_PSIZE) offset += 4;
    if (fvf & D3DFVF_DIFFUSE) {
        layout->diffuse = {0, offset, D3DDECLTYPE_D3DCOLOR};
        offset += 4;
    }
    if (fvf & D3DFVF_SPECULAR) {
        layout->specular = {0, offset, D3DDECLTYPE_D3DCOLOR};
        offset += 4;
    }
    const UINT sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    // The count field can hold up to 15, so it is checked before it indexes texCoords.
    if (sets > static_cast<UINT>(kMaxTexCoordSets)) return D3DERR_INVALIDCALL;
    for (UINT i = 0; i < sets; ++i) {
        // Each set has a two-bit size code starting at bit 16, and the codes are not in order of
        // size: 0 means two floats and 3 means one.
        static const BYTE kTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3, D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
        const BYTE type = kTypes[(fvf >> (16 + 2 * i)) & 3];
        layout->texCoords[i] = {0, offset, type};
        offset += declTypeSize(type);
    }
    layout->fvfStride = offset;
    return D3D_OK;
}

HRESULT layoutFromDeclaration(const D3DVERTEXELEMENT9* elements, InputLayout* layout,
                              std::vector<D3DVERTEXELEMENT9>* copy) {
    *layout = InputLayout{};
    copy->clear();
    if (!elements) return D3DERR_INVALIDCALL;
    constexpr int kMaxElements = 64;
    for (int i = 0;; ++i) {
        if (i >= kMaxElements) return D3DERR_INVALIDCALL;  // no end marker
        const D3DVERTEXELEMENT9& e = elements[i];
        copy->push_back(e);
        // Must come before the checks below, which would reject the marker's stream number. The
        // marker is already copied at this point.
        if (e.Stream == 0xFF) break;
        if (e.Stream >= kMaxStreams || declTypeSize(e.Type) == 0 || e.Method != D3DDECLMETHOD_DEFAULT) {
            logLine("vertex declaration: element %d (stream %u, type %u) is not supported", i, e.Stream, e.Type);
            return D3DERR_INVALIDCALL;
        }
        const InputElement element{e.Stream, e.Offset, e.Type};
        InputElement* slot = nullptr;
        switch (e.Usage) {
            case D3DDECLUSAGE_POSITION:
            case D3DDECLUSAGE_POSITIONT:
                if (e.UsageIndex == 0) {
                    slot = &layout->position;
                    // POSITION and POSITIONT share one slot, so a declaration holding both fails
                    // as a duplicate.
                    layout->pretransformed = e.Usage == D3DDECLUSAGE_POSITIONT;
                }
                break;
            case D3DDECLUSAGE_NORMAL:
                if (e.UsageIndex == 0) slot = &layout->normal;
                break;
            case D3DDECLUSAGE_COLOR:
                if (e.UsageIndex == 0) slot = &layout->diffuse;
                if (e.UsageIndex == 1) slot = &layout->specular;
                break;
            case D3DDECLUSAGE_TEXCOORD:
                if (e.UsageIndex < kMaxTexCoordSets) slot = &layout->texCoords[e.UsageIndex];
                break;
            default:
                break;
        }
        if (!slot) {
            logLine("vertex declaration: usage %u index %u is not supported", e.Usage, e.UsageIndex);
            return D3DERR_INVALIDCALL;
        }
        if (slot->present()) return D3DERR_INVALIDCALL;  // the same usage twice
        *slot = element;
    }
    // Pretransformed positions need all four floats, as the fourth is used as 1/w; readElement
    // would fill a missing one with 1.
    if (!layout->position.present() || (layout->pretransformed && layout->position.type != D3DDECLTYPE_FLOAT4))
        return D3DERR_INVALIDCALL;
    return D3D_OK;
}

void readElement(const std::uint8_t* data, BYTE type, float out[4]) {
    out[0] = out[1] = out[2] = 0.0f;
    out[3] = 1.0f;
    if (type == D3DDECLTYPE_D3DCOLOR) {
        std::uint32_t c;
        // Copied rather than cast, because stream offsets need not be aligned. The value
        // 0xFF804000 gives red 128/255, green 64/255, blue 0 and alpha 1.
        std::memcpy(&c, data, 4);
        out[0] = static_cast<float>((c >> 16) & 0xFF) / 255.0f;
        out[1] = static_cast<float>((c >> 8) & 0xFF) / 255.0f;
        out[2] = static_cast<float>(c & 0xFF) / 255.0f;
        out[3] = static_cast<float>(c >> 24) / 255.0f;
        return;
    }
    // Overwrites just the leading defaults: FLOAT2 yields (x, y, 0, 1), and a type of size 0
    // leaves (0, 0, 0, 1).
    const UINT count = declTypeSize(type) / 4;
    std::memcpy(out, data, count * 4);
}

}  // namespace d3d9

// Where each vertex component comes from: a stream, an offset and a declaration type, built
// from a flexible vertex format or from a vertex declaration.
#pragma once

#include "Direct3D9/D3D9.h"

#include <cstdint>
#include <vector>

namespace d3d9 {

constexpr int kMaxStreams = 16;
constexpr int kMaxTexCoordSets = 8;

struct InputElement {
    int stream = -1;  // -1: the vertex has no such component
    UINT offset = 0;
    BYTE type = D3DDECLTYPE_UNUSED;

    bool present() const { return stream >= 0; }
    bool operator==(const InputElement&) const = default;
};

struct InputLayout {
    InputElement position;
    bool pretransformed = false;  // screen x, y, z and 1/w (XYZRHW / POSITIONT)
    InputElement normal;
    InputElement diffuse;
    InputElement specular;
    InputElement texCoords[kMaxTexCoordSets];
    UINT fvfStride = 0;  // vertex size of a flexible vertex format

    bool operator==(const InputLayout&) const = default;
};

// Size in bytes of one element of a declaration type; 0 for types this device does not read.
UINT declTypeSize(BYTE type);

// D3DERR_INVALIDCALL for formats the device cannot read (blend weights). A format without a
// position describes a buffer of other components; drawing needs a position.
HRESULT layoutFromFvf(DWORD fvf, InputLayout* layout);

// Validates the elements (up to the end marker) and copies them, end marker included.
HRESULT layoutFromDeclaration(const D3DVERTEXELEMENT9* elements, InputLayout* layout,
                              std::vector<D3DVERTEXELEMENT9>* copy);

// Reads an element as up to four floats; missing components are (0, 0, 0, 1). D3DCOLOR
// elements come out as red, green, blue, alpha in 0..1.
void readElement(const std::uint8_t* data, BYTE type, float out[4]);

}  // namespace d3d9

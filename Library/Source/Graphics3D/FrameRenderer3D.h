// The draw side of a 3D frame: NodeDrawInterface is what a scene node or emitter offers the
// frame (prepare once, draw every frame), with the flags word the render list and the frame read
// beside it; FrameRenderer3D is the frame's draw interface that hands nodes their turn and gives
// them the frame state (the view's effect pool). The thread that draws 3D content.
#pragma once

#include "Direct3D9/D3D9.h"

#include <atomic>
#include <cstdint>

class FEffectPool3DDX9;
class FrameRenderer3D;

// The node flags (changed only with atomic bit operations: nodes load on other threads).
enum NodeFlag : std::uint32_t {
    k_nodeQueued = 1u << 0,  // handed to the frame; prepare and draw clear it
    k_nodeVisible = 1u << 1,  // drawn by the render list; cleared once every material has faded out
    k_nodePrepared = 1u << 2,
    k_nodeRecordFlag = 1u << 3,  // the record's last word was non-zero: sorted by 150000 - depth
    k_nodeMaterialsChanged = 1u << 4,  // draw rebinds the materials
};

class NodeDrawInterface {
public:
    virtual ~NodeDrawInterface() = default;
    virtual void prepare(FrameRenderer3D& frame) = 0;
    virtual void idle() {}
    virtual void spawn(FrameRenderer3D&) {}
    virtual void draw(FrameRenderer3D& frame) = 0;

    bool hasFlag(std::uint32_t flag) const { return (m_flags.load() & flag) != 0; }
    void setFlag(std::uint32_t flag) { m_flags.fetch_or(flag); }
    void clearFlag(std::uint32_t flag) { m_flags.fetch_and(~flag); }

    std::atomic<std::uint32_t> m_flags{0};
};

class FrameRenderer3D {
public:
    explicit FrameRenderer3D(FEffectPool3DDX9& state) : m_state(state) {}
    virtual ~FrameRenderer3D() = default;
    FrameRenderer3D(const FrameRenderer3D&) = delete;
    FrameRenderer3D& operator=(const FrameRenderer3D&) = delete;

    FEffectPool3DDX9& state() { return m_state; }
    IDirect3DDevice9* device() const;

    // Brackets a pass: the viewport set on the device, then nothing more until end.
    virtual void begin(const D3DVIEWPORT9& viewport);
    virtual void end() {}
    // The hand-overs: the queued bit set, then the node's prepare (which clears it and marks the
    // node prepared) or draw (which clears it).
    virtual void prepareNode(NodeDrawInterface& node) {
        node.setFlag(k_nodeQueued);
        node.prepare(*this);
    }
    virtual void drawNode(NodeDrawInterface& node) {
        node.setFlag(k_nodeQueued);
        node.draw(*this);
    }
    // Passed to the device.
    virtual void setTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);

private:
    FEffectPool3DDX9& m_state;
};

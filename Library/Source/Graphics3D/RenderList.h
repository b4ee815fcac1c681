// RenderList: the scene nodes, cameras, controllers and owned objects of one 3D view. Once per
// frame its pass updates them, moves nodes that became ready from the pending list to the drawn
// list, sorts the visible nodes by depth along the current camera's view axis and hands them to
// the frame in that order. RenderListUpdater is the 3D view's clock around the pass.
// The thread that draws 3D content; the node list is guarded during settling and sorting.
#pragma once

#include "Utilities/FSyncWindows.h"

#include "Direct3D9/D3D9.h"

#include <cstdint>
#include <functional>
#include <list>
#include <memory>
#include <vector>

class FrameRenderer3D;
class GraphicsResource;
class ParticleDescriptorSet;
class ParticleRegistry;
class RenderSettings;
class SceneCamera;
class SceneNodeBase;
class ValueController;

// An object the list owns and ticks every frame.
class FrameUpdated {
public:
    virtual ~FrameUpdated() = default;
    virtual void update(std::uint32_t elapsedMs) = 0;
};

class RenderList {
public:
    // Nodes whose record flag is set sort by this minus their depth.
    static constexpr float k_recordFlagDepth = 150000.0f;

    struct ControllerSlot {
        std::unique_ptr<ValueController> controller;
    };

    RenderList();
    virtual ~RenderList();
    RenderList(const RenderList&) = delete;
    RenderList& operator=(const RenderList&) = delete;

    // Each takes over one use of the resource (released through the manager by clear).
    void addNode(SceneNodeBase* node);
    void addCamera(SceneCamera* camera);
    void addResource(GraphicsResource* resource);
    void setMainResource(GraphicsResource* resource) { m_mainResource = resource; }
    void addOwned(FrameUpdated* object) { m_owned.emplace_back(object); }
    // A controller advanced every pass (the slot vector grows past five when needed).
    ValueController& addController();

    virtual void copyParticleRegistry(FrameRenderer3D& frame);
    virtual void framePass(FrameRenderer3D& frame);
    // Deletes the owned objects and lets go of every resource.
    void clear();

    std::size_t nodeCount() const { return m_nodes.size(); }
    std::size_t pendingCount() const { return m_pending.size(); }
    const std::vector<SceneNodeBase*>& nodes() const { return m_nodes; }
    SceneCamera* currentCamera() const { return m_currentCamera; }

    ParticleRegistry* m_particleRegistry = nullptr;  // not owned
    // An empty set and the default settings from construction until clear.
    std::unique_ptr<ParticleDescriptorSet> m_particleDescriptors;
    std::unique_ptr<RenderSettings> m_parameters;

private:
    std::vector<SceneNodeBase*> m_nodes;
    std::vector<std::unique_ptr<FrameUpdated>> m_owned;
    GraphicsResource* m_mainResource = nullptr;
    std::vector<SceneCamera*> m_cameras;
    std::vector<GraphicsResource*> m_resources;
    std::list<SceneNodeBase*> m_pending;
    std::vector<ControllerSlot> m_controllerSlots;
    std::size_t m_slotsInUse = 0;
    SceneCamera* m_currentCamera = nullptr;
    FMutexWindows m_lock;
};

// The 3D view's updater: elapsed time from the tick clock, then the pass between the frame's
// begin and end.
class RenderListUpdater : public RenderList {
public:
    // The clock in milliseconds (GetTickCount unless a test sets another).
    std::function<std::uint32_t()> m_clock;

    void update(FrameRenderer3D& frame, const D3DVIEWPORT9& viewport);

    std::uint32_t m_lastTick = 0;
    std::uint32_t m_currentTick = 0;
    bool m_started = false;
};

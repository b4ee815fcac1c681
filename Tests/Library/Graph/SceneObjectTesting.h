// Shared pieces of the 2D scene tests: objects, groups and a screen that log what reaches them,
// a renderer that logs what is drawn through the draw-state stack, and a fixture with an engine
// and a published call queue whose drains the test runs itself.
#pragma once

#include "Graph/F2DPreparationRenderer.h"
#include "Graph/FScreen.h"
#include "Modules/Core/FDebugLinkModule.h"
#include "Modules/Core/FEngine.h"
#include "Support/Engine/SceneTestLoop.h"
#include "Utilities/FThreadCallQueue.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace scenetest {

using Log = std::vector<std::string>;

inline std::string text(const FPoint& p) { return "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")"; }

// Appends "<name> <event>" lines to a shared log for the events and hooks it receives; draws
// itself as a filled rectangle in its id colour.
template <class Base>
class Logging : public Base {
public:
    Logging(Log& log, std::string name) : m_log(log), m_name(std::move(name)) {}

    void onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) override {
        add("down " + std::to_string(device) + " " + std::to_string(code) + " " + text(position));
        Base::onPointerDown(device, code, position);
    }
    void onPointerEnter(std::int32_t device, const FPoint& position) override {
        add("enter " + std::to_string(device) + " " + text(position));
        Base::onPointerEnter(device, position);
    }
    void onPointerMove(std::int32_t device, const FPoint& position) override {
        add("move " + std::to_string(device) + " " + text(position));
        Base::onPointerMove(device, position);
    }
    void onPointerLeave(std::int32_t device) override {
        add("leave " + std::to_string(device));
        Base::onPointerLeave(device);
    }
    void onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) override {
        add("up " + std::to_string(device) + " " + std::to_string(code) + " " + text(position));
        Base::onPointerUp(device, code, position);
    }
    void onKeyDown(std::uint16_t key) override { add("key " + std::to_string(key)); }
    void onKeyRepeat(std::uint16_t key) override { add("repeat " + std::to_string(key)); }
    void onKeyUp(std::uint16_t key) override { add("release " + std::to_string(key)); }
    void onFocus(bool gained) override {
        add(gained ? "focus" : "blur");
        Base::onFocus(gained);
    }
    void onSizeChanged() override { add("size"); }
    void onGeometryChanged() override { add("geometry"); }
    void onFirstInsert() override { add("first insert"); }

    const std::string& name() const { return m_name; }

protected:
    void add(const std::string& line) { m_log.push_back(m_name + " " + line); }

    Log& m_log;
    std::string m_name;
};

class TestObject : public Logging<FSceneObject2D> {
public:
    using Logging::Logging;
    void draw(F2DRenderer& renderer) override {
        add("draw");
        renderer.fillRect(0, FRect::fromSize(getWidth(), getHeight()));
    }
};

class TestGroup : public Logging<FSceneGroup2D> {
public:
    using Logging::Logging;
    void draw(F2DRenderer& renderer) override {
        add("draw");
        FSceneGroup2D::draw(renderer);
    }
    // Groups are placed at a depth only by their screen files.
    void setDepth(float depth) { m_depth = depth; }
};

class TestScreen : public Logging<FScreen> {
public:
    using Logging::Logging;
    void reloadScreenFiles(std::int32_t) override {}
    void onFocusChanged(FSceneObject2D* focus) override {
        auto* logging = dynamic_cast<TestObject*>(focus);
        add("focus changed to " + (focus == this ? std::string("screen") : logging ? logging->name() : "?"));
    }
    void useCamera(const Camera& camera) { addCamera(camera); }
};

// Keeps the screen-space polygon of every filled rectangle and the clip status of every pushed
// group state.
class RecordingRenderer final : public F2DPreparationRenderer {
public:
    void fillRect(std::uint32_t, const FRect& rect) override {
        FConvexPolygon polygon;
        if (clipQuad({0, 0}, drawStates(), rect, {0, 0}, 0.0f, 1.0f, 1.0f, polygon, nullptr)) fills.push_back(polygon);
        else ++hiddenFills;
    }

    std::vector<FConvexPolygon> fills;
    int hiddenFills = 0;
};

// Keeps the widget messages: "add <parent> <widget>" and "reparent <widget> <parent>", with the
// objects' names.
class WidgetLink final : public FDebugLinkService {
public:
    void logType(const char*) override {}
    void log(const char*, const FString&) override {}
    void ramAllocation(const void*, std::size_t) override {}
    void ramDeallocation(const void*) override {}
    void framesPerSecond(int) override {}
    void vramAllocation(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void vramDeallocation(std::uint32_t) override {}
    void clearWidgets() override {}
    void addWidget(const void* parent, const void* widget, const FString&) override {
        messages.push_back("add " + name(parent) + " " + name(widget));
    }
    void reparentWidget(const void* widget, const void* parent) override {
        messages.push_back("reparent " + name(widget) + " " + name(parent));
    }
    void assetNew(const void*) override {}
    void assetName(const void*) override {}
    void assetType(const void*) override {}
    void assetState(const void*, int) override {}
    void assetDelete(const void*) override {}

    std::map<const void*, std::string> names;
    Log messages;

private:
    std::string name(const void* object) const {
        const auto found = names.find(object);
        return found == names.end() ? "null" : found->second;
    }
};

// A delegate over a function with bound data, freed at the end of its scope (objects keep clones).
struct FreeDelegate {
    template <class Signature>
    void operator()(FDelegate<Signature>* delegate) const {
        freeDelegate(delegate);
    }
};
template <class Data, class R, class... Args>
std::unique_ptr<FDelegate<R(Args...)>, FreeDelegate> listener(Data* data, R (*function)(Data*, Args...)) {
    return std::unique_ptr<FDelegate<R(Args...)>, FreeDelegate>(makeFunctionDelegate(data, function));
}

// An object that only keeps its state (no log), for tests with more than one thread.
class PlainObject final : public FSceneObject2D {
public:
    void draw(F2DRenderer&) override {}
};

// A new object added to the group, which owns it.
template <class T, class... Args>
T* addTo(FSceneGroup2D& group, Args&&... args) {
    T* object = new T(std::forward<Args>(args)...);
    group.addChild(FSceneObject2DRef::wrap(object));
    return object;
}

// An engine with a published call queue. The test thread is the application thread; drain()
// plays the main thread's drain on the test thread itself.
class SceneFixture : public ::testing::Test {
protected:
    void drain() { m_queue.drain(); }
    // Runs `body` as the draining thread (the main thread inside a frame).
    template <class F>
    void asDrainingThread(F&& body) {
        FThreadCallQueue::OwnerScope owner(m_queue);
        body();
    }

    FEngine m_engine;
    FThreadCallQueue m_queue;
    TestCallQueueService m_service{m_queue};
    Log m_log;
};

}  // namespace scenetest

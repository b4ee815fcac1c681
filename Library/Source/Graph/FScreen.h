// FScreen: the root of a widget tree and the unit the application module shows, one at a time.
// On top of the group it keeps the keyboard focus and moves it by key, delivers the
// application's key and pointer events into the tree, captures a pointer device for the object
// that drags with it, tracks for each device whether its pointer is inside the logical screen,
// holds the camera values of depth-placed groups, and offers the hooks through which the
// application module tells its current screen about its events. Every screen of the game
// derives from it.
//
// Threads: key and pointer events, the hooks and the focus run on the application thread; they
// read the focus, the captured entries and the inside flags without a lock. The tree itself is
// changed as every 2D object is (draining thread, twins elsewhere).
#pragma once

#include "Graph/FSceneGroup2D.h"
#include "Graph/FScreenBase.h"

#include <cstdint>
#include <vector>

class FScreen : public FSceneGroup2D, public FScreenBase {
public:
    // The logical screen: pointer events outside it reach only a captured object.
    static constexpr std::int32_t k_logicalWidth = 800;
    static constexpr std::int32_t k_logicalHeight = 600;

    struct Camera {
        double x = 0.0;
        double y = 0.0;
        double z = 0.0;
    };

    // Any thread: the focus is the screen itself, no device is inside or captured.
    FScreen();
    // Derived screens' destructors run this one.
    ~FScreen() override = 0;

    const FScreen* getScreenConst() const override { return this; }
    FScreen* getScreen() override { return this; }
    // The group's answers to what both the group and the application module's screen declare.
    void draw(F2DRenderer& renderer) override { FSceneGroup2D::draw(renderer); }
    void onFirstInsert() override { FSceneGroup2D::onFirstInsert(); }
    void onDeactivate() override { FSceneGroup2D::onDeactivate(); }
    void reportToDebugLink() override { FSceneGroup2D::reportToDebugLink(); }
    void update(std::int32_t now, std::int32_t elapsed) override { FSceneGroup2D::update(now, elapsed); }
    using FScreenBase::update;
    // Application thread; positions in screen coordinates.
    void onPointerDown(std::int32_t device, std::int32_t code, const FPoint& position) override;
    void onPointerMove(std::int32_t device, const FPoint& position) override;
    void onPointerLeave(std::int32_t device) override;
    void onPointerUp(std::int32_t device, std::int32_t code, const FPoint& position) override;
    // Application thread: plays the sound on the application's interface voices.
    void playUiSound(SoundRef sound) override { FScreenBase::playUiSound(std::move(sound)); }
    // Application thread: the device was removed; it leaves the screen when it was inside.
    void onInput6(std::int32_t device) override;

    // Application thread: the old focus loses it, the object (the screen itself for null) gains
    // it, then onFocusChanged. Nothing when the object already has the focus.
    virtual void setFocus(FSceneObject2D* object);
    virtual void onFocusChanged(FSceneObject2D* focus);
    // Application thread: runs before a key press is delivered.
    virtual void onKeyPreview(std::uint16_t key);

    // The screen's thread: (re)loads the screen's files for a language, then calls
    // onScreenFilesLoaded.
    virtual void reloadScreenFiles(std::int32_t language) = 0;

    // Application thread: a key press goes to the focus when it is visible (or moves the focus
    // when the focus's navigation map binds the key), else to the screen itself.
    void onKey(std::uint16_t key) override;
    void onKeyRepeated(std::uint16_t key) override;
    void onKeyReleased(std::uint16_t key) override;
    // Any thread (the destructor of a 2D object in the tree): the captured entries and the focus
    // that are the object become null.
    void forgetObject(const FSceneObject2D* object);
    // The same for the object and every object below it (a group that is destroyed).
    void forgetTree(const FSceneObject2D& object);

    // Application thread: the object that takes every pointer event of the device (null
    // releases it). Devices outside 0 to 3 are ignored.
    void setCaptured(std::int32_t device, FSceneObject2D* object);
    FSceneObject2D* captured(std::int32_t device) const;
    FSceneObject2D* focus() const { return m_focus; }
    bool isPointerInside(std::int32_t device) const;

    // Application thread: whether the application's window is active (true without an
    // application module), and the cursor the application gives a device by default.
    static bool isApplicationActive();
    static CursorRef defaultCursorImage(std::int32_t device);

    // Any thread: the current camera and the view width of depth-placed groups.
    Camera camera() const;
    std::int32_t viewWidth() const;
    // Draining thread (the twin from any thread): set while the screen's files are read.
    void setViewWidth(std::int32_t width);
    void setViewWidthOnOwnerThread(std::int32_t width);
    // The value a screen file stores beside the view width.
    std::int32_t viewValue() const { return m_viewValue; }
    void setViewValue(std::int32_t value) { m_viewValue = value; }
    void setViewValueOnOwnerThread(std::int32_t value);

    // The thread that loads screen files: appends the cameras of a screen file (a count, then x,
    // y and z each; y and z in thousandths); the file's first camera becomes current.
    void loadCameras(FInStreambuf& in);

protected:
    // Appends a camera; the first one becomes current.
    void addCamera(const Camera& camera);

private:
    static bool isOnLogicalScreen(const FPoint& position);
    // Delivery to the captured object of a device, with the position in its parent's
    // coordinates; false when the device has none.
    bool toCaptured(std::int32_t device, std::int32_t code, const FPoint& position, int kind);

    FSceneObject2D* m_focus;
    std::vector<Camera> m_cameras;
    Camera m_camera;
    std::int32_t m_viewWidth = 0;
    std::int32_t m_viewValue = 0;
    std::uint8_t m_pointerInside[k_deviceCount] = {};
    FSceneObject2D* m_captured[k_deviceCount] = {};
};

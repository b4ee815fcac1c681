// SeatInputMap: the contestants' seats and the pointer devices. It keeps three pointer images per
// seat (its own, the one other seats show, and a third kind), hands the seats' images to the
// input module's pointer devices and holds the block flag that keeps key input from the game
// while the menus rebuild an avatar. This system serves one pointer device, the mouse (device
// 0), so the map decides which image the mouse shows; the input listener's device events, which
// the input module never raises, still arrive here.
//
// Threads: the application thread.
#pragma once

#include "Agnostic/Model/GMRShowState.h"
#include "Modules/Input/FCursor.h"
#include "Utilities/FBase.h"
#include "Utilities/FSharedPtr.h"

#include <array>
#include <cstdint>
#include <vector>

class FApplicationModule;
class InteractiveScreen;

class SeatInputMap : public FBase {
public:
    // Kinds of FCursor::create for the three image tables.
    static constexpr int k_normalKind = 0;
    static constexpr int k_otherSeatKind = 2;
    static constexpr int k_thirdKind = 3;

    // Hears of a device the map reports (none is installed in this system).
    class DeviceListener {
    public:
        virtual ~DeviceListener() = default;
        virtual void onDevice(std::int32_t device) = 0;
    };

    explicit SeatInputMap(FApplicationModule* owner);
    virtual ~SeatInputMap();
    SeatInputMap(const SeatInputMap&) = delete;
    SeatInputMap& operator=(const SeatInputMap&) = delete;

    // Makes the three images of every seat again (the flag is not used). Called by the main menu.
    virtual void rebuildImages(bool flag = true);
    // The input listener's device events: a device's pointer (its seat's current image and the
    // enabled state go to it), a device removed, and two device inputs that ask the input module
    // operations with no effect in this system.
    virtual void onDeviceCursor(std::int32_t device);
    virtual void onDeviceRemoved(std::int32_t device) { (void)device; }
    virtual void onDeviceInput7(std::int32_t value) { (void)value; }
    virtual void onDeviceInput8(std::int32_t value) { (void)value; }

    // Seat 0 takes its own image, seats 1 and 2 the other-seat image; each becomes the seat's
    // current image and goes to the pointer device of its number (only the mouse exists, so
    // the mouse shows seat 0's image). Called by the options overlay, which then clears the
    // enabled flag.
    void assignDevices();

    // The block flag: while set, key input does not reach the game.
    bool isBlocked() const { return m_hold; }
    void setBlocked(bool blocked) { m_hold = blocked; }
    bool isEnabled() const { return m_enabled; }
    void setEnabled(bool enabled) { m_enabled = enabled; }
    // The interactive screen that hears of device changes (set when it becomes current).
    void setCurrentScreen(InteractiveScreen* screen) { m_currentScreen = screen; }
    InteractiveScreen* currentScreen() const { return m_currentScreen; }
    void setDeviceListener(DeviceListener* listener) { m_deviceListener = listener; }

    const FSharedPtr<FCursor>& normalImage(std::int32_t seat) const { return m_normal[seat]; }
    const FSharedPtr<FCursor>& otherSeatImage(std::int32_t seat) const { return m_otherSeat[seat]; }
    const FSharedPtr<FCursor>& thirdImage(std::int32_t seat) const { return m_third[seat]; }
    const FSharedPtr<FCursor>& currentImage(std::int32_t seat) const { return m_current[seat]; }
    bool isSeatZero(std::int32_t seat) const { return m_seatZero[seat]; }

private:
    // The device-event handling every event starts with.
    void noteDevice(std::int32_t device);
    void setDeviceImage(std::int32_t device, const FSharedPtr<FCursor>& image);

    std::int32_t m_maxDevices = 1;
    std::int32_t m_deviceCount = 1;
    bool m_device0Seen = false;
    bool m_enabled = true;
    DeviceListener* m_deviceListener = nullptr;
    std::vector<FSharedPtr<FCursor>> m_imageList;
    std::array<bool, GMRShowState::k_seats> m_seatZero{};
    std::array<bool, GMRShowState::k_seats> m_rebuild{};
    bool m_hold = false;
    InteractiveScreen* m_currentScreen = nullptr;
    std::array<FSharedPtr<FCursor>, GMRShowState::k_seats> m_normal;
    std::array<FSharedPtr<FCursor>, GMRShowState::k_seats> m_otherSeat;
    std::array<FSharedPtr<FCursor>, GMRShowState::k_seats> m_third;
    std::array<FSharedPtr<FCursor>, GMRShowState::k_seats> m_current;
};

/*
 * Checks how a buzz reaches its delegate and how cursor images are handed to the seats. The relay
 * tests record the seats that a member delegate receives, first through dispatch, which depends on
 * the game mode, then through stored slots. The map tests follow a fixed order: rebuildImages
 * makes the images, and assignDevices makes them current and passes seat zero's image to the
 * mouse.
 */
#include "Agnostic/Model/BuzzRelay.h"
#include "Agnostic/Model/GMRGameModel.h"
#include "Agnostic/Model/SeatInputMap.h"
#include "Modules/Core/FEngine.h"
#include "Support/Engine/CursorService.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct Buzzes {
    std::vector<std::int32_t> seats;
    void buzz(std::int32_t seat) { seats.push_back(seat); }
};

TEST(BuzzRelay, RunsTheBuzzAtOnceInLocalModesOnly) {
    GMRGameModel model(nullptr);
    Buzzes buzzes;
    BuzzDelegate* buzz = makeMemberDelegate(&buzzes, &Buzzes::buzz);
    const std::int32_t modes[] = {-1, 0, 1, 2, 3};
    for (std::int32_t mode : modes) {
        model.setGameMode(mode);
        // The seat passed is the mode plus 10, so each recorded number tells which mode ran it: 10
        // and 12 mean modes 0 and 2, while 9, 11 and 13 must be missing.
        model.buzzRelay().dispatch(buzz, mode + 10);
    }
    EXPECT_EQ(buzzes.seats, (std::vector<std::int32_t>{10, 12}));
    model.buzzRelay().dispatch(nullptr, 1);
    freeDelegate(buzz);
}

TEST(BuzzRelay, SlotsHoldClonesAndAnEmptyDelegateEmptiesTheSlot) {
    GMRGameModel model(nullptr);
    BuzzRelay& relay = model.buzzRelay();
    Buzzes buzzes;
    BuzzDelegate* buzz = makeMemberDelegate(&buzzes, &Buzzes::buzz);
    for (std::size_t slot : {0u, 1u, 3u, 4u}) assignDelegateField(relay.slot(slot), buzz);
    freeDelegate(buzz);  // the relay keeps its own clones
    relay.slot(3)->invoke(3);
    EXPECT_EQ(buzzes.seats, std::vector<std::int32_t>{3});
    // Emptying slot 3 must leave the clone in slot 4 alone.
    assignDelegateField(relay.slot(3), nullptr);
    EXPECT_EQ(relay.slot(3), nullptr);
    EXPECT_NE(relay.slot(4), nullptr);
    relay.clear();
    for (std::size_t slot = 0; slot < BuzzRelay::k_slots; ++slot) EXPECT_EQ(relay.slot(slot), nullptr);
}

TEST(SeatInputMap, AssigningDevicesGivesSeatZeroItsOwnImageAndTheOthersTheOtherSeatImage) {
    SeatInputMap map(nullptr);
    map.assignDevices();  // before any image exists every table holds empty images
    EXPECT_FALSE(map.currentImage(0));
    map.rebuildImages();
    map.assignDevices();
    EXPECT_TRUE(map.isSeatZero(0));
    EXPECT_EQ(map.currentImage(0).get(), map.normalImage(0).get());
    for (std::int32_t seat : {1, 2}) {
        EXPECT_FALSE(map.isSeatZero(seat));
        EXPECT_EQ(map.currentImage(seat).get(), map.otherSeatImage(seat).get());
        EXPECT_TRUE(map.thirdImage(seat));
    }
    map.rebuildImages();  // new images; the current ones stay until the next assignment
    EXPECT_NE(map.currentImage(1).get(), map.otherSeatImage(1).get());
}

TEST(SeatInputMap, EveryAssignmentHandsSeatZerosImageToTheMouseAfterTheOptionsTookThePointers) {
    // Declared first so that the engine outlives the cursor service and the map.
    FEngine engine;
    CursorService mouse;
    SeatInputMap map(nullptr);
    map.rebuildImages();
    map.assignDevices();
    EXPECT_EQ(mouse.shown.get(), map.normalImage(0).get());
    map.setEnabled(false);  // as the options overlay does after its assignment
    map.rebuildImages();
    map.assignDevices();
    EXPECT_EQ(mouse.shown.get(), map.normalImage(0).get()) << "the new image reaches the mouse";
    // Empties what the mouse holds, so the next check passes only if onDeviceCursor hands the
    // image over again.
    mouse.shown.release();
    map.onDeviceCursor(0);
    EXPECT_EQ(mouse.shown.get(), map.currentImage(0).get());
}

TEST(SeatInputMap, DeviceEventsReportDevicesTheMapServes) {
    struct Listener final : SeatInputMap::DeviceListener {
        std::vector<std::int32_t> devices;
        void onDevice(std::int32_t device) override { devices.push_back(device); }
    } listener;
    SeatInputMap map(nullptr);
    map.setDeviceListener(&listener);
    map.onDeviceCursor(0);
    map.onDeviceCursor(1);  // beyond the one device served
    map.onDeviceRemoved(0);
    map.onDeviceInput7(0);
    map.onDeviceInput8(0);
    // Five events leave a single 0: device 1 is dropped, and of the four events for device 0 just
    // one is reported.
    EXPECT_EQ(listener.devices, std::vector<std::int32_t>{0});
}

}  // namespace

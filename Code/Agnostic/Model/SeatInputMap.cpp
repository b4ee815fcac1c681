#include "Agnostic/Model/SeatInputMap.h"

#include "Graph/FInputService.h"
#include "Modules/Core/FEngine.h"

// The owner the model passes is not kept: nothing here calls back into it.
SeatInputMap::SeatInputMap(FApplicationModule*) {}

SeatInputMap::~SeatInputMap() {
    for (auto* table : {&m_normal, &m_otherSeat, &m_third, &m_current})
        for (FSharedPtr<FCursor>& image : *table) image.release();
    m_imageList.clear();
    untrack();
}

void SeatInputMap::rebuildImages(bool) {
    m_imageList.clear();
    for (std::int32_t seat = 0; seat < GMRShowState::k_seats; ++seat) {
        m_rebuild[seat] = false;
        m_normal[seat] = FCursor::create(seat, k_normalKind);
        m_otherSeat[seat] = FCursor::create(seat, k_otherSeatKind);
        m_third[seat] = FCursor::create(seat, k_thirdKind);
    }
}

void SeatInputMap::assignDevices() {
    for (std::int32_t seat = 0; seat < GMRShowState::k_seats; ++seat) {
        m_seatZero[seat] = seat == 0;
        const FSharedPtr<FCursor> image = seat == 0 ? m_normal[seat] : m_otherSeat[seat];
        setDeviceImage(seat, image);
        m_current[seat] = image;
    }
}

void SeatInputMap::onDeviceCursor(std::int32_t device) {
    noteDevice(device);
    if (device >= 0 && device < m_deviceCount && device < GMRShowState::k_seats)
        setDeviceImage(device, m_current[device]);
}

void SeatInputMap::noteDevice(std::int32_t device) {
    if (m_deviceCount == 0) return;
    if (!m_device0Seen && device == 0) m_device0Seen = true;
    if (device >= 0 && device < m_deviceCount) {
        if (m_deviceListener) m_deviceListener->onDevice(device);
    } else if (device >= m_deviceCount && device < m_maxDevices) {
        ++m_deviceCount;
        if (m_deviceListener) m_deviceListener->onDevice(device);
    }
}

// The input module serves the mouse only: other devices' images are kept, not shown. The enabled
// flag does not hold an image back: the options overlay clears it right after its own assignment,
// and the mouse must still take the images of every later one.
void SeatInputMap::setDeviceImage(std::int32_t device, const FSharedPtr<FCursor>& image) {
    if (device != 0) return;
    if (const FServiceUse<FInputService> input(FEngineServices::k_slotInput); input) {
        if (image) input->setCursor(image);
    }
}

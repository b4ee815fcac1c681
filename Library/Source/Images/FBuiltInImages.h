// The engine's built-in images: fifteen small pictures carried inside the program as PNG bytes
// (FBuiltInImageData.cpp, written by Tools/BuiltInImages), numbered 1 to 15. The graphics module
// builds the list once when it starts and hands it out through its graphics service; the device
// cursors take their pictures from it: 2 to 5 hand silhouettes, 6 to 9 coloured hands, 10 to 13
// shadings, 1 an icon, 14 and 15 a wait ring. The silhouettes, the fourth coloured hand and the
// shadings have their pivot at the hands' hot spot (21, 7); the others at their centre.
//
// Threads: built and destroyed on the main thread; read from any thread while the module lives.
#pragma once

#include "Images/FImage.h"
#include "Utilities/FBase.h"

#include <array>
#include <cstddef>

class FBuiltInImages : public FBase {
public:
    static constexpr int k_count = 15;
    // The hot spot of the hand pictures: the point that sits on the pointer position.
    static constexpr FImage::Point k_handHotSpot{21, 7};

    // The image of a number 1 to 15; an empty handle for any other number or before creation.
    const FImageRef& image(int number) const;

    std::array<FImageRef, k_count> m_images;
};

// The embedded bytes of one picture.
struct FBuiltInImagePng {
    const unsigned char* bytes;
    std::size_t size;
};
extern const FBuiltInImagePng k_builtInImagePngs[FBuiltInImages::k_count];

// Decodes the fifteen pictures into the list, each as the pixel format kind its role asks of the
// decoder, with the hands' hot spot as pivot. When one fails, the images made so far are released
// (last first) and the error propagates.
void createBuiltInImages(FBuiltInImages& list);
// Releases the images, 15 down to 1; calls still queued for the list are dropped.
void destroyBuiltInImages(FBuiltInImages& list);

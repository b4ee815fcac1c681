/*
 * Builds the built-in images by decoding each embedded picture in turn, with its format kind set
 * beforehand and its hot spot afterwards, and releases them in reverse order.
 */
#include "Images/FBuiltInImages.h"

#include "Images/FImageInput.h"
#include "Images/FPngDecode.h"

namespace {

// The pixel format kind asked of the decoder, and whether the picture is a hand with a hot spot.
struct Role {
    int kind;
    bool hotSpot;
};
constexpr Role k_roles[FBuiltInImages::k_count] = {
    {5, false}, {2, true}, {2, true}, {2, true}, {2, true}, {5, false}, {5, false}, {5, false},
    {5, true},  {5, true}, {5, true}, {5, true}, {5, true}, {2, false}, {2, false},
};

}  // namespace

const FImageRef& FBuiltInImages::image(int number) const {
    static const FImageRef none;
    // Numbers start at 1 and the array at 0, so 15 reads element 14; other numbers share one empty
    // handle.
    return number >= 1 && number <= k_count ? m_images[number - 1] : none;
}

void createBuiltInImages(FBuiltInImages& list) {
    list.m_tracked = 0;
    int made = 0;
    try {
        // `made` counts finished images only. If the fourth decode fails it is 3, and the handler
        // releases elements 2, 1 and 0.
        for (; made < FBuiltInImages::k_count; ++made) {
            const FImageRef image = FImageRef::wrap(new FImage());
            image->setPixelFormatKind(k_roles[made].kind);
            FMemoryImageInput input(k_builtInImagePngs[made].bytes, k_builtInImagePngs[made].size);
            decodePngImage(input, *image);
            if (k_roles[made].hotSpot) image->setPivot(FBuiltInImages::k_handHotSpot);
            list.m_images[made] = image;
        }
    } catch (...) {
        while (made > 0) list.m_images[--made].release();
        throw;
    }
}

void destroyBuiltInImages(FBuiltInImages& list) {
    for (int i = FBuiltInImages::k_count; i > 0; --i) list.m_images[i - 1].release();
    list.untrack();
}

// The render material of an image: what the graphics module builds from an image's pixels so
// that the image can be drawn. The image holds it through a shared handle (FImage::setMaterial).
#pragma once

class FMaterial {
public:
    FMaterial() = default;
    virtual ~FMaterial() = default;
    FMaterial(const FMaterial&) = delete;
    FMaterial& operator=(const FMaterial&) = delete;

    // Any thread: gives the device resources back to the graphics module, which releases them
    // on the main thread; the material is invalid afterwards.
    virtual void unlink() = 0;
    // Any thread: whether the material holds something to draw with.
    virtual bool isValid() const = 0;
};

/*
 * Fills an asset from its source when its loader service asks for a decode. Images and raw data
 * wait for the source stream and raise an error when there is none; an image then goes to the
 * decoder of the module's kind. A video takes no stream here: its player opens the file.
 */
#include "Modules/Graphics/FAssetLoader.h"

#include "Images/FImageDecode.h"
#include "Images/FImageInput.h"
#include "Images/FJpeg32.h"
#include "Images/FPngDecode.h"

namespace {

FEngine::Slot imageSlot(ImageAssetLoader::Kind kind) {
    switch (kind) {
        case ImageAssetLoader::k_jpeg:
            return FEngine::k_slotLoaderJpeg;
        case ImageAssetLoader::k_j32:
            return FEngine::k_slotLoaderJ32;
        case ImageAssetLoader::k_png:
            break;
    }
    return FEngine::k_slotLoaderPng;
}

}  // namespace

ImageAssetLoader::ImageAssetLoader(Kind kind) : FAssetLoader(imageSlot(kind), 9), m_kind(kind) {}

void ImageAssetLoader::decodeAsset(FImage& image) {
    FInStreambuf* stream = FAsyncResult::wait(image.sourceStream());
    if (!stream) F_RAISE(15, "Could not find file " << image.fileName());
    FStreamImageInput input(*stream);
    switch (m_kind) {
        case k_jpeg:
            decodeJpegImage(input, image);
            break;
        case k_j32:
            decodeJ32Image(input, image);
            break;
        case k_png:
            decodePngImage(input, image);
            break;
    }
}

void VideoAssetLoader::decodeAsset(FVideoAsset& video) {
    // A player the video already has is kept; resolveLoader runs only when there is none.
    if (!video.player()) video.resolveLoader();
    FVideoPlayer* player = video.player();
    if (!player) {
        const FString extension = FFile::extensionOf(video.fileName());
        // Separates two failures: no player kind exists for the extension, or one does but no
        // player could be obtained.
        if (FVideoAsset::playerKindOf(extension) == FVideoAsset::k_noPlayer)
            F_RAISE(9, "No video player plays the file " << video.fileName());
        F_RAISE(3, "The video player for " << extension << " files is not available");
    }
    player->open();
}

void AssetLoader::decodeAsset(FDataAsset& asset) {
    FInStreambuf* stream = FAsyncResult::wait(asset.sourceStream());
    if (!stream) F_RAISE(15, "Could not find file " << asset.fileName());
    std::int64_t size = 0;
    const FSharedPtr<void> bytes = FAsset::readRemaining(*stream, size);
    asset.setData(bytes, size);
}

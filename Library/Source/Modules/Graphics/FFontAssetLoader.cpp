/*
 * Waits for a font's source stream, raises message 15 on null, otherwise parses it.
 */
#include "Modules/Graphics/FFontAssetLoader.h"

#include "Graph/FFontFile.h"

void FontAssetLoader::decodeAsset(FFont& font) {
    FInStreambuf* stream = FAsyncResult::wait(font.sourceStream());
    if (!stream) F_RAISE(15, "Could not find file " << font.fileName());
    readFontFile(*stream, font);
}

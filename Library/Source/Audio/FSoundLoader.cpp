#include "Audio/FSoundLoader.h"

#include "Audio/FAudioGWSample.h"
#include "Audio/FAudioVorbis.h"

SoundLoader::SoundLoader(Kind kind)
    : FAssetLoader(kind == k_sample ? FEngine::k_slotLoaderSample : FEngine::k_slotLoaderVorbis, 9), m_kind(kind) {}

void SoundLoader::decodeAsset(FSoundAsset& sound) {
    if (m_kind == k_sample) FAudioGWSampleModule::decode(sound);
    else FAudioVorbisModule::decode(sound);
}

// The application module's interface voices play through the audio module.
#include "Audio/FAudioModule.h"
#include "Audio/FSoundLoader.h"
#include "Library/Audio/AudioTestSupport.h"
#include "Library/Modules/FApplicationModuleTesting.h"
#include "Writers/SampleSynth.h"
#include "Writers/SampleWriter.h"

#include <gtest/gtest.h>

namespace apptest {
namespace {

class InterfaceSounds : public ApplicationTest {
protected:
    InterfaceSounds() { m_audio.createOutput(FAudioPlatformWindows::k_noDevice); }

    FThreadPoolModule m_pool;
    SoundLoader m_samples{SoundLoader::k_sample};
    FAudioModule m_audio;
};

TEST_F(InterfaceSounds, AClickOnAScreenIsHeard) {
    const SynthSound click = synthInterfaceSounds().front();
    auto sound = makeSharedPtr<FSoundAsset>();
    sound->setLoader(&m_samples.service());
    sound->setSource(audiotest::memoryStream(writeSample(click.m_pcm, {click.m_rate, 1, false, false, false, 0, 0})));
    show(1);
    m_module.currentScreen()->playUiSound(sound);
    FAudioPlatformWindows& output = *m_audio.service().output();
    output.refillAt(2000 * 4);
    int loudest = 0;
    for (int i = 0; i < 2 * 2000; ++i) loudest = std::max(loudest, std::abs(static_cast<int>(output.samples()[i])));
    EXPECT_GT(loudest, 3000);
    EXPECT_EQ(m_audio.lockRecord().m_root->inputCount(), 1);
}

}  // namespace
}  // namespace apptest

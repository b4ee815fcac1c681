// A start-up movie that no decoder plays: the screen still moves on.
#include "Agnostic/Screens/Startup/MoviePlayback.h"
#include "Graph/FVideoAsset.h"
#include "Support/Engine/ModuleTesting.h"

#include <gtest/gtest.h>

namespace {

class MoviePlaybackTest : public EngineTest {};

class PlainScreen : public FScreen {
public:
    void reloadScreenFiles(std::int32_t) override {}
};

// A video of a kind no player decodes loads empty (it has no player and no frames): its screen
// leaves once the first frame's time has passed, instead of waiting for frames that never come.
TEST_F(MoviePlaybackTest, AMovieNoDecoderPlaysEndsAfterItsFirstFrame) {
    const FSharedPtr<PlainScreen> screen = makeSharedPtr<PlainScreen>();
    const FSharedPtr<FVideoAsset> movie = makeSharedPtr<FVideoAsset>();
    movie.holder()->addRef();
    const auto handle = layouts::ObjectHandle::fromHolder(movie.holder());
    startup::MoviePlayback playback(*screen, handle, {});
    EXPECT_EQ(movie->player(), nullptr);
    EXPECT_EQ(playback.frameCount(), 1);
    playback.activate();
    playback.shown();
    EXPECT_FALSE(playback.update(1000 / playback.framesPerSecond() - 1));
    EXPECT_TRUE(playback.update(1));
    EXPECT_FALSE(playback.isPlaying());
    EXPECT_EQ(playback.frameOnScreen(), 0);
}

}  // namespace

// The big board as the game builds it: the game screen's folder from the pack under the screen
// harness, the board made by the game's widget factory with the pack's tunables and rows, a spin
// run by the harness's clock. The board is drawn mid-spin and after the stop; a small golden of
// the stopped board is kept (GLINTMOOR_BLESS=1 rewrites it), and both frames are written beside
// the build for a look.
#include "Agnostic/Application/GMRApplication.h"
#include "Agnostic/Application/WidgetFactory.h"
#include "Agnostic/Catalogue/BoardObjects.h"
#include "Agnostic/Catalogue/GameScreenObjects.h"
#include "Agnostic/Catalogue/LayoutCatalogue.h"
#include "Agnostic/Model/GMRGameModel.h"
#include "Agnostic/Screens/Show/BigBoard.h"
#include "Agnostic/Screens/Show/GameScreenLayout.h"
#include "Modules/Core/FRandomModule.h"
#include "Modules/Graphics/FScreenModule.h"
#include "Support/Engine/ScreenHarness.h"
#include "Support/GoldenImage.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace layouts;
namespace gs = layouts::gamescreen;
namespace bb = layouts::gamescreen::bigboard;

namespace {

constexpr std::int32_t k_gameScreenId = 3;

class BoardProbe : public GameScreenLayout, public BoardHost {
public:
    FSceneObject2D* keyedObject(std::int32_t index) override {
        return m_gameLayout.keyed.at(static_cast<std::size_t>(index)).get();
    }
    FImageRef picture(std::int32_t objectId) override {
        static const std::vector<std::int32_t> ids = idTable(catalogueFolder(k_folder));
        const auto at = std::find(ids.begin(), ids.end(), objectId);
        if (at == ids.end()) return {};
        FImage* image = dynamic_cast<FImage*>(
            static_cast<FAsset*>(m_gameLayout.ids.at(static_cast<std::size_t>(at - ids.begin())).get()));
        if (!image) return {};
        const ObjectHandle& handle = m_gameLayout.ids.at(static_cast<std::size_t>(at - ids.begin()));
        handle.holder()->addRef();
        return FImageRef::fromHolder(handle.holder());
    }
    std::size_t keyedCount() const { return m_gameLayout.keyed.size(); }

    // The layout's button handlers of the same names stay reachable beside the board's.
    using GameScreenLayout::onBoardOptionAClicked;
    using GameScreenLayout::onBoardOptionBClicked;
    using GameScreenLayout::onStopClicked;

    bool boardStopArmed() const override { return armed; }
    void onStopClicked() override { stops += 1; }
    void onBoardOptionAClicked() override {}
    void onBoardOptionBClicked() override {}
    void dispatchPhase() override {}
    void setShowPhase(std::int32_t) override {}
    bool introRunning() const override { return false; }
    void continueIntroAfter(std::int32_t) override {}
    void playRandomLine(std::int32_t, bool, bool) override {}
    void setLineEndCallback(const FDelegate<void()>*) override {}
    void playMusic(std::int32_t) override {}
    void playBackground(std::int32_t) override {}
    void fadeBackground(std::int32_t, std::int32_t) override {}
    void restoreBackground() override {}
    void playLandingCrowd() override {}
    void playGrumkinClip() override {}
    void showGrumkinOnPodium() override {}
    void onGrumkinClipEnd() override {}
    void restoreStageView() override {}
    void buildFaceOffAvatars(std::int32_t, std::int32_t) override {}
    void deleteFaceOffAvatars() override {}
    void playStageCamera(std::int32_t) override {}
    void addGrumkinLights(std::int32_t, std::int32_t) override {}
    std::int32_t currentPlayer() const override { return 0; }
    bool skipFlag() const override { return false; }
    std::int32_t spinsInPlay() const override { return 2; }
    std::int32_t activePlayerCount() const override { return 3; }
    void choosePassTarget() override {}
    void removeGrumkin() override {}
    void showPassedSpins(std::int32_t, std::int32_t) override {}
    void showEarnedSpins(std::int32_t, std::int32_t) override {}
    void showBoardSpins() override {}
    void showWinnings() override {}
    bool putSeatOut(std::int32_t) override { return false; }
    void switchBehaviour(std::int32_t, std::int32_t) override {}

    bool armed = true;
    int stops = 0;
};

// The game screen's layout as screen 3 with the game's own board; the stage reads as a group.
class BoardTable final : public FScreenFactory {
public:
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override {
        if (id != k_gameScreenId) return {};
        FWidgetFactory& widgets = findService<FScreenService>(FEngine::k_slotScreens)->widgetFactory();
        widgets.registerType(k_hashBigBoard, &FWidgetFactory::make<BigBoard>);
        widgets.registerType(k_hashStageScene, &FWidgetFactory::make<FSceneGroup2D>);
        built = new BoardProbe;
        return FSharedPtr<FScreenBase>::wrap(built);
    }
    BoardProbe* built = nullptr;
};

// The board's part of the frame, at half size: small enough to keep as a golden.
d3d9testing::Picture boardCrop(const d3d9testing::Picture& frame) {
    const int left = 80, top = 30, width = 640, height = 400;
    d3d9testing::Picture out;
    out.width = width / 2;
    out.height = height / 2;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) out.pixels.push_back(frame.at(left + 2 * x, top + 2 * y));
    return out;
}

TEST(BigBoardOnPack, ASpinJumpsAndStopsOnTheBoardTheFactoryBuilt) {
    BoardTable table;
    screenharness::ScreenHarness harness(table);
    harness.step();
    harness.request(k_gameScreenId);
    ASSERT_TRUE(harness.runUntilShown(k_gameScreenId, 5000));
    BoardProbe& show = *table.built;
    auto* board = dynamic_cast<BigBoard*>(show.keyedObject(gs::k_bigBoard));
    ASSERT_NE(board, nullptr);
    board->setHost(&show);
    // The game screen shows the board for a spin, over the stage.
    show.keyedObject(gs::k_stageScene)->setVisibleOnOwnerThread(false);
    board->setVisibleOnOwnerThread(true);

    GMRGameModel& model = GMRApplication::instance()->gameModel();
    model.setGameMode(GMRGameModelBase::k_modeOnePlayer);
    model.m_roundIndex = 1;
    model.contestants().push_back(makeSharedPtr<GSContestant>(&model, 0, 0, AvatarVisualRecord()));
    getService<FRandomService>(FEngine::k_slotRandom)->seed(42);  // the same spin on every run
    board->startTurn();
    ASSERT_EQ(model.m_boardSet.m_boards.size(), 3u);

    // Mid-spin: the highlight jumps every "BBTimeForHighLightMove" ms; one highlight is lit.
    std::set<std::int32_t> squares, boards;
    for (int t = 0; t < 17; ++t) {
        harness.run(100);
        squares.insert(board->square());
        boards.insert(model.m_boardSet.m_current);
    }
    EXPECT_GT(squares.size(), 5u);
    EXPECT_EQ(show.keyedObject(bb::k_firstContent)->getParent(), board);
    EXPECT_EQ(boards.size(), 3u);
    harness.run(250);
    const int lit = static_cast<int>(std::count_if(board->typePictures().begin(), board->typePictures().end(),
                                                   [](const FImageRef& p) { return bool(p); }));
    EXPECT_EQ(lit, 46);
    EXPECT_TRUE(show.keyedObject(bb::k_firstHighlight + board->square())->isVisible());
    EXPECT_TRUE(harness.savePicture(std::filesystem::current_path() / "big_board_mid_spin.png"));

    // The stop, as the game screen's stop operation makes it.
    show.armed = false;
    board->stopTimers();
    board->revealAtStop();
    board->onBoardAction(BigBoard::k_stopComplete);
    const std::int32_t stopped = board->square();
    harness.run(500);
    EXPECT_EQ(board->square(), stopped);
    EXPECT_EQ(board->squareType(), model.m_boardSet.currentType(stopped));
    const d3d9testing::Picture frame = harness.picture();
    EXPECT_TRUE(d3d9test::writePng(std::filesystem::current_path() / "big_board_stopped.png", frame));
    EXPECT_EQ(show.stops, 0);
    EXPECT_TRUE(d3d9test::matchesGolden(boardCrop(frame), "Show/big_board_stopped.png"));
    model.contestants().clear();
}

}  // namespace

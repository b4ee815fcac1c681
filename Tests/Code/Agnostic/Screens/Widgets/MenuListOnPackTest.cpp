// The profile menu's entry list on the pack (folder 7's list and templates), under the screen
// harness's clock: a refresh pops the entries one after another, 50 ms of effect time apart,
// which the list's doubled update makes 25 ms of frames; built while the screen is live, the
// entries still form their grid.
#include "Agnostic/Screens/Interactive/LayoutObjects.h"
#include "Agnostic/Screens/Menus/ProfileMenuLayout.h"
#include "Agnostic/Screens/Widgets/MenuListWidget.h"
#include "Agnostic/Screens/Widgets/WidgetHandles.h"
#include "Graph/FImageWidget.h"
#include "Modules/Graphics/FScreenModule.h"
#include "Modules/Core/FEngine.h"
#include "Support/Engine/ScreenHarness.h"

#include <gtest/gtest.h>

namespace {

// The profile menu's layout as the list's owner, with the templates the profile menu names.
class ProfileOwner final : public layouts::ProfileMenuLayout, public MenuListOwner {
public:
    FRect menuFirstEntryRect() override {
        const FRect button = keyed(k_entryButton)->getRect();
        const FPoint at = keyed(k_listArea)->getPosition();
        return {at.x, at.y, at.x + button.width(), at.y + button.height()};
    }
    FPoint menuCellPitch() override { return keyed(k_cellPitch)->getSize(); }
    const FButtonWidget* menuEntryButtonTemplate() override {
        return interactive::widgetOf<FButtonWidget>(handle(k_entryButton));
    }
    const FImageWidget* menuEntryImageTemplate() override {
        return interactive::widgetOf<FImageWidget>(handle(k_entryImage));
    }
    const FImageWidget* menuCellFrameTemplate() override {
        return interactive::widgetOf<FImageWidget>(handle(k_cellFrame));
    }
    FImageRef menuCategoryFrame(std::int32_t) override { return {}; }

    MenuListWidget* list() { return interactive::widgetOf<MenuListWidget>(handle(k_list)); }

private:
    static constexpr std::size_t k_entryButton = 11, k_cellPitch = 26, k_listArea = 27, k_cellFrame = 47,
                                 k_entryImage = 48, k_list = 55;
    const layouts::WidgetHandle& handle(std::size_t index) const { return m_profileLayout.keyed[index]; }
    FSceneObject2D* keyed(std::size_t index) const { return handle(index).get(); }
};

class ProfileScreens final : public FScreenFactory {
public:
    static constexpr std::int32_t k_id = 1;
    FSharedPtr<FScreenBase> createScreen(std::int32_t id) override {
        if (id != k_id) return {};
        built = new ProfileOwner;
        return FSharedPtr<FScreenBase>::wrap(built);
    }
    ProfileOwner* built = nullptr;
};

TEST(MenuListOnPack, EntriesPopTwentyFiveMillisecondsOfFramesApartAndTheRestStayHidden) {
    ProfileScreens screens;
    screenharness::ScreenHarness harness(screens);
    // The keyboard and the avatar preview of the profile menu come later: plain groups here.
    FWidgetFactory& widgets = getService<FScreenService>(FEngine::k_slotScreens)->widgetFactory();
    for (std::uint32_t hash : {layouts::k_hashKeyboard, layouts::k_hashMenuAvatarScene})
        widgets.registerType(hash, &FWidgetFactory::make<FSceneGroup2D>);
    harness.request(ProfileScreens::k_id);
    ASSERT_TRUE(screens.built);
    harness.step();
    MenuListWidget& list = *screens.built->list();
    list.setVisible(true);
    list.buildEntries(screens.built);
    ASSERT_EQ(list.entries().size(), 12u);
    list.setVisibleCount(5);
    list.refresh();

    const std::uint32_t start = harness.now();
    std::vector<std::int64_t> poppedAfter(12, -1);
    for (int frame = 0; frame < 40; ++frame) {
        harness.step(5);
        for (std::size_t i = 0; i < 12; ++i)
            if (poppedAfter[i] < 0 && list.entries()[i]->isVisible()) poppedAfter[i] = harness.now() - start;
    }
    // 25 ms of frames apart: a delay that ends in a frame's second pass shows its entry in the
    // next frame, so entries 1 to 4 show one 5 ms frame after their 25, 50, 75 and 100 ms.
    EXPECT_EQ(poppedAfter, (std::vector<std::int64_t>{5, 30, 55, 80, 105, -1, -1, -1, -1, -1, -1, -1}));
    // Built on the live screen, the entries still form the grid, each in front of its frame.
    const FRect first = screens.built->menuFirstEntryRect();
    const FPoint pitch = screens.built->menuCellPitch();
    EXPECT_EQ(list.entries()[5]->getPosition(), (FPoint{first.left + pitch.x, first.top + pitch.y}));
    auto indexOf = [&](const FSceneObject2D* object) {
        for (std::int32_t k = 0; k < static_cast<std::int32_t>(list.childCount()); ++k)
            if (list.getChildAt(k).get() == object) return k;
        return -1;
    };
    for (std::size_t i = 0; i < 12; ++i)
        EXPECT_GT(indexOf(list.entries()[i].get()), indexOf(list.cellFrames()[i].get())) << i;
}

}  // namespace

// The game's widget factory: widgets by type hash.
#include "Agnostic/Application/WidgetFactory.h"
#include "Agnostic/Avatars/MenuAvatarScene.h"
#include "Agnostic/Screens/Show/BigBoard.h"
#include "Agnostic/Screens/Show/StageScene.h"
#include "Agnostic/Screens/Widgets/CheckBoxWidget.h"
#include "Agnostic/Screens/Widgets/CreditsWidget.h"
#include "Agnostic/Screens/Widgets/KeyboardWidget.h"
#include "Agnostic/Screens/Widgets/MenuListWidget.h"
#include "Graph/FButtonWidget.h"
#include "Graph/FImageWidget.h"
#include "Graph/FTextEntryWidget.h"
#include "Graph/FTextWidget.h"

#include <gtest/gtest.h>

#include <typeinfo>

// Creates widgets by type hash into one shared parent group and checks both the exact class made
// and its place among the children. The parent fills up as the table is walked, and its final
// count is then the baseline for showing that unknown hashes return nothing and leave the group as
// it was.
TEST(WidgetFactory, MakesEachBuiltWidgetIntoItsParentAndNothingForOtherHashes) {
    const struct {
        std::uint32_t hash;
        const std::type_info* type;
    } built[] = {
        {920622997u, &typeid(FButtonWidget)},
        {969192502u, &typeid(FImageWidget)},
        {1636286499u, &typeid(FTextWidget)},
        {2958882478u, &typeid(FTextEntryWidget)},
        {3086532018u, &typeid(FSceneGroup2D)},
        {4183633203u, &typeid(FPlaceholderWidget)},
        {3745524827u, &typeid(CheckBoxWidget)},
        {1428959861u, &typeid(CreditsWidget)},
        {1021611144u, &typeid(MenuListWidget)},
        {1649306070u, &typeid(MenuAvatarScene)},
        {1255776726u, &typeid(KeyboardWidget)},
        {3116256800u, &typeid(BigBoard)},
        {WidgetFactory::k_stageScene, &typeid(StageScene)},
    };
    const auto holder = makeSharedPtr<FSceneGroup2D>();
    FSceneGroup2D& parent = *holder;
    for (const auto& expected : built) {
        const FSceneObject2DRef widget = WidgetFactory::create(expected.hash, &parent);
        // Stops the test on an empty result, since the widget is dereferenced next.
        ASSERT_TRUE(widget) << expected.hash;
        const FSceneObject2D& made = *widget;
        EXPECT_EQ(typeid(made), *expected.type) << expected.hash;
        // The test itself adds nothing to the parent, so create must have attached the widget, and
        // as the last child: after the third row, with three children, it is looked up at index 2.
        EXPECT_EQ(parent.getChildAt(static_cast<std::int32_t>(parent.childCount()) - 1).get(), widget.get())
            << expected.hash;
    }
    // Taken after the table is done, so the later comparison holds however many rows the table
    // has.
    const std::size_t children = parent.childCount();
    // Other hashes make nothing: the screen module reports a file that uses one.
    for (std::uint32_t hash : {0u, 1u, 123456789u}) EXPECT_FALSE(WidgetFactory::create(hash, &parent)) << hash;
    EXPECT_EQ(parent.childCount(), children);
}

#include "Agnostic/Application/WidgetFactory.h"

#include "Agnostic/Screens/Show/BigBoard.h"
#include "Agnostic/Screens/Widgets/KeyboardWidget.h"

#include "Agnostic/Avatars/GameAvatar.h"
#include "Agnostic/Avatars/MenuAvatarScene.h"
#include "Agnostic/Screens/Show/StageScene.h"
#include "Graphics3D/F3DViewWidget.h"
#include "Modules/Core/FEngine.h"

void WidgetFactory::registerTypes(FWidgetFactory& factory) {
    // The check box, the credits, the menu list, the avatar preview, the stage, the keyboard and
    // the big board.
    registerInteractiveWidgets(factory);
    factory.registerType(k_menuAvatarScene, &FWidgetFactory::make<MenuAvatarScene>);
    factory.registerType(k_stageScene, &FWidgetFactory::make<StageScene>);
    factory.registerType(k_keyboard, &FWidgetFactory::make<KeyboardWidget>);
    factory.registerType(k_bigBoard, &FWidgetFactory::make<BigBoard>);
    // The figures the scene views put into their avatar slots.
    SceneView::setAvatarMaker([](const AvatarVisualRecord& description) -> AGAvatar* {
        return new GameAvatar(FEngine::instance(), description);
    });
    // And the older 3D back end's view object each of them keeps.
    F3DViewWidget::registerWithSceneViews();
}

FSceneObject2DRef WidgetFactory::create(std::uint32_t typeHash, FSceneGroup2D* parent) {
    static const FWidgetFactory* const factory = [] {
        auto* made = new FWidgetFactory;
        registerEngineWidgets(*made);
        registerTypes(*made);
        return made;
    }();
    FSceneObject2DRef widget = factory->create(typeHash);
    if (widget && parent) parent->addChild(widget);
    return widget;
}

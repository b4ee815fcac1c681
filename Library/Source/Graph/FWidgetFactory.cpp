/*
 * Ties each type hash of the engine's own widgets to the function that makes that widget, so that
 * a hash read from a screen file is enough to create the object; this has to run before those
 * hashes are looked up.
 */
#include "Graph/FWidgetFactory.h"

#include "Graph/FButtonWidget.h"
#include "Graph/FImageWidget.h"
#include "Graph/FSceneGroup2D.h"
#include "Graph/FTextEntryWidget.h"
#include "Graph/FTextWidget.h"

void registerEngineWidgets(FWidgetFactory& factory) {
    factory.registerType(k_typeHashGroup, &FWidgetFactory::make<FSceneGroup2D>);
    factory.registerType(k_typeHashImage, &FWidgetFactory::make<FImageWidget>);
    factory.registerType(k_typeHashButton, &FWidgetFactory::make<FButtonWidget>);
    factory.registerType(k_typeHashText, &FWidgetFactory::make<FTextWidget>);
    factory.registerType(k_typeHashPlaceholder, &FWidgetFactory::make<FPlaceholderWidget>);
    factory.registerType(k_typeHashTextEntry, &FWidgetFactory::make<FTextEntryWidget>);
}

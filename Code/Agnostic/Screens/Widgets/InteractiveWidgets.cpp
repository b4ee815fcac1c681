/*
 * Ties the type hashes found in screen files to the functions that make the check box, credits and
 * menu list widgets.
 */
#include "InteractiveWidgets.h"

#include "CheckBoxWidget.h"
#include "CreditsWidget.h"
#include "MenuListWidget.h"

void registerInteractiveWidgets(FWidgetFactory& factory) {
    factory.registerType(k_typeHashCheckBox, &FWidgetFactory::make<CheckBoxWidget>);
    factory.registerType(k_typeHashCredits, &FWidgetFactory::make<CreditsWidget>);
    factory.registerType(k_typeHashMenuList, &FWidgetFactory::make<MenuListWidget>);
}

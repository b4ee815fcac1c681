// The game's widget types of the interactive screens, made by the screen module's widget factory
// from the type hashes that screen files store.
#pragma once

#include "Graph/FWidgetFactory.h"

#include <cstdint>

constexpr std::uint32_t k_typeHashMenuList = 1021611144u;
constexpr std::uint32_t k_typeHashCredits = 1428959861u;
constexpr std::uint32_t k_typeHashCheckBox = 3745524827u;

// Registers the check box, the options panel (with its credits roll) and the menu list.
void registerInteractiveWidgets(FWidgetFactory& factory);

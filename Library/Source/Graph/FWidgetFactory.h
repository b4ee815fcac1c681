// FWidgetFactory: makes the widgets of screen files by their 32-bit type hash. The engine
// registers its own widget types (registerEngineWidgets); the game registers its widgets on the
// screen module's factory before the first screen loads. Each widget class reads its own record
// in its `load` (after the fields of the class it derives from), so adding a widget type is one
// registration and one `load` override.
//
// Threads: registration before screens load; creation on the thread that loads screen files.
#pragma once

#include "Graph/FSceneObject2D.h"
#include "Utilities/FMakerRegistry.h"

#include <cstdint>

class FWidgetFactory : public FMakerRegistry<std::uint32_t, FSceneObject2DRef> {};

// Type hashes of the engine's widgets, as screen files store them.
constexpr std::uint32_t k_typeHashGroup = 3086532018u;
constexpr std::uint32_t k_typeHashImage = 969192502u;
constexpr std::uint32_t k_typeHashButton = 920622997u;
constexpr std::uint32_t k_typeHashText = 1636286499u;
constexpr std::uint32_t k_typeHashPlaceholder = 4183633203u;
constexpr std::uint32_t k_typeHashTextEntry = 0xb05cf6aeu;

// Registers the engine's widget types: the plain group, the image, the button, the text label,
// the placeholder and the text entry.
void registerEngineWidgets(FWidgetFactory& factory);

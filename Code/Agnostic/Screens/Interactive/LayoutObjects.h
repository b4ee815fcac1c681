// Typed views of the objects a generated layout holds: the table's handle of a text, an image or
// a button skin shares its holder (so a language reload behind it is seen), and a keyed widget is
// reached as its own class.
#pragma once

#include "Agnostic/Catalogue/LayoutCatalogue.h"
#include "Agnostic/Screens/Layouts/ScreenFolderService.h"
#include "Graph/FButtonSkin.h"
#include "Images/FImage.h"
#include "Utilities/FString.h"

#include <span>

namespace interactive {

// The handle of a text object; empty for a null handle.
FSharedPtr<FString> textOf(const layouts::ObjectHandle& handle);
// The handle of an image or a button skin; empty when the object is of another kind.
FImageRef imageOf(const layouts::ObjectHandle& handle);
FButtonSkinRef skinOf(const layouts::ObjectHandle& handle);
// A copy of the text (an empty text for an empty handle).
FSharedPtr<FString> copyOf(const FSharedPtr<FString>& text);

// The handle a class holds for an object id (its id table follows the catalogue's ranges), or a
// null handle for an id the class does not hold.
const layouts::ObjectHandle& objectById(const layouts::FolderCatalogue& entry,
                                        std::span<const layouts::ObjectHandle> ids, std::int32_t id);

template <class T>
T* widgetOf(const layouts::WidgetHandle& handle) {
    return dynamic_cast<T*>(handle.get());
}

}  // namespace interactive

// Handles of one object under another of its classes: the new handle shares the holder (one more
// reference), so both see the same object and the holder still destroys it as the class it was
// made as. Only for a class whose part starts at the object's address (single inheritance);
// anything else gives an empty handle.
#pragma once

#include "Utilities/FSharedPtr.h"

#include <type_traits>

template <class To, class From>
FSharedPtr<To> shareAs(const FSharedPtr<From>& handle) {
    From* object = handle.get();
    if (!object) return {};
    To* typed;
    if constexpr (std::is_void_v<To> || std::is_base_of_v<To, From>) typed = object;
    else typed = dynamic_cast<To*>(object);
    if (!typed || static_cast<const void*>(typed) != static_cast<const void*>(object)) return {};
    handle.holder()->addRef();
    return FSharedPtr<To>::fromHolder(handle.holder());
}

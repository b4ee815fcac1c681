// The layer's own handle table. Every HANDLE the layer gives out names an entry of one
// process-wide table; the entry owns a reference to its object, so an object lives while any
// handle to it is open or any caller still holds the reference it looked up (a wait in
// progress, say). Any thread may call these. Only the layer and its tests include this header.
#pragma once

#include "Win32/Handle.h"

#include <memory>

namespace win32 {

class KernelObject {
public:
    virtual ~KernelObject() = default;
};

// Registers an object and returns a new handle to it.
HANDLE openHandle(std::shared_ptr<KernelObject> object);

// The object behind a handle, or null when the handle is not open.
std::shared_ptr<KernelObject> lookupHandle(HANDLE handle);

// The object behind a handle when it is of type T, else null (and ERROR_INVALID_HANDLE).
template <typename T>
std::shared_ptr<T> lookupHandleAs(HANDLE handle) {
    auto object = std::dynamic_pointer_cast<T>(lookupHandle(handle));
    if (!object) SetLastError(ERROR_INVALID_HANDLE);
    return object;
}

// Number of handles currently open (for tests that look for leaks).
std::size_t openHandleCount();

}  // namespace win32

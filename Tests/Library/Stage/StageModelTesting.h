// Helpers of the model, skin and drawing tests.
#pragma once

#include "Stage/AGMemBuffer.h"
#include "Stage/AGResource.h"
#include "Utilities/FDebug.h"
#include "Utilities/FErrorReporter.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>

namespace stagetest {

// Reads `bytes` into `resource` as the file `name` (its path, as the manager would set it).
template <typename T>
void loadFrom(T& resource, const std::string& bytes, const std::string& name = "test.file") {
    if constexpr (std::is_base_of_v<AGResource, T>) resource.setPath(name);
    AGMemBuffer buffer(reinterpret_cast<const std::uint8_t*>(bytes.data()), static_cast<std::uint32_t>(bytes.size()),
                       name);
    resource.Load(buffer);
}

// The text of the error `action` raises ("" when it raises none), each call with a fresh reporter.
template <typename Action>
std::string errorOf(Action action) {
    FErrorReporter::instance().resetForTest();
    try {
        action();
    } catch (const FDebug::wruntime_error& e) {
        return e.what();
    }
    return "";
}

}  // namespace stagetest

// Fixture: engine code that opens a file directly instead of through the platform layer.
#include "Utilities/FString.h"

#include <cstdio>

bool fixtureOpensDirectly(const FString& name) {
    std::FILE* file = std::fopen(name.toUtf8().c_str(), "rb");
    return file != nullptr;
}

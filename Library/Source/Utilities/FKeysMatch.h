// keysMatch: whether two button codes name the same button. Besides equal codes, three pairs are
// one button each: (4, 17), (6, 8) and (5, 18); so the left mouse button (8) answers to code 6.
// Any thread.
#pragma once

#include <cstdint>
#include <utility>

constexpr bool keysMatch(std::int32_t a, std::int32_t b) {
    if (a == b) return true;
    if (a > b) std::swap(a, b);
    return (a == 4 && b == 17) || (a == 6 && b == 8) || (a == 5 && b == 18);
}

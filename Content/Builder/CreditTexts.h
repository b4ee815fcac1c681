// The credits roll of the options overlay (folder 17, texts 221 to 366): the team's roles, in
// blocks that match the roll's gaps. No names of people: the roles and the crews that filled them.
#pragma once

#include <cstdint>
#include <string>

namespace content {

constexpr std::int32_t k_firstCreditText = 221;
constexpr std::int32_t k_lastCreditText = 366;

// The line of a credits text id; empty outside the roll.
std::string creditText(std::int32_t id);

}  // namespace content

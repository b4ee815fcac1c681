// The show's content: the question pool (the game screen's data object) from questions.txt,
// and the host's voice: every question read out (folder 13's clips), every right answer named
// (folder 1's clips), every host line of the game screen (folder 5) and the show intro's six
// (folder 14), spoken from the texts in Content/Show.
#pragma once

#include "PackBuilder.h"

#include <cstdint>
#include <vector>

namespace content {

// The pool's bytes, as the game reads them.
std::vector<std::uint8_t> questionPoolData();

// True for a sound object of a folder that the host speaks (writeShowVoices writes its file).
bool isSpokenLine(std::int32_t folder, std::int32_t id);

void writeShowVoices(PackContext& context);

// The words of a text of the game screen's folder that the show shows as it stands, or null.
const char* gameScreenText(std::int32_t id);

}  // namespace content

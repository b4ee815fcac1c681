/*
 * Keeps the credits roll as one ordered table of blocks and finds a line by counting. A text id is
 * nothing but a position: the lookup walks the blocks from first to last, giving each line the
 * next number from k_firstCreditText up, until it reaches the one asked for. The order of the
 * table and the two bounds in the header therefore have to agree, and the lookup throws when the
 * table falls short of them.
 */
#include "CreditTexts.h"

#include <stdexcept>
#include <vector>

namespace content {
namespace {

// The roll's blocks in order; each block is followed by a gap. A block of one line is a heading
// or a single line, a block of two a role and the crew that filled it.
const std::vector<std::vector<const char*>>& blocks() {
    // Ids come from position alone, so adding or removing a line shifts the id of every line after
    // it. The lines add up to 146, one for each id from 221 to 366; a change has to keep that sum
    // or move k_lastCreditText with it. Blocks may be longer than two lines: the "Thanks to" block
    // has ten.
    static const std::vector<std::vector<const char*>> rows = {
        {"GLINTMOOR"},
        {"Game design", "The design crew"},
        {"Show format", "The show writers"},
        {"Engine architecture", "The engine crew"},
        {"Platform layer", "The engine crew"},
        {"Software renderer", "The graphics crew"},
        {"Screens and effects", "The interface crew"},
        {"3D stage", "The stage crew"},
        {"Avatars", "The avatar crew"},
        {"Menus and look editor", "The interface crew"},
        {"Show logic", "The gameplay crew"},
        {"Computer opponents", "The gameplay crew"},
        {"Questions and answers", "The question writers"},
        {"Host lines", "The show writers"},
        {"Voices", "Synthesised at every build"},
        {"Music", "The audio crew"},
        {"Sound effects", "The audio crew"},
        {"Movies", "The video crew"},
        {"Pictures and icons", "Drawn by the content builder"},
        {"Fonts", "A free font of the system"},
        {"Online world", "The network crew"},
        {"Lobby", "The network crew"},
        {"Update check", "The network crew"},
        {"Build and tools", "The tools crew"},
        {"Testing", "The quality crew"},
        {"Benchmarks", "The quality crew"},
        {"Localisation", "The language crew"},
        {"Production", "The production crew"},
        {"BEHIND THE SCENES"},
        {"The crews who kept the show running"},
        {"Stage lights", "The lighting crew"},
        {"Podiums", "The carpentry crew"},
        {"Big board", "The electrics crew"},
        {"Buzzers", "The electrics crew"},
        {"Wardrobe", "The avatar crew"},
        {"Make-up", "The avatar crew"},
        {"THE STUDIO"},
        {"Floor manager", "The production crew"},
        {"Cameras", "The stage crew"},
        {"Audience warm-up", "The show writers"},
        {"THE SOUND"},
        {"Mixing", "The audio crew"},
        {"Theme tune", "The audio crew"},
        {"Jingles", "The audio crew"},
        {"Host's voice", "Synthesised at every build"},
        {"THE PICTURES"},
        {"Title art", "Drawn by the content builder"},
        {"Show pictures", "Drawn by the content builder"},
        {"THE TOOLS"},
        {"Pack builder", "The tools crew"},
        {"Screen files", "The tools crew"},
        {"Fonts and glyphs", "The tools crew"},
        {"Archives", "The tools crew"},
        {"Speech", "The tools crew"},
        {"Sanitizers", "The quality crew"},
        {"Fuzzing", "The quality crew"},
        {"Golden pictures", "The quality crew"},
        {"Click-through scripts", "The quality crew"},
        {"Continuous integration", "The tools crew"},
        {"Formatting", "The tools crew"},
        {"THANKS"},
        {"Everyone who played the early builds", "and told us what they saw"},
        {"Thanks to", "the testers of every round", "the writers of the question pool", "the crews of every show",
         "the players who buzzed too early", "the players who buzzed too late", "the grumkins, for their patience",
         "the big board, for never stopping", "the audience at home", "and you"},
        {"Special thanks", "Everyone who waited for the next show"},
        {"NO GRUMKINS WERE HARMED"},
        {"Every contestant", "Made from placeholder parts"},
        {"Every question", "Written for this game"},
        {"Every voice", "Made by a machine"},
        {"Every picture", "Drawn at build time"},
        {"Made with free software"},
        {"Built on Linux"},
        {"Tested every day"},
        {"Played every night"},
        {"See you on the show"},
        {"Good luck"},
        {"Play again soon"},
        {"GLINTMOOR", "Thank you for playing"},
    };
    // The table is built on the first call and lives until the program ends, so the reference
    // stays valid.
    return rows;
}

}  // namespace

// Counts from the start on each call, which is cheap enough for a roll of this length.
std::string creditText(std::int32_t id) {
    // Both bounds belong to the roll; an id outside them is an ordinary case and gives an empty
    // string, not an error.
    if (id < k_firstCreditText || id > k_lastCreditText) return {};
    std::int32_t next = k_firstCreditText;
    // Block borders use up no id. The title is 221, "Game design" 222, "The design crew" 223, and
    // "Show format", which opens the next block, is 224.
    for (const std::vector<const char*>& block : blocks())
        for (const char* line : block)
            if (next++ == id) return line;
    // Reached only when the table holds fewer lines than the id range promises. Lines beyond the
    // range would go unnoticed here, since their ids are turned away above.
    throw std::logic_error("content builder: the credits roll has no line " + std::to_string(id));
}

}  // namespace content

// Fixture for the id check: an id as a number, beside numbers that are not ids.
constexpr int k_framePieces = 7270;
constexpr int k_delayMs = 7271;
constexpr int k_rate = 44100;
// 7272 in a comment
void wait(int ms);
void pause() { wait(7274); }  // not an object id: no comment quiets the check

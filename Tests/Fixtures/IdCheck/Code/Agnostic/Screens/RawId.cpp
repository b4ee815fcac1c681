// Fixture for the id check: an id as a number, beside numbers that are not ids.
constexpr int k_framePieces = 7270;
constexpr int k_delayMs = 7271;  // not an object id
constexpr int k_rate = 44100;
// 7272 in a comment

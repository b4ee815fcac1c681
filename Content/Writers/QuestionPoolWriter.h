// The question pool's writer: a header word, the record count, then one record per question:
// its id and five strings (question, right answer, three wrong answers), each a byte count and
// its UTF-8 bytes; every integer 32-bit big-endian.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct PoolQuestion {
    std::uint32_t m_id = 0;
    std::string m_text;
    std::string m_correct;
    std::array<std::string, 3> m_wrong;
};

// The header word the game reads and ignores.
constexpr std::uint32_t k_questionPoolHeader = 0x51504F31;  // "QPO1"

std::vector<std::uint8_t> writeQuestionPool(const std::vector<PoolQuestion>& questions,
                                            std::uint32_t header = k_questionPoolHeader);
// One string field: its byte count, then its bytes.
void appendPoolString(std::vector<std::uint8_t>& out, const std::string& text);

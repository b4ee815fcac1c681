/*
 * Serialises quiz questions into one in-memory byte block, with each string carrying its own
 * length so that a reader can step through the records without separators.
 */
#include "QuestionPoolWriter.h"

#include "SampleWriter.h"

void appendPoolString(std::vector<std::uint8_t>& out, const std::string& text) {
    // Counts bytes, not characters: "é" in UTF-8 gets a length of 2.
    appendU32BE(out, static_cast<std::uint32_t>(text.size()));
    out.insert(out.end(), text.begin(), text.end());
}

std::vector<std::uint8_t> writeQuestionPool(const std::vector<PoolQuestion>& questions, std::uint32_t header) {
    std::vector<std::uint8_t> out;
    appendU32BE(out, header);
    appendU32BE(out, static_cast<std::uint32_t>(questions.size()));
    for (const PoolQuestion& q : questions) {
        appendU32BE(out, q.m_id);
        appendPoolString(out, q.m_text);
        appendPoolString(out, q.m_correct);
        for (const std::string& wrong : q.m_wrong) appendPoolString(out, wrong);
    }
    return out;
}

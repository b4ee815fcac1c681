/*
 * Holds the question pool and a walk through it that can resume where the settings say it stopped.
 * load fills the pool, pickStart chooses the first position and marks the walk as started, and
 * nextQuestion then steps round the pool. storePosition saves the id of the question rather than
 * its index, and pickStart searches for that id again.
 */
#include "Agnostic/Model/QuestionList.h"

#include "Agnostic/Model/GMRGameModel.h"
#include "Modules/Core/FEngine.h"
#include "Utilities/FDebug.h"

void QuestionList::load(FInStreambuf& in) {
    in.readU32();  // header word
    const std::uint32_t count = in.readU32();
    if (count == 0) raiseError(beginError(F_SOURCE_TAG) << "The question pool holds no questions");
    m_fileCount = static_cast<std::int32_t>(count);
    // Each record takes at least 24 bytes: a count past what the data can hold is not reserved.
    if (static_cast<std::int64_t>(count) <= in.remaining() / 24) m_questions.reserve(count);
    for (std::uint32_t i = 0; i < count; ++i) m_questions.push_back(makeSharedPtr<Question>(in));
    m_loaded = true;
    if (m_owner) m_owner->m_questionsLoaded = true;
}

void QuestionList::pickStart(std::int32_t storedId, FRandomService& random) {
    if (m_questions.empty()) raiseError(beginError(F_SOURCE_TAG) << "The question pool holds no questions");
    // Set before the search because both ways out leave a valid position; until then
    // currentQuestion returns null.
    m_started = true;
    if (storedId != -1)
        for (std::size_t i = 0; i < m_questions.size(); ++i)
            if (m_questions[i]->m_id == storedId) {
                m_current = i;
                return;
            }
    // No stored position, or one that no longer names a question: anywhere in the pool.
    m_current = static_cast<std::size_t>(random.range(0, static_cast<std::int32_t>(m_questions.size()) - 1));
}

void QuestionList::pickStart() {
    FRandomService* random = getService<FRandomService>(FEngine::k_slotRandom);
    if (!m_owner || !random)
        raiseError(beginError(F_SOURCE_TAG) << "The question walk has no settings or random service");
    pickStart(m_owner->settings().getCurrentQuestionId(), *random);
}

bool QuestionList::storePosition() {
    // Null before pickStart has run, so the stored id is not overwritten by a walk that never
    // began.
    const FSharedPtr<Question> question = currentQuestion();
    if (!m_owner || !question) return false;
    GameSettings& settings = m_owner->settings();
    settings.setCurrentQuestionId(question->m_id);
    return settings.save();
}

const FSharedPtr<Question>& QuestionList::nextQuestion() {
    if (m_questions.empty()) raiseError(beginError(F_SOURCE_TAG) << "The question pool holds no questions");
    // Steps first, then returns: the question pickStart chose comes from currentQuestion, not from
    // here. In a pool of 5, index 4 wraps to 0.
    m_current = (m_current + 1) % m_questions.size();
    return m_questions[m_current];
}

FSharedPtr<Question> QuestionList::currentQuestion() const {
    if (!m_started || m_questions.empty()) return FSharedPtr<Question>();
    return m_questions[m_current];
}

// QuestionList: the show's question pool in file order, and the walk through it. The walk
// starts after the question the settings keep (currentQuestionId), or at random, and moves one
// question on for every question shown, wrapping to the first after the last; so no question
// comes back before the whole pool has been asked.
//
// Threads: the application thread.
#pragma once

#include "Modules/Core/FRandomModule.h"
#include "Question.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class QuestionList {
public:
    // Reads the pool: a header word (ignored), the record count N, then N records. A pool of no
    // questions is refused with an engine error; a pool cut short raises the stream's error.
    void load(FInStreambuf& in);

    // Where the walk starts: after the question whose id is `storedId` (the settings'
    // currentQuestionId); at a random question when it is -1 or matches no question.
    void pickStart(std::int32_t storedId, FRandomService& random);

    // Moves the walk one question on and answers the question now current.
    const FSharedPtr<Question>& nextQuestion();
    // The question shown last (or the walk's starting point); null before pickStart.
    FSharedPtr<Question> currentQuestion() const;

    const std::vector<FSharedPtr<Question>>& questions() const { return m_questions; }
    std::size_t currentIndex() const { return m_current; }
    bool loaded() const { return m_loaded; }

    std::int32_t m_askedInRound = 0;  // questions finished in the current question round
    std::int32_t m_perRound = 4;  // questions a question round asks
    std::int32_t m_fileCount = 0;  // N as read from the pool

private:
    std::vector<FSharedPtr<Question>> m_questions;
    std::size_t m_current = 0;
    bool m_started = false;
    bool m_loaded = false;
};

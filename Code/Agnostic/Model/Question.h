// Question: one record of the show's question pool (the game screen's data object), with the
// lookup of its two voice clips: the host reading the question, and the host naming the right
// answer.
//
// Threads: read, shown and looked up on the application thread.
#pragma once

#include "Agnostic/Screens/Layouts/AnswerAudioSet.h"
#include "Agnostic/Screens/Layouts/QuestionAudioSet.h"
#include "Audio/FSoundAsset.h"
#include "Utilities/FInStreambuf.h"
#include "Utilities/FSharedPtr.h"
#include "Utilities/FString.h"

#include <cstdint>
#include <vector>

class Question {
public:
    // Reads one record: the id, the question, the right answer, then the three wrong answers.
    explicit Question(FInStreambuf& in);

    // One string field: a 32-bit byte count, then that many bytes of UTF-8 text. A count past
    // the bytes left raises "No more bytes" before anything is allocated.
    static FSharedPtr<FString> readString(FInStreambuf& in);

    // A new sound asset for the clip of this question in the set; a question without a clip
    // raises the engine error.
    FSharedPtr<FSoundAsset> getQuestionClip(const layouts::QuestionAudioSet& set) const;
    FSharedPtr<FSoundAsset> getAnswerClip(const layouts::AnswerAudioSet& set) const;

    FSharedPtr<FString> m_text;
    std::vector<FSharedPtr<FString>> m_wrongAnswers;  // three, in pool order
    FSharedPtr<FString> m_correctAnswer;
    // The answer button (0 to 3) that carries the right answer: drawn each time the question is
    // shown.
    std::int32_t m_correctPosition = 0;
    std::int32_t m_id = 0;  // the question's number, the key of its clips
};

// A sound asset that loads the numbered file `fileId`.
FSharedPtr<FSoundAsset> makeSoundAsset(std::int16_t fileId);

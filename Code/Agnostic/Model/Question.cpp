/*
 * Decodes one question from a byte stream and finds its two recorded clips. The constructor takes
 * the fields in stream order, passing each text through readString. After that only m_id matters
 * to the clip lookups: it becomes a decimal key, the given set maps the key to a file number, and
 * makeSoundAsset wraps that number in a new asset.
 */
#include "Agnostic/Model/Question.h"

#include "Utilities/FDebug.h"

#include <string>

namespace {

// The clip key of a question: its number in decimal, without leading zeros.
std::string clipKey(std::int32_t id) { return std::to_string(id); }

}  // namespace

Question::Question(FInStreambuf& in) {
    // Nothing in the stream marks where a field starts, so these reads must keep this order; one
    // left out would shift every later record too.
    m_id = static_cast<std::int32_t>(in.readU32());
    m_text = readString(in);
    m_correctAnswer = readString(in);
    m_wrongAnswers.reserve(3);
    for (int i = 0; i < 3; ++i) m_wrongAnswers.push_back(readString(in));
}

FSharedPtr<FString> Question::readString(FInStreambuf& in) {
    const std::uint32_t length = in.readU32();
    // The count is checked against what the stream holds before a buffer of that size exists.
    if (static_cast<std::int64_t>(length) > in.remaining()) raiseError(beginError(F_SOURCE_TAG) << "No more bytes");
    std::string bytes(length, '\0');
    // A zero count skips the read and yields an empty text, not a null pointer.
    if (length > 0 &&
        in.sgetn(bytes.data(), static_cast<std::streamsize>(length)) != static_cast<std::streamsize>(length))
        raiseError(beginError(F_SOURCE_TAG) << "No more bytes");
    return makeSharedPtr<FString>(FString::fromUtf8(std::string_view(bytes)));
}

FSharedPtr<FSoundAsset> Question::getQuestionClip(const layouts::QuestionAudioSet& set) const {
    const std::optional<std::int16_t> id = set.findQuestionClip(clipKey(m_id));
    // A key absent from the set is an error here, so callers get no null asset to test for.
    if (!id)
        raiseError(beginError("Code\\Agnostic\\Screens\\Managers\\Question", 41)
                   << "ERROR: The audio file for question " << m_id << " was not be found!");
    return makeSoundAsset(*id);
}

FSharedPtr<FSoundAsset> Question::getAnswerClip(const layouts::AnswerAudioSet& set) const {
    const std::optional<std::int16_t> id = set.findAnswerClip(clipKey(m_id));
    if (!id)
        raiseError(beginError("Code\\Agnostic\\Screens\\Managers\\Question", 52)
                   << "ERROR: The audio file for the correct answer of question " << m_id << " was not be found!");
    return makeSoundAsset(*id);
}

FSharedPtr<FSoundAsset> makeSoundAsset(std::int16_t fileId) {
    FSharedPtr<FSoundAsset> sound = makeSharedPtr<FSoundAsset>();
    sound->setFileId(fileId);
    return sound;
}

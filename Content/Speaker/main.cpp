// The content builder's speaker: speaks texts with libespeak-ng for the builder, one at a time.
//   content_speaker
// It first writes the synthesiser's rate (a 32-bit word) to standard output. Then each request
// on standard input (the voice: a 32-bit byte count and its name with any variant, "en-us+f2",
// then three 32-bit words: pitch, pitch range and words per minute; then the text: a 32-bit byte
// count and the UTF-8 words) gets its answer (a 32-bit sample count and the 16-bit mono samples
// at that rate). Words are in the machine's byte order: the builder runs it on the same machine.
//
// The synthesiser keeps state from one text to the next, so the speaker sets it up once and
// speaks every text in a child forked from that untouched state: each text comes out the same
// whatever came before. The speaker is small, so forking it is cheap.
#include <espeak-ng/speak_lib.h>

#include "Posix/WholeTransfer.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

std::vector<std::int16_t> g_samples;

int collect(short* wave, int count, espeak_EVENT*) {
    if (wave && count > 0) g_samples.insert(g_samples.end(), wave, wave + count);
    return 0;
}

using posix::readAll;
using posix::writeAll;

constexpr const char* k_voiceName = "en-us";
constexpr std::uint32_t k_longestName = 64;
constexpr std::uint32_t k_longestText = 1 << 20;

bool readString(std::string& out, std::uint32_t longest) {
    std::uint32_t length = 0;
    if (!readAll(0, &length, sizeof length) || length > longest) return false;
    out.assign(length, '\0');
    return readAll(0, out.data(), length);
}

}  // namespace

int main() {
    const int rate = espeak_Initialize(AUDIO_OUTPUT_SYNCHRONOUS, 0, nullptr, espeakINITIALIZE_DONT_EXIT);
    if (rate <= 0 || espeak_SetVoiceByName(k_voiceName) != EE_OK) {
        std::fprintf(stderr, "content_speaker: the speech synthesiser could not start\n");
        return 1;
    }
    espeak_SetSynthCallback(collect);
    // The first answer: the synthesiser's rate.
    const std::uint32_t rateWord = static_cast<std::uint32_t>(rate);
    if (!writeAll(1, &rateWord, sizeof rateWord)) return 1;
    for (;;) {
        std::uint32_t nameLength = 0;
        if (!readAll(0, &nameLength, sizeof nameLength)) return 0;  // the builder is done
        if (nameLength > k_longestName) return 1;
        std::string name(nameLength, '\0');
        std::int32_t settings[3] = {};  // pitch, range, words per minute
        std::string text;
        if (!readAll(0, name.data(), nameLength) || !readAll(0, settings, sizeof settings) ||
            !readString(text, k_longestText))
            return 1;
        const pid_t child = ::fork();
        if (child < 0) return 1;
        if (child == 0) {
            // The voice is set in the child only: the next text starts from the untouched state.
            const bool voiced = espeak_SetVoiceByName(name.c_str()) == EE_OK &&
                                espeak_SetParameter(espeakPITCH, settings[0], 0) == EE_OK &&
                                espeak_SetParameter(espeakRANGE, settings[1], 0) == EE_OK &&
                                espeak_SetParameter(espeakRATE, settings[2], 0) == EE_OK;
            const espeak_ERROR spoken = voiced ? espeak_Synth(text.c_str(), text.size() + 1, 0, POS_CHARACTER, 0,
                                                              espeakCHARS_UTF8, nullptr, nullptr)
                                               : EE_INTERNAL_ERROR;
            espeak_Synchronize();
            const std::uint32_t count = spoken == EE_OK ? static_cast<std::uint32_t>(g_samples.size()) : 0;
            const bool ok =
                writeAll(1, &count, sizeof count) && writeAll(1, g_samples.data(), count * sizeof(std::int16_t));
            ::_exit(ok ? 0 : 1);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {}
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 1;
    }
}

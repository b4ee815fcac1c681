// SDL's disk audio driver for the life of the object: what an audio device opened meanwhile
// plays lands in a file of a temporary folder.
#pragma once

#include "Support/TestEnvironment.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace testsupport {

class AudioCapture {
public:
    AudioCapture() : m_file((m_dir.path() / "out.raw").string()) {
        const char* old = std::getenv("SDL_AUDIODRIVER");
        m_oldDriver = old ? old : "";
        setenv("SDL_AUDIODRIVER", "disk", 1);
        setenv("SDL_DISKAUDIOFILE", m_file.c_str(), 1);
    }
    ~AudioCapture() {
        m_oldDriver.empty() ? unsetenv("SDL_AUDIODRIVER") : setenv("SDL_AUDIODRIVER", m_oldDriver.c_str(), 1);
        unsetenv("SDL_DISKAUDIOFILE");
    }
    AudioCapture(const AudioCapture&) = delete;
    AudioCapture& operator=(const AudioCapture&) = delete;

    // The 16-bit samples captured so far.
    std::vector<std::int16_t> samples() const {
        const std::string bytes = readFile(m_file);
        std::vector<std::int16_t> out(bytes.size() / 2);
        if (!out.empty()) std::memcpy(out.data(), bytes.data(), out.size() * 2);
        return out;
    }

private:
    TempDir m_dir;
    std::string m_file;
    std::string m_oldDriver;
};

}  // namespace testsupport
